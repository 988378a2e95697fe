#include "Platform/Threads.h"
#include "TestMain.h"

#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <sched.h>
#include <unistd.h>

namespace {

// Run by a child of the test, before its application object exists: a worker's hand-over is
// dropped (no main thread would run it), the first thread's runs at once. Exits with the outcome.
[[maybe_unused]] const bool withoutApplication = [] {
    if (!qEnvironmentVariableIsSet("CW_THREADS_WITHOUT_APPLICATION"))
        return false;
    std::atomic_bool workerRan = false;
    std::thread worker([&] {
        Threads::performOnMainThread([&] { workerRan = true; });
        Threads::performOnMainThreadAndWait([&] { workerRan = true; });
    });
    worker.join();
    bool firstRan = false;
    Threads::performOnMainThread([&] { firstRan = true; });
    _exit(!workerRan && firstRan ? 0 : 1);
}();

// Run by a child of the test held to one core before the long jobs' pool is made: a job that
// waits for another's start gets it, so both end. Exits with the outcome.
[[maybe_unused]] const bool longJobsOnOneCore = [] {
    if (!qEnvironmentVariableIsSet("CW_THREADS_ONE_CORE"))
        return false;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        _exit(2);
    int first = 0;
    while (!CPU_ISSET(first, &cores))
        ++first;
    CPU_ZERO(&cores);
    CPU_SET(first, &cores);
    if (sched_setaffinity(0, sizeof cores, &cores) != 0 || QThread::idealThreadCount() != 1)
        _exit(2);
    QSemaphore secondStarted;
    std::atomic_bool firstSawIt = false;
    // Shorter than the parent's wait for this child, so that a fault ends here and is told.
    constexpr int Limit = WaitCeilingMs / 3;
    Threads::longJobs()->start([&] { firstSawIt = secondStarted.tryAcquire(1, Limit); });
    Threads::longJobs()->start([&] { secondStarted.release(); });
    const bool ended = Threads::longJobs()->waitForDone(2 * Limit);
    _exit(ended && firstSawIt ? 0 : 1);
}();

// Records its destruction, whatever thread it happens on.
class Probe : public QObject
{
public:
    explicit Probe(std::atomic_bool &destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { m_destroyed = true; }

private:
    std::atomic_bool &m_destroyed;
};

} // namespace

class TestThreads : public QObject
{
    Q_OBJECT

private slots:
    void workerWaitsForTheMainThread()
    {
        QThread *const mainThread = QThread::currentThread();
        std::atomic_bool ranOnMain = false;
        std::atomic_bool sawResult = false;
        std::atomic_bool done = false;
        std::atomic_bool workerIsSecondary = false;
        Threads::detachNewThread([&] {
            workerIsSecondary = !Threads::isMainThread();
            int result = 0;
            Threads::performOnMainThreadAndWait([&] {
                ranOnMain = QThread::currentThread() == mainThread && Threads::isMainThread();
                result = 42;
            });
            sawResult = result == 42; // the work was done before the call returned
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(workerIsSecondary);
        QVERIFY(ranOnMain);
        QVERIFY(sawResult);
    }

    void onTheMainThreadWorkRunsAtOnce()
    {
        bool ran = false;
        Threads::performOnMainThreadAndWait([&] { ran = true; });
        QVERIFY(ran);
    }

    void handOverWithoutWaitingRunsLater()
    {
        bool ran = false;
        Threads::performOnMainThread([&] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void withoutApplicationOnlyTheFirstThreadRunsWork()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CW_THREADS_WITHOUT_APPLICATION"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(WaitCeilingMs));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // On a one-core machine the long jobs still run side by side: a job waiting for another
    // (a check waiting for the read it needs) does not hold it back for want of a thread.
    void longJobsOnOneCoreDoNotWaitForEachOther()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CW_THREADS_ONE_CORE"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(WaitCeilingMs));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    void detachedThreadEndsItsOwnScope()
    {
        std::atomic_bool destroyed = false;
        std::atomic_bool finished = false;
        Threads::detachNewThread([&] {
            (new Probe(destroyed))->deleteLater(); // no event loop runs here: the end of the thread deletes it
            finished = true;
        });
        QTRY_VERIFY(finished);
        QTRY_VERIFY(destroyed);
    }
};

CW_TEST_MAIN(TestThreads)
#include "tst_Threads.moc"
