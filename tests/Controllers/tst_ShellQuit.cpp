#include "Controllers/QABApplication.h"
#include "Controllers/QABController.h"
#include "Controllers/QABMenuController.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "RecordingController.h"
#include "ShellTestMain.h"
#include "Widgets/QABMainWindow.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

// The scenarios that quit run each in a process of their own: a quit, once decided, is final.
const char ChildVariable[] = "CW_SHELL_QUIT_SCENARIO";

bool isChild()
{
    return qEnvironmentVariableIsSet(ChildVariable);
}

const QStringList Stopped{QStringLiteral("QABContactController"), QStringLiteral("QABTaskController"),
                          QStringLiteral("QABComCenterController")};

int stops()
{
    return int(RecordingController::calls().count(QStringLiteral("QABContactController.applicationIsTerminating")));
}

} // namespace

class TestShellQuit : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QABMenuController> delegate;
    RecordingController *taskWindows = nullptr;

    static QABApplication *application() { return QABApplication::sharedInstance(); }
    static QABMainWindow *mainWindow() { return QABController::sharedInstance()->mainWindow(); }

    // The program as launched: the menus on the main window, which the start shows.
    void launch()
    {
        for (const QString &name : Stopped)
            RecordingController::registerAs(name);
        taskWindows = RecordingController::registerAs(QStringLiteral("QABTaskWindowController"));
        delegate = std::make_unique<QABMenuController>();
        application()->finishLaunching({});
        QVERIFY(mainWindow()->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(mainWindow()));
        RecordingController::journal.clear();
    }

private slots:
    void cleanupTestCase()
    {
        RecordingController::unregisterAll();
        QDir(Paths::temporaryFolder()).removeRecursively();
    }

    void scenarios_data()
    {
        QTest::addColumn<QString>("scenario");
        for (const char *name : {"quitKeyInMainWindow", "quitKeyInPreferencesWindow", "closingMainWindowQuits",
                                 "editedWindowCancels"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void scenarios()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        QFETCH(QString, scenario);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildVariable), scenario);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {scenario});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestShellQuit::" + scenario.toLatin1()), output.constData());
    }

    // Ctrl+Q quits once, however often it is pressed.
    void quitKeyInMainWindow()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        launch();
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
        QWidget *preferences = QPKPreferenceController::sharedPreferenceController()->window();
        preferences->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preferences));
        QTest::keyClick(preferences, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(application()->isTerminating());
        QCOMPARE(stops(), 1);
        QVERIFY(!preferences->isVisible());
    }

    void closingMainWindowQuits()
    {
        if (!isChild())
            QSKIP("run by scenarios");
        launch();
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
        taskWindows->closeAllWindowsAnswer = false;
        QVERIFY(!mainWindow()->close());
        QVERIFY(mainWindow()->isVisible());
        QTest::keyClick(mainWindow(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!application()->isTerminating());
        QCOMPARE(stops(), 0);
        QCOMPARE(RecordingController::calls().count(QStringLiteral("QABTaskWindowController.closeAllEditedWindows")), 2);

        taskWindows->closeAllWindowsAnswer = true;
        application()->terminate(taskWindows);
        QVERIFY(application()->isTerminating());
        QCOMPARE(stops(), 1);
    }

    // The quit signals end the program through its quit: the settings are written.
    void quitSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void quitSignals()
    {
        if (isChild())
            QSKIP("the scenarios' own process");
        QFETCH(int, signal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                          {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"},
                                          {"XDG_STATE_HOME", "/.local/state"}, {"XDG_RUNTIME_DIR", ""}})
            environment.insert(QLatin1String(name), home.path() + QLatin1String(folder));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(QUIT_CHILD), {});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(120000))
            output += child.readAllStandardOutput();
        QVERIFY2(output.contains("ready\n"), child.readAllStandardError().constData());
        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        const Expected<QVariantMap> settings = PropertyList::readDictionary(
            home.path() + QStringLiteral("/.config/Cardwell/com.cobaltwren.Cardwell.plist"));
        QVERIFY2(settings, qPrintable(settings.error()));
        QVERIFY(settings.value().contains(QStringLiteral("QABDefaultMode")));
    }
};

CW_TEST_MAIN(TestShellQuit)
#include "tst_ShellQuit.moc"
