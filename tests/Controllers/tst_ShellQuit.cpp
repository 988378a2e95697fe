/*
 * Drives the shell's launch and quit from both sides: inside a process that quits itself, and from
 * outside by starting whole programs and signalling them. One binary plays two parts: scenarios()
 * starts it again with an environment variable set, and isChild() then decides which tests run and
 * which skip. In a child, launch() puts recording controllers in place, shows the main window and
 * empties their journal, which stops() and the scenarios then read. The other tests prepare a
 * profile or a temporary home, let a driven program run and end there, and judge it by its output,
 * its exit and the files it leaves.
 */
#include "Controllers/QABApplication.h"
#include "Controllers/QABController.h"
#include "Controllers/QABMenuController.h"
#include "Controllers/QuitSignals.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "DrivenProgram.h"
#include "RecordingController.h"
#include "ShellTestMain.h"
#include "Widgets/QABMainWindow.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <array>
#include <csignal>
#include <memory>

namespace {

// The scenarios that quit run each in a process of their own: a quit, once decided, is final.
const char ChildVariable[] = "CW_SHELL_QUIT_SCENARIO";

// The variable's presence decides, not its value: scenarios() stores the scenario's name in it,
// but the child takes the test to run from its command line.
bool isChild()
{
    return qEnvironmentVariableIsSet(ChildVariable);
}

// The class names that launch() gives to recording controllers. stops() counts the messages of the
// first of them alone, as the sign that a quit went through.
const QStringList Stopped{QStringLiteral("QABContactController"), QStringLiteral("QABTaskController"),
                          QStringLiteral("QABComCenterController")};

// How many times a quit has reached its final step since launch() emptied the journal: 0 while a
// quit is refused or not asked for, 1 after a quit, and 2 if a second request were carried out as
// well.
int stops()
{
    return int(RecordingController::calls().count(QStringLiteral("QABContactController.applicationIsTerminating")));
}

} // namespace

// Qt Test runs the private slots by name. Those that call launch() skip in the parent process,
// because their quit cannot be taken back and would spoil the tests after them; those that start
// programs skip in a child. A new scenario needs the isChild() check and a row in
// scenarios_data(), or it is never run.
class TestShellQuit : public QObject
{
    Q_OBJECT

private:
    // Kept as a member so that the menu controller outlives launch() and is still there when the
    // scenario presses its keys.
    std::unique_ptr<QABMenuController> delegate;
    // Null until launch() registers it. Scenarios set its closeAllWindowsAnswer to choose whether
    // the quit is let through.
    RecordingController *taskWindows = nullptr;

    static QABApplication *application() { return QABApplication::sharedInstance(); }
    static QABMainWindow *mainWindow() { return QABController::sharedInstance()->mainWindow(); }

    // The program as launched: the menus on the main window, which the start shows.
    void launch()
    {
        // The recorders are registered before the menu controller is made and the launch finished,
        // so that they are in place for everything the start does.
        for (const QString &name : Stopped)
            RecordingController::registerAs(name);
        taskWindows = RecordingController::registerAs(QStringLiteral("QABTaskWindowController"));
        delegate = std::make_unique<QABMenuController>();
        application()->finishLaunching({});
        QVERIFY(mainWindow()->isVisible());
        // Qt matches a window's shortcuts against the active window, so a key pressed before the
        // activation could be lost.
        QVERIFY(QTest::qWaitForWindowActive(mainWindow()));
        // Calls recorded during the start are dropped, so that the counts in the scenarios begin
        // at zero.
        RecordingController::journal.clear();
    }

private slots:
    // Qt Test calls this once at the end of a process, so it also runs in each scenario's child,
    // after the single test there.
    void cleanupTestCase()
    {
        RecordingController::unregisterAll();
        QDir(Paths::temporaryFolder()).removeRecursively();
    }

