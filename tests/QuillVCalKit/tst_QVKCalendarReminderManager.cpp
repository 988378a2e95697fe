/*
 * Drives the shared reminder manager with a fake clock and records which reminders it hands to its
 * delegate. A test arms reminders, advances the clock past their times and waits for the event
 * loop to deliver them to a RecordingDelegate. The manager is one instance for the whole run, so a
 * test that arms reminders also removes them, and one that changes the delegate puts m_delegate
 * back. Fired timers stay held as well, which is why removal is needed even after a reminder has
 * started.
 */
#include "FakeClock.h"
#include "LogCapture.h"
#include "Platform/Threads.h"
#include "Platform/Power/SystemPower.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderProtocol.h"
#include "QuillVCalKit/Classes/QVKReminderTimer.h"
#include "TestMain.h"

#include <QThread>

namespace {

// Milliseconds, as clock.advance() takes them; QDateTime::addSecs() takes seconds, so one minute
// is Minute in the one and 60 in the other.
const qint64 Minute = 60 * 1000;
const qint64 Day = 24 * 60 * Minute;

// Each test sets its clock to this moment and places its reminders relative to it.
QDateTime start()
{
    return QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::LocalTime);
}

// Records the reminders it is started with.
class RecordingDelegate : public QObject, public QVKCalendarReminderProtocol
{
    Q_OBJECT
    Q_INTERFACES(QVKCalendarReminderProtocol)

public:
    void startReminder(QVKReminderTimer *timer) override
    {
        // QVERIFY returns from the function on failure, so a start on the wrong thread is reported
        // and not recorded.
        QVERIFY(Threads::isMainThread());
        started.append(timer->reminder());
    }
    // Holds shared pointers, so comparisons ask for the very same reminder object, not for equal
    // contents.
    QList<QVKCalendarReminderPtr> started;
};

// An object that does not adopt the protocol.
class Stranger : public QObject
{
    Q_OBJECT
};

// The UID comes with construction, so each call gives a reminder the manager treats as new, even
// for the same time.
QVKCalendarReminderPtr reminderAt(const QDateTime &fireTime)
{
    auto reminder = std::make_shared<QVKCalendarReminder>();
    reminder->setRunTimeCalendarDate(fireTime);
    return reminder;
}

// Runs the event loop for 30 ms of real time, so that a start wrongly under way would arrive
// before a test checks that nothing happened.
void settle()
{
    QTest::qWait(30);
}

} // namespace

class TestQVKCalendarReminderManager : public QObject
{
    Q_OBJECT

private:
    QVKCalendarReminderManager *manager() { return QVKCalendarReminderManager::sharedInstance(); }
    // True while the manager holds a timer for the UID, which includes a timer that has already
    // fired.
    bool armed(const QVKCalendarReminderPtr &reminder)
    {
        return manager()->timerForReminderUID(reminder->reminderUID()) != nullptr;
    }

    // A member, so it outlives the single tests and can stay the manager's delegate between them.
    RecordingDelegate m_delegate;

private slots:
    void initTestCase()
    {
        QCOMPARE(QVKCalendarReminderManager::sharedInstance(), manager());
        manager()->setDelegate(&m_delegate);
        QCOMPARE(manager()->delegate(), &m_delegate);
    }

    void init()
    {
        // The delegate is shared by the tests, and their counts start from zero.
        m_delegate.started.clear();
    }

    void armsOncePerReminderAndFiresAtItsTime()
    {
        FakeClock clock(start());
        const QVKCalendarReminderPtr reminder = reminderAt(start().addSecs(15 * 60));
        manager()->addReminder(reminder);
        QVKReminderTimer *timer = manager()->timerForReminderUID(reminder->reminderUID());
        QVERIFY(timer);
        manager()->addReminder(reminder); // the same UID: nothing more
        // The same timer object must still be there; a replaced one would mean that the second
        // call had armed the reminder anew.
        QCOMPARE(manager()->timerForReminderUID(reminder->reminderUID()), timer);
        // A copy has a UID of its own and a timer of its own.
        const QVKCalendarReminderPtr copy = QVKCalendarReminder::initWithReminder(*reminder);
        manager()->addReminder(copy);
        QVERIFY(armed(copy));
        QVERIFY(manager()->timerForReminderUID(copy->reminderUID()) != timer);

        // One second short of the fire time, 899000 of 900000 ms; the next step closes the gap.
        clock.advance(15 * Minute - 1000);
        settle();
        QVERIFY(m_delegate.started.isEmpty());
        clock.advance(1000);
        // Original and copy share the fire time but have separate timers, so both start.
        QTRY_COMPARE(m_delegate.started.size(), 2);
        QVERIFY(m_delegate.started.contains(reminder));
        QVERIFY(m_delegate.started.contains(copy));
        manager()->removeReminder(reminder);
        manager()->removeReminder(copy);
    }

