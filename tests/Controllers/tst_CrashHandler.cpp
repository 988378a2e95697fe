/*
 * Runs a helper program that meets crashes on request, then compares the lines it writes to
 * standard error, the way it ends and the number of catcher launches with the row's expectations.
 * The launches are counted through the log the catcher leaves, which the parent process reads
 * back, so the crash test clears that log before each row. The remaining tests leave the crashes
 * out: one runs the catcher directly in a temporary home to see where it logs, the other checks
 * the default path to it.
 */
#include "Controllers/CrashHandler.h"
#include "Platform/Paths.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Matched below against the end of a line, so this and the next text must agree with the handler's
// output to the last character.
const QString CrashedText = QStringLiteral("!!! Cardwell Just Crashed !!!");
const QString UnableText = QStringLiteral(
    "Cardwell has crashed but was unable to launch its Crash Catcher Application, please report this bug to Cobalt Wren !");

QString number(int signal)
{
    return QString::number(signal);
}

QString crashLog()
{
    return Paths::logsFolder() + QStringLiteral("/Crashes.log");
}

// One line in the log stands for one launch. A log that cannot be opened counts as 0, which is
// what the rows without a launch expect.
int recordedCrashes()
{
    QFile file(crashLog());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

} // namespace

// The handler runs in a child process, which meets crashes of several kinds.
class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void crashes_data()
    {
        QTest::addColumn<bool>("withCatcher");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expectedLines"); // "crashed" and "unable", in order
        QTest::addColumn<int>("deathSignal");           // 0: the process ends normally
        QTest::addColumn<int>("catcherLaunches");

        QTest::newRow("fault: caught, catcher launched, ends by the fault")
            << true << QStringList{QStringLiteral("fault")} << QStringList{QStringLiteral("crashed")} << SIGSEGV << 1;
        QTest::newRow("abort without a catcher: both lines, ends by abort")
            << false << QStringList{QStringLiteral("abort")}
            << QStringList{QStringLiteral("crashed"), QStringLiteral("unable")} << SIGABRT << 0;
        // Two events but one pair of lines: the first quit prints both and lets the child go on,
        // the second ends it without a word.
        QTest::newRow("quit goes on, the second quit ends it unhandled")
            << false << QStringList{number(SIGQUIT), number(SIGQUIT)}
            << QStringList{QStringLiteral("crashed"), QStringLiteral("unable")} << SIGQUIT << 0;
        QTest::newRow("another signal after the first runs the handler again")
            << true << QStringList{number(SIGQUIT), QStringLiteral("fault")}
            << QStringList{QStringLiteral("crashed"), QStringLiteral("crashed")} << SIGSEGV << 2;
        QTest::newRow("a signal not in the list is not caught")
            << true << QStringList{number(SIGUSR1)} << QStringList() << SIGUSR1 << 0;

        QStringList all;
        QStringList lines;
        // Built from the handler's own list, so a signal added there is tested too. Without a
        // catcher each signal gives two lines: three signals would give six. Raised once each,
        // they must all leave the child running to a normal end.
        for (const int signal : CrashHandler::Signals) {
            all << number(signal);
            lines << QStringLiteral("crashed") << QStringLiteral("unable");
        }
        QTest::newRow("every listed signal is caught once") << false << all << lines << 0 << 0;
    }

    void crashes()
    {
        QFETCH(bool, withCatcher);
        QFETCH(QStringList, events);
        QFETCH(QStringList, expectedLines);
        QFETCH(int, deathSignal);
        QFETCH(int, catcherLaunches);
        // Must come before the child starts, or launches of an earlier row would be counted in
        // this one.
        QFile::remove(crashLog());

        QProcess child;
        // The child takes the catcher's path as its first argument and the events after it. A path
        // that does not exist makes the launch fail, which brings out the "unable" line.
        const QString catcher = withCatcher ? QStringLiteral(CRASH_CATCHER) : QStringLiteral("/nonexistent/crashcatcher");
        child.start(QStringLiteral(CRASH_CHILD), QStringList{catcher} + events);
        QVERIFY(child.waitForFinished(WaitCeilingMs));

        QStringList lines;
        const QStringList output = QString::fromUtf8(child.readAllStandardError()).split(u'\n');
        // Other output on standard error is skipped; only lines with the child's own prefix count,
        // in the order written.
        for (const QString &line : output) {
            if (line.startsWith(QStringLiteral("crash_child[")) && line.endsWith(CrashedText))
                lines << QStringLiteral("crashed");
            else if (line.startsWith(QStringLiteral("crash_child[")) && line.endsWith(UnableText))
                lines << QStringLiteral("unable");
        }
        QCOMPARE(lines, expectedLines);
        // After a death by signal, QProcess gives the signal's number as the exit code.
        if (deathSignal) {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            QCOMPARE(child.exitCode(), deathSignal);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
        // The catcher runs on its own after the crash; give it time to record.
        QTRY_COMPARE(recordedCrashes(), catcherLaunches);
    }

    // The catcher keeps its log where the program's logs are: $XDG_STATE_HOME/Cardwell, or
    // ~/.local/state/Cardwell when the variable is unset or not a full path.
    void catcherLogsInTheStateFolder_data()
    {
        QTest::addColumn<QString>("stateHome"); // empty: unset
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("set") << QStringLiteral("/elsewhere/state") << QStringLiteral("/elsewhere/state/Cardwell");
        QTest::newRow("unset") << QString() << QStringLiteral("/.local/state/Cardwell");
        QTest::newRow("relative") << QStringLiteral("state") << QStringLiteral("/.local/state/Cardwell");
    }

    void catcherLogsInTheStateFolder()
    {
        QFETCH(QString, stateHome);
        QFETCH(QString, expectedFolder);
        QTemporaryDir root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root.path());
        // An inherited value would otherwise reach the catcher in the "unset" row.
        environment.remove(QStringLiteral("XDG_STATE_HOME"));
        // A full path is moved under the temporary root: "/elsewhere/state" becomes the root
        // followed by "/elsewhere/state". A relative one is passed as it stands, since being
        // relative is what that row tests.
        if (!stateHome.isEmpty())
            environment.insert(QStringLiteral("XDG_STATE_HOME"),
                               stateHome.startsWith(u'/') ? root.path() + stateHome : stateHome);
        QProcess catcher;
        catcher.setProcessEnvironment(environment);
        // A relative "state" taken at its word would then land inside the temporary folder, not
        // where the log is expected.
        catcher.setWorkingDirectory(root.path());
        catcher.start(QStringLiteral(CRASH_CATCHER), QStringList());
        QVERIFY(catcher.waitForFinished(10000));
        QCOMPARE(catcher.exitCode(), 0);
        const QString log = root.path() + expectedFolder + QStringLiteral("/Crashes.log");
        QVERIFY2(QFileInfo(log).isFile(), qPrintable(log));
        QVERIFY(QString::fromLocal8Bit(catcher.readAllStandardError()).contains(log));
        QVERIFY(!QFileInfo::exists(root.path() + QStringLiteral("/Library")));
    }

    void defaultCatcherBesideTheProgram()
    {
        // The path still holds its "..", so the comparison below resolves both sides first.
        QVERIFY(CrashHandler::defaultCatcherPath().ends_with("/../libexec/cardwell/cardwell-crashcatcher"));
        // In the build tree as once installed, the path names the catcher itself.
        QCOMPARE(QFileInfo(QString::fromStdString(CrashHandler::defaultCatcherPath())).canonicalFilePath(),
                 QFileInfo(QStringLiteral(CRASH_CATCHER)).canonicalFilePath());
    }
};

CW_TEST_MAIN(TestCrashHandler)
#include "tst_CrashHandler.moc"
