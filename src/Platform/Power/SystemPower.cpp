/*
 * Turns logind's PrepareForSleep D-Bus signal into willSleep and didWake, passing through the same
 * public slots that other callers use.
 */
#include "Platform/Power/SystemPower.h"

namespace {
const QString LogindService = QStringLiteral("org.freedesktop.login1");
const QString LogindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

SystemPower *SystemPower::sharedInstance()
{
    // Built on the first call and never deleted, so no destructor runs at exit.
    static SystemPower *instance = new SystemPower(QDBusConnection::systemBus());
    return instance;
}

SystemPower::SystemPower(const QDBusConnection &bus, QObject *parent) : QObject(parent)
{
    if (!bus.isConnected())
        return;
    // connect() is not const; the copy refers to the same underlying bus connection.
    QDBusConnection connection(bus);
    m_following = connection.connect(LogindService, LogindPath, LogindManager, QStringLiteral("PrepareForSleep"),
                                     this, SLOT(prepareForSleep(bool)));
}

void SystemPower::systemWillSleep()
{
    emit willSleep();
}

void SystemPower::systemDidWake()
{
    emit didWake();
}

void SystemPower::prepareForSleep(bool sleeping)
{
    // logind sends true before sleeping, false after waking.
    if (sleeping)
        systemWillSleep();
    else
        systemDidWake();
}
