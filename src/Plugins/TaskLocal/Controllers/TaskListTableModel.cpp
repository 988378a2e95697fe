#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"

#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

TaskListTableModel::TaskListTableModel(Rows rows, QObject *parent) : QAbstractTableModel(parent), m_rows(std::move(rows))
{
}

void TaskListTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

QVKCalendarTodoPtr TaskListTableModel::taskAtRow(int row) const
{
    const QList<QVKCalendarTodoPtr> &tasks = m_rows();
    return row >= 0 && row < tasks.size() ? tasks.at(row) : nullptr;
}

int TaskListTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows().size());
}

int TaskListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TaskListTableModel::data(const QModelIndex &index, int role) const
{
    const QVKCalendarTodoPtr task = index.isValid() ? taskAtRow(index.row()) : nullptr;
    if (!task || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return task->objectForKey(kQVKSummaryProperty).toString();
}

QVariant TaskListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section != 0)
        return {};
    if (role == Qt::DisplayRole)
        return Strings::localized("TasksStrings", QStringLiteral("Task"));
    if (role == QTKTableView::ColumnIdentifierRole)
        return QStringLiteral("TASK_TITLE");
    return {};
}
