/*
 * Gives the property keys their text and looks up the label shown for a key, so one constant
 * serves both to store a value and to name it on screen.
 */
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"

#include "Platform/Strings.h"

// The header's extern declarations give these const objects external linkage. Tasks are archived
// under these texts, so a changed one no longer finds values saved before.
const QString kQVKSummaryProperty = QStringLiteral("SUMMARY");
const QString kQVKUIDProperty = QStringLiteral("UID");
const QString kQVKDTStartProperty = QStringLiteral("DTSTART");
const QString kQVKDueProperty = QStringLiteral("DUE");
const QString kQVKCompletedProperty = QStringLiteral("COMPLETED");
const QString kQVKStatusProperty = QStringLiteral("STATUS");
const QString kQVKPriorityProperty = QStringLiteral("PRIORITY");
const QString kQVKPercentCompleteProperty = QStringLiteral("PERCENT-COMPLETE");
const QString kQVKDescriptionProperty = QStringLiteral("DESCRIPTION");
const QString kQVKLocationProperty = QStringLiteral("LOCATION");
const QString kQVKURLProperty = QStringLiteral("URL");
const QString kQVKSequenceProperty = QStringLiteral("SEQUENCE");
const QString kQVKDTStampProperty = QStringLiteral("DTSTAMP");
const QString kQVKRelatedToProperty = QStringLiteral("RELATED-TO");
const QString kQVKContactIdProperty = QStringLiteral("X-CONTACT-ID");
const QString kQVKAttendeesProperty = QStringLiteral("ATTENDEES");

QString QVKLocalizedPropertyOrLabel(const QString &keyOrLabel)
{
    return Strings::localized("QVKStrings", keyOrLabel);
}
