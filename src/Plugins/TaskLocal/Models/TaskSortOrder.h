#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The sort orders of every task table (the task list, the per-contact table, the partial
// table), without widgets. A sort reads each task's key once (its category name, its number of
// attachments, its last reminder) and then compares the keys; it is stable, so tasks with equal
// keys keep the order they had.
namespace TaskSortOrder {

// The eleven columns of a task table, in their initial order.
enum class Column { Status, Reminder, Attach, People, Warning, Title, Priority, StartDate, DueDate, CompletedDate, Label };
inline constexpr int ColumnCount = 11;

// "TASK_STATUS" … "TASK_LABEL".
QString identifier(Column column);
std::optional<Column> columnWithIdentifier(const QString &identifier);

// The per-contact and partial tables keep two tasks whose contact lists are of the same length
// in the order of their UID in both directions.
enum class Table { TaskList, ContactTasks };

// What a sort asks of the services, once per task. Unset: no categories, no attachments.
struct Services
{
    std::function<QString(const QString &taskUid)> categoryKey; // empty: no category
    std::function<QString(const QString &key)> categoryName;
    std::function<int(const QVKCalendarTodoPtr &task)> attachmentCount;
};
// The categories ("QABLabelController") and attachments ("QABAttachmentModel") present now:
// made for one sort.
Services registeredServices();

// "DTSTART" when the start date is the warning's reference, else "DUE".
QString warningDateKey(bool startIsReference);

// A task with the key of one column, read once.
struct Entry
{
    QVKCalendarTodoPtr task;
    QString uid;
    bool hasValue = false;  // the property, a reminder, a contact list, the reference date, a category
    QString text;           // title, status, priority, category name
    qint64 time = 0;        // a date, the last reminder, the reference date (ordered as the dates)
    int count = 0;          // contacts, attachments
    bool completed = false; // for the warning order
};
Entry entryFor(const QVKCalendarTodoPtr &task, Column column, const Services &services, const QString &warningKey);

// The comparators over entries of their column: negative when `a` goes first, 0, positive. Each
// descending one is the negated ascending one, so its order is the exact reverse.
using Comparator = int (*)(const Entry &a, const Entry &b);
int ascendingTasksTitleOrder(const Entry &a, const Entry &b);
int ascendingTasksStartDateOrder(const Entry &a, const Entry &b);
int ascendingTasksDueDateOrder(const Entry &a, const Entry &b);
int ascendingTasksStatusOrder(const Entry &a, const Entry &b);
int ascendingTasksPriorityOrder(const Entry &a, const Entry &b);
int ascendingTasksCompleteDateOrder(const Entry &a, const Entry &b);
int ascendingTasksReminderOrder(const Entry &a, const Entry &b);
int ascendingTasksPeopleOrder(const Entry &a, const Entry &b);
int ascendingTasksAttachOrder(const Entry &a, const Entry &b);
int ascendingTasksWarningOrder(const Entry &a, const Entry &b);
int ascendingTasksLabelOrder(const Entry &a, const Entry &b);

template <Comparator Ascending>
int negated(const Entry &a, const Entry &b)
{
    return -Ascending(a, b);
}
inline constexpr Comparator descendingTasksTitleOrder = &negated<ascendingTasksTitleOrder>;
inline constexpr Comparator descendingTasksStartDateOrder = &negated<ascendingTasksStartDateOrder>;
inline constexpr Comparator descendingTasksDueDateOrder = &negated<ascendingTasksDueDateOrder>;
inline constexpr Comparator descendingTasksStatusOrder = &negated<ascendingTasksStatusOrder>;
inline constexpr Comparator descendingTasksPriorityOrder = &negated<ascendingTasksPriorityOrder>;
inline constexpr Comparator descendingTasksCompleteDateOrder = &negated<ascendingTasksCompleteDateOrder>;
inline constexpr Comparator descendingTasksReminderOrder = &negated<ascendingTasksReminderOrder>;
inline constexpr Comparator descendingTasksPeopleOrder = &negated<ascendingTasksPeopleOrder>;
inline constexpr Comparator descendingTasksAttachOrder = &negated<ascendingTasksAttachOrder>;
inline constexpr Comparator descendingTasksWarningOrder = &negated<ascendingTasksWarningOrder>;
inline constexpr Comparator descendingTasksLabelOrder = &negated<ascendingTasksLabelOrder>;
// The per-contact tables' descending people order: equal lengths stay in UID order.
int descendingTasksPeopleOrderKeepingUids(const Entry &a, const Entry &b);

Comparator comparator(Column column, bool descending, Table table = Table::TaskList);

// Compares two tasks as a sort of that column would.
int compare(const QVKCalendarTodoPtr &a, const QVKCalendarTodoPtr &b, Column column, bool descending,
            const Services &services, const QString &warningKey, Table table = Table::TaskList);

// Sorts the list in place, stably.
void sortTasks(QList<QVKCalendarTodoPtr> &tasks, Column column, bool descending, const Services &services,
               const QString &warningKey, Table table = Table::TaskList);

} // namespace TaskSortOrder
