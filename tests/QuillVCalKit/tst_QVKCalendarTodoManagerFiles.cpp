#include "CalendarFiles.h"
#include "FakeClock.h"
#include "QuillFoundationKit/QFKArchiver.h"
#include "LogCapture.h"
#include "Platform/Archive.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Scheduled.h"
#include "TaskLists.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace {

const QByteArray ArchiveKind = QByteArrayLiteral("CardwellTodo");

QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "mode|path|email|fire time|task" of each reminder.
QStringList describe(const QVKCalendarTodo &todo)
{
    QStringList described;
    for (const QVKCalendarReminderPtr &reminder : todo.reminders()) {
        described.append(QStringLiteral("%1|%2|%3|%4|%5")
                             .arg(reminder->reminderMode())
                             .arg(reminder->pathToFileString(), reminder->emailString(),
                                  reminder->runTimeCalendarDate().toString(QStringLiteral("yyyy-MM-ddTHH:mm")),
                                  reminder->referenceUID() == todo.objectForKey(kQVKUIDProperty).toString()
                                      ? QStringLiteral("own")
                                      : reminder->referenceUID()));
    }
    return described;
}

// Every property the store keeps, with two reminders.
QVKCalendarTodoPtr fullTask(const QString &summary)
{
    auto todo = std::make_shared<QVKCalendarTodo>();
    todo->setObjectForKey(summary, kQVKSummaryProperty);
    todo->setObjectForKey(QStringLiteral("PARENT"), kQVKRelatedToProperty);
    todo->setObjectForKey(QStringLiteral("40"), kQVKPercentCompleteProperty);
    todo->setObjectForKey(QStringLiteral("Main Street, 3; back door"), kQVKLocationProperty);
    todo->setObjectForKey(QStringLiteral("http://example.com/a?b=c"), kQVKURLProperty);
    todo->setObjectForKey(local(2031, 4, 5, 10, 15), kQVKDueProperty);
    todo->setObjectForKey(local(2031, 4, 1, 8), kQVKDTStartProperty);
    todo->setObjectForKey(local(2030, 3, 1, 9), kQVKDTStampProperty);
    todo->setObjectForKey(QStringLiteral("7"), kQVKPriorityProperty);
    todo->setObjectForKey(QStringLiteral("3"), kQVKSequenceProperty);
    todo->setObjectForKey(QStringLiteral("Two lines,\nwith ümlauts and 東京"), kQVKDescriptionProperty);
    todo->setObjectForKey(QStringList{"c1:ABPerson", "c2:ABPerson"}, kQVKContactIdProperty);
    auto sound = std::make_shared<QVKCalendarReminder>();
    sound->setPathToFileString(QStringLiteral("Basso"));
    sound->setRunTimeCalendarDate(local(2031, 4, 5, 9));
    todo->addReminder(sound);
    auto mail = std::make_shared<QVKCalendarReminder>();
    mail->setReminderMode(QVKCalendarReminder::Email);
    mail->setEmailString(QStringLiteral("ann@example.com"));
    mail->setRunTimeCalendarDate(local(2031, 4, 4, 18));
    todo->addReminder(mail);
    return todo;
}

QVKCalendarTodoPtr completedTask()
{
    auto todo = std::make_shared<QVKCalendarTodo>();
    todo->setObjectForKey(QStringLiteral("Done"), kQVKSummaryProperty);
    todo->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
    todo->setObjectForKey(local(2030, 2, 1, 17), kQVKCompletedProperty);
    todo->setObjectForKey(QStringLiteral("100"), kQVKPercentCompleteProperty);
    return todo;
}

// The content lines of calendar text, unfolded.
QStringList contentLines(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("\r?\n[ \t]")), QString());
    return text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

// An archive written entry by entry, as a store of another version might have written it.
using EntryWriter = std::function<void(QDataStream &, QFKArchiver &)>;

Status writeArchive(const QString &path, const QList<QPair<QString, EntryWriter>> &entries, quint32 version = 1,
                    const QByteArray &kind = ArchiveKind)
{
    return Archive::write(path, kind, version, [&](QDataStream &out) {
        QFKArchiver coder(out);
        out << quint32(entries.size());
        for (const auto &entry : entries) {
            out << entry.first;
            entry.second(out, coder);
        }
    });
}

