/*
 * Builds the HTML page of one task as a string and keeps its file in the page cache in step with
 * it. html() joins the pieces in page order: header, priority row, web address row when there is
 * one, dates, contacts, note; a section with nothing to show returns an empty string, so it leaves
 * no bare title. The creating functions go through creationOfHtmlDisplay(), which takes pending
 * batch work off the path and writes at once. The dropping functions write nothing: they give the
 * batch a removal under that same path. The builders read the task without changing it and share
 * just the cache of measured labels.
 */
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"

#include "QuillFoundationKit/QFKString.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKContactDirectory.h"
#include "QuillVCalKit/Classes/QVKPageText.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"

#include <QFile>
#include <QHash>

namespace {

// The rows of the page: a label box beside a value, plain or linked.
const QString PlainRowStart = QStringLiteral("<div id=\"conteneur\">\n\t<div class=\"col1\">\n\t\t<div class=\"subbox2\">");
// The row pieces fit together by their count of open divs. This one leaves four open (conteneur,
// col2, text and the value's own), which PlainRowEnd closes.
const QString PlainRowMiddle = QStringLiteral(
    "</div>\n\t</div>\n\t<div class=\"col2\">\n\t\t<div class=\"text\">\n\t\t\t<div id=\"subcategoriesoff2\">");
// Differs from PlainRowMiddle by a blank line in the markup alone, so it takes the same row ends.
const QString StartRowMiddle = QStringLiteral(
    "</div>\n\t</div>\n\t<div class=\"col2\">\n\t\t<div class=\"text\">\n\t\t\t\n\t\t\t<div id=\"subcategoriesoff2\">");
const QString PlainRowEnd = QStringLiteral("</div></div></div></div>\n\n");
// Closes three divs, not four: the caller has already closed the value's div to put the mark
// beside it. With PlainRowEnd there, one div too many would be closed and the rows after it would
// fall out of their container.
const QString MarkedRowEnd = QStringLiteral("</div></div></div>\n\n"); // after a value closed with its mark
const QString LinkedRowStart = QStringLiteral("<div id=\"conteneur\">\n\t<div class=\"col1\">\n\t\t<div class=\"subbox\">");
// Opens a span around the value, so a row begun with it must end with LinkedRowEnd, which closes
// the value's div, the span and then the three outer divs.
const QString LinkedRowMiddle = QStringLiteral("</div>\n\t</div>\n\t<div class=\"col2\">\n\t\t<div class=\"text\">\n\t\t\t"
                                               "<span>\n\t\t\t<i></i>\n\t\t\t<div id=\"subcategoriesoff\">");
const QString LinkedRowEnd = QStringLiteral("</div><b></b></span></div></div></div>\n\n");

// Labels of the narrow label column are cut to what fits there. The few labels are measured
// once: thousands of pages are made at once.
QString shortLabel(const QString &label)
{
    // Keyed by the text alone, which suffices while the width 69 and the size 11 are the same for
    // each label. Numbered labels such as "# 1" add one entry per number, so the table grows with
    // the longest contact list, not with the number of tasks. It has no lock, hence the main
    // thread.
    static QHash<QString, QString> measured;
    auto it = measured.constFind(label);
    if (it == measured.cend())
        it = measured.insert(label, QFK::truncatedStringWithStringIndicatorStringFittingLengthFontSize(label, QStringLiteral("..."), 69, 11));
    return *it;
}

QString sectionTitle(const QString &title)
{
    return QStringLiteral("<div id=\"cattitle\">") + title + QStringLiteral("</div><div id=\"rightcat\"></div>\n");
}

// Opens the document, the body and the "master_container" that the later rows go into, so it must
// come first in html().
QString header(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant)
{
    QString html = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                  "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
                                  "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang='fr' lang='fr'>\n<head>\n")
        + QVK::Utf8Meta
        + QStringLiteral("\n<link href='showview.css' rel='stylesheet' type='text/css' />\n</head>\n<body>\n"
                         "<div id='header'>\n\t<div id=\"background\">\n\t<img src=\"")
        + (variant == QVKTodoDisplayPage::Trashed ? QStringLiteral("trash64.png") : QStringLiteral("task64.png"))
        + QStringLiteral("\" width=\"64\" height=\"64\" border=\"0\" id=\"picture\">\n\t</div>\n"
                         "<div id=\"rightheader\">\n\t<div id=\"contactmaintitle\">");
    // An invalid variant means there is no title and gives the placeholder. A title that is
    // present but empty is still valid and shows as an empty heading.
    const QVariant title = task.objectForKey(kQVKSummaryProperty);
    html += title.isValid() ? QVK::escapedHtml(title.toString()) : QVK::qvkString(QStringLiteral("<i>No Title</i>"));
    html += QStringLiteral("</div>\n\t<div id=\"contactpseudo\">");
    // Tested for presence, not for value: a task at 0 shows "0 %", one without the property shows
    // nothing.
    const QVariant percent = task.objectForKey(kQVKPercentCompleteProperty);
    if (percent.isValid()) {
        html += QVK::qvkString(QStringLiteral("Percent complete: ")) + QVK::escapedHtml(percent.toString())
            + QStringLiteral(" %");
    }
    return html + QStringLiteral("\t</div>\n</div>\n</div>\n\n<div id=\"master_container\">");
}

