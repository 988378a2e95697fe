/*
 * Shows the tasks linked to the contacts it is given, in a sortable table with buttons and a task
 * menu. The contacts' ids go to the task store, and the tasks found land in
 * m_displayedDistantTasks, which the table model reads in place and the row lookups index. After
 * that list changes, the model must be reloaded before row numbers mean anything again. Commands
 * turn the selected rows into tasks and hand them to the task list, the task windows or the print
 * tray, found through shared services. A data source notification from the task model starts the
 * lookup again.
 */
#include "Plugins/TaskLocal/Controllers/QABTaskForContactController.h"
#include "Plugins/TaskLocal/Controllers/TaskPrinting.h"
#include "Plugins/TaskLocal/Controllers/TaskTableDrag.h"
#include "Plugins/TaskLocal/Controllers/TaskTableKeys.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/PrintTray.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Kits/QuillToolKit/QTKPopUpButton.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/BusyCursor.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Gui/RowHeight.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/TaskListRules.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Controllers/TaskStatusCell.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskCompletion.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "Plugins/TaskLocal/Models/TaskTableLayout.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"
#include "Platform/StringTables.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CW_REGISTER_SHARED_CLASS(QABTaskForContactController, ContactTaskTable, ContactTaskTableSaves, TaskTableAppearance,
                         TaskPreferencesClient, MenuValidation, ApplicationLifecycle);

using Column = TaskSortOrder::Column;

namespace {

// These four keys hold the column order, the widths, the highlighted column and the sort arrow.
// setupTaskTableView reads them in this order and applicationIsTerminating writes them in the same
// order, so a change must be made on both sides.
const char ColumnsKey[] = "1.1_TaskForContactTableViewColumns";
const char SizesKey[] = "1.1_TaskForContactTableViewColumnsSize";
const char HighlightedColumnKey[] = "TaskForContactTableViewHighlightedColumn";
const char OrderKey[] = "TaskForContactTableViewOrder";
// Used as start width and as both limits of the priority column, so that column cannot be resized.
constexpr int PriorityWidth = 90;
constexpr int WarningColumnWidth = 20;

} // namespace

// The instance is made on the first call and not freed here, so its address stays valid for the
// callbacks and menu items that hold it.
QABTaskForContactController *QABTaskForContactController::sharedInstance()
{
    static QABTaskForContactController *const instance = new QABTaskForContactController;
    return instance;
}

QABTaskForContactController::QABTaskForContactController() : m_warningProperty(currentWarningProperty())
{
    // Listens only to the shared task model as sender. The lambda holds a bare this, which is why
    // the destructor must remove the observer.
    NotificationCenter::defaultCenter()->addObserver(this, QLatin1String(QABTaskForContactDataSourceHasChangedNotification),
                                                     QABTaskLocalModel::sharedInstance(),
                                                     [this](const Notification &) { reloadTaskFromModel(); });
    // The menus do not depend on the view: they exist from here on, and displayView hands the
    // finished menu to the action button.
    buildMenus();
}

QABTaskForContactController::~QABTaskForContactController()
{
    // Goes first, so that no notification reaches an object whose menu and view are already
    // deleted. It covers the observer added in displayView as well.
    NotificationCenter::defaultCenter()->removeObserver(this);
    // The menu was created without a parent, so it is deleted by hand. The category menu is its
    // child and goes with it.
    delete m_popTaskMenu;
    delete m_taskDataView;
}

// The "TaskForContact" menus: the task menu (also the rows' context menu) holding the category
// menu.
void QABTaskForContactController::buildMenus()
{
    m_popTaskMenu = new QMenu(tasksText("Actions"));
    m_popTaskMenu->setObjectName(QStringLiteral("popTaskMenu"));
    m_popTaskMenu->addAction(QString()); // the pull-down button's own title item, never shown
    // Each item gets the menu as parent and this controller as target. The action is a name, not a
    // function pointer, so a renamed command must be renamed here and in the menu rules too.
    const auto add = [this](const char *title, const char *action, const QString &icon = {}) {
        QFKMenuItem *item =
            QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(tasksText(title), action, this, QString(), m_popTaskMenu);
        if (!icon.isEmpty())
            item->setIcon(QIcon::fromTheme(icon));
        m_popTaskMenu->addAction(item);
    };
    add("Edit Task", "edit", QStringLiteral("document-edit"));
    add("Open in Separate Window", "openInSeparateWindow", QStringLiteral("window-new"));
    add("Complete", "completeTask", QStringLiteral("task-complete"));
    add("Remove Task", "delete", QStringLiteral("list-remove"));
    m_popTaskMenu->addSeparator();
    m_categoryTaskMenu = new QMenu(tasksText("Category"), m_popTaskMenu);
    m_categoryTaskMenu->setObjectName(QStringLiteral("categoryTaskMenu"));
    m_popTaskMenu->addMenu(m_categoryTaskMenu);
    m_popTaskMenu->addSeparator();
    add("Export...", "export", QStringLiteral("document-save-as"));
    add("Print...", "print", QStringLiteral("document-print"));
    add("Send to Print Tray", "sendToPDActivated");
    // The cast skips the separators and the submenu's own entry, which are plain QActions without
    // a validate method.
    const auto validate = [](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (auto *item = qobject_cast<QFKMenuItem *>(action))
                item->validate();
        }
    };
    // Validation runs at each opening, because what is enabled depends on the selection at that
    // moment.
    connect(m_popTaskMenu, &QMenu::aboutToShow, this, [this, validate] { validate(m_popTaskMenu); });
    // The entries are rebuilt before they are validated. In the other order the check would run on
    // items that menuNeedsUpdate is about to delete.
    connect(m_categoryTaskMenu, &QMenu::aboutToShow, this, [this, validate] {
        menuNeedsUpdate(m_categoryTaskMenu);
        validate(m_categoryTaskMenu);
    });
    // Filled once here as well, so the submenu has its entries before it is first opened.
    menuNeedsUpdate(m_categoryTaskMenu);
}

