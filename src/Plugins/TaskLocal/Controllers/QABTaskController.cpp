/*
 * Builds the tasks page, starts and stops the task sources, and reads and writes the task
 * preferences. Start runs in a fixed order: page cache, reminder delegate, store observers,
 * loading of the store, preference pane, then the task sources. Searching goes to the source whose
 * main page is shown, while menu and period commands go to the source selected in the list. Pages
 * are identified by class name, so a selected page leads back to its controller through the
 * registry. The preference handlers share the widgets in m_pane, which ensurePane() has to load
 * before they are touched.
 */
#include "Plugins/TaskLocal/Controllers/QABTaskController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskCompletion.h"
#include "Plugins/TaskLocal/Models/TaskStartupLoad.h"
#include "Plugins/TaskLocal/Views/QABMainTaskView.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"
#include "Platform/StringTables.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>

CW_REGISTER_SHARED_CLASS(QABTaskController, TaskModeController, ModeController, ApplicationLifecycle, MenuValidation,
                         QABPreferencesProtocol);

namespace {

const QString SplitPositionKey = QStringLiteral("2.1_TaskHorizSplitViewPosition");
// Used together with MainPagesX: 236 - 227 = 9 is the gap the constructor leaves beside the left
// column. Changing only one of them changes that gap.
constexpr int LeftPaneWidth = 227;
constexpr int MainPagesX = 236; // where the main pages start

} // namespace

// The constructor runs while the lock is held and QMutex is not recursive, so nothing it calls may
// come back here on the same thread, or that thread would wait for itself. It also builds widgets,
// so the first call belongs on the GUI thread once the QApplication exists.
QABTaskController *QABTaskController::sharedInstance()
{
    static QMutex mutex;
    static QABTaskController *instance = nullptr;
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABTaskController; // never destroyed
    return instance;
}

QABTaskController::QABTaskController()
{
    // A folder that cannot be made is only logged; the page is built all the same.
    if (const Status made = AtomicFile::makeFolder(Paths::dataFolder()); !made)
        Log::line(QStringLiteral("QABTaskController: %@"), made.error());

    m_taskMainView = new QABMainTaskView;
    m_taskMainView->resize(737, 528);
    auto *layout = new QHBoxLayout(m_taskMainView);
    layout->setContentsMargins(0, 0, 0, 0);
    // At the initial width of 737 the left column takes 227 and the gap 9, which leaves 737 - 236
    // = 501 for the main pages.
    layout->setSpacing(MainPagesX - LeftPaneWidth);

    m_horizSplitView = new QTKSplitView(m_taskMainView);
    m_horizSplitView->setVertical(false);
    m_horizSplitView->setSmallMetalSplitter(true);
    m_horizSplitView->setDirection(0);
    // Set before any pane is added or sized, so that the size limit given by
    // splitViewConstrainMaxCoordinateOfSubviewAt() can be asked for from the start.
    m_horizSplitView->setDelegate(this);
    auto *sourceList = ClassRegistry::find<SourceList>(ClassName::QABTaskPluginController);
    QWidget *sourceView = sourceList ? sourceList->pluginView() : nullptr;
    // An empty widget stands in when there is no source list. The filter pages therefore remain
    // the second pane, and index 0, whose size is stored at quit, remains the source list's place.
    m_horizSplitView->addWidget(sourceView ? sourceView : new QWidget);
    m_filterTabView = new PageStack;
    m_filterTabView->setObjectName(QStringLiteral("filterTabView"));
    m_horizSplitView->addWidget(m_filterTabView);
    // 142 is the starting size of the source list. It holds until applicationIsStarting() finds a
    // stored divider position.
    m_horizSplitView->adjustTwoSubviewsWithFirstAndSecond(142, -1);

    m_mainTabView = new PageStack(m_taskMainView);
    m_mainTabView->setObjectName(QStringLiteral("mainTabView"));
    // The left column keeps its width whatever its panes ask for.
    auto *leftColumn = new QWidget(m_taskMainView);
    leftColumn->setFixedWidth(LeftPaneWidth);
    auto *leftLayout = new QHBoxLayout(leftColumn);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_horizSplitView);
    layout->addWidget(leftColumn);
    // The stretch factor gives all extra window width to the main pages, as the left column is
    // fixed.
    layout->addWidget(m_mainTabView, 1);
}

