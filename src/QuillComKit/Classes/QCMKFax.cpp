/*
 * Maps a fax's main phone number to the other side's number and puts it at the head of the summary
 * line, leaving the rest to the document class.
 */
#include "QuillComKit/Classes/QCMKFax.h"

#include "Platform/Strings.h"

QCMKFax::QCMKFax()
{
    registerKind();
}

QCMKFax::QCMKFax(const QVariantMap &dictionary)
    : QCMKDocument(dictionary)
{
    // The document constructor has already registered the document keys, so this adds the fax keys
    // alone.
    registerKind();
}

void QCMKFax::registerKind()
{
    static const bool registered =
        (addPropertiesToRecursiveFlatString({kQCMKFaxPhoneNumberProperty, kQCMKFaxSendingPhoneNumberProperty,
                                             kQCMKFaxReceptionPhoneNumberProperty, kQCMKFaxDeviceNameProperty}),
         true);
    Q_UNUSED(registered);
}

QVariant QCMKFax::valueForProperty(const QString &key) const
{
    // The value stored under the main key itself is not read here, so a later change of direction
    // switches to the other side's number.
    if (key == kQCMKFaxPhoneNumberProperty)
        return storedValue(isOutgoing() ? kQCMKFaxReceptionPhoneNumberProperty : kQCMKFaxSendingPhoneNumberProperty);
    return QCMKDocument::valueForProperty(key);
}

Status QCMKFax::setValueForProperty(const QVariant &value, const QString &key)
{
    const Status stored = QCMKDocument::setValueForProperty(value, key);
    if (!stored || key != kQCMKFaxPhoneNumberProperty)
        return stored;
    // Enters this method a second time with a side's key, which is not the main key, so it ends
    // there. A refused value never gets this far and leaves both keys as they were.
    return setValueForProperty(value, isOutgoing() ? kQCMKFaxReceptionPhoneNumberProperty
                                                   : kQCMKFaxSendingPhoneNumberProperty);
}

QVariant QCMKFax::builtSummary() const
{
    return Strings::format(localized(QStringLiteral("%@ - %@<!--NB-->%@")),
                           textOr(kQCMKFaxPhoneNumberProperty, "No Number"), textOr(kQCMKSubjectProperty, "No Subject"),
                           textOr(kQCMKDocumentTitleProperty, "No Title"));
}
