/*
 * Works out which tasks the list shows. periodSet gathers the tasks of the chosen days, criteria
 * turns that set into filter rows with counts, tasksOfCriterion gives the tasks of the picked row,
 * and searched narrows them by text. When the rows have been built again, reselectedRow finds the
 * one that was selected before. No state is kept between calls, so criteria and tasksOfCriterion
 * need the same period set, or counts and tasks will differ. The task lists passed in must hold no
 * null.
 */
#include "Plugins/TaskLocal/Controllers/TaskListSets.h"

#include "Platform/CalendarDateFormat.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QHash>
#include <QSet>

namespace {

const QString ListedDayFormat = QStringLiteral("yyyyMMdd");

// Packs a date into one integer that sorts like the date, since month and day each stay below 100:
// 5 March 2024 gives 20240305.
int dayNumber(const QDate &date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// The caller keeps seen across several calls, so a task is appended only the first time it turns
// up, and the order of the calls decides its place. Tasks are told apart by address, not by uid.
void appendOnce(QList<QVKCalendarTodoPtr> &into, QSet<const QVKCalendarTodo *> &seen,
                const QList<QVKCalendarTodoPtr> &tasks)
{
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (!seen.contains(task.get())) {
            seen.insert(task.get());
            into.append(task);
        }
    }
}

TaskCriterion fixedRow(TaskCriterion::Kind kind, int count)
{
    TaskCriterion row;
    row.kind = kind;
    row.count = count;
    return row;
}

QStringList contactIds(const QVKCalendarTodo &task)
{
    return task.objectForKey(kQVKContactIdProperty).toStringList();
}

// Searches the date as text, in local time and the given format, so what can be found depends on
// both. The match is case-sensitive, unlike those for summary and priority. A missing or
// unreadable date matches nothing.
bool dateContains(const QVKCalendarTodo &task, const QString &key, const QString &text, const QString &format)
{
    const QDateTime date = task.objectForKey(key).toDateTime();
    return date.isValid() && CalendarDateFormat::format(date.toLocalTime(), format).contains(text, Qt::CaseSensitive);
}

} // namespace

QString TaskCriterion::searchKey() const
{
    switch (kind) {
    case Kind::AllTasks:
        return QStringLiteral("All");
    case Kind::Uncompleted:
        return QStringLiteral("NC");
    case Kind::Completed:
        return QStringLiteral("C");
    case Kind::Separator:
        return {};
    case Kind::Category:
    case Kind::Contact:
        return key;
    }
    return {};
}

