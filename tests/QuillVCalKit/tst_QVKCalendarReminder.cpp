/*
 * Checks a single reminder through its setters, the arithmetic of alarm triggers, copying, two
 * archive forms and the log text. Most tests start from fullReminder(), which gives each stored
 * field a value of its own, and end in compareKept(), which looks at the fields that survive both
 * a copy and an archive. What those paths drop or replace (UID, reference UID, snooze time, repeat
 * count) is checked by each test itself. Times are local, and some expected values need a zone
 * with the summer time rules of Paris.
 */
#include "QuillFoundationKit/QFKArchiver.h"
#include "QuillFoundationKit/QFKUnarchiver.h"
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "TestMain.h"

#include <QBuffer>
#include <QDataStream>

namespace {

// Day, hour and minute in April 2006, after the change to summer time, so that differences between
// these times are plain clock differences.
QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2006, 4, day), QTime(hour, minute), Qt::LocalTime);
}

// Each call builds a new reminder with a new UID but otherwise equal values, so two results can be
// compared with compareKept().
QVKCalendarReminderPtr fullReminder()
{
    auto reminder = std::make_shared<QVKCalendarReminder>();
    reminder->setReminderMode(QVKCalendarReminder::Email);
    reminder->setReferenceUID(QStringLiteral("TASK-1"));
    reminder->setRunTimeCalendarDate(at(5, 9, 45));
    reminder->setSnoozeTimeCalendarDate(at(5, 9, 50));
    reminder->setRepeatCount(3);
    reminder->setAudioContentPathString(QStringLiteral("/sounds/chime.aiff"));
    reminder->setEmailString(QStringLiteral("joe@example.com"));
    reminder->setNoteString(QStringLiteral("Bring the receipt"));
    reminder->setDisplayString(QStringLiteral("Buy bread"));
    reminder->setPathToFileString(QStringLiteral("Voice"));
    reminder->setPriority(7);
    return reminder;
}

// Leaves out the UID, reference UID, snooze time and repeat count, since copying and archiving
// treat these differently. A field added here must survive both paths, and a new field that should
// survive needs a value in fullReminder() too, or its loss goes unseen.
void compareKept(const QVKCalendarReminder &copy, const QVKCalendarReminder &source)
{
    QCOMPARE(copy.reminderMode(), source.reminderMode());
    QCOMPARE(copy.priority(), source.priority());
    QCOMPARE(copy.runTimeCalendarDate(), source.runTimeCalendarDate());
    QCOMPARE(copy.audioContentPathString(), source.audioContentPathString());
    QCOMPARE(copy.emailString(), source.emailString());
    QCOMPARE(copy.noteString(), source.noteString());
    QCOMPARE(copy.displayString(), source.displayString());
    QCOMPARE(copy.pathToFileString(), source.pathToFileString());
}

} // namespace

class TestQVKCalendarReminder : public QObject
{
    Q_OBJECT

private slots:
    void newReminderIsEmptyWithItsOwnUID()
    {
        QVKCalendarReminder a;
        QVKCalendarReminder b;
        // The UID exists from construction on, and a second reminder gets a different one; the
        // timer manager relies on this to tell reminders apart.
        QVERIFY(!a.reminderUID().isEmpty());
        QVERIFY(a.reminderUID() != b.reminderUID());
        QCOMPARE(a.reminderMode(), 0);
        QCOMPARE(a.priority(), 0);
        QCOMPARE(a.repeatCount(), 0);
        QVERIFY(a.referenceUID().isNull());
        QVERIFY(!a.runTimeCalendarDate().isValid());
    }

    void triggerArithmetic_data()
    {
        QTest::addColumn<QDateTime>("base");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QDateTime>("fire");

        const QDateTime ten = at(10, 10, 0);
        QTest::newRow("minutes before") << ten << "-PT15M" << at(10, 9, 45);
        QTest::newRow("hours and minutes after") << ten << "PT1H30M" << at(10, 11, 30);
        // Days are taken off first, then the time: 10 April 10:00 less one day is 9 April 10:00,
        // less two hours 08:00.
        QTest::newRow("day and hours before") << ten << "-P1DT2H" << at(9, 8, 0);
        // The T may be followed directly by minutes, with no hours between: 10 April 10:00 less
        // two days and 15 minutes is 8 April 09:45.
        QTest::newRow("days and minutes before") << ten << "-P2DT15M" << at(8, 9, 45);
        QTest::newRow("days after") << ten << "P3D" << at(13, 10, 0);
        QTest::newRow("hours only") << ten << "-PT1H" << at(10, 9, 0);
        // Zero parts add nothing and do not stop the reading, so the 10 minutes after them still
        // count.
        QTest::newRow("zeros written out") << ten << "-P0DT0H10M0S" << at(10, 9, 50);
        // An unread unit counts as no offset: the reminder then fires at the base time itself, not
        // at the time it had before.
        QTest::newRow("weeks are not read") << ten << "-P1W" << ten;
        QTest::newRow("seconds are not read") << ten << "-PT30S" << ten;
        // Days are calendar days over the change to summer time (26 March 2006 in Paris), hours
        // are time that runs.
        QTest::newRow("day across summer time") << QDateTime(QDate(2006, 3, 27), QTime(10, 0), Qt::LocalTime) << "-P1D"
                                                << QDateTime(QDate(2006, 3, 26), QTime(10, 0), Qt::LocalTime);
        // 04:00 summer time is 02:00 UTC; two hours earlier is 00:00 UTC, which is 01:00 winter
        // time. Subtracting on the clock face would give 02:00, an hour that does not exist that
        // night.
        QTest::newRow("hours across summer time") << QDateTime(QDate(2006, 3, 26), QTime(4, 0), Qt::LocalTime) << "-PT2H"
                                                  << QDateTime(QDate(2006, 3, 26), QTime(1, 0), Qt::LocalTime);
        // A base in a named zone, to see that the result is not turned into local time.
        const QDateTime newYork(QDate(2006, 4, 10), QTime(10, 0), QTimeZone("America/New_York"));
        QTest::newRow("keeps the base's zone") << newYork << "-PT15M" << newYork.addSecs(-15 * 60);
    }

