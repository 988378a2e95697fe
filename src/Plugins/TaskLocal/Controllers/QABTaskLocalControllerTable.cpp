// The task table of the local task list: its columns and stored layout, sorting, the star and
// check-box clicks, double clicks, keys, completion and the refresh after a change.
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/BusyCursor.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalFilterController.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Controllers/TaskStatusCell.h"
#include "Plugins/TaskLocal/Controllers/TaskTableDrag.h"
#include "Plugins/TaskLocal/Controllers/TaskTableKeys.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskCompletion.h"
#include "Plugins/TaskLocal/Models/TaskTableLayout.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"

#include <QHash>
#include <QHeaderView>

#include <algorithm>

using Column = TaskSortOrder::Column;

namespace {

// The preference is read at each call, so a changed reference date counts from the next sort on.
QString warningKey()
{
    return TaskSortOrder::warningDateKey(defaults()->integerForKey(QStringLiteral("WarningDateRef")) != 0);
}

// The same four keys that setupTaskTableView reads, so that a saved layout is found again at the
// next setup. They are built once, at the first call.
const QTKTableView::LayoutKeys &layoutKeys()
{
    static const QTKTableView::LayoutKeys keys{QLatin1String(TaskTableLayout::ColumnsKey), QLatin1String(TaskTableLayout::SizesKey),
                                               QLatin1String(TaskTableLayout::HighlightedColumnKey),
                                               QLatin1String(TaskTableLayout::OrderKey)};
    return keys;
}

} // namespace

// Wires the table to this controller and then lays out its columns. The table and its model must
// both exist already, since neither is tested here.
void QABTaskLocalController::buildTaskTableColumns()
{
    // The star handler acts on the task it is given. The completion handler ignores its task and
    // passes the table as sender, so it acts on the whole selection.
    m_taskTableModel->setHandlers({[this](const QVKCalendarTodoPtr &task, const QString &star) { setPriorityFromStar(task, star); },
                                   [this](const QVKCalendarTodoPtr &) { completedActivated(m_taskTableView); }});
    m_taskTableView->setShowGrid(true);
    m_taskTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_taskTableView->setWordWrap(false);
    m_taskTableView->horizontalHeader()->setMinimumSectionSize(16); // the image columns are 20 wide
    // A view does not take ownership of its delegates, so the table is given as their parent and
    // deletes them with itself.
    m_taskTableView->setItemDelegateForColumn(int(Column::Status), new TaskStatusCell(m_taskTableView));
    m_taskTableView->setItemDelegateForColumn(int(Column::Priority), new QTKMultiEditableImageCell(m_taskTableView));
    m_taskTableView->setColumnShouldHide([this](const QString &identifier) { return tableViewColumnShouldHide(identifier); });
    m_taskTableView->activateColumnsManagement(true);
    QFont small = m_taskTableView->font();
    small.setPointSize(11);
    m_taskTableView->setFont(small);
    m_taskTableView->installEventFilter(new TaskTableKeys({[this] { returnKeyPressedForTableView(); },
                                                          [this] { spaceKeyPressedForTableView(); },
                                                          [this] { deleteItemsForTableView(); }},
                                                         {[this] { copy(m_taskTableView); }, [this] { cut(m_taskTableView); },
                                                          [this] { paste(m_taskTableView); }},
                                                         m_taskTableView));
    // The filter sits on the viewport and not on the table, because an item view receives its
    // mouse events there.
    m_taskTableView->viewport()->installEventFilter(new TaskTableDrag(
        m_taskTableView, [this](const QList<int> &rows, const QString &identifier, QMimeData *data) {
            return tableViewWriteRowsToPasteboard(rows, identifier, data);
        }));
    // The main menu's commands without a target (categories, the edit commands) reach the list.
    QFKMenuItem::setResponder(m_taskTableView, this);
    connect(m_taskTableView, &QTKTableView::didClickTableColumn, this, &QABTaskLocalController::tableViewDidClickTableColumn);
    // The index is turned into the column's identifier, since a column's number need not say which
    // column it is once a stored layout is applied. The returned bool is of no use here and is
    // dropped.
    connect(m_taskTableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        tableViewShouldEditTableColumnRow(m_taskTableView->identifierOfColumn(index.column()), index.row());
    });
    setupTaskTableView();
}