QABTaskController::~QABTaskController() = default;

QWidget *QABTaskController::taskMainView()
{
    return m_taskMainView;
}

// The cache has to exist before mainSetup(), because the load there runs with the page writer
// already installed as a store observer.
void QABTaskController::awakeFromNib()
{
    QVKTodoPageCache::createHtmlCache();
    mainSetup();
    ensurePane();
}

void QABTaskController::mainSetup()
{
    // First: reading the store arms the reminders, which fire to this delegate.
    if (QObject *reminders = ClassRegistry::sharedInstance(QLatin1String(ClassName::QABReminderController)))
        QVKCalendarReminderManager::sharedInstance()->setDelegate(reminders);
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    // The model receives the addresses of two members of this object. They stay valid because the
    // shared instance is never destroyed; a shorter-lived controller would have to take them back
    // first.
    model->setStoreObservers({&m_reminderArming, &m_pageWriter});

    TaskStartupLoad::tellUser(TaskStartupLoad::run(*model, Paths::dataFolder()));
    model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
    if (auto *sourceList = ClassRegistry::find<SourceList>(ClassName::QABTaskPluginController))
        sourceList->loadOutlineViewWithLocalPluginNode();
}

// The type of the stored period tells a first launch from a later one. On a first launch
// defaultsActivated() fills the pane and saves it, which stores the period as the string "7"; the
// next start finds a string and goes through loadPreferences() instead.
void QABTaskController::applicationIsStarting()
{
    // Cleaning comes before awakeFromNib() creates the cache and loads the store, so pages from an
    // earlier run go and those written during this load stay.
    QVKTodoPageCache::cleanHtmlCache();
    awakeFromNib();
    // No period yet marks the first launch.
    if (defaults()->objectForKey(QStringLiteral("TaskDeletePeriod")).typeId() == QMetaType::QString)
        loadPreferences();
    else
        defaultsActivated(nullptr);
    // The sources start only now, with the store read and the preferences in place.
    for (ApplicationLifecycle *source : ClassRegistry::all<ApplicationLifecycle>(
             {ClassName::QABTaskLocalController, ClassName::QABIpodTaskController, ClassName::QABPDTaskController,
              ClassName::QABTrashTaskController}))
        source->applicationIsStarting();
    // The position is stored only after the user has moved the divider. Until then there is no
    // value and the constructor's 142 remains.
    if (defaults()->objectForKey(SplitPositionKey).isValid()) {
        m_horizSplitView->adjustTwoSubviewsWithFirstAndSecond(defaults()->doubleForKey(SplitPositionKey), -1);
        m_horizSplitView->lockSplitter();
    }
    // Posted last, so that whoever listens finds the sources started and the divider placed.
    NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABTaskNodeChangedNotification), this);
}

// The sources are told first, while the store's file batch and the page cache are still in use;
// only then is the batch finished and the cache cleaned.
void QABTaskController::applicationIsTerminating()
{
    for (ApplicationLifecycle *source : ClassRegistry::all<ApplicationLifecycle>(
             {ClassName::QABTaskLocalController, ClassName::QABTaskComboBoxDelegate, ClassName::QABPDTaskController,
              ClassName::QABIpodTaskController, ClassName::QABTrashTaskController}))
        source->applicationIsTerminating();
    // The quit waits for no file that follows the tasks: the pages go with their cache, and the
    // metadata files still pending are left to the next start, which the mark tells to check.
    QVKTaskFileBatch::sharedInstance()->finishForQuit();
    QVKTodoPageCache::cleanHtmlCache();
    // Kept until the user moves the divider: a start that could not show it loses nothing.
    if (m_horizSplitView->movedByUser())
        defaults()->setDoubleForKey(m_horizSplitView->sizeOfSubviewAt(0), SplitPositionKey);
    // Comes after the last write, so the divider position is part of what is flushed.
    defaults()->synchronize();
}

