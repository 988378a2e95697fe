#pragma once

#include "QuillFoundationKit/QFKNode.h"
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>
#include <QVariantMap>

#include <memory>

typedef struct icalcomponent_impl icalcomponent;

class QVKCalendarTodo;
using QVKCalendarTodoPtr = std::shared_ptr<QVKCalendarTodo>;

// One task: its properties under the keys of QVKCalendarProperties.h, its reminders in order,
// and the libical VTODO last built from it. A tree node, so tasks hang under a parent task.
// Shared through QVKCalendarTodoPtr; copying that pointer is the task's copy (the same task),
// initWithTodo is a duplicate. Main thread only.
//
// Values: texts (QString), dates (QDateTime), and the contact ids of X-CONTACT-ID as a list of
// texts. A property is absent when its key is; no key holds an empty QVariant. A task is
// completed when STATUS holds "COMPLETED" (the application stores "COMPLETED" under STATUS,
// the date under COMPLETED and "100" under PERCENT-COMPLETE, and reopens it by removing
// STATUS and COMPLETED).
class QVK_EXPORT QVKCalendarTodo : public QFKNode
{
public:
    // A new task whose one property is a fresh UID.
    QVKCalendarTodo();
    // A blank task, no property at all, for a reader to fill (an archive, a VTODO).
    explicit QVKCalendarTodo(QFKDecoding);
    ~QVKCalendarTodo() override;

    // A duplicate for pasting and dropping: a fresh UID; the same values (not copies) of
    // PRIORITY, SEQUENCE, STATUS, DTSTART, LOCATION, PERCENT-COMPLETE, URL, RELATED-TO, DUE,
    // COMPLETED, DESCRIPTION, SUMMARY, DTSTAMP and X-CONTACT-ID; each reminder copied with
    // QVKCalendarReminder::initWithReminder (new reminder UID, no task reference), not armed.
    static QVKCalendarTodoPtr initWithTodo(const QVKCalendarTodo &source);
    // The same, with one line per linked contact ("- With <name>") added to the note.
    static QVKCalendarTodoPtr initWithLossyTodo(const QVKCalendarTodo &source);

    // The task as it stands, for a file written on another thread while this one goes on: the
    // same UID, properties and node data, each reminder copied as it is (its UID and task
    // reference too); no children.
    QVKCalendarTodoPtr snapshot() const;

    // iCalendar (see QVKCalendarTodoICalendar.cpp). A task read from a VTODO gets the current
    // date as DTSTAMP and the VTODO's UID, or none. The component stays the caller's.
    static QVKCalendarTodoPtr initWithVCalObject(icalcomponent *vtodo);
    // The same with `dtstamp` as DTSTAMP, and the dates in `localZone` (QVK's localZone()):
    // readers of whole calendars read the clock and look up the local zone once.
    static QVKCalendarTodoPtr initWithVCalObject(icalcomponent *vtodo, const QDateTime &dtstamp);
    static QVKCalendarTodoPtr initWithVCalObject(icalcomponent *vtodo, const QDateTime &dtstamp, const QTimeZone &localZone);
    // Reads a VTODO and its VALARMs over what the task holds, then arms the reminders (unless
    // the task has STATUS). A null component reads nothing.
    void setVCalObject(icalcomponent *vtodo);
    // The task rebuilt as a VTODO without alarms. The task owns it; it is valid until the next
    // rebuild or the task's end. Give a calendar a clone (icalcomponent_new_clone), never this.
    icalcomponent *vcalObject();
    // The same VTODO built anew for the caller, who owns it (a calendar being written takes it
    // as it is).
    icalcomponent *newVCalObject() const;
    // The text of that VTODO, byte for byte as libical writes it, appended to `text` (a calendar
    // of many tasks is written without building each one).
    void appendVTodoText(QByteArray &text) const;
    // The task rebuilt as a VTODO with one VALARM per reminder, as iCalendar text (one VTODO
    // block, not wrapped in a VCALENDAR).
    QString icsStringRepresentation();

    // The property dictionary.
    int count() const { return int(m_coreTodo.size()); }
    QVariant objectForKey(const QString &key) const { return m_coreTodo.value(key); } // invalid when absent
    // The UID property as text, kept beside the dictionary: thousands of tasks are named by it
    // at once, and a lookup in each task's dictionary is a walk through memory.
    const QString &uid() const { return m_uid; }
    QStringList keyEnumerator() const { return m_coreTodo.keys(); }
    // Stores the value itself; an invalid QVariant stores nothing (remove the key to clear).
    void setObjectForKey(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);
    QString description() const; // for logs

    // Reminders, in the order they were added. addReminder appends unless the reminder is null
    // or that very reminder is in the list already; neither changes the scheduler.
    void addReminder(const QVKCalendarReminderPtr &reminder);
    void removeAllReminders() { m_reminders.clear(); }
    const QList<QVKCalendarReminderPtr> &reminders() const { return m_reminders; } // empty: none

    // Sets SEQUENCE to the state code: "2" completed; "3" a start before the due date; "4" a
    // start and no due date, or a due date not after it; "1" no start.
    void updateSequenceValue();

    // The properties prepared for the desktop search: SUMMARY "No Subject" when absent, PRIORITY
    // as its name, STATUS the completed or uncompleted text, ATTENDEES the display names of the
    // linked contacts the address book knows.
    QVariantMap metaDataRepresentation() const;
    // The same in two steps, the second on any thread: what the task holds (its contacts' names
    // read from the address book now), then the properties prepared from that.
    struct MetadataSource
    {
        QVariantMap properties;
        QStringList attendees;
    };
    MetadataSource metaDataSource() const;
    static QVariantMap metaDataRepresentation(MetadataSource source);

    // Priorities: stored digit "1", "3", "5", "7", "9" (lowest to highest; anything else none).
    static QString number2priority(const QString &digit); // the name, from "TasksStrings"
    static QString priority2number(const QString &name);  // the inverse; "0" for any other text
    static int number2stars(const QString &digit);        // 1 to 5, 0 for none
    static QString stars2number(int stars);               // "1" … "9", "0" for any other count
    static int convertPriority(int priority);              // 1↔9, 3↔7, 5; anything else 0

    // Archived form (QFKArchiver): the node's state, the property dictionary, the reminders, in
    // the archiver's compact values.
    void encodeWithCoder(QFKArchiver &coder) const override;
    // Reads it back, keeping UID and reminder UIDs; arms nothing.
    bool initWithCoder(QFKUnarchiver &coder) override;

private:
    static QVKCalendarTodoPtr duplicate(const QVKCalendarTodo &source);
    void readVCalObject(icalcomponent *vtodo, const QTimeZone &localZone);
    void readProperties(icalcomponent *vtodo, const QTimeZone &localZone);
    void readAlarms(icalcomponent *vtodo, const QTimeZone &localZone);
    void buildVTodo();
    void keepUid();

    icalcomponent *m_vtodoObject = nullptr;
    QVariantMap m_coreTodo;
    QString m_uid; // always the UID in m_coreTodo
    QList<QVKCalendarReminderPtr> m_reminders;
};
