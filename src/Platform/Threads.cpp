#include "Platform/Threads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#include <unistd.h>

namespace {

// Without an application object: before it is made, only the process's first thread runs our
// code; after it is gone, a worker still ending must not run work meant for the main thread.
bool onTheProcessMainThread()
{
    return gettid() == getpid();
}

} // namespace

bool Threads::isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void Threads::performOnMainThreadAndWait(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        if (onTheProcessMainThread())
            work();
        return;
    }
    if (isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::BlockingQueuedConnection);
}

void Threads::performOnMainThread(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        if (onTheProcessMainThread())
            work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void Threads::detachNewThread(std::function<void()> body)
{
    QThread *thread = QThread::create(std::move(body));
    // The thread object belongs to the main thread, whose event loop deletes it after the end.
    if (const QCoreApplication *app = QCoreApplication::instance())
        thread->moveToThread(app->thread());
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

namespace {
// Unrelated commands never queue behind each other for want of a thread, even on one core.
constexpr int LeastLongJobThreads = 4;

struct LongJobPool : QThreadPool
{
    LongJobPool()
    {
        setObjectName(QStringLiteral("LongJobs"));
        setMaxThreadCount(std::max(QThread::idealThreadCount(), LeastLongJobThreads));
    }
};
} // namespace

QThreadPool *Threads::longJobs()
{
    // Waits at exit for a job still running, as the global pool would.
    static LongJobPool pool;
    return &pool;
}
