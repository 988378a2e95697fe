/*
 * Runs the tasks mode controller against recording fakes, with the real task store, reminder
 * manager, defaults and preferences pane behind it. The fakes are registered before the controller
 * is looked up, and one controller then serves the whole run. firstStart writes an archive and
 * starts the controller from it; the tests after it use that loaded task and the same pane, and
 * stop ends the run. Most checks compare the shared journal with an expected list, and the rest
 * read the pane's widgets, the defaults or files on disk.
 */
#include "TaskFakes.h"

#include "FakeClock.h"
#include "LogCapture.h"
#include "RecordingUrlOpener.h"
#include "TestMain.h"

#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Builds a time in the local zone, on the full hour and at midnight unless an hour is given.
QDateTime local(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    // A failing QVERIFY returns from this helper only. The calling test is marked as failed but
    // carries on with its next line.
    QVERIFY(widget->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/") + name));
}

} // namespace

class tst_QABTaskController : public QObject
{
    Q_OBJECT

    QABTaskController *controller = nullptr;
    // The fakes are members, not locals, because the registry is given their addresses and the
    // controller calls them throughout the run.
    FakeReminderController reminders;
    FakeTaskService sourceList{QStringLiteral("QABTaskPluginController")};
    FakeTaskList taskList;
    FakeShell shell;
    // Held by pointer, so a growing vector moves the pointers and not the fakes, and the
    // registered addresses stay good.
    std::vector<std::unique_ptr<FakeTaskService>> services;
    // Shared by two tests: firstStart stores it with task t1, and completeTaskWithUID arms it
    // again to see it removed.
    QVKCalendarReminderPtr reminder = std::make_shared<QVKCalendarReminder>();
    // Serves only as the identity under which the notification callbacks are added and later
    // removed.
    QObject observer;

