/*
 * Checks one-shot and repeating timers, and delayed actions that can be replaced or cancelled,
 * mostly against a clock the test moves by hand. A test sets the fake clock first, creates the
 * timer, advances the clock and then lets the event loop run, since firings arrive through the
 * loop. Where something must not fire, a short real wait comes before the check; where it must,
 * the check retries until it holds.
 */
#include "FakeClock.h"
#include "Platform/Clock.h"
#include "Platform/DelayedPerform.h"
#include "Platform/Timer.h"
#include "TestMain.h"

namespace {

// In milliseconds, and 64 bits wide because thirty days are 2,592,000,000, more than a 32-bit int
// can hold.
const qint64 Hour = 3600 * 1000;
const qint64 Day = 24 * Hour;

QDateTime start()
{
    return QDateTime(QDate(2024, 1, 10), QTime(9, 0), Qt::LocalTime);
}

// Counts the firings of a timer and the clock's time at each.
struct Firings
{
    // The connection keeps this object's address, so a Firings must neither move nor go away while
    // its timer can still fire.
    explicit Firings(Timer *timer)
    {
        QObject::connect(timer, &Timer::fired, timer, [this] { dates.append(Clock::now()); });
    }
    QList<QDateTime> dates;
};

// Lets the event loop run a little, so that a timer that should not fire has had its chance.
void settle()
{
    // These are real milliseconds; the fake clock does not move meanwhile.
    QTest::qWait(30);
}

} // namespace

class TestTimer : public QObject
{
    Q_OBJECT

private slots:
    void timerFarAheadFiresOnceAtItsDate()
    {
        FakeClock clock(start());
        const QDateTime due = start().addDays(30);
        Timer timer(due, 0, false);
        Firings firings(&timer);
        // One second short of the date: nothing may fire, and the timer must still be valid.
        clock.advance(30 * Day - 1000);
        settle();
        QVERIFY(firings.dates.isEmpty());
        QVERIFY(timer.isValid());
        clock.advance(1000);
        QTRY_COMPARE(firings.dates.size(), 1);
        QCOMPARE(firings.dates.first(), due);
        QVERIFY(!timer.isValid());
        clock.advanceDays(60);
        settle();
        QCOMPARE(firings.dates.size(), 1);
    }

    void repeatingTimerMovedKeepsItsPeriod()
    {
        FakeClock clock(start());
        Timer timer(start().addDays(1), 7 * Day, true);
        Firings firings(&timer);
        clock.advanceDays(1);
        QTRY_COMPARE(firings.dates.size(), 1);
        QCOMPARE(timer.fireDate(), start().addDays(8));

        // The moved date becomes the new base of the period: after firing on day 3 the next date
        // is day 10, not the day 8 planned before.
        timer.setFireDate(start().addDays(3));
        QCOMPARE(timer.period(), 7 * Day);
        clock.advanceDays(2);
        QTRY_COMPARE(firings.dates.size(), 2);
        QCOMPARE(firings.dates.last(), start().addDays(3));
        QCOMPARE(timer.fireDate(), start().addDays(10));
        QVERIFY(timer.isValid());

        // Several missed periods give one firing, and the next date stays on the period.
        clock.advanceDays(30);
        // The clock goes from day 3 to day 33 and passes days 10, 17, 24 and 31. They give one
        // firing together, and the next date is 38, still in steps of seven from day 3.
        QTRY_COMPARE(firings.dates.size(), 3);
        settle();
        QCOMPARE(firings.dates.size(), 3);
        QCOMPARE(timer.fireDate(), start().addDays(38));
    }

    void invalidatedTimerNeverFires()
    {
        FakeClock clock(start());
        Timer timer(start().addSecs(3600), Day, true);
        Firings firings(&timer);
        timer.invalidate();
        timer.setFireDate(start().addSecs(60)); // no effect once invalid
        clock.advanceDays(3);
        settle();
        QVERIFY(firings.dates.isEmpty());
        QVERIFY(!timer.isValid());
    }

    void pastDateFiresOnTheNextTurnOfTheLoop()
    {
        FakeClock clock(start());
        Timer timer(start().addDays(-2), 0, false);
        Firings firings(&timer);
        // A date already past does not fire inside the constructor, so a handler connected right
        // after it still gets the signal.
        QVERIFY(firings.dates.isEmpty());
        QTRY_COMPARE(firings.dates.size(), 1);
    }

    void handlerMayStopItsRepeatingTimer()
    {
        FakeClock clock(start());
        // On the heap because the handler has the timer deleted, which must not happen to a local
        // object.
        auto *timer = new Timer(start().addSecs(60), Hour, true);
        int fired = 0;
        connect(timer, &Timer::fired, this, [&] {
            ++fired;
            timer->invalidate();
            timer->deleteLater();
        });
        // Becomes null when the timer is really deleted, which deleteLater() leaves to the event
        // loop.
        QPointer<Timer> watch(timer);
        clock.advance(Hour);
        QTRY_VERIFY(watch.isNull());
        clock.advanceDays(1);
        settle();
        QCOMPARE(fired, 1);
    }

    void runsOnTheSystemClock()
    {
        Timer timer(Clock::now().addMSecs(40), 0, false);
        Firings firings(&timer);
        QTRY_COMPARE(firings.dates.size(), 1);
    }

    void newerRequestReplacesThePendingOne()
    {
        FakeClock clock(start());
        DelayedPerform perform;
        QStringList ran;
        perform.schedule(200, [&] { ran << "first"; });
        clock.advance(100);
        // Asked for at 100 ms, this is due at 300, while the first was due at 200. At 250 a first
        // request still alive would have shown itself.
        perform.schedule(200, [&] { ran << "second"; });
        QVERIFY(perform.isPending());
        clock.advance(150);
        settle();
        QVERIFY(ran.isEmpty()); // the newer request counts its delay from its own call
        clock.advance(50);
        QTRY_COMPARE(ran, QStringList{"second"});
        QVERIFY(!perform.isPending());
        clock.advanceDays(1);
        settle();
        QCOMPARE(ran, QStringList{"second"});
    }

    void cancelledRequestNeverRuns()
    {
        FakeClock clock(start());
        DelayedPerform perform;
        int ran = 0;
        perform.schedule(200, [&] { ++ran; });
        perform.cancel();
        QVERIFY(!perform.isPending());
        clock.advance(1000);
        settle();
        QCOMPARE(ran, 0);
    }

    void actionMayScheduleTheNextRequest()
    {
        FakeClock clock(start());
        DelayedPerform perform;
        int ran = 0;
        // The action names itself to schedule its next run, so it needs a variable that outlives
        // the runs. The first two runs schedule another; the third does not, which leaves nothing
        // pending.
        std::function<void()> again = [&] {
            if (++ran < 3)
                perform.schedule(1000, again);
        };
        perform.schedule(1000, again);
        // Each delay starts when the action before it runs, so every step of 1000 ms brings
        // exactly one more run.
        for (int i = 1; i <= 3; ++i) {
            clock.advance(1000);
            QTRY_COMPARE(ran, i);
        }
        QVERIFY(!perform.isPending());
    }

    void destroyedPerformDropsItsRequest()
    {
        FakeClock clock(start());
        int ran = 0;
        {
            // The inner scope ends while the request is still pending, before the clock reaches
            // its time.
            DelayedPerform perform;
            perform.schedule(10, [&] { ++ran; });
        }
        clock.advance(1000);
        settle();
        QCOMPARE(ran, 0);
    }
};

CW_TEST_MAIN(TestTimer)
#include "tst_Timer.moc"
