#include "Controllers/QABApplication.h"
#include "Controllers/QABController.h"
#include "Controllers/QABMenuController.h"
#include "Controllers/ShippedStrings.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "LogCapture.h"
#include "MenuReceivers.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "RecordingController.h"
#include "RecordingUrlOpener.h"
#include "ShellTestMain.h"
#include "StandInXdgOpen.h"
#include "Widgets/QABMainWindow.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <memory>

namespace {

// The order matters: enablingPerMode_data() indexes this list with the mode number to name its
// rows, so entry n has to belong to mode n.
const QStringList Modes{QStringLiteral("QABContactController"), QStringLiteral("QABTaskController"),
                        QStringLiteral("QABComCenterController")};
// Receivers the shell's recording stand-in answers for.
const QStringList Recorded{QStringLiteral("QABTaskImportController"), QStringLiteral("QABDBBackupController"),
                           QStringLiteral("QABUpdateController"), QStringLiteral("QABAssistantController")};

// The commands that act on no mode.
const QSet<QString> ApplicationCommands{
    QStringLiteral("aboutMenuItemActivated"),       QStringLiteral("prefMenuItemActivated"),
    QStringLiteral("checkUpdateMenuItemActivated"), QStringLiteral("assistantMenuItemActivated"),
    QStringLiteral("backupDBMenuItemActivated"),    QStringLiteral("restoreDBMenuItemActivated"),
    QStringLiteral("contactViewMenuItemActivated"), QStringLiteral("taskViewMenuItemActivated"),
    QStringLiteral("comViewMenuItemActivated"),     QStringLiteral("mainWindowMenuItemActivated"),
    QStringLiteral("showHelpActivated"),            QStringLiteral("showProductPageActivated"),
    QStringLiteral("showFeedbackActivated"),        QStringLiteral("terminate"),
};

// What each mode disables.
const QHash<int, QSet<QString>> Disabled{
    {QABController::ContactMode,
     {"allTasksMenuItemActivated", "monthTasksMenuItemActivated", "weekTasksMenuItemActivated",
      "dayTasksMenuItemActivated", "allComMenuItemActivated", "monthComMenuItemActivated", "weekComMenuItemActivated",
      "dayComMenuItemActivated", "contactViewMenuItemActivated"}},
    {QABController::TaskMode,
     {"newCardMenuItemActivated", "newGroupMenuItemActivated", "newSmartGroupMenuItemActivated",
      "newEnterpriseGroupMenuItemActivated", "newComChatMenuItemActivated", "newComFaxMenuItemActivated",
      "newComMailingMenuItemActivated", "newComCallMenuItemActivated", "exportGroupMenuItemActivated",
      "multipleEditContactMenuItemActivated", "editGroupMenuItemActivated", "deleteGroupMenuItemActivated",
      "taskViewMenuItemActivated", "allComMenuItemActivated", "monthComMenuItemActivated", "weekComMenuItemActivated",
      "dayComMenuItemActivated", "showMyCardMenuItemActivated"}},
    {QABController::ComMode,
     {"importContacts", "importTasks", "allTasksMenuItemActivated", "monthTasksMenuItemActivated",
      "weekTasksMenuItemActivated", "dayTasksMenuItemActivated", "newCardMenuItemActivated",
      "newGroupMenuItemActivated", "newSmartGroupMenuItemActivated", "newEnterpriseGroupMenuItemActivated",
      "newTaskMenuItemActivated", "exportGroupMenuItemActivated", "multipleEditContactMenuItemActivated",
      "editGroupMenuItemActivated", "deleteGroupMenuItemActivated", "showMyCardMenuItemActivated",
      "comViewMenuItemActivated"}},
};

QABController *shell()
{
    return QABController::sharedInstance();
}

// Switches the shell the way its mode buttons do, with no sender, and returns only after one round
// of pending events. Callers clear the journal after this call, so calls caused by the switch do
// not mix with those of the command under test.
void show(int mode)
{
    switch (mode) {
    case QABController::ContactMode:
        shell()->contactButtonActivated(nullptr);
        break;
    case QABController::TaskMode:
        shell()->taskButtonActivated(nullptr);
        break;
    case QABController::ComMode:
        shell()->comButtonActivated(nullptr);
        break;
    // The -1 used by withoutModes() ends here: no button is activated and the shell keeps the mode
    // it has.
    default:
        break;
    }
    QCoreApplication::processEvents(); // the delayed part of a switch to contacts
}

// Calls of different receivers land in one journal, so a comparison checks the order across
// receivers as well as the calls of each one.
QStringList calls()
{
    return RecordingController::calls();
}

} // namespace