    void triggerArithmetic()
    {
        QFETCH(QDateTime, base);
        QFETCH(QString, trigger);
        QFETCH(QDateTime, fire);
        QVKCalendarReminder reminder;
        // A different time is set beforehand, so the rows whose trigger is not read show that the
        // base replaces it.
        reminder.setRunTimeCalendarDate(at(1, 0, 0));
        reminder.computeRunTimeCalendarDateWithTrigger(base, trigger);
        QCOMPARE(reminder.runTimeCalendarDate(), fire);
        // Two QDateTime values are equal when they name the same instant, even in different zones,
        // so the kind of time is compared separately.
        QCOMPARE(reminder.runTimeCalendarDate().timeSpec(), base.timeSpec());
    }

    // An invalid base leaves the field alone whether it was unset or already held a time; both
    // cases are tried in turn.
    void triggerWithoutBaseKeepsTheFireTime()
    {
        QVKCalendarReminder reminder;
        reminder.computeRunTimeCalendarDateWithTrigger(QDateTime(), QStringLiteral("-PT15M"));
        QVERIFY(!reminder.runTimeCalendarDate().isValid());
        reminder.setRunTimeCalendarDate(at(5, 9, 0));
        reminder.computeRunTimeCalendarDateWithTrigger(QDateTime(), QStringLiteral("-PT15M"));
        QCOMPARE(reminder.runTimeCalendarDate(), at(5, 9, 0));
    }

    // Null strings and invalid dates are ignored by the setters, so a value once set can be
    // replaced but not cleared this way. Zero is a real value for the numbers and is stored.
    void emptyValuesDoNotClearFields()
    {
        const QVKCalendarReminderPtr reminder = fullReminder();
        reminder->setReferenceUID(QString());
        reminder->setRunTimeCalendarDate(QDateTime());
        reminder->setSnoozeTimeCalendarDate(QDateTime());
        reminder->setAudioContentPathString(QString());
        reminder->setEmailString(QString());
        reminder->setNoteString(QString());
        reminder->setDisplayString(QString());
        reminder->setPathToFileString(QString());
        // The fresh reminder has another UID, which compareKept() does not look at.
        compareKept(*reminder, *fullReminder());
        QCOMPARE(reminder->referenceUID(), QStringLiteral("TASK-1"));
        QCOMPARE(reminder->snoozeTimeCalendarDate(), at(5, 9, 50));
        // Numbers store what they are given.
        reminder->setPriority(0);
        reminder->setRepeatCount(0);
        // The mode is stored without a range check, even for a number that no test here names.
        reminder->setReminderMode(9);
        QCOMPARE(reminder->priority(), 0);
        QCOMPARE(reminder->repeatCount(), 0);
        QCOMPARE(reminder->reminderMode(), 9);
    }

    // A copy starts detached: its own UID, no task, no snooze and a repeat count of 0, while the
    // source holds "TASK-1", 09:50 and 3.
    void copyHasNewUIDAndNoTaskSnoozeOrRepeat()
    {
        const QVKCalendarReminderPtr source = fullReminder();
        const QVKCalendarReminderPtr copy = QVKCalendarReminder::initWithReminder(*source);
        QVERIFY(copy->reminderUID() != source->reminderUID());
        compareKept(*copy, *source);
        QVERIFY(copy->referenceUID().isNull());
        QVERIFY(!copy->snoozeTimeCalendarDate().isValid());
        QCOMPARE(copy->repeatCount(), 0);
    }