// Layout.

void QABTaskLocalController::setupTaskTableView()
{
    // The built-in layout first: all eleven columns in order, no sort.
    QStringList identifiers;
    QList<int> widths;
    for (const TaskTableLayout::ColumnSpec &spec : TaskTableLayout::columns()) {
        const QString identifier = TaskSortOrder::identifier(spec.column);
        identifiers.append(identifier);
        // A column without a width of its own starts at 100.
        widths.append(spec.width == TaskTableLayout::NoLimit ? 100 : spec.width);
        m_taskTableView->setIndicatorImageInTableColumn(QString(), identifier);
    }
    m_taskTableView->setColumnLayout(identifiers, widths);
    // The limits are set by identifier, after setColumnLayout has put the columns in place. A
    // maximum of NoLimit becomes Qt's largest widget size, which in practice is no limit.
    for (const TaskTableLayout::ColumnSpec &spec : TaskTableLayout::columns())
        m_taskTableView->setColumnWidthLimits(TaskSortOrder::identifier(spec.column), spec.minWidth,
                                              spec.maxWidth == TaskTableLayout::NoLimit ? QWIDGETSIZE_MAX : spec.maxWidth);
    m_taskTableView->setHighlightedTableColumn(QString());
    m_taskTableView->setFlexibleColumn(TaskSortOrder::identifier(TaskSortOrder::Column::Title));

    QString problem;
    // The stored layout replaces the built-in one only if fromStored accepts it. Otherwise the
    // columns set up above simply stay, so the table has a usable layout in either case.
    const std::optional<TaskTableLayout::Layout> layout = TaskTableLayout::fromStored(
        defaults()->objectForKey(QLatin1String(TaskTableLayout::ColumnsKey)),
        defaults()->objectForKey(QLatin1String(TaskTableLayout::SizesKey)),
        defaults()->objectForKey(QLatin1String(TaskTableLayout::HighlightedColumnKey)),
        defaults()->objectForKey(QLatin1String(TaskTableLayout::OrderKey)), &problem);
    if (!layout) {
        // A missing layout without a stated problem is passed over silently; only a layout refused
        // for a reason is logged.
        if (!problem.isEmpty())
            Log::line(QStringLiteral("QABTaskLocalController: the stored task table layout is not used: %@"), problem);
        return;
    }
    m_taskTableView->setColumnLayout(layout->identifiers, layout->widths);
    if (!layout->highlighted.isEmpty()) {
        // The arrow is more than decoration: reloadTaskTableViewWithSelection reads the sort
        // direction back from it, so arrow and highlighted column have to be restored together.
        m_taskTableView->setIndicatorImageInTableColumn(layout->downArrow ? QTKImage::arrowDownImage() : QTKImage::arrowUpImage(),
                                                        layout->highlighted);
        m_taskTableView->setHighlightedTableColumn(layout->highlighted);
    }
}

void QABTaskLocalController::saveTaskTableLayout()
{
    m_taskTableView->saveColumnLayout(layoutKeys());
}

bool QABTaskLocalController::tableViewColumnShouldHide(const QString &identifier) const
{
    // An identifier that belongs to no known column may be hidden; for the known ones the column's
    // spec decides.
    const std::optional<Column> column = TaskSortOrder::columnWithIdentifier(identifier);
    return !column || TaskTableLayout::spec(*column).canHide;
}

// Sorting.

