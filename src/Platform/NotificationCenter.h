#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

struct Notification
{
    QString name;
    QObject *object = nullptr; // the sender, may be null
    QVariantMap userInfo;
};

// Named notifications delivered synchronously, on the posting thread, to every observer whose
// name and sender match (an empty name or a null sender matches any). Observers may add and
// remove observers, themselves included, while a notification is being delivered; an observer
// removed during a delivery gets nothing more. An observer object that is destroyed is removed.
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter *defaultCenter();

    void addObserver(QObject *observer, const QString &name, const QObject *sender, Handler handler);
    void removeObserver(const QObject *observer);
    void removeObserver(const QObject *observer, const QString &name, const QObject *sender = nullptr);

    void postNotification(const Notification &notification);
    void postNotification(const QString &name, QObject *sender = nullptr, const QVariantMap &userInfo = {});

private:
    struct Entry
    {
        const QObject *observer = nullptr;
        QString name;
        QPointer<const QObject> sender; // cleared when the sender goes away
        bool anySender = true;
        Handler handler;
        std::atomic_bool active{true};
    };
    using EntryPtr = std::shared_ptr<Entry>;

    void forget(const QObject *observer, const QString *name, const QObject *sender);

    mutable QMutex m_mutex;
    QList<EntryPtr> m_entries;
    QSet<const QObject *> m_watched; // observers whose destruction we follow
};
