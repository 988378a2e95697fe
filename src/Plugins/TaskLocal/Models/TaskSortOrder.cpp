/*
 * Sorts a task list by one column: each task is read once into an Entry, a comparator chosen by
 * column, direction and table compares the entries, and the tasks are moved back into the caller's
 * list in their new order. A comparator looks only at the Entry fields its own column fills, so
 * entryFor and comparator must be given the same column. Categories and attachments are reached
 * through the callbacks of Services, any of which may be unset. Nothing is remembered between
 * sorts.
 */
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Platform/ClassRegistry.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <algorithm>
#include <array>
#include <vector>

namespace TaskSortOrder {

namespace {

// Indexed by the value of Column, so the order must match the enum: Column::Title is 5 and finds
// "TASK_TITLE". A name too few would leave a null pointer at the end.
constexpr std::array<const char *, ColumnCount> Identifiers{
    "TASK_STATUS", "TASK_REMINDER",  "TASK_ATTACH",  "TASK_PEOPLE",        "TASK_WARNING", "TASK_TITLE",
    "TASK_PRIORITY", "TASK_STARTDATE", "TASK_DUEDATE", "TASK_COMPLETEDDATE", "TASK_LABEL"};

// Compares instead of subtracting, so two qint64 times far apart cannot overflow. The result is
// -1, 0 or 1, which can be negated without harm.
template <typename T>
int sign(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The last resort for equal keys: it makes their order independent of the order in the list. Under
// a negated comparator this tie-break is reversed too.
int uidOrder(const Entry &a, const Entry &b)
{
    const int order = a.uid.compare(b.uid);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Texts literally and case-sensitively, dates by time; an entry holds one or the other.
int valueOrder(const Entry &a, const Entry &b)
{
    // Two dates both have an empty text, so they tie here and go on to the times. Should a date
    // meet a non-empty text, the date goes first.
    if (const int order = a.text.compare(b.text); order != 0)
        return order < 0 ? -1 : 1;
    return sign(a.time, b.time);
}

// Entries without a value go last when ascending and, through the negation, first when descending:
// "A", "B", none becomes none, "B", "A".
int valuedFirst(const Entry &a, const Entry &b)
{
    if (a.hasValue && b.hasValue) {
        if (const int order = valueOrder(a, b); order != 0)
            return order;
    } else if (a.hasValue) {
        return -1;
    } else if (b.hasValue) {
        return 1;
    }
    return uidOrder(a, b);
}

// Serves the columns that entryFor leaves to its default case; of those, CompletedDate is the one
// that reaches the default here.
const QString &propertyOf(Column column)
{
    switch (column) {
    case Column::Title:
        return kQVKSummaryProperty;
    case Column::StartDate:
        return kQVKDTStartProperty;
    case Column::DueDate:
        return kQVKDueProperty;
    case Column::Status:
        return kQVKStatusProperty;
    case Column::Priority:
        return kQVKPriorityProperty;
    default:
        return kQVKCompletedProperty;
    }
}

// A date as a number that orders like it. Local times (those of the task store) are ordered by
// their wall-clock reading: asking the system's zone for each of thousands of dates is slow, and
// only the hour repeated when summer time ends would order otherwise.
qint64 timeKey(const QDateTime &date)
{
    if (!date.isValid())
        return 0;
    const QDateTime local = date.timeSpec() == Qt::LocalTime ? date : date.toLocalTime();
    // Whole days in milliseconds plus the time of day: Julian day 2460000 at 01:00 gives
    // 212544000000000 + 3600000. The Julian day is 64 bits wide, so the product does not overflow.
    return local.date().toJulianDay() * 86400000 + local.time().msecsSinceStartOfDay();
}

void readValue(Entry &entry, const QVariant &value)
{
    // Being present is what counts: a property holding an empty text has a value and sorts before
    // the other texts, not among the tasks without one.
    entry.hasValue = value.isValid();
    if (value.typeId() == QMetaType::QDateTime)
        entry.time = timeKey(value.toDateTime());
    else
        entry.text = value.toString();
}

} // namespace

QString identifier(Column column)
{
    return QLatin1String(Identifiers.at(size_t(column)));
}

// The match is exact and case-sensitive, and the position found becomes the column.
std::optional<Column> columnWithIdentifier(const QString &identifier)
{
    for (size_t i = 0; i < Identifiers.size(); ++i) {
        if (identifier == QLatin1String(Identifiers.at(i)))
            return Column(i);
    }
    return std::nullopt;
}

Services registeredServices()
{
    Services services;
    if (CategoryService *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController)) {
        // The callbacks hold the plain service pointer, so the Services must not be used after the
        // registered object is gone. Without a service its callbacks stay unset, which entryFor
        // checks before calling.
        services.categoryKey = [categories](const QString &uid) { return categories->linkForKey(uid); };
        services.categoryName = [categories](const QString &key) { return categories->nameForKey(key); };
    }
    if (AttachmentModel *attachments = ClassRegistry::find<AttachmentModel>(ClassName::QABAttachmentModel)) {
        services.attachmentCount = [attachments](const QVKCalendarTodoPtr &task) {
            return int(attachments->attachedFilesForTask(task).size());
        };
    }
    return services;
}

QString warningDateKey(bool startIsReference)
{
    return startIsReference ? kQVKDTStartProperty : kQVKDueProperty;
}

Entry entryFor(const QVKCalendarTodoPtr &task, Column column, const Services &services, const QString &warningKey)
{
    Entry entry;
    entry.task = task;
    // A null task keeps its place in the sort as an entry with no value and an empty UID, so the
    // list never loses an element.
    if (!task)
        return entry;
    entry.uid = task->uid();
    switch (column) {
    case Column::Reminder:
        entry.hasValue = !task->reminders().isEmpty();
        // The last reminder in list order decides, not the latest in time. If that pointer is
        // null, the time stays 0 but the task still counts as having a reminder.
        if (entry.hasValue && task->reminders().constLast())
            entry.time = timeKey(task->reminders().constLast()->runTimeCalendarDate());
        break;
    case Column::People: {
        const QVariant contacts = task->objectForKey(kQVKContactIdProperty);
        // An empty contact list still counts as a list: ascending, tasks without the property come
        // first, then those with 0 contacts, then 1 and so on.
        entry.hasValue = contacts.isValid();
        entry.count = int(contacts.toStringList().size());
        break;
    }
    case Column::Attach:
        // hasValue is left false here, since the attachment order compares the count alone.
        entry.count = services.attachmentCount ? services.attachmentCount(task) : 0;
        break;
    case Column::Warning: {
        const QVariant reference = task->objectForKey(warningKey);
        entry.hasValue = reference.isValid();
        entry.time = timeKey(reference.toDateTime());
        // Read along with the date because the warning order puts completed tasks after open ones
        // before it looks at the time.
        entry.completed = task->objectForKey(kQVKStatusProperty).toString() == kQVKCompletedProperty;
        break;
    }
    case Column::Label: {
        // The category is looked up by the task's UID, and the sort then goes by its name, not by
        // its key.
        const QString key = services.categoryKey ? services.categoryKey(entry.uid) : QString();
        entry.hasValue = !key.isEmpty();
        if (entry.hasValue && services.categoryName)
            entry.text = services.categoryName(key);
        break;
    }
    default:
        readValue(entry, task->objectForKey(propertyOf(column)));
        break;
    }
    return entry;
}

int ascendingTasksTitleOrder(const Entry &a, const Entry &b) { return valuedFirst(a, b); }
int ascendingTasksStartDateOrder(const Entry &a, const Entry &b) { return valuedFirst(a, b); }
int ascendingTasksDueDateOrder(const Entry &a, const Entry &b) { return valuedFirst(a, b); }
int ascendingTasksStatusOrder(const Entry &a, const Entry &b) { return valuedFirst(a, b); }
int ascendingTasksPriorityOrder(const Entry &a, const Entry &b) { return valuedFirst(a, b); }
int ascendingTasksCompleteDateOrder(const Entry &a, const Entry &b) { return valuedFirst(a, b); }

// The latest reminder first.
int ascendingTasksReminderOrder(const Entry &a, const Entry &b)
{
    if (a.hasValue && b.hasValue) {
        // The arguments are swapped to put later times first: with a at 5 and b at 9, sign(9, 5)
        // is 1, so b leads. Equal times still go by ascending UID.
        const int order = sign(b.time, a.time);
        return order != 0 ? order : uidOrder(a, b);
    }
    if (a.hasValue != b.hasValue)
        return a.hasValue ? -1 : 1;
    return uidOrder(a, b);
}

// Tasks without a contact list first, then fewer contacts first.
int ascendingTasksPeopleOrder(const Entry &a, const Entry &b)
{
    if (a.hasValue && b.hasValue) {
        const int order = sign(a.count, b.count);
        return order != 0 ? order : uidOrder(a, b);
    }
    if (a.hasValue != b.hasValue)
        return a.hasValue ? 1 : -1;
    return uidOrder(a, b);
}

// Only a tie between two contact lists escapes the negation. With 3 contacts each, UID "a" stays
// before "b" in both directions, while the plain descending order would put "b" first. Two tasks
// without a list still swap.
int descendingTasksPeopleOrderKeepingUids(const Entry &a, const Entry &b)
{
    if (a.hasValue && b.hasValue && a.count == b.count)
        return uidOrder(a, b);
    return -ascendingTasksPeopleOrder(a, b);
}

int ascendingTasksAttachOrder(const Entry &a, const Entry &b)
{
    const int order = sign(a.count, b.count);
    return order != 0 ? order : uidOrder(a, b);
}

// Open tasks before completed ones, each by reference date; tasks without it last. Equal dates
// compare equal: the stable sort keeps their order.
int ascendingTasksWarningOrder(const Entry &a, const Entry &b)
{
    if (a.hasValue && b.hasValue) {
        if (a.completed != b.completed)
            return a.completed ? 1 : -1;
        // A tie gives 0 and not the UID order; 0 negated is still 0, so such tasks keep their list
        // order when descending as well.
        return sign(a.time, b.time);
    }
    if (a.hasValue != b.hasValue)
        return a.hasValue ? -1 : 1;
    return uidOrder(a, b);
}

// By category name, tasks without category last; equal names compare equal.
int ascendingTasksLabelOrder(const Entry &a, const Entry &b)
{
    if (a.hasValue && b.hasValue) {
        const int order = a.text.compare(b.text);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    if (a.hasValue != b.hasValue)
        return a.hasValue ? -1 : 1;
    // Two tasks without a category tie as well, so the UID plays no part in this column.
    return 0;
}

// The table matters for one case alone, the descending People column.
Comparator comparator(Column column, bool descending, Table table)
{
    switch (column) {
    case Column::Status:
        return descending ? descendingTasksStatusOrder : ascendingTasksStatusOrder;
    case Column::Reminder:
        return descending ? descendingTasksReminderOrder : ascendingTasksReminderOrder;
    case Column::Attach:
        return descending ? descendingTasksAttachOrder : ascendingTasksAttachOrder;
    case Column::People:
        if (!descending)
            return ascendingTasksPeopleOrder;
        return table == Table::ContactTasks ? descendingTasksPeopleOrderKeepingUids : descendingTasksPeopleOrder;
    case Column::Warning:
        return descending ? descendingTasksWarningOrder : ascendingTasksWarningOrder;
    case Column::Title:
        return descending ? descendingTasksTitleOrder : ascendingTasksTitleOrder;
    case Column::Priority:
        return descending ? descendingTasksPriorityOrder : ascendingTasksPriorityOrder;
    case Column::StartDate:
        return descending ? descendingTasksStartDateOrder : ascendingTasksStartDateOrder;
    case Column::DueDate:
        return descending ? descendingTasksDueDateOrder : ascendingTasksDueDateOrder;
    case Column::CompletedDate:
        return descending ? descendingTasksCompleteDateOrder : ascendingTasksCompleteDateOrder;
    // Label leaves the switch for the final return, so the function ends in a return whatever the
    // value.
    case Column::Label:
        break;
    }
    return descending ? descendingTasksLabelOrder : ascendingTasksLabelOrder;
}

// Reads both keys afresh on each call, services included; for a whole list sortTasks is the
// cheaper way, with one read per task.
int compare(const QVKCalendarTodoPtr &a, const QVKCalendarTodoPtr &b, Column column, bool descending,
            const Services &services, const QString &warningKey, Table table)
{
    return comparator(column, descending, table)(entryFor(a, column, services, warningKey),
                                                 entryFor(b, column, services, warningKey));
}

void sortTasks(QList<QVKCalendarTodoPtr> &tasks, Column column, bool descending, const Services &services,
               const QString &warningKey, Table table)
{
    std::vector<Entry> entries;
    entries.reserve(size_t(tasks.size()));
    for (const QVKCalendarTodoPtr &task : std::as_const(tasks))
        entries.push_back(entryFor(task, column, services, warningKey));
    const Comparator order = comparator(column, descending, table);
    // Strictly less than 0: std::stable_sort needs a comparison that is false for equal entries,
    // and that is also what keeps them in their old order.
    std::stable_sort(entries.begin(), entries.end(), [order](const Entry &a, const Entry &b) { return order(a, b) < 0; });
    // Each entry holds its own pointer to its task, so overwriting the list from the front loses
    // none that is still to be placed.
    for (size_t i = 0; i < entries.size(); ++i)
        tasks[qsizetype(i)] = std::move(entries[i].task);
}

} // namespace TaskSortOrder
