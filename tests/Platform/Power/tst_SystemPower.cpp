/*
 * Checks that the power object turns suspend and resume notices into its willSleep and didWake
 * signals by two routes. One test calls the entry points on the shared instance, which must find
 * no system bus; the other lets a fake logind send PrepareForSleep over a private session bus.
 * Signal spies count what comes out in both. The bus address is overridden in initTestCase, before
 * the first request for the shared instance.
 */
#include "Platform/Power/SystemPower.h"

#include "TestMain.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

namespace {

// The one argument tells the direction: true announces the coming sleep, false the wake after it.
QDBusMessage prepareForSleep(bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    return signal;
}

} // namespace

class TestSystemPower : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Never the machine's own logind: the shared instance must find no system bus here.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
    }

    void entryPointsAnnounce()
    {
        SystemPower *power = SystemPower::sharedInstance();
        QVERIFY(!power->isFollowingLogind());
        QSignalSpy sleeps(power, &SystemPower::willSleep);
        QSignalSpy wakes(power, &SystemPower::didWake);
        power->systemWillSleep();
        // Compared without running an event loop, so the entry point has to emit before it
        // returns.
        QCOMPARE(sleeps.size(), 1);
        QCOMPARE(wakes.size(), 0);
        power->systemDidWake();
        QCOMPARE(sleeps.size(), 1);
        QCOMPARE(wakes.size(), 1);
    }

    // logind is played by a second connection of this process on the private session bus.
    void followsLogind()
    {
        if (qgetenv("CARDWELL_TEST_SESSION") != "1")
            QSKIP("needs the private session bus that scripts/test.sh starts");
        QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"));
        QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
        QVERIFY(logind.isConnected());
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        // Built after the fake has taken the service name, so that logind has an owner when the
        // object looks for it.
        SystemPower power(QDBusConnection::sessionBus());
        QVERIFY(power.isFollowingLogind());
        QSignalSpy sleeps(&power, &SystemPower::willSleep);
        QSignalSpy wakes(&power, &SystemPower::didWake);

        // The same signal from anyone but logind is not believed.
        QVERIFY(stranger.send(prepareForSleep(true)));
        QVERIFY(logind.send(prepareForSleep(true)));
        // Delivery passes through the bus and this process's event loop, so the count is polled.
        QTRY_COMPARE(sleeps.size(), 1);
        QVERIFY(logind.send(prepareForSleep(false)));
        QTRY_COMPARE(wakes.size(), 1);
        QVERIFY(stranger.send(prepareForSleep(false)));
        // There is no event to wait for when a signal should be ignored, so the loop runs for 200
        // ms and both counts must still be 1.
        QTest::qWait(200);
        QCOMPARE(sleeps.size(), 1);
        QCOMPARE(wakes.size(), 1);

        logind.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
    }
};

CW_TEST_MAIN(TestSystemPower)
#include "tst_SystemPower.moc"