// This row is made for each task, with or without a priority. The stored value goes as text to
// both number2priority(), for the word, and number2stars(), for the drawing.
QString priorityRow(const QVKCalendarTodo &task)
{
    const QString priority = task.objectForKey(kQVKPriorityProperty).toString();
    QString html = QStringLiteral("<div id=\"conteneur\">\n\t<div class=\"col1\">\n\t<div class=\"subbox2\">")
        + QVK::qvkString(QStringLiteral("Priority"))
        + QStringLiteral("</div>\n\t</div>\n<div class=\"col2\">\n\t<div class=\"text\">\n\t<div id=\"subcategoriesoff2\">")
        + QVK::qvkString(QVKCalendarTodo::number2priority(priority)) + QStringLiteral("</div>");
    // Every star carries the id of the task's level, so the style sheet colours them by it.
    const int stars = QVKCalendarTodo::number2stars(priority);
    // Always five boxes, so the row keeps its width: with stars = 3 it writes three "priority3"
    // and then two "cleanpriority"; with 0, five "cleanpriority". The ids repeat within the page
    // on purpose of the style sheet's selectors.
    for (int i = 0; i < 5; ++i)
        html += i < stars ? QStringLiteral("<div id=\"priority%1\"></div>").arg(stars) : QStringLiteral("<div id=\"cleanpriority\"></div>");
    // The value's div was closed before the stars, which stand beside it; three divs remain to
    // close here.
    return html + QStringLiteral("\t\n\t</div>\n</div></div>\n\n");
}

// Falls back to plain escaped text for the trashed page and for an address safeLinkAddress() gives
// no link for, so the user still sees what was entered. In a linked row the href takes the link
// that function returned, never the raw address, while the visible text is the address as entered,
// escaped.
QString webAddressRow(const QString &address, QVKTodoDisplayPage::Variant variant)
{
    const QString label = QVK::qvkString(QStringLiteral("Url"));
    const std::optional<QString> link = QVK::safeLinkAddress(address);
    if (variant == QVKTodoDisplayPage::Trashed || !link)
        return PlainRowStart + label + PlainRowMiddle + QVK::escapedHtml(address) + PlainRowEnd;
    return LinkedRowStart + label + LinkedRowMiddle + QStringLiteral("<a href='") + *link + QStringLiteral("'>")
        + QVK::escapedHtml(address) + QStringLiteral("</a>") + LinkedRowEnd;
}

