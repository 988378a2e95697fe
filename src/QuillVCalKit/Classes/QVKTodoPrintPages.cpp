/*
 * Builds HTML pages for printing tasks by joining fixed markup with escaped values, and writes
 * them to the page cache. Both kinds of page begin with the same style header. The one-task page
 * then adds the chosen properties section by section, while the list page adds one block per task,
 * made of a title row, a dates row and optional details. Images are looked up in the cache while
 * the markup is being built, so the cache folder has to exist before a page is started, not just
 * before it is written.
 */
#include "QuillVCalKit/Classes/QVKTodoPrintPages.h"

#include "QuillFoundationKit/QFKString.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKContactDirectory.h"
#include "QuillVCalKit/Classes/QVKPageText.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"

namespace {

// The page's own style; `sizeEnd` closes the size rule.
QString pageStart(int indexFont, const char *sizeEnd)
{
    // The size is 2 * index + 10, so index 0 gives 10px and index 1 gives 12px. The arg call
    // applies only to the literal just before it.
    return QStringLiteral("<html><head>") + QVK::Utf8Meta
        + QStringLiteral("\n<style type='text/css'>\nBODY, P, DIV, TD, TH, TR, FORM, OL, UL, LI, INPUT, TEXTAREA, SELECT, "
                         "A\n{\n\tfont-family: Arial, sans-serif;\n\tfont-size:%1px")
              .arg(2 * indexFont + 10)
        + QLatin1String(sizeEnd)
        + QStringLiteral("\n\nA:hover  {\n\tcolor: #3366CC;\n\ttext-decoration:underline;\n}\n\nA  {\n\tcolor: "
                         "#3366CC;\n\ttext-decoration: none;\n}\n</style></head>\n<body>");
}

// Takes the name without its extension. resourcePath answers an empty path when the picture or the
// cache folder is missing; that is not reported here, and the page is still built.
QString image(const QString &name)
{
    return QVK::fileSource(QVKTodoPageCache::resourcePath(name + QStringLiteral(".png")));
}

QString checkBox(const QVKCalendarTodo &task)
{
    return image(QVK::isCompleted(task) ? QStringLiteral("checked") : QStringLiteral("unchecked"));
}

QString text(const QVKCalendarTodo &task, const QString &key)
{
    return QVK::escapedHtml(task.objectForKey(key).toString());
}

QString percentage(const QVKCalendarTodo &task)
{
    // A task with no stored percentage prints as 0; a stored one is printed as it stands, with no
    // range check.
    const QVariant percent = task.objectForKey(kQVKPercentCompleteProperty);
    return percent.isValid() ? QVK::escapedHtml(percent.toString()) : QStringLiteral("0");
}

QString priorityName(const QVKCalendarTodo &task)
{
    return QVK::qvkString(QVKCalendarTodo::number2priority(task.objectForKey(kQVKPriorityProperty).toString()));
}

// The lowest priority and none are not printed.
bool showsPriority(const QVKCalendarTodo &task)
{
    // The test is strictly above 1, so a stored 1 is hidden and 2 is the first value printed.
    return Strings::leadingInteger(task.objectForKey(kQVKPriorityProperty).toString()) > 1;
}

QDateTime date(const QVKCalendarTodo &task, const QString &key)
{
    return task.objectForKey(key).toDateTime();
}

QString dateText(const QDateTime &value)
{
    return QVK::shortDate(value, false);
}

// A completion date still stored on a task that is not completed is ignored: the invalid QDateTime
// makes callers leave the date out.
QDateTime completionDate(const QVKCalendarTodo &task)
{
    return QVK::isCompleted(task) ? date(task, kQVKCompletedProperty) : QDateTime();
}

// Names of the linked contacts the address book knows: the organisation for a company, the
// person's full name otherwise.
QStringList contactNames(const QVKCalendarTodo &task)
{
    QStringList names;
    const QVKContactDirectory *directory = QVKContactDirectory::sharedDirectory();
    if (!directory)
        return names;
    // Ids the directory does not know are skipped, so the result can be shorter than the stored
    // list, or empty. Order and duplicates are kept. Names are escaped here, so callers insert
    // them as they are.
    for (const QString &contactId : task.objectForKey(kQVKContactIdProperty).toStringList()) {
        if (const std::optional<QString> name = directory->displayName(contactId))
            names.append(QVK::escapedHtml(*name));
    }
    return names;
}

// The result goes into the page as markup, without escaping. The list page relies on this for the
// italic tags in its "No Title" label, so never pass task data through here.
QString label(const char *key)
{
    return QVK::qvkString(QString::fromLatin1(key));
}

// Sections come in a fixed order, whatever the set holds. Title and percentage are printed as soon
// as they are chosen; the others also need a value that can be shown.
QString oneTaskPage(const QVKCalendarTodo &task, const QSet<QString> &chosen, int indexFont)
{
    QString html = pageStart(indexFont, "\n}");
    if (chosen.contains(kQVKSummaryProperty)) {
        html += QStringLiteral("<table width=\"100%\" border='0' cellspacing='5'><tr width='100%'><td width='20' "
                               "valign='center'><img src='")
            + checkBox(task) + QStringLiteral("'></td><td align='left' valign='center'><font  color='#000000'><b>")
            + text(task, kQVKSummaryProperty) + QStringLiteral("</b></font></td></tr></table>\n");
    }
    if (chosen.contains(kQVKPriorityProperty) && showsPriority(task)) {
        html += QStringLiteral("<table><tr><td><font><table valign=\"center\"><tr><td>") + priorityName(task)
            + QStringLiteral("</td><td>");
        const int stars = QVKCalendarTodo::number2stars(task.objectForKey(kQVKPriorityProperty).toString());
        // Five images are drawn whatever the priority. With stars at 3, positions 0 to 2 use
        // "priorityc3" and positions 3 and 4 use "priorityc0", so the number in the image name is
        // the level, not the position.
        for (int i = 0; i < 5; ++i) {
            html += QStringLiteral("<img src='") + image(QStringLiteral("priorityc%1").arg(i < stars ? stars : 0))
                + QStringLiteral("'>&nbsp;");
        }
        html += QStringLiteral("</td></tr></table></td></tr></table>\n<br>\n");
    }
    if (chosen.contains(kQVKPercentCompleteProperty)) {
        html += QStringLiteral("<table><tr><td><b><font color=\"#666666\">") + label("Percent complete: ")
            + QStringLiteral("</font></b></td><td align='left'>") + percentage(task) + label(" %")
            + QStringLiteral("</td></tr></table>\n");
    }
    if (chosen.contains(kQVKURLProperty) && task.objectForKey(kQVKURLProperty).isValid()) {
        html += QStringLiteral("<table><tr><td><b><font color=\"#666666\">") + label("Url: ")
            + QStringLiteral("</font></b></td><td align='left'><font color=\"#000000\">") + text(task, kQVKURLProperty)
            + QStringLiteral("</td></tr></table>\n");
    }
    html += QStringLiteral("</br>\n");
    // The label replaces %@ and the date is appended after formatting. The template leaves its
    // font and cell open, so the code that uses it must close them after the date.
    const QString dateRow = QStringLiteral("<table><tr><td><font color='#666666'><b>%@</b></font><font>");
    const QDateTime start = date(task, kQVKDTStartProperty);
    if (chosen.contains(kQVKDTStartProperty) && start.isValid())
        html += Strings::format(dateRow, label("Start date : ")) + dateText(start) + QStringLiteral("</font></td></tr></table>");
    const QDateTime due = date(task, kQVKDueProperty);
    if (chosen.contains(kQVKDueProperty) && due.isValid()) {
        html += Strings::format(dateRow, label("Due date : ")) + dateText(due) + QStringLiteral("</font></td><td>");
        if (QVK::isOverdue(task))
            html += QStringLiteral("<img src='") + image(QStringLiteral("warning")) + QStringLiteral("'></td>");
        html += QStringLiteral("</tr></table>");
    }
    const QDateTime completed = completionDate(task);
    if (chosen.contains(kQVKCompletedProperty) && completed.isValid()) {
        html += Strings::format(QStringLiteral("<table><tr>\n<td><font color='#666666'><b>%@</b></font><font>"),
                                label("Completed date : "))
            + dateText(completed) + QStringLiteral("</font></td>\n</tr></table>");
    }
    // The heading depends on stored ids, not on names found: when the address book knows none of
    // them, an empty list follows the heading.
    if (chosen.contains(kQVKContactIdProperty) && task.objectForKey(kQVKContactIdProperty).isValid()) {
        html += Strings::format(QStringLiteral("<table><tr><td>\n<font color='#666666'><b>%@</b></font></td></tr></table>\n\n<font><ul>"),
                                label("Linked contacts : "));
        for (const QString &name : contactNames(task))
            html += QStringLiteral("<li><i>") + name + QStringLiteral("</i></li>\n");
        html += QStringLiteral("</ul></font>");
    }
    // The raw note goes to noteHtml and the result is inserted as markup. Escaping it here as well
    // would show the tags as text.
    const QVariant note = task.objectForKey(kQVKDescriptionProperty);
    if (chosen.contains(kQVKDescriptionProperty) && note.isValid()) {
        html += Strings::format(QStringLiteral("<hr size='1' width='100%'>\n<table border='0'><tr><td><font color='#666666'><b>%@"
                                               "</b></font></td></tr><tr><td><font color='#000000' >"),
                                label("Description : "))
            + QVK::noteHtml(note.toString()) + QStringLiteral("</font></td></tr></table>");
    }
    return html + QStringLiteral("</body></html>");
}

QString titleRow(const QVKCalendarTodo &task, const QSet<QString> &chosen)
{
    const QVariant title = task.objectForKey(kQVKSummaryProperty);
    // A stored but empty title is still valid and prints as nothing; "No Title" stands only for a
    // task without the property. A real title is escaped, the label is not.
    QString html = QStringLiteral("<table width=\"100%\" border='0' cellspacing='5'><tr width='100%'><td width='20' "
                                  "valign='center'><img src='")
        + checkBox(task)
        + QStringLiteral("'></td><td width='40%' align='left' valign='center'><font color='#000000'><b>")
        + (title.isValid() ? QVK::escapedHtml(title.toString()) : label("<i>No Title</i>")) + QStringLiteral("</b></td>\n");
    if (showsPriority(task))
        html += QStringLiteral("<td align='left'>\n<font color='#000000'>") + priorityName(task) + QStringLiteral("</font></td>");
    // This branch returns early because it closes the row and the table itself. A new cell must be
    // added before it, or it will be missing whenever the percentage is chosen.
    if (chosen.contains(kQVKPercentCompleteProperty)) {
        return html + QStringLiteral("<td align='right'>") + label("Percent complete: ") + percentage(task) + label(" %")
            + QStringLiteral("</td></tr></table>\n");
    }
    return html + QStringLiteral("</tr></table>\n");
}

QString datesRow(const QVKCalendarTodo &task, const QSet<QString> &chosen)
{
    QString cells;
    // Counts the cells written, which fill from the left. With one date the padding loop runs for
    // i = 1 and 2 and adds two empty cells; with three it adds none, and with zero the row stays
    // empty.
    int count = 0;
    const QString cellStart = QStringLiteral("<td width='30%' align='left'><font color='#000000'>");
    const QDateTime start = date(task, kQVKDTStartProperty);
    if (chosen.contains(kQVKDTStartProperty) && start.isValid()) {
        cells += cellStart + QStringLiteral("<b>") + label("Start date : ") + QStringLiteral("</b>") + dateText(start)
            + QStringLiteral("</font></td>");
        ++count;
    }
    const QDateTime due = date(task, kQVKDueProperty);
    if (chosen.contains(kQVKDueProperty) && due.isValid()) {
        // A nested table lets the warning image sit beside the date in one column. Each branch
        // below must close that table and then the outer cell, to match this opening.
        cells += QStringLiteral("<td width='30%' align='left'><table><tr><td><font color='#000000'><b>") + label("Due date : ")
            + QStringLiteral("</b>") + dateText(due);
        if (QVK::isOverdue(task)) {
            cells += QStringLiteral("</font></td><td valign='center'><img src=\"") + image(QStringLiteral("warning"))
                + QStringLiteral("\"></td></tr></table></td>");
        } else {
            cells += QStringLiteral("</font></td></tr></table></td>");
        }
        ++count;
    }
    const QDateTime completed = completionDate(task);
    if (chosen.contains(kQVKCompletedProperty) && completed.isValid()) {
        cells += cellStart + QStringLiteral("<b>") + label("Completed date : ") + QStringLiteral("</b>") + dateText(completed)
            + QStringLiteral("</font></td>");
        ++count;
    }
    // A row with some dates keeps three columns, so the dates of every task line up.
    for (int i = count; count > 0 && i < 3; ++i)
        cells += QStringLiteral("<td width='30%'></td>");
    return QStringLiteral("<table width='100%' cellspacing='5'><tr>") + cells + QStringLiteral("\n</tr></table>\n");
}

QString taskBlock(const QVKCalendarTodo &task, const QSet<QString> &chosen)
{
    QString html = titleRow(task, chosen) + datesRow(task, chosen);
    if (chosen.contains(kQVKURLProperty) && task.objectForKey(kQVKURLProperty).isValid()) {
        html += QStringLiteral("<table><tr><td align='left'><b>") + label("Url: ") + QStringLiteral("</b></td><td>")
            + text(task, kQVKURLProperty) + QStringLiteral("</td></tr></table>\n");
    }
    // Contacts and note are gathered first, so the surrounding table is written only when at least
    // one of them gave a row.
    QString rows;
    if (chosen.contains(kQVKContactIdProperty) && task.objectForKey(kQVKContactIdProperty).isValid()) {
        rows += QStringLiteral("<tr><td><font color='#000000'><b>") + label("Linked contacts : ") + QStringLiteral(" </b><br><ul>");
        for (const QString &name : contactNames(task))
            rows += QStringLiteral("<li>") + name + QStringLiteral("</li>\n");
        rows += QStringLiteral("</ul></font></td></tr>\n");
    }
    const QVariant note = task.objectForKey(kQVKDescriptionProperty);
    if (chosen.contains(kQVKDescriptionProperty) && note.isValid()) {
        rows += QStringLiteral("<tr><td><font color='#000000'><b>") + label("Description : ") + QStringLiteral("</b><br>")
            + QVK::noteHtml(note.toString()) + QStringLiteral("</td></tr>");
    }
    if (!rows.isEmpty())
        html += QStringLiteral("<table width='100%' cellspacing='5'>") + rows + QStringLiteral("</table>");
    return html + QStringLiteral("<hr size='1'>");
}

// A print page that cannot be written is missing; the log says why.
void writePrintPage(const QString &path, const QString &html)
{
    // The page declares UTF-8 in its head, so the bytes must come from toUtf8. A failure is logged
    // and not passed on, so callers return the path either way.
    if (const Status written = QVK::writeCacheFile(path, html.toUtf8()); !written)
        Log::line(QStringLiteral("QVKTodoPrintPages: %@"), written.error());
}

} // namespace

// The file name depends only on the task, so printing it again with other properties or another
// size replaces the page behind a path returned earlier.
QString QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(const QVKCalendarTodo &task,
                                                                           const QSet<QString> &properties, int indexFont)
{
    const QString path = QVKTodoPageCache::printPagePath(task);
    writePrintPage(path, oneTaskPage(task, properties, indexFont));
    return path;
}

QString QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont(const QList<QVKCalendarTodoPtr> &tasks,
                                                                             const QSet<QString> &properties, int indexFont)
{
    QString html = pageStart(indexFont, "}");
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (task)
            html += taskBlock(*task, properties);
    }
    html += QStringLiteral("\n</body></html>");
    const QString folder = QVKTodoPageCache::cacheFolder();
    // The unique name gives each list print its own file, so an earlier page stays as it was.
    // Without a temporary folder the path is empty, and is still passed to the write and returned.
    const QString path = folder.isEmpty() ? QString() : folder + u'/' + QFK::uniqueString() + QStringLiteral("-task-Print.html");
    writePrintPage(path, html);
    return path;
}
