/*
 * Checks how a QVKCalendarTodo is read from a libical VTODO component and written back as
 * iCalendar text. Reading tests build VTODO lines, parse them with libical, pass the component to
 * initWithVCalObject or setVCalObject, and compare the task's properties and a one-line
 * description of its reminders. Writing tests fill a task and compare its unfolded lines, or its
 * raw bytes, with what libical produces for the same task. Round trips join the two directions,
 * and the last tests run over calendar files on disk. A FakeClock has to be in place before a task
 * is read, because DTSTAMP is taken from the clock and arming depends on it.
 */
#include "CalendarFiles.h"
#include "FakeClock.h"
#include "LogCapture.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "Scheduled.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <libical/ical.h>

#include <memory>

namespace {

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

// The returned pointer owns the whole component tree and frees it, so pointers taken from the tree
// are valid only while it lives. It is null when libical finds no component in the text.
Component parse(const QByteArray &text)
{
    return Component(icalparser_parse_string(text.constData()), icalcomponent_free);
}

// A VTODO block from its lines.
QByteArray vtodo(const QStringList &lines)
{
    // The last line gets no line break. Since toUtf8 can only produce valid UTF-8, a test that
    // needs broken bytes has to insert them into the result afterwards.
    return (QStringList{QStringLiteral("BEGIN:VTODO")} + lines + QStringList{QStringLiteral("END:VTODO")})
        .join(QStringLiteral("\r\n"))
        .toUtf8();
}

// Times are in the machine's local zone, so an expected value that touches a clock change holds
// only in a zone that makes that change.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// The moment the fake clock shows during reading, and so the DTSTAMP expected of a task that was
// read. It lies before the April 2006 alarms used below, which leaves them in the future and able
// to be armed.
QDateTime readingTime()
{
    return local(2006, 3, 1, 10, 0);
}

// "mode|path|email|fire time" of a reminder.
QString describe(const QVKCalendarReminder &reminder)
{
    // An invalid fire time becomes an empty last field, so a display reminder without a time reads
    // "1|||", while one with a time reads "1|||2006-04-05T09:45:00".
    const QDateTime fire = reminder.runTimeCalendarDate();
    // The three texts go into one arg call, which replaces them in a single pass; a percent sign
    // followed by a digit in a path is then not mistaken for a placeholder.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(reminder.reminderMode())
        .arg(reminder.pathToFileString(), reminder.emailString(),
             fire.isValid() ? fire.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString());
}

// Keeps the order of the list, so comparing two results checks the number and the order of the
// reminders as well as their content.
QStringList describe(const QList<QVKCalendarReminderPtr> &reminders)
{
    QStringList described;
    for (const QVKCalendarReminderPtr &reminder : reminders)
        described.append(describe(*reminder));
    return described;
}

// The text's content lines, unfolded.
QStringList contentLines(QString text)
{
    // Unfolding has to come before the split: a line break followed by a blank or tab continues
    // the line before it, and splitting first would turn the continuation into a line of its own.
    text.replace(QRegularExpression(QStringLiteral("\r?\n[ \t]")), QString());
    return text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

// The name ends at the first semicolon or colon, whichever comes first: "DUE;VALUE=DATE:20060405"
// gives "DUE". With neither present, indexOf gives -1 and left returns the whole line.
QString propertyName(const QString &line)
{
    return line.left(line.indexOf(QRegularExpression(QStringLiteral("[;:]"))));
}

// Every VTODO of a parsed file, whether the file holds one calendar or several.
void collectTodos(icalcomponent *component, QList<icalcomponent *> &todos)
{
    // The search stops at a VTODO and does not look inside it. The list holds borrowed pointers,
    // so the tree they come from must outlive the list.
    if (icalcomponent_isa(component) == ICAL_VTODO_COMPONENT) {
        todos.append(component);
        return;
    }
    // libical keeps the position of this walk inside the component itself. The recursion walks the
    // children's own lists, so it does not disturb the position held in this one.
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        collectTodos(child, todos);
    }
}

// libical leaves an X-LIC-ERROR property in the component where it could not read a line. Alarms
// are components of their own, so their errors are added to those of the task; everyCalendarReads
// compares the sum with the number of logged lines.
int countErrors(icalcomponent *component)
{
    int errors = icalcomponent_count_properties(component, ICAL_XLICERROR_PROPERTY);
    for (icalcomponent *alarm = icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(component, ICAL_VALARM_COMPONENT)) {
        errors += icalcomponent_count_properties(alarm, ICAL_XLICERROR_PROPERTY);
    }
    return errors;
}

// A task with every property the writer knows, and four reminders of the four kinds.
QVKCalendarTodoPtr fullTask()
{
    // STATUS and COMPLETED are left unset, so roundTrip can check that they stay absent, and
    // writeOrderAndValues sets them itself. The UID is the one the new task already has.
    auto task = std::make_shared<QVKCalendarTodo>();
    task->setObjectForKey(QStringLiteral("Buy bread, milk; eggs"), kQVKSummaryProperty);
    task->setObjectForKey(QStringLiteral("PARENT-1"), kQVKRelatedToProperty);
    task->setObjectForKey(QStringLiteral("50"), kQVKPercentCompleteProperty);
    task->setObjectForKey(QStringLiteral("Main Street"), kQVKLocationProperty);
    task->setObjectForKey(QStringLiteral("http://example.com/bread"), kQVKURLProperty);
    // The seconds are not zero, so a writer that dropped them would be noticed: the expected line
    // is DUE:20060405T100015.
    task->setObjectForKey(local(2006, 4, 5, 10, 0, 15), kQVKDueProperty);
    task->setObjectForKey(local(2006, 4, 1, 8, 30), kQVKDTStartProperty);
    task->setObjectForKey(local(2006, 3, 1, 9, 0), kQVKDTStampProperty);
    task->setObjectForKey(QStringLiteral("7"), kQVKPriorityProperty);
    task->setObjectForKey(QStringLiteral("3"), kQVKSequenceProperty);
    task->setObjectForKey(QStringLiteral("At the baker's\nthen home"), kQVKDescriptionProperty);
    task->setObjectForKey(QStringList{QStringLiteral("A:ABPerson"), QStringLiteral("B:ABPerson")}, kQVKContactIdProperty);
    // Attendees are set although no ATTENDEES line is expected in the output; the tests check that
    // they are neither written nor read back.
    task->setObjectForKey(QStringList{QStringLiteral("Ann")}, kQVKAttendeesProperty);
    const QList<QPair<int, QString>> kinds = {{0, QStringLiteral("Basso")},
                                              {1, QString()},
                                              {2, QStringLiteral("joe@example.com")},
                                              {3, QStringLiteral("http://example.com/report")}};
    for (const auto &[mode, text] : kinds) {
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setReminderMode(mode);
        // Each mode gets its own minute, 09:45 for mode 0 down to 09:42 for mode 3, so alarms
        // written in the wrong order or with swapped times show up.
        reminder->setRunTimeCalendarDate(local(2006, 4, 5, 9, 45 - mode));
        // The note has no place in the written alarm; roundTrip checks that it is null after
        // reading.
        reminder->setNoteString(QStringLiteral("a note"));
        // Mode 2 keeps its text as an e-mail address, and the others keep it as a path. Mode 1
        // gets a null path, which is why its alarm has no ATTACH line.
        if (mode == 2)
            reminder->setEmailString(text);
        else
            reminder->setPathToFileString(text);
        task->addReminder(reminder);
    }
    return task;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. readCalendar is kept out of the slots section so that it is not
// run as a test.
class TestQVKCalendarTodoICalendar : public QObject
{
    Q_OBJECT

private slots:
    void readVTodo_data()
    {
        // The columns are the VTODO lines, the values expected by key, the keys that must be
        // unset, the reminders as describe writes them, and whether those reminders are armed
        // after armReminders. QFETCH finds a column by this name, so both places must change
        // together.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QStringList>("reminders");
        QTest::addColumn<bool>("armed");

        // The due time that the relative triggers below count from: -PT15M gives 09:45 and -PT5M
        // gives 09:55.
        const QString due10 = QStringLiteral("DUE:20060405T100000");
        // NEEDS-ACTION is not kept as a status: both STATUS and COMPLETED must be unset
        // afterwards, even though the lines carry a completion date.
        QTest::newRow("status other than completed drops the completion")
            << QStringList{"UID:a", "SUMMARY:Buy bread", "PRIORITY:1", "STATUS:NEEDS-ACTION", "COMPLETED:20060401T090000"}
            << QVariantMap{{"UID", "a"}, {"SUMMARY", "Buy bread"}, {"PRIORITY", "1"}, {"DTSTAMP", readingTime()}}
            << QStringList{"STATUS", "COMPLETED", "SEQUENCE"} << QStringList{} << false;
        // The fire time of 09:45 is still ahead of the fake clock, so it is the completed status,
        // not the time, that keeps this reminder from being armed.
        QTest::newRow("completed, reminders not armed")
            << QStringList{"UID:b", "STATUS:COMPLETED", "COMPLETED:20060401T090000", due10,
                           "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-PT15M", "END:VALARM"}
            << QVariantMap{{"STATUS", "COMPLETED"}, {"COMPLETED", local(2006, 4, 1, 9)}, {"DUE", local(2006, 4, 5, 10)}}
            << QStringList{} << QStringList{"1|||2006-04-05T09:45:00"} << false;
        // The two numbers are treated differently: a SEQUENCE of 0 leaves its key unset, while a
        // missing PRIORITY is stored as the text "0".
        QTest::newRow("sequence 0 is not kept, no priority is 0")
            << QStringList{"UID:c", "SEQUENCE:0"} << QVariantMap{{"PRIORITY", "0"}} << QStringList{"SEQUENCE"}
            << QStringList{} << false;
        QTest::newRow("sequence 3") << QStringList{"UID:d", "SEQUENCE:3"} << QVariantMap{{"SEQUENCE", "3"}}
                                    << QStringList{} << QStringList{} << false;
        // ACTION:AUDIO gives mode 0 and the attachment becomes the path. The trigger is counted
        // back from the due time, 10:00 less 15 minutes.
        QTest::newRow("sound before the due date")
            << QStringList{"UID:e", "SUMMARY:Call Ann", "PRIORITY:5", due10, "BEGIN:VALARM", "ACTION:AUDIO",
                           "ATTACH;VALUE=URI:file:///sounds/bell.aiff", "TRIGGER:-PT15M", "END:VALARM"}
            << QVariantMap{{"SUMMARY", "Call Ann"}} << QStringList{}
            << QStringList{"0|file:///sounds/bell.aiff||2006-04-05T09:45:00"} << true;
        // ATTENDEE wins over ATTACH when both are there, and its mailto: prefix is removed. The
        // absolute trigger needs no due date.
        QTest::newRow("e-mail to the attendee")
            << QStringList{"UID:f", "BEGIN:VALARM", "ACTION:EMAIL", "ATTENDEE:mailto:joe@example.com",
                           "ATTACH:other@example.com", "TRIGGER;VALUE=DATE-TIME:20060405T094500", "END:VALARM"}
            << QVariantMap{} << QStringList{} << QStringList{"2||joe@example.com|2006-04-05T09:45:00"} << true;
        // The mailto scheme is recognised whatever its case. Without a TRIGGER the reminder still
        // exists, but it has no fire time and so cannot be armed.
        QTest::newRow("e-mail scheme in capitals")
            << QStringList{"UID:g", "BEGIN:VALARM", "ACTION:EMAIL", "ATTENDEE:MAILTO:ann@example.com", "END:VALARM"}
            << QVariantMap{} << QStringList{} << QStringList{"2||ann@example.com|"} << false;
        // With no ATTENDEE the address is taken from ATTACH, and it lands in the e-mail field, not
        // in the path.
        QTest::newRow("e-mail from the attachment")
            << QStringList{"UID:h", "BEGIN:VALARM", "ACTION:EMAIL", "ATTACH:bob@example.com", "END:VALARM"}
            << QVariantMap{} << QStringList{} << QStringList{"2||bob@example.com|"} << false;
        QTest::newRow("open a web address")
            << QStringList{"UID:i", "BEGIN:VALARM", "ACTION:PROCEDURE", "ATTACH:http://example.com/report",
                           "TRIGGER;VALUE=DATE-TIME:20060405T080000", "END:VALARM"}
            << QVariantMap{} << QStringList{} << QStringList{"3|http://example.com/report||2006-04-05T08:00:00"} << true;
        // Of the three alarms, the one without ACTION and the one with an unknown action are
        // dropped, which leaves a single display reminder at 09:55.
        QTest::newRow("only the four actions make reminders")
            << QStringList{"UID:j", due10, "BEGIN:VALARM", "TRIGGER:-PT5M", "END:VALARM", "BEGIN:VALARM",
                           "ACTION:X-SPEAK", "TRIGGER:-PT5M", "END:VALARM", "BEGIN:VALARM", "ACTION:DISPLAY",
                           "TRIGGER:-PT5M", "END:VALARM"}
            << QVariantMap{} << QStringList{} << QStringList{"1|||2006-04-05T09:55:00"} << true;
        QTest::newRow("relative trigger without a due date")
            << QStringList{"UID:k", "DTSTART:20060401T080000", "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-PT15M",
                           "END:VALARM"}
            << QVariantMap{} << QStringList{} << QStringList{"1|||"} << false;
        // RELATED=START is disregarded: the result is 10:00 on 5 April less one hour, not 07:00 on
        // 1 April, which is an hour before the start.
        QTest::newRow("relative to the start is taken from the due date")
            << QStringList{"UID:l", "DTSTART:20060401T080000", due10, "BEGIN:VALARM", "ACTION:DISPLAY",
                           "TRIGGER;RELATED=START:-PT1H", "END:VALARM"}
            << QVariantMap{} << QStringList{} << QStringList{"1|||2006-04-05T09:00:00"} << true;
        // The Z suffix causes no conversion: 143000Z is stored as 14:30 local time, and the
        // trigger is treated in the same way.
        QTest::newRow("UTC keeps its wall-clock time")
            << QStringList{"UID:m", "DUE:20060405T143000Z", "BEGIN:VALARM", "ACTION:DISPLAY",
                           "TRIGGER;VALUE=DATE-TIME:20060405T094500Z", "END:VALARM"}
            << QVariantMap{{"DUE", local(2006, 4, 5, 14, 30)}} << QStringList{}
            << QStringList{"1|||2006-04-05T09:45:00"} << true;
        // A zero duration means "no fire time" here, not "at the due time". The writer uses the
        // same PT0S for a reminder without a time, so the two sides have to keep agreeing on it.
        QTest::newRow("a null trigger gives no fire time")
            << QStringList{"UID:n", due10, "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:PT0S", "END:VALARM"}
            << QVariantMap{} << QStringList{} << QStringList{"1|||"} << false;
        // The TZID is dropped along with any conversion: 09:00 in New York and 09:15:30 in Tokyo
        // become the same clock readings in local time.
        QTest::newRow("zoned dates keep their wall-clock time")
            << QStringList{"UID:o", "DTSTART;TZID=America/New_York:20060401T090000",
                           "DUE;TZID=Asia/Tokyo:20060405T091530"}
            << QVariantMap{{"DTSTART", local(2006, 4, 1, 9)}, {"DUE", local(2006, 4, 5, 9, 15, 30)}} << QStringList{}
            << QStringList{} << false;
        QTest::newRow("a date alone is midnight")
            << QStringList{"UID:p", "DUE;VALUE=DATE:20060405"} << QVariantMap{{"DUE", local(2006, 4, 5)}}
            << QStringList{} << QStringList{} << false;
        // This expects a local zone whose clock jumps from 02:00 to 03:00 on 26 March 2006. There
        // 02:30 does not exist, and the value moves on by the missing hour to 03:30.
        QTest::newRow("a time the clock skips moves past the gap")
            << QStringList{"UID:q", "DUE:20060326T023000"} << QVariantMap{{"DUE", local(2006, 3, 26, 3, 30)}}
            << QStringList{} << QStringList{} << false;
        // The doubled backslashes are C++ escapes, so the VTODO holds \, and \n, which must come
        // back as a plain comma and a line break. Numbers such as the percentage are kept as text.
        QTest::newRow("texts")
            << QStringList{"UID:r", "DESCRIPTION:Milk\\, eggs\\nand bread", "LOCATION:Main Street",
                           "URL:http://example.com/list", "PERCENT-COMPLETE:25"}
            << QVariantMap{{"DESCRIPTION", "Milk, eggs\nand bread"}, {"LOCATION", "Main Street"},
                           {"URL", "http://example.com/list"}, {"PERCENT-COMPLETE", "25"}}
            << QStringList{} << QStringList{} << false;
        // The DTSTAMP in the file is replaced by the time of reading. RELATED-TO is not read even
        // though the writer writes it, so a parent link does not survive a round trip.
        QTest::newRow("what is not read")
            << QStringList{"UID:s", "RELATED-TO:parent", "DTSTAMP:20000101T000000Z", "ATTENDEE:mailto:x@example.com"}
            << QVariantMap{{"DTSTAMP", readingTime()}} << QStringList{"RELATED-TO", "X-CONTACT-ID", "ATTENDEES"}
            << QStringList{} << false;
        // The second B is dropped and the first keeps its place, so B, A, B gives B, A. Other X-
        // properties are not collected.
        QTest::newRow("contact links, each once, in order")
            << QStringList{"UID:t", "X-CONTACT-ID:B:ABPerson", "X-CONTACT-ID;VALUE=TEXT:A:ABPerson",
                           "X-CONTACT-ID:B:ABPerson", "X-OTHER:C:ABPerson"}
            << QVariantMap{{"X-CONTACT-ID", QStringList{"B:ABPerson", "A:ABPerson"}}} << QStringList{}
            << QStringList{} << false;
        // A task read without a UID stays without one, unlike a task created directly, which has
        // one from the start.
        QTest::newRow("no UID") << QStringList{"SUMMARY:Nameless"} << QVariantMap{{"SUMMARY", "Nameless"}}
                                << QStringList{"UID"} << QStringList{} << false;
    }

    void readVTodo()
    {
        QFETCH(QStringList, lines);
        QFETCH(QVariantMap, properties);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, reminders);
        QFETCH(bool, armed);

        // Has to exist before the task is read, since the expected DTSTAMP is the time this clock
        // shows.
        FakeClock clock(readingTime());
        const Component component = parse(vtodo(lines));
        QVERIFY(component);
        const QVKCalendarTodoPtr task = QVKCalendarTodo::initWithVCalObject(component.get());
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            QCOMPARE(task->objectForKey(it.key()), it.value());
        for (const QString &key : absent)
            QVERIFY2(!task->objectForKey(key).isValid(), qPrintable(key));
        QCOMPARE(describe(task->reminders()), reminders);
        const QString uid = task->objectForKey(kQVKUIDProperty).toString();
        // A reminder carries copies of the task's UID, summary and priority, and reading must fill
        // them in on each one.
        for (const QVKCalendarReminderPtr &reminder : task->reminders()) {
            QCOMPARE(reminder->referenceUID(), uid);
            QCOMPARE(reminder->displayString(), task->objectForKey(kQVKSummaryProperty).toString());
            QCOMPARE(reminder->priority(), task->objectForKey(kQVKPriorityProperty).toString().toInt());
            // The leading :: is needed because the fetched column named armed hides the function
            // of the same name in this scope.
            QVERIFY(!::armed(reminder)); // reading arms nothing
        }
        // Arming is a separate step that takes a list of tasks. A row has one expected value for
        // all its reminders, so a row cannot mix armed and unarmed ones.
        QVKReminderArming::armReminders({task});
        for (const QVKCalendarReminderPtr &reminder : task->reminders())
            QCOMPARE(::armed(reminder), armed);
        disarm(*task);
    }

    // Reading into an existing task merges: keys missing from the component keep their values and
    // reminders are added to those already held. COMPLETED is the exception, as it does not
    // survive without a completed status.
    void readingOverATaskKeepsWhatItHas()
    {
        FakeClock clock(readingTime());
        QVKCalendarTodo task;
        // Taken before the read. The component has no UID line, so the task must still have this
        // same UID afterwards.
        const QString uid = task.objectForKey(kQVKUIDProperty).toString();
        auto held = std::make_shared<QVKCalendarReminder>();
        held->setRunTimeCalendarDate(local(2006, 4, 2));
        task.addReminder(held);
        task.setObjectForKey(QStringLiteral("kept"), kQVKLocationProperty);
        task.setObjectForKey(local(2006, 4, 1), kQVKCompletedProperty);
        const Component component = parse(vtodo({"SUMMARY:Read over", "PRIORITY:9", "BEGIN:VALARM", "ACTION:DISPLAY",
                                                 "END:VALARM"}));
        task.setVCalObject(component.get());
        QCOMPARE(task.objectForKey(kQVKUIDProperty).toString(), uid);
        QCOMPARE(task.objectForKey(kQVKLocationProperty).toString(), QStringLiteral("kept"));
        QVERIFY(!task.objectForKey(kQVKCompletedProperty).isValid()); // the STATUS rule clears it
        // The reminder held before plus the one read from the component.
        QCOMPARE(task.reminders().size(), 2);
        // Reminders held before are brought in line too.
        QCOMPARE(held->displayString(), QStringLiteral("Read over"));
        QCOMPARE(held->referenceUID(), uid);
        QCOMPARE(held->priority(), 9);
        // The held reminder fires on 2 April, ahead of the fake clock, so it is unarmed because
        // reading arms nothing and not because its time has passed.
        QVERIFY(!armed(held));
        task.setVCalObject(nullptr); // nothing to read
        // A null component neither clears the reminders nor adds the earlier ones a second time.
        QCOMPARE(task.reminders().size(), 2);
    }

    void unreadableLinesAreLogged()
    {
        FakeClock clock(readingTime());
        // The capture must start before the task is read, because the messages checked below come
        // from that step.
        LogCapture log;
        // libical drops a date-time TRIGGER with a TZID but no VALUE=DATE-TIME, and a bad date.
        const Component component = parse(vtodo({"UID:bad", "DTSTART:20060409T170000T", "BEGIN:VALARM",
                                                 "ACTION:DISPLAY", "TRIGGER;TZID=Europe/Paris:20060409T160000",
                                                 "END:VALARM", "BEGIN:VALARM", "ACTION:DISPLAY",
                                                 "TRIGGER;VALUE=DATE-TIME;TZID=Europe/Paris:20060409T160000",
                                                 "END:VALARM"}));
        const QVKCalendarTodoPtr task = QVKCalendarTodo::initWithVCalObject(component.get());
        QVERIFY(!task->objectForKey(kQVKDTStartProperty).isValid());
        // An unreadable TRIGGER costs the reminder its fire time, not its existence. The second
        // alarm names its value type, so libical accepts it and 16:00 in Paris is kept as 16:00.
        QCOMPARE(describe(task->reminders()), (QStringList{"1|||", "1|||2006-04-09T16:00:00"}));
        // One message for the DTSTART of the task and one for the TRIGGER inside the first alarm,
        // so errors in alarms are reported as well as those in the task.
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.contains(QStringLiteral("QVKCalendarTodo: task bad: a line could not be read and is left out: "
                                            "Can't parse as DATE-TIME value in DTSTART property")));
        QVERIFY(log.contains(QStringLiteral("in TRIGGER property")));
        disarm(*task);
    }

