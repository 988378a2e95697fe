#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Short enough that typing and repainting between slices feel immediate.
constexpr qint64 SliceMilliseconds = 12;
// Creating, truncating and renaming files is mostly the file system's own work, which runs side
// by side.
constexpr int MostWriters = 4;
// Beside the waiting thread, when what lasts is written at once.
constexpr int DrainHelpers = 3;

} // namespace

QVKTaskFileBatch::QVKTaskFileBatch(QObject *parent) : QObject(parent)
{
    m_writers.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, MostWriters));
    // Caches: on a busy processor the window comes first.
    m_writers.setThreadPriority(QThread::IdlePriority);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &QVKTaskFileBatch::finishForQuit);
}

QVKTaskFileBatch::~QVKTaskFileBatch()
{
    m_writers.waitForDone();
}

QVKTaskFileBatch *QVKTaskFileBatch::sharedInstance()
{
    static QVKTaskFileBatch *const instance = new QVKTaskFileBatch(QCoreApplication::instance());
    return instance;
}

void QVKTaskFileBatch::schedule(const QString &path, Write write, Lifetime lifetime)
{
    if (write)
        schedule(path, Entry{std::move(write), {}, lifetime});
}

void QVKTaskFileBatch::scheduleRendered(const QString &path, Render render)
{
    if (render)
        schedule(path, Entry{{}, std::move(render), Lifetime::ThisRun});
}

void QVKTaskFileBatch::schedule(const QString &path, Entry entry)
{
    if (path.isEmpty())
        return;
    const bool rendered = bool(entry.render);
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_pending.find(path);
        const bool listed = it != m_pending.end() && bool(it->render) == rendered;
        if (!listed)
            (rendered ? m_renderOrder : m_writeOrder).append(path);
        m_pending.insert(path, std::move(entry));
        // A write holds all it needs: the writers take it at once, beside the change that is
        // still running.
        if (!rendered)
            startWritersLocked();
    }
    if (rendered)
        askForTurn();
}

void QVKTaskFileBatch::cancel(const QString &path)
{
    bool removed = false;
    {
        QMutexLocker lock(&m_mutex);
        while (m_inFlight.contains(path))
            m_written.wait(&m_mutex);
        removed = m_pending.remove(path) > 0;
    }
    if (removed)
        settle();
}

void QVKTaskFileBatch::cancelAll()
{
    {
        QMutexLocker lock(&m_mutex);
        m_pending.clear();
        waitForWritersLocked(lock);
    }
    settle();
}

bool QVKTaskFileBatch::finish(const QString &path)
{
    Entry entry;
    {
        QMutexLocker lock(&m_mutex);
        entry = takeLocked(path);
    }
    if (!entry.write && !entry.render)
        return false;
    run(std::move(entry));
    settle();
    return true;
}

void QVKTaskFileBatch::finishAll()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        Entry entry = takeNextLocked(m_renderOrder, m_renderNext, true);
        if (!entry.render)
            entry = takeNextLocked(m_writeOrder, m_writeNext, false);
        if (!entry.write && !entry.render)
            break;
        lock.unlock();
        run(std::move(entry));
        lock.relock();
    }
    while (!m_inFlight.isEmpty())
        m_written.wait(&m_mutex);
    lock.unlock();
    settle();
}

void QVKTaskFileBatch::finishLasting()
{
    {
        QMutexLocker lock(&m_mutex);
        finishLastingLocked(lock);
    }
    settle();
}

void QVKTaskFileBatch::finishForQuit()
{
    {
        QMutexLocker lock(&m_mutex);
        m_pending.removeIf([](const auto &pending) { return pending.value().lifetime != Lifetime::Lasting; });
        finishLastingLocked(lock);
    }
    settle();
}

bool QVKTaskFileBatch::hasLastingWrites() const
{
    QMutexLocker lock(&m_mutex);
    const auto lasting = [](Lifetime lifetime) { return lifetime == Lifetime::Lasting; };
    return std::any_of(m_pending.cbegin(), m_pending.cend(), [&](const Entry &entry) { return lasting(entry.lifetime); })
        || std::any_of(m_inFlight.cbegin(), m_inFlight.cend(), lasting);
}

// The waiting thread writes the lasting files itself, with a few helpers at normal priority, the
// writers taking nothing more meanwhile: they run at idle priority, so on a busy processor they
// (and a folder they hold) could keep the program waiting. Lasting writes are never rendered: all
// are in the write order.
void QVKTaskFileBatch::finishLastingLocked(QMutexLocker<QMutex> &lock)
{
    m_draining = true;
    m_drainNext = m_writeNext;
    std::vector<std::thread> helpers;
    const qsizetype waiting = m_writeOrder.size() - m_drainNext;
    for (int i = 0; i < DrainHelpers && i + 1 < waiting; ++i)
        helpers.emplace_back([this] {
            QMutexLocker helperLock(&m_mutex);
            drainLocked(helperLock);
        });
    drainLocked(lock);
    lock.unlock();
    for (std::thread &helper : helpers)
        helper.join();
    lock.relock();
    waitForWritersLocked(lock);
    m_draining = false;
    if (!m_pending.isEmpty())
        startWritersLocked(); // for the pages left
}

