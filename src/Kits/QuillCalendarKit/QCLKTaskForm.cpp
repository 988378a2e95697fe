/*
 * Translates between a stored task and the plain values of an edit form, and holds the rules for
 * typed text and reminder kinds. newTaskValues supplies the defaults, valuesFromTask lays the
 * task's properties and reminders over them, and writeToTask goes the other way, replacing the
 * task's reminders and keeping the shared scheduler in step. The parsing functions report
 * unreadable input instead of correcting it, so that a caller can put back its last good value.
 * Nothing here remembers a form between calls; the caller owns the values.
 */
#include "Kits/QuillCalendarKit/QCLKTaskForm.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QUrl>

namespace QCLKTaskForm {

namespace {

// Compared exactly when read: any other status counts as not completed, and writing an uncompleted
// form removes it.
const QString Completed = QStringLiteral("COMPLETED");

// The caller says what counts as empty, because an empty text and an invalid date are tested
// differently.
void setOrRemove(QVKCalendarTodo &task, const QString &key, const QVariant &value, bool empty)
{
    if (empty)
        task.removeObjectForKey(key);
    else
        task.setObjectForKey(value, key);
}

// Priority and UID come from the task, not from the form values, so writeToTask has to store the
// new priority before it calls this.
QVKCalendarReminderPtr reminder(int mode, const QDateTime &fire, const QCLKTaskFormValues &values,
                                const QVKCalendarTodo &task)
{
    auto made = std::make_shared<QVKCalendarReminder>();
    made->setReminderMode(mode);
    made->setRunTimeCalendarDate(fire);
    made->setPriority(task.objectForKey(kQVKPriorityProperty).toString().toInt());
    made->setDisplayString(values.title);
    made->setReferenceUID(task.uid());
    made->setNoteString(values.description);
    return made;
}

} // namespace

QCLKTaskFormValues newTaskValues(const QDateTime &start, const QDateTime &now)
{
    QCLKTaskFormValues values;
    values.start = start;
    // The next full hour; after 23:00 that is midnight of the next day.
    const QDateTime next(now.date(), QTime(now.time().hour(), 0));
    // Minutes are cut off before the hour is added: 14:20 gives 15:00, and so does 14:00 exactly.
    // Day and time come from the same sum, so passing midnight moves both.
    values.reminderDay = next.addSecs(3600).date();
    values.reminderTime = next.addSecs(3600).time();
    return values;
}

QCLKTaskFormValues valuesFromTask(const QVKCalendarTodo &task, const QDateTime &now)
{
    // Starting from the defaults gives the reminder fields usable values even when the task has no
    // reminder.
    QCLKTaskFormValues values = newTaskValues(task.objectForKey(kQVKDTStartProperty).toDateTime(), now);
    values.title = task.objectForKey(kQVKSummaryProperty).toString();
    values.due = task.objectForKey(kQVKDueProperty).toDateTime();
    values.stars = QVKCalendarTodo::number2stars(task.objectForKey(kQVKPriorityProperty).toString());
    // Text that is not a number reads as 0, and numbers outside the range are pulled to its
    // nearest end.
    values.percent = qBound(0, task.objectForKey(kQVKPercentCompleteProperty).toString().toInt(), 100);
    values.url = task.objectForKey(kQVKURLProperty).toString();
    values.completed = task.objectForKey(kQVKStatusProperty).toString() == Completed;
    values.description = task.objectForKey(kQVKDescriptionProperty).toString();

    const QList<QVKCalendarReminderPtr> &reminders = task.reminders();
    if (reminders.isEmpty())
        return values;
    values.reminderOn = true;
    // The form works in local time. If this reminder has no valid fire time, the next full hour
    // from the defaults stays.
    const QDateTime fire = reminders.last()->runTimeCalendarDate().toLocalTime();
    if (fire.isValid()) {
        values.reminderDay = fire.date();
        // Seconds are dropped because the time field shows hours and minutes only.
        values.reminderTime = QTime(fire.time().hour(), fire.time().minute());
    }
    // A plain message needs no case, since messageMode is already on by default. When two
    // reminders share a kind, the later one's sound or file wins.
    for (const QVKCalendarReminderPtr &each : reminders) {
        switch (each->reminderMode()) {
        case QVKCalendarReminder::Sound:
            values.playSound = true;
            values.soundName = each->pathToFileString();
            break;
        case QVKCalendarReminder::Email:
            values.mailMode = true;
            if (!each->emailString().isEmpty())
                values.email = each->emailString();
            break;
        case QVKCalendarReminder::Open:
            values.fileMode = true;
            values.filePath = each->pathToFileString();
            break;
        default:
            break;
        }
    }
    return values;
}

int durationDays(const QDateTime &start, const QDateTime &due)
{
    if (!start.isValid() || !due.isValid())
        return 0;
    // Counts changes of date, not elapsed hours: Monday 23:00 to Tuesday 01:00 is 1 day. A due
    // date before the start gives a negative number.
    return int(start.toLocalTime().date().daysTo(due.toLocalTime().date()));
}

QDateTime dueForDuration(const QDateTime &start, int days)
{
    return start.isValid() ? start.addDays(days) : QDateTime();
}

int acceptedPercent(const QString &text, int last)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Text such as "50%" or "4.5" is not a whole number and yields the last value, as does 101.
    return ok && value >= 0 && value <= 100 ? value : last;
}

