/*
 * Drives the local task list: a calendar picks the period, a criteria table narrows it, the task
 * table shows the result and the panes around it follow the selection. A period or date change
 * runs through periodePopupButtonActivated or calendarChanged, which rebuild the sets in m_state,
 * refill the criteria rows, select one and reload the task table. Selection changes in either
 * table are handled after a short delay. m_localCalendarDate carries the date from one mode to the
 * next. The constructor builds the views; applicationIsStarting then adds the menus and restores
 * the stored period, and applicationIsTerminating saves date and row.
 */
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/PrintTray.h"
#include "Contracts/Shell.h"
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "Kits/QuillABPluginBaseKit/QABTaskFilterCell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKImage.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Kits/QuillToolKit/QTKPopUpButton.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Gui/RowHeight.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalFilterController.h"
#include "Plugins/TaskLocal/Controllers/TaskListRules.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "Widgets/QABMainWindow.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"
#include "Platform/StringTables.h"

#include <QApplication>
#include <QPixmap>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QMutexLocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CW_REGISTER_SHARED_CLASS(QABTaskLocalController, TaskSourceController, MenuValidation, ApplicationLifecycle,
                         TaskPreferencesClient, TaskPeriodCommands, TaskSearchTarget, TaskTableAppearance, TaskSaving,
                         ContactTaskSaving, TaskListRefresh, TaskListDay, QCLKTaskDocumentProtocol, TaskListController,
                         SourceDropTarget, TaskRemoval, LocalTaskCreation);

namespace {

const QString DayFormat = QStringLiteral("yyyyMMdd");
constexpr double LowerPageWidth = 280;

// Looked up at each call rather than kept. The result can be null, so callers test it before use.
MainWindowController *shell()
{
    return ClassRegistry::find<MainWindowController>(ClassName::QABController);
}

// A theme icon with the bundled picture as its fallback.
QIcon themedIcon(const QString &themeName, const QString &bundled)
{
    return QIcon::fromTheme(themeName, QIcon(QStringLiteral(":/TaskLocal/%1.png").arg(bundled)));
}

// Takes the title by value because QString::remove edits in place. "Tasks per &day" becomes "Tasks
// per day", so menu texts can be compared with the translated titles.
QString withoutMnemonic(QString title)
{
    return title.remove(u'&');
}

// Any value but 0 counts as true. It is read anew for each count, so a changed preference takes
// effect at the next one.
bool startIsReference()
{
    return defaults()->integerForKey(QStringLiteral("WarningDateRef")) != 0;
}

} // namespace

// The lock makes concurrent first calls build one object. QMutex is not recursive, so nothing
// reached from the constructor may call sharedInstance() again, or the thread would wait for
// itself. The constructor creates widgets, so the first call belongs on the GUI thread.
QABTaskLocalController *QABTaskLocalController::sharedInstance()
{
    static QMutex mutex;
    static QABTaskLocalController *instance = nullptr;
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABTaskLocalController; // never destroyed
    return instance;
}

// m_state is given functions instead of pointers: the store, the categories and the date format
// are fetched at each use, so a service that comes or goes later is noticed.
QABTaskLocalController::QABTaskLocalController()
    : m_state(TaskListState::Sources{
          [] { return static_cast<const QVKCalendarTodoManager *>(QABTaskLocalModel::sharedInstance()->todoManager()); },
          [] {
              // Without a category service the list of keys is empty and no task has a link, so
              // the rest of the code sees plain uncategorised tasks.
              CategoryService *service = categories();
              return service ? service->getTaskKeys() : QStringList();
          },
          [](const QString &taskUid) {
              CategoryService *service = categories();
              return service ? service->linkForKey(taskUid) : QString();
          },
          [](const QString &contactId) {
              // The cast gives null for a record that is not a QCKPerson, so a criterion's person
              // may be null; reloadCriteriaTable checks for that.
              return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(contactId));
          },
          [] { return defaults()->stringForKey(QStringLiteral("NSShortDateFormatString")); }}),
      m_localCalendarDate(Clock::now().date())
{
    // Both controllers must exist before setupInterface: the first becomes the model of the
    // criteria table and the second supplies the attachments page.
    m_filterController = new QABTaskLocalFilterController(this);
    m_attachmentController = ClassRegistry::create<AttachmentPane>(ClassName::QABTaskAttachmentController);
    setupInterface();

    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->addObserver(this, QStringLiteral("QABLabelChangedNotification"), nullptr,
                        [this](const Notification &) { labelChanged(); });
    // Names this controller's own calendar as the sender, so it has to come after setupInterface,
    // which creates that calendar.
    center->addObserver(this, QLatin1String(QTKCalendarDateChanged), m_taskCalendarView,
                        [this](const Notification &) { calendarChanged(); });
}

QABTaskLocalController::~QABTaskLocalController()
{
    // Goes first, so that no notice can run a lambda holding this object while its views are being
    // deleted.
    NotificationCenter::defaultCenter()->removeObserver(this);
    // These two are created without a parent and so are deleted by hand. The widgets laid out
    // inside them go with them, through Qt's parent ownership.
    delete m_filterView;
    delete m_mainView;
}

// Views.

