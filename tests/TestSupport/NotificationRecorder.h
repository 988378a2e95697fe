/*
 * Subscribes to one sender, appends what arrives to a list under a mutex and then runs the hook.
 * The query methods copy from that list under the same mutex, so a test may ask while other
 * threads post.
 */
#pragma once

#include "Platform/NotificationCenter.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <functional>

// Every notification one sender posts, in order, from whatever thread posts it; `hook` runs on
// the posting thread after the notification is kept.
class NotificationRecorder : public QObject
{
public:
    std::function<void(const Notification &)> hook;

    explicit NotificationRecorder(QObject *sender)
    {
        NotificationCenter::defaultCenter()->addObserver(this, {}, sender, [this](const Notification &notification) {
            {
                QMutexLocker lock(&m_mutex);
                m_got.append(notification);
            }
            // Outside the lock, so the hook may call names() or named(); with this non-recursive
            // mutex held, that would deadlock. The hook itself is read without the lock: set it
            // before other threads post.
            if (hook)
                hook(notification);
        });
    }
    QList<Notification> named(const QString &name) const
    {
        QMutexLocker lock(&m_mutex);
        QList<Notification> found;
        for (const Notification &notification : m_got)
            if (notification.name == name)
                found.append(notification);
        return found;
    }
    QList<QVariantMap> userInfos(const QString &name) const
    {
        QList<QVariantMap> found;
        // named() locks and returns a copy, so taking the lock here as well would deadlock.
        for (const Notification &notification : named(name))
            found.append(notification.userInfo);
        return found;
    }
    QStringList names() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList found;
        for (const Notification &notification : m_got)
            found.append(notification.name);
        return found;
    }

private:
    mutable QMutex m_mutex;
    QList<Notification> m_got;
};
