#pragma once

#include <QDBusConnection>
#include <QObject>

// System sleep and wake. The shared instance follows logind's PrepareForSleep signal on the
// system bus when there is one (without a system bus nothing is ever announced); the plain
// entry points announce the same events, for tests and for any other source of them.
class SystemPower : public QObject
{
    Q_OBJECT

public:
    static SystemPower *sharedInstance();

    // Follows logind on `bus` (tests give a private bus).
    explicit SystemPower(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isFollowingLogind() const { return m_following; }

public slots:
    void systemWillSleep();
    void systemDidWake();

signals:
    void willSleep();
    void didWake();

private slots:
    void prepareForSleep(bool sleeping);

private:
    bool m_following = false;
};