void QABTaskLocalController::setupInterface()
{
    // Left pane: the calendar over the criteria table.
    m_filterView = new QWidget;
    m_filterView->setObjectName(QStringLiteral("filterView"));
    m_filterView->resize(227, 394);
    auto *left = new QVBoxLayout(m_filterView);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    m_taskCalendarView = new QTKEnhancedCalendarView(QTKEnhancedCalendarView::weekStartsOnMondaySetting());
    m_taskCalendarView->setObjectName(QStringLiteral("taskCalendarView"));
    m_taskCalendarView->setFixedHeight(239);
    m_taskCalendarView->setDataSource(this);
    connect(m_taskCalendarView, &QTKEnhancedCalendarView::periodeModeActivated, this,
            &QABTaskLocalController::periodePopupButtonActivated);
    connect(m_taskCalendarView, &QTKEnhancedCalendarView::dayDoubleClicked, this,
            &QABTaskLocalController::calendarDoubleActivated);
    connect(m_taskCalendarView, &QTKEnhancedCalendarView::weekDoubleClicked, this,
            &QABTaskLocalController::weekDoubleActivated);
    left->addWidget(m_taskCalendarView);

    m_taskFilterTableView = new QTKTableView;
    m_taskFilterTableView->setObjectName(QStringLiteral("taskFilterTableView"));
    m_taskFilterTableView->setModel(m_filterController);
    m_taskFilterTableView->setItemDelegate(new QABTaskFilterCell(m_taskFilterTableView));
    m_taskFilterTableView->horizontalHeader()->hide();
    m_taskFilterTableView->verticalHeader()->hide();
    m_taskFilterTableView->horizontalHeader()->setStretchLastSection(true);
    RowHeight::apply(m_taskFilterTableView, 17);
    m_taskFilterTableView->setShowGrid(false);
    m_taskFilterTableView->setAlternatingRowColors(false);
    m_taskFilterTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_taskFilterTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_taskFilterTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_taskFilterTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_taskFilterTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_taskFilterTableView->setAccessibleName(tasksText("Filter"));
    QFont small = m_taskFilterTableView->font();
    small.setPointSize(11);
    m_taskFilterTableView->setFont(small);
    // The row number goes to m_state at once, so code that runs during the delay already works
    // with the new criterion; the costlier rebuild waits. The connection must follow setModel,
    // because Qt gives a view a new selection model with each model and a link to the old one
    // would go dead.
    connect(m_taskFilterTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        syncSelectedCriterion();
        m_criteriaSelection.schedule(SelectionDelayMsecs, [this] { criteriaSelectionDidChange(); });
    });
    connect(m_taskFilterTableView, &QAbstractItemView::doubleClicked, this,
            &QABTaskLocalController::critereDoubleActionActivated);
    left->addWidget(new QABPluginView(tasksText("Filter"), m_taskFilterTableView), 1);

    // Right pane: the middle split beside the page of the selected tasks.
    m_taskWebViewController = std::make_unique<QABTaskWebViewController>(this);
    m_mainView = new QTKSplitView;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    m_mainView->setVertical(true);
    m_mainView->resize(501, 528);
    m_middleSplitView = new QTKSplitView;
    m_middleSplitView->setObjectName(QStringLiteral("middleSplitView"));
    m_middleSplitView->setVertical(false);
    m_middleSplitView->setSmallMetalSplitter(true);
    m_middleSplitView->setDelegate(this);
    m_middleSplitView->addWidget(buildUpperPane());
    m_middleSplitView->addWidget(buildLowerPane());
    m_middleSplitView->setDirection(1); // the lower pane keeps its height
    m_middleSplitView->adjustTwoSubviewsWithFirstAndSecond(-1, 200);
    m_mainView->addWidget(m_middleSplitView);
    m_mainView->addWidget(m_taskWebViewController->taskView());
    m_mainView->setDirection(2); // the page keeps its width
    m_mainView->installEventFilter(this); // a period owed is applied when shown
    m_taskWebViewController->displayOwners({});
    // Needs m_taskTableView, which buildUpperPane has created by now.
    applyStripes();
}

QWidget *QABTaskLocalController::buildUpperPane()
{
    auto *upper = new QWidget;
    upper->resize(198, 328);
    auto *layout = new QVBoxLayout(upper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *box = new QGroupBox(Strings::localized("CW7Strings", QStringLiteral("Tasks")));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    // The model reaches the displayed tasks through this callback, so a change of that list in
    // m_state must be followed by a reload of the model. The written-out return type matters:
    // without it the lambda would return a copy of the list instead of a reference.
    m_taskTableModel = new TaskListTableModel([this]() -> const QList<QVKCalendarTodoPtr> & { return m_state.displayedTasks(); },
                                              this);
    m_taskTableView = new QTKTableView;
    m_taskTableView->setObjectName(QStringLiteral("taskTableView"));
    m_taskTableView->setModel(m_taskTableModel);
    m_taskTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_taskTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_taskTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_taskTableView->verticalHeader()->hide();
    RowHeight::apply(m_taskTableView, 17);
    m_taskTableView->horizontalHeader()->setStretchLastSection(true);
    m_taskTableView->setAccessibleName(Strings::localized("CW7Strings", QStringLiteral("Tasks")));
    m_taskTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view Qt reports the position in viewport coordinates, hence the mapping from
    // the viewport and not from the table. The menu is null until loadTaskLocalMenus has run, and
    // until then a right click does nothing.
    connect(m_taskTableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (m_popTaskMenu)
            m_popTaskMenu->popup(m_taskTableView->viewport()->mapToGlobal(position));
    });
    // Nothing about the selection is captured: taskSelectionDidChange reads it again when it runs,
    // so it works with the rows selected at that moment.
    connect(m_taskTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_taskSelection.schedule(SelectionDelayMsecs, [this] { taskSelectionDidChange(); }); });
    buildTaskTableColumns();
    boxLayout->addWidget(m_taskTableView);
    layout->addWidget(box, 1);

    // The button bar at the table's foot.
    auto *hbox = new QWidget;
    m_hbox = hbox;
    hbox->setFixedHeight(22);
    auto *bar = new QHBoxLayout(hbox);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->setSpacing(2);
    const auto imageButton = [hbox](const QString &toolTip) {
        auto *button = new QToolButton(hbox);
        button->setAutoRaise(true);
        button->setFixedSize(22, 22);
        button->setIconSize(QSize(18, 18));
        button->setToolTip(toolTip);
        button->setAccessibleName(toolTip);
        return button;
    };
    m_addTaskButton = imageButton(tasksText("Add Task"));
    m_addTaskButton->setObjectName(QStringLiteral("addTaskButton"));
    // The test is on the image name because the button itself is never disabled here. It holds
    // "AddDisabled" from the building of the pane until applicationIsStarting sets "AddMetal", so
    // clicks before that are dropped.
    connect(m_addTaskButton, &QToolButton::clicked, this, [this] {
        // The button stays inert while it looks disabled.
        if (!m_addImage.contains(QLatin1String("Disabled")))
            addTaskButtonActivated(m_addTaskButton);
    });
    m_removeTaskButton = imageButton(tasksText("Remove Task"));
    m_removeTaskButton->setObjectName(QStringLiteral("removeTaskButton"));
    setButtonLook(m_addTaskButton, &m_addImage, QStringLiteral("AddDisabled"));
    setButtonLook(m_removeTaskButton, &m_removeImage, QStringLiteral("RemoveDisabled"));
    // Unlike the add button, this one hands on each click whatever its look, so
    // removeTaskButtonActivated can also be called with no task selected.
    connect(m_removeTaskButton, &QToolButton::clicked, this, [this] { removeTaskButtonActivated(m_removeTaskButton); });
    m_actionsTaskButton = new QTKPopUpButton(true, hbox);
    m_actionsTaskButton->setObjectName(QStringLiteral("actionsTaskButton"));
    m_actionsTaskButton->setFixedSize(27, 20);
    m_actionsTaskButton->setToolTip(tasksText("Actions on Tasks(s)"));
    m_actionsTaskButton->setAccessibleName(tasksText("Actions on Tasks(s)"));
    m_actionsTaskButton->setImages(themedIcon(QStringLiteral("system-run"), QStringLiteral("ActionsMetal")),
                                   bundledIcon(QStringLiteral("ActionsDown")));
    m_searchFoundTextField = new QLabel(hbox);
    m_searchFoundTextField->setObjectName(QStringLiteral("searchFoundTextField"));
    m_searchFoundTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_searchFoundTextField->setTextInteractionFlags(Qt::NoTextInteraction);
    m_searchFoundTextField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(m_addTaskButton);
    bar->addWidget(m_removeTaskButton);
    bar->addWidget(m_actionsTaskButton);
    bar->addWidget(m_searchFoundTextField, 1);
    layout->addWidget(hbox);
    return upper;
}