// Takes the lasting writes in order, as the writers do.
void QVKTaskFileBatch::drainLocked(QMutexLocker<QMutex> &lock)
{
    while (m_drainNext < m_writeOrder.size())
        writeLocked(lock, m_writeOrder.at(m_drainNext++), true);
}

// Writes the pending write of `path` once no one writes that file any longer (an older content
// must not land after it).
void QVKTaskFileBatch::writeLocked(QMutexLocker<QMutex> &lock, QString path, bool lastingOnly)
{
    while (m_inFlight.contains(path))
        m_written.wait(lock.mutex());
    const auto it = m_pending.find(path);
    if (it == m_pending.end() || it->render || (lastingOnly && it->lifetime != Lifetime::Lasting))
        return;
    const Write write = std::move(it->write);
    m_inFlight.insert(path, it->lifetime);
    m_pending.erase(it);
    lock.unlock();
    write();
    lock.relock();
    m_inFlight.remove(path);
    m_written.wakeAll();
}

// Until the writers have written what they took and none is running.
void QVKTaskFileBatch::waitForWritersLocked(QMutexLocker<QMutex> &lock)
{
    while (!m_inFlight.isEmpty() || m_writersRunning > 0)
        m_written.wait(lock.mutex());
}

qsizetype QVKTaskFileBatch::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.size() + m_inFlight.size();
}

void QVKTaskFileBatch::run(Entry entry)
{
    if (entry.render)
        entry.write = entry.render();
    if (entry.write)
        entry.write();
}

// The pending write of `path`, out of the batch, once no writer writes that file any longer (an
// older content must not land after it).
QVKTaskFileBatch::Entry QVKTaskFileBatch::takeLocked(const QString &path)
{
    while (m_inFlight.contains(path))
        m_written.wait(&m_mutex);
    const auto it = m_pending.find(path);
    if (it == m_pending.end())
        return {};
    Entry entry = std::move(*it);
    m_pending.erase(it);
    return entry;
}

QVKTaskFileBatch::Entry QVKTaskFileBatch::takeNextLocked(QList<QString> &order, qsizetype &next, bool rendered, QString *taken)
{
    while (next < order.size()) {
        const QString path = order.at(next++);
        const auto it = m_pending.constFind(path);
        if (it != m_pending.cend() && bool(it->render) == rendered) {
            if (taken)
                *taken = path;
            return takeLocked(path);
        }
    }
    return {};
}

// Renders on the main thread for a slice, the rendered files going to the writers.
void QVKTaskFileBatch::renderSlice()
{
    QElapsedTimer clock;
    clock.start();
    QMutexLocker lock(&m_mutex);
    m_turnAsked = false;
    startWritersLocked();
    while (clock.elapsed() < SliceMilliseconds) {
        QString path;
        const Entry entry = takeNextLocked(m_renderOrder, m_renderNext, true, &path);
        if (!entry.render)
            break;
        lock.unlock();
        Write write = entry.render();
        lock.relock();
        if (write) {
            m_pending.insert(path, Entry{std::move(write), {}, entry.lifetime});
            m_writeOrder.append(path);
        }
    }
    const bool more = m_renderNext < m_renderOrder.size();
    startWritersLocked(); // for what the slice rendered
    lock.unlock();
    settle();
    if (more)
        askForTurn();
}

void QVKTaskFileBatch::startWritersLocked()
{
    if (m_draining)
        return;
    for (const qsizetype waiting = m_writeOrder.size() - m_writeNext;
         m_writersRunning < m_writers.maxThreadCount() && waiting > m_writersRunning;) {
        ++m_writersRunning;
        m_writers.start([this] { writeOffThread(); });
    }
}

void QVKTaskFileBatch::writeOffThread()
{
    QMutexLocker lock(&m_mutex);
    while (!m_draining && m_writeNext < m_writeOrder.size())
        writeLocked(lock, m_writeOrder.at(m_writeNext++), false);
    --m_writersRunning;
    m_written.wakeAll();
    lock.unlock();
    QMetaObject::invokeMethod(this, &QVKTaskFileBatch::settle, Qt::QueuedConnection);
}

void QVKTaskFileBatch::askForTurn()
{
    if (m_turnAsked)
        return;
    m_turnAsked = true;
    QTimer::singleShot(0, this, &QVKTaskFileBatch::renderSlice);
}

// Once nothing is pending the orders are let go, and those waiting are told.
void QVKTaskFileBatch::settle()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_pending.isEmpty() || !m_inFlight.isEmpty() || m_writersRunning > 0
            || (m_renderOrder.isEmpty() && m_writeOrder.isEmpty()))
            return;
        m_renderOrder.clear();
        m_renderNext = 0;
        m_writeOrder.clear();
        m_writeNext = 0;
    }
    emit finished();
}