    void textThatIsNotUtf8IsKeptWithReplacements()
    {
        FakeClock clock(readingTime());
        LogCapture log;
        QByteArray text = vtodo({"UID:latin"});
        // Inserted as raw bytes because vtodo always encodes to UTF-8. The byte e9 followed by a
        // carriage return is not a valid UTF-8 sequence, so it comes back as one replacement
        // character and the rest of the text is kept.
        text.insert(text.indexOf("END:VTODO"), "SUMMARY:Caf\xe9\r\n");
        const Component component = parse(text);
        const QVKCalendarTodoPtr task = QVKCalendarTodo::initWithVCalObject(component.get());
        QCOMPARE(task->objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Caf\uFFFD"));
        QVERIFY(log.contains(QStringLiteral("QVKCalendarTodo: text that is not UTF-8")));
    }

    void writeOrderAndValues()
    {
        const QVKCalendarTodoPtr task = fullTask();
        task->setObjectForKey(QStringLiteral("IN-PROCESS"), kQVKStatusProperty); // any STATUS is written completed
        task->setObjectForKey(local(2006, 4, 4, 18), kQVKCompletedProperty);
        const QStringList lines = contentLines(task->icsStringRepresentation());
        QStringList names;
        for (const QString &line : lines)
            names.append(propertyName(line));
        // The search starts at 1 to skip the BEGIN of the VTODO itself; the next BEGIN opens the
        // first alarm.
        const int firstAlarm = names.indexOf(QStringLiteral("BEGIN"), 1);
        // Compares the full order of names ahead of the alarms, so an extra or missing property
        // fails too. Each contact gets its own X-CONTACT-ID line, and the attendees have none.
        QCOMPARE(names.mid(0, firstAlarm),
                 (QStringList{"BEGIN", "SUMMARY", "RELATED-TO", "PERCENT-COMPLETE", "LOCATION", "URL", "DUE", "DTSTART",
                              "DTSTAMP", "STATUS", "COMPLETED", "PRIORITY", "SEQUENCE", "DESCRIPTION", "UID",
                              "X-CONTACT-ID", "X-CONTACT-ID"}));
        // Dates are written as bare local times, with neither a Z nor a TZID. That matches the
        // reader, which takes clock readings as they stand.
        for (const char *expected : {"SUMMARY:Buy bread\\, milk\\; eggs", "DUE:20060405T100015", "DTSTART:20060401T083000",
                                     "DTSTAMP:20060301T090000", "STATUS:COMPLETED", "COMPLETED:20060404T180000",
                                     "PERCENT-COMPLETE:50", "PRIORITY:7", "SEQUENCE:3",
                                     "DESCRIPTION:At the baker's\\nthen home",
                                     "X-CONTACT-ID;VALUE=TEXT:A:ABPerson", "X-CONTACT-ID;VALUE=TEXT:B:ABPerson"})
            QVERIFY2(lines.contains(QString::fromUtf8(expected)), expected);
        // Both spellings mean the same address, so the test accepts the line with or without the
        // explicit value type.
        QVERIFY(lines.contains(QStringLiteral("URL:http://example.com/bread"))
                || lines.contains(QStringLiteral("URL;VALUE=URI:http://example.com/bread")));
        QCOMPARE(lines.last(), QStringLiteral("END:VTODO"));
    }

    // Empty texts give no line, a DUE that is not a date is left out, and COMPLETED is written
    // only together with a STATUS. Only the UID the task gave itself remains.
    void writeSkipsEmptyTextsAndCompletionWithoutStatus()
    {
        QVKCalendarTodo task;
        task.setObjectForKey(QString(), kQVKSummaryProperty);
        task.setObjectForKey(QString(), kQVKPriorityProperty);
        task.setObjectForKey(local(2006, 4, 4), kQVKCompletedProperty);
        task.setObjectForKey(QStringLiteral("not a date"), kQVKDueProperty);
        const QStringList lines = contentLines(task.icsStringRepresentation());
        QCOMPARE(lines, (QStringList{"BEGIN:VTODO", "UID:" + task.objectForKey(kQVKUIDProperty).toString(), "END:VTODO"}));
    }

    void alarmsOnlyInTheText()
    {
        const QVKCalendarTodoPtr task = fullTask();
        auto noAction = std::make_shared<QVKCalendarReminder>();
        // Mode 7 is none of the four kinds. Its alarm is written with a TRIGGER but no ACTION, and
        // the reader would make no reminder from such an alarm.
        noAction->setReminderMode(7);
        noAction->setRunTimeCalendarDate(local(2006, 4, 5, 9));
        task->addReminder(noAction);
        // A default reminder has mode 0, so it is written as ACTION:AUDIO. Its empty path gives no
        // ATTACH line, and the missing time becomes TRIGGER:PT0S.
        task->addReminder(std::make_shared<QVKCalendarReminder>()); // no fire time

        // This pointer belongs to the task and is not freed here, unlike the result of
        // newVCalObject. Writing the text rebuilds the component, so it is fetched again at the
        // end instead of being reused.
        icalcomponent *component = task->vcalObject();
        QCOMPARE(icalcomponent_isa(component), ICAL_VTODO_COMPONENT);
        QCOMPARE(icalcomponent_count_components(component, ICAL_VALARM_COMPONENT), 0);

        const QStringList lines = contentLines(task->icsStringRepresentation());
        // Runs from the first alarm to the end of the text, so END:VTODO is part of the expected
        // list and anything written after the alarms would be noticed.
        const QStringList alarms = lines.mid(lines.indexOf(QStringLiteral("BEGIN:VALARM")));
        QCOMPARE(alarms,
                 (QStringList{"BEGIN:VALARM", "ACTION:AUDIO", "ATTACH:Basso", "TRIGGER;VALUE=DATE-TIME:20060405T094500",
                              "END:VALARM", "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER;VALUE=DATE-TIME:20060405T094400",
                              "END:VALARM", "BEGIN:VALARM", "ACTION:EMAIL", "ATTENDEE:mailto:joe@example.com",
                              "TRIGGER;VALUE=DATE-TIME:20060405T094300", "END:VALARM", "BEGIN:VALARM",
                              "ACTION:PROCEDURE", "ATTACH:http://example.com/report",
                              "TRIGGER;VALUE=DATE-TIME:20060405T094200", "END:VALARM", "BEGIN:VALARM",
                              "TRIGGER;VALUE=DATE-TIME:20060405T090000", "END:VALARM", "BEGIN:VALARM",
                              "ACTION:AUDIO", "TRIGGER:PT0S", "END:VALARM", "END:VTODO"}));
        // The text rebuilt the task's component, alarms and all.
        QCOMPARE(icalcomponent_count_components(task->vcalObject(), ICAL_VALARM_COMPONENT), 0);
    }

    void roundTrip()
    {
        FakeClock clock(readingTime());
        const QVKCalendarTodoPtr task = fullTask();
        // Covers the agreement on PT0S: written for a reminder without a time, it must read back
        // as a reminder without a time.
        task->addReminder(std::make_shared<QVKCalendarReminder>()); // no fire time
        const Component component = parse(task->icsStringRepresentation().toUtf8());
        const QVKCalendarTodoPtr read = QVKCalendarTodo::initWithVCalObject(component.get());

        for (const QString &key : {kQVKUIDProperty, kQVKSummaryProperty, kQVKSequenceProperty,
                                   kQVKPercentCompleteProperty, kQVKDescriptionProperty, kQVKPriorityProperty,
                                   kQVKDTStartProperty, kQVKDueProperty, kQVKLocationProperty, kQVKURLProperty})
            QCOMPARE(read->objectForKey(key), task->objectForKey(key));
        // The one date that changes on the way: the task was stamped 09:00, but the copy gets the
        // reading time of 10:00.
        QCOMPARE(read->objectForKey(kQVKDTStampProperty), QVariant(readingTime()));
        QCOMPARE(read->objectForKey(kQVKContactIdProperty), task->objectForKey(kQVKContactIdProperty));
        // RELATED-TO is written but not read, the attendees are not written, and the other two
        // were not set in the first place.
        for (const QString &key : {kQVKRelatedToProperty, kQVKAttendeesProperty, kQVKStatusProperty,
                                   kQVKCompletedProperty})
            QVERIFY(!read->objectForKey(key).isValid());

        // Modes, paths, addresses, times and order must all match, including the fifth reminder,
        // which has no time.
        QCOMPARE(describe(read->reminders()), describe(task->reminders()));
        for (const QVKCalendarReminderPtr &reminder : read->reminders()) {
            QVERIFY(reminder->noteString().isNull());
            QCOMPARE(reminder->displayString(), task->objectForKey(kQVKSummaryProperty).toString());
            QCOMPARE(reminder->referenceUID(), task->objectForKey(kQVKUIDProperty).toString());
        }
        QVERIFY(!armed(read->reminders().first()));
    }

    void roundTripOfCompletion_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("withDate");
        QTest::newRow("completed with its date") << "COMPLETED" << true;
        QTest::newRow("completed without a date") << "COMPLETED" << false;
        // Only completion is recorded in the text, so IN-PROCESS is written as COMPLETED, and the
        // date goes with it.
        QTest::newRow("another status comes back completed") << "IN-PROCESS" << true;
        QTest::newRow("a date without status is lost") << QString() << true;
    }

