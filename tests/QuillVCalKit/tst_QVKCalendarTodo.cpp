/*
 * Covers the task object: its property dictionary and UID, its reminders, the kinds of copy, the
 * state and priority codes, the search metadata and the archive. Tests set values by key and read
 * them back, directly or from a copy or an archive written by writeTasks() and read by
 * readTasks(). The contact directory and the installed translator are shared by the whole process,
 * so tests that set them take them away again before the local objects end. Reminders are armed in
 * a separate step after tasks are copied or decoded, and the tests keep the two apart.
 */
#include "FakeClock.h"
#include "QuillFoundationKit/QFKArchiver.h"
#include "QuillFoundationKit/QFKUnarchiver.h"
#include "Platform/Archive.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKContactDirectory.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "Scheduled.h"
#include "TestMain.h"

#include <QTemporaryDir>
#include <QTranslator>

#include <libical/ical.h>

namespace {

// A time in 2006 on the full hour, 09:00 unless another hour is given.
QDateTime at(int month, int day, int hour = 9)
{
    return QDateTime(QDate(2006, month, day), QTime(hour, 0), Qt::LocalTime);
}

// The address book as tasks see it: two persons, one of them a company.
class FakeDirectory : public QVKContactDirectory
{
public:
    // The name alone. An id that is not known gives nullopt, not an empty string, so callers can
    // tell a missing person from one without a name.
    std::optional<QString> displayName(const QString &uniqueId) const override
    {
        if (uniqueId == QLatin1String("A:ABPerson"))
            return QStringLiteral("Ann Lee");
        if (uniqueId == QLatin1String("B:ABPerson"))
            return QStringLiteral("Acme");
        return std::nullopt;
    }
    // The longer form, with the other half in brackets: the organization for a person, the person
    // for a company. The lossy copy uses this one, the search metadata uses displayName().
    std::optional<QString> nameWithOrganization(const QString &uniqueId) const override
    {
        if (uniqueId == QLatin1String("A:ABPerson"))
            return QStringLiteral("Ann Lee (Initech)");
        if (uniqueId == QLatin1String("B:ABPerson"))
            return QStringLiteral("Acme (Bob Stone)");
        return std::nullopt;
    }
};

// A string table with a few entries, to see that texts are looked up.
class TableTranslator : public QTranslator
{
public:
    // The context is the name of the string table and the source text is the key within it.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        const QByteArray table(context);
        const QByteArray key(sourceText);
        if (table == "QVKStrings" && key == "DUE")
            return QStringLiteral("Due Date");
        if (table == "TasksStrings" && key == "High Priority")
            return QStringLiteral("Haute");
        // A null string means no entry, and Qt then falls back to the source text.
        return {};
    }
    // The base class counts a translator without a loaded file as empty; this one has its entries
    // in code.
    bool isEmpty() const override { return false; }
};

QVKCalendarReminderPtr reminderAt(const QDateTime &fireTime)
{
    auto reminder = std::make_shared<QVKCalendarReminder>();
    reminder->setRunTimeCalendarDate(fireTime);
    // A text to recognise after the archive round trip.
    reminder->setNoteString(QStringLiteral("note"));
    return reminder;
}