    const TaskPane &pane() { return controller->pane(); }

private slots:
    void initTestCase()
    {
        // The types in angle brackets after the class are the interfaces it can be found by. A
        // lookup for an interface left out of its list would not be served by that registration.
        ClassRegistry::registerObject<FakeReminderController>(ClassName::QABReminderController, &reminders);
        ClassRegistry::registerObject<FakeTaskService, TaskSourceList, SourceList>(ClassName::QABTaskPluginController,
                                                                                   &sourceList);
        ClassRegistry::registerObject<FakeTaskList, TaskListController, TaskSourceController, ApplicationLifecycle,
                                      TaskPreferencesClient, TaskPeriodCommands, TaskSearchTarget, MenuValidation>(
            ClassName::QABTaskLocalController, &taskList);
        // The same object under a second name, with fewer interfaces. displayWithController is
        // handed this fake directly, and its page is then known as "FakeTaskList".
        ClassRegistry::registerObject<FakeTaskList, TaskSourceController, TaskSearchTarget>(QStringLiteral("FakeTaskList"),
                                                                                           &taskList);
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &shell);
        // These classes are reached only for starting, stopping and applying preferences, so one
        // fake class covers them and the name tells them apart.
        for (const char *name : {ClassName::QABIpodTaskController, ClassName::QABPDTaskController,
                                 ClassName::QABTrashTaskController, ClassName::QABTaskComboBoxDelegate,
                                 ClassName::QABTaskForContactController}) {
            services.push_back(std::make_unique<FakeTaskService>(QLatin1String(name)));
            ClassRegistry::registerObject<FakeTaskService, ApplicationLifecycle, TaskPreferencesClient>(
                QLatin1String(name), services.back().get());
        }
        for (const char *name : {QABTaskNodeChangedNotification, QABWarningRefDateChanged})
            NotificationCenter::defaultCenter()->addObserver(&observer, QLatin1String(name), nullptr,
                                                             [](const Notification &n) {
                                                                 // The suffix says that the notification carried an
                                                                 // object; it does not check which one.
                                                                 journal() << n.name + (n.object ? "(controller)" : "");
                                                             });
        // The registry answers with an interface pointer, and dynamic_cast crosses from there to
        // the concrete class. This comes after the registrations so that the fakes are in place
        // before the controller is first asked for.
        controller = dynamic_cast<QABTaskController *>(
            ClassRegistry::find<TaskModeController>(ClassName::QABTaskController));
        QVERIFY(controller);
        // Both interfaces must lead to one object, or the pane and the tasks mode would keep
        // separate state. The comparison goes through QObject because interface pointers into one
        // object can differ in address.
        QCOMPARE(static_cast<QObject *>(controller),
                 static_cast<QObject *>(dynamic_cast<QABTaskController *>(
                     ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABTaskController))));
    }

    // The callbacks must go before the observer does, since it is a member of this object.
    void cleanupTestCase() { NotificationCenter::defaultCenter()->removeObserver(&observer); }

    // Qt Test calls this before each test function and again before each data row, so an expected
    // list holds the calls of that one run.
    void init() { journal().clear(); }

    // The first start: the store is read after the scheduler has its delegate, the reminders of
    // open tasks are armed, the pane's defaults are written, then the sources start in order.
    void firstStart()
    {
        // The clock stands at 1 January and the reminder is due on 1 February at 9:00, so it is
        // still ahead and must get a timer.
        FakeClock clock(local(2026, 1, 1));
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(QStringLiteral("t1"), kQVKUIDProperty);
        reminder->setRunTimeCalendarDate(local(2026, 2, 1, 9));
        todo->addReminder(reminder);
        // A separate store writes the archive, so the task reaches the controller's model by way
        // of the file and not through memory.
        QVKCalendarTodoManager store;
        store.addTodo(todo);
        store.setArchivePath(QABTaskLocalModel::archivePath());
        QVERIFY(store.saveToArchive().ok());
        // Makes sure that the default values checked below are written during this start.
        QVERIFY(!defaults()->objectForKey("TaskDeletePeriod").isValid());

        // The pane has to exist before the start, whose preference defaults are checked in its
        // fields below.
        controller->setupPreferences();
        controller->applicationIsStarting();

        // Preferences are applied before any source starts, and the notification comes last, once
        // they are running. The task-for-contact controller gets preferences but no start, and the
        // combo box delegate appears only when stopping.
        QCOMPARE(journal(), (QStringList{
                                "QABTaskPluginController.loadOutlineViewWithLocalPluginNode",
                                "QABTaskLocalController.applyPreferences(YES)",
                                "QABTaskForContactController.applyPreferences(YES)",
                                "QABIpodTaskController.applyPreferences(YES)",
                                "QABTaskLocalController.applicationIsStarting",
                                "QABIpodTaskController.applicationIsStarting",
                                "QABPDTaskController.applicationIsStarting",
                                "QABTrashTaskController.applicationIsStarting",
                                "QABTaskNodeChangedNotification(controller)",
                            }));
        QCOMPARE(QVKCalendarReminderManager::sharedInstance()->delegate(), static_cast<QObject *>(&reminders));
        // The timer is found by the UID of the original reminder, so that UID must survive the
        // trip through the archive.
        QVERIFY(QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(reminder->reminderUID()));
        QVKCalendarTodoManager *loaded = QABTaskLocalModel::sharedInstance()->todoManager();
        QCOMPARE(loaded->todoArray().size(), 1);
        QCOMPARE(loaded->icsPath(), QABTaskLocalModel::calendarPath());
        QCOMPARE(loaded->archivePath(), QABTaskLocalModel::archivePath());
        QVERIFY(QFile::exists(QABTaskLocalModel::archivePath() + QStringLiteral(".backup")));

        // The period is kept as text, "7", while the switch beside it is a number, 0 for off.
        QCOMPARE(defaults()->stringForKey("TaskDeletePeriod"), QString("7"));
        QCOMPARE(defaults()->integerForKey("TaskDeleteActivate"), 0);
        for (const char *on : {"TaskBadge", "ColorWithLabel", "WeekStartsOnMonday"})
            QVERIFY2(defaults()->boolForKey(QLatin1String(on)), on);
        QVERIFY(!defaults()->boolForKey("TaskSync"));
        QCOMPARE(defaults()->stringForKey("TaskSyncCalendar"), QString("Cardwell Tasks"));
        // Both fields depend on a switch that is off after a first start: calendar sync for the
        // name, deletion for the days.
        QVERIFY(!pane().taskPrefCalendarTextField->isEnabled());
        QVERIFY(!pane().taskPrefDeleteTextField->isEnabled());
        QVERIFY(pane().taskPrefCalendarWarningTextField->text().isEmpty());
        // Takes the timer away again; completeTaskWithUID adds the reminder back when it needs
        // one.
        QVKCalendarReminderManager::sharedInstance()->removeReminder(reminder);
    }

    // A source shown once gets its pages, found again by its class name; the search field
    // follows it; commands go to the selected node's controller.
    void sourcesAndCommands()
    {
        controller->displayWithController(&taskList);
        // Showing the same source again must reuse its page, hence the count of 1 below.
        controller->displayWithController(&taskList);
        QCOMPARE(controller->mainTabView()->count(), 1);
        QCOMPARE(controller->mainTabView()->selectedIdentifier(), QString("FakeTaskList"));
        QCOMPARE(controller->mainTabView()->currentWidget()->objectName(), QString("main"));
        QCOMPARE(controller->filterTabView()->currentWidget()->objectName(), QString("filter"));
        QCOMPARE(shell.field->placeholderText(), QString("Search tasks"));
        QCOMPARE(shell.field->text(), QString("milk"));
        QVERIFY(shell.field->isEnabled());
        QVERIFY(!controller->horizSplitView()->isSplitterLocked());

        // No node is selected yet, and the search still arrives: it goes to the source on display,
        // while the commands below go by the selected node.
        controller->searchActivated(shell.field.get());
        // The node carries its controller as a class name, which is resolved through the registry.
        sourceList.selected = std::make_shared<QFKNode>(QVariantMap{{"Controller", "QABTaskLocalController"}});
        controller->allTasksActivated();
        controller->monthTasksActivated();
        controller->weekTasksActivated();
        controller->dayTasksActivated();
        controller->todayActivated(nullptr);
        taskList.menuAnswer = false;
        // This refusal comes from the list and leaves a journal line. The next one, with nothing
        // selected, is given without asking the list and leaves none.
        QVERIFY(!controller->validateMenuItem(nullptr));
        sourceList.selected = nullptr;
        QVERIFY(!controller->validateMenuItem(nullptr));
        // With no selection the command is dropped, so allTasksActivated stands only once in the
        // journal.
        controller->allTasksActivated();
        QCOMPARE(journal(), (QStringList{"QABTaskLocalController.searchActivated", "QABTaskLocalController.allTasksActivated",
                                         "QABTaskLocalController.monthTasksActivated",
                                         "QABTaskLocalController.weekTasksActivated",
                                         "QABTaskLocalController.dayTasksActivated",
                                         "QABTaskLocalController.todayActivated",
                                         "QABTaskLocalController.validateMenuItem"}));
    }

    // Completing by UID goes through the completion routine, then the list saves the task.
    void completeTaskWithUID()
    {
        // With the clock held still, the completion date can be compared exactly.
        FakeClock clock(local(2026, 1, 1));
        QVKCalendarTodoManager *store = QABTaskLocalModel::sharedInstance()->todoManager();
        // The task that firstStart archived and loaded. Without that test there would be no t1.
        const QVKCalendarTodoPtr todo = store->findTodoWithId(QStringLiteral("t1"));
        QVERIFY(todo);
        // Armed by hand, so that its absence afterwards shows that completing the task removed it.
        QVKCalendarReminderManager::sharedInstance()->addReminder(reminder);
        controller->completeTaskWithUID(QStringLiteral("t1"));
        // An unknown UID must be ignored: the journal below has a single save, the one for t1.
        controller->completeTaskWithUID(QStringLiteral("unknown"));
        QCOMPARE(todo->objectForKey(kQVKStatusProperty).toString(), QString("COMPLETED"));
        QCOMPARE(todo->objectForKey(kQVKCompletedProperty).toDateTime(), local(2026, 1, 1));
        // The percentage is compared as the text "100", next to a status and a date that were set
        // with it.
        QCOMPARE(todo->objectForKey(kQVKPercentCompleteProperty).toString(), QString("100"));
        QVERIFY(!QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(reminder->reminderUID()));
        QCOMPARE(journal(), QStringList{"QABTaskLocalController.saveOnlyEditedTask(t1)"});
    }

    void dividerHeldAt236()
    {
        QWidget *page = controller->taskMainView();
        page->resize(737, 528);
        page->show();
        // Waits until the window is really on screen, so the splitter has its laid-out sizes
        // before the divider moves.
        QVERIFY(QTest::qWaitForWindowExposed(page));
        controller->unlockSplitViews();
        // Asks for 400 and must end at 236, so a drag cannot widen the first part beyond that
        // here.
        controller->horizSplitView()->dragDividerTo(0, 400);
        QCOMPARE(controller->horizSplitView()->sizeOfSubviewAt(0), 236.0);
        controller->lockSplitViews();
        QVERIFY(controller->horizSplitView()->isSplitterLocked());
        // Unlocks the views again so that the lock does not carry over into later tests.
        controller->unlockSplitViews();
        page->hide();
    }

    // The days field keeps digits only however they come, beeping at what it drops; an empty
    // field is saved as "1".
    void daysField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("beeps");
        // Valid input is the base case: the text stays as typed and nothing beeps.
        QTest::newRow("digits") << "30" << "" << "30" << 0;
        QTest::newRow("a letter at the end") << "3a" << "" << "3" << 1;
        QTest::newRow("a letter at the start") << "" << "x7" << "7" << 1;
        // One paste is one edit. "a2-b3" after "1" loses three characters and becomes 123, but
        // beeps once, not three times.
        QTest::newRow("pasted among digits") << "1" << "a2-b3" << "123" << 1;
    }

    void daysField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(int, beeps);
        QLineEdit *field = pane().taskPrefDeleteTextField;
        // The field is disabled while deletion is off, and a disabled field would not take the key
        // presses.
        field->setEnabled(true);
        // Fills the field and then deletes its content as a user would, so each row starts from an
        // empty field.
        field->setText(QStringLiteral("9"));
        field->selectAll();
        field->del();
        const int before = controller->beepCount(); // clearing beeps once
        QTest::keyClicks(field, typed);
        if (!pasted.isEmpty()) {
            // The clipboard is the application's own, so paste runs the same path as a user's
            // paste and not the setText path.
            QApplication::clipboard()->setText(pasted);
            field->paste();
        }
        QCOMPARE(field->text(), shown);
        QCOMPARE(controller->beepCount() - before, beeps);
    }

    void emptyDaysFieldBeepsAndSavesOne()
    {
        QLineEdit *field = pane().taskPrefDeleteTextField;
        field->setText(QStringLiteral("5"));
        // Counted after the 5 is set, so the difference belongs to the clearing alone.
        const int before = controller->beepCount();
        field->clear();
        QCOMPARE(controller->beepCount(), before + 1);
        controller->savePreferences();
        QCOMPARE(defaults()->stringForKey("TaskDeletePeriod"), QString("1"));
        // The replacement goes back into the field as well, so the pane shows what was stored.
        QCOMPARE(field->text(), QString("1"));
    }

    // The calendar name reaches a path only as one plain file name.
    void calendarCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("warning");
        QTest::newRow("new name") << "Work" << true << "";
        QTest::newRow("empty") << "" << false << "Please, enter a calendar name.";
        // Matches the Home.ics file that the test creates in the calendars folder.
        QTest::newRow("existing calendar") << "Home" << false
                                           << "This calendar already exists, if you use it your data will be erased after each copy of tasks.";
        // The calendar Home exists, yet the warning is the one about the slash: the form of the
        // name is judged before any calendar is looked for.
        QTest::newRow("a slash") << "../Home" << false << "A calendar name cannot hold \"/\" nor begin with \".\".";
        QTest::newRow("a leading dot") << ".hidden" << false << "A calendar name cannot hold \"/\" nor begin with \".\".";
    }

    void calendarCheck()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(QString, warning);
        QVERIFY(QDir().mkpath(Paths::calendarsFolder()));
        // An empty file is enough, since the check goes by the file's existence.
        QFile existing(Paths::calendarsFolder() + QStringLiteral("/Home.ics"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        pane().taskPrefSyncButton->setChecked(true);
        // setChecked does not emit clicked, so the button's action is called by hand to bring the
        // dependent fields up to date.
        controller->prefTaskSyncButtonActivated(pane().taskPrefSyncButton);
        QVERIFY(pane().taskPrefCalendarTextField->isEnabled());
        // A marker value. If a refused name were written, it would replace "Before" and the check
        // below would see it.
        defaults()->setObjectForKey(QStringLiteral("Before"), QStringLiteral("TaskSyncCalendar"));
        pane().taskPrefCalendarTextField->setText(name);
        QCOMPARE(pane().taskPrefCalendarAddToICalButton->isEnabled(), enabled);
        QCOMPARE(pane().taskPrefCalendarWarningTextField->text(), warning);
        // The warning icon and the warning text must come and go together.
        QCOMPARE(pane().taskPrefCalendarWarningView->pixmap().isNull(), warning.isEmpty());
        // An accepted name is stored while it is being entered, with no save. A refused one leaves
        // the last stored name in place.
        QCOMPARE(defaults()->stringForKey("TaskSyncCalendar"), enabled ? name : QString("Before"));

        // Switching sync off must also clear a warning that the last name left behind.
        pane().taskPrefSyncButton->setChecked(false);
        controller->prefTaskSyncButtonActivated(pane().taskPrefSyncButton);
        QVERIFY(!pane().taskPrefCalendarTextField->isEnabled());
        QVERIFY(pane().taskPrefCalendarWarningTextField->text().isEmpty());
    }

    // Only a changed warning date posts its notification; any noted change applies with YES.
    void savingThePane_data()
    {
        QTest::addColumn<bool>("week");
        QTest::addColumn<int>("warning");
        QTest::addColumn<QStringList>("expected");
        const QStringList no{"QABTaskLocalController.applyPreferences(NO)", "QABTaskForContactController.applyPreferences(NO)",
                             "QABIpodTaskController.applyPreferences(NO)"};
        const QStringList yes{"QABTaskLocalController.applyPreferences(YES)",
                              "QABTaskForContactController.applyPreferences(YES)",
                              "QABIpodTaskController.applyPreferences(YES)"};
        // The rows are measured against the state set at the top of the test, week start on and
        // warning date 0, so true and 0 mean no change.
        QTest::newRow("nothing changed") << true << 0 << no;
        QTest::newRow("week start only") << false << 0 << yes;
        // The notification comes first, before the sources apply the preferences.
        QTest::newRow("warning date") << true << 1 << QStringList{"QABWarningRefDateChanged(controller)"} + yes;
    }

    void savingThePane()
    {
        QFETCH(bool, week);
        QFETCH(int, warning);
        QFETCH(QStringList, expected);
        // Every row starts from the same stored values. Loading them into the pane matters as much
        // as storing them, since the save compares against what it knew before.
        defaults()->setBoolForKey(true, QStringLiteral("WeekStartsOnMonday"));
        defaults()->setIntegerForKey(0, QStringLiteral("WarningDateRef"));
        controller->loadPreferences();
        // Drops whatever the loading wrote, so that the list below holds the save alone.
        journal().clear();
        pane().taskPrefWeekStartOnMondayButton->setChecked(week);
        pane().taskPrefWarningDateRefPopupButton->setCurrentIndex(warning);
        controller->savePreferences();
        QCOMPARE(journal(), expected);
        QCOMPARE(defaults()->boolForKey("WeekStartsOnMonday"), week);
        QCOMPARE(defaults()->integerForKey("WarningDateRef"), warning);
    }

    // By keyboard: the strip box and the file choice are written at once; the pane reads back.
    void keyboardAndImmediateSettings()
    {
        QWidget *view = controller->preferencesClientView();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        pane().taskPrefStripButton->setFocus();
        // The box may be on or off after the earlier tests, so the check is that it flipped and
        // not that it has a fixed value.
        const bool before = pane().taskPrefStripButton->isChecked();
        QTest::keyClick(pane().taskPrefStripButton, Qt::Key_Space);
        QCOMPARE(defaults()->boolForKey("TaskStripped"), !before);
        pane().filesMatrixEach->setFocus();
        QTest::keyClick(pane().filesMatrixEach, Qt::Key_Space);
        // Choosing a file for each task is stored as 1, at once.
        QCOMPARE(defaults()->integerForKey("DesktopSingleVCalFile"), 1);
        pane().taskPrefDeleteButton->setFocus();
        QTest::keyClick(pane().taskPrefDeleteButton, Qt::Key_Space);
        // Either outcome is fine here; what counts is that the stored number and the days field
        // both follow the box.
        QCOMPARE(defaults()->integerForKey("TaskDeleteActivate"), pane().taskPrefDeleteButton->isChecked() ? 1 : 0);
        QCOMPARE(pane().taskPrefDeleteTextField->isEnabled(), pane().taskPrefDeleteButton->isChecked());

        // Written past the widgets, straight into the defaults, so the pane can only show them if
        // loadPreferences reads them.
        defaults()->setObjectForKey(QStringLiteral("14"), QStringLiteral("TaskDeletePeriod"));
        defaults()->setBoolForKey(false, QStringLiteral("TaskBadge"));
        controller->loadPreferences();
        QCOMPARE(pane().taskPrefDeleteTextField->text(), QString("14"));
        QVERIFY(!pane().taskPrefBadgeButton->isChecked());
        // This choice was stored by the key press above, and loading must keep it.
        QVERIFY(pane().filesMatrixEach->isChecked());
        view->hide();
    }

    // The copy writes our own calendar file and opens it with the desktop's calendar program.
    void copyToCalendar()
    {
        // Has to exist before the click, because it takes the place of the desktop and records the
        // URL to be opened.
        RecordingUrlOpener opener;
        pane().taskPrefSyncButton->setChecked(true);
        controller->prefTaskSyncButtonActivated(pane().taskPrefSyncButton);
        pane().taskPrefCalendarTextField->setText(QStringLiteral("Tasks of mine"));
        // The name is plain and matches no existing calendar, so the button must be ready to
        // click.
        QVERIFY(pane().taskPrefCalendarAddToICalButton->isEnabled());
        QTest::mouseClick(pane().taskPrefCalendarAddToICalButton, Qt::LeftButton);
        QVERIFY(QFile::exists(QABTaskLocalModel::calendarCopyPath()));
        // Exactly one file is opened, and it is the copy just written.
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(QABTaskLocalModel::calendarCopyPath())});
    }

    void paneScreenshot()
    {
        controller->loadPreferences();
        pane().taskPrefSyncButton->setChecked(true);
        controller->prefTaskSyncButtonActivated(pane().taskPrefSyncButton);
        // Switching sync on with an empty name makes the picture include the warning line.
        pane().taskPrefCalendarTextField->setText(QString());
        QWidget *view = controller->preferencesClientView();
        // Takes the preferred size but at least 560 in width; the 0 leaves the height to the size
        // hint.
        view->resize(view->sizeHint().expandedTo(QSize(560, 0)));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        saveScreenshot(view, QStringLiteral("tasks-pane.png"));
        view->hide();
        QCOMPARE(controller->iconbarPrefItem().identifier(), QString("TasksId"));
        QCOMPARE(controller->iconbarPrefItem().title(), QString("Tasks"));
    }

    // Stop: the page cache goes, the sources stop in order, the divider's place is kept.
    void stop()
    {
        controller->applicationIsTerminating();
        // The stopping order is not the starting order reversed: the local list still comes first,
        // and the combo box delegate, which got no start call, is stopped second.
        QCOMPARE(journal(), (QStringList{"QABTaskLocalController.applicationIsTerminating",
                                         "QABTaskComboBoxDelegate.applicationIsTerminating",
                                         "QABPDTaskController.applicationIsTerminating",
                                         "QABIpodTaskController.applicationIsTerminating",
                                         "QABTrashTaskController.applicationIsTerminating"}));
        // Validity is checked apart from the value, so a missing entry cannot pass as a divider at
        // 0.
        QVERIFY(defaults()->objectForKey("2.1_TaskHorizSplitViewPosition").isValid());
        QCOMPARE(defaults()->doubleForKey("2.1_TaskHorizSplitViewPosition"), controller->horizSplitView()->sizeOfSubviewAt(0));
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
CW_TEST_MAIN(tst_QABTaskController)
#include "tst_QABTaskController.moc"