// The fakes are members because the registry is given their addresses: they have to live as long
// as their entries, which cleanupTestCase removes while this object still exists.
class TestMainMenu : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and not with the test object, so that the receivers are registered
    // before the delegate exists.
    std::unique_ptr<QABMenuController> delegate;
    FakeContacts contacts;
    FakeContactTasks contactTasks;
    FakeLocalTasks localTasks;
    FakeSmallServices services;
    FakeDocuments documents;
    FakeTemplates templates;
    FakeCategories categories;

    // Searches the bar's descendants at any depth, so items in submenus are found too. The first
    // match wins, and an unknown action gives nullptr; commands() turns that into a failure naming
    // the action.
    QFKMenuItem *item(const QString &action) const
    {
        for (QFKMenuItem *each : delegate->menuBar()->findChildren<QFKMenuItem *>()) {
            if (each->action() == action.toLatin1())
                return each;
        }
        return nullptr;
    }

    // The commands whose state follows the mode. Items that do not enable themselves
    // automatically, and those without an action or a target, are left out, because the tables at
    // the top say nothing about them.
    QList<QFKMenuItem *> menuCommands() const
    {
        QList<QFKMenuItem *> result;
        for (QFKMenuItem *each : delegate->menuBar()->findChildren<QFKMenuItem *>()) {
            // The edit commands without a target follow the focus, not the mode.
            if (!each->action().isEmpty() && each->autoenables() && each->target())
                result << each;
        }
        return result;
    }

    QABMainWindow *window() const { return shell()->mainWindow(); }

    static void registerModes()
    {
        for (const QString &name : Modes)
            RecordingController::registerAs(name);
    }

    // Leaves the shell without any mode class. Callers need a guard that calls registerModes(),
    // since the tests that follow expect the modes to answer.
    static void unregisterModes()
    {
        for (const QString &name : Modes)
            ClassRegistry::unregisterClass(name);
    }