std::optional<QDateTime> parseDate(const QString &text, const QString &format)
{
    // There are three outcomes: an invalid date inside the optional means the field was emptied,
    // nothing means the text was unreadable, and otherwise the date is valid. Callers have to tell
    // the first two apart.
    if (text.trimmed().isEmpty())
        return QDateTime();
    const QDateTime date = CalendarDateFormat::parse(text.trimmed(), format);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> parseTime(const QString &text)
{
    // Minutes need two digits, so "9:05" reads and "9:5" does not. The half of the day may be in
    // either case, with or without a space before it.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*(?:([AaPp])[Mm])?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = match.captured(1).toInt();
    const QString half = match.captured(3).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives
        // 12 and 2 PM gives 14.
        hour = hour % 12 + (half == QLatin1String("P") ? 12 : 0);
    }
    // QTime does the remaining range check and refuses 24:00 or 10:75.
    const QTime time(hour, match.captured(2).toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

void keepOneKind(QCLKTaskFormValues &values, ReminderKind kind)
{
    // The rule steps in only when all three kinds are off; otherwise the user's choice stands.
    if (values.messageMode || values.mailMode || values.fileMode)
        return;
    switch (kind) {
    case ReminderKind::Message:
        values.messageMode = true;
        break;
    case ReminderKind::Mail:
        values.mailMode = true;
        break;
    case ReminderKind::File:
        values.fileMode = true;
        break;
    }
}

void enableReminderControls(const QCLKTaskFormValues &values, const ReminderControls &controls)
{
    const bool on = values.reminderOn;
    // The list type is spelled out because the members mix QWidget and QAbstractButton pointers,
    // from which no common type would be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *>{controls.day, controls.time, controls.message,
                                                            controls.mail, controls.file})
        widget->setEnabled(on);
    controls.playSound->setEnabled(on && values.messageMode);
    // The conditions nest: the sound list needs the reminder, the message kind and the sound
    // switch. Disabling changes no value, so choices return when the switch does.
    controls.sound->setEnabled(on && values.messageMode && values.playSound);
    controls.email->setEnabled(on && values.mailMode);
    controls.fileChoose->setEnabled(on && values.fileMode);
}

// setChecked emits toggled on a change, so a caller listening to these switches has to ignore
// their signals during the call.
void showReminderKinds(const QCLKTaskFormValues &values, const ReminderControls &controls)
{
    controls.message->setChecked(values.messageMode);
    controls.mail->setChecked(values.mailMode);
    controls.file->setChecked(values.fileMode);
}

QUrl urlToOpen(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return QUrl(scheme.match(trimmed).hasMatch() ? trimmed : QStringLiteral("http://") + trimmed);
}

