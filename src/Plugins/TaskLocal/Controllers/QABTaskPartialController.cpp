/*
 * Shows a caller's tasks in the caller's table and keeps rows, sort order and selection in step.
 * The model gets its rows through a callback that returns the controller's own list, so sorting
 * that list in place is enough to reorder the model's source. Header clicks, changes to a listed
 * task and changes of the warning reference all end in reloadWithSelection, which sorts, reloads
 * the model and restores the selection. A caller sets the table and the tasks, then asks for a
 * reload.
 */
#include "Plugins/TaskLocal/Controllers/QABTaskPartialController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Contracts/Tasks.h"
#include "QuillFoundationKit/QFKString.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Controllers/TaskStatusCell.h"
#include "Plugins/TaskLocal/Models/TaskCompletion.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "Plugins/TaskLocal/Models/TaskTableLayout.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"

#include <QHash>
#include <QItemSelectionModel>

using Column = TaskSortOrder::Column;

namespace {

// The shared task cells, read-only, with the contact count and the category name shortened to
// the width of their column in the caller's table.
class PartialTaskTableModel : public TaskListTableModel
{
public:
    PartialTaskTableModel(Rows rows, QABTaskPartialController *owner) : TaskListTableModel(std::move(rows), owner), m_owner(owner) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant value = TaskListTableModel::data(index, role);
        const Column column = columnAt(index.column());
        // Other roles and columns pass through unchanged. Without a table there is no column width
        // to fit, so the full text is returned.
        if (role != Qt::DisplayRole || (column != Column::People && column != Column::Label) || !m_owner->localTableView())
            return value;
        return QFK::truncatedStringWithStringIndicatorStringFittingTableViewTableColumnWithImage(
            value.toString(), QStringLiteral("\u2026"), m_owner->localTableView(), index.column());
    }

    // Stars and check boxes take no clicks here.
    bool setData(const QModelIndex &, const QVariant &, int) override { return false; }

private:
    // Asked for its table at each data call, because the table can be set or replaced after the
    // model is made.
    QABTaskPartialController *m_owner;
};

} // namespace

QABTaskPartialController::QABTaskPartialController(QObject *parent)
    : QObject(parent),
      m_model(new PartialTaskTableModel([this]() -> const QList<QVKCalendarTodoPtr> & { return m_displayedDistantTasks; }, this)),
      m_warningProperty(currentWarningProperty())
{
    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->addObserver(this, QLatin1String(QABTaskHasChangedNotification), nullptr, [this](const Notification &notification) {
        taskHasChanged(notification.userInfo.value(QLatin1String(QABTaskHasChangedUIDKey)).toString());
    });
    center->addObserver(this, QLatin1String(QABWarningRefDateChanged), nullptr, [this](const Notification &) {
        // Refreshed before the reload, because the sort takes this value as an argument.
        m_warningProperty = currentWarningProperty();
        reloadWithSelection(true);
    });
}

QABTaskPartialController::~QABTaskPartialController()
{
    // The observer blocks capture this, so they must be gone before the object is.
    NotificationCenter::defaultCenter()->removeObserver(this);
    // The model goes with this controller; the table then shows no rows.
}

void QABTaskPartialController::setLocalTableView(QTKTableView *tableView)
{
    // Without this, header clicks in the previous table would go on sorting the new one.
    if (m_localTableView)
        disconnect(m_localTableView, nullptr, this, nullptr);
    m_localTableView = tableView;
    if (!tableView)
        return;
    tableView->setModel(m_model);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The delegates belong to the table, which may outlive this controller.
    tableView->setItemDelegateForColumn(int(Column::Status), new TaskStatusCell(tableView));
    tableView->setItemDelegateForColumn(int(Column::Priority), new QTKMultiEditableImageCell(tableView));
    // A static function is enough here: the answer depends on the column identifier alone.
    tableView->setColumnShouldHide(&QABTaskPartialController::tableViewColumnShouldHide);
    connect(tableView, &QTKTableView::didClickTableColumn, this, &QABTaskPartialController::tableViewDidClickTableColumn);
}

void QABTaskPartialController::setTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    // Null tasks are dropped here, which lets the loops below dereference each entry unchecked.
    // The model is not told of the change, so a reload has to follow.
    m_displayedDistantTasks.clear();
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (task)
            m_displayedDistantTasks.append(task);
    }
}

bool QABTaskPartialController::tableViewColumnShouldHide(const QString &identifier)
{
    const std::optional<Column> column = TaskSortOrder::columnWithIdentifier(identifier);
    // An identifier that names no task column may be hidden; a known one follows its layout entry.
    return !column || TaskTableLayout::spec(*column).canHide;
}

void QABTaskPartialController::reloadTaskTableView()
{
    reloadWithSelection(false);
}

void QABTaskPartialController::reloadTaskTableViewWithTask(const QVKCalendarTodoPtr &task)
{
    if (task && m_displayedDistantTasks.contains(task))
        reloadWithSelection(true);
}

