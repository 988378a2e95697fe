/*
 * Takes tasks from the store through three stages: the period set, the criteria rows computed from
 * it, and the displayed list. A rebuild replaces the rows and drops the selection, so the whole
 * period set is displayed until setSelectedRow() and then setupSearchedTasks() are called. Search
 * texts are kept under each criterion's search key, not its row number, so they outlast a rebuild.
 */
#include "Plugins/TaskLocal/Controllers/TaskListState.h"

#include "Plugins/TaskLocal/Controllers/TaskListRules.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

TaskListState::TaskListState(Sources sources) : m_sources(std::move(sources))
{
}

void TaskListState::setupTasks(const QList<QDate> &periode, const QDate &calendarDate)
{
    const QVKCalendarTodoManager *store = m_sources.store();
    rebuildCriteria(store ? TaskListSets::periodSet(*store, periode, calendarDate) : QList<QVKCalendarTodoPtr>());
}

void TaskListState::setupAllTasks()
{
    const QVKCalendarTodoManager *store = m_sources.store();
    rebuildCriteria(store ? store->todoArray() : QList<QVKCalendarTodoPtr>());
}

void TaskListState::rebuildCriteria(const QList<QVKCalendarTodoPtr> &periodSet)
{
    m_currentTasks = periodSet;
    QList<TaskCriterion> rows =
        TaskListSets::criteria(periodSet, m_sources.categoryKeys(), m_sources.categoryOf, m_sources.personFor);
    // Has to run while m_criteria still holds the old rows, because the selected row is identified
    // there first. A category that moves from row 4 to row 5 gives 5.
    m_filterIndex = TaskListSets::reselectedRow(m_criteria, m_selectedRow, m_filterIndex, rows);
    m_criteria = std::move(rows);
    m_displayedTasks = m_currentTasks;
    m_selectedRow = -1; // the rows are new; the table selects filterIndex
}

const TaskCriterion *TaskListState::selectedCriterion() const
{
    if (m_selectedRow < 0 || m_selectedRow >= m_criteria.size() || m_criteria.at(m_selectedRow).isSeparator())
        return nullptr;
    return &m_criteria.at(m_selectedRow);
}

void TaskListState::setupSearchedTasks()
{
    const TaskCriterion *criterion = selectedCriterion();
    if (!criterion)
        return;
    // Starts again from the period set, not from the last result, so a shortened search text
    // brings tasks back.
    m_displayedTasks = TaskListSets::tasksOfCriterion(*criterion, m_currentTasks);
    const QString text = m_searchedTasks.value(criterion->searchKey());
    if (text.isEmpty()) {
        m_countLabel.clear();
        return;
    }
    m_displayedTasks = TaskListSets::searched(m_displayedTasks, text, m_sources.shortDateFormat());
    m_countLabel = TaskListRules::foundLabel(int(m_displayedTasks.size()));
}

void TaskListState::setSearchText(const QString &text)
{
    const TaskCriterion *criterion = selectedCriterion();
    if (!criterion)
        return;
    // Stores the text only; the displayed list follows at the next setupSearchedTasks().
    if (text.isEmpty())
        m_searchedTasks.remove(criterion->searchKey());
    else
        m_searchedTasks.insert(criterion->searchKey(), text);
}

QString TaskListState::lastResearch() const
{
    const TaskCriterion *criterion = selectedCriterion();
    return criterion ? m_searchedTasks.value(criterion->searchKey()) : QString();
}