void QABTaskLocalController::reloadTaskTableViewWithSelection(bool keep)
{
    // The selection is remembered as tasks, before the sort and the reload, because row numbers
    // mean something else afterwards.
    if (keep)
        m_selectedTasks = selectedObjects();
    const QString highlighted = m_taskTableView->highlightedTableColumn();
    // Without a highlighted column that is known, the tasks keep the order they have.
    if (const std::optional<Column> column = TaskSortOrder::columnWithIdentifier(highlighted)) {
        // The up arrow stands for descending order and anything else for ascending. The image is
        // the only place the direction is taken from here.
        const bool descending = m_taskTableView->indicatorImageInTableColumn(highlighted) == QTKImage::arrowUpImage();
        // Services and reference key are fetched once, outside the sort, so that all comparisons
        // of one sort use the same values.
        const TaskSortOrder::Services services = TaskSortOrder::registeredServices();
        const QString reference = warningKey();
        m_state.sortDisplayedTasks([&](QList<QVKCalendarTodoPtr> &tasks) {
            TaskSortOrder::sortTasks(tasks, *column, descending, services, reference);
        });
    }
    m_taskTableModel->reload();
    m_taskTableView->clearSelection();
    // The selection was just cleared, so extending it gives exactly the remembered tasks that are
    // still shown.
    if (keep)
        selectTasks(m_selectedTasks, true);
}

void QABTaskLocalController::selectTasks(const QList<QVKCalendarTodoPtr> &tasks, bool extend)
{
    // Maps each shown task to its row, so that selecting thousands of tasks does not search the
    // whole list for each one. The key is the object's address, so a copy of a task is not
    // recognised.
    QHash<const QVKCalendarTodo *, int> shown;
    if (!tasks.isEmpty()) {
        const QList<QVKCalendarTodoPtr> &displayed = m_state.displayedTasks();
        for (int row = 0; row < displayed.size(); ++row)
            shown.insert(displayed.at(row).get(), row);
    }
    // The rows follow the order of the given tasks, not of the table. With A, B, C displayed and
    // C, X, A given, X is skipped, the rows are 2 and 0, and the table scrolls to row 0.
    QList<int> rows;
    rows.reserve(tasks.size());
    for (const QVKCalendarTodoPtr &task : tasks) {
        const auto found = shown.constFind(task.get());
        if (found != shown.constEnd()) // else no longer shown
            rows.append(*found);
    }
    m_taskTableView->selectRows(rows, extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty())
        m_taskTableView->scrollTo(m_taskTableModel->index(rows.last(), 0));
}

void QABTaskLocalController::tableViewDidClickTableColumn(const QString &identifier)
{
    if (!TaskSortOrder::columnWithIdentifier(identifier))
        return;
    // Read before the loop below wipes the arrows of all columns, since the next direction depends
    // on it. A first click on a column gives the down arrow (ascending), a second the up arrow
    // (descending), a third the down arrow again.
    const QString was = m_taskTableView->indicatorImageInTableColumn(identifier);
    for (const TaskTableLayout::ColumnSpec &spec : TaskTableLayout::columns())
        m_taskTableView->setIndicatorImageInTableColumn(QString(), TaskSortOrder::identifier(spec.column));
    m_taskTableView->setIndicatorImageInTableColumn(
        was == QTKImage::arrowDownImage() ? QTKImage::arrowUpImage() : QTKImage::arrowDownImage(), identifier);
    m_taskTableView->setHighlightedTableColumn(identifier);
    // Comes last, because the reload takes column and direction from the highlight and the arrow
    // set above.
    reloadTaskTableViewWithSelection(true);
}

// Clicks and keys.

void QABTaskLocalController::tableViewSetObjectValueForTableColumnRow(const QVariant &value, const QString &identifier,
                                                                       int row)
{
    // Only a string for the priority column is taken; other values, other columns and rows without
    // a task are ignored.
    const QVKCalendarTodoPtr task = m_taskTableModel->taskAtRow(row);
    if (!task || value.typeId() != QMetaType::QString || identifier != TaskSortOrder::identifier(Column::Priority))
        return;
    setPriorityFromStar(task, value.toString());
}