void QABTaskPartialController::taskHasChanged(const QString &uid)
{
    for (const QVKCalendarTodoPtr &task : std::as_const(m_displayedDistantTasks)) {
        if (task->uid() == uid) {
            // The reload sorts the very list this loop is walking, so the loop must end right
            // after it.
            reloadTaskTableViewWithTask(task);
            return;
        }
    }
}

void QABTaskPartialController::reloadWithSelection(bool keep)
{
    // Selected tasks are remembered as objects, not row numbers, because the sort below moves the
    // rows. This has to happen before the sort.
    QList<QVKCalendarTodoPtr> remembered;
    if (m_localTableView) {
        if (keep) {
            for (int row : m_localTableView->selectedRowNumbers())
                remembered.append(m_model->taskAtRow(row));
        }
        // With no known column highlighted, the tasks keep the order they already have.
        const QString highlighted = m_localTableView->highlightedTableColumn();
        if (const std::optional<Column> column = TaskSortOrder::columnWithIdentifier(highlighted)) {
            // The up arrow stands for descending; any other image, or none, sorts ascending.
            const bool descending = m_localTableView->indicatorImageInTableColumn(highlighted) == QTKImage::arrowUpImage();
            TaskSortOrder::sortTasks(m_displayedDistantTasks, *column, descending, TaskSortOrder::registeredServices(),
                                     m_warningProperty, TaskSortOrder::Table::ContactTasks);
        }
    }
    m_model->reload();
    if (!m_localTableView)
        return;
    m_localTableView->clearSelection();
    // Maps each task object to its row after the sort. For example, with A, B, C listed and A and
    // C selected, a sort to C, A, B gives A row 1 and C row 0, and those rows are selected again.
    QHash<const QVKCalendarTodo *, int> rows;
    for (int row = 0; row < m_displayedDistantTasks.size(); ++row)
        rows.insert(m_displayedDistantTasks.at(row).get(), row);
    QList<int> kept;
    for (const QVKCalendarTodoPtr &task : std::as_const(remembered)) {
        const auto found = rows.constFind(task.get());
        // A remembered task that is no longer in the list simply loses its selection.
        if (found != rows.constEnd())
            kept.append(*found);
    }
    m_localTableView->selectRows(kept, QItemSelectionModel::Select);
    // Scrolls to the last remembered task that is still listed, which need not be the lowest
    // selected row.
    if (!kept.isEmpty())
        m_localTableView->scrollTo(m_model->index(kept.last(), 0));
}

void QABTaskPartialController::tableViewDidClickTableColumn(const QString &identifier)
{
    if (!m_localTableView || !TaskSortOrder::columnWithIdentifier(identifier))
        return;
    // Read before the loop below clears the arrows of all columns, this one included.
    const QString was = m_localTableView->indicatorImageInTableColumn(identifier);
    for (const TaskTableLayout::ColumnSpec &spec : TaskTableLayout::columns())
        m_localTableView->setIndicatorImageInTableColumn(QString(), TaskSortOrder::identifier(spec.column));
    // A column with no arrow gets the down arrow (ascending), the next click turns it up
    // (descending), and a third turns it down again. Clicking another column clears this arrow, so
    // coming back starts at ascending.
    m_localTableView->setIndicatorImageInTableColumn(
        was == QTKImage::arrowDownImage() ? QTKImage::arrowUpImage() : QTKImage::arrowDownImage(), identifier);
    // The reload takes its sort column and direction from the table, so the arrow and the
    // highlight must both be set before it.
    m_localTableView->setHighlightedTableColumn(identifier);
    reloadWithSelection(true);
}

void QABTaskPartialController::completeTaskAtIndex(int row)
{
    // A row without a task gives null, and then nothing is changed or saved.
    const QVKCalendarTodoPtr task = m_model->taskAtRow(row);
    if (!task)
        return;
    // The task object itself is changed first, then handed over for saving. This method does not
    // reload its own table.
    if (TaskCompletion::isCompleted(task))
        TaskCompletion::reopen(task);
    else
        TaskCompletion::complete(task);
    // The save path writes the store and refreshes the task list and the contacts mode's table.
    if (auto *saving = ClassRegistry::find<TaskSaving>(ClassName::QABTaskLocalController))
        saving->saveEditedTask(task);
    else
        Log::line(QStringLiteral("QABTaskPartialController: no task list to save the changed task"));
}

void QABTaskPartialController::openTaskInSeparateWindow(const QList<int> &rows)
{
    // Rows that have no task are skipped, and the rest keep the order of the given rows.
    QList<QVKCalendarTodoPtr> tasks;
    for (int row : rows) {
        if (const QVKCalendarTodoPtr task = m_model->taskAtRow(row))
            tasks.append(task);
    }
    // When no window controller is registered, the request is dropped silently.
    if (auto *windows = ClassRegistry::find<TaskWindows>(ClassName::QABTaskWindowController))
        windows->openInSeparateWindow(tasks);
}
