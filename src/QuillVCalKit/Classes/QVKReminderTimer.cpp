/*
 * Reads the fire time once, at construction, so the reminder must not be null.
 */
#include "QuillVCalKit/Classes/QVKReminderTimer.h"

QVKReminderTimer::QVKReminderTimer(const QVKCalendarReminderPtr &reminder, QObject *target, QObject *parent)
    : Timer(reminder->runTimeCalendarDate(), 0, false, parent)
    , m_reminder(reminder)
    , m_target(target)
{
}