void QABTaskController::lockSplitViews()
{
    m_horizSplitView->lockSplitter();
}

void QABTaskController::unlockSplitViews()
{
    m_horizSplitView->unlockSplitter();
}

// The proposed maximum is not consulted: the limit is 236 whatever the height of the window.
double QABTaskController::splitViewConstrainMaxCoordinateOfSubviewAt(QTKSplitView *, double, int)
{
    return MaximumSourceListHeight;
}

// Shows the pages of a source, given its controller. Both page stacks use the controller's class
// name as identifier, and the registry is asked by that same name. A null controller, or one not
// registered as a task source, leaves the current pages as they are.
void QABTaskController::displayWithController(QObject *controller)
{
    if (!controller)
        return;
    const QString name = QString::fromLatin1(controller->metaObject()->className());
    auto *source = ClassRegistry::find<TaskSourceController>(name);
    if (!source)
        return;
    // The views are asked for on the first display only. Later calls find the page by its
    // identifier and just select it, so the state of the view survives switching between sources.
    if (m_filterTabView->indexOfIdentifier(name) < 0)
        m_filterTabView->addPageWithIdentifier(name, source->filterView());
    m_filterTabView->selectPageWithIdentifier(name);
    if (m_mainTabView->indexOfIdentifier(name) < 0)
        m_mainTabView->addPageWithIdentifier(name, source->mainView());
    m_mainTabView->selectPageWithIdentifier(name);
    // Has to follow the selection, since reloadTaskView() works from the identifier of the
    // selected main page.
    reloadTaskView();
}

void QABTaskController::reloadTaskView()
{
    auto *source = ClassRegistry::find<TaskSourceController>(m_mainTabView->selectedIdentifier());
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    // The field is looked up only when both the source and the shell exist; otherwise the search
    // field is left alone.
    if (QLineEdit *field = source && shell ? shell->searchTextField() : nullptr) {
        field->setPlaceholderText(source->searchTextFieldPlaceHolderString());
        field->setEnabled(source->isSearchable());
        // The search field is shared by the sources, so each source keeps its own last search and
        // gets it back when its page is shown.
        field->setText(source->lastResearch());
        field->update();
    }
    m_horizSplitView->unlockSplitter();
}

// Goes by the page shown, not by the node selected in the source list, so that the search works on
// the tasks the user sees.
void QABTaskController::searchActivated(QObject *sender)
{
    if (auto *source = ClassRegistry::find<TaskSearchTarget>(m_mainTabView->selectedIdentifier()))
        source->searchActivated(sender);
}

// Reads the controller's class name from the data of the selected node. Without a source list or a
// selection the result is empty, which is why the callers test the source they get before using
// it.
QString QABTaskController::selectedSourceName() const
{
    auto *sourceList = ClassRegistry::find<SourceList>(ClassName::QABTaskPluginController);
    const QFKNodePtr node = sourceList ? sourceList->selectedNode() : nullptr;
    return node ? node->nodeData().value(QLatin1String(SourceNodeKey::Controller)).toString() : QString();
}

// Without a source that validates menus the answer is false, so the item is not offered.
bool QABTaskController::validateMenuItem(QFKMenuItem *item)
{
    auto *source = ClassRegistry::find<MenuValidation>(selectedSourceName());
    return source && source->validateMenuItem(item);
}

