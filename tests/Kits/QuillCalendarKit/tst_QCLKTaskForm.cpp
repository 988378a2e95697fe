// The rules of the task form, without widgets: duration, percent, dates and times typed, the
// reminder kinds, the web address, and writing the form into a task with its reminders.
#include "TestMain.h"

#include "FakeClock.h"
#include "Kits/QuillCalendarKit/QCLKTaskForm.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"

using Kind = QCLKTaskForm::ReminderKind;
// Lets Kind travel through a test data column, which stores its values by meta type. It has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Kind)

namespace {

// The year is fixed, so test rows differ only in what they spell out.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

// A reminder counts as armed while the shared manager holds a timer for its UID. The manager
// outlives the task, so a test that arms reminders has to disarm them before it ends.
bool armed(const QVKCalendarReminderPtr &reminder)
{
    return QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(reminder->reminderUID()) != nullptr;
}

} // namespace

// The form's rules are static functions over plain values and a task, so the tests need no window.
// The current time is passed in as an argument; tests that write reminders also set a FakeClock,
// because arming goes through the shared manager.
class tst_QCLKTaskForm : public QObject
{
    Q_OBJECT

private slots:
    void duration_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<int>("days");
        // Days are counted by calendar date and not by 24 hours: these two times are 15 hours
        // apart and still make one day.
        QTest::newRow("next day, earlier hour") << at(3, 10, 18) << at(3, 11, 9) << 1;
        QTest::newRow("across a month end") << at(1, 31, 18) << at(2, 1, 9) << 1;
        QTest::newRow("same day") << at(3, 10, 8) << at(3, 10, 20) << 0;
        // 71 hours, which whole 24-hour spans would count as two days; the dates 10 and 13 give
        // three.
        QTest::newRow("three days") << at(3, 10, 8) << at(3, 13, 7) << 3;
        // A due date before the start is not clamped: 8 - 10 = -2.
        QTest::newRow("due before start") << at(3, 10, 8) << at(3, 8, 8) << -2;
        // With either end missing the result is 0, the same as for a task due on its start day, so
        // 0 alone does not prove that a due date exists.
        QTest::newRow("no due date") << at(3, 10, 8) << QDateTime() << 0;
        QTest::newRow("no start") << QDateTime() << at(3, 10, 8) << 0;
    }

    void duration()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, due);
        QFETCH(int, days);
        QCOMPARE(QCLKTaskForm::durationDays(start, due), days);
    }

    // A duration typed sets the due date from the start and reads back as typed.
    void durationTyped()
    {
        const QDateTime due = QCLKTaskForm::dueForDuration(at(3, 10, 18), 3);
        // The due date takes over the start's hour, so only the day moves: 10 + 3 = 13, still at
        // 18:00.
        QCOMPARE(due, at(3, 13, 18));
        QCOMPARE(QCLKTaskForm::durationDays(at(3, 10, 18), due), 3);
        // Without a start there is nothing to count from, and the due date stays invalid.
        QVERIFY(!QCLKTaskForm::dueForDuration(QDateTime(), 3).isValid());
    }

    void percent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kept");
        QTest::newRow("in range") << "40" << 40;
        QTest::newRow("hundred") << "100" << 100;
        QTest::newRow("zero") << "0" << 0;
        // Out of range falls back to the earlier value, 25; it is not cut down to 100.
        QTest::newRow("above") << "150" << 25;
        QTest::newRow("below") << "-1" << 25;
        QTest::newRow("not a number") << "abc" << 25;
        QTest::newRow("empty") << "" << 25;
    }

    void percent()
    {
        QFETCH(QString, typed);
        QFETCH(int, kept);
        // The second argument is the value the field held before, returned whenever the typed text
        // is refused.
        QCOMPARE(QCLKTaskForm::acceptedPercent(typed, 25), kept);
    }

    void datesAndTimesTyped()
    {
        const QString format = QStringLiteral("%Y-%m-%d %H:%M");
        // The result has three cases: a valid date, an invalid QDateTime inside the optional for a
        // blank field, and an empty optional for text that does not read. Callers have to keep the
        // last two apart, since a blank field clears the date while bad text must not.
        QCOMPARE(QCLKTaskForm::parseDate(QStringLiteral("2026-03-10 18:30"), format), std::optional(at(3, 10, 18, 30)));
        QCOMPARE(QCLKTaskForm::parseDate(QStringLiteral("  "), format), std::optional(QDateTime()));
        // The digits fit the pattern, but there is no month 13, so the text is refused and not
        // rolled over into a later date.
        QVERIFY(!QCLKTaskForm::parseDate(QStringLiteral("2026-13-40 18:30"), format));
        QVERIFY(!QCLKTaskForm::parseDate(QStringLiteral("tomorrow"), format));
        QCOMPARE(QCLKTaskForm::parseTime(QStringLiteral("9:05")), std::optional(QTime(9, 5)));
        QVERIFY(!QCLKTaskForm::parseTime(QStringLiteral("25:00")));
        QVERIFY(!QCLKTaskForm::parseTime(QStringLiteral("noon")));
    }

    // The 12-hour form is read and written back the same way; 12 AM is midnight.
    void twelveHourTimes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("time");
        QTest::newRow("afternoon") << "2:05 PM" << QTime(14, 5);
        QTest::newRow("midnight") << "12:00 AM" << QTime(0, 0);
        QTest::newRow("noon") << "12:30 PM" << QTime(12, 30);
        QTest::newRow("morning") << "9:00 AM" << QTime(9, 0);
        // An invalid QTime in the table stands for refused text. With AM or PM the hour has to lie
        // between 1 and 12.
        QTest::newRow("hour 13 with a half") << "13:00 PM" << QTime();
        QTest::newRow("hour 0 with a half") << "0:10 AM" << QTime();
    }

    void twelveHourTimes()
    {
        QFETCH(QString, typed);
        QFETCH(QTime, time);
        const std::optional<QTime> read = QCLKTaskForm::parseTime(typed);
        QCOMPARE(read.has_value(), time.isValid());
        if (read) {
            QCOMPARE(*read, time);
            // The true asks for the 12-hour form. It must give back the typed text exactly, so
            // 14:05 becomes 2:05 PM without a leading zero.
            QCOMPARE(QCLKTaskForm::timeText(time, true), typed);
        }
    }

    void oneKindStays_data()
    {
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("mail");
        QTest::addColumn<bool>("file");
        QTest::addColumn<Kind>("switched");
        QTest::addColumn<QList<bool>>("after");
        // The flags show the state just after the named switch went off. With all three off that
        // switch goes back on, so a reminder never ends up without a kind.
        QTest::newRow("last message off") << false << false << false << Kind::Message << QList<bool>{true, false, false};
        QTest::newRow("last mail off") << false << false << false << Kind::Mail << QList<bool>{false, true, false};
        QTest::newRow("last file off") << false << false << false << Kind::File << QList<bool>{false, false, true};
        // Mail is still on, so message may stay off.
        QTest::newRow("another stays on") << false << true << false << Kind::Message << QList<bool>{false, true, false};
    }

    void oneKindStays()
    {
        QFETCH(bool, message);
        QFETCH(bool, mail);
        QFETCH(bool, file);
        QFETCH(Kind, switched);
        QFETCH(QList<bool>, after);
        QCLKTaskFormValues values;
        values.messageMode = message;
        values.mailMode = mail;
        values.fileMode = file;
        QCLKTaskForm::keepOneKind(values, switched);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE((QList<bool>{values.messageMode, values.mailMode, values.fileMode}), after);
    }

    void webAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QUrl>("opened");
        QTest::newRow("bare host") << "www.example.org" << QUrl(QStringLiteral("http://www.example.org"));
        QTest::newRow("https kept") << "https://example.org/a" << QUrl(QStringLiteral("https://example.org/a"));
        QTest::newRow("other scheme kept") << "ftp://example.org" << QUrl(QStringLiteral("ftp://example.org"));
        QTest::newRow("empty") << "  " << QUrl();
    }

    void webAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QUrl, opened);
        QCOMPARE(QCLKTaskForm::urlToOpen(typed), opened);
    }

    // The next full hour, also across midnight.
    void newTaskReminderTime()
    {
        // The reminder follows the second argument, the current time, and not the start: 14:25
        // gives 15:00.
        QCLKTaskFormValues values = QCLKTaskForm::newTaskValues(at(3, 10, 9), at(3, 10, 14, 25));
        QCOMPARE(values.reminderDay, QDate(2026, 3, 10));
        QCOMPARE(values.reminderTime, QTime(15, 0));
        QVERIFY(!values.due.isValid());
        // 23:40 rounds up to 0:00, so the day has to move on to the 11th as well.
        values = QCLKTaskForm::newTaskValues(at(3, 10, 9), at(3, 10, 23, 40));
        QCOMPARE(values.reminderDay, QDate(2026, 3, 11));
        QCOMPARE(values.reminderTime, QTime(0, 0));
    }

    // Empty fields remove their property; the rest is written in the store's forms.
    void writeRemovesEmptyFields()
    {
        FakeClock clock(at(3, 10, 12));
        QVKCalendarTodo task;
        // Old values give the empty form something to remove; a write that merely skipped empty
        // fields would leave them behind.
        task.setObjectForKey(QStringLiteral("old"), kQVKSummaryProperty);
        task.setObjectForKey(at(3, 20, 9), kQVKDueProperty);
        task.setObjectForKey(QStringLiteral("https://old"), kQVKURLProperty);
        task.setObjectForKey(QStringLiteral("note"), kQVKDescriptionProperty);
        task.setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        QCLKTaskFormValues values;
        values.stars = 3;
        values.percent = 40;
        QCLKTaskForm::writeToTask(values, task, clock.now());
        for (const QString &key : {kQVKSummaryProperty, kQVKDueProperty, kQVKURLProperty, kQVKDescriptionProperty,
                                   kQVKStatusProperty, kQVKCompletedProperty})
            QVERIFY2(!task.objectForKey(key).isValid(), qPrintable(key));
        // The start is the exception among the empty dates: it is not removed but set to the time
        // passed in.
        QCOMPARE(task.objectForKey(kQVKDTStartProperty).toDateTime(), clock.now());
        // Three stars are stored as priority 5. From one star up the number is 2 x stars - 1, and
        // no stars give 0.
        QCOMPARE(task.objectForKey(kQVKPriorityProperty).toString(), QStringLiteral("5"));
        QCOMPARE(task.objectForKey(kQVKPercentCompleteProperty).toString(), QStringLiteral("40"));
        QCOMPARE(task.objectForKey(kQVKSequenceProperty).toString(), QStringLiteral("4"));
        QVERIFY(task.reminders().isEmpty());
    }

    // One reminder per kind at one fire time, armed unless the task is completed; saving again
    // disarms the old ones.
    void remindersRebuiltAndArmed()
    {
        FakeClock clock(at(3, 10, 12));
        QVKCalendarTodo task;
        QCLKTaskFormValues values = QCLKTaskForm::newTaskValues(at(3, 10, 9), clock.now());
        values.title = QStringLiteral("Call Ada");
        values.reminderOn = true;
        values.playSound = true;
        values.soundName = QStringLiteral("Voice");
        values.mailMode = true;
        values.email = QStringLiteral("me@example.org");
        values.fileMode = true;
        values.filePath = QStringLiteral("/tmp/agenda.txt");
        QCLKTaskForm::writeToTask(values, task, clock.now());
        // The copied list shares ownership of the reminders, so their UIDs can still be checked
        // after the next save has replaced them in the task.
        const QList<QVKCalendarReminderPtr> first = task.reminders();
        QCOMPARE(first.size(), 3);
        // With playSound on, the first reminder is of the Sound kind and carries the sound's name
        // in its file path. Mail and file follow in that order.
        QCOMPARE(first.at(0)->reminderMode(), int(QVKCalendarReminder::Sound));
        QCOMPARE(first.at(0)->pathToFileString(), QStringLiteral("Voice"));
        QCOMPARE(first.at(1)->reminderMode(), int(QVKCalendarReminder::Email));
        QCOMPARE(first.at(1)->emailString(), QStringLiteral("me@example.org"));
        QCOMPARE(first.at(2)->reminderMode(), int(QVKCalendarReminder::Open));
        for (const QVKCalendarReminderPtr &reminder : first) {
            // The clock says 12:00, so the next full hour is 13:00.
            QCOMPARE(reminder->runTimeCalendarDate(), at(3, 10, 13));
            QCOMPARE(reminder->displayString(), QStringLiteral("Call Ada"));
            QCOMPARE(reminder->referenceUID(), task.objectForKey(kQVKUIDProperty).toString());
            QVERIFY(armed(reminder));
        }

        values.completed = true;
        QCLKTaskForm::writeToTask(values, task, clock.now());
        // A completed task keeps its three reminders as data; only the timers are missing.
        QCOMPARE(task.reminders().size(), 3);
        for (const QVKCalendarReminderPtr &reminder : first)
            QVERIFY(!armed(reminder));
        for (const QVKCalendarReminderPtr &reminder : task.reminders())
            QVERIFY(!armed(reminder));

        values.completed = false;
        // The kinds are still switched on in the values, but the main switch overrides them and
        // the task ends without reminders.
        values.reminderOn = false;
        QCLKTaskForm::writeToTask(values, task, clock.now());
        QVERIFY(task.reminders().isEmpty());
    }

    // A task whose only reminder is an e-mail reminder reads as message and e-mail; saving it
    // unchanged stores both.
    void readBackReminders()
    {
        FakeClock clock(at(3, 10, 12));
        QVKCalendarTodo task;
        auto mail = std::make_shared<QVKCalendarReminder>();
        mail->setReminderMode(QVKCalendarReminder::Email);
        mail->setEmailString(QStringLiteral("me@example.org"));
        mail->setRunTimeCalendarDate(at(3, 12, 8, 30));
        task.addReminder(mail);
        const QCLKTaskFormValues values = QCLKTaskForm::valuesFromTask(task, clock.now());
        // messageMode comes back true although no message reminder is stored, which is why the
        // save below makes two reminders out of one.
        QVERIFY(values.reminderOn && values.messageMode && values.mailMode && !values.fileMode);
        QCOMPARE(values.reminderDay, QDate(2026, 3, 12));
        QCOMPARE(values.reminderTime, QTime(8, 30));
        QCLKTaskForm::writeToTask(values, task, clock.now());
        QCOMPARE(task.reminders().size(), 2);
        QCOMPARE(task.reminders().at(0)->reminderMode(), int(QVKCalendarReminder::Message));
        QCOMPARE(task.reminders().at(1)->emailString(), QStringLiteral("me@example.org"));
        QCLKTaskForm::writeToTask(QCLKTaskFormValues{}, task, clock.now()); // disarm before the clock goes
    }
};

CW_TEST_MAIN(tst_QCLKTaskForm)
#include "tst_QCLKTaskForm.moc"