// A task with many properties set, but without STATUS and COMPLETED, so it is open until a test
// completes it. Each call gives the task and its reminders new UIDs.
QVKCalendarTodoPtr fullTask()
{
    auto task = std::make_shared<QVKCalendarTodo>();
    task->setObjectForKey(QStringLiteral("Buy bread"), kQVKSummaryProperty);
    task->setObjectForKey(at(4, 1), kQVKDTStartProperty);
    task->setObjectForKey(at(4, 5, 10), kQVKDueProperty);
    task->setObjectForKey(QStringLiteral("7"), kQVKPriorityProperty);
    task->setObjectForKey(QStringLiteral("50"), kQVKPercentCompleteProperty);
    task->setObjectForKey(QStringLiteral("At the baker's"), kQVKDescriptionProperty);
    task->setObjectForKey(QStringLiteral("Main Street"), kQVKLocationProperty);
    task->setObjectForKey(QStringLiteral("http://example.com/bread"), kQVKURLProperty);
    task->setObjectForKey(QStringLiteral("3"), kQVKSequenceProperty);
    task->setObjectForKey(at(3, 1), kQVKDTStampProperty);
    task->setObjectForKey(QStringLiteral("PARENT-1"), kQVKRelatedToProperty);
    // Contact ids and attendee names are separate keys: a duplicate takes the ids and leaves the
    // names behind.
    task->setObjectForKey(QStringList{QStringLiteral("A:ABPerson"), QStringLiteral("B:ABPerson")}, kQVKContactIdProperty);
    task->setObjectForKey(QStringList{QStringLiteral("Ann Lee")}, kQVKAttendeesProperty);
    // A key the class has no constant for. It stays in the dictionary and the archive but is not
    // taken into a duplicate.
    task->setObjectForKey(QStringLiteral("kept only here"), QStringLiteral("X-OTHER"));
    // The later reminder comes first: 5 April 09:00, then 4 April 09:00. A clock set between them
    // leaves the first ahead and the second past, and the order held is that of adding, not of
    // time.
    task->addReminder(reminderAt(at(4, 5, 9)));
    task->addReminder(reminderAt(at(4, 4, 9)));
    return task;
}

// Writing and reading must name the same kind and the same version.
const QByteArray Kind = "QVKCalendarTodoTest";

} // namespace

class TestQVKCalendarTodo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString archivePath() const { return m_dir.filePath(QStringLiteral("tasks.data")); }

    // Each call writes the same path in the temporary folder, so readTasks() returns what the
    // latest successful call wrote.
    Status writeTasks(const QList<QVKCalendarTodoPtr> &tasks)
    {
        return Archive::write(archivePath(), Kind, 1, [&](QDataStream &out) {
            // One archiver for the whole list: a task that is both in the list and a child of
            // another is then stored as one node, not twice.
            QFKArchiver archiver(out);
            out << quint32(tasks.size());
            for (const QVKCalendarTodoPtr &task : tasks)
                archiver.encodeNode(task.get());
        });
    }

    // Reads in the order of writeTasks(): the count, then that many nodes from one unarchiver,
    // which gives shared nodes back as the same object.
    Expected<QList<QVKCalendarTodoPtr>> readTasks()
    {
        QList<QVKCalendarTodoPtr> tasks;
        const Status status = Archive::read(archivePath(), Kind, 1, [&](QDataStream &in, quint32) {
            QFKUnarchiver unarchiver(in);
            quint32 count = 0;
            in >> count;
            // The count comes from the file, so the stream status is checked on each round and a
            // bad read ends the loop instead of running on to the count.
            for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
                // A node that could not be decoded or is of another class gives null here, and the
                // whole read is refused.
                auto task = std::dynamic_pointer_cast<QVKCalendarTodo>(unarchiver.decodeNode());
                if (!task)
                    return false;
                tasks.append(task);
            }
            return true;
        });
        if (!status)
            return Expected<QList<QVKCalendarTodoPtr>>::failure(status.error());
        return tasks;
    }