private slots:
    // The receivers are registered first, then the delegate is made and the menu loaded, so
    // whatever these steps look up is already there. A failed check here makes Qt Test skip the
    // test functions, so none of them runs without a shell or a menu bar.
    void initTestCase()
    {
        for (const QString &name : Recorded)
            RecordingController::registerAs(name);
        // The first template argument is the concrete fake, the ones after it the interfaces it is
        // registered with.
        ClassRegistry::registerObject<FakeContacts, ContactModeController>(QStringLiteral("QABAddressBookController"), &contacts);
        ClassRegistry::registerObject<FakeContactTasks, ContactTaskTable>(QStringLiteral("QABTaskForContactController"), &contactTasks);
        ClassRegistry::registerObject<FakeLocalTasks, LocalTaskCreation>(QStringLiteral("QABTaskLocalController"), &localTasks);
        // Registered as a class to be instantiated, not as an object: the "new ..., contacts" rows
        // expect an init and a release around each use.
        ClassRegistry::registerCreatable<FakeContactComTable, ContactComTable>(QStringLiteral("QABComCenterForContactController"));
        // One object serves three names, each with its own interface. The journal still tells them
        // apart, because the expected entries begin with the registered name.
        ClassRegistry::registerObject<FakeSmallServices, AboutService>(QStringLiteral("QABAboutController"), &services);
        ClassRegistry::registerObject<FakeSmallServices, ImportDialog>(QStringLiteral("QABImportDialogController"), &services);
        ClassRegistry::registerObject<FakeSmallServices, PublishService>(QStringLiteral("QABPublishController"), &services);
        ClassRegistry::registerObject<FakeDocuments, MessageDocumentController>(QStringLiteral("QMEKDocumentController"), &documents);
        ClassRegistry::registerObject<FakeTemplates, MailTemplateService, QMEKDocDelegateProtocol>(
            QStringLiteral("QABAddressBookMailTemplates"), &templates);
        // Tells the fake document which delegate to expect; the "new message" row then looks for
        // the templates' registered name in the setDocDelegate entry.
        documents.document.expectedDelegate = &templates;
        ClassRegistry::registerObject<FakeCategories, CategoryService>(QStringLiteral("QABLabelController"), &categories);

        delegate = std::make_unique<QABMenuController>();
        QVERIFY(shell());
        delegate->loadMainMenu(window());
        // Both have to be the same object: the tests look up items in the delegate's bar but send
        // their key presses to the window.
        QCOMPARE(window()->menuBar(), delegate->menuBar());
        window()->makeKeyAndOrderFront();
        // Shortcuts of a window work only while it is active, so the key presses in later tests
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void cleanupTestCase()
    {
        RecordingController::unregisterAll();
        // The fakes were not registered through RecordingController, so they are removed by name.
        // pluginMenu() takes QABPJController out itself; it is listed for a run in which a failed
        // check ended that test early.
        for (const char *name : {"QABAddressBookController", "QABTaskForContactController", "QABTaskLocalController",
                                 "QABComCenterForContactController", "QABAboutController", "QABImportDialogController",
                                 "QABPublishController", "QMEKDocumentController", "QABAddressBookMailTemplates",
                                 "QABLabelController", "QABPJController"})
            ClassRegistry::unregisterClass(QLatin1String(name));
        QDir(Paths::temporaryFolder()).removeRecursively();
    }

    // The bar: our menus, each with a mnemonic, Quit on the standard key, Find the window's own.
    void menuBar()
    {
        QStringList titles;
        // Only the top level is walked here, so the comparison below pins the number and the order
        // of the menus. The ampersand is stripped from the titles first, which lets an access key
        // move to another letter without breaking the test.
        for (QAction *menu : delegate->menuBar()->actions()) {
            titles << QString(menu->text()).remove(u'&');
            QVERIFY2(menu->text().contains(u'&'), qPrintable(menu->text()));
        }
        QCOMPARE(titles, (QStringList{"File", "Edit", "View", "Contacts", "Tasks", "Communications", "Window", "Help"}));
        // Quit may carry several key sequences, so this asks whether Ctrl+Q is among them, while
        // the checks below compare the primary shortcut.
        QVERIFY(item("terminate")->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Q"))));
        // With the application context Ctrl+Q works from any window of the program, not just from
        // the one holding the menu bar.
        QCOMPARE(item("terminate")->shortcutContext(), Qt::ApplicationShortcut);
        QCOMPARE(item("newCardMenuItemActivated")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        QCOMPARE(item("prefMenuItemActivated")->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
        QCOMPARE(item("showHelpActivated")->shortcut(), QKeySequence(Qt::Key_F1));
        bool findShown = false;
        // The window owns the Find action and a menu merely shows it. The comparison is by
        // pointer, so a second action with the same text would not pass.
        for (QMenu *menu : delegate->menuBar()->findChildren<QMenu *>())
            findShown = findShown || menu->actions().contains(window()->findAction());
        QVERIFY(findShown);
    }

    // With no mode class at all, the commands of the application stay enabled, the others are
    // disabled, and a disabled command's shortcut does nothing.
    void withoutModes()
    {
        unregisterModes();
        // Runs on each way out, a failed check included. initTestCase does not register the mode
        // classes itself, so this guard is also what leaves them in place for the tests after this
        // one.
        const auto restore = qScopeGuard([] { registerModes(); });
        // With -1 no mode's set applies, so all of ApplicationCommands has to be enabled. In
        // contacts mode contactViewMenuItemActivated is in both tables, which gives true && !true
        // = false: the view already shown cannot be chosen, while taskViewMenuItemActivated stays
        // enabled.
        for (int mode : {-1, int(QABController::ContactMode)}) {
            show(mode);
            // Asked for explicitly because the round with -1 changes no mode, and so nothing else
            // would refresh the states.
            delegate->updateMenuItems();
            for (QFKMenuItem *command : menuCommands()) {
                const QString action = QString::fromLatin1(command->action());
                // value() returns an empty set for a mode without an entry, which is what the
                // round with -1 needs.
                const bool expected = ApplicationCommands.contains(action) && !Disabled.value(mode).contains(action);
                QVERIFY2(command->isEnabled() == expected, qPrintable(action));
            }
        }
        RecordingController::journal.clear();
        // Ctrl+N belongs to newCardMenuItemActivated, which is disabled without a contacts class.
        QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(calls(), QStringList());
        // The shortcut of an enabled command works.
        QTest::keyClick(window(), Qt::Key_2, Qt::ControlModifier);
        // The mode classes are still unregistered at this point, so the switch and the new title
        // do not depend on QABTaskController being there.
        QCOMPARE(shell()->activeMode(), int(QABController::TaskMode));
        QCOMPARE(window()->windowTitle(), QStringLiteral("Cardwell - Tasks"));
    }

    // With modes answering yes, each mode's list is disabled, everything else enabled; the mode
    // change alone updates the states.
    void enablingPerMode_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode : {int(QABController::ContactMode), int(QABController::TaskMode), int(QABController::ComMode)})
            QTest::addRow("%s", qPrintable(Modes[mode])) << mode;
    }
    // The states are read straight after show(), without updateMenuItems(), because the switch
    // itself has to refresh them.
    void enablingPerMode()
    {
        QFETCH(int, mode);
        show(mode);
        for (QFKMenuItem *command : menuCommands()) {
            const QString action = QString::fromLatin1(command->action());
            // The comparison works in both directions: a listed command has to be disabled and an
            // unlisted one enabled. A new command that a mode refuses therefore has to be added to
            // that mode's set in Disabled, or its row fails here.
            QVERIFY2(command->isEnabled() == !Disabled[mode].contains(action), qPrintable(action));
        }
    }

    // A command the mode refuses after the menu was last validated is refused again before it
    // runs.
    void shortcutRevalidates()
    {
        show(QABController::ContactMode);
        QVERIFY(item("newCardMenuItemActivated")->isEnabled());
        // Nothing tells the menu about this change, so the item still looks enabled when the key
        // is pressed. Only a new validation just before running can stop the command.
        ClassRegistry::unregisterClass(QStringLiteral("QABContactController"));
        const auto restore = qScopeGuard([] { RecordingController::registerAs(QStringLiteral("QABContactController")); });
        RecordingController::journal.clear();
        QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(calls(), QStringList());
        // The refused key press has also corrected the visible state, without any call to
        // updateMenuItems().
        QVERIFY(!item("newCardMenuItemActivated")->isEnabled());
    }

    // A command whose receiver is absent is disabled whatever the mode says.
    void absentReceiverDisables()
    {
        show(QABController::ContactMode);
        // Passes first with the receiver in place, so that the second validation differs in one
        // thing only: the mode and its answer stay the same while QABPublishController goes.
        QVERIFY(item("publishMenuItemActivated")->validate());
        ClassRegistry::unregisterClass(QStringLiteral("QABPublishController"));
        // Puts the same member object back under its name, because the "publish" row of commands()
        // needs it later.
        const auto restore = qScopeGuard([this] {
            ClassRegistry::registerObject<FakeSmallServices, PublishService>(QStringLiteral("QABPublishController"), &services);
        });
        QVERIFY(!item("publishMenuItemActivated")->validate());
    }

    // Show My Card switches to contacts first (only the contacts mode enables the item).
    void showMyCardSwitchesFirst()
    {
        show(QABController::TaskMode);
        RecordingController::journal.clear();
        // Called directly, not through the item, which is disabled in tasks mode and could not be
        // triggered. The list below has no startTabViews, since that part of the switch waits for
        // the event loop, which does not run before the comparison.
        delegate->showMyCardMenuItemActivated(nullptr);
        QCOMPARE(calls(), (QStringList{"QABContactController.updateContactMainViewForPluginNode",
                                       "QABAddressBookController.selectMyCard"}));
    }

    // Each command: the calls it makes, in order; "later" are those of the next turn of the
    // event loop.
    void commands_data()
    {
        // A row's mode has to be one in which the command is enabled, because commands() validates
        // the item before triggering it. That is why "contacts view" starts from tasks and "tasks
        // view" from contacts.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<QStringList>("later");
        // Hides the member of the same name: in this function "contacts" is a mode number, not the
        // fake.
        const int contacts = QABController::ContactMode;
        const int tasks = QABController::TaskMode;
        const int com = QABController::ComMode;
        auto row = [](const char *name, const char *action, int mode, const QStringList &now,
                      const QStringList &later = {}) {
            QTest::newRow(name) << QString::fromLatin1(action) << mode << now << later;
        };
        row("about", "aboutMenuItemActivated", contacts, {"QABAboutController.displayAboutWindow"});
        row("assistant", "assistantMenuItemActivated", tasks, {"QABAssistantController.showAssistantWindow"});
        // The brackets show the argument passed on: nil here, while exportGroup and editGroup
        // receive the menu item itself.
        row("check update", "checkUpdateMenuItemActivated", com, {"QABUpdateController.checkMenuActivated(nil)"});
        row("new card", "newCardMenuItemActivated", contacts, {"QABAddressBookController.addContact"});
        row("new group", "newGroupMenuItemActivated", contacts, {"QABAddressBookGroupController.addGroup"});
        row("new enterprise group", "newEnterpriseGroupMenuItemActivated", contacts,
            {"QABAddressBookGroupController.addEnterpriseGroup"});
        row("new smart group", "newSmartGroupMenuItemActivated", contacts, {"QABAddressBookGroupController.addSmartGroup"});
        // The same command has a different receiver in each mode: the contact's own task table in
        // contacts, the local task controller in tasks.
        row("new task, contacts", "newTaskMenuItemActivated", contacts, {"QABTaskForContactController.addTask"});
        row("new task, tasks", "newTaskMenuItemActivated", tasks, {"QABTaskLocalController.addTaskButtonActivated"});
        const QStringList kinds{"Chat", "Fax", "Mailing", "Call"};
        // Two rows per kind, as the tasks mode disables these commands. For "Fax" the action is
        // newComFaxMenuItemActivated; contacts expects init, addFaxRecord with the menu controller
        // as argument, then release, and communications expects the single call addFaxCom.
        for (const QString &kind : kinds) {
            const QByteArray action = "newCom" + kind.toLatin1() + "MenuItemActivated";
            QTest::addRow("new %s, contacts", qPrintable(kind))
                << QString::fromLatin1(action) << contacts
                << QStringList{"QABComCenterForContactController.init",
                               "QABComCenterForContactController.add" + kind + "Record(QABMenuController)",
                               "QABComCenterForContactController.release"}
                << QStringList{};
            QTest::addRow("new %s, communications", qPrintable(kind))
                << QString::fromLatin1(action) << com << QStringList{"QABComCenterController.add" + kind + "Com"}
                << QStringList{};
        }
        row("new message", "newMessageMenuItemActivated", contacts,
            {"QMEKDocumentController.openUntitledDocumentOfTypeDisplay(CW7Email,shown)",
             "MessageDocument.setDocDelegate(QABAddressBookMailTemplates)"});
        row("new mailing", "newEmailingMessageMenuItemActivated", tasks, {"QABAddressBookMailTemplates.createNewEmailing"});
        row("export group", "exportGroupMenuItemActivated", contacts, {"QABContactController.exportGroup(QFKMenuItem)"});
        // Starts from tasks so that a real switch takes place. The switch is recorded at once,
        // while startTabViews and the dialog follow in a later turn of the event loop, in that
        // order: the dialog has to wait until the contacts views have started.
        row("import contacts", "importContacts", tasks,
            {"QABContactController.updateContactMainViewForPluginNode"},
            {"QABAddressBookController.startTabViews", "QABImportDialogController.showDialogPanel"});
        // The task view is reloaded at once and the import itself starts from the event loop.
        row("import tasks", "importTasks", contacts, {"QABTaskController.reloadTaskView"},
            {"QABTaskImportController.import"});
        row("publish", "publishMenuItemActivated", contacts, {"QABPublishController.showPublishPanel"});
        row("back up", "backupDBMenuItemActivated", com, {"QABDBBackupController.backupDB"});
        row("restore", "restoreDBMenuItemActivated", tasks, {"QABDBBackupController.restoreDB"});
        row("edit several", "multipleEditContactMenuItemActivated", contacts, {"QABAddressBookController.editManyContact"});
        row("edit group", "editGroupMenuItemActivated", contacts, {"QABAddressBookGroupController.editGroup(QFKMenuItem)"});
        row("delete group", "deleteGroupMenuItemActivated", contacts,
            {"QABAddressBookGroupController.removeGroup(QFKMenuItem)"});
        row("contacts view", "contactViewMenuItemActivated", tasks,
            {"QABContactController.updateContactMainViewForPluginNode"}, {"QABAddressBookController.startTabViews"});
        row("tasks view", "taskViewMenuItemActivated", contacts, {"QABTaskController.reloadTaskView"});
        row("communications view", "comViewMenuItemActivated", tasks,
            {"QABComCenterController.updateContactMainViewForPluginNode"});
        // Both calls belong to the same turn: the tasks view is shown first, then moved to today.
        row("today from contacts", "todayViewMenuItemActivated", contacts,
            {"QABTaskController.reloadTaskView", "QABTaskController.todayActivated"});
        // Only the contacts mode enables it; the switch to contacts then changes nothing.
        row("my card", "showMyCardMenuItemActivated", contacts, {"QABAddressBookController.selectMyCard"});
        // Each period has a method of its own here: "month" gives the action
        // monthTasksMenuItemActivated and the call monthTasksActivated.
        for (const char *period : {"all", "month", "week", "day"}) {
            const QString action = QString::fromLatin1(period) + QStringLiteral("TasksMenuItemActivated");
            QTest::addRow("%s tasks", period) << action << tasks
                                              << QStringList{"QABTaskController." + QString::fromLatin1(period) + "TasksActivated"}
                                              << QStringList{};
        }
        // Here the periods share one method and differ by its argument. "Month" is lowered for the
        // action, monthComMenuItemActivated, but stays capitalized in
        // periodePopupButtonActivated(Month).
        for (const char *period : {"All", "Month", "Week", "Day"}) {
            const QString action = QString::fromLatin1(period).toLower() + QStringLiteral("ComMenuItemActivated");
            QTest::addRow("%s records", period)
                << action << com
                << QStringList{"QABComCenterController.periodePopupButtonActivated(" + QString::fromLatin1(period) + ")"}
                << QStringList{};
        }
    }
    void commands()
    {
        QFETCH(QString, action);
        QFETCH(int, mode);
        QFETCH(QStringList, now);
        QFETCH(QStringList, later);
        // show() has already run the delayed part of a switch to contacts; clearing the journal
        // after it keeps a late startTabViews out of the row's result.
        show(mode);
        RecordingController::journal.clear();
        QFKMenuItem *command = item(action);
        QVERIFY2(command, qPrintable(action));
        QVERIFY(command->validate());
        command->trigger();
        // Compared before the event loop runs again, so a call that should be delayed but comes at
        // once fails here.
        QCOMPARE(calls(), now);
        // Runs the event loop until the delayed calls have arrived too. The journal is not cleared
        // in between, so the full list also proves that they come after the immediate ones.
        QTRY_COMPARE(calls(), now + later);
    }

    // Preferences and Main Window act on the shell itself.
    void shellCommands()
    {
        // Hidden first, so that the visibility checked after the trigger can only come from the
        // command.
        window()->hide();
        item("mainWindowMenuItemActivated")->trigger();
        QVERIFY(window()->isVisible());
        item("prefMenuItemActivated")->trigger();
        QWidget *preferences = QPKPreferenceController::sharedPreferenceController()->window();
        QVERIFY(preferences->isVisible());
        preferences->close();
        // Preferences had taken over as a window of its own; the main window is made active again
        // for the tests that follow.
        window()->makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // The three addresses come from the shipped table; a key missing from it opens nothing.
    void help()
    {
        // Collects the addresses for as long as it exists, so they can be compared as a list, in
        // the order of the triggers.
        RecordingUrlOpener opener;
        for (const char *action : {"showHelpActivated", "showProductPageActivated", "showFeedbackActivated"})
            item(QLatin1String(action))->trigger();
        QCOMPARE(opener.opened, (QList<QUrl>{QUrl("https://www.cobaltwren.com/cardwell/help/"),
                                             QUrl("https://www.cobaltwren.com/cardwell/"),
                                             QUrl("https://www.cobaltwren.com/cardwell/feedback/")}));

        // The table is a translator and a child of the application object. Taking it out of the
        // translators makes its keys unknown, which stands for a missing address; the guard
        // installs it again for later tests.
        auto *strings = QCoreApplication::instance()->findChild<ShippedStrings *>();
        QVERIFY(strings);
        QCoreApplication::removeTranslator(strings);
        const auto restore = qScopeGuard([strings] { QCoreApplication::installTranslator(strings); });
        LogCapture log;
        item("showHelpActivated")->trigger();
        // Still the three from above: the fourth trigger opened nothing and left one line in the
        // log instead.
        QCOMPARE(opener.opened.size(), 3);
        QCOMPARE(log.lines(), QStringList{"QABMenuController: no web address under HelpPath in CW7Strings"});
    }

    // xdg-open finds no program for the address (it exits with 3): the user is told, not left
    // waiting.
    void helpWithoutABrowser()
    {
        StandInXdgOpen xdgOpen(3);
        LogCapture log;
        item("showHelpActivated")->trigger();
        // The delegate hands out no pointer to its alert, so the test searches the application's
        // widgets. That list holds hidden ones as well, hence the check for visibility.
        const auto shownAlert = [] {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    return box;
            }
            // The lambda's return type is deduced, so both returns have to yield a QMessageBox
            // pointer; a bare nullptr would not compile.
            return static_cast<QMessageBox *>(nullptr);
        };
        // The outcome of the program is known only after it has ended, so the alert is awaited
        // with the event loop running.
        QTRY_VERIFY(shownAlert());
        QMessageBox *alert = shownAlert();
        QCOMPARE(alert->text(), QStringLiteral("The page cannot be opened."));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("No program is set up to open “https://www.cobaltwren.com/cardwell/help/”. Choose a "
                                "default web browser in your desktop's settings, then try again."));
        QCOMPARE(alert->windowTitle(), QStringLiteral("Cardwell")); // the heading is not cut short
        QCOMPARE(xdgOpen.received(), QStringList{QStringLiteral("https://www.cobaltwren.com/cardwell/help/")});
        // Dismisses the alert, so that it does not stay open over the windows of the next tests.
        alert->buttons().first()->click();
        QVERIFY(log.contains(QStringLiteral("QABMenuController: cannot open")));
    }

    // Within each menu, the bar included, no two commands share an access key.
    void accessKeysAreUniquePerMenu()
    {
        QList<QWidget *> menus{delegate->menuBar()};
        for (QMenu *menu : delegate->menuBar()->findChildren<QMenu *>())
            menus.append(menu);
        // The bar plus its eight top-level menus make at least nine. Without this check, a search
        // that found no menus would let the test pass with nearly nothing compared.
        QVERIFY(menus.size() > 8);
        for (QWidget *menu : std::as_const(menus)) {
            // Started afresh for each menu, since the same key may be used again in another one.
            QHash<QChar, QString> taken;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                const QString text = action->text();
                // Finds the first single ampersand. A doubled one is a literal "&" and is stepped
                // over by two: in "A && &B" the search meets position 2, skips to 4, finds 5 and
                // takes "B". An ampersand at the very end marks no key.
                for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'&', i + 2)) {
                    if (text.at(i + 1) == u'&')
                        continue;
                    // Access keys ignore case, so "F" and "f" count as the same key.
                    const QChar key = text.at(i + 1).toLower();
                    QVERIFY2(!taken.contains(key), qPrintable(QStringLiteral("\"%1\" and \"%2\" in %3 share \"%4\"")
                                                                  .arg(taken.value(key), text, menu->property("title").toString(), key)));
                    taken.insert(key, text);
                    // Only the first marked letter of a text counts as its access key.
                    break;
                }
            }
        }
    }

    // A category menu: "No Category", the kind's categories (names as given), a separator,
    // "Edit Categories...".
    void categoryMenus_data()
    {
        QTest::addColumn<QList<FakeCategories::Category>>("defined");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QVariantList>("keys");
        // A separator has an empty text and no data, so it appears as "" among the titles and as
        // an invalid QVariant among the keys.
        QTest::newRow("none") << QList<FakeCategories::Category>{} << QStringList{"No Category", "", "Edit Categories..."}
                              << QVariantList{QVariant(), QVariant(), QVariant()};
        // The ampersand of "R&D" has to be doubled, or the menu would take the D as an access key.
        // "%@" and "%d" have to come through unchanged, which shows that a name is not treated as
        // a format string.
        QTest::newRow("two") << QList<FakeCategories::Category>{{"k1", "Family"}, {"k2", "R&D %@ %d"}}
                             << QStringList{"No Category", "Family", "R&&D %@ %d", "", "Edit Categories..."}
                             << QVariantList{QVariant(), "k1", "k2", QVariant(), QVariant()};
    }
    void categoryMenus()
    {
        QFETCH(QList<FakeCategories::Category>, defined);
        QFETCH(QStringList, titles);
        QFETCH(QVariantList, keys);
        categories.categories = defined;
        // The fake gives the same list for each kind, so the three menus have to look alike.
        for (QMenu *menu : {delegate->labelCardMenu(), delegate->labelTaskMenu(), delegate->labelComMenu()}) {
            // Filling a menu a second time has to replace its items: with no categories there are
            // still three entries after two rounds, not six.
            for (int twice = 0; twice < 2; ++twice)
                emit menu->aboutToShow();
            QStringList shown;
            QVariantList data;
            for (QAction *action : menu->actions()) {
                shown << action->text();
                data << action->data();
            }
            QCOMPARE(shown, titles);
            QCOMPARE(data, keys);
        }
        RecordingController::journal.clear();
        // The last entry is "Edit Categories...", after the separator.
        delegate->labelTaskMenu()->actions().constLast()->trigger();
        QCOMPARE(calls(), QStringList{"QABLabelController.createNewCategory(QFKMenuItem)"});
    }

    // A category item goes to the focused list, or to the controller a focused widget names;
    // with neither it is disabled.
    void categoryItemsGoToTheFocusedList()
    {
        // Three widgets stand for the three cases: a list that takes the mark itself, a plain
        // widget that names a controller, and a text field with neither.
        categories.categories = {{"k1", "Family"}};
        QWidget lists;
        auto *column = new QVBoxLayout(&lists);
        auto *contactList = new FakeContactList;
        contactList->setFocusPolicy(Qt::StrongFocus);
        auto *taskTable = new QWidget;
        taskTable->setFocusPolicy(Qt::StrongFocus);
        FakeTaskListController taskController;
        // Ties the controller to the plain widget, which has no method for categories itself.
        QFKMenuItem::setResponder(taskTable, &taskController);
        auto *field = new QLineEdit;
        column->addWidget(contactList);
        column->addWidget(taskTable);
        column->addWidget(field);
        lists.show();
        lists.activateWindow();
        // Focus is reported only for an active window, so the focus checks below need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&lists));
        // The entries exist only after the menu was about to show. With one category defined,
        // position 0 is "No Category" and position 1 is "Family".
        emit delegate->labelCardMenu()->aboutToShow();
        emit delegate->labelTaskMenu()->aboutToShow();
        auto *family = qobject_cast<QFKMenuItem *>(delegate->labelCardMenu()->actions().at(1));
        auto *none = qobject_cast<QFKMenuItem *>(delegate->labelCardMenu()->actions().at(0));
        auto *familyTask = qobject_cast<QFKMenuItem *>(delegate->labelTaskMenu()->actions().at(1));

        RecordingController::journal.clear();
        contactList->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), contactList);
        QVERIFY(family->validate());
        family->trigger();
        none->trigger();
        // Focus alone is not enough: the contact list takes no marks for tasks, so the item of the
        // task menu stays refused.
        QVERIFY(!familyTask->validate());
        taskTable->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), taskTable);
        QVERIFY(familyTask->validate());
        familyTask->trigger();
        QCOMPARE(calls(), (QStringList{"FakeContactList.markContactWithLabelActivated(k1)",
                                       "FakeContactList.markContactWithLabelActivated(none)",
                                       "FakeTaskListController.markTaskWithLabelActivated(k1)"}));

        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QVERIFY(!family->validate());
        QVERIFY(!family->isEnabled());
        // A disabled action ignores trigger(), so the journal keeps its three entries.
        family->trigger();
        QCOMPARE(calls().size(), 3);
        lists.close();
        window()->makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // The plug-in menu shows the items of the plug-ins present, once each.
    void pluginMenu()
    {
        // Starts with no plug-in registered, which has to give an empty menu rather than a
        // placeholder.
        QMenu *menu = delegate->pluginMenu();
        emit menu->aboutToShow();
        QVERIFY(menu->actions().isEmpty());
        FakePlugin directory;
        ClassRegistry::registerObject<FakePlugin, PluginMenuCommand>(QStringLiteral("QABPJController"), &directory);
        emit menu->aboutToShow();
        emit menu->aboutToShow();
        // Compared by pointer: the menu shows the plug-in's own action, not a copy, and the second
        // showing does not add it again.
        QCOMPARE(menu->actions(), QList<QAction *>{&directory.item});
        // The plug-in is a local object, so its entry has to go before the function ends. The next
        // showing then has to drop the item from the menu.
        ClassRegistry::unregisterClass(QStringLiteral("QABPJController"));
        emit menu->aboutToShow();
        QVERIFY(menu->actions().isEmpty());
    }

    // The send-mail menu keeps our title (disabled) and separator and goes to the templates.
    void sendMailMenu()
    {
        QMenu *menu = delegate->sendMailMenu();
        RecordingController::journal.clear();
        emit menu->aboutToShow();
        QCOMPARE(calls(), QStringList{"QABAddressBookMailTemplates.menuNeedsUpdate"});
        // The fake templates add no entries, so what remains are the two that belong to the menu
        // itself.
        QCOMPARE(menu->actions().size(), 2);
        auto *title = qobject_cast<QFKMenuItem *>(menu->actions().at(0));
        // With no target the title can start nothing; it serves as a heading.
        QVERIFY(title && !title->target() && !title->isEnabled());
        QVERIFY(menu->actions().at(1)->isSeparator());
    }

    // Saves a picture of the main window with the File menu open. The menu is a window of its own
    // and is missing from the main window's picture, so both are grabbed and painted together.
    void screenshot()
    {
        show(QABController::ContactMode);
        window()->makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QAction *file = delegate->menuBar()->actions().constFirst();
        delegate->menuBar()->setActiveAction(file);
        QMenu *menu = file->menu();
        QTRY_VERIFY(menu->isVisible());
        // Position of the menu's corner relative to the window's, taken from their places on the
        // screen.
        const QPoint offset = menu->mapToGlobal(QPoint()) - window()->mapToGlobal(QPoint());
        const QPixmap main = window()->grab();
        const QPixmap open = menu->grab();
        // Large enough for both parts. A 900 x 600 window with a 260 x 700 menu at offset (0, 24)
        // gives 900 x 724: the wider of 900 and 260, the taller of 600 and 724.
        QPixmap shot(main.size().expandedTo(QSize(offset.x() + open.width(), offset.y() + open.height())));
        // A new pixmap has undefined contents, and parts of it may be covered by neither picture.
        shot.fill(Qt::white);
        QPainter painter(&shot);
        // The window goes first, so that the menu lies on top of it.
        painter.drawPixmap(0, 0, main);
        painter.drawPixmap(offset, open);
        // Painting has to be finished before the pixmap is saved.
        painter.end();
        menu->hide();
        // save() creates no folders, so a missing path is made first.
        QDir().mkpath(QStringLiteral(SCREENSHOT_FOLDER));
        // The folder macro has to be a string literal, because it is joined to the file name at
        // compile time.
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_FOLDER "/cardwell-main-menu.png")));
    }
};

// The class is declared in a .cpp file, so its generated meta-object code is included after it;
// without that the Q_OBJECT class would not link.
CW_TEST_MAIN(TestMainMenu)
#include "tst_MainMenu.moc"
