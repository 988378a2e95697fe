/*
 * Completion lives in the task's own properties, and the shared reminder manager is brought in
 * step with it, so a completed task stops reminding and a reopened one starts again; a null task
 * counts as open and is left untouched.
 */
#include "Plugins/TaskLocal/Models/TaskCompletion.h"

#include "Platform/Clock.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

namespace TaskCompletion {

bool isCompleted(const QVKCalendarTodoPtr &task)
{
    return task && task->objectForKey(kQVKStatusProperty).toString() == kQVKCompletedProperty;
}

void complete(const QVKCalendarTodoPtr &task)
{
    if (!task)
        return;
    task->setObjectForKey(kQVKCompletedProperty, kQVKStatusProperty);
    // The same constant is the STATUS value two statements up and the key of the completion date
    // here; setObjectForKey takes the value first.
    task->setObjectForKey(Clock::now(), kQVKCompletedProperty);
    task->setObjectForKey(QStringLiteral("100"), kQVKPercentCompleteProperty);
    QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
    for (const QVKCalendarReminderPtr &reminder : task->reminders())
        scheduler->removeReminder(reminder);
}

void reopen(const QVKCalendarTodoPtr &task)
{
    if (!task)
        return;
    task->removeObjectForKey(kQVKStatusProperty);
    task->removeObjectForKey(kQVKCompletedProperty);
    QVKCalendarReminderManager::sharedInstance()->addReminders(task->reminders());
}

} // namespace TaskCompletion