// This command and the four below share one route: the selected source is looked up by its period
// interface, and a source that lacks it ignores the command.
void QABTaskController::todayActivated(QObject *)
{
    if (auto *source = ClassRegistry::find<TaskPeriodCommands>(selectedSourceName()))
        source->todayActivated();
}

void QABTaskController::allTasksActivated()
{
    if (auto *source = ClassRegistry::find<TaskPeriodCommands>(selectedSourceName()))
        source->allTasksActivated();
}

void QABTaskController::monthTasksActivated()
{
    if (auto *source = ClassRegistry::find<TaskPeriodCommands>(selectedSourceName()))
        source->monthTasksActivated();
}

void QABTaskController::weekTasksActivated()
{
    if (auto *source = ClassRegistry::find<TaskPeriodCommands>(selectedSourceName()))
        source->weekTasksActivated();
}

void QABTaskController::dayTasksActivated()
{
    if (auto *source = ClassRegistry::find<TaskPeriodCommands>(selectedSourceName()))
        source->dayTasksActivated();
}

// Works on the local store whichever source is selected. An unknown identifier, or a store that is
// not there, leaves everything unchanged.
void QABTaskController::completeTaskWithUID(const QString &uid)
{
    QVKCalendarTodoManager *store = QABTaskLocalModel::sharedInstance()->todoManager();
    const QVKCalendarTodoPtr task = store ? store->findTodoWithId(uid) : nullptr;
    if (!task)
        return;
    TaskCompletion::complete(task);
    // Completing changes only the task in memory; the local list controller is the one that saves
    // it.
    if (auto *list = ClassRegistry::find<TaskListController>(ClassName::QABTaskLocalController))
        list->saveOnlyEditedTask(task);
}

// The Tasks pane.

void QABTaskController::ensurePane()
{
    // m_prefView is a QPointer, so it becomes null if the window that took the pane destroys it.
    // The next call then loads and connects a new pane rather than using dead widgets.
    if (m_prefView)
        return;
    m_pane = TaskPane::load();
    m_prefView = m_pane.taskPrefView;
    const TaskPane &p = m_pane;
    // The clicked signals come from the user and not from setChecked(), so loadPreferences() and
    // defaultsActivated() can set the boxes without running these handlers.
    connect(p.taskPrefDeleteButton, &QCheckBox::clicked, this, [this] { prefTaskDeleteButtonActivated(m_pane.taskPrefDeleteButton); });
    connect(p.taskPrefStripButton, &QCheckBox::clicked, this, [this] { prefTaskStripButtonActivated(m_pane.taskPrefStripButton); });
    connect(p.taskPrefSyncButton, &QCheckBox::clicked, this, [this] { prefTaskSyncButtonActivated(m_pane.taskPrefSyncButton); });
    connect(p.taskPrefCalendarAddToICalButton, &QPushButton::clicked, this,
            [this] { prefTaskSyncAddToICalActivated(m_pane.taskPrefCalendarAddToICalButton); });
    connect(p.filesMatrix, &QButtonGroup::idClicked, this, [this] { filesMatrixActivated(m_pane.filesMatrix); });
    // textChanged, unlike clicked, also fires when code calls setText(). Code that fills a field
    // without wanting the check has to hold a QSignalBlocker.
    connect(p.taskPrefDeleteTextField, &QLineEdit::textChanged, this, [this] { textDidChange(m_pane.taskPrefDeleteTextField); });
    connect(p.taskPrefCalendarTextField, &QLineEdit::textChanged, this,
            [this] { textDidChange(m_pane.taskPrefCalendarTextField); });
}

void QABTaskController::setupPreferences()
{
    ensurePane();
    prefIconbarItem = QPKIconbarPrefItem(QStringLiteral("TasksId"));
    prefIconbarItem.setCategoryName(tasksText("Tasks"));
    prefIconbarItem.setTitle(tasksText("Tasks"));
    prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("view-task"), QIcon(QStringLiteral(":/TaskLocal/Tasks.png"))));
}

