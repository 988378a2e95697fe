/*
 * Builds a whole table in memory as one string, then writes it with a single call whose result is
 * returned. Both formats take their cell text from the same helper, so they differ only in
 * escaping and layout. Null tasks give no row.
 */
#include "QuillVCalKit/Classes/QVKExportExtensions.h"

#include "Platform/TextEscaping.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKPageText.h"

namespace {

QString cellValue(const QVKCalendarTodo &task, const QString &key)
{
    const QVariant value = task.objectForKey(key);
    // The stored type decides, not the key: a number or a list gives an empty cell, which keeps
    // the later columns in place.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime:
        return QVK::shortDate(value.toDateTime(), true);
    default:
        return {};
    }
}

} // namespace

bool QVKExportExtensions::htmlExportTasksWithTemplateToFile(const QList<QVKCalendarTodoPtr> &tasks,
                                                           const QStringList &keys, const QString &path)
{
    QString html = QStringLiteral("<meta charset=\"utf-8\">\n<table border='1'>\n");
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (!task)
            continue;
        html += QStringLiteral("<tr>");
        for (const QString &key : keys)
            html += QStringLiteral("<td>") + QVK::escapedHtml(cellValue(*task, key)) + QStringLiteral("</td>\n");
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n");
    return QVK::writeTextFile(path, html);
}

bool QVKExportExtensions::csvExportTasksWithTemplateWithSeparatorToFile(const QList<QVKCalendarTodoPtr> &tasks,
                                                                       const QStringList &keys, const QString &separator,
                                                                       const QString &path)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    // The header ends with a separator but rows do not: with keys A and B and a semicolon, it
    // reads "A;B;" above "1;2".
    for (const QString &key : keys)
        text += TextEscaping::separatedField(QVKLocalizedPropertyOrLabel(key), separator) + separator;
    text += lineEnd;
    // Without keys the file is a lone line end, not a blank line per task.
    if (!keys.isEmpty()) {
        for (const QVKCalendarTodoPtr &task : tasks) {
            if (!task)
                continue;
            QStringList fields;
            for (const QString &key : keys)
                fields.append(TextEscaping::separatedField(cellValue(*task, key), separator));
            text += fields.join(separator) + lineEnd;
        }
    }
    return QVK::writeTextFile(path, text);
}