QWidget *QABTaskLocalController::buildLowerPane()
{
    m_taskMiddleView = new QWidget;
    m_taskMiddleView->setObjectName(QStringLiteral("taskMiddleView"));
    auto *layout = new QVBoxLayout(m_taskMiddleView);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *border = new QFrame;
    border->setFrameShape(QFrame::StyledPanel);
    auto *borderLayout = new QVBoxLayout(border);
    borderLayout->setContentsMargins(0, 0, 0, 0);
    m_taskTabView = new QStackedWidget;
    m_taskTabView->setObjectName(QStringLiteral("taskTabView"));
    QWidget *attachments = m_attachmentController ? m_attachmentController->filesAttachmentView() : nullptr;
    // An empty widget stands in when there is no attachment pane, so that attachments stay page 0
    // and the notification frame page 1.
    m_taskTabView->addWidget(attachments ? attachments : new QWidget);
    m_taskTabView->widget(0)->setAccessibleName(tasksText("Attachments"));
    auto *notification = new QFrame;
    notification->setAccessibleName(tasksText("Notification"));
    m_taskTabView->addWidget(notification);
    borderLayout->addWidget(m_taskTabView);
    layout->addWidget(border);

    // The lower pages stay on the attachments: the bar is kept but not placed.
    m_navigBarView = new QTKNavigationBar(m_taskMiddleView);
    m_navigBarView->hide();
    m_navigBarView->addButtonWithTitleWithImageWithTargetWithAction(tasksText("File Attachments"), QIcon(), this,
                                                                    [this](QObject *sender) { attachmentButtonActivated(sender); });
    m_navigBarView->addButtonWithTitleWithImageWithTargetWithAction(tasksText("Communication"), QIcon(), this,
                                                                    [this](QObject *sender) { comButtonActivated(sender); });
    m_navigBarView->highlightButtonAtIndex(0);
    return m_taskMiddleView;
}

// The name alone decides the look: its start picks the symbol and its end the state.
// "RemoveDisabled" does not begin with "Add", so it gives the remove symbol, and its ending makes
// it grey. The name is also written to imageName, which the add button's click handler tests.
void QABTaskLocalController::setButtonLook(QToolButton *button, QString *imageName, const QString &name)
{
    // The buttons stay clickable; the look tells the state.
    *imageName = name;
    // Any name that does not start with "Add" is taken for the remove button.
    const bool add = name.startsWith(u"Add");
    const QIcon themed = themedIcon(add ? QStringLiteral("list-add") : QStringLiteral("list-remove"),
                                    add ? QStringLiteral("AddMetal") : QStringLiteral("RemoveMetal"));
    const bool disabled = name.endsWith(u"Disabled");
    // The button stays enabled, so Qt would not grey the icon by itself; a pixmap drawn in the
    // disabled mode is used as its normal icon instead.
    button->setIcon(disabled ? QIcon(themed.pixmap(18, QIcon::Disabled)) : themed);
    button->setProperty("imageName", name);
}

QWidget *QABTaskLocalController::mainView()
{
    return m_mainView;
}

// Stripes need both the preference set to exactly 1 and a stored colour of at least four numbers:
// red, green, blue and alpha as fractions, such as 0.9, 0.95, 1, 1 for a pale blue.
void QABTaskLocalController::applyStripes()
{
    QPalette palette = m_taskTableView->palette();
    const QVariantList color = defaults()->arrayForKey(QStringLiteral("TaskAlternateRowColor"));
    // The size test also protects the four at() calls below, which must not go past the end of a
    // short or missing list.
    if (defaults()->integerForKey(QStringLiteral("TaskAlternateRowButtonState")) == 1 && color.size() >= 4) {
        palette.setColor(QPalette::AlternateBase, QColor::fromRgbF(float(color.at(0).toDouble()), float(color.at(1).toDouble()),
                                                                   float(color.at(2).toDouble()), float(color.at(3).toDouble())));
        m_taskTableView->setAlternatingRowColors(true);
    } else {
        // Puts the alternate colour back to white, so that a colour set earlier does not linger in
        // the palette.
        palette.setColor(QPalette::AlternateBase, Qt::white);
        m_taskTableView->setAlternatingRowColors(false);
    }
    m_taskTableView->setPalette(palette);
}

// Changes the colour alone. It neither switches the stripes on nor stores anything, so the colour
// shows only while alternating rows are on, and a later applyStripes goes back to the stored one.
void QABTaskLocalController::setColorForTaskTableView(const QColor &color)
{
    QPalette palette = m_taskTableView->palette();
    palette.setColor(QPalette::AlternateBase, color);
    m_taskTableView->setPalette(palette);
    m_taskTableView->viewport()->update();
}

// "0" gives 11 point text in rows of 17, "1" gives 13 point in rows of 17, and anything else, an
// empty string included, gives 15 point in rows of 23. Text and row height have to change
// together, or larger letters would be cut off.
void QABTaskLocalController::setRowSizeForTaskTableView(const QString &size)
{
    int points = 15;
    int row = 23;
    if (size == u"0") {
        points = 11;
        row = 17;
    } else if (size == u"1") {
        points = 13;
        row = 17;
    }
    QFont font = m_taskTableView->font();
    font.setPointSize(points);
    m_taskTableView->setFont(font);
    RowHeight::apply(m_taskTableView, row);
}