// Rebuilds the category menu from the current task categories and ignores other menus. Each
// category item carries its key as data; "No Category" carries none, and markTasksWithLabel reads
// that empty key as the order to remove the link.
void QABTaskForContactController::menuNeedsUpdate(QMenu *menu)
{
    if (menu != m_categoryTaskMenu)
        return;
    menu->clear();
    // "No Category" has no target: the responder chain brings it here from the table.
    QFKMenuItem *none = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        tasksText("No Category"), "markTaskWithLabelActivated", nullptr, QString(), menu);
    none->setIcon(bundledIcon(QStringLiteral("None")));
    menu->addAction(none);
    // Without a category service the menu still gets "No Category" and "Edit Categories...".
    CategoryService *service = categories();
    if (service) {
        for (const QString &key : service->getTaskKeys()) {
            QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
                service->nameForKey(key), "markTaskWithLabelActivated", this, QString(), menu);
            item->setIcon(QIcon(QPixmap::fromImage(service->imageForKey(key))));
            item->setData(key);
            menu->addAction(item);
        }
    }
    menu->addSeparator();
    QObject *labels = ClassRegistry::sharedInstance(QLatin1String(ClassName::QABLabelController));
    menu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(tasksText("Edit Categories..."),
                                                                          "createNewCategory", labels, QString(), menu));
}

// The view.

QWidget *QABTaskForContactController::displayView()
{
    // Built once, on the first call; later calls return the same widget. Methods that can run
    // earlier test their widgets for null for this reason.
    if (m_taskDataView)
        return m_taskDataView;
    auto *root = new QWidget;
    m_taskDataView = root;
    root->setObjectName(QStringLiteral("QABRelatedTaskView"));
    // Makes this controller the responder for the view, so that commands without a target, such as
    // "No Category", can arrive here.
    QFKMenuItem::setResponder(root, this);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);

    auto *bar = new QWidget(root);
    bar->setFixedHeight(22);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(2);
    const auto imageButton = [bar](const QString &toolTip, const char *name) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QLatin1String(name));
        button->setAutoRaise(true);
        button->setFixedSize(22, 22);
        button->setIconSize(QSize(18, 18));
        button->setToolTip(toolTip);
        button->setAccessibleName(toolTip);
        return button;
    };
    m_addTaskButton = imageButton(abText("Add Task"), "addTaskButton");
    connect(m_addTaskButton, &QToolButton::clicked, this, [this] { addTask(m_addTaskButton); });
    m_removeTaskButton = imageButton(abText("Remove Task"), "removeTaskButton");
    connect(m_removeTaskButton, &QToolButton::clicked, this, [this] { removeTask(m_removeTaskButton); });
    m_actionTaskButton = new QTKPopUpButton(true, bar);
    m_actionTaskButton->setObjectName(QStringLiteral("actionTaskButton"));
    m_actionTaskButton->setFixedSize(27, 18);
    m_actionTaskButton->setToolTip(tasksText("Actions on Tasks(s)"));
    m_actionTaskButton->setAccessibleName(tasksText("Actions on Tasks(s)"));
    m_actionTaskButton->setPopUpMenu(m_popTaskMenu);
    barLayout->addWidget(m_addTaskButton);
    barLayout->addWidget(m_removeTaskButton);
    barLayout->addWidget(m_actionTaskButton);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    buildTable();
    layout->addWidget(m_taskTableView, 1);

    // A look may have been set before the buttons existed, when setLook could only store its name.
    // Passing the stored name back draws it on the new button.
    setLook(m_addTaskButton, &m_addLook, m_addLook);
    setLook(m_removeTaskButton, &m_removeLook, m_removeLook);
    actionTaskButtonDisabled();
    // A changed category alters how rows are drawn, not which tasks are listed, so a repaint is
    // enough and the selection survives.
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("QABLabelChangedNotification"), nullptr,
                                                     [this](const Notification &) {
                                                         if (m_taskTableView)
                                                             m_taskTableView->viewport()->update();
                                                     });
    // The contacts may have been set before the view was built. Their tasks are then already in
    // the list and only need sorting and showing.
    reloadTaskTableView();
    return root;
}

