#pragma once

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QDate>
#include <QList>
#include <QString>

// What the task list decides after a task was saved, apart from its widgets.
namespace TaskSaveRules {

// The date by which a task belongs to a period: its start when "WarningDateRef" is set, else its
// due date; invalid when the task has none.
QDateTime referenceDate(const QVKCalendarTodo &task, bool startIsReference);

// The period the list shows after the save: the calendar's mode ("Day", "Week", "Month") when
// the task's reference date lies in the period shown, else "All".
QString periodAfterSave(const QVKCalendarTodo &task, bool startIsReference, const QString &mode,
                        const QDate &shownDay, const QList<QDate> &shownPeriod);

// Whether the user must hear that e-mail reminders cannot go out: one of the tasks has an
// e-mail reminder while mails go through the SMTP server ("MailSenderInteger" 1) and no server
// is set ("ReminderSMTP").
bool needsSmtpWarning(const QList<QVKCalendarTodoPtr> &tasks, qint64 mailSender, const QString &smtpServer);

} // namespace TaskSaveRules
