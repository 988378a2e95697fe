/*
 * Builds a meeting's summary line and makes its location searchable.
 */
#include "QuillComKit/Classes/QCMKMeeting.h"

#include "Platform/Strings.h"

QCMKMeeting::QCMKMeeting()
{
    registerKind();
}

QCMKMeeting::QCMKMeeting(const QVariantMap &dictionary)
    : QCMKRecord(dictionary)
{
    registerKind();
}

void QCMKMeeting::registerKind()
{
    static const bool registered = (addPropertiesToRecursiveFlatString({kQCMKMeetingLocationProperty}), true);
    Q_UNUSED(registered);
}

QVariant QCMKMeeting::builtSummary() const
{
    const QVariant location = valueForProperty(kQCMKMeetingLocationProperty);
    const QVariant duration = valueForProperty(kQCMKMeetingDurationProperty);
    // The duration is written as its plain value, not as hours and minutes: a stored 3600 reads as
    // 3600. Invalid values are replaced by empty text so that both places in the format are
    // filled.
    return Strings::format(localized(QStringLiteral("Meeting (location:%@, duration:%@)")),
                           location.isValid() ? describeValue(location) : QString(),
                           duration.isValid() ? describeValue(duration) : QString());
}