void QABTaskForContactController::buildTable()
{
    // The model gets the list by reference and keeps no rows of its own through this callback.
    // Code that changes m_displayedDistantTasks must therefore call reload on the model
    // afterwards.
    m_taskTableModel =
        new TaskListTableModel([this]() -> const QList<QVKCalendarTodoPtr> & { return m_displayedDistantTasks; }, this);
    // A click on a star changes the task it was made on, while a click on a check box runs
    // completeTasks, which works on the selected rows.
    m_taskTableModel->setHandlers({[this](const QVKCalendarTodoPtr &task, const QString &star) { setPriorityFromStar(task, star); },
                                   [this](const QVKCalendarTodoPtr &) { completeTasks(); }});
    m_taskTableView = new QTKTableView;
    m_taskTableView->setObjectName(QStringLiteral("taskTableView"));
    m_taskTableView->setAccessibleName(Strings::localized("CW7Strings", QStringLiteral("Tasks")));
    m_taskTableView->setModel(m_taskTableModel);
    m_taskTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_taskTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_taskTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_taskTableView->setShowGrid(true);
    m_taskTableView->setWordWrap(false);
    m_taskTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_taskTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_taskTableView->verticalHeader()->hide();
    // Row height 17 goes with the 11 point font set below, the same pair that
    // setRowSizeForTaskTableView uses for size "0".
    RowHeight::apply(m_taskTableView, 17);
    m_taskTableView->setSizesLastColumnToFit(true);
    m_taskTableView->horizontalHeader()->setMinimumSectionSize(16);
    m_taskTableView->setItemDelegateForColumn(int(Column::Status), new TaskStatusCell(m_taskTableView));
    m_taskTableView->setItemDelegateForColumn(int(Column::Priority), new QTKMultiEditableImageCell(m_taskTableView));
    m_taskTableView->setColumnShouldHide(&QABTaskForContactController::tableViewColumnShouldHide);
    m_taskTableView->activateColumnsManagement(true);
    QFont small = m_taskTableView->font();
    small.setPointSize(11);
    m_taskTableView->setFont(small);
    QFKMenuItem::setResponder(m_taskTableView, this);
    // The return key opens the selected tasks and the delete key removes them; the empty handler
    // in the middle leaves its key without an action here.
    m_taskTableView->installEventFilter(new TaskTableKeys(
        {[this] { returnKeyPressedForTableView(); }, {}, [this] { deleteItemsForTableView(); }}, m_taskTableView));
    // The filter sits on the viewport because a scroll area's mouse events arrive there and not at
    // the table itself.
    m_taskTableView->viewport()->installEventFilter(new TaskTableDrag(
        m_taskTableView, [this](const QList<int> &rows, const QString &identifier, QMimeData *data) {
            return tableViewWriteRowsToPasteboard(rows, identifier, data);
        }));
    m_taskTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, so it is the viewport
    // that maps it to the screen.
    connect(m_taskTableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        m_popTaskMenu->popup(m_taskTableView->viewport()->mapToGlobal(position));
    });
    connect(m_taskTableView, &QTKTableView::didClickTableColumn, this, &QABTaskForContactController::tableViewDidClickTableColumn);
    connect(m_taskTableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        tableViewShouldEditTableColumnRow(m_taskTableView->identifierOfColumn(index.column()), index.row());
    });
    // The selection model exists only after setModel, so this connection must come later. Setting
    // another model would bring a new selection model, and the remove button would stop following
    // the selection.
    connect(m_taskTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (selectedRows().isEmpty())
            removeTaskButtonDisabled();
        else
            removeTaskButtonEnabled();
    });
    applyStripes();
    // Runs last, since the stored layout needs the model's columns and the hiding rule to be in
    // place.
    setupTaskTableView();
}