// Limits the divider between the task table and the lower pane, using the split view's present
// height; for another split view the proposed position passes unchanged.
double QABTaskLocalController::splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView,
                                                                          double proposedPosition, int)
{
    if (splitView != m_middleSplitView)
        return proposedPosition;
    return TaskListRules::constrainedDividerPosition(proposedPosition, splitView->height());
}

// Start and stop.

void QABTaskLocalController::loadTaskLocalMenus()
{
    // The "TaskLocal" menus: the actions menu (also the table's context menu) with the
    // category menu inside.
    if (m_popTaskMenu)
        return;
    // Built once, and a second call returns above. The pull-down button is given this same pointer
    // at start, so the menu must not be replaced by a new one.
    m_popTaskMenu = new QMenu(tasksText("Actions"));
    m_popTaskMenu->setObjectName(QStringLiteral("popTaskMenu"));
    m_popTaskMenu->addAction(QString()); // the pull-down button's own title item, never shown
    // The action is a method name in text form. Renaming such a method means changing the text
    // here too, as the compiler cannot connect the two.
    const auto add = [this](const char *title, const char *action, const char *icon, QKeySequence::StandardKey key) {
        QFKMenuItem *item =
            QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(tasksText(title), action, this, QString(), m_popTaskMenu);
        if (icon)
            item->setIcon(QIcon::fromTheme(QLatin1String(icon)));
        // Shown only: the table answers the keys itself.
        if (key != QKeySequence::UnknownKey)
            item->setShortcut(key);
        item->setShortcutContext(Qt::WidgetShortcut);
        m_popTaskMenu->addAction(item);
    };
    add("New Task", "addTaskButtonActivated", "appointment-new", QKeySequence::UnknownKey);
    add("Edit Task", "edit", "document-edit", QKeySequence::UnknownKey);
    add("Open in Separate Window", "openInSeparateWindow", "window-new", QKeySequence::UnknownKey);
    add("Complete", "completeTask", "task-complete", QKeySequence::UnknownKey);
    m_categoryTaskMenu = new QMenu(tasksText("Category"), m_popTaskMenu);
    m_categoryTaskMenu->setObjectName(QStringLiteral("categoryTaskMenu"));
    m_popTaskMenu->addMenu(m_categoryTaskMenu);
    m_popTaskMenu->addSeparator();
    add("Copy", "copy", "edit-copy", QKeySequence::Copy);
    add("Cut", "cut", "edit-cut", QKeySequence::Cut);
    add("Paste", "paste", "edit-paste", QKeySequence::Paste);
    add("Delete", "delete", "edit-delete", QKeySequence::Delete);
    m_popTaskMenu->addSeparator();
    add("Print...", "print", "document-print", QKeySequence::UnknownKey);
    add("Send to Print Tray", "sendToPDActivated", nullptr, QKeySequence::UnknownKey);
    add("Send Notification E-mail", "sendTodoNotification", "mail-send", QKeySequence::UnknownKey);
    m_popTaskMenu->addSeparator();
    add("Import...", "import", "document-import", QKeySequence::UnknownKey);
    add("Export...", "export", "document-export", QKeySequence::UnknownKey);
    // Separators, the empty title item and the entry of the submenu are plain QAction objects, so
    // the cast skips them.
    const auto validate = [](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (auto *item = qobject_cast<QFKMenuItem *>(action))
                item->validate();
        }
    };
    connect(m_popTaskMenu, &QMenu::aboutToShow, this, [this, validate] { validate(m_popTaskMenu); });
    // The submenu is validated when it opens, apart from its parent. Its actions are read at that
    // moment, so the entries labelChanged has refilled are covered.
    connect(m_categoryTaskMenu, &QMenu::aboutToShow, this, [this, validate] { validate(m_categoryTaskMenu); });
}

// The order matters. The menus come before labelChanged, which fills the category menu only if it
// exists, and before setPopUpMenu. The stored date comes before the period, which is built around
// it, and the stored row comes last, as it is checked against the criteria rows then in the table.
void QABTaskLocalController::applicationIsStarting()
{
    QVKTodoPageCache::createHtmlCache();
    loadTaskLocalMenus();
    labelChanged();
    setButtonLook(m_addTaskButton, &m_addImage, QStringLiteral("AddMetal"));
    m_actionsTaskButton->setPopUpMenu(m_popTaskMenu);
    if (const std::optional<QDate> date = TaskListRules::lastDateFromStored(defaults()->objectForKey(QStringLiteral("TaskLastDate"))))
        m_localCalendarDate = *date;
    // Activating the mode leads to periodePopupButtonActivated, which puts m_localCalendarDate
    // into the calendar. A date restored after this line would miss that step.
    m_taskCalendarView->setActivateMode(TaskListRules::periodModeFromStored(defaults()->objectForKey(QStringLiteral("TaskPeriodeIndex"))));
    buildBadge();
    m_mainView->adjustTwoSubviewsWithFirstAndSecond(-1, LowerPageWidth);
    m_mainView->lockSplitter();
    // Row count and separator test are passed in because the rows can differ from those of the
    // last run. With no usable value the row selected so far stays.
    const std::optional<int> row = TaskListRules::filterRowFromStored(
        defaults()->objectForKey(QStringLiteral("TaskFilterIndex")), m_filterController->rowCount(),
        [this](int r) { return m_filterController->isSeparatorRow(r); });
    if (row)
        selectCriteriaRow(*row);
}

// Old completed tasks leave the store before saveAtQuit, so that the saved archive no longer holds
// them. The period is not written here, since periodePopupButtonActivated stores it at each
// change.
void QABTaskLocalController::applicationIsTerminating()
{
    QABTaskLocalModel *model = dataModel();
    QVKCalendarTodoManager *store = model->todoManager();
    if (store && defaults()->integerForKey(QStringLiteral("TaskDeleteActivate")) != 0) {
        // Counts back from today: with a period of 30 on 31 May the limit is 1 May. It is handed
        // to the search as text in the yyyyMMdd form.
        const QDate limit = Clock::now().date().addDays(-defaults()->integerForKey(QStringLiteral("TaskDeletePeriod")));
        sendOldTasksToTrash(store->findTodoBeforeDatePropertyAndValue(kQVKCompletedProperty, limit.toString(DayFormat)));
    }
    saveTaskTableLayout();
    defaults()->setObjectForKey(m_localCalendarDate.toString(DayFormat), QStringLiteral("TaskLastDate"));
    // With no row selected this stores -1; at the next start the value goes through
    // filterRowFromStored before it is used.
    defaults()->setIntegerForKey(selectedCriteriaRow(), QStringLiteral("TaskFilterIndex"));
    // The archive goes through the model, which never writes over a file it could not read;
    // it also copies the tasks into the calendar when "TaskSync" is on.
    model->saveAtQuit();
}