// A missing property converts to an invalid QDateTime, and validity then decides row by row what
// is shown.
QString datesSection(const QVKCalendarTodo &task)
{
    const QDateTime start = task.objectForKey(kQVKDTStartProperty).toDateTime();
    const QDateTime due = task.objectForKey(kQVKDueProperty).toDateTime();
    // The completion date counts only while the task is completed: one left on a reopened task is
    // neither shown nor enough to bring up the section.
    const QDateTime completed = QVK::isCompleted(task) ? task.objectForKey(kQVKCompletedProperty).toDateTime() : QDateTime();
    const QList<QVKCalendarReminderPtr> &reminders = task.reminders();
    if (!start.isValid() && !due.isValid() && !completed.isValid() && reminders.isEmpty())
        return {};

    QString html = sectionTitle(QVK::qvkString(QStringLiteral("Dates")));
    if (start.isValid()) {
        html += PlainRowStart + shortLabel(QVK::qvkString(QStringLiteral("Start date"))) + StartRowMiddle
            + QVK::shortDate(start, true) + PlainRowEnd;
    }
    if (due.isValid()) {
        html += PlainRowStart + shortLabel(QVK::qvkString(QStringLiteral("Due date"))) + PlainRowMiddle
            + QVK::shortDate(due, false);
        // For an overdue task the value's div is closed here so that the warning mark stands
        // beside the date, and the row then needs MarkedRowEnd. Otherwise PlainRowEnd closes that
        // div too.
        html += QVK::isOverdue(task) ? QStringLiteral("</div><div id=\"warningdate\"></div>") + MarkedRowEnd : PlainRowEnd;
    }
    if (completed.isValid()) {
        html += PlainRowStart + shortLabel(QVK::qvkString(QStringLiteral("Completed"))) + PlainRowMiddle
            + QVK::shortDate(completed, false) + PlainRowEnd;
    }
    if (!reminders.isEmpty()) {
        html += PlainRowStart + shortLabel(QVK::qvkString(QStringLiteral("Reminder"))) + PlainRowMiddle;
        // Of several reminders only the last in the list is shown. The list was found not empty
        // just above, which last() requires. When the time is invalid the row still appears, with
        // the alarm mark and no text.
        const QDateTime fireTime = reminders.last()->runTimeCalendarDate();
        if (fireTime.isValid())
            html += QVK::shortDate(fireTime, false) + QVK::qvkString(QStringLiteral(" at ")) + QVK::shortTime(fireTime);
        html += QStringLiteral("</div><div id=\"alarm\"></div>") + MarkedRowEnd;
    }
    return html;
}

// Without a shared directory no name can be found, and the whole section is left out.
QString contactsSection(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant)
{
    const QVKContactDirectory *directory = QVKContactDirectory::sharedDirectory();
    if (!directory)
        return {};
    QString entries;
    int number = 0;
    for (const QString &contactId : task.objectForKey(kQVKContactIdProperty).toStringList()) {
        const std::optional<QString> name = directory->nameWithOrganization(contactId);
        if (!name)
            continue; // a contact the address book no longer knows
        // The number rises only for contacts that were found, so the labels have no gaps: of three
        // ids whose second is unknown, the page shows "# 1" and "# 2". The label is cut to width
        // before it is wrapped in a link below; cutting afterwards would count and break the tag.
        QString label = shortLabel(Strings::format(QVK::qvkString(QStringLiteral("# %d")), ++number));
        QString value = QVK::escapedHtml(*name);
        if (variant == QVKTodoDisplayPage::Trashed) {
            entries += QStringLiteral("<div id=\"conteneur\">\n\t<div class=\"col1\">\n\t<div class=\"subbox2\">") + label
                + QStringLiteral("</div></div>\n\t<div class=\"col2\">\n\t<div class=\"text\">\n\t<div id=\"subcategoriesoff2\">")
                + value + QStringLiteral("</div>\n<b></b>\n\t</div></div>\n</div>\n");
            continue;
        }
        // The read-only page takes the same row markup as the ordinary one further down, just
        // without the two anchors.
        if (variant == QVKTodoDisplayPage::Ordinary) {
            label = QStringLiteral("<a href='") + QVK::contactLinkAddress(QStringLiteral("mcontact"), contactId)
                + QStringLiteral("'>") + label + QStringLiteral("</a>");
            value = QStringLiteral("<a href='") + QVK::contactLinkAddress(QStringLiteral("contact"), contactId)
                + QStringLiteral("'>") + value + QStringLiteral("</a>");
        }
        entries += QStringLiteral("<div id=\"conteneur\">\n\t<div class=\"col1\">\n\t<div class=\"subbox\">") + label
            + QStringLiteral("</div></div>\n\t<div class=\"col2\">\n\t<div class=\"text\">\n\t\n<span>\n<i></i>\n"
                             "<div id=\"subcategoriesoff\">")
            + value + QStringLiteral("</div>\n<b></b>\n</span>\n\t</div></div>\n</div>\n");
    }
    // Zero covers both a task without contacts and one whose contacts are all unknown; neither
    // gets a title.
    return number == 0 ? QString() : sectionTitle(QVK::qvkString(QStringLiteral("Linked Contacts"))) + entries;
}