private slots:
    void newTaskHasOnlyAUID()
    {
        QVKCalendarTodo a;
        QVKCalendarTodo b;
        // The one entry is the UID, made at construction; a missing key reads as an invalid
        // QVariant, not as an empty string.
        QCOMPARE(a.count(), 1);
        QCOMPARE(a.keyEnumerator(), QStringList{kQVKUIDProperty});
        QVERIFY(!a.objectForKey(kQVKUIDProperty).toString().isEmpty());
        QVERIFY(a.objectForKey(kQVKUIDProperty) != b.objectForKey(kQVKUIDProperty));
        QVERIFY(a.reminders().isEmpty());
        QVERIFY(!a.objectForKey(kQVKSummaryProperty).isValid());
    }

    void dictionaryOperations()
    {
        QVKCalendarTodo task;
        task.setObjectForKey(QStringLiteral("Call Ann"), kQVKSummaryProperty);
        // An invalid value does not remove the entry either; that takes removeObjectForKey().
        task.setObjectForKey(QVariant(), kQVKSummaryProperty); // no empty values: nothing changes
        QCOMPARE(task.objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Call Ann"));
        // The summary and the UID.
        QCOMPARE(task.count(), 2);
        QVERIFY(task.description().contains(QStringLiteral("SUMMARY = Call Ann;")));
        task.removeObjectForKey(kQVKSummaryProperty);
        QCOMPARE(task.count(), 1);
        QVERIFY(!task.objectForKey(kQVKSummaryProperty).isValid());
    }

    // The UID kept beside the dictionary names the task's files: it must follow every way the
    // dictionary gets or loses one.
    void uidFollowsTheDictionary()
    {
        // Compares the UID kept beside the dictionary with the entry itself. A missing entry
        // converts to an empty string, so the check also holds after a removal.
        const auto same = [](const QVKCalendarTodo &task) { return task.uid() == task.objectForKey(kQVKUIDProperty).toString(); };
        QVKCalendarTodo task;
        QVERIFY(!task.uid().isEmpty() && same(task));
        task.setObjectForKey(QStringLiteral("given-1"), kQVKUIDProperty);
        QCOMPARE(task.uid(), QStringLiteral("given-1"));
        task.setObjectForKey(QStringLiteral("Call Ann"), kQVKSummaryProperty);
        QCOMPARE(task.uid(), QStringLiteral("given-1"));
        // Removing the key clears the kept UID too, and no new one is made in its place.
        task.removeObjectForKey(kQVKUIDProperty);
        QVERIFY(task.uid().isEmpty() && same(task));
        task.setObjectForKey(QStringLiteral("given-2"), kQVKUIDProperty);

        // A duplicate is another task and gets a new UID, while a snapshot stands for the same
        // task and keeps "given-2".
        const QVKCalendarTodoPtr copy = QVKCalendarTodo::initWithTodo(task);
        QVERIFY(copy->uid() != task.uid() && same(*copy));
        const QVKCalendarTodoPtr saved = task.snapshot();
        QCOMPARE(saved->uid(), QStringLiteral("given-2"));

        QVERIFY(writeTasks({saved}));
        const Expected<QList<QVKCalendarTodoPtr>> read = readTasks();
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(read.value().first()->uid(), QStringLiteral("given-2"));

        icalcomponent *vtodo = icalcomponent_new_from_string("BEGIN:VTODO\r\nUID:from-file\r\nSUMMARY:Read\r\nEND:VTODO\r\n");
        QVERIFY(vtodo);
        const QVKCalendarTodoPtr fromFile = QVKCalendarTodo::initWithVCalObject(vtodo);
        QCOMPARE(fromFile->uid(), QStringLiteral("from-file"));
        // The task was "given-2" until here; taking over a component replaces its UID with the
        // component's.
        task.setVCalObject(vtodo);
        QCOMPARE(task.uid(), QStringLiteral("from-file"));
        // The component made from the string belongs to the caller, so it is freed here, after
        // both tasks have read it.
        icalcomponent_free(vtodo);
    }

    void remindersAreHeldOnce()
    {
        QVKCalendarTodo task;
        const QVKCalendarReminderPtr reminder = reminderAt(at(4, 5));
        task.addReminder(reminder);
        // Adding the same reminder again or adding null leaves the list as it is, without an
        // error.
        task.addReminder(reminder);
        task.addReminder(nullptr);
        QCOMPARE(task.reminders(), QList<QVKCalendarReminderPtr>{reminder});
        // A copy is another reminder.
        task.addReminder(QVKCalendarReminder::initWithReminder(*reminder));
        QCOMPARE(task.reminders().size(), 2);
        task.removeAllReminders();
        QVERIFY(task.reminders().isEmpty());
    }

    void duplicateTakesFourteenKeysAndCopiesReminders()
    {
        // On 1 March both April reminders are still ahead, so if they are not armed below, it is
        // not because their time has passed.
        FakeClock clock(at(3, 1));
        const QVKCalendarTodoPtr source = fullTask();
        // fullTask() sets twelve of the keys a duplicate takes; STATUS and COMPLETED make the
        // fourteen.
        source->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        source->setObjectForKey(at(4, 2), kQVKCompletedProperty);
        const QVKCalendarTodoPtr copy = QVKCalendarTodo::initWithTodo(*source);
        QVERIFY(copy->objectForKey(kQVKUIDProperty) != source->objectForKey(kQVKUIDProperty));
        QVERIFY(!copy->objectForKey(kQVKUIDProperty).toString().isEmpty());
        QVERIFY(!copy->objectForKey(kQVKAttendeesProperty).isValid());
        QVERIFY(!copy->objectForKey(QStringLiteral("X-OTHER")).isValid());
        QCOMPARE(copy->count(), 15); // the fourteen keys and a new UID
        // The three keys left out were checked above; each other key of the source must be in the
        // copy with an equal value.
        for (const QString &key : source->keyEnumerator()) {
            if (key != kQVKUIDProperty && key != kQVKAttendeesProperty && key != QLatin1String("X-OTHER"))
                QCOMPARE(copy->objectForKey(key), source->objectForKey(key));
        }
        // The very values, not copies of them.
        QCOMPARE(copy->objectForKey(kQVKSummaryProperty).toString().constData(),
                 source->objectForKey(kQVKSummaryProperty).toString().constData());

        QCOMPARE(copy->reminders().size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QVKCalendarReminderPtr &copied = copy->reminders().at(i);
            // The copies stand in the order of the originals, with UIDs of their own, so arming a
            // copy cannot collide with the original's timer.
            QVERIFY(copied->reminderUID() != source->reminders().at(i)->reminderUID());
            QCOMPARE(copied->runTimeCalendarDate(), source->reminders().at(i)->runTimeCalendarDate());
            QVERIFY(copied->referenceUID().isNull());
            QVERIFY(!armed(copied)); // the tasks mode arms them after adding the copy
        }
    }

    void lossyCopyNamesTheLinkedContacts()
    {
        FakeDirectory directory;
        // The shared directory is a plain pointer to a local object, so it is set back to null at
        // the end of the test.
        QVKContactDirectory::setSharedDirectory(&directory);
        QVKCalendarTodo source;
        source.setObjectForKey(QStringLiteral("Bring the contract"), kQVKDescriptionProperty);
        source.setObjectForKey(QStringList{QStringLiteral("A:ABPerson"), QStringLiteral("B:ABPerson")},
                               kQVKContactIdProperty);
        QVKCalendarTodoPtr copy = QVKCalendarTodo::initWithLossyTodo(source);
        // Each linked contact adds a line break and "- With" followed by its name, in the order of
        // the ids.
        QCOMPARE(copy->objectForKey(kQVKDescriptionProperty).toString(),
                 QStringLiteral("Bring the contract\n- With Ann Lee (Initech)\n- With Acme (Bob Stone)"));
        // The ids are copied as well: the names in the note come in addition to the links, not in
        // their place.
        QCOMPARE(copy->objectForKey(kQVKContactIdProperty), source.objectForKey(kQVKContactIdProperty));

        // No note, and a contact the address book no longer knows.
        source.removeObjectForKey(kQVKDescriptionProperty);
        source.setObjectForKey(QStringList{QStringLiteral("GONE:ABPerson")}, kQVKContactIdProperty);
        copy = QVKCalendarTodo::initWithLossyTodo(source);
        // The line break comes before each contact even when there is no note, so the text starts
        // with an empty line.
        QCOMPARE(copy->objectForKey(kQVKDescriptionProperty).toString(), QStringLiteral("\n- With Unknown Contact"));

        // Without contacts it is a plain duplicate.
        source.removeObjectForKey(kQVKContactIdProperty);
        copy = QVKCalendarTodo::initWithLossyTodo(source);
        // Nothing is added for a task without contacts, not even an empty description.
        QVERIFY(!copy->objectForKey(kQVKDescriptionProperty).isValid());
        QVKContactDirectory::setSharedDirectory(nullptr);
    }

    // A completed task is "2" whatever its dates. Otherwise a task without a start is "1", one
    // that starts before its due date is "3", and one with a start on or after the due date, or
    // with no due date, is "4".
    void stateCode_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("code");
        QTest::newRow("completed, whatever the dates")
            << QVariantMap{{kQVKStatusProperty, "COMPLETED"}, {kQVKDTStartProperty, at(4, 1)}, {kQVKDueProperty, at(4, 5)}}
            << "2";
        QTest::newRow("start before due") << QVariantMap{{kQVKDTStartProperty, at(4, 1)}, {kQVKDueProperty, at(4, 5)}} << "3";
        QTest::newRow("start after due") << QVariantMap{{kQVKDTStartProperty, at(4, 5)}, {kQVKDueProperty, at(4, 1)}} << "4";
        // The comparison is strict: a start equal to the due date does not count as before it.
        QTest::newRow("start equals due") << QVariantMap{{kQVKDTStartProperty, at(4, 5)}, {kQVKDueProperty, at(4, 5)}} << "4";
        QTest::newRow("start only") << QVariantMap{{kQVKDTStartProperty, at(4, 5)}} << "4";
        QTest::newRow("due only") << QVariantMap{{kQVKDueProperty, at(4, 5)}} << "1";
        QTest::newRow("nothing") << QVariantMap{} << "1";
        // A status other than COMPLETED decides nothing by itself; with no dates the result is the
        // same as for an empty task.
        QTest::newRow("another status") << QVariantMap{{kQVKStatusProperty, "IN-PROCESS"}} << "1";
    }

    void stateCode()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QString, code);
        QVKCalendarTodo task;
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            task.setObjectForKey(it.value(), it.key());
        // The code is stored in the SEQUENCE entry as text and is worked out when this is called,
        // so it must be called again after a change to the status or the dates.
        task.updateSequenceValue();
        QCOMPARE(task.objectForKey(kQVKSequenceProperty).toString(), code);
    }

    // The odd digits 1 to 9 stand for one to five stars, so the digit is twice the stars less one:
    // four stars are "7". Anything else is "None" with no stars.
    void priorities_data()
    {
        QTest::addColumn<QString>("digit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stars");
        QTest::newRow("1") << "1" << "Lowest Priority" << 1;
        QTest::newRow("3") << "3" << "Low Priority" << 2;
        QTest::newRow("5") << "5" << "Normal Priority" << 3;
        QTest::newRow("7") << "7" << "High Priority" << 4;
        QTest::newRow("9") << "9" << "Highest Priority" << 5;
        QTest::newRow("0") << "0" << "None" << 0;
        QTest::newRow("2") << "2" << "None" << 0;
        // The text must match exactly; it is not read as a number, so a leading zero makes it
        // unknown.
        QTest::newRow("09") << "09" << "None" << 0;
        QTest::newRow("null") << QString() << "None" << 0;
    }

    void priorities()
    {
        QFETCH(QString, digit);
        QFETCH(QString, name);
        QFETCH(int, stars);
        QCOMPARE(QVKCalendarTodo::number2priority(digit), name);
        QCOMPARE(QVKCalendarTodo::number2stars(digit), stars);
        // The way back is not exact for digits without stars: "2" becomes "None", and "None"
        // becomes "0".
        const QString stored = stars ? digit : QStringLiteral("0");
        QCOMPARE(QVKCalendarTodo::stars2number(stars), stored);
        QCOMPARE(QVKCalendarTodo::priority2number(name), stored);
    }

    void priorityOddsAndEnds()
    {
        // Star counts outside one to five and unknown names give "0" instead of failing.
        QCOMPARE(QVKCalendarTodo::stars2number(6), QStringLiteral("0"));
        QCOMPARE(QVKCalendarTodo::stars2number(-1), QStringLiteral("0"));
        QCOMPARE(QVKCalendarTodo::priority2number(QStringLiteral("Urgent")), QStringLiteral("0"));
        // Turns the scale round: an odd number from 1 to 9 becomes 10 less itself, so 3 gives 7
        // and 7 gives 3. Even numbers and those above 9 give 0.
        const QList<QPair<int, int>> converted = {{1, 9}, {3, 7}, {5, 5}, {7, 3}, {9, 1}, {0, 0}, {2, 0}, {10, 0}};
        for (const auto &[from, to] : converted)
            QCOMPARE(QVKCalendarTodo::convertPriority(from), to);
        // Names come from the string table, and the inverse reads them back.
        TableTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(QVKCalendarTodo::number2priority(QStringLiteral("7")), QStringLiteral("Haute"));
        // The inverse compares with the translated name, so a name is read back rightly only while
        // the same language is in use.
        QCOMPARE(QVKCalendarTodo::priority2number(QStringLiteral("Haute")), QStringLiteral("7"));
        QCOMPARE(QVKLocalizedPropertyOrLabel(kQVKDueProperty), QStringLiteral("Due Date"));
        // Taken out before the next check, which expects the key itself because no table has an
        // entry for it any more.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(QVKLocalizedPropertyOrLabel(kQVKDueProperty), QStringLiteral("DUE"));
        // A text that is no known property comes back unchanged, so it can be shown as a label.
        QCOMPARE(QVKLocalizedPropertyOrLabel(QStringLiteral("Any label")), QStringLiteral("Any label"));
    }

    void searchMetadata()
    {
        QVKCalendarTodo task;
        task.setObjectForKey(QStringLiteral("9"), kQVKPriorityProperty);
        task.setObjectForKey(at(4, 5), kQVKDueProperty);
        QVariantMap metadata = task.metaDataRepresentation();
        // A missing summary is replaced by a text, and the priority digit by its name, so the
        // result is meant for showing and searching, not for restoring the task.
        QCOMPARE(metadata.value(kQVKSummaryProperty).toString(), QStringLiteral("No Subject"));
        QCOMPARE(metadata.value(kQVKPriorityProperty).toString(), QStringLiteral("Highest Priority"));
        QCOMPARE(metadata.value(kQVKStatusProperty).toString(), QStringLiteral("METADATA_STATUS_UNCOMPLETED"));
        // Without contacts the entry is an empty list.
        QCOMPARE(metadata.value(kQVKAttendeesProperty).toStringList(), QStringList());
        QCOMPARE(metadata.value(kQVKDueProperty), QVariant(at(4, 5)));
        QCOMPARE(metadata.value(kQVKUIDProperty), task.objectForKey(kQVKUIDProperty));
        // The names go into a separate map; the task keeps the digit.
        QCOMPARE(task.objectForKey(kQVKPriorityProperty).toString(), QStringLiteral("9")); // the task is unchanged

        FakeDirectory directory;
        QVKContactDirectory::setSharedDirectory(&directory);
        task.setObjectForKey(QStringLiteral("Call"), kQVKSummaryProperty);
        task.setObjectForKey(QStringLiteral("IN-PROCESS"), kQVKStatusProperty); // any STATUS counts
        // The id that the directory does not know stands between two it does, to see that it is
        // skipped and the order of the others is kept.
        task.setObjectForKey(QStringList{QStringLiteral("B:ABPerson"), QStringLiteral("GONE:ABPerson"),
                                         QStringLiteral("A:ABPerson")},
                             kQVKContactIdProperty);
        metadata = task.metaDataRepresentation();
        QCOMPARE(metadata.value(kQVKSummaryProperty).toString(), QStringLiteral("Call"));
        QCOMPARE(metadata.value(kQVKStatusProperty).toString(), QStringLiteral("METADATA_STATUS_COMPLETED"));
        // Names without the organization. Unlike in the lossy copy, an unknown contact gets no
        // placeholder here.
        QCOMPARE(metadata.value(kQVKAttendeesProperty).toStringList(),
                 (QStringList{QStringLiteral("Acme"), QStringLiteral("Ann Lee")}));
        QVKContactDirectory::setSharedDirectory(nullptr);
    }

    void archiveKeepsTasksAndArmsRemindersStillToCome()
    {
        // Noon on 4 April lies between the two reminders of fullTask(), due on 4 April at 09:00
        // and 5 April at 09:00.
        FakeClock clock(at(4, 4, 12));
        const QVKCalendarTodoPtr open = fullTask(); // one reminder ahead (5 April), one past (4 April 09:00)
        // Built by a second call, so its reminders have other UIDs and arming the open task cannot
        // make these look armed.
        const QVKCalendarTodoPtr done = fullTask();
        done->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        const QVKCalendarTodoPtr child = std::make_shared<QVKCalendarTodo>();
        open->appendChild(child);
        // The child is written twice, once within its parent and once on its own, to see whether
        // both places lead to one object.
        QVERIFY(writeTasks({open, done, child}));

        const Expected<QList<QVKCalendarTodoPtr>> read = readTasks();
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(read.value().size(), 3);
        const QVKCalendarTodoPtr &readOpen = read.value().at(0);
        const QVKCalendarTodoPtr &readDone = read.value().at(1);
        // The same keys must come back, including X-OTHER and the attendees, which a duplicate
        // leaves out.
        QCOMPARE(readOpen->keyEnumerator(), open->keyEnumerator());
        for (const QString &key : open->keyEnumerator())
            QCOMPARE(readOpen->objectForKey(key), open->objectForKey(key));
        QCOMPARE(readOpen->numberOfChildren(), 1);
        QCOMPARE(readOpen->childAtIndex(0), read.value().at(2)); // shared, not read twice
        QCOMPARE(readOpen->reminders().size(), 2);
        // Reminders keep their UIDs through the archive, unlike through a copy, since they are
        // still the same reminders.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(readOpen->reminders().at(i)->reminderUID(), open->reminders().at(i)->reminderUID());
            QCOMPARE(readOpen->reminders().at(i)->noteString(), QStringLiteral("note"));
        }
        // Decoding arms nothing; armed afterwards, a completed task never alerts.
        QVERIFY(!armed(readOpen->reminders().at(0)));
        // Arming is a step of its own over the finished list and picks the reminders by task
        // status and fire time.
        QVKReminderArming::armReminders(read.value());
        QVERIFY(armed(readOpen->reminders().at(0)));
        QVERIFY(!armed(readOpen->reminders().at(1))); // its time has passed
        QVERIFY(!armed(readDone->reminders().at(0)));
        // Withdraws the one reminder that was armed, so that it is not left over for a later test.
        disarm(*readOpen);
    }

    void archiveRefusesValuesItCannotHold()
    {
        const QVKCalendarTodoPtr task = fullTask();
        // A pointer to a live object has no meaning in a file, so the archiver has no form for it.
        task->setObjectForKey(QVariant::fromValue(static_cast<QObject *>(this)), QStringLiteral("X-CONTROLLER"));
        // One such value makes the whole write fail; it is not dropped silently while the rest is
        // saved.
        QVERIFY(!writeTasks({task}));
    }
};

CW_TEST_MAIN(TestQVKCalendarTodo)
#include "tst_QVKCalendarTodo.moc"