QWidget *QABTaskController::preferencesClientView()
{
    ensurePane();
    return m_prefView;
}

void QABTaskController::beep()
{
    ++m_beepCount;
    QApplication::beep();
}

// In the days field only the characters 0 to 9 are kept: typing "1a2" leaves "12" and beeps.
// Nothing is stored here; prefTaskDeleteButtonActivated() writes the period.
void QABTaskController::textDidChange(QLineEdit *field)
{
    ensurePane();
    if (field == m_pane.taskPrefCalendarTextField) {
        calendarCheck();
        return;
    }
    if (field != m_pane.taskPrefDeleteTextField)
        return;
    const QString text = field->text();
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits != text) {
        const QSignalBlocker quiet(field); // the digits left need no second look
        field->setText(digits);
        beep();
    } else if (text.isEmpty()) {
        // An empty days field is announced by a beep but left empty, so that the user can type a
        // new number. It becomes "1" when the period is next stored.
        beep();
    }
}

// The first rule the name breaks gives the warning: empty, a character or beginning a file name
// cannot take, then a calendar file of that name already present. For "a/b" the second rule
// applies and the disk is not asked.
void QABTaskController::calendarCheck()
{
    const TaskPane &p = m_pane;
    const QString name = p.taskPrefCalendarTextField->text();
    QString warning;
    if (name.isEmpty())
        warning = tasksText("Please, enter a calendar name.");
    else if (name.contains(u'/') || name.startsWith(u'.') || name.contains(QChar(0)))
        warning = tasksText("A calendar name cannot hold \"/\" nor begin with \".\".");
    else if (QFileInfo::exists(Paths::calendarsFolder() + u'/' + name + QStringLiteral(".ics")))
        warning = tasksText("This calendar already exists, if you use it your data will be erased after each copy of tasks.");

    // One result drives the whole row: a warning disables the copy button and shows its icon, and
    // an empty one does the reverse.
    p.taskPrefCalendarAddToICalButton->setEnabled(warning.isEmpty());
    p.taskPrefCalendarWarningTextField->setText(warning);
    if (warning.isEmpty()) {
        p.taskPrefCalendarWarningView->clear();
        // A name that passes is stored at once, without waiting for savePreferences().
        defaults()->setObjectForKey(name, QStringLiteral("TaskSyncCalendar"));
    } else {
        p.taskPrefCalendarWarningView->setPixmap(
            QIcon::fromTheme(QStringLiteral("dialog-warning"), QIcon(QStringLiteral(":/TaskLocal/Caution.png"))).pixmap(16));
    }
}

// Stores both the switch and the period, and brings field and stored value into line: an empty
// field becomes "1" in both. loadPreferences() and savePreferences() call it for this effect as
// well as the click.
void QABTaskController::prefTaskDeleteButtonActivated(QObject *)
{
    ensurePane();
    const bool ticked = m_pane.taskPrefDeleteButton->isChecked();
    defaults()->setIntegerForKey(ticked ? 1 : 0, QStringLiteral("TaskDeleteActivate"));
    m_pane.taskPrefDeleteTextField->setEnabled(ticked);
    QString period = m_pane.taskPrefDeleteTextField->text();
    if (period.isEmpty())
        period = QStringLiteral("1");
    defaults()->setObjectForKey(period, QStringLiteral("TaskDeletePeriod"));
    // The period put back is the text just stored, so textDidChange() has nothing to check and
    // must not beep.
    const QSignalBlocker quiet(m_pane.taskPrefDeleteTextField);
    m_pane.taskPrefDeleteTextField->setText(period);
}

void QABTaskController::prefTaskStripButtonActivated(QObject *)
{
    ensurePane();
    defaults()->setBoolForKey(m_pane.taskPrefStripButton->isChecked(), QStringLiteral("TaskStripped"));
}

