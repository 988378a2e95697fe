#pragma once

#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QDataStream;
class QFKArchiver;
class QFKUnarchiver;
class QVKCalendarReminder;
using QVKCalendarReminderPtr = std::shared_ptr<QVKCalendarReminder>;

// One alarm of a task: the kind of alert, the task it belongs to, when it fires and the texts
// the alert needs. A plain value holder shared through QVKCalendarReminderPtr (the task's list
// and the scheduler's timer hold the same reminder). Main thread only.
//
// Object fields ignore an empty argument (a null text, an invalid date): once set they keep a
// value. Number fields store what they are given.
class QVK_EXPORT QVKCalendarReminder
{
public:
    // Kinds of alert (reminderMode), with the iCalendar action each is written as.
    enum Mode { Sound = 0 /* AUDIO */, Message = 1 /* DISPLAY */, Email = 2 /* EMAIL */, Open = 3 /* PROCEDURE */ };

    // An empty reminder with a new reminder UID; mode 0.
    QVKCalendarReminder();

    // A copy with a new reminder UID: mode, priority, fire time and the five texts; no task
    // reference, no snooze date, no repeat count.
    static QVKCalendarReminderPtr initWithReminder(const QVKCalendarReminder &source);

    // Sets the fire time to `base` moved by an iCalendar duration ("-PT15M", "-P1DT2H"): days,
    // hours and minutes only (weeks and seconds are not read). An invalid base changes nothing.
    void computeRunTimeCalendarDateWithTrigger(const QDateTime &base, const QString &trigger);

    int reminderMode() const { return m_reminderMode; }
    void setReminderMode(int mode) { m_reminderMode = mode; }
    QString referenceUID() const { return m_refUID; } // the UID of the task it belongs to
    void setReferenceUID(const QString &uid);
    QString reminderUID() const { return m_reminderUID; } // never changes; keys it in the scheduler
    QDateTime runTimeCalendarDate() const { return m_runTimeCalendarDate; }
    void setRunTimeCalendarDate(const QDateTime &date);
    QDateTime snoozeTimeCalendarDate() const { return m_snoozeTimeCalendarDate; }
    void setSnoozeTimeCalendarDate(const QDateTime &date);
    int repeatCount() const { return m_repeatCount; }
    void setRepeatCount(int count) { m_repeatCount = count; }
    QString audioContentPathString() const { return m_audioContentPathString; }
    void setAudioContentPathString(const QString &path);
    QString emailString() const { return m_emailString; } // the address of an e-mail reminder
    void setEmailString(const QString &address);
    QString noteString() const { return m_noteString; }
    void setNoteString(const QString &note);
    QString displayString() const { return m_displayString; } // the alert's title
    void setDisplayString(const QString &title);
    // Mode 0: a sound name or "Voice"; mode 3: a web address or the path of a file to open.
    QString pathToFileString() const { return m_pathToFileString; }
    void setPathToFileString(const QString &path);
    int priority() const { return m_priority; } // the task's priority when the reminder was made
    void setPriority(int priority) { m_priority = priority; }

    // For logs.
    QString description() const;

    // Archived form, inside a task's archive: mode, task reference, reminder UID, priority, fire
    // time, then a dictionary of the texts that are set ("Audio", "Email", "Note", "Display",
    // "Path"). The snooze date and the repeat count are not kept.
    void encodeWithCoder(QDataStream &out) const;
    // Reads that form into a reminder freshly made, keeping the archived reminder UID; false when
    // the archive is damaged.
    bool initWithCoder(QDataStream &in);
    // The same fields in the compact values of a task archive (QFKArchiver), the texts that are
    // set marked by one number.
    void encodeWithCoder(QFKArchiver &coder) const;
    // Reads that form, keeping the archived reminder UID; null when the archive is damaged.
    static QVKCalendarReminderPtr decodeWithCoder(QFKUnarchiver &coder);

private:
    struct Blank
    {
    };
    explicit QVKCalendarReminder(Blank) {} // no reminder UID: the reader gives it

    int m_reminderMode = Sound;
    QString m_refUID;
    QString m_reminderUID;
    QDateTime m_runTimeCalendarDate;
    QDateTime m_snoozeTimeCalendarDate;
    int m_repeatCount = 0;
    QString m_audioContentPathString;
    QString m_emailString;
    QString m_noteString;
    QString m_displayString;
    QString m_pathToFileString;
    int m_priority = 0;
};
