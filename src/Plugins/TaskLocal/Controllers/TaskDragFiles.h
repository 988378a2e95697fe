#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

typedef struct icalcomponent_impl icalcomponent;

// The calendar files a drag of tasks leaves behind: their names, their text, and writing them
// into the drag folder. Widget-free.
namespace TaskDragFiles {

// The name of the one file of a drag that holds every task.
inline constexpr const char SingleFileName[] = "todos.ics";

// One file name per summary, in order: the summary in lower case ("todo" for none), with "/",
// "&" and control characters as blanks, "todo" for a name of dots only, then ".ics"; a name
// already given in the same list gets "_1", "_2" ... before the extension. Every name is a
// plain file name of at most 255 bytes.
QStringList fileNames(const QStringList &summaries);

// A VCALENDAR (VERSION, PRODID, METHOD:PUBLISH, LAST-MODIFIED today) holding a copy of each
// task's VTODO, in order. The caller frees it (icalcomponent_free).
icalcomponent *publishComponentFromTasks(const QList<QVKCalendarTodoPtr> &tasks);
// The same component as iCalendar text.
QByteArray calendarText(const QList<QVKCalendarTodoPtr> &tasks);

// Writes the tasks into `folder` (made when missing): one calendar of all of them, or one
// calendar per task; answers the files' paths in task order.
Expected<QStringList> writeFiles(const QString &folder, const QList<QVKCalendarTodoPtr> &tasks, bool single);

} // namespace TaskDragFiles