void QABTaskController::filesMatrixActivated(QObject *)
{
    ensurePane();
    defaults()->setIntegerForKey(m_pane.filesMatrix->checkedId() == 1 ? 1 : 0, QStringLiteral("DesktopSingleVCalFile"));
}

void QABTaskController::prefTaskSyncButtonActivated(QObject *)
{
    ensurePane();
    const bool ticked = m_pane.taskPrefSyncButton->isChecked();
    m_pane.taskPrefCalendarTextField->setEnabled(ticked);
    // With copying off, a warning about the calendar name would be beside the point, so it is
    // cleared and the name is not checked.
    if (!ticked) {
        m_pane.taskPrefCalendarWarningView->clear();
        m_pane.taskPrefCalendarWarningTextField->clear();
        return;
    }
    m_pane.taskPrefCalendarTextField->setFocus(Qt::OtherFocusReason);
    calendarCheck();
}

void QABTaskController::prefTaskSyncAddToICalActivated(QObject *)
{
    ensurePane();
    // No calendar program here is scripted, so none has to quit before the copy.
    if (const Status copied = QABTaskLocalModel::sharedInstance()->copyTaskToICal(); !copied) {
        Log::line(QStringLiteral("QABTaskController: the tasks could not be copied to the calendar: %@"), copied.error());
        Alert alert;
        alert.title = tasksText("The tasks could not be copied to the calendar.");
        alert.message = copied.error();
        alert.begin(m_prefView ? m_prefView->window() : nullptr);
    } else {
        Desktop::openDocument(QABTaskLocalModel::calendarCopyPath(), this,
                              Alert::failureTeller(m_prefView, tasksText("The calendar could not be opened.")));
    }
    m_pane.taskPrefCalendarAddToICalButton->setEnabled(false);
    // Checks the name again after the copy. If a calendar file of that name now exists, the
    // warning appears and the button stays disabled; if the name is still free, for instance after
    // a failure, the button is enabled again.
    calendarCheck();
}

// Fills the pane from the stored settings. Handlers whose effects are needed, such as enabling the
// days field, are called by hand, because setting a checkbox in code does not emit clicked.
void QABTaskController::loadPreferences()
{
    ensurePane();
    const TaskPane &p = m_pane;
    p.taskPrefBadgeButton->setChecked(defaults()->boolForKey(QLatin1String("TaskBadge")));
    p.taskPrefColorWithLabelButton->setChecked(defaults()->boolForKey(QLatin1String("ColorWithLabel")));
    p.taskPrefWeekStartOnMondayButton->setChecked(QTKEnhancedCalendarView::weekStartsOnMondaySetting());
    p.taskPrefDeleteButton->setChecked(defaults()->boolForKey(QLatin1String("TaskDeleteActivate")));
    p.taskPrefDeleteTextField->setText(defaults()->stringForKey(QStringLiteral("TaskDeletePeriod")));
    const QString calendar = defaults()->stringForKey(QStringLiteral("TaskSyncCalendar"));
    if (!calendar.isEmpty()) {
        // The signal is held back so that the check runs once, by the explicit call below, and not
        // a second time through textChanged.
        const QSignalBlocker quiet(p.taskPrefCalendarTextField);
        p.taskPrefCalendarTextField->setText(calendar);
        calendarCheck();
    }
    const bool sync = defaults()->boolForKey(QLatin1String("TaskSync"));
    p.taskPrefSyncButton->setChecked(sync);
    p.taskPrefCalendarTextField->setEnabled(sync);
    if (sync) {
        calendarCheck();
    } else {
        p.taskPrefCalendarWarningView->clear();
        p.taskPrefCalendarWarningTextField->clear();
    }
    // A stored value other than 1 selects button 0, and a missing button is passed over.
    if (QAbstractButton *column = p.filesMatrix->button(defaults()->integerForKey(QStringLiteral("DesktopSingleVCalFile")) == 1 ? 1 : 0))
        column->setChecked(true);
    // Enables the days field to match its checkbox, and replaces an empty stored period by "1".
    prefTaskDeleteButtonActivated(p.taskPrefDeleteButton);
    p.taskPrefStripButton->setChecked(defaults()->boolForKey(QLatin1String("TaskStripped")));
    p.taskPrefWarningDateRefPopupButton->setCurrentIndex(defaults()->integerForKey(QStringLiteral("WarningDateRef")) == 1 ? 1 : 0);
}

