#include "Platform/Desktop/SingleInstance.h"

#include "LogCapture.h"
#include "TestMain.h"

#include <QFile>
#include <QScopeGuard>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <climits>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct Launch
{
    int exitCode = -1;
    QString output;
};

QByteArray request(const QByteArray &payload)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

// A holder of the lock as another process sees it: the lock taken, what it says of itself in the
// lock file, and, once it listens, the hand-overs it takes.
class StandInHolder
{
public:
    explicit StandInHolder(const QString &socketPath) : m_socketPath(socketPath)
    {
        m_fd = ::open(QFile::encodeName(socketPath + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~StandInHolder() { release(); }
    StandInHolder(const StandInHolder &) = delete;
    StandInHolder &operator=(const StandInHolder &) = delete;

    bool isLocked() const { return m_locked; }
    // What the lock file says: the quitting mark, or nothing (a holder that runs).
    bool say(const QByteArray &text) { return ::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, text.constData(), size_t(text.size()), 0) == text.size(); }
    bool listen() { return server.listen(m_socketPath); }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // The whole request of the next connection, read as it comes.
    QByteArray nextRequest(QLocalSocket **connection)
    {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(WaitCeilingMs))
            return {};
        QLocalSocket *socket = server.nextPendingConnection();
        *connection = socket;
        QByteArray bytes;
        while ((bytes.size() < 4 || bytes.size() < 4 + qsizetype(qFromBigEndian<quint32>(bytes.constData())))
               && socket->waitForReadyRead(WaitCeilingMs))
            bytes += socket->readAll();
        return bytes;
    }

    QLocalServer server;

private:
    QString m_socketPath;
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;

    QString socketPath() const { return m_work.filePath(QStringLiteral("instance")); }

    // Runs a second launch while this process keeps serving its event loop.
    Launch launch(const QStringList &documents, const QString &workingDirectory = QString())
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(SINGLEINSTANCE_LAUNCH), QStringList{socketPath()} + documents);
        if (!finished.wait(WaitCeilingMs))
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    void touch(const QString &name)
    {
        QFile file(m_work.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        touch(QStringLiteral("Paul.vcf"));
        touch(QStringLiteral("Tâches.ics"));
    }

    void cleanup()
    {
        QFile::remove(socketPath());
    }

    void defaultSocketIsPerUser()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_work.path()));
        QCOMPARE(SingleInstance::defaultSocketPath(), m_work.filePath(QStringLiteral("com.cobaltwren.Cardwell.instance")));
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(SingleInstance::defaultSocketPath(),
                 QDir::tempPath() + QStringLiteral("/com.cobaltwren.Cardwell-%1.instance").arg(::geteuid()));
        qputenv("XDG_RUNTIME_DIR", saved);
    }

    void documentArguments()
    {
        LogCapture log;
        QStringList errors;
        const QDir here = QDir::current();
        QDir::setCurrent(m_work.path());
        const QStringList documents = SingleInstance::documentArguments(
            {QStringLiteral("Paul.vcf"), QStringLiteral("missing.vcf"), m_work.filePath(QStringLiteral("Tâches.ics"))},
            &errors);
        QDir::setCurrent(here.path());
        QCOMPARE(documents, QStringList({m_work.filePath(QStringLiteral("Paul.vcf")),
                                         m_work.filePath(QStringLiteral("Tâches.ics"))}));
        QCOMPARE(errors, QStringList{QStringLiteral("The document “missing.vcf” does not exist.")});
        QCOMPARE(log.lines(), QStringList{QStringLiteral("SingleInstance: no such document: missing.vcf")});
    }

    void handsDocumentsToTheRunningInstance()
    {
        SingleInstance running(socketPath());
        QCOMPARE(running.start({}).value(), SingleInstance::Role::Running);
        QSignalSpy opened(&running, &SingleInstance::openDocumentRequested);
        QSignalSpy reopened(&running, &SingleInstance::reopenRequested);

        const Launch second = launch({QStringLiteral("Tâches.ics"), QStringLiteral("missing.vcf"),
                                      m_work.filePath(QStringLiteral("Paul.vcf"))},
                                     m_work.path());
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(second.output.contains(QLatin1String("handed over")), qPrintable(second.output));
        QVERIFY2(second.output.contains(QLatin1String("SingleInstance: no such document: missing.vcf")),
                 qPrintable(second.output));
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0).at(0).toString(), m_work.filePath(QStringLiteral("Tâches.ics")));
        QCOMPARE(opened.at(1).at(0).toString(), m_work.filePath(QStringLiteral("Paul.vcf")));
        QCOMPARE(reopened.size(), 0);

        // A launch without documents, or with only missing ones, asks for a plain reopen.
        QCOMPARE(launch({}).exitCode, 0);
        QCOMPARE(launch({QStringLiteral("/nonexistent/x.vcf")}).exitCode, 0);
        QTRY_COMPARE(reopened.size(), 2);
        QCOMPARE(opened.size(), 2);
    }

    void firstLaunchRuns()
    {
        const Launch first = launch({m_work.filePath(QStringLiteral("Paul.vcf"))});
        QCOMPARE(first.exitCode, 3);
        // It has gone again: its socket went with it, and the next launch runs too.
        QCOMPARE(launch({}).exitCode, 3);
    }

    // A socket left by a program that crashed does not keep the next one from running.
    void replacesAStaleSocket()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFile::exists(socketPath()));

        SingleInstance running(socketPath());
        QCOMPARE(running.start({}).value(), SingleInstance::Role::Running);
        QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
        QCOMPARE(launch({}).exitCode, 0);
        QTRY_COMPARE(reopened.size(), 1);
    }

    void refusesMalformedRequests_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("too long") << request(QByteArray(1024 * 1024 + 1, 'x'));
        QTest::newRow("huge length") << QByteArray("\xff\xff\xff\xff", 4);
        QTest::newRow("unknown command") << request(QByteArray("quit\0", 5));
        QTest::newRow("relative path") << request(QByteArray("open\0Paul.vcf\0", 14));
        QTest::newRow("unterminated") << request(QByteArray("open\0/tmp/a", 11));
        QTest::newRow("open without paths") << request(QByteArray("open\0", 5));
        QTest::newRow("reopen with paths") << request(QByteArray("reopen\0/tmp/a\0", 14));
        QTest::newRow("more than announced") << request(QByteArray("reopen\0", 7)) + "extra";
        QTest::newRow("path longer than PATH_MAX") << request(QByteArray("open\0/", 6) + QByteArray(PATH_MAX, 'a') + '\0');
    }

    void refusesMalformedRequests()
    {
        QFETCH(QByteArray, bytes);
        SingleInstance running(socketPath());
        QCOMPARE(running.start({}).value(), SingleInstance::Role::Running);
        QSignalSpy opened(&running, &SingleInstance::openDocumentRequested);
        QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
        LogCapture log;
        QLocalSocket client;
        client.connectToServer(socketPath());
        QVERIFY(client.waitForConnected(WaitCeilingMs));
        client.write(bytes);
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(client.readAll(), QByteArray());
        QVERIFY(log.contains(QStringLiteral("SingleInstance: refused")));
        QCOMPARE(opened.size() + reopened.size(), 0);
    }

    // A live instance that does not answer (busy, stopped in a debugger) keeps a launch from
    // becoming a second program, whether its socket is there or not.
    void silentInstanceIsNeverJoined_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("listening, never answering") << true;
        QTest::newRow("not listening yet") << false;
    }

    void silentInstanceIsNeverJoined()
    {
        QFETCH(bool, listening);
        const int holder = ::open(QFile::encodeName(socketPath() + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(holder >= 0);
        const auto release = qScopeGuard([holder] { ::close(holder); });
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        QLocalServer silent;
        if (listening)
            QVERIFY(silent.listen(socketPath()));

        SingleInstance second(socketPath());
        second.setAnswerTimeout(300);
        LogCapture log;
        const Expected<SingleInstance::Role> role = second.start({m_work.filePath(QStringLiteral("Paul.vcf"))});
        QVERIFY(role.ok());
        QCOMPARE(role.value(), SingleInstance::Role::NotAnswering);
        QVERIFY(!second.holdsLock());
        QVERIFY(log.contains(QStringLiteral("did not answer")));
        QCOMPARE(QFile::exists(socketPath()), listening); // nothing taken over
    }

    // The running instance begins its quit: a launch no longer hands over to it but waits for
    // its end, then runs in its place; the mark goes with the next holder.
    void launchDuringAQuitRunsOnceItHasEnded()
    {
        auto running = std::make_unique<SingleInstance>(socketPath());
        QCOMPARE(running->start({}).value(), SingleInstance::Role::Running);
        running->markQuitting();
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(SINGLEINSTANCE_LAUNCH), {socketPath(), m_work.filePath(QStringLiteral("Paul.vcf"))});
        QByteArray output;
        while (!output.contains("waiting for the running Cardwell to quit") && process.waitForReadyRead(WaitCeilingMs))
            output += process.readAll();
        QVERIFY2(output.contains("waiting for the running Cardwell to quit"), output.constData());
        running.reset(); // the quit ends
        QVERIFY(process.waitForFinished(WaitCeilingMs));
        output += process.readAll();
        QCOMPARE(process.exitCode(), 3); // running
        QVERIFY2(output.contains("running"), output.constData());
        QFile lock(socketPath() + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), QByteArray());
    }

    // Two launches wait for the same quit: once it has ended, one of them runs and the other
    // hands its document to it, whichever took the lock first; no launch says that the running
    // one is not answering.
    void launchesDuringAQuitMeetInTheNextHolder()
    {
        auto running = std::make_unique<SingleInstance>(socketPath());
        QCOMPARE(running->start({}).value(), SingleInstance::Role::Running);
        running->markQuitting();
        const QStringList documents = {m_work.filePath(QStringLiteral("Paul.vcf")), m_work.filePath(QStringLiteral("Tâches.ics"))};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CW_LAUNCH_SERVE"), QStringLiteral("1"));
        std::array<QProcess, 2> launches;
        std::array<QByteArray, 2> outputs;
        // What a launch printed: read already while the event loop ran, or still to come.
        const auto readUntil = [&](size_t i, const QByteArray &awaited) {
            outputs[i] += launches[i].readAll();
            while (!outputs[i].contains(awaited) && launches[i].waitForReadyRead(WaitCeilingMs))
                outputs[i] += launches[i].readAll();
            return outputs[i].contains(awaited);
        };
        for (size_t i = 0; i < launches.size(); ++i) {
            launches[i].setProcessChannelMode(QProcess::MergedChannels);
            launches[i].setProcessEnvironment(environment);
            launches[i].start(QStringLiteral(SINGLEINSTANCE_LAUNCH), {socketPath(), documents.at(qsizetype(i))});
            QVERIFY2(readUntil(i, "waiting for the running Cardwell to quit"), outputs[i].constData());
        }
        const auto stop = qScopeGuard([&launches] {
            for (QProcess &launch : launches) {
                launch.closeWriteChannel();
                launch.waitForFinished(WaitCeilingMs);
            }
        });
        running.reset(); // the quit ends

        // The one that hands over ends; the other runs, with its own document and the other's.
        QSignalSpy firstEnded(&launches[0], &QProcess::finished);
        QSignalSpy secondEnded(&launches[1], &QProcess::finished);
        QTRY_VERIFY_WITH_TIMEOUT(firstEnded.size() + secondEnded.size() > 0, WaitCeilingMs);
        const size_t handing = firstEnded.isEmpty() ? 1 : 0;
        const size_t runner = 1 - handing;
        outputs[handing] += launches[handing].readAll();
        QCOMPARE(launches[handing].exitCode(), 0);
        QVERIFY2(outputs[handing].contains("handed over"), outputs[handing].constData());
        QVERIFY2(readUntil(runner, "opened " + documents.at(qsizetype(handing)).toUtf8()), outputs[runner].constData());
        QVERIFY2(outputs[runner].contains("running"), outputs[runner].constData());
        launches[runner].closeWriteChannel();
        QVERIFY(launches[runner].waitForFinished(WaitCeilingMs));
        QCOMPARE(launches[runner].exitCode(), 3);
        for (const QByteArray &output : outputs)
            QVERIFY2(!output.contains("not answering") && !output.contains("did not"), output.constData());
    }

    // Two launches during a quit: the first took the quitting one's place and is still starting,
    // slower to listen than a running instance is to answer. The second waits for it, as long as
    // for a quit, and hands its document over once it listens.
    void aLaunchWaitsForTheHolderThatTookAQuittingOnesPlace()
    {
        StandInHolder holder(socketPath());
        QVERIFY(holder.isLocked());
        QVERIFY(holder.say("quitting\n"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CW_LAUNCH_ANSWER_TIMEOUT"), QStringLiteral("200"));
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(SINGLEINSTANCE_LAUNCH), {socketPath(), m_work.filePath(QStringLiteral("Paul.vcf"))});
        QByteArray output;
        while (!output.contains("waiting for the running Cardwell to quit") && second.waitForReadyRead(WaitCeilingMs))
            output += second.readAll();
        QVERIFY2(output.contains("waiting for the running Cardwell to quit"), output.constData());

        QVERIFY(holder.say({})); // the quit has ended; the first launch holds the lock now
        // Ten times the answer's limit without listening: the second launch is still there.
        QVERIFY(!second.waitForFinished(2000));
        QVERIFY(holder.listen());
        QLocalSocket *connection = nullptr;
        const QByteArray request = holder.nextRequest(&connection);
        QVERIFY2(request.contains(QFile::encodeName(m_work.filePath(QStringLiteral("Paul.vcf")))), request.constData());
        QVERIFY(connection->putChar('K'));
        QVERIFY(connection->waitForBytesWritten(WaitCeilingMs));
        QVERIFY(second.waitForFinished(WaitCeilingMs));
        output += second.readAll();
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(output.contains("handed over"), output.constData());
    }

    // The running instance begins its quit while a launch hands over to it, before it answers:
    // the launch waits for the quit's end, then runs in its place.
    void aQuitBegunDuringAHandOverIsWaitedFor()
    {
        StandInHolder holder(socketPath());
        QVERIFY(holder.isLocked());
        QVERIFY(holder.listen());
        QProcess launch;
        launch.setProcessChannelMode(QProcess::MergedChannels);
        launch.start(QStringLiteral(SINGLEINSTANCE_LAUNCH), {socketPath(), m_work.filePath(QStringLiteral("Paul.vcf"))});
        QLocalSocket *connection = nullptr;
        QVERIFY(!holder.nextRequest(&connection).isEmpty()); // it waits for the answer now
        QVERIFY(holder.say("quitting\n"));
        holder.server.close();
        connection->abort();
        QByteArray output;
        while (!output.contains("waiting for the running Cardwell to quit") && launch.waitForReadyRead(WaitCeilingMs))
            output += launch.readAll();
        QVERIFY2(output.contains("waiting for the running Cardwell to quit"), output.constData());
        holder.release(); // the quit ends
        QVERIFY(launch.waitForFinished(WaitCeilingMs));
        output += launch.readAll();
        QCOMPARE(launch.exitCode(), 3); // running
        QVERIFY2(output.contains("running"), output.constData());
    }

    // An instance that never ends its quit is waited for only so long: the launch then says that
    // it is not answering, and runs nothing.
    void aQuitThatNeverEndsIsNotWaitedForEver()
    {
        SingleInstance running(socketPath());
        QCOMPARE(running.start({}).value(), SingleInstance::Role::Running);
        running.markQuitting();
        SingleInstance later(socketPath());
        later.setQuitTimeout(200);
        LogCapture log;
        const Expected<SingleInstance::Role> role = later.start({});
        QVERIFY(role.ok());
        QCOMPARE(role.value(), SingleInstance::Role::NotAnswering);
        QVERIFY(!later.holdsLock());
        QVERIFY(log.contains(QStringLiteral("did not end its quit")));
    }

    void lockThatIsNotAFileOfOursIsRefused()
    {
        const QString lock = socketPath() + QStringLiteral(".lock");
        QFile::remove(lock);
        QVERIFY(QFile::link(m_work.filePath(QStringLiteral("Paul.vcf")), lock));
        const auto removeLink = qScopeGuard([lock] { QFile::remove(lock); });
        SingleInstance instance(socketPath());
        LogCapture log;
        QVERIFY(!instance.start({}).ok());
        QVERIFY(!instance.holdsLock());
        QVERIFY(log.contains(QStringLiteral("SingleInstance: Cannot open the lock")));
    }

    void dropsSilentClients()
    {
        SingleInstance running(socketPath());
        QCOMPARE(running.start({}).value(), SingleInstance::Role::Running);
        QLocalSocket client;
        client.connectToServer(socketPath());
        QVERIFY(client.waitForConnected(WaitCeilingMs));
        client.write(QByteArray("\0\0", 2));
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
    }
};

CW_TEST_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
