/*
 * Decides from saved tasks whether the list can keep its period and whether a mail warning is due.
 * The functions keep no state: settings and the shown period come in as arguments.
 */
#include "Plugins/TaskLocal/Controllers/TaskSaveRules.h"

#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Plugins/TaskLocal/Controllers/TaskListSets.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"

namespace TaskSaveRules {

QDateTime referenceDate(const QVKCalendarTodo &task, bool startIsReference)
{
    return task.objectForKey(startIsReference ? kQVKDTStartProperty : kQVKDueProperty).toDateTime();
}

QString periodAfterSave(const QVKCalendarTodo &task, bool startIsReference, const QString &mode,
                        const QDate &shownDay, const QList<QDate> &shownPeriod)
{
    const QDateTime reference = referenceDate(task, startIsReference);
    if (!reference.isValid())
        return QTKEnhancedCalendarView::AllMode;
    // The day is taken after conversion to local time: 23:30 UTC on the 4th falls on the 5th at
    // UTC+1.
    const QDate day = reference.toLocalTime().date();
    if (mode == QTKEnhancedCalendarView::DayMode)
        return day == shownDay ? mode : QTKEnhancedCalendarView::AllMode;
    if (mode == QTKEnhancedCalendarView::WeekMode || mode == QTKEnhancedCalendarView::MonthMode)
        return TaskListSets::periodContainsDate(shownPeriod, day) ? mode : QTKEnhancedCalendarView::AllMode;
    // Reached in "All" mode and for any unknown mode.
    return QTKEnhancedCalendarView::AllMode;
}

bool needsSmtpWarning(const QList<QVKCalendarTodoPtr> &tasks, qint64 mailSender, const QString &smtpServer)
{
    if (mailSender != 1 || !smtpServer.isEmpty())
        return false;
    for (const QVKCalendarTodoPtr &task : tasks) {
        // One e-mail reminder on any task is enough, so the search stops at the first.
        for (const QVKCalendarReminderPtr &reminder : task->reminders()) {
            if (reminder->reminderMode() == QVKCalendarReminder::Email)
                return true;
        }
    }
    return false;
}

} // namespace TaskSaveRules