// The built-in layout, then the stored one.
void QABTaskForContactController::setupTaskTableView()
{
    // The built-in layout is applied in full first, so the table is usable when nothing is stored
    // or the stored layout is refused. Priority gets 90, a column without a set width gets 100,
    // and others get the width of their specification.
    QStringList identifiers;
    QList<int> widths;
    for (const TaskTableLayout::ColumnSpec &spec : TaskTableLayout::columns()) {
        identifiers.append(TaskSortOrder::identifier(spec.column));
        widths.append(spec.column == Column::Priority ? PriorityWidth : spec.width == TaskTableLayout::NoLimit ? 100 : spec.width);
    }
    m_taskTableView->setColumnLayout(identifiers, widths);
    for (const QString &identifier : identifiers)
        m_taskTableView->setIndicatorImageInTableColumn(QString(), identifier);
    m_taskTableView->setHighlightedTableColumn(QString());
    // A missing upper limit becomes QWIDGETSIZE_MAX, the largest size Qt allows a widget. The
    // priority column gets 90 for both limits.
    for (const TaskTableLayout::ColumnSpec &spec : TaskTableLayout::columns()) {
        const bool priority = spec.column == Column::Priority;
        m_taskTableView->setColumnWidthLimits(
            TaskSortOrder::identifier(spec.column), priority ? PriorityWidth : spec.minWidth,
            priority ? PriorityWidth : spec.maxWidth == TaskTableLayout::NoLimit ? QWIDGETSIZE_MAX : spec.maxWidth);
    }
    QString problem;
    std::optional<TaskTableLayout::Layout> layout = TaskTableLayout::fromStored(
        defaults()->objectForKey(QLatin1String(ColumnsKey)), defaults()->objectForKey(QLatin1String(SizesKey)),
        defaults()->objectForKey(QLatin1String(HighlightedColumnKey)), defaults()->objectForKey(QLatin1String(OrderKey)),
        &problem);
    // No layout leaves the built-in one in force. It is logged only when there is a problem text,
    // so a plain absence stays quiet.
    if (!layout) {
        if (!problem.isEmpty())
            Log::line(QStringLiteral("QABTaskForContactController: the stored task table layout is not used: %@"), problem);
        return;
    }
    // Without the title column the warning column goes last.
    const QString warning = TaskSortOrder::identifier(Column::Warning);
    // A stored layout may lack the warning column; it is then added with width 20. Identifiers and
    // widths are parallel lists, so both must grow together.
    if (!layout->identifiers.contains(warning)) {
        layout->identifiers.append(warning);
        layout->widths.append(WarningColumnWidth);
    }
    m_taskTableView->setColumnLayout(layout->identifiers, layout->widths);
    // The arrow image is also the sort state: reloadTaskTableViewWithSelection reads the direction
    // back from it, so restoring the arrow restores the order of the rows.
    if (!layout->highlighted.isEmpty()) {
        m_taskTableView->setIndicatorImageInTableColumn(layout->downArrow ? QTKImage::arrowDownImage() : QTKImage::arrowUpImage(),
                                                        layout->highlighted);
        m_taskTableView->setHighlightedTableColumn(layout->highlighted);
    }
}

void QABTaskForContactController::applicationIsTerminating()
{
    // If the view was not built in this session there is no layout to save, and the stored one
    // stays as it was.
    if (!m_taskTableView)
        return;
    m_taskTableView->saveColumnLayout({QLatin1String(ColumnsKey), QLatin1String(SizesKey), QLatin1String(HighlightedColumnKey),
                                       QLatin1String(OrderKey)});
}

// Known columns follow their specification. An identifier that belongs to no column may be hidden.
bool QABTaskForContactController::tableViewColumnShouldHide(const QString &identifier)
{
    const std::optional<Column> column = TaskSortOrder::columnWithIdentifier(identifier);
    return !column || TaskTableLayout::spec(*column).canHide;
}

// Striping needs the preference set to 1 and a stored colour of at least four parts: red, green,
// blue and alpha, each from 0 to 1. With three parts, for example, the stripes are off and the
// alternate colour is white.
void QABTaskForContactController::applyStripes()
{
    QPalette palette = m_taskTableView->palette();
    const QVariantList color = defaults()->arrayForKey(QStringLiteral("TaskAlternateRowColor"));
    const bool on = defaults()->integerForKey(QStringLiteral("TaskAlternateRowButtonState")) == 1 && color.size() >= 4;
    palette.setColor(QPalette::AlternateBase,
                     on ? QColor::fromRgbF(float(color.at(0).toDouble()), float(color.at(1).toDouble()),
                                           float(color.at(2).toDouble()), float(color.at(3).toDouble()))
                        : QColor(Qt::white));
    m_taskTableView->setAlternatingRowColors(on);
    m_taskTableView->setPalette(palette);
}

// Changes the colour alone. Whether rows alternate at all is decided in applyStripes when the
// table is built.
void QABTaskForContactController::setColorForTaskTableView(const QColor &color)
{
    if (!m_taskTableView)
        return;
    QPalette palette = m_taskTableView->palette();
    palette.setColor(QPalette::AlternateBase, color);
    m_taskTableView->setPalette(palette);
    m_taskTableView->viewport()->update();
}

void QABTaskForContactController::setRowSizeForTaskTableView(const QString &size)
{
    if (!m_taskTableView)
        return;
    // Size "0" gives 11 points, "1" gives 13 and anything else 15. Only 15 points get the taller
    // rows of 23; the two smaller fonts share 17.
    const int points = size == u"0" ? 11 : size == u"1" ? 13 : 15;
    const int row = points == 15 ? 23 : 17;
    QFont font = m_taskTableView->font();
    font.setPointSize(points);
    m_taskTableView->setFont(font);
    RowHeight::apply(m_taskTableView, row);
}

// The button looks: the buttons stay clickable, the look tells the state.

