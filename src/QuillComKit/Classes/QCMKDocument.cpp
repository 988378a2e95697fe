/*
 * Answers a document's main date by its direction, builds its summary line and makes its title,
 * sending location and recipients searchable.
 */
#include "QuillComKit/Classes/QCMKDocument.h"

#include "Platform/Strings.h"

QCMKDocument::QCMKDocument()
{
    registerKind();
}

QCMKDocument::QCMKDocument(const QVariantMap &dictionary)
    : QCMKRecord(dictionary)
{
    registerKind();
}

void QCMKDocument::registerKind()
{
    // Runs once per process, on the first document made; later constructors find the static set.
    static const bool registered =
        (addPropertiesToRecursiveFlatString({kQCMKDocumentTitleProperty, kQCMKDocumentSendingLocationProperty,
                                             kQCMKDocumentRecipientsProperty}),
         true);
    Q_UNUSED(registered);
}

QVariant QCMKDocument::valueForProperty(const QString &key) const
{
    if (key == kQCMKDateProperty) {
        const QVariant date = storedValue(isOutgoing() ? kQCMKDocumentSendingDateProperty
                                                       : kQCMKDocumentReceptionDateProperty);
        // Reads the stored value directly, because asking valueForProperty for the main date would
        // enter this method again. An outgoing document without a sending date gets the stored
        // main date, not its reception date.
        return date.isValid() ? date : storedValue(kQCMKDateProperty);
    }
    return QCMKRecord::valueForProperty(key);
}

bool QCMKDocument::isOpenable() const
{
    return valueForProperty(kQCMKDocumentFilePathesProperty).isValid();
}

QVariant QCMKDocument::builtSummary() const
{
    return Strings::format(localized(QStringLiteral("%@<!--NB-->%@")), textOr(kQCMKSubjectProperty, "No Subject"),
                           textOr(kQCMKDocumentTitleProperty, "No Title"));
}
