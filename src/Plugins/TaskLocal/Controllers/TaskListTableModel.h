#pragma once

#include "Contracts/ContractTypes.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"

#include <QAbstractTableModel>
#include <QImage>

#include <functional>

// The task table's model over the task list's displayed list (never a copy): one row per task,
// the eleven columns of TaskTableLayout. Cells read the task, its category and attachments and
// the settings when drawn. A task open for editing in its window is grey and its star and
// check-box cells are disabled. A star click and a check-box click go to the list's handlers.
class TaskListTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Rows = std::function<const QList<QVKCalendarTodoPtr> &()>;
    struct Handlers
    {
        std::function<void(const QVKCalendarTodoPtr &task, const QString &star)> starClicked;
        std::function<void(const QVKCalendarTodoPtr &task)> completionClicked;
    };

    explicit TaskListTableModel(Rows rows, QObject *parent = nullptr);

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

    // The list changed: every row is read again.
    void reload();
    QVKCalendarTodoPtr taskAtRow(int row) const;
    static TaskSortOrder::Column columnAt(int column) { return TaskSortOrder::Column(column); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant displayValue(const QVKCalendarTodoPtr &task, TaskSortOrder::Column column) const;
    QVariant image(const QVKCalendarTodoPtr &task, TaskSortOrder::Column column) const;

    Rows m_rows;
    Handlers m_handlers;
    QImage m_alarm;
    QImage m_alert;
};
