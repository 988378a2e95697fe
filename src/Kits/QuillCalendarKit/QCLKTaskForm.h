#pragma once

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUrl>

#include <optional>

class QAbstractButton;
class QWidget;

// The values of a task's edit form and the rules between them, apart from any widget, so that
// every editor of a task (the task window, the editing sheet) shares them.
struct QCLKTaskFormValues
{
    QString title;
    QDateTime start; // invalid: empty (the save takes the current time)
    QDateTime due;   // invalid: empty (no due date)
    int stars = 0;   // 0 to 5
    int percent = 0; // 0 to 100
    QString url;
    bool completed = false;
    QString description;

    // One reminder: its day and time, and which of the three kinds of alert it gives.
    bool reminderOn = false;
    QDate reminderDay;
    QTime reminderTime;
    bool messageMode = true;
    bool playSound = false;
    QString soundName; // the sound of a message with sound ("Voice": spoken)
    bool mailMode = false;
    QString email;
    bool fileMode = false;
    QString filePath; // the file a file reminder opens

    bool operator==(const QCLKTaskFormValues &) const = default;
};

namespace QCLKTaskForm {

enum class ReminderKind { Message, Mail, File };

// A new task's values: starting at `start`, no due date, a message reminder (off) at the next
// full hour of `now`'s day.
QCLKTaskFormValues newTaskValues(const QDateTime &start, const QDateTime &now);

// The values the task holds; the reminder is read from its last reminder, and each reminder
// adds its kind to the message kind.
QCLKTaskFormValues valuesFromTask(const QVKCalendarTodo &task, const QDateTime &now);

// Calendar days from the start's day to the due's day; 0 without both dates.
int durationDays(const QDateTime &start, const QDateTime &due);
// The due date `days` after the start, at the start's time; invalid without a start.
QDateTime dueForDuration(const QDateTime &start, int days);

// The percent typed when it is a whole number from 0 to 100, else `last`.
int acceptedPercent(const QString &text, int last);
// A date typed in the short date format followed by hours and minutes; nothing when it does not
// read (an empty text reads as empty, an invalid date).
std::optional<QDateTime> parseDate(const QString &text, const QString &format);
// A time typed as hours and minutes, in 24-hour form or in 12-hour form with "AM" or "PM".
std::optional<QTime> parseTime(const QString &text);

// After the user switched `kind` on or off: at least one kind stays on, so the one switched off
// last comes back when the two others are off.
void keepOneKind(QCLKTaskFormValues &values, ReminderKind kind);

// The reminder's controls of an edit form.
struct ReminderControls
{
    QWidget *day;
    QWidget *time;
    QAbstractButton *message;
    QAbstractButton *mail;
    QAbstractButton *file;
    QWidget *playSound;
    QWidget *sound;
    QWidget *email;
    QWidget *fileChoose;
};
// Enables the controls as the values allow: all of them with the reminder, each kind's own with
// its kind.
void enableReminderControls(const QCLKTaskFormValues &values, const ReminderControls &controls);
// Ticks the three kind switches as the values say.
void showReminderKinds(const QCLKTaskFormValues &values, const ReminderControls &controls);

// The web address to open for the text of the web field: "http://" put in front of a text
// without a scheme; invalid for an empty text.
QUrl urlToOpen(const QString &text);

// Writes the values into the task: empty texts and dates remove their property, the completed
// mark sets STATUS and COMPLETED (now) or removes both, the reminders are disarmed and rebuilt
// from the form (one per kind switched on, at one fire time) and armed unless the task is
// completed. The sequence value follows. `now` is the start of a form left without one.
void writeToTask(const QCLKTaskFormValues &values, QVKCalendarTodo &task, const QDateTime &now);

// The alert sounds a message reminder offers, in menu order; the spoken one, VoiceSound, comes
// after them.
QStringList soundNames();
inline const QString VoiceSound = QStringLiteral("Voice");

// The e-mail addresses of the user's own card, offered to e-mail reminders.
QStringList ownEmailAddresses();

// Hours and minutes as the time fields show them: "14:05", or "2:05 PM" in 12-hour form.
QString timeText(const QTime &time, bool twelveHour);

// The date format of the date fields: the user's short date format and the time.
QString dateFieldFormat();

} // namespace QCLKTaskForm