void QABTaskForContactController::setLook(QToolButton *button, QString *look, const QString &name)
{
    *look = name;
    // The name is stored before this test, so a look set while there is no view is kept until
    // displayView draws it.
    if (!button)
        return;
    QIcon icon;
    // The start of the name chooses the picture and the word "Disabled" in it chooses the grey
    // version. New look names must keep to this pattern, and removeTask also tests for that word.
    // The theme's icon is preferred, with the bundled one as fallback.
    if (name.startsWith(u"Add"))
        icon = QIcon::fromTheme(QStringLiteral("list-add"), bundledIcon(QStringLiteral("AddMetal")));
    else if (name.startsWith(u"Remove"))
        icon = QIcon::fromTheme(QStringLiteral("list-remove"), bundledIcon(QStringLiteral("RemoveMetal")));
    else
        icon = QIcon::fromTheme(QStringLiteral("system-run"), bundledIcon(QStringLiteral("ActionsMetal")));
    button->setIcon(name.contains(u"Disabled") ? QIcon(icon.pixmap(18, QIcon::Disabled)) : icon);
    button->setProperty("imageName", name);
}

void QABTaskForContactController::addTaskButtonEnabled()
{
    setLook(m_addTaskButton, &m_addLook, AddEnabledLook);
}

void QABTaskForContactController::addTaskButtonDisabled()
{
    setLook(m_addTaskButton, &m_addLook, AddDisabledLook);
}

void QABTaskForContactController::removeTaskButtonEnabled()
{
    setLook(m_removeTaskButton, &m_removeLook, RemoveEnabledLook);
}

void QABTaskForContactController::removeTaskButtonDisabled()
{
    setLook(m_removeTaskButton, &m_removeLook, RemoveDisabledLook);
}

void QABTaskForContactController::actionTaskButtonEnabled()
{
    setLook(m_actionTaskButton, &m_actionLook, ActionEnabledLook);
}

void QABTaskForContactController::actionTaskButtonDisabled()
{
    setLook(m_actionTaskButton, &m_actionLook, ActionDisabledLook);
}

// The rows.

void QABTaskForContactController::updateTasksWithContacts(const QList<QCKPersonPtr> &persons)
{
    // The contacts are kept so that reloadTaskFromModel can repeat the same lookup when the store
    // changes. It passes this very list back in, which is harmless as a self-assignment.
    m_contactsDistantArray = persons;
    updateTasks();
    reloadTaskTableView();
    actionTaskButtonDisabled();
}

// Only replaces the list; the model is not told. Callers must follow with a reload, or the table
// goes on showing rows of the old list.
void QABTaskForContactController::updateTasks()
{
    m_displayedDistantTasks.clear();
    QStringList ids;
    for (const QCKPersonPtr &person : std::as_const(m_contactsDistantArray)) {
        if (person)
            ids.append(person->uniqueId());
    }
    const QVKCalendarTodoManager *store = QABTaskLocalModel::sharedInstance()->todoManager();
    // Without a store or without any contact id the list stays empty, so no contacts means no
    // tasks rather than all tasks.
    if (store && !ids.isEmpty())
        m_displayedDistantTasks = store->findTodoWithContactsId(ids);
    actionTaskButtonDisabled();
    // The rows that were selected no longer stand for the same tasks, so the remove button goes
    // back to its disabled look.
    removeTaskButtonDisabled();
}

void QABTaskForContactController::reloadTaskFromModel()
{
    updateTasksWithContacts(m_contactsDistantArray);
}

void QABTaskForContactController::reloadTaskTableView()
{
    // Read again on each full reload, because the preference may have changed and sorting uses it.
    m_warningProperty = currentWarningProperty();
    // The selection is not kept here: after updateTasks the selected row numbers would be looked
    // up in the new list and name other tasks.
    reloadTaskTableViewWithSelection(false);
}

void QABTaskForContactController::applyPreferences(bool)
{
    reloadTaskTableView();
}

// Sorts by the highlighted column, reloads the model and, if asked, selects the same tasks in
// their new rows. Without a highlighted column the tasks stay in the order in which the store
// returned them.
void QABTaskForContactController::reloadTaskTableViewWithSelection(bool keep)
{
    // Must be taken before sorting, while row numbers still match the list. It holds the tasks
    // themselves, so they can be found again at any row.
    const QList<QVKCalendarTodoPtr> remembered = keep ? selectedObjects() : QList<QVKCalendarTodoPtr>();
    if (m_taskTableView) {
        const QString highlighted = m_taskTableView->highlightedTableColumn();
        if (const std::optional<Column> column = TaskSortOrder::columnWithIdentifier(highlighted)) {
            // The up arrow means descending and the down arrow ascending.
            const bool descending = m_taskTableView->indicatorImageInTableColumn(highlighted) == QTKImage::arrowUpImage();
            TaskSortOrder::sortTasks(m_displayedDistantTasks, *column, descending, TaskSortOrder::registeredServices(),
                                     m_warningProperty, TaskSortOrder::Table::ContactTasks);
        }
    }
    if (!m_taskTableModel)
        return;
    m_taskTableModel->reload();
    // The old selection goes by row, so it is cleared before selectTasks chooses rows again. This
    // also updates the remove button through selectionChanged.
    m_taskTableView->clearSelection();
    selectTasks(remembered);
}