// The rule and the "Note:" heading appear even when the task has no note; only the box below them
// depends on it.
QString noteSection(const QVKCalendarTodo &task)
{
    QString html = QStringLiteral("<hr/>\n<div id=\"notetitle\">") + QVK::qvkString(QStringLiteral("Note:"))
        + QStringLiteral("</div>\n");
    const QVariant note = task.objectForKey(kQVKDescriptionProperty);
    if (note.isValid())
        html += QStringLiteral("<div id=\"note\">\n") + QVK::noteHtml(note.toString()) + QStringLiteral("</div>\n");
    return html;
}

} // namespace

namespace {

// The page is missing then: it is made again when shown, which tells the user if it fails again.
void logUnwritten(const Status &written)
{
    if (!written)
        Log::line(QStringLiteral("QVKTodoDisplayPage: %@"), written.error());
}

} // namespace

void QVKTodoDisplayPage::createHtmlDisplayString(const QVKCalendarTodo &task)
{
    logUnwritten(creationOfHtmlDisplay(task, Ordinary));
}

void QVKTodoDisplayPage::createHtmlReadOnlyDisplayString(const QVKCalendarTodo &task)
{
    logUnwritten(creationOfHtmlDisplay(task, ReadOnly));
}

void QVKTodoDisplayPage::createTrashedHtmlDisplayString(const QVKCalendarTodo &task)
{
    logUnwritten(creationOfHtmlDisplay(task, Trashed));
}

// The caller gets the Status and decides what to do with a failure; the three functions above
// merely log it.
Status QVKTodoDisplayPage::creationOfHtmlDisplay(const QVKCalendarTodo &task, Variant variant)
{
    const QString path = QVKTodoPageCache::displayPagePath(task, variant);
    // The pending work may also be the removal scheduled by dropHtmlDisplay(); left in the batch,
    // it would delete the page written on the next line.
    QVKTaskFileBatch::sharedInstance()->cancel(path); // written now: a pending write would be older
    return QVK::writeCacheFile(path, html(task, variant).toUtf8());
}

QString QVKTodoDisplayPage::html(const QVKCalendarTodo &task, Variant variant)
{
    QString page = header(task, variant) + priorityRow(task);
    const QVariant address = task.objectForKey(kQVKURLProperty);
    if (address.isValid())
        page += webAddressRow(address.toString(), variant);
    return page + datesSection(task) + contactsSection(task, variant) + noteSection(task) + QStringLiteral("</body></html>");
}

namespace {

// The path is captured by value because the job runs later, when the caller's string may be gone.
// A page that was never made is no error: only a file that exists and resists removal is logged.
QVKTaskFileBatch::Write pageRemoval(const QString &path)
{
    return [path] {
        if (QFile page(path); page.exists() && !page.remove())
            Log::line(QStringLiteral("QVKTodoDisplayPage: cannot remove %@: %@"), path, page.errorString());
    };
}

} // namespace

// Pages are made when shown: thousands of tasks changed at once cost the window little.
void QVKTodoDisplayPage::dropHtmlDisplay(const QVKCalendarTodo &task)
{
    // Only the ordinary page is dropped; files of the other two variants stay as they are.
    const QString path = QVKTodoPageCache::displayPagePath(task, Ordinary);
    QVKTaskFileBatch::sharedInstance()->schedule(path, pageRemoval(path), QVKTaskFileBatch::Lifetime::ThisRun);
}

// Does for a list what dropHtmlDisplay() does for one task, with a single call to the batch. The
// pointers are dereferenced unchecked, so the list must hold no null task.
void QVKTodoDisplayPage::dropHtmlDisplays(const QList<QVKCalendarTodoPtr> &tasks)
{
    QList<std::pair<QString, QVKTaskFileBatch::Write>> removals;
    removals.reserve(tasks.size());
    for (const QVKCalendarTodoPtr &task : tasks) {
        const QString path = QVKTodoPageCache::displayPagePath(*task, Ordinary);
        removals.append({path, pageRemoval(path)});
    }
    QVKTaskFileBatch::sharedInstance()->schedule(std::move(removals), QVKTaskFileBatch::Lifetime::ThisRun);
}