void QABTaskLocalController::setPriorityFromStar(const QVKCalendarTodoPtr &task, const QString &star)
{
    // Text that is not a number becomes 0, which the range test below treats as no stars.
    const int clicked = star.toInt();
    const int current = QVKCalendarTodo::number2stars(task->objectForKey(kQVKPriorityProperty).toString());
    int stars = 0;
    // Clicking the star that marks the current rating takes one away. With 3 stars, a click on the
    // third gives 2 and a click on the fourth gives 4; with 1 star, a click on the first gives 0.
    if (clicked >= 1 && clicked <= QTKMultiEditableImageCell::StarCount)
        stars = clicked == current ? clicked - 1 : clicked;
    task->setObjectForKey(QVKCalendarTodo::stars2number(stars), kQVKPriorityProperty);
    // Renewed after the priority is set and before the store reloads the task, so that both reach
    // the store together.
    task->updateSequenceValue();
    QABTaskLocalModel *model = dataModel();
    if (QVKCalendarTodoManager *store = model->todoManager())
        store->reloadTodo(task);
    // Written at once, so that a crash does not lose the change.
    model->saveDataSource();
    updateAndNotifyTask(task);
    refreshContactTaskTable();
    // The full reload can move the task to another row, so it is selected again by its object and
    // not by its old row.
    fullReload();
    selectTasks({task}, false);
}

bool QABTaskLocalController::tableViewShouldEditTableColumnRow(const QString &identifier, int row)
{
    // A double click on the priority or status column opens no window: these cells have their own
    // clicks. Only the priority cell is reported as editable.
    if (identifier == TaskSortOrder::identifier(Column::Priority))
        return true;
    if (identifier == TaskSortOrder::identifier(Column::Status))
        return false;
    TaskWindows *windows = taskWindows();
    if (!windows)
        return false;
    // With 0 the double-clicked row's task is opened for editing; with another value all selected
    // tasks are opened, not just the one under the pointer.
    if (defaults()->integerForKey(QStringLiteral("TaskDoubleActionIndex")) == 0) {
        if (const QVKCalendarTodoPtr task = m_taskTableModel->taskAtRow(row))
            windows->editInSeparateWindowWithTask(task);
    } else {
        m_selectedTasks = selectedObjects();
        windows->openInSeparateWindow(m_selectedTasks);
    }
    return false;
}

void QABTaskLocalController::deleteItemsForTableView()
{
    removeSelectedTasks();
}

void QABTaskLocalController::returnKeyPressedForTableView()
{
    completedActivated(m_taskTableView);
}

void QABTaskLocalController::spaceKeyPressedForTableView()
{
    completedActivated(m_taskTableView);
}

// Completion and the refresh after a change.