void QABTaskForContactController::selectTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    if (!m_taskTableView || tasks.isEmpty())
        return;
    // Maps each listed task to its row, so that selecting thousands of tasks does not search the
    // list once per task. Tasks are matched by object, so a different object with the same uid
    // does not count as listed.
    QHash<const QVKCalendarTodo *, int> listed;
    for (int row = 0; row < m_displayedDistantTasks.size(); ++row)
        listed.insert(m_displayedDistantTasks.at(row).get(), row);
    QList<int> rows;
    rows.reserve(tasks.size());
    for (const QVKCalendarTodoPtr &task : tasks) {
        const auto found = listed.constFind(task.get());
        if (found != listed.constEnd()) // else no longer listed
            rows.append(*found);
    }
    if (rows.isEmpty())
        return;
    // Adds to the present selection; callers that want only these tasks clear it first. The view
    // then scrolls to the last task given that is still listed.
    m_taskTableView->selectRows(rows, QItemSelectionModel::Select);
    m_taskTableView->scrollTo(m_taskTableModel->index(rows.last(), 0));
}

// Selects just this task, without scrolling. A task that is not listed, or a missing table, leaves
// the selection alone.
void QABTaskForContactController::selectLastRowFromTaskTableView(const QVKCalendarTodoPtr &task)
{
    const int row = getRowForTask(task);
    if (!m_taskTableView || row < 0)
        return;
    m_taskTableView->clearSelection();
    m_taskTableView->selectionModel()->select(m_taskTableModel->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> QABTaskForContactController::selectedRows() const
{
    return m_taskTableView ? m_taskTableView->selectedRowNumbers() : QList<int>();
}

// Returns the tasks themselves, which stay valid when the rows are sorted or reloaded. Rows
// outside the list are dropped, and without a table the result is empty.
QList<QVKCalendarTodoPtr> QABTaskForContactController::selectedObjects() const
{
    QList<QVKCalendarTodoPtr> tasks;
    for (int row : selectedRows()) {
        if (const QVKCalendarTodoPtr task = getTableViewSelectedTask(row))
            tasks.append(task);
    }
    return tasks;
}

// Gives null for a row outside the list. The callers rely on this for row numbers that may be out
// of date.
QVKCalendarTodoPtr QABTaskForContactController::getTableViewSelectedTask(int row) const
{
    return row >= 0 && row < m_displayedDistantTasks.size() ? m_displayedDistantTasks.at(row) : nullptr;
}

int QABTaskForContactController::getRowForTask(const QVKCalendarTodoPtr &task) const
{
    for (int row = 0; row < m_displayedDistantTasks.size(); ++row) {
        if (m_displayedDistantTasks.at(row) == task)
            return row;
    }
    return -1;
}

int QABTaskForContactController::selectedRowFromTaskTableView() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// Sorting by the header.

void QABTaskForContactController::tableViewDidClickTableColumn(const QString &identifier)
{
    if (!TaskSortOrder::columnWithIdentifier(identifier))
        return;
    // Read before the loop below clears the arrows. A column with no arrow or an up arrow gets the
    // down arrow, and one with a down arrow gets the up arrow. Clicking the same header thus
    // alternates, and a newly chosen column starts ascending.
    const QString was = m_taskTableView->indicatorImageInTableColumn(identifier);
    for (const TaskTableLayout::ColumnSpec &spec : TaskTableLayout::columns())
        m_taskTableView->setIndicatorImageInTableColumn(QString(), TaskSortOrder::identifier(spec.column));
    m_taskTableView->setIndicatorImageInTableColumn(
        was == QTKImage::arrowDownImage() ? QTKImage::arrowUpImage() : QTKImage::arrowDownImage(), identifier);
    m_taskTableView->setHighlightedTableColumn(identifier);
    reloadTaskTableViewWithSelection(true);
}

// Changes: completion, stars, categories.

// The task list's save path writes the store once, refreshes every view, this table included
// (which drops the selection: it is taken again), and tells each task's contacts.
void QABTaskForContactController::saveChangedTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    // Remembered before saving, because the refresh that follows may drop the selection and move
    // the rows.
    const QList<QVKCalendarTodoPtr> remembered = selectedObjects();
    if (auto *saving = ClassRegistry::find<ContactTaskSaving>(ClassName::QABTaskLocalController)) {
        saving->saveTasksChangedForContacts(tasks);
    } else {
        // Without the task list nothing is written to the store; the table is reloaded just to
        // show the tasks as they now are in memory.
        Log::line(QStringLiteral("QABTaskForContactController: no task list to save the changed tasks"));
        reloadTaskTableView();
    }
    if (m_taskTableView) {
        m_taskTableView->clearSelection();
        selectTasks(remembered);
    }
}

void QABTaskForContactController::completeTasks()
{
    const BusyCursor busy; // thousands of tasks take a while
    const QList<QVKCalendarTodoPtr> tasks = selectedObjects();
    if (tasks.isEmpty())
        return;
    // Reopens only if every selected task is completed. With two completed tasks and one open, all
    // three end up completed; a second call then reopens all three.
    const bool reopen = std::all_of(tasks.begin(), tasks.end(), [](const QVKCalendarTodoPtr &task) {
        return TaskCompletion::isCompleted(task);
    });
    for (const QVKCalendarTodoPtr &task : tasks) {
        if (reopen)
            TaskCompletion::reopen(task);
        else
            TaskCompletion::complete(task);
    }
    saveChangedTasks(tasks);
}

// Takes a new cell value for the priority column only, and only as a string. Other columns, other
// types and rows outside the list are ignored.
void QABTaskForContactController::tableViewSetObjectValueForTableColumnRow(const QVariant &value, const QString &identifier,
                                                                           int row)
{
    const QVKCalendarTodoPtr task = getTableViewSelectedTask(row);
    if (!task || value.typeId() != QMetaType::QString || identifier != TaskSortOrder::identifier(Column::Priority))
        return;
    setPriorityFromStar(task, value.toString());
}

void QABTaskForContactController::setPriorityFromStar(const QVKCalendarTodoPtr &task, const QString &star)
{
    const int clicked = star.toInt();
    const int current = QVKCalendarTodo::number2stars(task->objectForKey(kQVKPriorityProperty).toString());
    int stars = 0;
    // Clicking the current star takes one away: with 3 stars, a click on the third gives 2 and a
    // click on the fifth gives 5. With 1 star, a click on the first gives 0. Text that is no
    // number, or a star out of range, also gives 0.
    if (clicked >= 1 && clicked <= QTKMultiEditableImageCell::StarCount)
        stars = clicked == current ? clicked - 1 : clicked;
    task->setObjectForKey(QVKCalendarTodo::stars2number(stars), kQVKPriorityProperty);
    saveChangedTasks({task});
}

void QABTaskForContactController::markTaskWithLabelActivated(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    if (!item)
        return;
    // Marking reloads the model and refreshes the task list, so the tasks are remembered first and
    // selected again afterwards.
    const QList<QVKCalendarTodoPtr> remembered = selectedObjects();
    markTasksWithLabel(selectedRows(), item);
    selectTasks(remembered);
}

void QABTaskForContactController::markTasksWithLabel(const QList<int> &rows, QAction *item)
{
    CategoryService *service = categories();
    // An empty key, as "No Category" carries, removes the link; any other key links the task to
    // that category.
    const QString key = item ? item->data().toString() : QString();
    for (int row : rows) {
        const QVKCalendarTodoPtr task = getTableViewSelectedTask(row);
        if (!task)
            continue;
        if (service) {
            if (key.isEmpty())
                service->removeLink(taskUid(task));
            else
                service->addLinkForKey(key, taskUid(task));
        }
        // Open task windows are told directly, and other listeners through the notification that
        // carries the task's uid.
        if (TaskWindows *windows = taskWindows())
            windows->reloadTaskLabel(task);
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABTaskHasChangedNotification), this,
                                                              {{QLatin1String(QABTaskHasChangedUIDKey), taskUid(task)}});
    }
    if (m_taskTableModel)
        m_taskTableModel->reload();
    if (auto *list = ClassRegistry::find<TaskListRefresh>(ClassName::QABTaskLocalController))
        list->updateTasks();
}

