#pragma once

#include "Contracts/ContractTypes.h"

#include <QAbstractTableModel>

#include <functional>

// The task table's model over the task list's displayed list (never a copy): one row per task,
// the title column. The other columns come with the task table.
class TaskListTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Rows = std::function<const QList<QVKCalendarTodoPtr> &()>;

    explicit TaskListTableModel(Rows rows, QObject *parent = nullptr);

    // The list changed: every row is read again.
    void reload();
    QVKCalendarTodoPtr taskAtRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Rows m_rows;
};