// Each completed task loses its reminders, goes to the trash and then leaves the store. Tray,
// trash and store are each optional. Without a trash the tasks are still removed, and then for
// good, which is why that case is logged.
void QABTaskLocalController::sendOldTasksToTrash(const QList<QVKCalendarTodoPtr> &tasks)
{
    if (auto *tray = ClassRegistry::find<TaskPrintTray>(ClassName::QABPDTaskController))
        tray->removeTasks(tasks);
    QVKCalendarTodoManager *store = dataModel()->todoManager();
    auto *trash = ClassRegistry::find<TaskTrash>(ClassName::QABTrashTaskController);
    int removed = 0;
    for (const QVKCalendarTodoPtr &task : tasks) {
        // The search goes by the completion date; this check also asks for the completed state, so
        // a task that has such a date but is not completed is kept.
        if (!task || !TaskListSets::isCompleted(*task))
            continue;
        // Done while the task is still in the store, so that no reminder stays registered for a
        // task that has left the list.
        for (const QVKCalendarReminderPtr &reminder : task->reminders())
            QVKCalendarReminderManager::sharedInstance()->removeReminder(reminder);
        // The trash gets the task before the store lets go of it, so it is not absent from both in
        // between.
        if (trash)
            trash->trashTask(task);
        if (store)
            store->removeTodo(task);
        ++removed;
    }
    // Written once after the loop instead of once per task.
    if (trash)
        trash->saveToDisk();
    else if (removed > 0)
        Log::line(QStringLiteral("QABTaskLocalController: %d old completed tasks deleted for good (no trash)"), removed);
}

// Ignores its argument: dataModel() answers with the shared model whatever is passed here.
void QABTaskLocalController::setDataModel(QObject *)
{
}

QABTaskLocalModel *QABTaskLocalController::dataModel() const
{
    return QABTaskLocalModel::sharedInstance();
}

// Badge, day counts, preferences, categories.

int QABTaskLocalController::numberOfTasksForCalendarDate(const QDate &date)
{
    // Only high-priority tasks are counted, as the rules define them for that day. Without a store
    // the answer is 0, which buildBadge treats as nothing to show.
    const QVKCalendarTodoManager *store = dataModel()->todoManager();
    return store ? TaskListRules::highPriorityCount(*store, date, startIsReference()) : 0;
}

int QABTaskLocalController::todayCount()
{
    return numberOfTasksForCalendarDate(Clock::now().date());
}

// A switched-off preference counts as 0, so "off" and "nothing today" both end in the plain window
// icon. With the badge on and three high-priority tasks today, the main window is given "3".
void QABTaskLocalController::buildBadge()
{
    const int count = defaults()->boolForKey(QStringLiteral("TaskBadge")) ? todayCount() : 0;
    if (count > 0) {
        if (MainWindowController *main = shell())
            main->displayBadgeWithNumber(QString::number(count));
        return;
    }
    // Decoded once and kept: every save comes back here.
    if (m_applicationIcon.isNull())
        m_applicationIcon = QIcon(
            QPixmap::fromImage(QFK::imageNamedInBundleForClass(QStringLiteral("Cardwell.icns"), QStringLiteral("QABApplication"))));
    QApplication::setWindowIcon(m_applicationIcon);
}

// With reload false the table is just repainted; with true the period is activated again, which
// rebuilds the sets.
void QABTaskLocalController::applyPreferences(bool reload)
{
    if (defaults()->boolForKey(QStringLiteral("TaskBadge"))) {
        if (const int count = todayCount(); count > 0) {
            if (MainWindowController *main = shell())
                main->displayBadgeWithNumber(QString::number(count));
        }
    } else {
        buildBadge();
    }
    m_taskTableView->viewport()->update();
    // Set before updateTasks, so that a week built there starts on the day now chosen.
    m_taskCalendarView->setWeekStartsOnMonday(QTKEnhancedCalendarView::weekStartsOnMondaySetting());
    if (reload) {
        updateTasks();
        m_taskCalendarView->redraw();
    }
}

// Runs at start and whenever the categories change. The criteria rows are redone in each case, the
// category menu only once loadTaskLocalMenus has created it.
void QABTaskLocalController::labelChanged()
{
    reloadCriteriaTable();
    m_taskTableView->viewport()->update();
    if (!m_categoryTaskMenu)
        return;
    // QMenu::clear deletes the actions the menu owns, so no pointer to a category item may be kept
    // across a call of labelChanged.
    m_categoryTaskMenu->clear();
    m_categoryTaskMenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        tasksText("No Category"), "markTaskWithLabelActivated", this, QString(), m_categoryTaskMenu));
    m_categoryTaskMenu->actions().constLast()->setIcon(bundledIcon(QStringLiteral("None")));
    if (CategoryService *service = categories()) {
        for (const QString &key : service->getTaskKeys()) {
            QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
                service->nameForKey(key), "markTaskWithLabelActivated", this, QString(), m_categoryTaskMenu);
            item->setIcon(QIcon(QPixmap::fromImage(service->imageForKey(key))));
            // The category items share one action name, so the key in the data is what tells them
            // apart; validateMenuItem passes it to the rules. "No Category" carries no data.
            item->setData(key);
            m_categoryTaskMenu->addAction(item);
        }
    }
    m_categoryTaskMenu->addSeparator();
    QObject *labels = ClassRegistry::sharedInstance(QLatin1String(ClassName::QABLabelController));
    // This entry is aimed at the label controller, unlike the others in this menu, which call this
    // object.
    m_categoryTaskMenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        tasksText("Edit Categories..."), "createNewCategory:", labels, QString(), m_categoryTaskMenu));
}

// Double clicks.

