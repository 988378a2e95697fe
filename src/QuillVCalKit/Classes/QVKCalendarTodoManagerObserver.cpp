/*
 * Turns task store events into follow-up work. The base class ignores them, except that it splits
 * a group change into single ones, so a subclass overrides just what it needs. One subclass
 * gathers reminders and hands them to the shared reminder manager; the other resets the page cache
 * on load and drops the pages of tasks added or changed. Neither has fields of its own.
 */
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"

#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"

QVKCalendarTodoManagerObserver::~QVKCalendarTodoManagerObserver() = default;

void QVKCalendarTodoManagerObserver::todosLoaded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &)
{
}

void QVKCalendarTodoManagerObserver::todosAdded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &)
{
}

void QVKCalendarTodoManagerObserver::todoChanged(const QVKCalendarTodoManager &, const QVKCalendarTodoPtr &)
{
}

void QVKCalendarTodoManagerObserver::todosChanged(const QVKCalendarTodoManager &store, const QList<QVKCalendarTodoPtr> &todos)
{
    for (const QVKCalendarTodoPtr &todo : todos)
        todoChanged(store, todo);
}

void QVKCalendarTodoManagerObserver::todosRemoved(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &)
{
}

void QVKCalendarTodoManagerObserver::todosSaved(const QVKCalendarTodoManager &)
{
}

void QVKReminderArming::armReminders(const QList<QVKCalendarTodoPtr> &todos)
{
    QList<QVKCalendarReminderPtr> reminders;
    // Any valid STATUS value rules a task out. Given tasks with 2, 1 and 3 reminders, the last one
    // completed, the manager gets one call with 3.
    for (const QVKCalendarTodoPtr &todo : todos) {
        // A task done never alerts, whatever file it was read from.
        if (!todo->objectForKey(kQVKStatusProperty).isValid())
            reminders += todo->reminders();
    }
    if (!reminders.isEmpty())
        QVKCalendarReminderManager::sharedInstance()->addReminders(reminders);
}

void QVKReminderArming::todosLoaded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos)
{
    armReminders(todos);
}

void QVKReminderArming::todosAdded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos)
{
    armReminders(todos);
}

// The pages of another store's tasks (a store replaced by a restore) are no longer true.
void QVKTodoPageWriter::todosLoaded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &)
{
    // Cleaning comes first, as the other order would wipe the cache just created.
    QVKTodoPageCache::cleanHtmlCache();
    QVKTodoPageCache::createHtmlCache();
}

void QVKTodoPageWriter::todosAdded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos)
{
    QVKTodoDisplayPage::dropHtmlDisplays(todos);
}

void QVKTodoPageWriter::todosChanged(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos)
{
    // Replaces the inherited loop, so a group is dropped in one call.
    QVKTodoDisplayPage::dropHtmlDisplays(todos);
}

void QVKTodoPageWriter::todoChanged(const QVKCalendarTodoManager &, const QVKCalendarTodoPtr &todo)
{
    QVKTodoDisplayPage::dropHtmlDisplay(*todo);
}
