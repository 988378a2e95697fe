#pragma once

#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

// What the shared reminder scheduler holds, for tests that read or decode tasks.

// Whether the scheduler holds a timer for the reminder.
inline bool armed(const QVKCalendarReminderPtr &reminder)
{
    return QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(reminder->reminderUID()) != nullptr;
}

// Takes the task's reminders out of the scheduler, so that the next test starts clean.
inline void disarm(const QVKCalendarTodo &task)
{
    for (const QVKCalendarReminderPtr &reminder : task.reminders())
        QVKCalendarReminderManager::sharedInstance()->removeReminder(reminder);
}

inline void disarmAll(const QList<QVKCalendarTodoPtr> &todos)
{
    for (const QVKCalendarTodoPtr &todo : todos)
        disarm(*todo);
}