bool QABTaskForContactController::validateMenuItem(QFKMenuItem *item)
{
    if (!item)
        return false;
    const QList<QVKCalendarTodoPtr> selected = selectedObjects();
    QString key;
    // The current category is looked up only for a single selected task. For none or several the
    // key stays empty, so the rules get no category to tick.
    if (selected.size() == 1) {
        CategoryService *service = categories();
        key = service ? service->linkForKey(taskUid(selected.first())) : QString();
    }
    // The rules know the commands by their selector names.
    const QByteArray action = item->action().endsWith(':') ? item->action() : item->action() + ':';
    const TaskListRules::MenuDecision decision =
        TaskListRules::validateMenuItem(action, item->data(), int(selected.size()), key);
    // An item becomes checkable only if the rules give a tick state; other items keep their plain
    // look.
    if (decision.ticked) {
        item->setCheckable(true);
        item->setChecked(*decision.ticked);
    }
    // Export is decided here by the selection alone and does not follow the enabled state from the
    // rules.
    if (action == "export:")
        return !selected.isEmpty();
    return decision.enabled;
}

// Opening, adding, removing.

bool QABTaskForContactController::tableViewShouldEditTableColumnRow(const QString &identifier, int)
{
    // A double click on the check box column must not open the task, since clicks there change its
    // completion.
    if (identifier == TaskSortOrder::identifier(Column::Status))
        return false;
    if (defaults()->integerForKey(QStringLiteral("TaskDoubleActionIndex")) == 0)
        edit(nullptr);
    else
        openInSeparateWindow(nullptr);
    // False in each case: the double click opens the selected tasks elsewhere and no cell goes
    // into editing.
    return false;
}

void QABTaskForContactController::edit(QObject *)
{
    if (TaskWindows *windows = taskWindows())
        windows->editInSeparateWindow(selectedObjects());
}

