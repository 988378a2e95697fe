/*
 * Turns tasks into iCalendar files for a drag. writeFiles prepares the folder, then writes either
 * one calendar for the whole list or one per task, naming the latter through fileNames. In both
 * cases the text comes from calendarText, which builds a libical tree with
 * publishComponentFromTasks, prints it and frees it. Names are compared only with each other
 * within one call, not with files already in the folder.
 */
#include "Plugins/TaskLocal/Controllers/TaskDragFiles.h"

#include "Platform/AtomicFile.h"
#include "Platform/Clock.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QDir>
#include <QSet>

#include <algorithm>

#include <libical/ical.h>

namespace TaskDragFiles {

namespace {

constexpr qsizetype MaxNameBytes = 255;
const QString Extension = QStringLiteral(".ics");

// The summary as a name the folder keeps: no separator, no control character, never "." or "..".
QString baseName(const QString &summary)
{
    // Lower case makes summaries that differ only in case collide in fileNames, where they get a
    // suffix, instead of meeting on a case-insensitive file system. Example: "R&D/Plan" becomes "r
    // d plan".
    QString name = (summary.isEmpty() ? QStringLiteral("Todo") : summary).toLower();
    for (QChar &c : name) {
        if (c == u'/' || c == u'&' || c.category() == QChar::Other_Control)
            c = u' ';
    }
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; }))
        name = QStringLiteral("todo");
    return name;
}

// `base` cut, at a character's end, so that it fits 255 bytes with its suffix and extension.
QString fitted(const QString &base, const QString &suffix)
{
    // The limit counts UTF-8 bytes while QString counts UTF-16 units, hence the new encoding on
    // each pass of the loop. Without a suffix 251 bytes remain for the base, with "_1" 249.
    const qsizetype room = MaxNameBytes - (suffix + Extension).toUtf8().size();
    QString cut = base;
    while (cut.toUtf8().size() > room) {
        cut.chop(1);
        // Some characters take two units; once the low half is gone, the high half must go too, or
        // the name would end in a broken character.
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
    }
    return cut + suffix + Extension;
}

} // namespace

QStringList fileNames(const QStringList &summaries)
{
    QStringList names;
    QSet<QString> used;
    for (const QString &summary : summaries) {
        const QString base = baseName(summary);
        QString name = fitted(base, QString());
        // The base is cut anew for each suffix, so long summaries that share their first 251 bytes
        // still get distinct names. Example: "A", "a", "a_1" give "a.ics", "a_1.ics", "a_1_1.ics".
        for (int n = 1; used.contains(name); ++n)
            name = fitted(base, QStringLiteral("_%1").arg(n));
        used.insert(name);
        names.append(name);
    }
    return names;
}

icalcomponent *publishComponentFromTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Cobalt Wren //Cardwell 2.6//EN"));
    icalcomponent_add_property(calendar, icalproperty_new_method(ICAL_METHOD_PUBLISH));
    // Today at midnight as a floating time: libical writes a bare DATE here that it cannot read back.
    const QDate today = Clock::now().toLocalTime().date();
    icaltimetype midnight = icaltime_null_time();
    midnight.year = today.year();
    midnight.month = today.month();
    midnight.day = today.day();
    icalcomponent_add_property(calendar, icalproperty_new_lastmodified(midnight));
    // One UTC time is taken before the loop, so the tasks of this calendar that lack a stamp share
    // the same one.
    const icaltimetype stamp = icaltime_from_timet_with_zone(time_t(Clock::now().toSecsSinceEpoch()), 0,
                                                             icaltimezone_get_utc_timezone());
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (!task)
            continue;
        icalcomponent *todo = task->newVCalObject();
        // A published VTODO carries its stamp; tasks made here may have none.
        if (!icalcomponent_get_first_property(todo, ICAL_DTSTAMP_PROPERTY))
            icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
        // Adding hands the component over to the calendar, and freeing the calendar frees it too.
        icalcomponent_add_component(calendar, todo);
    }
    return calendar;
}

QByteArray calendarText(const QList<QVKCalendarTodoPtr> &tasks)
{
    icalcomponent *calendar = publishComponentFromTasks(tasks);
    // The _r variant returns a buffer that belongs to the caller; QByteArray copies it before the
    // buffer and the component tree are released.
    char *written = icalcomponent_as_ical_string_r(calendar);
    QByteArray text(written);
    icalmemory_free_buffer(written);
    icalcomponent_free(calendar);
    return text;
}

Expected<QStringList> writeFiles(const QString &folder, const QList<QVKCalendarTodoPtr> &tasks, bool single)
{
    if (!QDir().mkpath(folder))
        return Expected<QStringList>::failure(QStringLiteral("cannot make the folder %1").arg(folder));
    // Owner-only access is set on a folder that already existed as well as on a new one.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir dir(folder);
    QStringList paths;
    if (single) {
        const QString path = dir.filePath(QLatin1String(SingleFileName));
        if (const Status written = AtomicFile::write(path, calendarText(tasks)); !written)
            return Expected<QStringList>::failure(written.error());
        return QStringList{path};
    }
    QStringList summaries;
    for (const QVKCalendarTodoPtr &task : tasks)
        summaries.append(task->objectForKey(kQVKSummaryProperty).toString());
    // One name comes back per summary in the same order, so index i below pairs each name with its
    // task.
    const QStringList names = fileNames(summaries);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const QString path = dir.filePath(names.at(i));
        // The first failing write ends the call with its error; files written earlier in the loop
        // remain in the folder.
        if (const Status written = AtomicFile::write(path, calendarText({tasks.at(i)})); !written)
            return Expected<QStringList>::failure(written.error());
        paths.append(path);
    }
    return paths;
}

} // namespace TaskDragFiles