void QABTaskLocalController::critereDoubleActionActivated(const QModelIndex &index)
{
    // reloadCriteriaTable makes one table row for each criterion in the same order, so a table row
    // can be used as an index here. The bounds test covers a table that does not match the
    // criteria yet.
    const QList<TaskCriterion> &rows = m_state.criteria();
    if (!index.isValid() || index.row() >= rows.size() || rows.at(index.row()).kind != TaskCriterion::Kind::Contact)
        return;
    if (auto *windows = ClassRegistry::find<ContactWindowOpener>(ClassName::QABContactWindowController))
        windows->openInSeparateWindowWithContactId(rows.at(index.row()).key);
}

// The clicked week's date is kept before the mode changes, because activating the mode sets the
// calendar from m_localCalendarDate. In the other order the week shown would be built around the
// former date.
void QABTaskLocalController::weekDoubleActivated()
{
    m_localCalendarDate = m_taskCalendarView->calendarDateFromWeekDoubleClick();
    dataModel()->setLastCalendarDate(m_localCalendarDate.startOfDay());
    m_taskCalendarView->setActivateMode(QTKEnhancedCalendarView::WeekMode);
}

// Same order as for a week: first the date, then the mode that reads it.
void QABTaskLocalController::calendarDoubleActivated()
{
    m_localCalendarDate = m_taskCalendarView->calendarDateFromDoubleClick();
    dataModel()->setLastCalendarDate(m_localCalendarDate.startOfDay());
    m_taskCalendarView->setActivateMode(QTKEnhancedCalendarView::DayMode);
}

// Menu validation.

bool QABTaskLocalController::validateMenuItem(QFKMenuItem *item)
{
    if (!item)
        return false;
    // The selection is read as the menu item is validated, so the answer fits the tasks selected
    // at that time.
    const QList<QVKCalendarTodoPtr> selected = selectedObjects();
    QString key;
    // A category can be ticked for a single task only; with none or several selected the key stays
    // empty.
    if (selected.size() == 1) {
        CategoryService *service = categories();
        key = service ? service->linkForKey(selected.first()->uid()) : QString();
    }
    // The rules know the commands by their selector names.
    const QByteArray action = item->action().endsWith(':') ? item->action() : item->action() + ':';
    // Both spellings reach the rules alike: "edit" is passed as "edit:", while a name that already
    // ends in a colon is left as it is.
    const TaskListRules::MenuDecision decision =
        TaskListRules::validateMenuItem(action, item->data(), int(selected.size()), key);
    // An empty result means the command has no tick at all, so it is not made checkable. A result
    // of false does count: it clears a tick left from an earlier selection.
    if (decision.ticked) {
        item->setCheckable(true);
        item->setChecked(*decision.ticked);
    }
    return decision.enabled;
}

// Periods (the calendar's mode).

void QABTaskLocalController::periodePopupButtonActivated(const QString &mode)
{
    m_periodOwed.reset(); // whatever a save asked for, this period is now the one built
    QABTaskLocalModel *model = dataModel();
    // Three ways from here: an unknown mode only redraws the calendar, index 0 rebuilds the whole
    // list without a date, and the others set the date and mode first and rebuild for that period.
    const int index = TaskListRules::periodIndexOfMode(mode);
    if (index < 0) {
        m_taskCalendarView->redraw();
        return;
    }
    if (index == 0) {
        m_taskCalendarView->setCalendarEnabled(false);
        model->setTaskMode(0);
        // The model keeps its last date: it refuses an empty one.
        showCountLabel(QString());
        // The full rebuild is done here because calendarChanged returns at once in this mode.
        // setupAllTasks sets m_filterIndex, the new rows must be in the table before that index is
        // selected, and the search needs the selected row.
        setupAllTasks();
        reloadCriteriaTable();
        selectCriteriaRow(m_filterIndex);
        // Called directly although the row selection has scheduled the same work, so that the list
        // is right without waiting for the delay.
        setupSearchedTasks();
        showSearchInField();
        tickPeriodMenu(mode);
        // Stored at each switch, so the next start opens in the period last used.
        defaults()->setIntegerForKey(0, QStringLiteral("TaskPeriodeIndex"));
        reloadTaskTableViewWithSelection(false);
        m_taskCalendarView->redraw();
        return;
    }
    // Clears the month or week of the previous mode. setupTasks reads the period dates as well as
    // the day, and old ones would otherwise be taken for the new period.
    m_taskCalendarView->clearPeriodeCalendarDate();
    m_taskCalendarView->setCalendarDate(m_localCalendarDate);
    model->setTaskMode(index);
    model->setLastCalendarDate(m_localCalendarDate.startOfDay());
    showCountLabel(QString());
    // A day has no period to be filled by the calendar, so its list is rebuilt right here.
    if (mode == QTKEnhancedCalendarView::DayMode)
        calendarChanged();
    showSearchInField();
    tickPeriodMenu(mode);
    defaults()->setIntegerForKey(index, QStringLiteral("TaskPeriodeIndex"));
    m_taskCalendarView->redraw();
    // "Month" and "Week" are rebuilt on the calendar's notice, once it has filled the period.
}

// Activates the period again instead of rebuilding the sets itself. This relies on setActivateMode
// doing its work even when the mode stays the same. On the way periodePopupButtonActivated clears
// a period still owed.
void QABTaskLocalController::fullReload()
{
    if (!m_taskCalendarView)
        return;
    // Through the calendar, so that "Month" and "Week" get its notice and rebuild.
    m_taskCalendarView->setActivateMode(shownOrOwedPeriod());
}

void QABTaskLocalController::updateTasks()
{
    // Nothing to redraw before the view is loaded.
    if (!m_taskCalendarView)
        return;
    m_taskCalendarView->setActivateMode(shownOrOwedPeriod());
}

// This and the next three commands only switch the calendar's mode. Model, sets and table follow
// through the calendar's signal, so a switch made in the calendar itself takes the same path.
void QABTaskLocalController::allTasksActivated()
{
    m_taskCalendarView->setActivateMode(QTKEnhancedCalendarView::AllMode);
}

void QABTaskLocalController::monthTasksActivated()
{
    m_taskCalendarView->setActivateMode(QTKEnhancedCalendarView::MonthMode);
}

void QABTaskLocalController::weekTasksActivated()
{
    m_taskCalendarView->setActivateMode(QTKEnhancedCalendarView::WeekMode);
}