void QABTaskForContactController::openInSeparateWindow(QObject *)
{
    if (TaskWindows *windows = taskWindows())
        windows->openInSeparateWindow(selectedObjects());
}

void QABTaskForContactController::editTaskWithRow(int row)
{
    const QVKCalendarTodoPtr task = getTableViewSelectedTask(row);
    TaskWindows *windows = taskWindows();
    if (task && windows)
        windows->editInSeparateWindowWithTask(task);
}

void QABTaskForContactController::addTask(QObject *)
{
    auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController);
    addTaskWithContacts(contacts ? std::optional(contacts->selectedObjects()) : std::nullopt);
}

void QABTaskForContactController::addTaskWithContacts(const std::optional<QList<QCKPersonPtr>> &contacts)
{
    // No value means there was no contact window to ask, and nothing opens. An empty list is
    // different: it opens a new task without contacts.
    if (!contacts)
        return;
    // The table now follows these contacts, so the next reload from the model looks up their
    // tasks, the new one included once it is stored with their ids.
    m_contactsDistantArray = *contacts;
    auto task = std::make_shared<QVKCalendarTodo>();
    QStringList ids;
    for (const QCKPersonPtr &person : *contacts) {
        if (person)
            ids.append(person->uniqueId());
    }
    task->setObjectForKey(ids, kQVKContactIdProperty);
    if (TaskWindows *windows = taskWindows())
        windows->editInSeparateWindowWithTaskIsEdited(task, true);
}

void QABTaskForContactController::removeTask(QObject *)
{
    // The button stays clickable while it looks disabled, so the look itself is what blocks the
    // command.
    if (m_removeLook.contains(u"Disabled"))
        return;
    removeTasksWithRows(selectedRows());
}

void QABTaskForContactController::deleteItemsForTableView()
{
    removeTasksWithRows(selectedRows());
}

void QABTaskForContactController::removeTasksWithRows(const QList<int> &rows)
{
    // The rows are turned into tasks before the removal starts, since removing changes the list
    // and row numbers would shift under the loop.
    QList<QVKCalendarTodoPtr> tasks;
    for (int row : rows) {
        if (const QVKCalendarTodoPtr task = getTableViewSelectedTask(row))
            tasks.append(task);
    }
    if (tasks.isEmpty())
        return;
    if (auto *removal = ClassRegistry::find<TaskRemoval>(ClassName::QABTaskLocalController))
        removal->removeTasks(tasks);
    else
        Log::line(QStringLiteral("QABTaskForContactController: removing tasks is not available"));
}

// Export, printing, the print tray, the drag.

Status QABTaskForContactController::exportTasksToFile(const QString &path) const
{
    // Takes the selection at the moment of the call. From the dialog this is when the file is
    // chosen, not when the dialog was opened.
    return QVKCalendarTodoManager::saveToIcsFile(path, selectedObjects());
}

// The underscore is needed because export is a reserved word in C++; the menu item uses the plain
// name.
void QABTaskForContactController::export_(QObject *)
{
    if (!m_taskTableView || selectedObjects().isEmpty())
        return;
    auto *dialog = new QFileDialog(m_taskTableView->window(), tasksText("Export"),
                                   QDir::home().filePath(tasksText("Tasks") + QStringLiteral(".ics")),
                                   QStringLiteral("iCalendar (*.ics)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("ics"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (const Status written = exportTasksToFile(path); !written) {
            Log::line(QStringLiteral("QABTaskForContactController: %@"), written.error());
            Alert alert;
            alert.title = tasksText("The tasks cannot be exported.");
            alert.message = written.error();
            alert.begin(m_taskTableView ? m_taskTableView->window() : nullptr);
        }
    });
    // Opens without blocking, so the method returns before a file is chosen. The dialog is
    // therefore made with new and deletes itself on closing; a local object would be gone at once.
    dialog->open();
}

void QABTaskForContactController::print(QObject *)
{
    showTaskPrintWindow(selectedObjects());
}

void QABTaskForContactController::sendToPDActivated(QObject *)
{
    if (auto *tray = ClassRegistry::find<TaskPrintTray>(ClassName::QABPDTaskController))
        tray->addTasks(selectedObjects());
}

bool QABTaskForContactController::tableViewWriteRowsToPasteboard(const QList<int> &rows, const QString &identifier,
                                                                 QMimeData *data)
{
    // Clicks on check boxes and stars stay clicks.
    if (identifier == TaskSortOrder::identifier(Column::Status) || identifier == TaskSortOrder::identifier(Column::Priority))
        return false;
    // The dragged tasks stay in this member, and the drag data carries only the name of this
    // class. Clearing first keeps tasks of an earlier drag out of the new one.
    m_draggedTasks.clear();
    for (int row : rows) {
        if (const QVKCalendarTodoPtr task = getTableViewSelectedTask(row))
            m_draggedTasks.append(task);
    }
    data->setData(QStringLiteral("QABUIDTask"), QByteArray(ClassName::QABTaskForContactController));
    return true;
}