    void nothingArmedForNowThePastOrNoTime()
    {
        FakeClock clock(start());
        // A fire time equal to the present does not count as ahead: it must be strictly later to
        // be armed.
        const QVKCalendarReminderPtr now = reminderAt(start());
        const QVKCalendarReminderPtr past = reminderAt(start().addDays(-1));
        const QVKCalendarReminderPtr noTime = std::make_shared<QVKCalendarReminder>();
        for (const QVKCalendarReminderPtr &reminder : {now, past, noTime}) {
            manager()->addReminder(reminder);
            QVERIFY(!armed(reminder));
        }
        // Null is accepted and ignored by both calls.
        manager()->addReminder(nullptr);
        manager()->removeReminder(nullptr);
        manager()->removeReminder(past); // never armed: nothing happens
        settle();
        QVERIFY(m_delegate.started.isEmpty());
    }

    void firedReminderStaysUntilRemoved()
    {
        FakeClock clock(start());
        const QVKCalendarReminderPtr reminder = reminderAt(start().addSecs(60));
        manager()->addReminder(reminder);
        clock.advance(Minute);
        QTRY_COMPARE(m_delegate.started.size(), 1);
        QVKReminderTimer *fired = manager()->timerForReminderUID(reminder->reminderUID());
        QVERIFY(fired);
        // A fired timer is no longer valid but is still held under its UID, and that blocks the
        // UID for a new one.
        QVERIFY(!fired->isValid());

        // Moved ahead again, it still cannot be armed while the fired timer is held...
        reminder->setRunTimeCalendarDate(clock.now().addSecs(60));
        // The new time is a minute ahead, yet the call changes nothing because the UID is still
        // taken.
        manager()->addReminder(reminder);
        QCOMPARE(manager()->timerForReminderUID(reminder->reminderUID()), fired);
        // ...and after removeReminder it can.
        manager()->removeReminder(reminder);
        QVERIFY(!armed(reminder));
        // With the old entry gone, the time set above is used and the reminder starts a second
        // time.
        manager()->addReminder(reminder);
        QVERIFY(armed(reminder));
        clock.advance(Minute);
        QTRY_COMPARE(m_delegate.started.size(), 2);
        manager()->removeReminder(reminder);
    }

    void removedReminderNeverFires()
    {
        FakeClock clock(start());
        const QVKCalendarReminderPtr reminder = reminderAt(start().addSecs(60));
        manager()->addReminder(reminder);
        manager()->removeReminder(reminder);
        QVERIFY(!armed(reminder));
        // Well past the fire time, so a timer that had survived the removal would have started by
        // now.
        clock.advance(2 * Minute);
        settle();
        QVERIFY(m_delegate.started.isEmpty());
    }

    void sleepWithdrawsAndWakeArmsOnlyWhatIsAhead()
    {
        FakeClock clock(start());
        // The clock starts at 09:00 and the three are due at 09:30, 12:00 and 09:01; the sleep
        // lasts from 09:01 to 11:01.
        const QVKCalendarReminderPtr duringSleep = reminderAt(start().addSecs(30 * 60));
        const QVKCalendarReminderPtr afterWake = reminderAt(start().addSecs(3 * 3600));
        const QVKCalendarReminderPtr alreadyFired = reminderAt(start().addSecs(60));
        for (const QVKCalendarReminderPtr &reminder : {duringSleep, afterWake, alreadyFired})
            manager()->addReminder(reminder);
        clock.advance(Minute);
        QTRY_COMPARE(m_delegate.started.size(), 1);

        SystemPower::sharedInstance()->systemWillSleep();
        QVERIFY(!armed(duringSleep));
        QVERIFY(!armed(afterWake));
        QVERIFY(armed(alreadyFired)); // a fired timer is left as it is
        // To 11:01, past the first reminder and short of the second.
        clock.advance(2 * 3600 * 1000);
        settle();
        QCOMPARE(m_delegate.started.size(), 1); // nothing fires while asleep

        SystemPower::sharedInstance()->systemDidWake();
        QVERIFY(!armed(duringSleep)); // came due during the sleep: dropped
        QVERIFY(armed(afterWake));
        // To 12:01, which makes the 12:00 reminder due after the wake.
        clock.advance(3600 * 1000);
        QTRY_COMPARE(m_delegate.started.size(), 2);
        QCOMPARE(m_delegate.started.last(), afterWake);
        settle();
        QCOMPARE(m_delegate.started.size(), 2);
        // A second wake has nothing paused left.
        manager()->computerIsGoingToWakeUpNotification();
        // The list of paused reminders was used up by the first wake, so a reminder dropped then
        // does not come back.
        QVERIFY(!armed(duringSleep));
        // The reminder dropped at the wake has no timer left to remove.
        for (const QVKCalendarReminderPtr &reminder : {afterWake, alreadyFired})
            manager()->removeReminder(reminder);
    }