void QABTaskLocalController::dayTasksActivated()
{
    m_taskCalendarView->setActivateMode(QTKEnhancedCalendarView::DayMode);
}

// The mode goes first: activating it puts m_localCalendarDate into the calendar, which would
// overwrite today's date if that were set before.
void QABTaskLocalController::todayActivated()
{
    m_taskCalendarView->setActivateMode(QTKEnhancedCalendarView::DayMode);
    m_taskCalendarView->setCalendarDate(Clock::now().date());
}

bool QABTaskLocalController::isDayMode() const
{
    return m_taskCalendarView->activateMode() == QTKEnhancedCalendarView::DayMode;
}

// This is the calendar's own day. It can differ from m_localCalendarDate, which in week mode may
// be taken from the period instead.
QDate QABTaskLocalController::currentCalendarDate() const
{
    return m_taskCalendarView->calendarDate();
}

// The items are found by their translated titles, so a title in the menu bar has to match the text
// used here, apart from the mnemonic. Items with other titles are left alone.
void QABTaskLocalController::tickPeriodMenu(const QString &mode)
{
    // The "Task" menu of the main window's menu bar, when the menus are there.
    const QString taskTitle = tasksText("Task");
    // The position in this list is compared with periodIndexOfMode, so the order must stay the
    // same as there; "All Tasks" has to be 0.
    const QStringList titles{tasksText("All Tasks"), tasksText("Tasks per month"), tasksText("Tasks per week"),
                             tasksText("Tasks per day")};
    const int ticked = TaskListRules::periodIndexOfMode(mode);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<QMainWindow *>(top);
        // menuWidget() is asked first because QMainWindow::menuBar() creates an empty bar on a
        // window that has none.
        if (!window || !window->menuWidget())
            continue;
        for (QAction *menu : window->menuBar()->actions()) {
            if (!menu->menu() || withoutMnemonic(menu->text()) != taskTitle)
                continue;
            for (QAction *item : menu->menu()->actions()) {
                const int index = int(titles.indexOf(withoutMnemonic(item->text())));
                if (index < 0)
                    continue;
                item->setCheckable(true);
                // Sets the tick on or off for each of the period items, which also clears the
                // former one. setChecked does not trigger the action, so no period command runs
                // from here.
                item->setChecked(index == ticked);
            }
        }
    }
}

// Rebuilds the list for the calendar's date or period. In the mode for all tasks the date does not
// limit the list, so there is nothing to do.
void QABTaskLocalController::calendarChanged()
{
    const QString mode = m_taskCalendarView->activateMode();
    if (mode == QTKEnhancedCalendarView::AllMode)
        return;
    // In week mode the date to keep is worked out from the period as well as the day. The result
    // goes to the model and becomes the date from which the next mode starts and which is saved at
    // quit.
    const QDate kept = TaskListSets::keptCalendarDate(mode == QTKEnhancedCalendarView::WeekMode,
                                                      m_taskCalendarView->periodeCalendarDate(),
                                                      m_taskCalendarView->calendarDate());
    dataModel()->setLastCalendarDate(kept.startOfDay());
    m_localCalendarDate = kept;
    // setupTasks still needs the old selected row, so it runs before the rows are replaced. It
    // leaves the row to select in m_filterIndex, and only after that selection can the search be
    // applied to the right criterion.
    setupTasks();
    reloadCriteriaTable();
    selectCriteriaRow(m_filterIndex);
    setupSearchedTasks();
    reloadTaskTableViewWithSelection(false);
}

// The three sets.

void QABTaskLocalController::syncSelectedCriterion()
{
    // m_state does not see the table, so the row has to be told to it before anything that depends
    // on the selected criterion. It is -1 when no row is selected.
    m_state.setSelectedRow(selectedCriteriaRow());
}

// The selected row is passed in first, as it belongs to the old criteria; m_filterIndex afterwards
// is a row of the new ones.
void QABTaskLocalController::setupTasks()
{
    syncSelectedCriterion();
    m_state.setupTasks(m_taskCalendarView->periodeCalendarDate(), m_taskCalendarView->calendarDate());
    m_filterIndex = m_state.filterIndex();
}

// The same steps as setupTasks, but without calendar dates.
void QABTaskLocalController::setupAllTasks()
{
    syncSelectedCriterion();
    m_state.setupAllTasks();
    m_filterIndex = m_state.filterIndex();
}

// Filters the current set by the selected criterion and its search text. With no row selected it
// returns early, and the displayed list and the count label stay as they were.
void QABTaskLocalController::setupSearchedTasks()
{
    syncSelectedCriterion();
    if (m_state.selectedRow() < 0)
        return;
    m_state.setupSearchedTasks();
    showCountLabel(m_state.countLabel());
}

// Turns the criteria of m_state into table rows, one for one and in the same order. Separators get
// a row as well, since selection and double click use the row number as an index into the
// criteria.
void QABTaskLocalController::reloadCriteriaTable()
{
    CategoryService *service = categories();
    QList<QABTaskFilterRow> rows;
    rows.reserve(m_state.criteria().size());
    for (const TaskCriterion &criterion : m_state.criteria()) {
        QABTaskFilterRow row;
        row.count = criterion.count;
        switch (criterion.kind) {
        case TaskCriterion::Kind::AllTasks:
            row.name = tasksText("All Tasks");
            break;
        case TaskCriterion::Kind::Uncompleted:
            row.name = tasksText("Uncompleted Tasks");
            break;
        case TaskCriterion::Kind::Completed:
            row.name = tasksText("Completed Tasks");
            break;
        case TaskCriterion::Kind::Separator:
            row.kind = QABTaskFilterRow::Kind::Separator;
            break;
        case TaskCriterion::Kind::Category:
            row.kind = QABTaskFilterRow::Kind::Category;
            // Without a category service the bare key serves as the name and the colour is
            // invalid.
            row.name = service ? service->nameForKey(criterion.key) : criterion.key;
            row.color = service ? service->colorForKey(criterion.key) : QColor();
            break;
        case TaskCriterion::Kind::Contact:
            row.kind = QABTaskFilterRow::Kind::Contact;
            row.name = criterion.person ? criterion.person->displayName() : QString();
            break;
        }
        rows.append(row);
    }
    // Read before setRows, because replacing the rows can drop the selection.
    const int selected = selectedCriteriaRow();
    // Keeps setRows and selectRow from reporting a selection change, which would schedule the
    // criteria handler for what is only a redraw. Callers that want the handler to run use
    // selectCriteriaRow afterwards.
    const QSignalBlocker quiet(m_taskFilterTableView->selectionModel());
    m_filterController->setRows(rows);
    // Names and counts change in place when only the categories changed: keep the row.
    if (selected >= 0 && selected < rows.size() && !m_filterController->isSeparatorRow(selected))
        m_taskFilterTableView->selectRow(selected);
}

