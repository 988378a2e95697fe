#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// Short enough that typing and repainting between slices feel immediate.
constexpr qint64 SliceMilliseconds = 12;

} // namespace

QVKTaskFileBatch::QVKTaskFileBatch(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &QVKTaskFileBatch::finishAll);
}

QVKTaskFileBatch *QVKTaskFileBatch::sharedInstance()
{
    static QVKTaskFileBatch *const instance = new QVKTaskFileBatch(QCoreApplication::instance());
    return instance;
}

void QVKTaskFileBatch::schedule(const QString &path, std::function<void()> write)
{
    if (path.isEmpty() || !write)
        return;
    const auto it = m_pending.find(path);
    if (it != m_pending.end()) {
        *it = std::move(write);
        return;
    }
    m_pending.insert(path, std::move(write));
    m_order.append(path);
    askForTurn();
}

void QVKTaskFileBatch::cancel(const QString &path)
{
    if (m_pending.remove(path))
        settle();
}

bool QVKTaskFileBatch::finish(const QString &path)
{
    const auto it = m_pending.find(path);
    if (it == m_pending.end())
        return false;
    const std::function<void()> write = std::move(*it);
    m_pending.erase(it);
    write();
    settle();
    return true;
}

void QVKTaskFileBatch::finishAll()
{
    while (!m_pending.isEmpty() && m_next < m_order.size()) {
        const std::function<void()> write = m_pending.take(m_order.at(m_next++));
        if (write)
            write();
    }
    settle();
}

void QVKTaskFileBatch::writeSlice()
{
    m_turnAsked = false;
    QElapsedTimer clock;
    clock.start();
    while (!m_pending.isEmpty() && m_next < m_order.size() && clock.elapsed() < SliceMilliseconds) {
        const std::function<void()> write = m_pending.take(m_order.at(m_next++));
        if (write)
            write();
    }
    settle();
    if (!m_pending.isEmpty())
        askForTurn();
}

void QVKTaskFileBatch::askForTurn()
{
    if (m_turnAsked)
        return;
    m_turnAsked = true;
    QTimer::singleShot(0, this, &QVKTaskFileBatch::writeSlice);
}

// Once nothing is pending the order is let go, and those waiting are told.
void QVKTaskFileBatch::settle()
{
    if (!m_pending.isEmpty() || m_order.isEmpty())
        return;
    m_order.clear();
    m_next = 0;
    emit finished();
}