    void remindersMonthsAheadFire()
    {
        FakeClock clock(start());
        // A signed 32-bit count of milliseconds ends at 2147483647, about 24.8 days; 60 days are
        // 5184000000, so a single interval of that width could not hold the wait.
        const QVKCalendarReminderPtr reminder = reminderAt(start().addDays(60)); // past 24.8 days
        manager()->addReminder(reminder);
        // addDays() counts calendar days and Day is 24 hours. Where summer time starts in between,
        // the reminder is due after 59 days and 23 hours, still later than this step and earlier
        // than the next.
        clock.advance(59 * Day);
        settle();
        QVERIFY(m_delegate.started.isEmpty());
        clock.advance(Day);
        QTRY_COMPARE(m_delegate.started.size(), 1);
        manager()->removeReminder(reminder);
    }

    void delegateMustAdoptTheProtocolAndTimersKeepTheirs()
    {
        FakeClock clock(start());
        Stranger stranger;
        manager()->setDelegate(&stranger);
        manager()->setDelegate(nullptr);
        // Neither the object without the protocol nor null replaces the delegate; both calls leave
        // the earlier one in place.
        QCOMPARE(manager()->delegate(), &m_delegate);

        const QVKCalendarReminderPtr armedBefore = reminderAt(start().addSecs(60));
        manager()->addReminder(armedBefore);
        RecordingDelegate other;
        manager()->setDelegate(&other);
        const QVKCalendarReminderPtr armedAfter = reminderAt(start().addSecs(60));
        manager()->addReminder(armedAfter);
        clock.advance(Minute);
        QTRY_COMPARE(m_delegate.started.size() + other.started.size(), 2);
        // A timer keeps the delegate that was current when it was armed; the change affects only
        // reminders added later.
        QCOMPARE(m_delegate.started, QList<QVKCalendarReminderPtr>{armedBefore});
        QCOMPARE(other.started, QList<QVKCalendarReminderPtr>{armedAfter});
        // Put back while the local delegate still exists, so the manager is not left pointing to
        // one that ends with this test.
        manager()->setDelegate(&m_delegate);
        manager()->removeReminder(armedBefore);
        manager()->removeReminder(armedAfter);
    }

    void timerWhoseDelegateIsGoneGoesToTheCurrentOne()
    {
        FakeClock clock(start());
        LogCapture log;
        const QVKCalendarReminderPtr reminder = reminderAt(start().addSecs(60));
        const QVKCalendarReminderPtr orphan = reminderAt(start().addSecs(120));
        {
            RecordingDelegate gone;
            manager()->setDelegate(&gone);
            manager()->addReminder(reminder);
            // The timer was armed for the local delegate, which ends with this block; m_delegate
            // is current again by the time it fires.
            manager()->setDelegate(&m_delegate);
        }
        clock.advance(Minute);
        QTRY_COMPARE(m_delegate.started.size(), 1);
        // With no delegate at all the reminder is logged, not lost silently.
        {
            RecordingDelegate gone;
            // This time the delegate that ends is also the current one, so nobody is left to take
            // the reminder.
            manager()->setDelegate(&gone);
            manager()->addReminder(orphan);
        }
        // The second minute, 09:02, is when the other reminder is due.
        clock.advance(Minute);
        QTRY_VERIFY(log.contains(QStringLiteral("QVKCalendarReminderManager: no delegate to start reminder ")
                                 + orphan->reminderUID()));
        manager()->setDelegate(&m_delegate);
        // The logged reminder is not kept for later: setting a delegate again does not start it.
        QCOMPARE(m_delegate.started.size(), 1);
        manager()->removeReminder(reminder);
        manager()->removeReminder(orphan);
    }

    void callsFromAnotherThreadRunOnTheMainThread()
    {
        FakeClock clock(start());
        const QVKCalendarReminderPtr reminder = reminderAt(start().addSecs(60));
        QThread *worker = QThread::create([this, reminder] { manager()->addReminder(reminder); });
        worker->start();
        // QTRY_VERIFY runs the main event loop while it waits, so a call passed on to the main
        // thread can be carried out; QThread::wait() would block that loop.
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        QVKReminderTimer *timer = manager()->timerForReminderUID(reminder->reminderUID());
        QVERIFY(timer);
        // A QObject timer works in the thread it belongs to, so it must be the main thread's and
        // not that of the worker, which has already ended.
        QCOMPARE(timer->thread(), QThread::currentThread());
        clock.advance(Minute);
        QTRY_COMPARE(m_delegate.started.size(), 1);
        manager()->removeReminder(reminder);
    }
};

CW_TEST_MAIN(TestQVKCalendarReminderManager)
#include "tst_QVKCalendarReminderManager.moc"
