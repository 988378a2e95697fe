#pragma once

#include "Plugins/TaskLocal/Controllers/TaskListSets.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QVKCalendarTodoManager;

// What the local task list shows, kept apart from its widgets: the period set, the criteria rows
// with the row to select, the displayed list and the search text of each criterion. The list's
// controller feeds it the calendar's period and the criteria table's selection and draws the result.
class TaskListState
{
public:
    struct Sources
    {
        std::function<const QVKCalendarTodoManager *()> store; // null: no tasks
        std::function<QStringList()> categoryKeys;
        TaskListSets::CategoryOfTask categoryOf;
        TaskListSets::PersonForId personFor;
        std::function<QString()> shortDateFormat;
    };

    explicit TaskListState(Sources sources);

    // The period set from the calendar's period (empty: its date alone), then the criteria.
    void setupTasks(const QList<QDate> &periode, const QDate &calendarDate);
    // The same over every task of the store.
    void setupAllTasks();
    // The displayed list of the selected criterion, narrowed by its search text; the count label
    // follows. Nothing changes while no criterion is selected.
    void setupSearchedTasks();

    // The criteria table's selected row (-1 for none).
    void setSelectedRow(int row) { m_selectedRow = row; }
    int selectedRow() const { return m_selectedRow; }
    // The row to select after the last rebuild.
    int filterIndex() const { return m_filterIndex; }

    // Keeps the text for the selected criterion; an empty text removes its entry.
    void setSearchText(const QString &text);
    // The selected criterion's text; "" without one.
    QString lastResearch() const;

    const QList<QVKCalendarTodoPtr> &currentTasks() const { return m_currentTasks; }
    const QList<TaskCriterion> &criteria() const { return m_criteria; }
    const QList<QVKCalendarTodoPtr> &displayedTasks() const { return m_displayedTasks; }
    // Reorders the displayed list in place (the table's sort); the tasks stay the same.
    void sortDisplayedTasks(const std::function<void(QList<QVKCalendarTodoPtr> &)> &sort) { sort(m_displayedTasks); }
    QString countLabel() const { return m_countLabel; }
    void clearCountLabel() { m_countLabel.clear(); }

private:
    void rebuildCriteria(const QList<QVKCalendarTodoPtr> &periodSet);
    const TaskCriterion *selectedCriterion() const;

    Sources m_sources;
    QList<QVKCalendarTodoPtr> m_currentTasks;
    QList<TaskCriterion> m_criteria;
    QList<QVKCalendarTodoPtr> m_displayedTasks;
    QHash<QString, QString> m_searchedTasks; // by the criterion's search key
    QString m_countLabel;
    int m_selectedRow = -1;
    int m_filterIndex = 0;
};