    // The name is the row's tag and also the slot that the child is told to run, so it must match
    // the slot's name exactly.
    void scenarios_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const char *name : {"quitKeyInMainWindow", "quitKeyInPreferencesWindow", "quitKeyWhileMainWindowHidden",
                                 "quitKeyUnderModalWindow", "closingMainWindowQuits", "editedWindowCancels",
                                 "editedContactWindowCancelsSignal"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void scenarios()
    {
        // A child inherits the variable; without this skip, running the whole binary there would
        // start further children.
        if (isChild())
            QSKIP("the scenarios' own process");
        QFETCH(QString, scenario);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildVariable), scenario);
        child.setProcessEnvironment(environment);
        // Both channels are joined so that a failure shows the child's test report together with
        // its warnings.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Qt Test takes a function name as an argument and runs that one test, with
        // cleanupTestCase() after it.
        child.start(QCoreApplication::applicationFilePath(), {scenario});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The exit code alone is not enough, as a skipped test also ends with 0. The report must
        // hold a line such as "PASS   : TestShellQuit::quitKeyInMainWindow()", which proves that
        // the scenario really ran.
        QVERIFY2(output.contains("PASS   : TestShellQuit::" + scenario.toLatin1()), output.constData());
    }

    // Ctrl+Q quits once, however often it is pressed.
    void quitKeyInMainWindow()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        launch();
        // The second press arrives when the first has already decided the quit; the count of 1
        // below shows that it does not stop the controllers again.
        QTest::keyClick(mainWindow(), Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(mainWindow(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(application()->isTerminating());
        QCOMPARE(stops(), 1);
    }

    // Quit works from the program's other windows.
    void quitKeyInPreferencesWindow()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        launch();
        QABController::sharedInstance()->startWindowPreferences();
        // Asked for after startWindowPreferences(), which opens the window the key is then sent
        // to.
        QWidget *preferences = QPKPreferenceController::sharedPreferenceController()->window();
        preferences->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preferences));
        QTest::keyClick(preferences, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(application()->isTerminating());
        QCOMPARE(stops(), 1);
        // The quit must take the window it was asked from off the screen too, not just the main
        // window.
        QVERIFY(!preferences->isVisible());
    }

    // Quit works while the main window is hidden (the first-run assistant hides it) and while
    // a modal window stands over it.
    void quitKeyWhileMainWindowHidden()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        launch();
        mainWindow()->hide();
        // A bare window with no parent, menu or action of its own, so Ctrl+Q has to be caught by
        // something that does not depend on the main window being visible.
        QWidget other;
        other.setWindowTitle(QStringLiteral("Assistant"));
        // show() creates the native window that windowHandle() returns below; before it there
        // would be no window to send the key to.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // As the desktop sends keys: to the window, through the shortcuts first.
        QTest::keyClick(other.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(application()->isTerminating());
        QCOMPARE(stops(), 1);
        QVERIFY(!other.isVisible());
    }
    void quitKeyUnderModalWindow()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        launch();
        QDialog modal(mainWindow());
        modal.setWindowTitle(QStringLiteral("Modal"));
        modal.setWindowModality(Qt::ApplicationModal);
        // open() shows the dialog and returns at once, where exec() would hold the test in a loop
        // of its own and the key would never be sent.
        modal.open();
        QVERIFY(QTest::qWaitForWindowActive(&modal));
        QTest::keyClick(modal.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(application()->isTerminating());
        QCOMPARE(stops(), 1);
        QVERIFY(!modal.isVisible());
    }

    void closingMainWindowQuits()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        launch();
        // close() returns true when the window accepts the close event, so this path reaches the
        // quit without any shortcut.
        QVERIFY(mainWindow()->close());
        QVERIFY(application()->isTerminating());
        QCOMPARE(stops(), 1);
        QVERIFY(!mainWindow()->isVisible());
        QCOMPARE(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("QABDefaultMode")), 0);
    }

    // A separate window with unsaved edits cancels the quit: the main window stays, and the
    // quit asked again once that window has closed goes through.
    void editedWindowCancels()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        launch();
        // The recorder now answers no when asked to close its edited windows, which stands for a
        // task window with unsaved edits.
        taskWindows->closeAllWindowsAnswer = false;
        QVERIFY(!mainWindow()->close());
        QVERIFY(mainWindow()->isVisible());
        QTest::keyClick(mainWindow(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!application()->isTerminating());
        QCOMPARE(stops(), 0);
        // One question for the close above and one for Ctrl+Q. Both requests must ask, so a
        // refusal is not remembered, and neither may reach the stop of the controllers.
        QCOMPARE(RecordingController::calls().count(QStringLiteral("QABTaskWindowController.closeAllEditedWindows")), 2);

        taskWindows->closeAllWindowsAnswer = true;
        // The quit is asked for directly this time, with the task windows' controller as its
        // sender, and must go through after two refusals.
        application()->terminate(taskWindows);
        QVERIFY(application()->isTerminating());
        QCOMPARE(stops(), 1);
    }

    // A quit signal while a contact window holds unsaved edits: the window asks, the program
    // stays; once the window is saved, the next signal quits.
    void editedContactWindowCancelsSignal()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        // Registered before launch(), as the other recorders are; launch() itself leaves this
        // class name alone.
        RecordingController *contactWindows = RecordingController::registerAs(QStringLiteral("QABContactWindowController"));
        launch();
        QVERIFY(QuitSignals::install(application()));
        contactWindows->closeAllWindowsAnswer = false;
        const QString asked = QStringLiteral("QABContactWindowController.closeAllEditedWindows");
        // raise() returns 0 once the signal is delivered to this process. What the quit does about
        // it comes later, from the event loop, so the next line polls instead of checking at once.
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(RecordingController::calls().contains(asked), 60000);
        // Checked after the question has been recorded; earlier, these lines would pass merely
        // because the signal had not been handled yet.
        QVERIFY(!application()->isTerminating());
        QVERIFY(mainWindow()->isVisible());
        QCOMPARE(stops(), 0);

        contactWindows->closeAllWindowsAnswer = true; // saved and closed
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(application()->isTerminating(), 60000);
        QCOMPARE(stops(), 1);
    }

    // The main window comes back where, as large and as maximised as the last quit left it; a
    // stored frame larger than the screen is brought inside it, and stays stored as it was: only
    // fitted, it is not the user's. Maximised by the user, the window is stored maximised.
    void mainWindowKeepsItsPlace()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        // The size is that of the offscreen screen, which the "screen" line of the output confirms
        // further down.
        const DrivenProfile profile(QSize(1280, 720));
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        // With the decorations the offscreen desktop draws, two points on every side.
        const QVariantMap frame{{"X", 30}, {"Y", 40}, {"Width", 900}, {"Height", 600},
                                {"Decorations", QVariantMap{{"Left", 2}, {"Top", 2}, {"Right", 2}, {"Bottom", 2}}}};

        // Each run() is a whole life of the program, from start to quit, so the settings read
        // after it are those the quit stored.
        QByteArray output = profile.run(QStringLiteral("frame:30,40,900,600"));
        QVERIFY(!output.isEmpty());
        QCOMPARE(profile.settings().value("MainWindowFrame").toMap(), frame);
        QCOMPARE(profile.settings().value("MainWindowMaximized"), QVariant(false));
        output = profile.run(QStringLiteral("windows"));
        QCOMPARE(printed(output, "main"), (QList<QList<int>>{{30, 40, 900, 600}}));
        QVERIFY(!output.contains(" maximized"));

        // Maximising must change the flag alone. The stored frame stays 30, 40, 900, 600, the
        // place to return to when the window is no longer maximised.
        QVERIFY(!profile.run(QStringLiteral("maximize")).isEmpty());
        QCOMPARE(profile.settings().value("MainWindowFrame").toMap(), frame);
        QCOMPARE(profile.settings().value("MainWindowMaximized"), QVariant(true));
        output = profile.run(QStringLiteral("windows"));
        QCOMPARE(printed(output, "main"), (QList<QList<int>>{{30, 40, 900, 600}}));
        QVERIFY(output.contains("\nmain 30 40 900 600 maximized\n"));

        QVariantMap settings = profile.settings();
        // Wider and higher than the 1280 by 720 screen, and starting to the left of it, so both
        // the size and the position have to be fitted.
        settings.insert("MainWindowFrame", QVariantMap{{"X", -300}, {"Y", 500}, {"Width", 3000}, {"Height", 2000}});
        settings.insert("MainWindowMaximized", false);
        QVERIFY(profile.setSettings(settings));
        // The windows are printed before the maximising, so the output tells the fitted frame and
        // the settings tell what the quit stored after it.
        output = profile.run(QStringLiteral("windows;maximize"));
        const QRect screen = rect(printed(output, "screen").value(0));
        QCOMPARE(screen, QRect(0, 0, 1280, 720));
        const QList<QList<int>> windows = printed(output, "window QABMainWindow");
        QCOMPARE(windows.size(), 1);
        QVERIFY2(screen.contains(rect(windows.first())), output.constData());
        // Fitting must trim the frame to about the screen's size; a window fallen back to a small
        // default would also lie inside the screen, but would fail here.
        QVERIFY(rect(windows.first()).width() > 1200 && rect(windows.first()).height() > 650);
        const QVariantMap kept = profile.settings().value("MainWindowFrame").toMap();
        // The four numbers are compared one by one, so whatever else the stored frame holds, such
        // as its decorations, does not matter.
        QCOMPARE(QRect(kept.value("X").toInt(), kept.value("Y").toInt(), kept.value("Width").toInt(), kept.value("Height").toInt()),
                 QRect(-300, 500, 3000, 2000));
        QCOMPARE(profile.settings().value("MainWindowMaximized"), QVariant(true));
    }

    // A frame kept on a second screen comes back there, fitted into that screen, not the first.
    void mainWindowKeepsItsScreen()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        const DrivenProfile profile(QList<QRect>{QRect(0, 0, 1280, 720), QRect(1280, 0, 1920, 1080)});
        // The second screen covers x from 1280 to 3199 and y from 0 to 1079. The frame reaches
        // from 1400 to 2999 and from 100 to 999, so it fits there unchanged; at 1600 wide it could
        // not fit the first screen, which is 1280 wide.
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", QVariantMap{{"X", 1400}, {"Y", 100}, {"Width", 1600}, {"Height", 900}}}}));
        const QByteArray output = profile.run(QStringLiteral("windows"));
        QCOMPARE(printed(output, "main"), (QList<QList<int>>{{1400, 100, 1600, 900}}));
    }

    // On a screen lower than the windows of a command, they open inside its available area,
    // their frames included; the main window, held by its minimum size, at the top of the screen.
    void windowsOpenInsideTheScreen_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QByteArray>("opened"); // the window's object name, else its class
        QTest::newRow("Preferences") << "menu:prefMenuItemActivated" << QByteArray("QPKPreferenceWindow");
        QTest::newRow("New Emailing") << "documents;menu:newEmailingMessageMenuItemActivated" << QByteArray("QMEKEmailWindow");
    }
    void windowsOpenInsideTheScreen()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        QFETCH(QString, steps);
        QFETCH(QByteArray, opened);
        const DrivenProfile profile(QSize(1024, 420));
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        const QString screenshots = QStringLiteral(SCREENSHOT_FOLDER);
        QVERIFY(QDir().mkpath(screenshots));
        // The steps run in order: the window is opened first, then the windows are listed, then a
        // picture is saved under the screenshot folder.
        const QByteArray output = profile.run(steps + QStringLiteral(";windows;grab:%1/small-screen").arg(screenshots));
        QVERIFY(!output.isEmpty());
        const QRect screen = rect(printed(output, "screen").value(0));
        QCOMPARE(screen, QRect(0, 0, 1024, 420));
        // Exactly one window of that name must be listed, so a command that opens nothing, or
        // opens twice, fails before its place is judged.
        const QList<QList<int>> window = printed(output, "window " + opened);
        QCOMPARE(window.size(), 1);
        QVERIFY2(screen.contains(rect(window.first())), output.constData());
        const QList<QList<int>> main = printed(output, "window QABMainWindow");
        QCOMPARE(main.size(), 1);
        // Just the top and left edges are checked here: the main window cannot shrink below its
        // minimum size, so it may reach past the lower edge of a screen 420 high.
        QCOMPARE(rect(main.first()).top(), screen.top()); // its title bar on the screen
        QVERIFY(rect(main.first()).left() >= screen.left());
    }

    // The quit signals end the program through its quit, whatever window is open: it exits
    // with 0 once the settings are written. "cardwell" is the program itself, signalled once
    // it has begun its start (the signal is read once its event loop runs); the driven program
    // is the same start, which says when a step is done.
    void quitSignals_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("freshProfile");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("signal");
        const QString cardwell = QStringLiteral(CARDWELL);
        const QString driven = QStringLiteral(QUIT_CHILD);
        QTest::newRow("cardwell, SIGTERM") << cardwell << false << QString() << int(SIGTERM);
        QTest::newRow("cardwell, first-run assistant, SIGTERM") << cardwell << true << QString() << int(SIGTERM);
        QTest::newRow("first-run assistant, SIGINT") << driven << true << QString() << int(SIGINT);
        QTest::newRow("SIGINT") << driven << false << QString() << int(SIGINT);
        QTest::newRow("SIGHUP") << driven << false << QString() << int(SIGHUP);
        // The step is incomplete here; quitSignals() adds the target path, which lies in a
        // temporary folder made for the row.
        QTest::newRow("after a backup, SIGTERM") << driven << false << QStringLiteral("backup") << int(SIGTERM);
        QTest::newRow("preferences open, SIGTERM")
            << driven << false << QStringLiteral("menu:prefMenuItemActivated") << int(SIGTERM);
    }
    void quitSignals()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        QFETCH(QString, program);
        QFETCH(bool, freshProfile);
        QFETCH(QString, step);
        QFETCH(int, signal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Every folder the program looks up through these variables is moved into the temporary
        // home, for example XDG_CONFIG_HOME to its ".config", so the settings of the user running
        // the tests are neither read nor changed.
        for (const auto &[name, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                          {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"},
                                          {"XDG_STATE_HOME", "/.local/state"}, {"XDG_RUNTIME_DIR", ""}})
            environment.insert(QLatin1String(name), home.path() + QLatin1String(folder));
        // Worked out from the changed environment, so it must follow the loop above; otherwise it
        // would name a file outside the temporary home.
        const QString settingsFile = childPreferencesFile(environment);
        // A fresh profile is left without a settings file, which brings up the first-run
        // assistant; the others get a file that turns it off.
        if (!freshProfile) {
            QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
            QVERIFY(PropertyList::writeFile(settingsFile, QVariantMap{{"QABAssistantShouldLaunchAssistant", false}}));
        }
        if (step == QLatin1String("backup"))
            step = QStringLiteral("backup:") + home.filePath(QStringLiteral("Saved.cw7backup"));
        environment.insert(QStringLiteral("CW_QUIT_CHILD_STEP"), step);

        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(program, {});
        QVERIFY(child.waitForStarted());
        // The driven program says when its step is done; the program itself, when its start
        // has begun (its first log line).
        const bool driven = program == QLatin1String(QUIT_CHILD);
        // waitForReadyRead() and readAll() follow the current read channel, so it has to be the
        // one on which the awaited text appears.
        child.setReadChannel(driven ? QProcess::StandardOutput : QProcess::StandardError);
        const QByteArray awaited = driven ? QByteArray("ready\n") : QByteArray("NoInstantMessageService");
        QByteArray output;
        // The output is gathered because the awaited text may arrive in pieces. The loop also ends
        // when the program exits or is silent for two minutes, and the check after it tells these
        // cases apart.
        while (!output.contains(awaited) && child.waitForReadyRead(120000))
            output += child.readAll();
        QVERIFY2(output.contains(awaited), (output + child.readAllStandardError()).constData());
        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        QVERIFY2(child.waitForFinished(120000), "the program did not end");
        // A program ended by the signal's default action would count as a crash exit; a normal
        // exit with 0 shows that the signal was turned into a quit.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        const Expected<QVariantMap> settings = PropertyList::readDictionary(settingsFile);
        QVERIFY2(settings, qPrintable(settings.error()));
        // The file written above holds just the assistant's key, and a fresh profile has no file
        // at all, so this key can only come from the program.
        QVERIFY(settings.value().contains(QStringLiteral("QABDefaultMode")));
        // "backup:" is 7 characters long, so mid(7) is the path alone. The backup is a folder and
        // must outlast the quit.
        if (step.startsWith(QLatin1String("backup:")))
            QVERIFY(QFileInfo(step.mid(7)).isDir());
    }

    // A launch while the program is quitting waits for the quit to end, then starts and shows
    // its own window: no "not answering" alert, no third launch.
    void launchDuringAQuitStartsOnceItHasEnded()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        // Returns what it has read even when the awaited text never came, so callers check the
        // result themselves. Text read past the awaited words belongs to this result and is not
        // seen by the next call.
        const auto readUntil = [](QProcess &process, QProcess::ProcessChannel channel, const QByteArray &awaited) {
            process.setReadChannel(channel);
            QByteArray output;
            while (!output.contains(awaited) && process.waitForReadyRead(120000))
                output += process.read(1 << 20);
            return output;
        };
        QProcessEnvironment stopping = profile.environment;
        stopping.insert(QStringLiteral("CW_QUIT_CHILD_STEP"), QStringLiteral("stop-in-quit"));
        QProcess first;
        first.setProcessEnvironment(stopping);
        first.start(QStringLiteral(QUIT_CHILD), {});
        QVERIFY(readUntil(first, QProcess::StandardOutput, "ready\n").contains("ready\n"));
        QCOMPARE(::kill(pid_t(first.processId()), SIGTERM), 0);
        // From here the first program is quitting but held still, so it can neither finish nor
        // answer a new launch until SIGCONT.
        QVERIFY(readUntil(first, QProcess::StandardOutput, "quitting\n").contains("quitting\n")); // stopped there

        QProcessEnvironment plain = profile.environment;
        // Set to an empty step explicitly, so that this launch does not stop in its own quit like
        // the first.
        plain.insert(QStringLiteral("CW_QUIT_CHILD_STEP"), QString());
        QProcess later;
        later.setProcessEnvironment(plain);
        later.start(QStringLiteral(QUIT_CHILD), {});
        const QByteArray waited = readUntil(later, QProcess::StandardError, "waiting for the running Cardwell to quit");
        QVERIFY2(waited.contains("waiting for the running Cardwell to quit"), waited.constData());
        // The later launch must still be waiting while the first is held, not have given up and
        // exited.
        QCOMPARE(later.state(), QProcess::Running);

        QCOMPARE(::kill(pid_t(first.processId()), SIGCONT), 0);
        QVERIFY(first.waitForFinished(120000));
        QVERIFY(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0);
        // "ready" is awaited after the first program has ended, which shows that the waiting
        // launch went on by itself and was not started again.
        const QByteArray started = readUntil(later, QProcess::StandardOutput, "ready\n");
        QVERIFY2(started.contains("ready\n"), (started + later.readAllStandardError()).constData());
        QCOMPARE(::kill(pid_t(later.processId()), SIGTERM), 0);
        QVERIFY(later.waitForFinished(120000));
        QVERIFY(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0);
        QVERIFY(!later.readAllStandardError().contains("not answering"));
    }

    // Two launches with a calendar each while the program is quitting (stopped in its quit, then
    // let go or killed): once the quit has ended one of them runs and the other hands its
    // calendar to it, whichever took the place first; both calendars are imported, and no launch
    // says that the program is not answering.
    void twoLaunchesDuringAQuitImportBoth_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("the quit ends") << false;
        QTest::newRow("the quitting program killed") << true;
    }
    void twoLaunchesDuringAQuitImportBoth()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        QFETCH(bool, killed);
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        // Writes a calendar of numbered tasks, "Thousand 0" to "Thousand 999" for a count of 1000,
        // and returns its path. If opening or writing fails the result is an empty string, which
        // the check on the list catches. The file is closed when the lambda returns, before a
        // program reads it.
        const auto calendar = [&profile](const QString &name, int count) {
            QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Many//EN\r\n";
            for (int i = 0; i < count; ++i)
                text += "BEGIN:VTODO\r\nSUMMARY:" + name.toUtf8() + ' ' + QByteArray::number(i) + "\r\nEND:VTODO\r\n";
            text += "END:VCALENDAR\r\n";
            const QString path = profile.home.filePath(name + QStringLiteral(".ics"));
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? path : QString();
        };
        const QStringList calendars = {calendar(QStringLiteral("Thousand"), 1000), calendar(QStringLiteral("Two hundred"), 200)};
        QVERIFY(!calendars.contains(QString()));

        QProcessEnvironment stopping = profile.environment;
        stopping.insert(QStringLiteral("CW_QUIT_CHILD_STEP"), QStringLiteral("stop-in-quit"));
        QProcess first;
        first.setProcessEnvironment(stopping);
        first.start(QStringLiteral(QUIT_CHILD), {});
        QByteArray firstOutput;
        while (!firstOutput.contains("ready\n") && first.waitForReadyRead(120000))
            firstOutput += first.readAllStandardOutput();
        QCOMPARE(::kill(pid_t(first.processId()), SIGTERM), 0);
        // The same buffer is used on, as "quitting" may come in the piece that ended the first
        // loop.
        while (!firstOutput.contains("quitting\n") && first.waitForReadyRead(120000))
            firstOutput += first.readAllStandardOutput();
        QVERIFY2(firstOutput.contains("quitting\n"), first.readAllStandardError().constData()); // stopped there

        QProcessEnvironment importing = profile.environment;
        // 1000 tasks from one calendar and 200 from the other make 1200, so the step is done only
        // when both have been imported into the same store.
        importing.insert(QStringLiteral("CW_QUIT_CHILD_STEP"), QStringLiteral("stored-tasks:1200"));
        std::array<QProcess, 2> launches;
        std::array<QByteArray, 2> outputs;
        std::array<QByteArray, 2> logs;
        for (size_t i = 0; i < launches.size(); ++i) {
            QProcess &launch = launches[i];
            // The handlers refer to the array elements, which stay in place for the whole test.
            // Both programs are read whenever the event loop runs, so neither is left unread while
            // the test waits for the other.
            connect(&launch, &QProcess::readyReadStandardOutput, this, [&launch, &output = outputs[i]] { output += launch.readAllStandardOutput(); });
            connect(&launch, &QProcess::readyReadStandardError, this, [&launch, &log = logs[i]] { log += launch.readAllStandardError(); });
            launch.setProcessEnvironment(importing);
            launch.start(QStringLiteral(QUIT_CHILD), {calendars.at(qsizetype(i))});
        }
        // Stops launches still running when a check fails and returns early. Declared last, it is
        // destroyed first, while the buffers that the read handlers write to still exist.
        const auto end = qScopeGuard([&launches] {
            for (QProcess &launch : launches) {
                if (launch.state() != QProcess::NotRunning) {
                    launch.kill();
                    launch.waitForFinished(120000);
                }
            }
        });
        // Both must be waiting before the first program is released; a launch that came after the
        // quit had ended would not take part in the contest for its place.
        QTRY_VERIFY_WITH_TIMEOUT(logs[0].contains("waiting for the running Cardwell to quit") &&
                                     logs[1].contains("waiting for the running Cardwell to quit"),
                                 120000);

        // SIGKILL ends even a stopped process, which leaves the quit unfinished; SIGCONT lets it
        // run on to its end.
        QCOMPARE(::kill(pid_t(first.processId()), killed ? SIGKILL : SIGCONT), 0);
        QVERIFY(first.waitForFinished(120000));
        // The exit is judged only where the quit was allowed to finish, as a killed program cannot
        // exit normally.
        QVERIFY(killed || (first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0));
        QTRY_VERIFY_WITH_TIMEOUT(outputs[0].contains("ready\n") || outputs[1].contains("ready\n"), 240000);
        // Either launch may win, so the winner is found by its output, and 1 - runner gives the
        // other one.
        const size_t runner = outputs[0].contains("ready\n") ? 0 : 1;
        QProcess &handing = launches[1 - runner];
        // No signal is sent to this launch: having handed over its calendar it must end by itself,
        // and with 0.
        QTRY_VERIFY_WITH_TIMEOUT(handing.state() == QProcess::NotRunning, 120000);
        QVERIFY2(handing.exitStatus() == QProcess::NormalExit && handing.exitCode() == 0, logs[1 - runner].constData());
        QCOMPARE(::kill(pid_t(launches[runner].processId()), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(launches[runner].state() == QProcess::NotRunning, 120000);
        QVERIFY(launches[runner].exitStatus() == QProcess::NormalExit && launches[runner].exitCode() == 0);
        for (const QByteArray &log : logs)
            QVERIFY2(!log.contains("not answering") && !log.contains("did not"), log.constData());
    }

    // A quit right after thousands of tasks changed waits for none of the files that follow
    // them: the page folder goes with the quit, nothing is written into it after it went, and
    // the metadata left unwritten is the next start's (its mark says so).
    void quitAfterABulkChangeLeavesNoPageFolder()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}, {"QABDefaultMode", 1}}));
        const QString data = profile.environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Cardwell");
        QVERIFY(QDir().mkpath(data));
        // The tasks are made here with the program's own manager class and saved as its archive
        // before it starts, so it begins with 2000 tasks in place.
        QVKCalendarTodoManager tasks;
        for (int i = 0; i < 2000; ++i) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Task %1").arg(i), kQVKSummaryProperty);
            tasks.addTodo(task);
        }
        tasks.setArchivePath(data + QStringLiteral("/CardwellTodo.data"));
        QVERIFY(tasks.saveToArchive());
        // A program name of its own: its temporary folder is no other test's.
        const QString program = profile.home.filePath(QStringLiteral("quit_child_pages"));
        // The program is started through a link with another name, and its temporary folder takes
        // that name, as the path below expects.
        QVERIFY(QFile::link(QStringLiteral(QUIT_CHILD), program));
        const QString pages = QStringLiteral("/tmp/%1-quit_child_pages/QVKCalendarTodo").arg(Paths::userName());

        QProcessEnvironment environment = profile.environment;
        environment.insert(QStringLiteral("CW_QUIT_CHILD_STEP"), QStringLiteral("documents;complete-tasks"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(program, {});
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(120000))
            output += child.readAllStandardOutput();
        QVERIFY2(output.contains("ready\n"), child.readAllStandardError().constData());
        // The page folder must exist before the signal, or its absence after the quit would prove
        // nothing.
        QVERIFY(QFileInfo(pages).isDir());
        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.waitForFinished(120000));
        QVERIFY(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0);
        const QByteArray log = child.readAllStandardError();
        QVERIFY2(!QFileInfo::exists(pages), log.constData());
        // The log must not mention either page class, so a write attempted after the folder went,
        // and reported under these names, fails the test.
        QVERIFY2(!log.contains("QVKTodoDisplayPage") && !log.contains("QVKTodoPageCache"), log.constData());
    }
};

// The main made here serves parent and children alike. The moc output is included below it because
// a class with Q_OBJECT declared in a source file needs its generated code in the same file.
CW_TEST_MAIN(TestShellQuit)
#include "tst_ShellQuit.moc"
