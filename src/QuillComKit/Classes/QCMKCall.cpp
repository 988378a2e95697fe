/*
 * Builds a call's summary line and makes its phone number and device name searchable in record
 * texts.
 */
#include "QuillComKit/Classes/QCMKCall.h"

#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKPhoneNumberFormat.h"

QCMKCall::QCMKCall()
{
    registerKind();
}

QCMKCall::QCMKCall(const QVariantMap &dictionary)
    : QCMKRecord(dictionary)
{
    registerKind();
}

void QCMKCall::registerKind()
{
    // The comma expression gives the void call a value, so that the initialisation of a static can
    // run it: once per process, however many calls are made.
    static const bool registered =
        (addPropertiesToRecursiveFlatString({kQCMKCallPhoneNumberProperty, kQCMKCallDeviceNameProperty}), true);
    Q_UNUSED(registered);
}

bool QCMKCall::isOpenable() const
{
    return valueForProperty(kQCMKRepresentedFilePathProperty).isValid();
}

QVariant QCMKCall::builtSummary() const
{
    const QVariant number = valueForProperty(kQCMKCallPhoneNumberProperty);
    // An absent number skips the formatter and shows the translated "No Number" instead.
    const QString numberText = number.isValid() ? QCMKAutoFormatPhoneNumber(describeValue(number))
                                                : localized(QStringLiteral("No Number"));
    return Strings::format(localized(QStringLiteral("%@<!--NB-->%@ - %@")), textOr(kQCMKSubjectProperty, "No Subject"),
                           numberText, durationText(storedValue(kQCMKCallDurationProperty), true));
}
