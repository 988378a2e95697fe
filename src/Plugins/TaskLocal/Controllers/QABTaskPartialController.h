#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillToolKit/QTKTableView.h"

#include <QList>
#include <QObject>
#include <QPointer>

class TaskListTableModel;

// A read-only task table for a caller that owns the table: the caller makes one controller per
// table, hands it its table (whose columns are any of the eleven task columns, shown in any
// order) and the tasks to list. The controller becomes the table's model, sorts by the clicked
// header, shortens the contact count and the category name to their column, and follows the
// changes of its own tasks and of the warning reference. Completing a task goes through the task
// list's save path. Destroyed, it stops observing and the table is left with no rows.
class QABTaskPartialController : public QObject
{
    Q_OBJECT

public:
    explicit QABTaskPartialController(QObject *parent = nullptr);
    ~QABTaskPartialController() override;

    // The table refreshed on notifications; not owned.
    void setLocalTableView(QTKTableView *tableView);
    QTKTableView *localTableView() const { return m_localTableView; }
    // The rows become these tasks, in this order.
    void setTasks(const QList<QVKCalendarTodoPtr> &tasks);
    const QList<QVKCalendarTodoPtr> &displayedDistantTasks() const { return m_displayedDistantTasks; }
    QString warningProperty() const { return m_warningProperty; }
    TaskListTableModel *model() const { return m_model; }

    // Sorts and redisplays the table, the selection dropped.
    void reloadTaskTableView();
    // Sorts and redisplays keeping the selection, when the task is listed; otherwise nothing.
    void reloadTaskTableViewWithTask(const QVKCalendarTodoPtr &task);
    // Completes the row's task, or reopens it when completed; the store is written once.
    void completeTaskAtIndex(int row);
    // Opens the tasks of the rows read-only in their task windows.
    void openTaskInSeparateWindow(const QList<int> &rows);
    // A header click: ascending first, then descending, and so on.
    void tableViewDidClickTableColumn(const QString &identifier);
    static bool tableViewColumnShouldHide(const QString &identifier);

private:
    void reloadWithSelection(bool keep);
    void taskHasChanged(const QString &uid);

    QList<QVKCalendarTodoPtr> m_displayedDistantTasks;
    QPointer<QTKTableView> m_localTableView;
    TaskListTableModel *m_model = nullptr;
    QString m_warningProperty;
};