    void archiveKeepsAllButSnoozeAndRepeat()
    {
        const QVKCalendarReminderPtr full = fullReminder();
        const QVKCalendarReminderPtr empty = std::make_shared<QVKCalendarReminder>();
        // The empty reminder goes through as well, so null strings and invalid dates must come
        // back as they were instead of failing the read.
        for (const QVKCalendarReminderPtr &source : {full, empty}) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            source->encodeWithCoder(out);
            QDataStream in(bytes);
            QVKCalendarReminder read;
            QVERIFY(read.initWithCoder(in));
            // Reading must use up exactly what was written; bytes left over would shift whatever
            // follows in a longer stream.
            QVERIFY(in.atEnd());
            QCOMPARE(read.reminderUID(), source->reminderUID());
            QCOMPARE(read.referenceUID(), source->referenceUID());
            compareKept(read, *source);
            QVERIFY(!read.snoozeTimeCalendarDate().isValid());
            QCOMPARE(read.repeatCount(), 0);
        }
    }

    void damagedArchiveIsRefused()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        fullReminder()->encodeWithCoder(out);
        // Cut in the middle, the stream runs out before the last field, and the read must report
        // this instead of returning a half-filled reminder.
        QDataStream shortStream(bytes.left(bytes.size() / 2));
        QVKCalendarReminder read;
        QVERIFY(!read.initWithCoder(shortStream));
        // An archive without a reminder UID is no reminder.
        QByteArray noUID;
        QDataStream writer(&noUID, QIODevice::WriteOnly);
        // Written by hand with null strings, because a new reminder already has a UID and its
        // encoder would store that.
        writer << qint32(1) << QString() << QString() << qint32(0) << QDateTime() << QVariantMap();
        QDataStream reader(noUID);
        QVERIFY(!read.initWithCoder(reader));
    }

    // The form inside a task archive: the same fields, in the archiver's compact values.
    void compactFormKeepsAllButSnoozeAndRepeat()
    {
        // The empty reminder stands between two full ones, so a value carried over from the one
        // before or a read that is out of step would show.
        const QList<QVKCalendarReminderPtr> sources = {fullReminder(), std::make_shared<QVKCalendarReminder>(),
                                                       fullReminder()};
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // One archiver serves the three reminders, and below one unarchiver reads them back in
            // the same order.
            QFKArchiver archiver(out);
            for (const QVKCalendarReminderPtr &source : sources)
                source->encodeWithCoder(archiver);
            QCOMPARE(out.status(), QDataStream::Ok);
        }
        QDataStream in(bytes);
        QFKUnarchiver unarchiver(in);
        for (const QVKCalendarReminderPtr &source : sources) {
            const QVKCalendarReminderPtr read = QVKCalendarReminder::decodeWithCoder(unarchiver);
            QVERIFY(read);
            QCOMPARE(read->reminderUID(), source->reminderUID());
            QCOMPARE(read->referenceUID(), source->referenceUID());
            // A null and an empty QString compare equal, so nullness needs a check of its own.
            QCOMPARE(read->referenceUID().isNull(), source->referenceUID().isNull());
            compareKept(*read, *source);
            QCOMPARE(read->noteString().isNull(), source->noteString().isNull());
            QVERIFY(!read->snoozeTimeCalendarDate().isValid());
            QCOMPARE(read->repeatCount(), 0);
        }
        QVERIFY(unarchiver.stream().atEnd());

        // The first reminder is full and takes more than a quarter of the bytes, so the cut falls
        // inside it and the first decode already fails.
        QDataStream shortStream(bytes.left(bytes.size() / 4));
        QFKUnarchiver shortArchive(shortStream);
        QVERIFY(!QVKCalendarReminder::decodeWithCoder(shortArchive));
        QVERIFY(shortStream.status() != QDataStream::Ok);

        // A reminder without UID is no reminder.
        QByteArray noUID;
        {
            QDataStream out(&noUID, QIODevice::WriteOnly);
            QFKArchiver archiver(out);
            archiver.encodeInteger(1);
            archiver.encodeString(QString());
            archiver.encodeString(QString());
            archiver.encodeInteger(0);
            archiver.encodeDateTime(QDateTime());
            archiver.encodeCount(0);
        }
        QDataStream noUIDStream(noUID);
        QFKUnarchiver noUIDArchive(noUIDStream);
        // The values can all be read here; it is the null UID that makes decoding give up.
        QVERIFY(!QVKCalendarReminder::decodeWithCoder(noUIDArchive));
        // The decoder marks the stream itself as corrupt, so an outer reader that goes by the
        // stream status stops too.
        QCOMPARE(noUIDStream.status(), QDataStream::ReadCorruptData);
    }

    void descriptionForLogs()
    {
        // The UID differs on each run, so its line is checked only by its start and the rest as
        // one block. Email prints as mode 2, and +0200 is the local offset in April.
        const QString text = fullReminder()->description();
        QVERIFY(text.startsWith(QStringLiteral("UID:")));
        QVERIFY(text.contains(QStringLiteral("\nRun:2006-04-05 09:45:00 +0200 \nMode:2\nTitle Buy bread\n"
                                             "Note:Bring the receipt\nPriority:7\n")));
    }
};

CW_TEST_MAIN(TestQVKCalendarReminder)
#include "tst_QVKCalendarReminder.moc"
