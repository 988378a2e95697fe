#pragma once

#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QString>

// The keys of a task's properties: iCalendar property names, compared as exact text. Name a
// property by its constant, never by a literal.
extern QVK_EXPORT const QString kQVKSummaryProperty;        // "SUMMARY": text, the title
extern QVK_EXPORT const QString kQVKUIDProperty;            // "UID": text, the task's unique id
extern QVK_EXPORT const QString kQVKDTStartProperty;        // "DTSTART": date
extern QVK_EXPORT const QString kQVKDueProperty;            // "DUE": date
extern QVK_EXPORT const QString kQVKCompletedProperty;      // "COMPLETED": date; also STATUS's value when done
extern QVK_EXPORT const QString kQVKStatusProperty;         // "STATUS": "COMPLETED" or absent
extern QVK_EXPORT const QString kQVKPriorityProperty;       // "PRIORITY": one digit, "0" none to "9" highest
extern QVK_EXPORT const QString kQVKPercentCompleteProperty; // "PERCENT-COMPLETE": decimal text
extern QVK_EXPORT const QString kQVKDescriptionProperty;    // "DESCRIPTION": text, the note
extern QVK_EXPORT const QString kQVKLocationProperty;       // "LOCATION": text
extern QVK_EXPORT const QString kQVKURLProperty;            // "URL": text, a web address
extern QVK_EXPORT const QString kQVKSequenceProperty;       // "SEQUENCE": the state code "1" to "4"
extern QVK_EXPORT const QString kQVKDTStampProperty;        // "DTSTAMP": date made or read
extern QVK_EXPORT const QString kQVKRelatedToProperty;      // "RELATED-TO": the parent task's UID
extern QVK_EXPORT const QString kQVKContactIdProperty;      // "X-CONTACT-ID": list of contact unique ids
extern QVK_EXPORT const QString kQVKAttendeesProperty;      // "ATTENDEES": names, in search metadata only

// The label shown for a property key (or any label text): its entry in the string table
// "QVKStrings", the text itself when the table has none.
QVK_EXPORT QString QVKLocalizedPropertyOrLabel(const QString &keyOrLabel);