    void roundTripOfCompletion()
    {
        QFETCH(QString, status);
        QFETCH(bool, withDate);
        FakeClock clock(readingTime());
        QVKCalendarTodo task;
        // An empty status in the row means the key is not set at all, which differs from setting
        // it to an empty text.
        if (!status.isEmpty())
            task.setObjectForKey(status, kQVKStatusProperty);
        if (withDate)
            task.setObjectForKey(local(2006, 4, 1, 9), kQVKCompletedProperty);
        const Component component = parse(task.icsStringRepresentation().toUtf8());
        const QVKCalendarTodoPtr read = QVKCalendarTodo::initWithVCalObject(component.get());
        // An invalid QVariant stands for an unset key, so one comparison covers both the rows that
        // keep the value and those that lose it.
        QCOMPARE(read->objectForKey(kQVKStatusProperty),
                 status.isEmpty() ? QVariant() : QVariant(QStringLiteral("COMPLETED")));
        QCOMPARE(read->objectForKey(kQVKCompletedProperty),
                 !status.isEmpty() && withDate ? QVariant(local(2006, 4, 1, 9)) : QVariant());
    }

    // The text a task writes itself is libical's text of the same task, byte for byte: around
    // the length where libical folds, with the bytes it escapes, and with values only libical writes.
    void textIsLibicalsText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // Wraps the text in a QVariant so that texts, dates and lists share the value column. Rows
        // with dates or lists are added directly.
        const auto text = [](const char *name, const QString &key, const QString &value) {
            QTest::newRow(name) << key << QVariant(value);
        };
        text("escaped separators", kQVKSummaryProperty, QStringLiteral("a, b; c\\d\nlast"));
        text("a quote", kQVKSummaryProperty, QStringLiteral("say \"yes\""));
        // The space after \x01 also ends the hex escape; without it the b and e of "bell" would be
        // read as further hex digits.
        text("control characters", kQVKDescriptionProperty, QStringLiteral("tab\there\rand\x01 bell"));
        // With the eight bytes of "SUMMARY:" in front, the lines run from 70 to 78 bytes, so the
        // rows pass the folding length one byte at a time and would reveal an error of one.
        for (int length = 62; length <= 70; ++length)
            QTest::addRow("%d bytes of summary", length) << kQVKSummaryProperty << QVariant(QString(length, u'x'));
        text("a long line with blanks", kQVKDescriptionProperty, QStringLiteral("word ").repeated(40));
        // Each of the 80 characters needs a backslash, which makes 160 bytes, so folds can fall
        // next to or between a backslash and its character.
        text("a long line of escapes", kQVKDescriptionProperty, QStringLiteral(",;").repeated(40));
        // The three characters take 2, 3 and 4 bytes, 270 in all, so a fold counted in bytes can
        // fall inside a character.
        text("UTF-8 across a fold", kQVKLocationProperty, QStringLiteral("é€😀").repeated(30));
        text("UTF-8 short", kQVKLocationProperty, QStringLiteral("Büro Zürich €"));
        text("related to", kQVKRelatedToProperty, QStringLiteral("parent-1"));
        text("a URL", kQVKURLProperty, QStringLiteral("http://example.com/a,b;c?x=\"1\""));
        // Texts that are not clean numbers, under keys written as numbers. The task's own writer
        // has to treat them exactly as the libical path does.
        text("a number after text", kQVKPriorityProperty, QStringLiteral("7 high"));
        text("a negative number", kQVKSequenceProperty, QStringLiteral("-12"));
        text("no number", kQVKPercentCompleteProperty, QStringLiteral("none"));
        QTest::newRow("a date") << kQVKDueProperty << QVariant(local(2027, 1, 6, 9, 30, 5));
        // Years that do not fill four digits, need more than four, or are negative test whether
        // both writers format them alike.
        QTest::newRow("a date in year 1") << kQVKDTStartProperty << QVariant(local(1, 1, 1, 0, 0));
        QTest::newRow("a date past 9999") << kQVKDTStartProperty << QVariant(local(12345, 6, 7, 8, 9));
        QTest::newRow("a date before year 1") << kQVKDTStartProperty << QVariant(local(-44, 3, 15, 12));
        // The empty entry in the middle checks that both writers treat it alike, and the long last
        // entry brings escapes and folding into an X- property.
        QTest::newRow("contacts") << kQVKContactIdProperty
                                  << QVariant(QStringList{QStringLiteral("1:ABPerson"), QString(),
                                                          QStringLiteral("x,y;\"z\":").repeated(9)});
    }

    void textIsLibicalsText()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QVKCalendarTodo task;
        task.setObjectForKey(QStringLiteral("Summary"), kQVKSummaryProperty);
        task.setObjectForKey(QStringLiteral("uid-1"), kQVKUIDProperty);
        task.setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        task.setObjectForKey(local(2026, 11, 30, 12), kQVKCompletedProperty);
        // Set last so that it replaces the fixed value when the row's key is one already set
        // above, as in the SUMMARY rows.
        task.setObjectForKey(value, key);
        QByteArray written;
        task.appendVTodoText(written);
        // newVCalObject hands ownership to the caller, so the result goes into a Component that
        // frees it. The task has no reminders, so alarms play no part in this comparison.
        const Component built(task.newVCalObject(), icalcomponent_free);
        // The _r form returns a buffer that the caller must release with icalmemory_free_buffer.
        // The bytes are copied into libicals first, so the comparison does not touch freed memory.
        char *expected = icalcomponent_as_ical_string_r(built.get());
        const QByteArray libicals(expected);
        icalmemory_free_buffer(expected);
        QCOMPARE(written, libicals);
    }

    void datesCrossAsWallClockTimes()
    {
        FakeClock clock(readingTime());
        QVKCalendarTodo task;
        // Another zone's 09:00 is written 09:00 and reads back 09:00 here; fractions are dropped.
        task.setObjectForKey(QDateTime(QDate(2006, 4, 5), QTime(9, 0), QTimeZone("America/New_York")), kQVKDueProperty);
        // The 750 milliseconds are cut off, not rounded: 14:30:15.750 is written as 143015 and not
        // as 143016.
        task.setObjectForKey(local(2006, 4, 5, 14, 30, 15).addMSecs(750), kQVKDTStartProperty);
        const QString text = task.icsStringRepresentation();
        const QStringList lines = contentLines(text);
        QVERIFY(lines.contains(QStringLiteral("DUE:20060405T090000")));
        QVERIFY(lines.contains(QStringLiteral("DTSTART:20060405T143015")));
        const Component component = parse(text.toUtf8());
        const QVKCalendarTodoPtr read = QVKCalendarTodo::initWithVCalObject(component.get());
        QCOMPARE(read->objectForKey(kQVKDueProperty).toDateTime(), local(2006, 4, 5, 9));
        // QDateTime compares moments, not zones, so the equality above would also hold for the
        // same moment in another zone. This line checks that the value is in the system zone and
        // not in New York.
        QCOMPARE(read->objectForKey(kQVKDueProperty).toDateTime().timeZone(), QTimeZone::systemTimeZone());
        QCOMPARE(read->objectForKey(kQVKDTStartProperty).toDateTime(), local(2006, 4, 5, 14, 30, 15));
    }

    // A reader of a whole calendar looks the local zone up once and hands it to every task:
    // each value is converted through that zone, not by the C library (which looks at
    // /etc/localtime for every value when TZ is not set).
    void datesReadInTheZoneGiven()
    {
        FakeClock clock(readingTime());
        // The start is the same 02:30 on 26 March that the local zone moves to 03:30 in readVTodo,
        // so a conversion through the wrong zone would show.
        const Component component = parse(vtodo({"UID:z", "DUE:20060405T093000", "DTSTART:20060326T023000", "BEGIN:VALARM",
                                                  "ACTION:DISPLAY", "TRIGGER;VALUE=DATE-TIME:20060405T091500", "END:VALARM"}));
        const QTimeZone tokyo("Asia/Tokyo");
        // This form takes the reading time and the zone from the caller. The short form used
        // elsewhere works with the system zone.
        const QVKCalendarTodoPtr task = QVKCalendarTodo::initWithVCalObject(component.get(), readingTime(), tokyo);
        QCOMPARE(task->objectForKey(kQVKDueProperty).toDateTime(), QDateTime(QDate(2006, 4, 5), QTime(9, 30), tokyo));
        // The zone needs its own check, because two QDateTime values are equal whenever they name
        // the same moment.
        QCOMPARE(task->objectForKey(kQVKDueProperty).toDateTime().timeZone(), tokyo);
        // Tokyo's clock skips nothing: the time stays as written.
        QCOMPARE(task->objectForKey(kQVKDTStartProperty).toDateTime(), QDateTime(QDate(2006, 3, 26), QTime(2, 30), tokyo));
        QCOMPARE(task->reminders().value(0)->runTimeCalendarDate(), QDateTime(QDate(2006, 4, 5), QTime(9, 15), tokyo));
        // Written back, the wall-clock times are those read.
        QVERIFY(contentLines(task->icsStringRepresentation()).contains(QStringLiteral("DUE:20060405T093000")));
    }

    void fixtures_data()
    {
        // The map first and the reminders describe only the first VTODO of the file, while tasks
        // counts them all. The logged column lists fragments that must appear in the log.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QVariantMap>("first");
        QTest::addColumn<QStringList>("reminders");
        QTest::addColumn<QStringList>("logged");

        // The UTC alarm keeps its clock reading of 01:00, just as in the UTC row of readVTodo.
        QTest::newRow("zoned task, absolute UTC alarm")
            << "alarm-tzid-absolute.ics" << 1
            << QVariantMap{{"UID", "6F1C2A90-77B4-4E0A-9C1E-2D3B4A5C6D7E"}, {"SUMMARY", "Water the plants"},
                           {"DTSTART", local(2023, 3, 5, 18)}, {"DUE", local(2023, 3, 5, 19)}}
            << QStringList{"1|||2023-03-06T01:00:00"} << QStringList{};
        // The fire time is one hour before the due time of 15:00.
        QTest::newRow("CRLF, relative alarm")
            << "alarm-relative-duration-crlf.ics" << 1
            << QVariantMap{{"SUMMARY", "Send the invoice"}, {"PERCENT-COMPLETE", "0"}, {"DUE", local(2023, 1, 12, 15)}}
            << QStringList{"1|||2023-01-12T14:00:00"} << QStringList{};
        QTest::newRow("recurring task with a completed occurrence")
            << "completed-recurring.ics" << 2 << QVariantMap{{"UID", "77001"}, {"DUE", local(2023, 1, 2)}}
            << QStringList{"0|Basso||2023-01-01T23:30:00"} << QStringList{};
        // An invalid QVariant as the expected value checks that the key is unset. STATUS may say
        // completed while the percentage says 0; the reader does not reconcile them.
        QTest::newRow("contradictory values")
            << "quirks-contradictory.ics" << 1
            << QVariantMap{{"STATUS", "COMPLETED"}, {"PERCENT-COMPLETE", "0"}, {"SEQUENCE", "2"}, {"PRIORITY", "0"},
                           {"DESCRIPTION", QVariant()}, {"LOCATION", QVariant()}}
            << QStringList{} << QStringList{"No value for DESCRIPTION property", "No value for LOCATION property"};
        QTest::newRow("dates alone, folded lines")
            << "date-only-folded.ics" << 2
            << QVariantMap{{"DTSTART", local(2023, 2, 10)}, {"DUE", local(2023, 2, 14)}, {"PRIORITY", "7"},
                           {"LOCATION", "Insurance office"}, {"PERCENT-COMPLETE", "25"},
                           {"DESCRIPTION", "Bring the old policy, the car papers and the bank details.\nAsk about the discount."},
                           {"URL", "http://example.com/insurance"}}
            << QStringList{} << QStringList{};
        // The task and its reminder survive the unreadable lines; only the start date and the fire
        // time are lost.
        QTest::newRow("malformed values")
            << "malformed-values.ics" << 1 << QVariantMap{{"SUMMARY", QStringLiteral("Café — 東京 ü")}}
            << QStringList{"1|||"}
            << QStringList{"DTSTART property", "TRIGGER property"};
        // A file with events but no tasks must give an empty list; fixtures stops after checking
        // the count.
        QTest::newRow("events only") << "event-alarms.ics" << 0 << QVariantMap{} << QStringList{} << QStringList{};
        QTest::newRow("vCalendar 1.0 read as it stands")
            << "phone-v1.vcs" << 2 << QVariantMap{{"SUMMARY", "Meeting notes"}, {"PRIORITY", "2"}}
            << QStringList{} << QStringList{"No value for DUE property", "Parse error in property name: DALARM"};
    }

    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(int, tasks);
        QFETCH(QVariantMap, first);
        QFETCH(QStringList, reminders);
        QFETCH(QStringList, logged);

        // Set before the 2023 alarms of these files, so their fire times lie in the future.
        FakeClock clock(local(2022, 12, 1));
        LogCapture log;
        const QList<QVKCalendarTodoPtr> read = readCalendar(fixture(file));
        QCOMPARE(read.size(), tasks);
        // With no tasks there is no first one to look at, so the checks below must not run.
        if (!tasks)
            return;
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            QCOMPARE(read.first()->objectForKey(it.key()), it.value());
        QCOMPARE(describe(read.first()->reminders()), reminders);
        // Each fragment has to be present, but further messages in the log do not fail the test.
        for (const QString &fragment : logged)
            QVERIFY2(log.contains(fragment), qPrintable(fragment));
        for (const QVKCalendarTodoPtr &task : read)
            disarm(*task);
    }

    // Whatever other programs wrote: no crash, sensible values, and the lines libical could not
    // read named in the log.
    void everyCalendarReads_data()
    {
        QTest::addColumn<QString>("path");
        // Without this check, an empty or wrong directory would give no rows, and the test would
        // pass without having read anything.
        QVERIFY(addCalendarFileRows(QStringLiteral(QVK_TEST_DATA)) > 0);
    }

    void everyCalendarReads()
    {
        QFETCH(QString, path);
        // The clock is set well after the calendars' dates, so no reminder that is read can count
        // as future.
        FakeClock clock(local(2030, 1, 1));
        LogCapture log;
        const Component root = parse(readFile(path));
        if (!root)
            QSKIP("libical finds no component in this file");
        QList<icalcomponent *> todos;
        collectTodos(root.get(), todos);
        int errors = 0;
        for (icalcomponent *component : std::as_const(todos)) {
            errors += countErrors(component);
            const QVKCalendarTodoPtr task = QVKCalendarTodo::initWithVCalObject(component);
            const QString uid = task->objectForKey(kQVKUIDProperty).toString();
            // A UID is either unset or has some text; an empty UID must not be stored.
            QVERIFY(!task->objectForKey(kQVKUIDProperty).isValid() || !uid.isEmpty());
            for (const QString &key : {kQVKDTStartProperty, kQVKDueProperty, kQVKCompletedProperty, kQVKDTStampProperty}) {
                const QVariant value = task->objectForKey(key);
                QVERIFY2(!value.isValid() || value.toDateTime().isValid(), qPrintable(key));
            }
            const QVariant status = task->objectForKey(kQVKStatusProperty);
            QVERIFY(!status.isValid() || status.toString() == QLatin1String("COMPLETED"));
            // A completion date may exist only together with a status; this is the rule that
            // readVTodo and the writer follow too.
            QVERIFY(status.isValid() || !task->objectForKey(kQVKCompletedProperty).isValid());
            QVERIFY(task->objectForKey(kQVKPriorityProperty).isValid());
            for (const QVKCalendarReminderPtr &reminder : task->reminders()) {
                QVERIFY(reminder->reminderMode() >= 0 && reminder->reminderMode() <= 3);
                // A reminder's reference UID is null exactly when its task has no UID, so an empty
                // but non-null text counts as a failure.
                QCOMPARE(reminder->referenceUID().isNull(), uid.isEmpty());
                QVERIFY(!armed(reminder)); // all in the past of 2030
            }
            // Written and read again, the task keeps what the writer writes.
            const Component again = parse(task->icsStringRepresentation().toUtf8());
            const QVKCalendarTodoPtr reread = QVKCalendarTodo::initWithVCalObject(again.get());
            // Leaves out properties that change by design, such as DTSTAMP, which becomes the
            // reading time, and RELATED-TO, which is not read.
            for (const QString &key : {kQVKUIDProperty, kQVKSummaryProperty, kQVKDueProperty, kQVKDTStartProperty,
                                       kQVKPriorityProperty, kQVKStatusProperty, kQVKDescriptionProperty})
                QCOMPARE(reread->objectForKey(key), task->objectForKey(key));
            QCOMPARE(describe(reread->reminders()), describe(task->reminders()));
        }
        // The log covers both reads of each task, while errors counts only the original
        // components. Equality therefore also shows that the text the task wrote had no line that
        // libical could not read.
        QCOMPARE(log.lines().filter(QStringLiteral("a line could not be read")).size(), errors);
    }

private:
    // The component tree is freed on return while the caller goes on using the tasks, so this
    // relies on a task keeping no pointer into the tree it was read from.
    static QList<QVKCalendarTodoPtr> readCalendar(const QString &path)
    {
        const Component root = parse(readFile(path));
        QList<icalcomponent *> todos;
        // A file without any component gives an empty list, the same result as a calendar that has
        // no tasks.
        if (root)
            collectTodos(root.get(), todos);
        QList<QVKCalendarTodoPtr> tasks;
        for (icalcomponent *component : std::as_const(todos))
            tasks.append(QVKCalendarTodo::initWithVCalObject(component));
        return tasks;
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the class definition, or the program would not link.
CW_TEST_MAIN(TestQVKCalendarTodoICalendar)
#include "tst_QVKCalendarTodoICalendar.moc"