// Writes the pane to the settings, flushes them, and then tells the controllers that show tasks.
// The strip and file choices are absent here because their handlers store them on each click.
void QABTaskController::savePreferences()
{
    ensurePane();
    const TaskPane &p = m_pane;
    // Runs first so that an empty days field has been turned into "1" before the settings are
    // flushed.
    prefTaskDeleteButtonActivated(p.taskPrefDeleteButton);
    defaults()->setBoolForKey(p.taskPrefBadgeButton->isChecked(), QStringLiteral("TaskBadge"));
    defaults()->setBoolForKey(p.taskPrefColorWithLabelButton->isChecked(), QStringLiteral("ColorWithLabel"));
    // Becomes true only for a new week start or warning reference. The clients are called either
    // way and receive this flag, so a changed badge setting alone reaches them with false.
    bool changed = false;
    const QString weekKey = QStringLiteral("WeekStartsOnMonday");
    // Compared before writing, because the old value is the only sign that the choice has changed.
    if (defaults()->boolForKey(weekKey) != p.taskPrefWeekStartOnMondayButton->isChecked()) {
        defaults()->setBoolForKey(p.taskPrefWeekStartOnMondayButton->isChecked(), weekKey);
        changed = true;
    }
    defaults()->setBoolForKey(p.taskPrefSyncButton->isChecked(), QStringLiteral("TaskSync"));
    defaults()->setObjectForKey(p.taskPrefCalendarTextField->text(), QStringLiteral("TaskSyncCalendar"));
    const QString warningKey = QStringLiteral("WarningDateRef");
    const int warning = p.taskPrefWarningDateRefPopupButton->currentIndex();
    if (defaults()->integerForKey(warningKey) != warning) {
        defaults()->setIntegerForKey(warning, warningKey);
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABWarningRefDateChanged), this);
        changed = true;
    }
    defaults()->synchronize();
    for (TaskPreferencesClient *client : ClassRegistry::all<TaskPreferencesClient>(
             {ClassName::QABTaskLocalController, ClassName::QABTaskForContactController, ClassName::QABIpodTaskController}))
        client->applyPreferences(changed);
}

// Fills the pane with the standard choices and saves them at once. It serves the first launch as
// well as the user's request.
void QABTaskController::defaultsActivated(QObject *)
{
    ensurePane();
    const TaskPane &p = m_pane;
    p.taskPrefBadgeButton->setChecked(true);
    p.taskPrefColorWithLabelButton->setChecked(true);
    p.taskPrefWeekStartOnMondayButton->setChecked(QTKEnhancedCalendarView::localeWeekStartsOnMonday());
    p.taskPrefDeleteButton->setChecked(false);
    p.taskPrefDeleteTextField->setText(QStringLiteral("7"));
    p.taskPrefSyncButton->setChecked(false);
    {
        // Without the blocker the new text would start calendarCheck(), which could show a warning
        // although copying is switched off.
        const QSignalBlocker quiet(p.taskPrefCalendarTextField);
        p.taskPrefCalendarTextField->setText(tasksText("Cardwell Tasks"));
    }
    p.taskPrefCalendarWarningTextField->clear();
    p.taskPrefCalendarWarningView->clear();
    // Called by hand to disable the calendar field, since unticking the box in code does not run
    // its handler.
    prefTaskSyncButtonActivated(p.taskPrefSyncButton);
    p.taskPrefWarningDateRefPopupButton->setCurrentIndex(0);
    savePreferences();
}