void writeToTask(const QCLKTaskFormValues &values, QVKCalendarTodo &task, const QDateTime &now)
{
    setOrRemove(task, kQVKSummaryProperty, values.title, values.title.isEmpty());
    task.setObjectForKey(values.start.isValid() ? values.start : now, kQVKDTStartProperty);
    setOrRemove(task, kQVKDueProperty, values.due, !values.due.isValid());
    // Must come before the reminders are built, since reminder() reads the priority back from the
    // task.
    task.setObjectForKey(QVKCalendarTodo::stars2number(values.stars), kQVKPriorityProperty);
    task.setObjectForKey(QString::number(qBound(0, values.percent, 100)), kQVKPercentCompleteProperty);
    setOrRemove(task, kQVKURLProperty, values.url, values.url.isEmpty());
    if (values.completed) {
        task.setObjectForKey(Completed, kQVKStatusProperty);
        task.setObjectForKey(now, kQVKCompletedProperty);
    } else {
        task.removeObjectForKey(kQVKStatusProperty);
        task.removeObjectForKey(kQVKCompletedProperty);
    }
    setOrRemove(task, kQVKDescriptionProperty, values.description, values.description.isEmpty());

    QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
    // The scheduler has to let go of the old reminders while the task still lists them; after
    // removeAllReminders they could no longer be found from here.
    for (const QVKCalendarReminderPtr &old : task.reminders())
        scheduler->removeReminder(old);
    task.removeAllReminders();
    if (values.reminderOn) {
        // Day and time are taken as local time, matching valuesFromTask. Every kind switched on
        // shares this moment.
        const QDateTime fire(values.reminderDay, values.reminderTime);
        QList<QVKCalendarReminderPtr> made;
        if (values.messageMode) {
            QVKCalendarReminderPtr message =
                reminder(values.playSound ? QVKCalendarReminder::Sound : QVKCalendarReminder::Message, fire, values, task);
            // The alert plays, or speaks for "Voice", the sound named by the path.
            if (values.playSound)
                message->setPathToFileString(values.soundName);
            made.append(message);
        }
        if (values.mailMode) {
            QVKCalendarReminderPtr mail = reminder(QVKCalendarReminder::Email, fire, values, task);
            mail->setEmailString(values.email);
            made.append(mail);
        }
        if (values.fileMode) {
            QVKCalendarReminderPtr file = reminder(QVKCalendarReminder::Open, fire, values, task);
            file->setPathToFileString(values.filePath);
            made.append(file);
        }
        for (const QVKCalendarReminderPtr &each : made) {
            task.addReminder(each);
            // A completed task keeps its reminders, so the form can show them again, but they are
            // not scheduled.
            if (!values.completed)
                scheduler->addReminder(each);
        }
    }
    task.updateSequenceValue();
}

QStringList soundNames()
{
    // These names are also what a reminder stores and what the form searches for, so they are not
    // translated.
    return {QStringLiteral("Basso"), QStringLiteral("Blow"),  QStringLiteral("Bottle"),    QStringLiteral("Frog"),
            QStringLiteral("Funk"),  QStringLiteral("Glass"), QStringLiteral("Hero"),      QStringLiteral("Morse"),
            QStringLiteral("Ping"),  QStringLiteral("Pop"),   QStringLiteral("Purr"),      QStringLiteral("Sosumi"),
            QStringLiteral("Submarine"), QStringLiteral("Tink")};
}

QStringList ownEmailAddresses()
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    const QCKPersonPtr me = book ? book->me() : nullptr;
    QStringList addresses;
    // No address book, or no card for the user, gives an empty list.
    if (!me)
        return addresses;
    const QCKMultiValue emails = me->valueForProperty(kABEmailProperty).value<QCKMultiValue>();
    for (int i = 0; i < emails.count(); ++i)
        addresses.append(emails.valueAtIndex(i).toString());
    return addresses;
}

QString timeText(const QTime &time, bool twelveHour)
{
    if (!time.isValid())
        return {};
    if (!twelveHour)
        return time.toString(QStringLiteral("HH:mm"));
    // Hours 0 and 12 both show as 12: 00:05 becomes "12:05 AM" and 14:05 becomes "2:05 PM".
    // parseTime reads either form back.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString dateFieldFormat()
{
    QString format = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("NSShortDateFormatString"));
    if (format.isEmpty())
        format = QStringLiteral("%Y-%m-%d");
    // QCLKTaskFormFields::dayFormat cuts exactly these six characters off again, so a change here
    // needs one there.
    return format + QStringLiteral(" %H:%M");
}

} // namespace QCLKTaskForm
