/*
 * Keeps a mutex-guarded list of shared entries and delivers from a copy of it with the mutex
 * released, so handlers can call back into the center. Removal takes entries off the list and
 * clears their active flag, which a delivery under way checks before each handler.
 */
#include "Platform/NotificationCenter.h"

#include <QMutexLocker>

NotificationCenter *NotificationCenter::defaultCenter()
{
    static NotificationCenter *center = new NotificationCenter; // never destroyed while running
    return center;
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, const QObject *sender, Handler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->sender = sender;
    // Kept apart from the pointer, which turns null when the sender dies; otherwise that entry
    // would start to match every sender.
    entry->anySender = sender == nullptr;
    entry->handler = std::move(handler);
    bool watch = false;
    {
        QMutexLocker lock(&m_mutex);
        m_entries.append(entry);
        if (observer && !m_watched.contains(observer)) {
            m_watched.insert(observer);
            watch = true;
        }
    }
    if (watch) {
        // Connected once per observer, however many entries it adds. removeObserver() locks the
        // mutex itself and the mutex is not recursive, so the lock is taken only afterwards.
        connect(observer, &QObject::destroyed, this, [this, observer] {
            removeObserver(observer);
            QMutexLocker lock(&m_mutex);
            m_watched.remove(observer);
        }, Qt::DirectConnection);
    }
}

void NotificationCenter::removeObserver(const QObject *observer)
{
    forget(observer, nullptr, nullptr);
}

void NotificationCenter::removeObserver(const QObject *observer, const QString &name, const QObject *sender)
{
    forget(observer, &name, sender);
}

void NotificationCenter::forget(const QObject *observer, const QString *name, const QObject *sender)
{
    QMutexLocker lock(&m_mutex);
    // A null or empty name matches every entry of the observer, not just those registered without
    // a name.
    m_entries.removeIf([&](const EntryPtr &e) {
        const bool match = e->observer == observer && (!name || name->isEmpty() || e->name == *name)
            && (!sender || e->sender == sender);
        if (match)
            e->active = false;
        return match;
    });
}

void NotificationCenter::postNotification(const Notification &notification)
{
    QList<EntryPtr> snapshot;
    {
        QMutexLocker lock(&m_mutex);
        snapshot = m_entries;
    }
    for (const EntryPtr &e : std::as_const(snapshot)) {
        if (!e->active)
            continue;
        if (!e->name.isEmpty() && e->name != notification.name)
            continue;
        // The null test keeps an entry whose sender died from matching a notification posted
        // without an object.
        if (!e->anySender && (e->sender.isNull() || e->sender.data() != notification.object))
            continue;
        e->handler(notification);
    }
}

void NotificationCenter::postNotification(const QString &name, QObject *sender, const QVariantMap &userInfo)
{
    postNotification(Notification{name, sender, userInfo});
}
