/*
 * Finds calendars on disk by reading the Info.plist of each folder entry, and builds the path of a
 * calendar's task file from its key. The key is the link between the two: discover() lets through
 * only keys that calendarFilePath() can put into a path without leaving the sources folder.
 */
#include "Modules/ImportTasks/ICalCalendarSources.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QDir>

QString ICalCalendarSources::sourcesFolder()
{
    return Paths::calendarSourcesFolder();
}

QString ICalCalendarSources::calendarFilePath(const QString &key)
{
    return sourcesFolder() + u'/' + key + QStringLiteral(".calendar/corestorage.ics");
}

bool ICalCalendarSources::isPlainPathComponent(const QString &name)
{
    // A key such as "a/b" or ".." would lead calendarFilePath() to another folder, and a null
    // character could cut the path short.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

ICalCalendarSources::Calendars ICalCalendarSources::discover(const QString &folder)
{
    Calendars calendars;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        const QString infoPath = folder + u'/' + *entry + QStringLiteral("/Info.plist");
        if (!QFileInfo(infoPath).isFile())
            continue; // not a calendar
        const Expected<QVariantMap> info = PropertyList::readDictionary(infoPath);
        if (!info) {
            Log::line(QStringLiteral("ICalCalendarSources: %@ is skipped: %@"), infoPath, info.error());
            continue;
        }
        const QVariant key = info.value().value(QStringLiteral("Key"));
        const QVariant title = info.value().value(QStringLiteral("Title"));
        // The types are compared, not converted: a number as "Key" is skipped although QVariant
        // could turn it into text.
        if (key.typeId() != QMetaType::QString || title.typeId() != QMetaType::QString) {
            Log::line(QStringLiteral("ICalCalendarSources: %@ is skipped: it lacks a \"Key\" or a \"Title\" text"),
                      infoPath);
            continue;
        }
        if (!isPlainPathComponent(key.toString())) {
            Log::line(QStringLiteral("ICalCalendarSources: %@ is skipped: its \"Key\" is not a plain file name"),
                      infoPath);
            continue;
        }
        // Two entries with the same key give two rows but one title. The entry visited later,
        // which is the one earlier by name, sets it: of "A" and "B" the title of "A" stays.
        calendars.descriptions.insert(key.toString(), title.toString());
        calendars.viewsOrder.append(key.toString());
    }
    return calendars;
}
