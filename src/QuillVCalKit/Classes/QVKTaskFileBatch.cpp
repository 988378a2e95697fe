#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTimer>

namespace {

// Short enough that typing and repainting between slices feel immediate.
constexpr qint64 SliceMilliseconds = 12;

} // namespace

QVKTaskFileBatch::QVKTaskFileBatch(QObject *parent) : QObject(parent)
{
    m_thread.setMaxThreadCount(1);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &QVKTaskFileBatch::finishAll);
}

QVKTaskFileBatch::~QVKTaskFileBatch()
{
    m_thread.waitForDone();
}

QVKTaskFileBatch *QVKTaskFileBatch::sharedInstance()
{
    static QVKTaskFileBatch *const instance = new QVKTaskFileBatch(QCoreApplication::instance());
    return instance;
}

void QVKTaskFileBatch::schedule(const QString &path, std::function<void()> write, Thread thread)
{
    if (path.isEmpty() || !write)
        return;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_pending.find(path);
        if (it != m_pending.end() && it->thread == thread) {
            it->write = std::move(write);
            return;
        }
        m_pending.insert(path, {std::move(write), thread});
        (thread == Thread::Main ? m_mainOrder : m_anyOrder).append(path);
    }
    askForTurn();
}

void QVKTaskFileBatch::cancel(const QString &path)
{
    bool removed = false;
    {
        QMutexLocker lock(&m_mutex);
        while (m_inFlight == path)
            m_written.wait(&m_mutex);
        removed = m_pending.remove(path) > 0;
    }
    if (removed)
        settle();
}

bool QVKTaskFileBatch::finish(const QString &path)
{
    std::function<void()> write;
    {
        QMutexLocker lock(&m_mutex);
        write = takeLocked(path);
    }
    if (!write)
        return false;
    write();
    settle();
    return true;
}

void QVKTaskFileBatch::finishAll()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        std::function<void()> write = takeNextLocked(m_mainOrder, m_mainNext, Thread::Main);
        if (!write)
            write = takeNextLocked(m_anyOrder, m_anyNext, Thread::Any);
        if (!write)
            break;
        lock.unlock();
        write();
        lock.relock();
    }
    while (!m_inFlight.isEmpty())
        m_written.wait(&m_mutex);
    lock.unlock();
    settle();
}

qsizetype QVKTaskFileBatch::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.size() + (m_inFlight.isEmpty() ? 0 : 1);
}

// The pending write of `path`, out of the batch, once the batch's thread no longer writes that
// file (an older content must not land after it).
std::function<void()> QVKTaskFileBatch::takeLocked(const QString &path)
{
    while (m_inFlight == path)
        m_written.wait(&m_mutex);
    const auto it = m_pending.find(path);
    if (it == m_pending.end())
        return {};
    std::function<void()> write = std::move(it->write);
    m_pending.erase(it);
    return write;
}

std::function<void()> QVKTaskFileBatch::takeNextLocked(QList<QString> &order, qsizetype &next, Thread thread)
{
    while (next < order.size()) {
        const QString path = order.at(next++);
        const auto it = m_pending.constFind(path);
        if (it != m_pending.cend() && it->thread == thread)
            return takeLocked(path);
    }
    return {};
}

void QVKTaskFileBatch::writeSlice()
{
    QElapsedTimer clock;
    clock.start();
    QMutexLocker lock(&m_mutex);
    m_turnAsked = false;
    if (!m_threadRunning && m_anyNext < m_anyOrder.size()) {
        m_threadRunning = true;
        m_thread.start([this] { writeOffThread(); });
    }
    while (clock.elapsed() < SliceMilliseconds) {
        std::function<void()> write = takeNextLocked(m_mainOrder, m_mainNext, Thread::Main);
        if (!write)
            break;
        lock.unlock();
        write();
        lock.relock();
    }
    const bool more = m_mainNext < m_mainOrder.size();
    lock.unlock();
    settle();
    if (more)
        askForTurn();
}

void QVKTaskFileBatch::writeOffThread()
{
    QMutexLocker lock(&m_mutex);
    while (m_anyNext < m_anyOrder.size()) {
        const QString path = m_anyOrder.at(m_anyNext++);
        const auto it = m_pending.find(path);
        if (it == m_pending.end() || it->thread != Thread::Any)
            continue;
        const std::function<void()> write = std::move(it->write);
        m_pending.erase(it);
        m_inFlight = path;
        lock.unlock();
        write();
        lock.relock();
        m_inFlight.clear();
        m_written.wakeAll();
    }
    m_threadRunning = false;
    lock.unlock();
    QMetaObject::invokeMethod(this, &QVKTaskFileBatch::settle, Qt::QueuedConnection);
}

void QVKTaskFileBatch::askForTurn()
{
    if (m_turnAsked)
        return;
    m_turnAsked = true;
    QTimer::singleShot(0, this, &QVKTaskFileBatch::writeSlice);
}

// Once nothing is pending the orders are let go, and those waiting are told.
void QVKTaskFileBatch::settle()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_pending.isEmpty() || !m_inFlight.isEmpty() || m_threadRunning || (m_mainOrder.isEmpty() && m_anyOrder.isEmpty()))
            return;
        m_mainOrder.clear();
        m_mainNext = 0;
        m_anyOrder.clear();
        m_anyNext = 0;
    }
    emit finished();
}
