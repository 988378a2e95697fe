#pragma once

#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QVKReminderTimer;

// The reminder scheduler: one one-shot timer per reminder UID, fired to one delegate on the main
// thread. A timer that has fired stays in the table, and the same reminder cannot be armed again,
// until removeReminder takes it out. At system sleep the pending timers are withdrawn; at wake
// only the reminders whose fire time is still ahead are armed again, so one that came due during
// the sleep does not fire. Timers run on the program's clock, any distance ahead.
//
// Calls from another thread are carried out on the main thread, which must not be waiting for
// the caller meanwhile.
class QVK_EXPORT QVKCalendarReminderManager : public QObject
{
    Q_OBJECT

public:
    // Made on first use (thread-safe) on the main thread; never destroyed while the program runs.
    static QVKCalendarReminderManager *sharedInstance();

    // Accepted only for an object that adopts QVKCalendarReminderProtocol; anything else is
    // ignored and the previous delegate stays. Timers keep the delegate they were armed with.
    void setDelegate(QObject *delegate);
    QObject *delegate() const { return m_delegate; }

    // Arms a timer at the reminder's fire time, unless the reminder is null, has no fire time,
    // its fire time is not strictly later than now, or its UID is in the table already.
    void addReminder(const QVKCalendarReminderPtr &reminder);
    // addReminder for each, reading the clock once: for the thousands a store holds.
    void addReminders(const QList<QVKCalendarReminderPtr> &reminders);
    // Invalidates the timer held under the reminder's UID (pending or fired) and forgets it.
    void removeReminder(const QVKCalendarReminderPtr &reminder);

    // The timer held under a reminder UID, pending or fired; null when none.
    QVKReminderTimer *timerForReminderUID(const QString &reminderUID) const;

public slots:
    // System sleep and wake (the program connects its power service to these).
    void computerIsGoingToSleepNotification();
    void computerIsGoingToWakeUpNotification();

private:
    QVKCalendarReminderManager();
    void startReminder(QVKReminderTimer *timer);

    QHash<QString, QVKReminderTimer *> m_timerDictionary; // timers are children of the manager
    QList<QVKCalendarReminderPtr> m_pausedReminderArray;
    QPointer<QObject> m_delegate;
};