namespace TaskListSets {

// Only the exact status "COMPLETED" counts; a task with another status, or none, is treated as
// open.
bool isCompleted(const QVKCalendarTodo &task)
{
    return task.objectForKey(kQVKStatusProperty).toString() == QLatin1String("COMPLETED");
}

bool periodContainsDate(const QList<QDate> &days, const QDate &date)
{
    if (days.isEmpty() || !date.isValid())
        return false;
    const int day = dayNumber(date);
    // Only the two ends are compared, both inclusive, so the days must be in ascending order; gaps
    // between them are not noticed.
    return dayNumber(days.first()) <= day && day <= dayNumber(days.last());
}

QDate keptCalendarDate(bool weekMode, const QList<QDate> &period, const QDate &calendarDate)
{
    if (!weekMode || period.isEmpty())
        return calendarDate;
    const QDate last = period.last();
    // Take the week from 29 January to 4 February 2024. A calendar date of 15 February gives 4
    // February, because the last day shares its month; 10 January gives 29 January, as does a date
    // in an unrelated month.
    const bool sameMonth = last.year() == calendarDate.year() && last.month() == calendarDate.month();
    return sameMonth ? last : period.first();
}

QList<QVKCalendarTodoPtr> periodSet(const QVKCalendarTodoManager &store, const QList<QDate> &days,
                                    const QDate &calendarDate)
{
    const QList<QDate> wanted = days.isEmpty() ? QList<QDate>{calendarDate} : days;
    QList<QVKCalendarTodoPtr> result;
    QSet<const QVKCalendarTodo *> seen;
    for (const QDate &day : wanted) {
        const QString text = day.toString(ListedDayFormat);
        // Due dates are asked before start dates, and both feed the same seen set. A task that
        // starts on Monday and is due on Wednesday of the same week is listed once, at Monday's
        // place.
        appendOnce(result, seen, store.findTodoWithDatePropertyAndValue(kQVKDueProperty, text));
        appendOnce(result, seen, store.findTodoWithDatePropertyAndValue(kQVKDTStartProperty, text));
    }
    return result;
}

QList<TaskCriterion> criteria(const QList<QVKCalendarTodoPtr> &periodSet, const QStringList &categoryKeys,
                              const CategoryOfTask &categoryOf, const PersonForId &personFor)
{
    int completed = 0;
    QHash<QString, QList<QVKCalendarTodoPtr>> byCategory;
    for (const QVKCalendarTodoPtr &task : periodSet) {
        if (isCompleted(*task))
            ++completed;
        const QString key = categoryOf(task->uid());
        if (!key.isEmpty())
            byCategory[key].append(task);
    }

    // These rows take positions 0 to 3 on each call, and reselectedRow relies on that when it
    // keeps rows 0 to 2. With 5 tasks, 2 of them completed, the counts are 5, 3, 2 and 0.
    QList<TaskCriterion> rows{fixedRow(TaskCriterion::Kind::AllTasks, int(periodSet.size())),
                              fixedRow(TaskCriterion::Kind::Uncompleted, int(periodSet.size()) - completed),
                              fixedRow(TaskCriterion::Kind::Completed, completed),
                              fixedRow(TaskCriterion::Kind::Separator, 0)};
    // The order of categoryKeys is the order of the rows. A category without a task in the period
    // gets no row, nor does one that categoryOf returns but categoryKeys lacks.
    for (const QString &key : categoryKeys) {
        const QList<QVKCalendarTodoPtr> tasks = byCategory.value(key);
        if (tasks.isEmpty())
            continue;
        TaskCriterion row;
        row.kind = TaskCriterion::Kind::Category;
        row.key = key;
        row.count = int(tasks.size());
        row.tasks = tasks;
        rows.append(row);
    }
    // When no category row was added, the last row is still the separator from above, and a second
    // one would stand directly below it.
    if (!rows.last().isSeparator())
        rows.append(fixedRow(TaskCriterion::Kind::Separator, 0));

    QHash<QString, QCKPersonPtr> people;   // every id looked up once, absent ones included
    QHash<QString, qsizetype> rowOfPerson;
    for (const QVKCalendarTodoPtr &task : periodSet) {
        for (const QString &id : contactIds(*task)) {
            auto known = people.constFind(id);
            if (known == people.constEnd())
                known = people.insert(id, personFor(id));
            if (!known.value())
                continue;
            const auto row = rowOfPerson.constFind(id);
            if (row != rowOfPerson.constEnd()) {
                ++rows[row.value()].count;
                continue;
            }
            TaskCriterion contact;
            contact.kind = TaskCriterion::Kind::Contact;
            contact.key = id;
            contact.person = known.value();
            contact.count = 1;
            // The size is the position the contact is about to take, so it must be read before the
            // append. Rows are only added at the end, which keeps the stored positions valid.
            rowOfPerson.insert(id, rows.size());
            rows.append(contact);
        }
    }
    return rows;
}

int reselectedRow(const QList<TaskCriterion> &before, int selectedRow, int filterIndex,
                  const QList<TaskCriterion> &after)
{
    if (selectedRow < 0 || selectedRow >= before.size())
        return filterIndex;
    const TaskCriterion &selected = before.at(selectedRow);
    // The first three rows do not move, so their number is enough. A selected separator gives way
    // to filterIndex.
    if (selected.kind != TaskCriterion::Kind::Category && selected.kind != TaskCriterion::Kind::Contact)
        return selectedRow <= 2 ? selectedRow : filterIndex;
    // Category and contact rows shift as others come and go, so they are found by kind and key; a
    // key alone could belong to both kinds. If the first of two categories loses its last task,
    // the second moves from row 5 to row 4. A row that is gone falls back to 0, all tasks.
    for (int row = 0; row < after.size(); ++row) {
        if (after.at(row).kind == selected.kind && after.at(row).key == selected.key)
            return row;
    }
    return 0;
}

QList<QVKCalendarTodoPtr> tasksOfCriterion(const TaskCriterion &criterion, const QList<QVKCalendarTodoPtr> &periodSet)
{
    QList<QVKCalendarTodoPtr> result;
    switch (criterion.kind) {
    case TaskCriterion::Kind::AllTasks:
        return periodSet;
    case TaskCriterion::Kind::Separator:
        return {};
    case TaskCriterion::Kind::Category:
        // These tasks were stored in the row when criteria built it, as this function has no
        // callback to look up a category; periodSet is not consulted.
        return criterion.tasks;
    case TaskCriterion::Kind::Uncompleted:
    case TaskCriterion::Kind::Completed: {
        const bool wantCompleted = criterion.kind == TaskCriterion::Kind::Completed;
        for (const QVKCalendarTodoPtr &task : periodSet) {
            if (isCompleted(*task) == wantCompleted)
                result.append(task);
        }
        return result;
    }
    case TaskCriterion::Kind::Contact:
        for (const QVKCalendarTodoPtr &task : periodSet) {
            if (contactIds(*task).contains(criterion.key))
                result.append(task);
        }
        return result;
    }
    return result;
}

bool matchesSearch(const QVKCalendarTodo &task, const QString &text, const QString &shortDateFormat)
{
    if (task.objectForKey(kQVKSummaryProperty).toString().contains(text, Qt::CaseInsensitive))
        return true;
    for (const QString &key : {kQVKDueProperty, kQVKDTStartProperty, kQVKCompletedProperty}) {
        if (dateContains(task, key, text, shortDateFormat))
            return true;
    }
    const QString priority = task.objectForKey(kQVKPriorityProperty).toString();
    // The priority is matched by the text number2priority gives for it, not by the stored value. A
    // task without one does not match here.
    return !priority.isEmpty() && QVKCalendarTodo::number2priority(priority).contains(text, Qt::CaseInsensitive);
}

QList<QVKCalendarTodoPtr> searched(const QList<QVKCalendarTodoPtr> &tasks, const QString &text,
                                   const QString &shortDateFormat)
{
    if (text.isEmpty())
        return tasks;
    QList<QVKCalendarTodoPtr> result;
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (matchesSearch(*task, text, shortDateFormat))
            result.append(task);
    }
    return result;
}

} // namespace TaskListSets
