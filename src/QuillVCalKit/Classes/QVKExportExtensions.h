#pragma once

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QList>
#include <QString>
#include <QStringList>

// Lists of tasks written to a file as a table: one row per task, one column per key of the
// template (task property keys, in order). A cell holds a text value as stored, a date in the
// user's short date format with localized names, and nothing for any other value (the contact
// ids, a missing value). Files are written whole and plainly (not atomically) in UTF-8; each
// operation answers whether the file was written. Main thread only.
class QVK_EXPORT QVKExportExtensions
{
public:
    // An HTML table fragment (after a line that says it is UTF-8), no header row, values escaped.
    static bool htmlExportTasksWithTemplateToFile(const QList<QVKCalendarTodoPtr> &tasks, const QStringList &keys,
                                                 const QString &path);

    // Separated text: a header line of the keys' labels (QVKLocalizedPropertyOrLabel), each
    // followed by the separator, then one line per task with the separator between values;
    // every line ends with CR LF. A field holding the separator, a line break or a double quote
    // is written between double quotes, its quotes doubled, so that a row never splits.
    static bool csvExportTasksWithTemplateWithSeparatorToFile(const QList<QVKCalendarTodoPtr> &tasks,
                                                             const QStringList &keys, const QString &separator,
                                                             const QString &path);
};
