#pragma once

#include "QuillVCalKit/Classes/QVKCalendarReminder.h"

#include <QList>

namespace QVK {

// While one lives on this thread, the reminders that tasks arm as they are read (from a
// calendar or an archive) are held here instead, and arm() hands them to the scheduler together,
// reading the clock once. A hold that ends without arm() drops them, so that a file refused
// part-way leaves no reminder armed. Holds nest; the innermost one holds.
class ReminderHold
{
public:
    ReminderHold();
    ~ReminderHold();
    ReminderHold(const ReminderHold &) = delete;
    ReminderHold &operator=(const ReminderHold &) = delete;

    static ReminderHold *current(); // null when none

    void hold(const QList<QVKCalendarReminderPtr> &reminders) { m_reminders += reminders; }
    void arm();

private:
    ReminderHold *m_outer;
    QList<QVKCalendarReminderPtr> m_reminders;
};

} // namespace QVK
