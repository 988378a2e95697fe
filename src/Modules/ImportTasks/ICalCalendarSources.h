#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The calendars of the iCal folder layout: "Calendars/Sources" of the data folder holds one
// entry per calendar, whose "Info.plist" names it ("Key") and titles it ("Title"); its tasks are
// in "<Key>.calendar/corestorage.ics" beside it. No Linux calendar program writes that layout,
// so on most systems the list is empty. Pure logic: no widgets.
class ICalCalendarSources
{
public:
    struct Calendars
    {
        QStringList viewsOrder;                // calendar keys, one per row
        QHash<QString, QString> descriptions; // key to title
    };

    // "Calendars/Sources" of the data folder.
    static QString sourcesFolder();
    // The calendar file of a calendar key.
    static QString calendarFilePath(const QString &key);

    // The entries of the folder, sorted by name, visited from the last to the first. An entry
    // counts when its "Info.plist" reads as a dictionary with a "Title" and a "Key" that is one
    // plain path component; any other entry is skipped with a log line. A missing or
    // unreadable folder gives no calendars.
    static Calendars discover(const QString &folder);

    // A name that, put into a path, stays one component there.
    static bool isPlainPathComponent(const QString &name);
};