void QABTaskLocalController::completedActivated(QObject *sender)
{
    const BusyCursor busy; // thousands of tasks take a while
    QList<QVKCalendarTodoPtr> tasks = selectedObjects();
    // Without a sender the command is limited to one task. The current row can lie outside the
    // selection, so it counts only if its task is selected; otherwise the first selected task is
    // taken.
    if (!sender && !tasks.isEmpty()) {
        const QModelIndex current = m_taskTableView->selectionModel()->currentIndex();
        const QVKCalendarTodoPtr task = current.isValid() ? m_taskTableModel->taskAtRow(current.row()) : nullptr;
        tasks = {task && tasks.contains(task) ? task : tasks.first()};
    }
    if (tasks.isEmpty())
        return;
    // Tasks are reopened only if all of them are completed. With two completed and one open, the
    // command completes all three, and giving it again reopens all three. The choice is made
    // before the loop, which changes the very state it tests.
    const bool reopen = std::all_of(tasks.begin(), tasks.end(), [](const QVKCalendarTodoPtr &task) {
        return TaskCompletion::isCompleted(task);
    });
    for (const QVKCalendarTodoPtr &task : std::as_const(tasks)) {
        if (reopen)
            TaskCompletion::reopen(task);
        else
            TaskCompletion::complete(task);
        task->updateSequenceValue();
    }
    // The store's observers follow: the metadata files after the save below, the pages.
    if (QVKCalendarTodoManager *store = dataModel()->todoManager())
        store->reloadTodos(tasks);
    // Each sequence value was renewed in the loop above, which the list form relies on, as it does
    // not renew it itself.
    updateAndNotifyTasks(tasks);
    refreshContactTaskTable();
    const int criterion = selectedCriteriaRow();
    // Criteria 1 and 2 are the rows that get the open and completed counts below. A task that
    // changed its state may no longer belong to the list shown, so the search runs again, the web
    // view is emptied and no selection is restored.
    if (criterion == 1 || criterion == 2) {
        setupSearchedTasks();
        m_taskWebViewController->displayOwners({});
        reloadTaskTableViewWithSelection(false);
    } else {
        reloadTaskTableViewWithSelection(true);
    }
    // Counted after the search above, from the current tasks and not from the changed ones. With
    // 10 current tasks of which 4 are open, row 1 gets 4 and row 2 gets 6.
    const QList<QVKCalendarTodoPtr> &current = m_state.currentTasks();
    const int open = int(std::count_if(current.begin(), current.end(),
                                       [](const QVKCalendarTodoPtr &task) { return !TaskCompletion::isCompleted(task); }));
    // Rows 1 and 2 exist only when there are at least three rows.
    if (m_filterController->rowCount() > 2) {
        m_filterController->replaceCountAtRow(1, open);
        m_filterController->replaceCountAtRow(2, int(current.size()) - open);
    }
    m_taskFilterTableView->viewport()->update();
    dataModel()->saveDataSource();
}

// The per-contact table searches its contacts' tasks again and redisplays, once per command.
void QABTaskLocalController::refreshContactTaskTable()
{
    // The same object is looked up through two interfaces. The tasks are searched first, so that
    // the reload after it shows the new result.
    if (auto *table = ClassRegistry::find<ContactTaskTableSaves>(ClassName::QABTaskForContactController))
        table->updateTasks();
    if (auto *table = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController))
        table->reloadTaskTableView();
}

void QABTaskLocalController::updateAndNotifyTask(const QVKCalendarTodoPtr &task)
{
    if (!task)
        return;
    // One task may come here without the store's change: its state code and page follow it here.
    task->updateSequenceValue();
    // Dropped before the call below, which may redisplay the task at once and would otherwise find
    // the old page.
    QVKTodoDisplayPage::dropHtmlDisplays({task}); // made again as it is shown
    updateAndNotifyTasks({task});
}

// Refreshes what shows the tasks and then announces them. Callers must have renewed the sequence
// values and told the store beforehand; updateAndNotifyTask makes up for this when only one task
// is passed.
void QABTaskLocalController::updateAndNotifyTasks(const QList<QVKCalendarTodoPtr> &tasks, bool reloadContacts)
{
    if (tasks.isEmpty())
        return;
    TaskWindows *windows = taskWindows();
    // Their state codes were set before the store took them, whose change dropped their pages.
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (m_taskWebViewController)
            m_taskWebViewController->displayOwnerIfNecessary(task);
        if (windows) {
            windows->reloadTaskLabel(task);
            windows->reloadWebViewForTask(task);
        }
    }
    // The badge is built once for the whole batch, and before the notifications.
    buildBadge();
    NotificationCenter *center = NotificationCenter::defaultCenter();
    // A second loop, so that the first notification goes out only when the views of all the tasks
    // are up to date. Each task gets its own notification, since it carries a single uid.
    for (const QVKCalendarTodoPtr &task : tasks) {
        center->postNotification(QLatin1String(QABTaskHasChangedNotification), this,
                                 {{QLatin1String(QABTaskHasChangedUIDKey), task->uid()}});
        if (reloadContacts)
            postContactsReload(task);
    }
    // Once per batch and after the loop, because this call refreshes all contacts whatever the
    // number of tasks.
    if (auto *contactWindows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController))
        contactWindows->reloadSLViewForAllContacts();
}