// A row out of range or on a separator falls back to the first: 7 in a table of five rows gives 0.
// With an empty table nothing is selected.
void QABTaskLocalController::selectCriteriaRow(int row)
{
    if (row < 0 || row >= m_filterController->rowCount() || m_filterController->isSeparatorRow(row))
        row = 0;
    if (m_filterController->rowCount() == 0)
        return;
    if (selectedCriteriaRow() == row) {
        // Still the same row, but over new rows: hand it on as a change.
        syncSelectedCriterion();
        // Qt sends no selectionChanged for a row that is already selected, so the handler has to
        // be scheduled by hand.
        m_criteriaSelection.schedule(SelectionDelayMsecs, [this] { criteriaSelectionDidChange(); });
        return;
    }
    // The selection change this causes does the rest: the handler connected in setupInterface
    // informs m_state and schedules the rebuild.
    m_taskFilterTableView->selectRow(row);
}

// The table allows a single selected row, so the first is the only one.
int QABTaskLocalController::selectedCriteriaRow() const
{
    const QModelIndexList rows = m_taskFilterTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Search.

QString QABTaskLocalController::searchTextFieldPlaceHolderString()
{
    return tasksText("Search Tasks");
}

// m_state answers for the row it was last told, so the present one is passed in first.
QString QABTaskLocalController::lastResearch()
{
    syncSelectedCriterion();
    return m_state.lastResearch();
}

// Applies the typed text to the selected criterion. A sender that is not a line edit counts as an
// empty text, which ends the search.
void QABTaskLocalController::searchActivated(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    syncSelectedCriterion();
    m_state.setSearchText(field ? field->text() : QString());
    // The selection is kept as tasks, not as row numbers, because filtering moves tasks to other
    // rows.
    m_selectedTasks = selectedObjects();
    setupSearchedTasks();
    reloadTaskTableViewWithSelection(false);
    selectTasks(m_selectedTasks, true);
    // Shows the tasks that were selected before the search, whether or not the filtered list still
    // contains them.
    m_taskWebViewController->displayOwners(m_selectedTasks);
}

// Puts the search text of the current criterion into the field of the main window. If that window
// exists, the list must be inside it and not hidden there; isVisibleTo leaves out whether the
// window itself is on screen, so a hidden window does not stop the update.
void QABTaskLocalController::showSearchInField()
{
    MainWindowController *main = shell();
    if (!main)
        return;
    // A list not on screen leaves the shared field alone.
    if (const QWidget *window = main->mainWindow();
        window && !(m_mainView && window->isAncestorOf(m_mainView) && m_mainView->isVisibleTo(window)))
        return;
    main->tintin(lastResearch());
}

void QABTaskLocalController::showCountLabel(const QString &text)
{
    m_searchFoundTextField->setText(text);
}

// The task table and the selection handling.

QList<QVKCalendarTodoPtr> QABTaskLocalController::selectedObjects() const
{
    // A row for which the model has no task is left out, so the result holds no null but can be
    // shorter than the selection.
    QList<QVKCalendarTodoPtr> tasks;
    for (int row : m_taskTableView->selectedRowNumbers()) {
        if (QVKCalendarTodoPtr task = m_taskTableModel->taskAtRow(row))
            tasks.append(task);
    }
    return tasks;
}

void QABTaskLocalController::reloadTaskTableView()
{
    m_taskTableModel->reload();
}

// True while one of the two delayed handlers is still to run. Until then the list, the count label
// and the attachments may not match the selected rows.
bool QABTaskLocalController::selectionHandlingPending() const
{
    return m_criteriaSelection.isPending() || m_taskSelection.isPending();
}

// Runs after the delay, once m_state knows the new row. The search field is refreshed because the
// text belongs to the criterion, and the page is emptied because the tasks it showed may not be in
// the new list.
void QABTaskLocalController::criteriaSelectionDidChange()
{
    setupSearchedTasks();
    showSearchInField();
    m_taskWebViewController->displayOwners({});
    reloadTaskTableViewWithSelection(false);
}

// Brings the count label, the attachments and the look of the remove button in line with the
// selection as it is now.
void QABTaskLocalController::taskSelectionDidChange()
{
    syncSelectedCriterion();
    const QList<QVKCalendarTodoPtr> selected = selectedObjects();
    const bool searching = !m_state.lastResearch().isEmpty();
    showCountLabel(TaskListRules::selectionLabel(int(m_state.displayedTasks().size()), int(selected.size()), searching));
    // Attachments belong to one task: with none or several selected the pane gets an empty owner,
    // so it does not go on showing the previous task.
    if (m_attachmentController)
        m_attachmentController->setOwner(selected.size() == 1 ? AttachmentOwner(selected.first()) : AttachmentOwner());
    setButtonLook(m_removeTaskButton, &m_removeImage,
                  selected.isEmpty() ? QStringLiteral("RemoveDisabled") : QStringLiteral("RemoveMetal"));
    if (selected.size() > 1)
        m_taskWebViewController->displayOwners(m_state.displayedTasks());
    else
        m_taskWebViewController->displayOwners(selected);
}

// Pages.

QUrl QABTaskLocalController::emptyTaskPage()
{
    return QVKTodoPageCache::emptyTodoURL();
}

QUrl QABTaskLocalController::manyTaskPage()
{
    return QVKTodoPageCache::manyTodoURL();
}

// A null task gives the empty page and not an error. The result is an Expected, so the caller has
// to check for a failure before using the address.
Expected<QUrl> QABTaskLocalController::pageForTask(const QVKCalendarTodoPtr &task)
{
    return task ? QVKTodoPageCache::shownPageURL(*task, QVKTodoDisplayPage::Ordinary) : QVKTodoPageCache::emptyTodoURL();
}

// Returns the page as HTML text, not as an address like the three methods above, so the reason can
// be shown without a page file.
QString QABTaskLocalController::unshownTaskPage(const QString &reason)
{
    return QVKTodoPageCache::unshownPageHtml(reason);
}
