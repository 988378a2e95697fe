#include "Platform/Threads.h"
#include "TestMain.h"

#include <QThread>

#include <atomic>

namespace {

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
