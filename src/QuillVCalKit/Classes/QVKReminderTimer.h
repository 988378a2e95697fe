#pragma once

#include "Platform/Timer.h"
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QPointer>

// The one-shot timer the reminder scheduler arms for a reminder: it fires at the reminder's fire
// time and keeps the reminder (the "Reminder" of its user info) and the delegate that was
// current when it was armed.
class QVK_EXPORT QVKReminderTimer : public Timer
{
    Q_OBJECT

public:
    QVKReminderTimer(const QVKCalendarReminderPtr &reminder, QObject *target, QObject *parent);

    QVKCalendarReminderPtr reminder() const { return m_reminder; }
    // The delegate current when the timer was armed; null when there was none or it is gone.
    QObject *target() const { return m_target; }

private:
    QVKCalendarReminderPtr m_reminder;
    QPointer<QObject> m_target;
};
