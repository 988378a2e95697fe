#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Creating, truncating and renaming files is mostly the file system's own work, which runs side
// by side.
constexpr int MostWriters = 4;
// A nice value, not the idle class: the window's thread comes first, yet a busy processor still
// gives the writers their share.
constexpr int WriterNiceness = 5;

// Linux keeps a nice value per thread: the writer lowers its own, once.
void lowerThisThread()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    if (::setpriority(PRIO_PROCESS, ::gettid(), WriterNiceness) != 0)
        Log::line(QStringLiteral("QVKTaskFileBatch: cannot lower the writers' priority: %@"),
                  QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QVKTaskFileBatch::QVKTaskFileBatch(QObject *parent) : QObject(parent)
{
    m_writers.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, MostWriters));
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &QVKTaskFileBatch::finishForQuit);
}

QVKTaskFileBatch::~QVKTaskFileBatch()
{
    {
        QMutexLocker lock(&m_mutex);
        dropPendingLocked();
    }
    m_writers.waitForDone();
}

QVKTaskFileBatch *QVKTaskFileBatch::sharedInstance()
{
    static QVKTaskFileBatch *const instance = new QVKTaskFileBatch(QCoreApplication::instance());
    return instance;
}

void QVKTaskFileBatch::schedule(const QString &path, Write write, Lifetime lifetime)
{
    if (path.isEmpty() || !write)
        return;
    QMutexLocker lock(&m_mutex);
    if (!m_pending.contains(path))
        m_writeOrder.append(path);
    m_pending.insert(path, Entry{std::move(write), lifetime});
    // A write holds all it needs: the writers take it at once, beside the change that is still
    // running.
    startWritersLocked();
}

void QVKTaskFileBatch::schedule(QList<std::pair<QString, Write>> writes, Lifetime lifetime)
{
    QMutexLocker lock(&m_mutex);
    for (auto &[path, write] : writes) {
        if (path.isEmpty() || !write)
            continue;
        if (!m_pending.contains(path))
            m_writeOrder.append(path);
        m_pending.insert(path, Entry{std::move(write), lifetime});
    }
    startWritersLocked();
}

void QVKTaskFileBatch::cancel(const QString &path)
{
    bool removed = false;
    {
        QMutexLocker lock(&m_mutex);
        while (m_inFlight.contains(path))
            m_written.wait(&m_mutex);
        const auto it = m_pending.constFind(path);
        if (it != m_pending.cend()) {
            // Whoever cancels writes or removes the file at once.
            m_pending.erase(it);
            removed = true;
        }
    }
    if (removed)
        settle();
}

void QVKTaskFileBatch::dropPendingLocked()
{
    for (const Entry &entry : std::as_const(m_pending))
        m_lastingDropped = m_lastingDropped || entry.lifetime == Lifetime::Lasting;
    m_pending.clear();
}

void QVKTaskFileBatch::cancelAll()
{
    {
        QMutexLocker lock(&m_mutex);
        dropPendingLocked();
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
    if (!entry.write)
        return false;
    entry.write();
    settle();
    return true;
}

void QVKTaskFileBatch::finishAll()
{
    // Those told that the batch is done may schedule more (a sync of what was written).
    do {
        {
            QMutexLocker lock(&m_mutex);
            while (m_writeNext < m_writeOrder.size()) {
                const Entry entry = takeLocked(m_writeOrder.at(m_writeNext++));
                if (!entry.write)
                    continue;
                lock.unlock();
                entry.write();
                lock.relock();
            }
            waitForWritersLocked(lock);
        }
        settle();
        // A writer may end what those told scheduled before its own settle has run: the order is
        // settled (and they told) here, not by that settle later.
    } while (!isSettled());
}

// The metadata dropped here is owed to the next start, which its owner's mark tells to check.
void QVKTaskFileBatch::finishForQuit()
{
    QMutexLocker lock(&m_mutex);
    dropPendingLocked();
    while (!m_inFlight.isEmpty())
        m_written.wait(&m_mutex);
}

bool QVKTaskFileBatch::isSettled() const
{
    QMutexLocker lock(&m_mutex);
    return m_writeOrder.isEmpty();
}

qsizetype QVKTaskFileBatch::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.size() + m_inFlight.size();
}

bool QVKTaskFileBatch::hasLastingWrites() const
{
    QMutexLocker lock(&m_mutex);
    const auto lasting = [](Lifetime lifetime) { return lifetime == Lifetime::Lasting; };
    return m_lastingDropped
        || std::any_of(m_pending.cbegin(), m_pending.cend(), [&](const Entry &entry) { return lasting(entry.lifetime); })
        || std::any_of(m_inFlight.cbegin(), m_inFlight.cend(), lasting);
}

void QVKTaskFileBatch::forgetDroppedWrites()
{
    QMutexLocker lock(&m_mutex);
    m_lastingDropped = false;
}

// Writes the pending write of `path` once no one writes that file any longer (an older content
// must not land after it). The path is a copy: the order it comes from grows while this waits.
void QVKTaskFileBatch::writeLocked(QMutexLocker<QMutex> &lock, QString path)
{
    while (m_inFlight.contains(path))
        m_written.wait(lock.mutex());
    const auto it = m_pending.find(path);
    if (it == m_pending.end())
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

// The pending write of `path`, out of the batch, once no writer writes that file any longer (an
// older content must not land after it).
QVKTaskFileBatch::Entry QVKTaskFileBatch::takeLocked(QString path)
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

void QVKTaskFileBatch::startWritersLocked()
{
    for (const qsizetype waiting = m_writeOrder.size() - m_writeNext;
         m_writersRunning < m_writers.maxThreadCount() && waiting > m_writersRunning;) {
        ++m_writersRunning;
        m_writers.start([this] { writeOffThread(); });
    }
}

void QVKTaskFileBatch::writeOffThread()
{
    lowerThisThread();
    QMutexLocker lock(&m_mutex);
    while (m_writeNext < m_writeOrder.size())
        writeLocked(lock, m_writeOrder.at(m_writeNext++));
    --m_writersRunning;
    m_written.wakeAll();
    lock.unlock();
    QMetaObject::invokeMethod(this, &QVKTaskFileBatch::settle, Qt::QueuedConnection);
}

// Once nothing is pending the order is let go, and those waiting are told. The tables go with
// their room, which a change of thousands of tasks made large.
void QVKTaskFileBatch::settle()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_pending.isEmpty() || !m_inFlight.isEmpty() || m_writersRunning > 0 || m_writeOrder.isEmpty())
            return;
        m_writeOrder = {};
        m_writeNext = 0;
        m_pending = {};
        m_inFlight = {};
    }
    emit finished();
}
