#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"

#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/Power/SystemPower.h"
#include "Platform/Threads.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderProtocol.h"
#include "QuillVCalKit/Classes/QVKReminderTimer.h"

#include <QCoreApplication>
#include <utility>

QVKCalendarReminderProtocol::~QVKCalendarReminderProtocol() = default;

QVKCalendarReminderManager *QVKCalendarReminderManager::sharedInstance()
{
    static QVKCalendarReminderManager *const manager = [] {
        auto *made = new QVKCalendarReminderManager;
        // Timers are its children and must run on the main thread's event loop.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return manager;
}

QVKCalendarReminderManager::QVKCalendarReminderManager()
{
    SystemPower *power = SystemPower::sharedInstance();
    connect(power, &SystemPower::willSleep, this, &QVKCalendarReminderManager::computerIsGoingToSleepNotification);
    connect(power, &SystemPower::didWake, this, &QVKCalendarReminderManager::computerIsGoingToWakeUpNotification);
}

void QVKCalendarReminderManager::setDelegate(QObject *delegate)
{
    if (!qobject_cast<QVKCalendarReminderProtocol *>(delegate))
        return;
    Threads::performOnMainThreadAndWait([this, delegate] { m_delegate = delegate; });
}

namespace {

// Whether a fire time is strictly after `now`. Times days apart are told apart by their
// wall-clock days alone (no two zones are more than a day and a half apart), which spares a
// time zone look-up for each of the many past reminders of a store.
bool isAhead(const QDateTime &fireDate, const QDateTime &now)
{
    if (!fireDate.isValid())
        return false;
    const qint64 days = now.date().daysTo(fireDate.date());
    if (days < -2)
        return false;
    if (days > 2)
        return true;
    return now < fireDate;
}

} // namespace

void QVKCalendarReminderManager::addReminder(const QVKCalendarReminderPtr &reminder)
{
    if (reminder)
        addReminders({reminder});
}

void QVKCalendarReminderManager::addReminders(const QList<QVKCalendarReminderPtr> &reminders)
{
    Threads::performOnMainThreadAndWait([this, &reminders] {
        const QDateTime now = Clock::now();
        for (const QVKCalendarReminderPtr &reminder : reminders) {
            if (!reminder)
                continue;
            const QString uid = reminder->reminderUID();
            if (m_timerDictionary.contains(uid) || !isAhead(reminder->runTimeCalendarDate(), now))
                continue;
            auto *timer = new QVKReminderTimer(reminder, m_delegate, this);
            connect(timer, &Timer::fired, this, [this, timer] { startReminder(timer); });
            m_timerDictionary.insert(uid, timer);
        }
    });
}

void QVKCalendarReminderManager::removeReminder(const QVKCalendarReminderPtr &reminder)
{
    if (!reminder)
        return;
    Threads::performOnMainThreadAndWait([this, reminder] {
        QVKReminderTimer *timer = m_timerDictionary.take(reminder->reminderUID());
        if (!timer)
            return;
        timer->invalidate();
        timer->deleteLater(); // it may be firing right now
    });
}

QVKReminderTimer *QVKCalendarReminderManager::timerForReminderUID(const QString &reminderUID) const
{
    QVKReminderTimer *timer = nullptr;
    Threads::performOnMainThreadAndWait([&] { timer = m_timerDictionary.value(reminderUID); });
    return timer;
}

void QVKCalendarReminderManager::computerIsGoingToSleepNotification()
{
    Threads::performOnMainThreadAndWait([this] {
        // A snapshot: removing changes the table.
        const QList<QVKReminderTimer *> timers = m_timerDictionary.values();
        for (QVKReminderTimer *timer : timers) {
            if (!timer->isValid())
                continue; // fired already: it stays as it is
            m_pausedReminderArray.append(timer->reminder());
            removeReminder(timer->reminder());
        }
    });
}

void QVKCalendarReminderManager::computerIsGoingToWakeUpNotification()
{
    Threads::performOnMainThreadAndWait([this] {
        const QList<QVKCalendarReminderPtr> paused = std::exchange(m_pausedReminderArray, {});
        // Only those still ahead: one that came due during the sleep is dropped, not fired late.
        addReminders(paused);
    });
}

void QVKCalendarReminderManager::startReminder(QVKReminderTimer *timer)
{
    // The delegate the timer was armed with; failing that (none then, or gone since) the current
    // one, so that reminders read before the delegate was set still alert.
    QObject *target = timer->target() ? timer->target() : m_delegate.data();
    if (auto *delegate = qobject_cast<QVKCalendarReminderProtocol *>(target)) {
        delegate->startReminder(timer);
        return;
    }
    Log::line(QStringLiteral("QVKCalendarReminderManager: no delegate to start reminder %@"),
              timer->reminder()->reminderUID());
}