EntryWriter listOf(const QList<QVKCalendarTodoPtr> &todos)
{
    return [todos](QDataStream &out, QFKArchiver &coder) {
        out << quint32(todos.size());
        for (const QVKCalendarTodoPtr &todo : todos)
            coder.encodeNode(todo.get());
    };
}

} // namespace

class TestQVKCalendarTodoManagerFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    QString path(const QString &name) const { return m_folder.filePath(name); }

private slots:
    void calendarRoundTrip()
    {
        FakeClock clock(local(2030, 6, 15, 12));
        QVKCalendarTodoManager store;
        const QVKCalendarTodoPtr full = fullTask(QStringLiteral("Buy bread"));
        const QVKCalendarTodoPtr done = completedTask();
        const QVKCalendarTodoPtr odd = std::make_shared<QVKCalendarTodo>();
        odd->setObjectForKey(QStringLiteral("IN-PROCESS"), kQVKStatusProperty); // any STATUS is written as done
        for (const QVKCalendarTodoPtr &todo : {full, done, odd})
            store.addTodo(todo);
        const QString file = path(QStringLiteral("round.ics"));
        QVERIFY(store.saveToIcsFile(file).ok());

        const QStringList lines = contentLines(QString::fromUtf8(readFile(file)));
        QCOMPARE(lines.mid(0, 9),
                 (QStringList{"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//QuillTech //QuillVCalKit 2.0//EN",
                              "CALSCALE:GREGORIAN", "X-WR-CALNAME;VALUE=TEXT:Cardwell",
                              "X-WR-CALDESC;VALUE=TEXT:Cardwell Tasks synchronization with iCal.", "METHOD:PUBLISH",
                              "LAST-MODIFIED:20300615T000000", "BEGIN:VTODO"}));
        QCOMPARE(lines.filter(QStringLiteral("BEGIN:VALARM")).size(), 0);
        QCOMPARE(lines.last(), QStringLiteral("END:VCALENDAR"));

        clock.setNow(local(2030, 7, 1, 8));
        LogCapture log;
        Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithContentsOfFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        const QVKCalendarTodoManager &again = *read.value();
        QCOMPARE(again.icsPath(), file);
        QVERIFY(again.archivePath().isEmpty());
        QCOMPARE(summaries(again.todoArray()), (QStringList{"Buy bread", "Done", ""}));
        // The calendar is ours: nothing unreadable, and the rules it breaks said once.
        QVERIFY(!log.contains(QStringLiteral("could not be read")));
        QCOMPARE(log.lines().filter(QStringLiteral("iCalendar's rules")).size(), 1);

        const QVKCalendarTodoPtr first = again.todoArray().at(0);
        for (const QString &key : {kQVKUIDProperty, kQVKSummaryProperty, kQVKSequenceProperty, kQVKPercentCompleteProperty,
                                   kQVKDescriptionProperty, kQVKPriorityProperty, kQVKDTStartProperty, kQVKDueProperty,
                                   kQVKLocationProperty, kQVKURLProperty})
            QCOMPARE(first->objectForKey(key), full->objectForKey(key));
        QCOMPARE(first->objectForKey(kQVKDTStampProperty).toDateTime(), local(2030, 7, 1, 8));
        // Contact links come back, indexed.
        QCOMPARE(first->objectForKey(kQVKContactIdProperty), full->objectForKey(kQVKContactIdProperty));
        const QStringList contacts = full->objectForKey(kQVKContactIdProperty).toStringList();
        QVERIFY(!contacts.isEmpty());
        QCOMPARE(again.findTodoWithContactsId(contacts), QList<QVKCalendarTodoPtr>{first});
        QVERIFY(!first->objectForKey(kQVKRelatedToProperty).isValid());
        QVERIFY(first->reminders().isEmpty());
        QCOMPARE(again.findTodoWithId(uidOf(full)), first);
        QCOMPARE(summaries(again.findTodoWithDatePropertyAndValue(kQVKDueProperty, "20310405")), QStringList{"Buy bread"});

        const QVKCalendarTodoPtr second = again.todoArray().at(1);
        QCOMPARE(second->objectForKey(kQVKStatusProperty).toString(), QStringLiteral("COMPLETED"));
        QCOMPARE(second->objectForKey(kQVKCompletedProperty).toDateTime(), local(2030, 2, 1, 17));
        QCOMPARE(again.todoArray().at(2)->objectForKey(kQVKStatusProperty).toString(), QStringLiteral("COMPLETED"));
    }

    void emptyCalendar()
    {
        FakeClock clock(local(2030, 6, 15, 12));
        const QString file = path(QStringLiteral("empty.ics"));
        QVERIFY(QVKCalendarTodoManager::saveToIcsFile(file, {}).ok());
        const QStringList lines = contentLines(QString::fromUtf8(readFile(file)));
        QCOMPARE(lines.size(), 9);
        QVERIFY(lines.filter(QStringLiteral("VTODO")).isEmpty());
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithContentsOfFile(file);
        QVERIFY(read.ok());
        QVERIFY(read.value()->todoArray().isEmpty());
    }

    void writersSayWhenTheyFail()
    {
        QVKCalendarTodoManager store;
        QVERIFY(!store.save().ok());
        QVERIFY(!store.saveToArchive().ok());
        LogCapture log;
        QVERIFY(!QVKCalendarTodoManager::saveToIcsFile(m_folder.path(), {}).ok()); // a folder
        QVERIFY(log.contains(QStringLiteral("QVKCalendarTodoManager: ")));

        store.setIcsPath(path(QStringLiteral("saved.ics")));
        store.addTodo(completedTask());
        QVERIFY(store.save().ok());
        QCOMPARE(QVKCalendarTodoManager::initWithContentsOfFile(store.icsPath()).value()->todoArray().size(), 1);

        const QStringList before = QDir(m_folder.path()).entryList();
        store.threadedSave();
        QCOMPARE(QDir(m_folder.path()).entryList(), before);
        QVERIFY(log.contains(QStringLiteral("threadedSave deprecated...")));
    }

    void archiveRoundTrip()
    {
        FakeClock clock(local(2030, 6, 15, 12));
        const QString file = path(QStringLiteral("CardwellTodo.data"));
        QVKCalendarTodoManager store;
        store.setArchivePath(file);
        const QVKCalendarTodoPtr full = fullTask(QStringLiteral("Buy bread"));
        full->setObjectForKey(QVariantMap{{"any", 1}}, QStringLiteral("X-OTHER"));
        const QVKCalendarTodoPtr done = completedTask();
        const QVKCalendarTodoPtr moved = fullTask(QStringLiteral("Moved"));
        for (const QVKCalendarTodoPtr &todo : {full, done, moved})
            store.addTodo(todo);
        // Changed without telling the store: the archive keeps the index as it stands.
        moved->setObjectForKey(local(2031, 9, 9), kQVKDueProperty);
        QVERIFY(store.saveToArchive().ok());

        Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithArchiveFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        const QVKCalendarTodoManager &again = *read.value();
        QCOMPARE(again.archivePath(), file);
        QVERIFY(again.icsPath().isEmpty());
        QCOMPARE(again.todoArray().size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QVKCalendarTodoPtr before = store.todoArray().at(i);
            const QVKCalendarTodoPtr after = again.todoArray().at(i);
            QCOMPARE(after->keyEnumerator(), before->keyEnumerator());
            for (const QString &key : before->keyEnumerator())
                QCOMPARE(after->objectForKey(key), before->objectForKey(key));
            QCOMPARE(describe(*after), describe(*before));
            // The indexes hold the very tasks of the list.
            QCOMPARE(again.findTodoWithId(uidOf(before)), after);
        }
        const QVKCalendarTodoPtr first = again.todoArray().first();
        QCOMPARE(again.findTodoWithContactsId({"c2:ABPerson"}), (QList<QVKCalendarTodoPtr>{first, again.todoArray().at(2)}));
        QCOMPARE(again.findTodoWithDatePropertyAndValue(kQVKDTStartProperty, "203104").first(), first);
        QCOMPARE(summaries(again.findTodoWithDatePropertyAndValue(kQVKDueProperty, "20310405")),
                 (QStringList{"Buy bread", "Moved"}));
        QVERIFY(again.findTodoWithDatePropertyAndValue(kQVKDueProperty, "20310909").isEmpty());
        // Reading arms nothing; the program's observer arms the reminders still to come.
        QVERIFY(!armed(first->reminders().first()));
        QVKReminderArming arming;
        read.value()->addObserver(&arming);
        QVERIFY(armed(first->reminders().first()));
        disarmAll(again.todoArray());

        // The same store always writes the same archive.
        const QByteArray bytes = readFile(file);
        QVERIFY(store.saveToArchive().ok());
        QCOMPARE(readFile(file), bytes);
    }

    // The UID index names the tasks in another order than the list: each UID still finds its own.
    void archiveUIDsInAnotherOrderThanTheList()
    {
        const QString file = path(QStringLiteral("order.data"));
        QVKCalendarTodoManager store;
        store.setArchivePath(file);
        for (int i = 0; i < 40; ++i) {
            auto todo = std::make_shared<QVKCalendarTodo>();
            todo->setObjectForKey(QStringLiteral("%1").arg(i), kQVKSummaryProperty);
            todo->setObjectForKey(QStringLiteral("uid-%1").arg(99 - i), kQVKUIDProperty);
            store.addTodo(todo);
        }
        QVERIFY(store.saveToArchive().ok());
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithArchiveFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        const QList<QVKCalendarTodoPtr> todos = read.value()->todoArray();
        QCOMPARE(todos.size(), 40);
        for (int i = 0; i < 40; ++i) {
            QCOMPARE(read.value()->findTodoWithId(QStringLiteral("uid-%1").arg(99 - i)), todos.at(i));
            QCOMPARE(todos.at(i)->objectForKey(kQVKSummaryProperty).toString(), QString::number(i));
        }
    }

    void archiveWithoutAnEntry()
    {
        const QString file = path(QStringLiteral("partial.data"));
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(QStringLiteral("c1"), kQVKSummaryProperty);
        todo->setObjectForKey(QStringList{"c1"}, kQVKContactIdProperty);
        todo->setObjectForKey(local(2030, 1, 2), kQVKDueProperty);
        const EntryWriter uidIndex = [todo](QDataStream &out, QFKArchiver &coder) {
            out << quint32(1) << uidOf(todo);
            coder.encodeNode(todo.get());
        };
        const EntryWriter dueIndex = [todo](QDataStream &out, QFKArchiver &coder) {
            out << quint32(1) << QStringLiteral("20300102");
            listOf({todo})(out, coder);
        };
        QVERIFY(writeArchive(file, {{"todoArray", listOf({todo})}, {"todoUIDDictionary", uidIndex},
                                    {"todoDueDateDictionary", dueIndex}})
                    .ok());
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithArchiveFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        const QVKCalendarTodoPtr only = read.value()->todoArray().first();
        QCOMPARE(read.value()->findTodoWithId(uidOf(todo)), only);
        QCOMPARE(read.value()->findTodoWithDatePropertyAndValue(kQVKDueProperty, "20300102").first(), only);
        QVERIFY(read.value()->findTodoWithContactsId({"c1"}).isEmpty());
    }

    void missingArchiveIsAnEmptyStore()
    {
        const QString file = path(QStringLiteral("none.data"));
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithArchiveFile(file);
        QVERIFY(read.ok());
        QVERIFY(read.value()->todoArray().isEmpty());
        QVERIFY(read.value()->saveToArchive().ok());
        QVERIFY(QFile::exists(file));
    }

    // A damaged or foreign archive: the caller is told, the file stays as it is, and no store
    // writes over it until it has been read.
    void damagedArchive_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("truncated") << "truncated" << "truncated";
        QTest::newRow("a byte changed") << "flipped" << "checksum";
        QTest::newRow("another kind of archive") << "kind" << "not \"CardwellTodo\"";
        QTest::newRow("a newer version") << "version" << "version 2 is not supported";
        QTest::newRow("text") << "text" << "not a Cardwell archive";
        QTest::newRow("empty file") << "empty" << "not a Cardwell archive";
        QTest::newRow("an entry this version does not know") << "entry" << "content is damaged";
        QTest::newRow("a nil task") << "nil" << "content is damaged";
        QTest::newRow("a task twice in the list") << "twice" << "content is damaged";
        QTest::newRow("not a task") << "node" << "content is damaged";
        QTest::newRow("a UID given twice") << "uid twice" << "content is damaged";
        QTest::newRow("a nil task for a UID") << "uid nil" << "content is damaged";
    }

    void damagedArchive()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        const QString file = path(QStringLiteral("damaged-%1.data").arg(damage));
        const QVKCalendarTodoPtr todo = completedTask();
        const QList<QPair<QString, EntryWriter>> good = {{"todoArray", listOf({todo})}};
        if (damage == QLatin1String("kind")) {
            QVERIFY(writeArchive(file, good, 1, "EnterpriseGroup").ok());
        } else if (damage == QLatin1String("version")) {
            QVERIFY(writeArchive(file, good, 2).ok());
        } else if (damage == QLatin1String("text")) {
            QVERIFY(writeFile(file, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
        } else if (damage == QLatin1String("empty")) {
            QVERIFY(writeFile(file, {}));
        } else if (damage == QLatin1String("entry")) {
            QVERIFY(writeArchive(file, {good.first(), {"treeArray", listOf({})}}).ok());
        } else if (damage == QLatin1String("nil")) {
            QVERIFY(writeArchive(file, {{"todoArray", listOf({todo, nullptr})}}).ok());
        } else if (damage == QLatin1String("twice")) {
            QVERIFY(writeArchive(file, {{"todoArray", listOf({todo, todo})}}).ok());
        } else if (damage.startsWith(QLatin1String("uid"))) {
            const QVKCalendarTodoPtr other = completedTask();
            const bool twice = damage == QLatin1String("uid twice");
            const EntryWriter uidIndex = [&](QDataStream &out, QFKArchiver &coder) {
                out << quint32(2) << uidOf(todo);
                coder.encodeNode(todo.get());
                out << (twice ? uidOf(todo) : uidOf(other));
                coder.encodeNode(twice ? other.get() : nullptr);
            };
            QVERIFY(writeArchive(file, {{"todoArray", listOf({todo, other})}, {"todoUIDDictionary", uidIndex}}).ok());
        } else if (damage == QLatin1String("node")) {
            const QFKNode node;
            QVERIFY(writeArchive(file, {{"todoArray", [&node](QDataStream &out, QFKArchiver &coder) {
                                             out << quint32(1);
                                             coder.encodeNode(&node);
                                         }}})
                        .ok());
        } else {
            QVERIFY(writeArchive(file, good).ok());
            QByteArray bytes = readFile(file);
            if (damage == QLatin1String("truncated"))
                bytes.chop(10);
            else
                bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
            QVERIFY(writeFile(file, bytes));
        }
        const QByteArray stored = readFile(file);

        LogCapture log;
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithArchiveFile(file);
        QVERIFY(!read.ok());
        QVERIFY2(read.error().contains(error), qPrintable(read.error()));
        QVERIFY(log.contains(QStringLiteral("QVKCalendarTodoManager: the tasks archive is left as it is")));

        // The caller's fallback, an empty store with the same paths, cannot write over it.
        QVKCalendarTodoManager empty;
        empty.setArchivePath(file);
        QVERIFY(!empty.saveToArchive().ok());
        QCOMPARE(readFile(file), stored);
        QVERIFY(log.contains(QStringLiteral("could not be read, so it is not written over")));

        // Once it is set aside its path is a fresh target: a backup copied there and every save
        // after it are written, and the file set aside stays as it was.
        const Expected<QString> aside = QVKCalendarTodoManager::setUnreadFileAside(file);
        QVERIFY(aside.ok());
        QVERIFY(writeArchive(file, good).ok());
        QVERIFY(empty.saveToArchive().ok());
        QVERIFY(empty.saveToArchive().ok());
        QCOMPARE(readFile(aside.value()), stored);
        QVERIFY(QVKCalendarTodoManager::initWithArchiveFile(file).ok());
    }

    // An archive that passes its checksum but is refused part-way: the tasks read before the
    // damage arm none of their reminders, as no store is made of them.
    void archiveRefusedPartWayArmsNoReminder_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("an entry this version does not know, after the tasks") << "entry";
        QTest::newRow("cut short in the last index") << "cut";
        QTest::newRow("a byte after its end") << "trailing";
    }

    void archiveRefusedPartWayArmsNoReminder()
    {
        QFETCH(QString, damage);
        FakeClock clock(local(2030, 6, 15, 12));
        const QString file = path(QStringLiteral("refused-%1.data").arg(damage));
        const QVKCalendarTodoPtr todo = fullTask(QStringLiteral("Buy bread")); // reminders in 2031
        if (damage == QLatin1String("entry")) {
            QVERIFY(writeArchive(file, {{"todoArray", listOf({todo})}, {"treeArray", listOf({})}}).ok());
        } else {
            QVKCalendarTodoManager store;
            store.setArchivePath(file);
            store.addTodo(todo);
            QVERIFY(store.saveToArchive().ok());
            const Expected<Archive::Payload> archived = Archive::decode(readFile(file), ArchiveKind, 1);
            QVERIFY2(archived.ok(), qPrintable(archived.error()));
            QByteArray payload = archived.value().data;
            if (damage == QLatin1String("cut"))
                payload.chop(1);
            else
                payload.append('\0');
            QVERIFY(writeFile(file, Archive::encode(ArchiveKind, 1, payload)));
        }

        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithArchiveFile(file);
        QVERIFY(!read.ok());
        QVERIFY2(read.error().contains(QStringLiteral("content is damaged")), qPrintable(read.error()));
        for (const QVKCalendarReminderPtr &reminder : todo->reminders())
            QVERIFY(!armed(reminder));
    }

    // A calendar made elsewhere: one VERSION and PRODID, no METHOD, tasks with UTC and floating
    // times. It keeps libical's restriction tables, and all its tasks are read, by both readers.
    void calendarOfAnotherProgram()
    {
        FakeClock clock(local(2023, 3, 10, 8));
        LogCapture log;
        const Expected<QVKCalendarTodoManager::Ptr> read =
            QVKCalendarTodoManager::initWithContentsOfFile(fixture(QStringLiteral("other-program.ics")));
        QVERIFY(read.ok());
        const QList<QVKCalendarTodoPtr> &todos = read.value()->todoArray();
        QCOMPARE(summaries(todos), (QStringList{"Call the plumber", "Renew the passport, again"}));
        QCOMPARE(uidOf(todos.at(0)), QStringLiteral("ext-1@example.com"));
        // UTC is read as the same wall-clock time here.
        QCOMPARE(todos.at(0)->objectForKey(kQVKDueProperty).toDateTime(), local(2023, 4, 5, 12));
        QCOMPARE(todos.at(1)->objectForKey(kQVKDueProperty).toDateTime(), local(2023, 4, 10, 9, 30));
        QCOMPARE(todos.at(1)->objectForKey(kQVKPriorityProperty).toString(), QStringLiteral("0"));
        QCOMPARE(read.value()->findTodoWithId(QStringLiteral("ext-2@example.com")), todos.at(1));
        QVERIFY(log.lines().isEmpty());

        const Expected<QList<QVKCalendarTodoPtr>> imported =
            QVKCalendarTodoManager::todoFromICalFile(fixture(QStringLiteral("other-program.ics")));
        QVERIFY(imported.ok());
        QCOMPARE(summaries(imported.value()), summaries(todos));
    }

    // Tasks for an import: new UIDs, none of the file's, and reminders that refer to them.
    void tasksForAnImport()
    {
        FakeClock clock(local(2022, 12, 1));
        const Expected<QList<QVKCalendarTodoPtr>> imported =
            QVKCalendarTodoManager::todoFromICalFile(fixture(QStringLiteral("alarms-v1.vcs")));
        QVERIFY(imported.ok());
        const QList<QVKCalendarTodoPtr> &todos = imported.value();
        QCOMPARE(summaries(todos), (QStringList{"Dentist appointment", "Call back"}));
        QVERIFY(uidOf(todos.at(0)) != QLatin1String("phone-todo-1"));
        QVERIFY(uidOf(todos.at(0)) != uidOf(todos.at(1)));
        for (const QVKCalendarTodoPtr &todo : todos) {
            QVERIFY(!uidOf(todo).isEmpty());
            for (const QVKCalendarReminderPtr &reminder : todo->reminders()) {
                QCOMPARE(reminder->referenceUID(), uidOf(todo));
                QVERIFY(!armed(reminder)); // the import arms them once the tasks are in the store
            }
        }
    }

    // vCalendar 1.0, converted in memory: alarm lines become reminders, values are kept as
    // written, and nothing is written beside the file.
    void vCalendarWithAlarms()
    {
        FakeClock clock(local(2030, 1, 1));
        const QString file = path(QStringLiteral("phone.vcs"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("alarms-v1.vcs")), file));
        const QStringList before = QDir(m_folder.path()).entryList();
        LogCapture log;
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithContentsOfFile(file);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(QDir(m_folder.path()).entryList(), before);
        QVERIFY(log.contains(QStringLiteral("*** vcs file must be converted before parsing ***")));
        QCOMPARE(read.value()->icsPath(), file);

        const QList<QVKCalendarTodoPtr> &todos = read.value()->todoArray();
        QCOMPARE(todos.size(), 2);
        const QVKCalendarTodoPtr dentist = todos.at(0);
        QCOMPARE(uidOf(dentist), QStringLiteral("phone-todo-1"));
        QCOMPARE(dentist->objectForKey(kQVKDueProperty).toDateTime(), local(2023, 3, 16, 9));
        QCOMPARE(dentist->objectForKey(kQVKPriorityProperty).toString(), QStringLiteral("2"));
        QCOMPARE(describe(*dentist), (QStringList{"0|/usr/share/sounds/bell.oga||2023-03-16T08:30|own",
                                                  "1|||2023-03-16T08:45|own",
                                                  "2||ann@example.com|2023-03-16T08:00|own"}));
        // An alarm line with parameters is not converted; libical refuses it.
        QVERIFY(log.contains(QStringLiteral("PALARM")));

        // A task without UID gets one; the alarm without a file still has its time.
        const QVKCalendarTodoPtr callBack = todos.at(1);
        QVERIFY(!uidOf(callBack).isEmpty());
        QCOMPARE(read.value()->findTodoWithId(uidOf(callBack)), callBack);
        QCOMPARE(describe(*callBack), QStringList{"0|||2023-03-17T09:30|own"});
        QCOMPARE(callBack->objectForKey(kQVKDescriptionProperty).toString(),
                 QStringLiteral("Price list; ask for tz=UTC;0;0; terms"));
    }

    void vCalendarInOtherEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray text = "BEGIN:VCALENDAR\nVERSION:1.0\nBEGIN:VTODO\nSUMMARY:Caf\xc3\xa9\nEND:VTODO\nEND:VCALENDAR\n";
        QTest::newRow("UTF-8") << text;
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbf") + text;
        QTest::newRow("Windows-1252") << QByteArray(text).replace("\xc3\xa9", "\xe9");
        QByteArray utf16("\xff\xfe");
        for (const QChar c : QString::fromUtf8(text))
            utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        QTest::newRow("UTF-16") << utf16;
    }

    void vCalendarInOtherEncodings()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("encoded.vcs"));
        QVERIFY(writeFile(file, bytes));
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithContentsOfFile(file);
        QVERIFY(read.ok());
        QCOMPARE(summaries(read.value()->todoArray()), QStringList{QStringLiteral("Café")});
        // The same bytes as iCalendar.
        const QString ics = path(QStringLiteral("encoded.ics"));
        QVERIFY(writeFile(ics, bytes));
        QCOMPARE(QVKCalendarTodoManager::initWithContentsOfFile(ics).value()->todoArray().size(), 1);
    }

    void calendarText()
    {
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithVCalStringRepresentation(
            QString::fromUtf8(readFile(fixture(QStringLiteral("other-program.ics")))));
        QVERIFY(read.ok());
        QCOMPARE(read.value()->todoArray().size(), 2);
        QVERIFY(read.value()->icsPath().isEmpty());
        QVERIFY(!QVKCalendarTodoManager::initWithVCalStringRepresentation(QStringLiteral("no calendar")).ok());
    }

    // Damaged calendar files: an error for the caller when nothing can be read, the
    // complete components read otherwise, and the store never written over what it could not read.
    void damagedCalendar_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tasks"); // -1: an error
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("imported"); // the import reads every complete task
        const QByteArray todo = "BEGIN:VTODO\r\nUID:1\r\nSUMMARY:One\r\nEND:VTODO\r\n";
        QTest::newRow("missing") << QByteArray("missing") << -1 << "cannot read" << -1;
        QTest::newRow("empty") << QByteArray() << -1 << "holds no iCalendar component" << -1;
        QTest::newRow("not a calendar") << QByteArray("Dear Ann,\nsee you soon.\n") << -1
                                        << "holds no iCalendar component" << -1;
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) << -1
                                << "holds no iCalendar component" << -1;
        QTest::newRow("cut before the first end") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:1\r\n")
                                                  << -1 << "ends before its first component is complete" << -1;
        QTest::newRow("cut in the second calendar")
            << "BEGIN:VCALENDAR\r\n" + todo + "END:VCALENDAR\r\nBEGIN:VCALENDAR\r\n" + todo << 1
            << "ends inside a component, which is left out" << 2;
        QTest::newRow("a bare task") << todo << 1 << "" << 1;
        QTest::newRow("an end before any begin") << "END:VCALENDAR\r\nEND:VTODO\r\nBEGIN:VCALENDAR\r\n" + todo + "END:VCALENDAR\r\n"
                                                 << 1 << "" << 1;
        QTest::newRow("a broken line") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX\r\n" + todo + "END:VCALENDAR\r\n" << 1
                                       << "a line could not be read and is left out" << 1;
        QTest::newRow("no final line end") << "BEGIN:VCALENDAR\r\n" + todo + "END:VCALENDAR" << 1 << "" << 1;
    }

    void damagedCalendar()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, tasks);
        QFETCH(QString, message);
        QFETCH(int, imported);
        const QString file = path(QStringLiteral("damaged.ics"));
        QFile::remove(file);
        if (bytes != "missing")
            QVERIFY(writeFile(file, bytes));
        LogCapture log;
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithContentsOfFile(file);
        const Expected<QList<QVKCalendarTodoPtr>> import = QVKCalendarTodoManager::todoFromICalFile(file);
        QCOMPARE(import.ok(), imported >= 0);
        if (import.ok())
            QCOMPARE(import.value().size(), imported);
        if (tasks < 0) {
            QVERIFY(!read.ok());
            QVERIFY2(read.error().contains(message), qPrintable(read.error()));
            QVERIFY(log.contains(QStringLiteral("QVKCalendarTodoManager: tasks cannot be read: ")));
            if (bytes != "missing") {
                QVKCalendarTodoManager empty;
                empty.setIcsPath(file);
                QVERIFY(!empty.save().ok());
                QCOMPARE(readFile(file), bytes);
            }
            return;
        }
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(read.value()->todoArray().size(), tasks);
        if (!message.isEmpty())
            QVERIFY2(log.contains(message), qPrintable(log.lines().join(u'\n')));
        QVERIFY(read.value()->save().ok());
    }

    // Whatever other programs wrote: no crash, sensible values, and an error that says why
    // when a file gives nothing.
    void everyCalendarReads_data()
    {
        QTest::addColumn<QString>("file");
        addCalendarFileRows(QStringLiteral(QVK_TEST_DATA));
    }

    void everyCalendarReads()
    {
        QFETCH(QString, file);
        FakeClock clock(local(2040, 1, 1));
        LogCapture log;
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithContentsOfFile(file);
        const Expected<QList<QVKCalendarTodoPtr>> imported = QVKCalendarTodoManager::todoFromICalFile(file);
        QCOMPARE(imported.ok(), read.ok());
        if (!read.ok()) {
            QVERIFY(!read.error().isEmpty());
            return;
        }
        const QVKCalendarTodoManager &store = *read.value();
        QCOMPARE(imported.value().size(), store.todoArray().size());
        for (const QVKCalendarTodoPtr &todo : store.todoArray()) {
            QVERIFY(!uidOf(todo).isEmpty());
            QVERIFY(store.findTodoWithId(uidOf(todo)));
            for (const QString &key : {kQVKDTStartProperty, kQVKDueProperty, kQVKCompletedProperty}) {
                const QDateTime date = todo->objectForKey(key).toDateTime();
                QVERIFY(!todo->objectForKey(key).isValid() || date.isValid());
                if (date.isValid() && key != kQVKCompletedProperty)
                    QVERIFY(store.findTodoWithDatePropertyAndValue(key, QVKCalendarTodoManager::dayKey(date)).contains(todo));
            }
            for (const QVKCalendarReminderPtr &reminder : todo->reminders())
                QCOMPARE(reminder->referenceUID(), uidOf(todo));
        }
        for (const QString &line : log.lines())
            QVERIFY2(line.startsWith(QLatin1String("QVKCalendarTodo")) || line.startsWith(QLatin1String("***")),
                     qPrintable(line));
        // What was read is written and read again.
        const QString copy = m_folder.filePath(QStringLiteral("copy.ics"));
        QVERIFY(store.saveToIcsFile(copy).ok());
        QCOMPARE(QVKCalendarTodoManager::initWithContentsOfFile(copy).value()->todoArray().size(), store.todoArray().size());
    }
};

CW_TEST_MAIN(TestQVKCalendarTodoManagerFiles)
#include "tst_QVKCalendarTodoManagerFiles.moc"
