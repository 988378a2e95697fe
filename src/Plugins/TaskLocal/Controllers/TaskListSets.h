#pragma once

#include "Contracts/ContractTypes.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class QVKCalendarTodoManager;

// The three nested sets of the local task list, apart from any widget: the period set, the
// criteria rows computed over it, and the displayed list of one criterion narrowed by a search.

// One row of the criteria list.
struct TaskCriterion
{
    enum class Kind { AllTasks, Uncompleted, Completed, Separator, Category, Contact };

    Kind kind = Kind::AllTasks;
    int count = 0;
    QString key;                      // the category key of a category row, the person's id of a contact row
    QCKPersonPtr person;              // contact rows
    QList<QVKCalendarTodoPtr> tasks;  // category rows: the period's tasks in that category

    bool isSeparator() const { return kind == Kind::Separator; }
    // The key the row's search text is kept under: "All", "NC", "C", the category key or the
    // contact id. It stays the same across rebuilds, unlike the row's task array.
    QString searchKey() const;
};

namespace TaskListSets {

// Whether the date's day lies between the first and the last day of `days`, both included.
bool periodContainsDate(const QList<QDate> &days, const QDate &date);

// The date a calendar change keeps: for a week, its last day when that day is in the month of
// the calendar's date, else its first day; otherwise the calendar's date.
QDate keptCalendarDate(bool weekMode, const QList<QDate> &period, const QDate &calendarDate);

// The tasks due or starting on each of `days` (or on `calendarDate` when there are none), each
// once, in the order met.
QList<QVKCalendarTodoPtr> periodSet(const QVKCalendarTodoManager &store, const QList<QDate> &days,
                                    const QDate &calendarDate);

// Looks up a category's key for a task's UID ("" for none) and a person by unique id (null for none).
using CategoryOfTask = std::function<QString(const QString &taskUid)>;
using PersonForId = std::function<QCKPersonPtr(const QString &contactId)>;

// Rows 0-3, the category rows in the order of `categoryKeys` (keys with tasks only), a separator
// unless the last row is one, then one contact row per person in the order first met. Each id is
// looked up once.
QList<TaskCriterion> criteria(const QList<QVKCalendarTodoPtr> &periodSet, const QStringList &categoryKeys,
                              const CategoryOfTask &categoryOf, const PersonForId &personFor);

// The row to select after a rebuild: rows 0-2 stay by number; a category row is found again by
// its key and a contact row by its id, else row 0. Any other row keeps `filterIndex`.
int reselectedRow(const QList<TaskCriterion> &before, int selectedRow, int filterIndex,
                  const QList<TaskCriterion> &after);

// The tasks a criterion shows out of the period set.
QList<QVKCalendarTodoPtr> tasksOfCriterion(const TaskCriterion &criterion, const QList<QVKCalendarTodoPtr> &periodSet);

// Whether the task matches a search text: its title (any case), its due, start or completion
// date written in `shortDateFormat` (case kept), or its priority's name (any case).
bool matchesSearch(const QVKCalendarTodo &task, const QString &text, const QString &shortDateFormat);

// `tasks` narrowed by a non-empty search text, in their order.
QList<QVKCalendarTodoPtr> searched(const QList<QVKCalendarTodoPtr> &tasks, const QString &text,
                                   const QString &shortDateFormat);

bool isCompleted(const QVKCalendarTodo &task);

} // namespace TaskListSets
