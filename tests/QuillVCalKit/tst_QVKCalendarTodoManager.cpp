/*
 * Exercises a task store from outside: its indexes by day, month, contact and UID, its tree and
 * copies, and the files that follow it on disk. Most tests build tasks, put them in a store,
 * change them and tell the store with reloadTodo, then compare the answers by summary. For
 * metadata files the path is longer: a change sets a mark, saving the archive hands the writes to
 * the shared batch, and finishing the batch writes the files and takes the mark away. The batch,
 * the user defaults, the metadata folder and the mark outlive a single test, so init clears them
 * before each one. Observers for reminders, pages and changes are installed by the tests that need
 * them and taken out again.
 */
#include "FakeClock.h"
#include "HeldFile.h"
#include "LogCapture.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKContactDirectory.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "Scheduled.h"
#include "TaskLists.h"
#include "TestMain.h"
#include "TaskFileWaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <libical/ical.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>

namespace {

// The number of metadata files recorded by the last full check. checkMetadataFiles compares it
// with what the folder holds, so a value left from another test would change the answer.
const QString CountKey = QStringLiteral("2.5_MetadataFiles_TaskManager_Count");

// The hour matters only to tests that put two times on one day: at(2006, 4, 5) is 9:00 and
// at(2006, 4, 5, 18) is 18:00, and both belong to day 20060405.
QDateTime at(int year, int month, int day, int hour = 9)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime);
}

// The extra properties are set after the summary, so an entry for the same key wins. A new task
// already has a UID of its own, which the tests read with uidOf; giving kQVKUIDProperty here
// replaces it.
QVKCalendarTodoPtr task(const QString &summary, const QVariantMap &properties = {})
{
    auto todo = std::make_shared<QVKCalendarTodo>();
    todo->setObjectForKey(summary, kQVKSummaryProperty);
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        todo->setObjectForKey(it.value(), it.key());
    return todo;
}

// The name is used as it stands, with no percent encoding. That suits plain UIDs; for one holding
// a slash or a percent sign the caller must give the encoded form.
QString metadataFile(const QString &name)
{
    return Paths::taskMetadataFolder() + u'/' + name + QStringLiteral(".cw7task");
}

// Hidden files are listed too, so that a temporary such as .cwsave-… or a .DS_Store shows up in a
// comparison of the whole folder.
QStringList metadataFiles()
{
    return QDir(Paths::taskMetadataFolder()).entryList(QDir::Files | QDir::Hidden);
}

// Order matters here. Pending writes are finished before the folder is emptied, or a writer could
// put a file back afterwards. The folder is made again because several tests create files in it
// directly.
void clearMetadata()
{
    QVKTaskFileBatch::sharedInstance()->finishAll();
    // Writes dropped by a simulated quit leave a whole check owed, and that keeps the mark up
    // after later saves. Forgetting them stops one test's quit from reaching the next test.
    QVKTaskFileBatch::sharedInstance()->forgetDroppedWrites();
    QDir folder(Paths::taskMetadataFolder());
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    QFile::remove(QVKTaskMetadataFiles::markPath());
    UserDefaults::standardUserDefaults()->removeObjectForKey(CountKey);
}

// The mark that says the metadata folder may not match the task store.
bool marked()
{
    return QVKTaskMetadataFiles::markFound();
}

// The store written to its archive (a file of the home folder when it has none), and the
// metadata files that follow it written by the batch.
void saveAndWrite(QVKCalendarTodoManager &store)
{
    if (store.archivePath().isEmpty())
        store.setArchivePath(QDir::home().filePath(QStringLiteral("Tasks.data")));
    // QVERIFY returns from this helper alone. When the save fails the test is recorded as failed
    // and the batch is not finished, but the caller goes on with its next line.
    QVERIFY(store.saveToArchive());
    QVKTaskFileBatch::sharedInstance()->finishAll();
}

// A file that is absent or cannot be read gives "none", which is how the tests check that a file
// was removed. A file that reads well but has no summary gives an empty text instead.
QString metadataSummary(const QString &name)
{
    const Expected<QVariantMap> read = PropertyList::readDictionary(metadataFile(name));
    return read ? read.value().value(kQVKSummaryProperty).toString() : QStringLiteral("none");
}

// Knows c1 alone. A task linked to c1 and c2 therefore gets one attendee name, "Ann Lee", since c2
// has no name to give.
class Directory : public QVKContactDirectory
{
public:
    std::optional<QString> displayName(const QString &uniqueId) const override
    {
        return uniqueId == QLatin1String("c1") ? std::optional<QString>(QStringLiteral("Ann Lee")) : std::nullopt;
    }
    std::optional<QString> nameWithOrganization(const QString &uniqueId) const override { return displayName(uniqueId); }
};

// A store of three tasks: A starts on 30 March and is due on 5 April, linked to c1 and c2; B
// is due on 5 April at another hour, linked to c2; C has no date and no contact.
struct Store
{
    // The tasks are kept beside the store so that a test can alter the very objects the store
    // holds. The store does not learn of such a change until reloadTodo or reloadTodos is called.
    // Metadata files are not asked for here; a test that wants them sets that after construction.
    QVKCalendarTodoManager store;
    QVKCalendarTodoPtr a = task(QStringLiteral("A"), {{kQVKDTStartProperty, at(2006, 3, 30)},
                                                     {kQVKDueProperty, at(2006, 4, 5)},
                                                     {kQVKContactIdProperty, QStringList{"c1", "c2"}}});
    QVKCalendarTodoPtr b = task(QStringLiteral("B"), {{kQVKDueProperty, at(2006, 4, 5, 18)},
                                                     {kQVKContactIdProperty, QStringList{"c2"}}});
    QVKCalendarTodoPtr c = task(QStringLiteral("C"));

    Store()
    {
        store.addTodo(a);
        store.addTodo(b);
        store.addTodo(c);
    }
};

using Change = std::function<void(Store &)>;

} // namespace

// QtTest carries column values in QVariant, so the function type has to be known to the meta-type
// system. The macro specializes a Qt template and so must stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Change)

class TestQVKCalendarTodoManager : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so every row
    // starts with an empty metadata folder and no mark.
    void init() { clearMetadata(); }

    // What the indexes answer after adding, after a change made known with reloadTodo, and
    // after removing.
    void indexes_data()
    {
        // The query column is either a date property, passed on as the key, or one of the words
        // contacts, uid and list, which choose another call in indexes().
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");

        const Change none = [](Store &) {};
        // When reloadTodo is called the task no longer holds its old due date. To take A out of
        // 20060405 and 200604 the store must itself know under which keys it had placed the task;
        // the row "old due day" fails if it looks only at the task.
        const Change moveDue = [](Store &s) {
            s.a->setObjectForKey(at(2006, 5, 2), kQVKDueProperty);
            s.store.reloadTodo(s.a);
        };
        // Two indexes change in one reload: c1 and c2 give way to c3, and the start date goes away
        // with no new one, so A must leave the start index altogether.
        const Change relink = [](Store &s) {
            s.a->setObjectForKey(QStringList{"c3"}, kQVKContactIdProperty);
            s.a->removeObjectForKey(kQVKDTStartProperty);
            s.store.reloadTodo(s.a);
        };
        const Change remove = [](Store &s) { s.store.removeTodo(s.a); };
        // Contacts leaving (one no task names): only the contact index changes.
        const Change unlink = [](Store &s) {
            s.store.removeContactsFromTasks({QStringLiteral("c2"), QStringLiteral("c9")});
        };
        // Several at once, with a repeat, a stranger and nothing among them.
        const Change batch = [](Store &s) {
            s.a->setObjectForKey(at(2006, 5, 2), kQVKDueProperty);
            s.b->setObjectForKey(QStringList{"c3"}, kQVKContactIdProperty);
            // A is given twice and must still be indexed once under its new day. The stranger must
            // not enter the store by being reloaded, which the "batch: list" row checks.
            s.store.reloadTodos({s.a, s.b, s.a, task(QStringLiteral("stranger")), nullptr});
        };

        QTest::newRow("added: start day") << none << "DTSTART" << "20060330" << QStringList{"A"};
        QTest::newRow("added: start month") << none << "DTSTART" << "200603" << QStringList{"A"};
        // A is due at 9:00 and B at 18:00. Both give the key 20060405, so the hour plays no part
        // in the index.
        QTest::newRow("added: due day, two hours") << none << "DUE" << "20060405" << QStringList{"A", "B"};
        QTest::newRow("added: due month") << none << "DUE" << "200604" << QStringList{"A", "B"};
        // A starts in March but is due in April. Finding it here would mean that the start dates
        // had leaked into the due index.
        QTest::newRow("added: due index by start month") << none << "DUE" << "200603" << QStringList{};
        // Neither task has a completion date, yet both are found: a property other than DTSTART is
        // answered from the due dates.
        QTest::newRow("added: other keys ask the due index") << none << "COMPLETED" << "20060405" << QStringList{"A", "B"};
        QTest::newRow("added: contact") << none << "contacts" << "c2" << QStringList{"A", "B"};
        QTest::newRow("added: uid") << none << "uid" << "A" << QStringList{"A"};
        QTest::newRow("changed: old due day") << moveDue << "DUE" << "20060405" << QStringList{"B"};
        QTest::newRow("changed: new due day") << moveDue << "DUE" << "20060502" << QStringList{"A"};
        QTest::newRow("changed: new due month") << moveDue << "DUE" << "200605" << QStringList{"A"};
        QTest::newRow("changed: start kept") << moveDue << "DTSTART" << "20060330" << QStringList{"A"};
        QTest::newRow("changed: start gone") << relink << "DTSTART" << "200603" << QStringList{};
        QTest::newRow("changed: contact gone") << relink << "contacts" << "c1" << QStringList{};
        QTest::newRow("changed: contact added") << relink << "contacts" << "c3" << QStringList{"A"};
        QTest::newRow("changed: uid") << relink << "uid" << "A" << QStringList{"A"};
        QTest::newRow("batch: old due day") << batch << "DUE" << "20060405" << QStringList{"B"};
        QTest::newRow("batch: new due day") << batch << "DUE" << "20060502" << QStringList{"A"};
        QTest::newRow("batch: contact left") << batch << "contacts" << "c2" << QStringList{"A"};
        QTest::newRow("batch: contact taken") << batch << "contacts" << "c3" << QStringList{"B"};
        QTest::newRow("batch: uid") << batch << "uid" << "A" << QStringList{"A"};
        // Reloading keeps each task in its place in the list; it is not the same as removing and
        // adding again, which would move A and B behind C.
        QTest::newRow("batch: list") << batch << "list" << "" << QStringList{"A", "B", "C"};
        QTest::newRow("unlinked: contact left") << unlink << "contacts" << "c2" << QStringList{};
        QTest::newRow("unlinked: other contact kept") << unlink << "contacts" << "c1" << QStringList{"A"};
        QTest::newRow("unlinked: due day kept") << unlink << "DUE" << "20060405" << QStringList{"A", "B"};
        QTest::newRow("unlinked: uid kept") << unlink << "uid" << "A" << QStringList{"A"};
        QTest::newRow("unlinked: list") << unlink << "list" << "" << QStringList{"A", "B", "C"};
        QTest::newRow("removed: due day") << remove << "DUE" << "20060405" << QStringList{"B"};
        QTest::newRow("removed: start month") << remove << "DTSTART" << "200603" << QStringList{};
        QTest::newRow("removed: contact") << remove << "contacts" << "c1" << QStringList{};
        QTest::newRow("removed: uid") << remove << "uid" << "A" << QStringList{};
        QTest::newRow("removed: list") << remove << "list" << "" << QStringList{"B", "C"};
    }

    void indexes()
    {
        QFETCH(Change, change);
        QFETCH(QString, query);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);

        // Each row gets a store of its own, so a change made by one row is not seen by the next.
        Store s;
        change(s);
        QList<QVKCalendarTodoPtr> answer;
        if (query == QLatin1String("contacts")) {
            answer = s.store.findTodoWithContactsId({value});
        } else if (query == QLatin1String("uid")) {
            // The UID is generated, so it cannot be written in the table. The value column of
            // these rows is ignored and A's UID is looked up; the summary of what is found, if
            // anything, is compared.
            if (const QVKCalendarTodoPtr found = s.store.findTodoWithId(uidOf(s.a)))
                answer.append(found);
        } else if (query == QLatin1String("list")) {
            answer = s.store.todoArray();
        } else {
            answer = s.store.findTodoWithDatePropertyAndValue(query, value);
        }
        QCOMPARE(summaries(answer), expected);
    }

    void addAndRemoveOnlyWhatBelongs()
    {
        Store s;
        // Adding a task already placed must not list it twice, and null must be passed over. The
        // same holds below for removing or reloading what the store does not have.
        s.store.addTodo(s.a);
        s.store.addTodo(nullptr);
        QCOMPARE(summaries(s.store.todoArray()), (QStringList{"A", "B", "C"}));
        s.store.removeTodo(task(QStringLiteral("stranger")));
        s.store.removeTodo(nullptr);
        s.store.reloadTodo(task(QStringLiteral("stranger")));
        QCOMPARE(summaries(s.store.todoArray()), (QStringList{"A", "B", "C"}));
        QVERIFY(s.store.containsTodo(s.b));

        // Replacing puts the new task in the old one's place and indexes.
        const QVKCalendarTodoPtr d = task(QStringLiteral("D"), {{kQVKDueProperty, at(2006, 4, 5, 7)}});
        // D is due at 7:00 on B's day, so the day's answer must change from A, B to A, D. B's own
        // UID and contact entries have to go at the same time.
        s.store.replaceTodoWithTodo(s.b, d);
        QCOMPARE(summaries(s.store.todoArray()), (QStringList{"A", "D", "C"}));
        QCOMPARE(summaries(s.store.findTodoWithDatePropertyAndValue(kQVKDueProperty, QStringLiteral("20060405"))),
                 (QStringList{"A", "D"}));
        QVERIFY(!s.store.findTodoWithId(uidOf(s.b)));
        // Before the replacement c2 had A and B. D has no contact, so A alone is left.
        QVERIFY(s.store.findTodoWithContactsId({QStringLiteral("c2")}).size() == 1);
        // An old task not in the store, or a new one already in it, changes nothing.
        s.store.replaceTodoWithTodo(s.b, task(QStringLiteral("E")));
        // C is already in the store. Putting it in A's place would list it twice and lose A.
        s.store.replaceTodoWithTodo(s.a, s.c);
        QCOMPARE(summaries(s.store.todoArray()), (QStringList{"A", "D", "C"}));
    }

    void queries()
    {
        // Covers the queries that take several ids, a limit day, a plain property, or a day
        // together with a contact.
        Store s;
        // The two completion times lie an hour apart across midnight: 23:00 on 1 April and 0:00 on
        // 2 April. Against the limit 20060402, A's day 20060401 is before it and B's 20060402 is
        // equal, so A alone is found. The store is not told of these dates, so the query has to
        // read them from the tasks.
        s.a->setObjectForKey(at(2006, 4, 1, 23), kQVKCompletedProperty);
        s.b->setObjectForKey(at(2006, 4, 2, 0), kQVKCompletedProperty);
        s.c->setObjectForKey(at(2006, 3, 31), kQVKDueProperty);
        s.store.reloadTodo(s.c);

        // A is linked to both c1 and c2 but appears once. An id with no tasks adds nothing and
        // does not spoil the rest of the answer.
        QCOMPARE(summaries(s.store.findTodoWithContactsId({"c2", "c1", "nobody"})), (QStringList{"A", "B"}));
        QVERIFY(s.store.findTodoWithContactsId({"nobody"}).isEmpty());
        QCOMPARE(s.store.findTodoIdWithContactsId({"c1", "c2"}), (QStringList{uidOf(s.a), uidOf(s.b)}));

        // Completed strictly before the day; started or due on it or before.
        QCOMPARE(summaries(s.store.findTodoBeforeDatePropertyAndValue(kQVKCompletedProperty, "20060402")), QStringList{"A"});
        // C is due on the limit day itself and is found: for due dates the limit is included,
        // unlike the completion query above.
        QCOMPARE(summaries(s.store.findTodoBeforeDatePropertyAndValue(kQVKDueProperty, "20060331")), QStringList{"C"});
        QCOMPARE(summaries(s.store.findTodoBeforeDatePropertyAndValue(kQVKDueProperty, "20060405")),
                 (QStringList{"A", "B", "C"}));
        // A starts on 20060330, one day after the limit, and the tasks without a start date must
        // not count as early ones.
        QCOMPARE(summaries(s.store.findTodoBeforeDatePropertyAndValue(kQVKDTStartProperty, "20060329")), QStringList{});
        QVERIFY(s.store.findTodoBeforeDatePropertyAndValue(kQVKSummaryProperty, "20060405").isEmpty());

        QCOMPARE(summaries(s.store.findTodoWithPropertyAndValue(kQVKSummaryProperty, "B")), QStringList{"B"});
        QVERIFY(s.store.findTodoWithPropertyAndValue(kQVKDueProperty, "20060405").isEmpty()); // dates are not texts
        QCOMPARE(summaries(s.store.findTodoWithDatePropertyAndValueWithContactId(kQVKDueProperty, "20060405", "c2")),
                 (QStringList{"A", "B"}));
        // Both tasks are due that day, but c1 is linked to A alone; the answer is what the day and
        // the contact have in common.
        QCOMPARE(summaries(s.store.findTodoWithDatePropertyAndValueWithContactId(kQVKDueProperty, "20060405", "c1")),
                 QStringList{"A"});
        // C is due on 31 March but has no contact, and A has the contact but another day, so
        // neither may be found.
        QVERIFY(s.store.findTodoWithDatePropertyAndValueWithContactId(kQVKDueProperty, "20060331", "c1").isEmpty());
    }

    void keysFollowTheDatesOwnZone()
    {
        QVKCalendarTodoManager store;
        // 23:30 in New York is already the next day in Paris: the key is New York's day.
        const QDateTime due(QDate(2006, 4, 30), QTime(23, 30), QTimeZone("America/New_York"));
        // In Paris this moment is 5:30 on 1 May, so a key made after conversion to local time
        // would be 20060501. That would miss both the day 20060430 and the month 200604, which are
        // checked in turn.
        store.addTodo(task(QStringLiteral("late"), {{kQVKDueProperty, due}}));
        QCOMPARE(summaries(store.findTodoWithDatePropertyAndValue(kQVKDueProperty, "20060430")), QStringList{"late"});
        QCOMPARE(summaries(store.findTodoWithDatePropertyAndValue(kQVKDueProperty, "200604")), QStringList{"late"});
        // The year is padded to four digits. Keys of equal width sort as text in date order; an
        // unpadded 330102 would come after 20060405.
        QCOMPARE(QVKCalendarTodoManager::dayKey(at(33, 1, 2)), QStringLiteral("00330102"));
    }

    void contactsOnTasks()
    {
        Store s;
        s.store.setMustCreateMetadata(true);
        Directory directory;
        // The shared directory is a pointer to a local object. The guard is made after it and so
        // runs first when the function ends, including when a failed check returns early; without
        // it the next test could reach a destroyed object.
        QVKContactDirectory::setSharedDirectory(&directory);
        const auto uninstall = qScopeGuard([] { QVKContactDirectory::setSharedDirectory(nullptr); });

        // The answer holds the tasks whose links changed. B never had c1, so it is not reported,
        // and A keeps its other contact.
        const QList<QVKCalendarTodoPtr> changed = s.store.removeContactsFromTasks({QStringLiteral("c1")});
        QCOMPARE(summaries(changed), QStringList{"A"});
        QCOMPARE(s.a->objectForKey(kQVKContactIdProperty).toStringList(), QStringList{"c2"});
        QVERIFY(s.store.findTodoWithContactsId({"c1"}).isEmpty());
        QCOMPARE(summaries(s.store.findTodoWithContactsId({"c2"})), (QStringList{"A", "B"}));
        QVERIFY(s.store.removeContactsFromTasks({QStringLiteral("c1")}).isEmpty());
        // Several at once: each task once, in index order, only the ids given taken out.
        Store several;
        const quint64 before = several.store.changeCount();
        QCOMPARE(summaries(several.store.removeContactsFromTasks({"c2", "c1"})), (QStringList{"A", "B"}));
        // Two contacts leave two tasks, yet the change count rises by one: it counts calls that
        // changed something, not tasks or links.
        QCOMPARE(several.store.changeCount(), before + 1);
        QVERIFY(several.a->objectForKey(kQVKContactIdProperty).toStringList().isEmpty());
        QVERIFY(several.b->objectForKey(kQVKContactIdProperty).toStringList().isEmpty());

        // Linking by UID: a copy stands for the store's task, no id twice, a task without contacts
        // gets its first, a task the store does not have is passed over.
        auto copyOfB = std::make_shared<QVKCalendarTodo>();
        // A separate object that shares nothing with B but the UID. The link has to land on the
        // store's B and leave this copy without contacts.
        copyOfB->setObjectForKey(uidOf(s.b), kQVKUIDProperty);
        // The order given here is the order in which c1's index is filled, hence B, C, A further
        // down. A comes last although it was first in the store, because its earlier link to c1
        // had been removed.
        s.store.addContactToTodosWithTodos(QStringLiteral("c1"), {copyOfB, s.c, s.a, task(QStringLiteral("x")), nullptr});
        s.store.addContactToTodosWithTodos(QStringLiteral("c1"), {s.a});
        // The new id is appended after c2, and the second call for A has not added it again.
        QCOMPARE(s.a->objectForKey(kQVKContactIdProperty).toStringList(), (QStringList{"c2", "c1"}));
        QCOMPARE(s.b->objectForKey(kQVKContactIdProperty).toStringList(), (QStringList{"c2", "c1"}));
        QCOMPARE(s.c->objectForKey(kQVKContactIdProperty).toStringList(), QStringList{"c1"});
        QVERIFY(!copyOfB->objectForKey(kQVKContactIdProperty).isValid());
        QCOMPARE(summaries(s.store.findTodoWithContactsId({"c1"})), (QStringList{"B", "C", "A"}));

        // The search files name the contacts linked now, once the store is saved.
        saveAndWrite(s.store);
        // C had no contact before c1 was linked, so the one attendee name in its file can come
        // only from the link just made, looked up in the installed directory.
        const Expected<QVariantMap> metadata = PropertyList::readDictionary(metadataFile(uidOf(s.c)));
        QVERIFY(metadata.ok());
        QCOMPARE(metadata.value().value(kQVKAttendeesProperty).toStringList(), QStringList{"Ann Lee"});
        s.store.removeContactsFromTasks({QStringLiteral("c1")});
        saveAndWrite(s.store);
        QCOMPARE(PropertyList::readDictionary(metadataFile(uidOf(s.c))).value().value(kQVKAttendeesProperty).toList(),
                 QVariantList{});
    }

    // Linked contacts renamed: their tasks alone are told changed, nothing re-indexed; their files
    // wait for the store's write under the mark, then name the new names.
    void renamedContactsRewriteTheirTasksFiles()
    {
        // A directory whose one name can be changed while it is installed, as happens when a
        // contact is renamed.
        struct Renamable : QVKContactDirectory
        {
            QString name = QStringLiteral("Ann Lee");
            std::optional<QString> displayName(const QString &uniqueId) const override
            {
                return uniqueId == QLatin1String("c1") ? std::optional<QString>(name) : std::nullopt;
            }
            std::optional<QString> nameWithOrganization(const QString &uniqueId) const override { return displayName(uniqueId); }
        } directory;
        // Collects the summaries from each call in one list, so a task told twice would appear
        // twice.
        struct Told : QVKCalendarTodoManagerObserver
        {
            QStringList changed;
            void todosChanged(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos) override
            {
                changed += summaries(todos);
            }
        } told;
        QVKContactDirectory::setSharedDirectory(&directory);
        const auto uninstall = qScopeGuard([] { QVKContactDirectory::setSharedDirectory(nullptr); });
        Store s;
        s.store.setMustCreateMetadata(true);
        // The constructor of Store added the tasks before metadata was asked for, so no files are
        // due for them. Reloading them all makes them count as changed, and the save then writes
        // their files.
        s.store.reloadTodos(s.store.todoArray()); // their files made
        saveAndWrite(s.store);
        QVERIFY(!marked());
        // Added after the first save, so that what it collects comes from the rename and not from
        // the reload above. The absence of the mark is checked first for the same reason.
        s.store.addObserver(&told);
        const quint64 changes = s.store.changeCount();

        // c9 is linked to no task and adds nothing. When it is given alone, further down, the
        // answer is empty.
        QCOMPARE(summaries(s.store.contactsRenamed({QStringLiteral("c1"), QStringLiteral("c9")})), QStringList{"A"});
        QCOMPARE(told.changed, QStringList{"A"});
        QCOMPARE(s.store.changeCount(), changes + 1);
        QVERIFY(marked());
        QVERIFY(s.store.contactsRenamed({QStringLiteral("c9")}).isEmpty());
        QCOMPARE(summaries(s.store.findTodoWithContactsId({"c1"})), QStringList{"A"});
        QCOMPARE(summaries(s.store.findTodoWithDatePropertyAndValue(kQVKDueProperty, QStringLiteral("20060405"))),
                 (QStringList{"A", "B"}));

        // The name changes only after contactsRenamed has been called. The file must still read
        // "Ann Lee" before the save and "Ann Smith" after it, so the name has to be looked up no
        // earlier than the save.
        directory.name = QStringLiteral("Ann Smith");
        const auto attendees = [&s] {
            return PropertyList::readDictionary(metadataFile(uidOf(s.a))).value().value(kQVKAttendeesProperty).toStringList();
        };
        QCOMPARE(attendees(), QStringList{"Ann Lee"});
        saveAndWrite(s.store);
        QCOMPARE(attendees(), QStringList{"Ann Smith"});
        QVERIFY(!marked());
        s.store.removeObserver(&told);
    }

    void tree()
    {
        QVKCalendarTodoManager store;
        const QVKCalendarTodoPtr a = task(QStringLiteral("A"));
        // A task names its parent by UID in the related-to property. C names a UID the store does
        // not have and so stays at the top.
        const QVKCalendarTodoPtr b = task(QStringLiteral("B"), {{kQVKRelatedToProperty, uidOf(a)}});
        const QVKCalendarTodoPtr c = task(QStringLiteral("C"), {{kQVKRelatedToProperty, QStringLiteral("nobody")}});
        // D and E name each other: one of them must stay at the top.
        const QVKCalendarTodoPtr d = task(QStringLiteral("D"));
        const QVKCalendarTodoPtr e = task(QStringLiteral("E"), {{kQVKRelatedToProperty, uidOf(d)}});
        // This closes the ring. D comes first and goes under E; placing E under D would then leave
        // both unreachable from the top, so E stays there.
        d->setObjectForKey(uidOf(e), kQVKRelatedToProperty);
        for (const QVKCalendarTodoPtr &todo : {a, b, c, d, e})
            store.addTodo(todo);
        // Built twice on purpose: the second build must start afresh. If it added to what the
        // first had made, A would have two children instead of one.
        store.buildTreeArray();
        store.buildTreeArray();
        QCOMPARE(summaries(store.treeArray()), (QStringList{"A", "C", "E"}));
        QCOMPARE(a->numberOfChildren(), 1);
        QCOMPARE(a->childAtIndex(0), b);
        QCOMPARE(e->childAtIndex(0), d);
        QCOMPARE(d->numberOfChildren(), 0);
    }

    void lossyCopies()
    {
        Store s;
        s.store.setMustCreateMetadata(true);
        // One child whose parent is copied with it and, below, one whose parent is not in the
        // store. The copy has to treat the two links differently.
        const QVKCalendarTodoPtr child =
            task(QStringLiteral("child"), {{kQVKRelatedToProperty, uidOf(s.a)}, {kQVKDueProperty, at(2006, 4, 6)}});
        const QVKCalendarTodoPtr orphan =
            task(QStringLiteral("orphan"), {{kQVKRelatedToProperty, QStringLiteral("gone")}});
        s.store.addTodo(child);
        s.store.addTodo(orphan);
        const int files = int(metadataFiles().size());

        const QVKCalendarTodoManager::Ptr copy = s.store.lossyCopy();
        QCOMPARE(summaries(copy->todoArray()), (QStringList{"A", "B", "C", "child", "orphan"}));
        QCOMPARE(int(metadataFiles().size()), files); // copies write no search files
        const QVKCalendarTodoPtr copyOfA = copy->todoArray().at(0);
        // Copies get new UIDs, so a copy and its source can be told apart, and the copy's own UID
        // index must know the new one.
        QVERIFY(uidOf(copyOfA) != uidOf(s.a));
        QCOMPARE(copy->findTodoWithId(uidOf(copyOfA)), copyOfA);
        QVERIFY(copyOfA->objectForKey(kQVKDescriptionProperty).toString().contains(QStringLiteral("- With ")));
        // Since A's copy has a new UID, the child's link is rewritten to it; otherwise the child
        // would name a task that is not in the copied store. The orphan's link has nothing to be
        // rewritten to and stays "gone".
        QCOMPARE(copy->todoArray().at(3)->objectForKey(kQVKRelatedToProperty).toString(), uidOf(copyOfA));
        QCOMPARE(copy->todoArray().at(4)->objectForKey(kQVKRelatedToProperty).toString(), QStringLiteral("gone"));
        // The copy's tree is ready without a call to buildTreeArray. The child is missing from the
        // top because it sits under A's copy, checked on the next line.
        QCOMPARE(summaries(copy->treeArray()), (QStringList{"A", "B", "C", "orphan"}));
        QCOMPARE(copyOfA->childAtIndex(0), copy->todoArray().at(3));
        QCOMPARE(summaries(copy->findTodoWithContactsId({"c2"})), (QStringList{"A", "B"}));

        // The same day twice copies its tasks twice; each copy is a task of its own.
        const QVKCalendarTodoManager::Ptr due =
            s.store.lossyCopyWithDueDates({at(2006, 4, 5), at(2006, 4, 6), at(2006, 4, 5, 20)});
        // The dates are taken in the order given: 5 April brings A and B, 6 April the child, and 5
        // April at 20:00 brings A and B again, since the hour does not count. Places 0 and 3 are
        // thus two copies of A, which must differ in UID.
        QCOMPARE(summaries(due->todoArray()), (QStringList{"A", "B", "child", "A", "B"}));
        QVERIFY(uidOf(due->todoArray().at(0)) != uidOf(due->todoArray().at(3)));
        QCOMPARE(summaries(s.store.lossyCopyWithStartDates({at(2006, 3, 30)})->todoArray()), QStringList{"A"});
        QVERIFY(s.store.lossyCopyWithStartDates({at(2006, 3, 31)})->todoArray().isEmpty());
    }

    // Each file follows the store's file: written (or removed) once the archive holds the
    // change, from the task as saved; the mark stays while a change is not yet mirrored.
    void metadataFilesFollowTheStore()
    {
        QVKCalendarTodoManager store;
        const QVKCalendarTodoPtr quiet = task(QStringLiteral("quiet"));
        // Added while metadata is off, so neither a file nor the mark comes of it. Turning the
        // setting on later does not reach back to this task.
        store.addTodo(quiet);
        saveAndWrite(store);
        QVERIFY(metadataFiles().isEmpty());
        QVERIFY(!marked());

        store.setMustCreateMetadata(true);
        const QVKCalendarTodoPtr todo = task(QStringLiteral("Buy bread"), {{kQVKPriorityProperty, "9"}});
        // With metadata on, the change sets the mark at once, while the file waits for the save.
        // If the program ended between the two, the mark would tell the next start to check the
        // folder.
        store.addTodo(todo);
        QVERIFY(metadataFiles().isEmpty()); // the archive does not hold it yet
        QVERIFY(marked());
        saveAndWrite(store);
        QVERIFY(!marked());
        QCOMPARE(metadataFiles(), QStringList{uidOf(todo) + QStringLiteral(".cw7task")});
        const Expected<QVariantMap> written = PropertyList::readDictionary(metadataFile(uidOf(todo)));
        QVERIFY(written.ok());
        QCOMPARE(written.value().value(kQVKSummaryProperty).toString(), QStringLiteral("Buy bread"));
        // The file holds wording for the search, not the raw property: priority 9 is written as
        // "Highest Priority", and a task with no status as uncompleted.
        QCOMPARE(written.value().value(kQVKPriorityProperty).toString(), QStringLiteral("Highest Priority"));
        QCOMPARE(written.value().value(kQVKStatusProperty).toString(), QStringLiteral("METADATA_STATUS_UNCOMPLETED"));

        todo->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        // Telling the store is not enough to change the file. It still says uncompleted until the
        // archive holds the change.
        store.reloadTodo(todo);
        QCOMPARE(PropertyList::readDictionary(metadataFile(uidOf(todo))).value().value(kQVKStatusProperty).toString(),
                 QStringLiteral("METADATA_STATUS_UNCOMPLETED"));
        saveAndWrite(store);
        QCOMPARE(PropertyList::readDictionary(metadataFile(uidOf(todo))).value().value(kQVKStatusProperty).toString(),
                 QStringLiteral("METADATA_STATUS_COMPLETED"));

        store.removeTodo(quiet); // added while metadata was off: nothing to delete, nothing else deleted
        saveAndWrite(store);
        QCOMPARE(metadataFiles().size(), 1);
        store.removeTodo(todo);
        // Removal waits as well: the file stays until the archive no longer holds the task.
        QCOMPARE(metadataFiles().size(), 1);
        saveAndWrite(store);
        QVERIFY(metadataFiles().isEmpty());
        QVERIFY(!marked());

        // Replacing writes and removes no file.
        const QVKCalendarTodoPtr first = task(QStringLiteral("first"));
        store.addTodo(first);
        saveAndWrite(store);
        store.replaceTodoWithTodo(first, task(QStringLiteral("second")));
        saveAndWrite(store);
        QCOMPARE(metadataFiles(), QStringList{uidOf(first) + QStringLiteral(".cw7task")});
    }

    // A task whose unique id changes before the save writes the file of its new id alone.
    void aTaskWhoseIdChangesKeepsOnlyItsNewFile()
    {
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        const QVKCalendarTodoPtr todo = task(QStringLiteral("renamed"), {{kQVKUIDProperty, QStringLiteral("before")}});
        store.addTodo(todo);
        // A file for "before" was already due when the UID changed. The reload has to drop that
        // pending write, or the folder would end up with two files for one task.
        todo->setObjectForKey(QStringLiteral("after"), kQVKUIDProperty);
        store.reloadTodo(todo);
        saveAndWrite(store);
        QCOMPARE(metadataFiles(), QStringList{QStringLiteral("after.cw7task")});
        QCOMPARE(metadataSummary(QStringLiteral("after")), QStringLiteral("renamed"));
        QVERIFY(!marked());
    }

    // UIDs come from files: whatever they hold, the file stays in the folder, named so that
    // the UID can be read back from it.
    void metadataFileNamesStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("name");
        // Slashes become %2F, so the whole UID is one file name and no longer a path. The dots can
        // stay as they are.
        QTest::newRow("parent folders") << "../../evil" << "..%2F..%2Fevil";
        QTest::newRow("absolute") << "/tmp/x" << "%2Ftmp%2Fx";
        // The percent sign itself must be encoded. Otherwise the UIDs "a/b" and "a%2Fb" would
        // share the name a%2Fb, and the UID could not be read back from it.
        QTest::newRow("percent") << "50%" << "50%25";
        QTest::newRow("line end") << "a\nb" << "a%0Ab";
        // The dots are not encoded. With the extension the name becomes "...cw7task", an ordinary
        // file name and not the parent folder.
        QTest::newRow("dots only") << ".." << "..";
        QTest::newRow("plain") << "A1B2-c3@example.com" << "A1B2-c3@example.com";
    }

    void metadataFileNamesStayInTheirFolder()
    {
        QFETCH(QString, uid);
        QFETCH(QString, name);
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        const QVKCalendarTodoPtr todo = task(QStringLiteral("odd"), {{kQVKUIDProperty, uid}});
        store.addTodo(todo);
        saveAndWrite(store);
        QCOMPARE(metadataFiles(), QStringList{name + QStringLiteral(".cw7task")});
        QCOMPARE(QUrl::fromPercentEncoding(name.toUtf8()), uid);
        QVERIFY(!QFile::exists(Paths::metadataFolder() + QStringLiteral("/evil.cw7task")));
        // Removing has to build the file name in the same way as writing did; with any difference
        // the file would be left behind.
        store.removeTodo(todo);
        saveAndWrite(store);
        QVERIFY(metadataFiles().isEmpty());
    }

    void storeMakesTheTaskPages()
    {
        QDir(QVKTodoPageCache::cacheFolder()).removeRecursively();
        QVKCalendarTodoManager store;
        QVERIFY(!QFileInfo::exists(QVKTodoPageCache::cacheFolder())); // making a store writes nothing
        QVKTodoPageCache::createHtmlCache();
        const QVKCalendarTodoPtr first = task(QStringLiteral("first"));
        // A UID that would lead through other folders if it were used as a path. The loop below
        // checks that its page still lies directly in the cache folder.
        const QVKCalendarTodoPtr second = task(QStringLiteral("second"), {{kQVKUIDProperty, QStringLiteral("a/../b")}});
        store.addTodo(first);
        store.addTodo(second);
        store.creationOfHtmlDisplay();
        for (const QVKCalendarTodoPtr &todo : {first, second}) {
            const QString page = QVKTodoPageCache::displayPagePath(*todo, QVKTodoDisplayPage::Ordinary);
            QVERIFY2(QFileInfo(page).isFile(), qPrintable(page));
            QCOMPARE(QFileInfo(page).absolutePath(), QVKTodoPageCache::cacheFolder());
        }
    }

    void tasksWithoutUIDAreKeptButNotNamed()
    {
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        const QVKCalendarTodoPtr anonymous = task(QStringLiteral("no id"), {{kQVKDueProperty, at(2006, 4, 5)}});
        // A new task comes with a UID, so it has to be taken away to get one without.
        anonymous->removeObjectForKey(kQVKUIDProperty);
        store.addTodo(anonymous);
        saveAndWrite(store);
        QCOMPARE(summaries(store.findTodoWithDatePropertyAndValue(kQVKDueProperty, "20060405")), QStringList{"no id"});
        // The task must not be entered in the UID index under an empty id, or this lookup would
        // find it.
        QVERIFY(!store.findTodoWithId(QString()));
        QVERIFY(metadataFiles().isEmpty());
        // The full check succeeds with nothing to write: a task without a UID is passed over and
        // not treated as a failure.
        QVERIFY(checkMetadataFilesAndWrite(store));
        QVERIFY(metadataFiles().isEmpty());
        // With no UID to go by, the task is found by the object itself, and its day entry goes
        // with it.
        store.removeTodo(anonymous);
        QVERIFY(store.todoArray().isEmpty());
        QVERIFY(store.findTodoWithDatePropertyAndValue(kQVKDueProperty, "20060405").isEmpty());
    }

    void checkAndCreateMetadataFiles_data()
    {
        QTest::addColumn<QVariant>("recorded");
        QTest::addColumn<int>("present");
        QTest::addColumn<unsigned>("missing");
        // Four tasks and two files, but nothing recorded: the answer is 4, not 4 - 2 = 2, because
        // without a record the files present cannot be taken as belonging to the tasks.
        QTest::newRow("none recorded: every task") << QVariant() << 2 << 4u;
        // The answer is 10 - 7 = 3. It is the recorded count that is compared with the folder, not
        // the number of tasks, which is four here.
        QTest::newRow("three missing") << QVariant(10) << 7 << 3u;
        // 10 - 12 would be below zero, and in an unsigned result would turn into a huge number.
        // The answer has to stop at 0.
        QTest::newRow("more than recorded") << QVariant(10) << 12 << 0u;
        QTest::newRow("as recorded") << QVariant(4) << 4 << 0u;
    }

    void checkAndCreateMetadataFiles()
    {
        QFETCH(QVariant, recorded);
        QFETCH(int, present);
        QFETCH(unsigned, missing);

        Store s;
        s.store.addTodo(task(QStringLiteral("D")));
        UserDefaults::standardUserDefaults()->setObjectForKey(recorded, CountKey);
        for (int i = 0; i < present; ++i) {
            // These names belong to no task of the store. The quick check compares numbers alone,
            // so they count like any others.
            QFile file(metadataFile(QStringLiteral("other-%1").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFile finderFile(Paths::taskMetadataFolder() + QStringLiteral("/.DS_Store"));
        QVERIFY(finderFile.open(QIODevice::WriteOnly)); // not counted, and removed
        finderFile.close();
        QCOMPARE(s.store.checkMetadataFiles(), missing);
        // When a count is recorded the .DS_Store is gone and the other files remain. When none is
        // recorded it is still there, hence the one file more.
        QCOMPARE(metadataFiles().size(), present + (recorded.isValid() ? 0 : 1));

        // The full pass writes what is missing, whatever the store's setting, and leaves the
        // files that exist.
        QFile existing(metadataFile(uidOf(s.b)));
        // The content is not a property list, so any rewriting would show. No mark is set, so the
        // pass goes by whether a file exists and does not compare what it holds.
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
        existing.close();
        QVERIFY(checkMetadataFilesAndWrite(s.store));
        // The record becomes 4, one for each task, whatever number the row started with.
        QCOMPARE(UserDefaults::standardUserDefaults()->integerForKey(CountKey), 4);
        QVERIFY(QFile::exists(metadataFile(uidOf(s.a))));
        QVERIFY(PropertyList::readDictionary(metadataFile(uidOf(s.a))).ok());
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("kept"));
    }

    void metadataThatCannotBeWrittenIsLogged()
    {
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        LogCapture log;
        // A name longer than the file system takes.
        const QString longId(300, u'x');
        // File systems commonly allow 255 bytes for a name, so 300 letters with an extension
        // cannot be created. The save of the archive must still succeed; it is the metadata file
        // alone that fails.
        store.addTodo(task(QStringLiteral("long"), {{kQVKUIDProperty, longId}}));
        saveAndWrite(store);
        QVERIFY(log.contains(QStringLiteral("Failed to write task metadata to ") + longId));
        QVERIFY(marked()); // the next start checks the folder
        store.addTodo(task(QStringLiteral("fine")));
        saveAndWrite(store);
        // Cleared so that the message looked for after the check must come from the check itself
        // and not from the earlier saves.
        log.clear();
        QVERIFY(checkMetadataFilesAndWrite(store));
        // Two tasks are in the store but one file could be written, and the record counts that
        // one. The mark stays, since the folder still lacks a file.
        QCOMPARE(UserDefaults::standardUserDefaults()->integerForKey(CountKey), 1);
        QVERIFY(log.contains(QStringLiteral("Failed to write task metadata to ") + longId));
        QVERIFY(marked());
    }

    // A file is changed where it lies only while the mark is there to have a torn one mended;
    // either way it holds the new bytes alone.
    void metadataFileRewritten_data()
    {
        QTest::addColumn<bool>("withMark");
        QTest::addColumn<QByteArray>("before"); // null: no file yet
        QTest::addColumn<bool>("inPlace");
        // The new content is 7 + 500 + 8 = 515 bytes. Written over 3000 bytes in place without
        // cutting the file, it would leave 2485 old bytes at the end.
        const QByteArray longer(3000, 'x');
        QTest::newRow("over a longer file, marked") << true << longer << true;
        QTest::newRow("over a shorter file, marked") << true << QByteArray("old") << true;
        QTest::newRow("no file yet, marked") << true << QByteArray() << false;
        // Without the mark the old file must not be touched until the new one is complete, so
        // another file takes its place and the inode changes.
        QTest::newRow("over a file, no mark") << false << longer << false;
    }

    void metadataFileRewritten()
    {
        QFETCH(bool, withMark);
        QFETCH(QByteArray, before);
        QFETCH(bool, inPlace);
        const QString path = metadataFile(QStringLiteral("rewritten"));
        // Tells a file changed in place from one that was replaced: the first keeps its inode, the
        // second gets another. No file gives 0, so a newly made one never counts as in place.
        const auto inode = [&path] {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        if (!before.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        const ino_t old = inode();
        if (withMark)
            QVERIFY(QVKTaskMetadataFiles::setMark());
        const QByteArray after = QByteArray("<plist>") + QByteArray(500, 'n') + QByteArray("</plist>");
        QVERIFY(QVKTaskMetadataFiles::writeMetadataBytes(path, after));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), after);
        QCOMPARE(inode() == old, inPlace);
        QCOMPARE(metadataFiles(), QStringList{QStringLiteral("rewritten.cw7task")}); // no temporary left
    }

    // A store read does nothing but read: the program's observers, once installed, do the rest.
    void readStoreArmsNothingUntilTheReminderObserverIsInstalled()
    {
        // The clock stands at 1 April, before the alarms on 5 April and the later one on 3 April,
        // so being past is no reason for a reminder not to be armed.
        FakeClock clock(at(2006, 4, 1));
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithVCalStringRepresentation(
            QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                           "BEGIN:VTODO\r\nUID:open\r\nSUMMARY:Open\r\nDUE:20060410T090000\r\n"
                           "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20060405T090000\r\nEND:VALARM\r\nEND:VTODO\r\n"
                           "BEGIN:VTODO\r\nUID:done\r\nSUMMARY:Done\r\nSTATUS:COMPLETED\r\nDUE:20060410T090000\r\n"
                           "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20060405T090000\r\nEND:VALARM\r\nEND:VTODO\r\n"
                           "END:VCALENDAR\r\n"));
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QVKCalendarTodoManager &store = *read.value();
        // value(0) gives null for a task read without reminders, where at(0) would stop the
        // program; the check that follows then fails cleanly.
        const QVKCalendarReminderPtr open = store.findTodoWithId(QStringLiteral("open"))->reminders().value(0);
        const QVKCalendarReminderPtr done = store.findTodoWithId(QStringLiteral("done"))->reminders().value(0);
        QVERIFY(open && done);
        QVERIFY(!armed(open));

        QVKReminderArming arming;
        // Installing the observer arms what the store already holds. The two tasks differ in their
        // status but not in their due date or alarm, so the status decides which one is armed.
        store.addObserver(&arming);
        QVERIFY(armed(open));
        QVERIFY(!armed(done)); // a completed task never alerts

        // Tasks added later are armed as they come.
        const QVKCalendarTodoPtr later = task(QStringLiteral("later"));
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(at(2006, 4, 3));
        later->addReminder(reminder);
        store.addTodo(later);
        QVERIFY(armed(reminder));
        // arming is declared after the store that was read and is destroyed before it, so it must
        // be taken out while it still exists. The reminders are then disarmed so that none is left
        // for the next test.
        store.removeObserver(&arming);
        disarmAll(store.todoArray());
    }

    // The metadata files of tasks changed together are written by the batch once the store is,
    // each holding its task as it was saved; a later change waits for the next write.
    void metadataOfChangedTasksFollowsTheSave()
    {
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        const QVKCalendarTodoPtr a = task(QStringLiteral("a1"));
        const QVKCalendarTodoPtr b = task(QStringLiteral("b1"));
        const QVKCalendarTodoPtr c = task(QStringLiteral("c1"));
        for (const QVKCalendarTodoPtr &each : {a, b, c})
            store.addTodo(each);
        saveAndWrite(store);
        QVKTaskFileBatch *batch = QVKTaskFileBatch::sharedInstance();
        // The spy is made after the first save, so it does not count the end of that one.
        QSignalSpy finished(batch, &QVKTaskFileBatch::finished);
        a->setObjectForKey(QStringLiteral("a2"), kQVKSummaryProperty);
        b->setObjectForKey(QStringLiteral("b2"), kQVKSummaryProperty);
        c->setObjectForKey(QStringLiteral("c2"), kQVKSummaryProperty);
        store.reloadTodos({a, b, c});
        // Only the archive is saved here and the batch is not finished, so the changes to c and b
        // below may come while the writes of this save are still waiting.
        QVERIFY(store.saveToArchive());
        c->setObjectForKey(QStringLiteral("c3"), kQVKSummaryProperty); // after the save: not in its file
        store.reloadTodo(c);
        store.removeTodo(b);
        // The end signal alone is not enough, since those told of it may schedule more writes. The
        // loop goes on until the signal has come and nothing is pending.
        while (finished.isEmpty() || batch->pendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(metadataSummary(uidOf(a)), QStringLiteral("a2"));
        // b is already out of the store, but the archive just saved still holds it, so its file is
        // written and stays. The next save removes it.
        QCOMPARE(metadataSummary(uidOf(b)), QStringLiteral("b2"));
        QCOMPARE(metadataSummary(uidOf(c)), QStringLiteral("c2"));
        QVERIFY(marked());
        saveAndWrite(store);
        QCOMPARE(metadataSummary(uidOf(b)), QStringLiteral("none"));
        QCOMPARE(metadataSummary(uidOf(c)), QStringLiteral("c3"));
        QVERIFY(!marked());
    }

    // A start after a run that left the mark checks every file: one per task with its present
    // content, nothing else (a temporary, a file of a task gone), the mark then gone; a task
    // whose change the archive does not hold keeps its file until the next write.
    void aMarkedFolderIsCheckedWhole()
    {
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        const QVKCalendarTodoPtr kept = task(QStringLiteral("kept"));
        const QVKCalendarTodoPtr stale = task(QStringLiteral("stale"));
        const QVKCalendarTodoPtr missing = task(QStringLiteral("missing"));
        const QVKCalendarTodoPtr unsaved = task(QStringLiteral("unsaved"));
        for (const QVKCalendarTodoPtr &each : {kept, stale, missing, unsaved})
            store.addTodo(each);
        saveAndWrite(store);
        // This full check records four files, so that the quick check has a number to compare and
        // answers 0 before anything is disturbed.
        QVERIFY(checkMetadataFilesAndWrite(store));
        QCOMPARE(store.checkMetadataFiles(), 0u);
        // Kept to show later that a file whose content is right is left alone: writing it again
        // would change this time.
        const QDateTime keptWritten = QFileInfo(metadataFile(uidOf(kept))).lastModified();

        QVERIFY(QFile::remove(metadataFile(uidOf(missing))));
        // The store is not told of this change, so nothing is scheduled for it. The file can be
        // put right only by a check that compares contents.
        stale->setObjectForKey(QStringLiteral("renamed"), kQVKSummaryProperty); // as a kill before its file
        for (const QString &stray : {QStringLiteral("gone-task.cw7task"), QStringLiteral(".cwsave-abcdefghijkl")}) {
            QFile file(Paths::taskMetadataFolder() + u'/' + stray);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        unsaved->setObjectForKey(QStringLiteral("not saved yet"), kQVKSummaryProperty);
        store.reloadTodo(unsaved); // sets the mark
        // Three task files and gone-task make four, as many as recorded, so the numbers would look
        // right. With the mark set, the check answers with all four tasks instead.
        QVERIFY(marked());
        // A count alone would pass over all of this.
        QCOMPARE(store.checkMetadataFiles(), 4u);

        QVERIFY(checkMetadataFilesAndWrite(store));
        QCOMPARE(metadataSummary(uidOf(stale)), QStringLiteral("renamed"));
        QCOMPARE(metadataSummary(uidOf(missing)), QStringLiteral("missing"));
        // The check writes what the archive holds for this task, not the newer summary in memory,
        // which has to wait for the save.
        QCOMPARE(metadataSummary(uidOf(unsaved)), QStringLiteral("unsaved"));
        QCOMPARE(QFileInfo(metadataFile(uidOf(kept))).lastModified(), keptWritten); // not written again
        // A temporary is a write under way, or one a kill left, which the start removes.
        QStringList expected{QStringLiteral(".cwsave-abcdefghijkl")};
        for (const QVKCalendarTodoPtr &each : {kept, stale, missing, unsaved})
            expected << uidOf(each) + QStringLiteral(".cw7task");
        // Both lists are sorted in the same plain way, since the folder listing has an order of
        // its own.
        expected.sort();
        QStringList present = QDir(Paths::taskMetadataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        present.sort();
        QCOMPARE(present, expected);
        QVERIFY(marked()); // the unsaved change still waits
        saveAndWrite(store);
        QCOMPARE(metadataSummary(uidOf(unsaved)), QStringLiteral("not saved yet"));
        QVERIFY(!marked());
        QCOMPARE(store.checkMetadataFiles(), 0u);
    }

    void theMarkStaysWhileAWholeCheckIsOwed_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("after a restore's mark") << false;
        QTest::newRow("after a quit's dropped writes") << true;
    }

    // What a whole check owes is paid by a whole check alone: after a restore's mark, or files a
    // quit dropped unwritten, later saves whose own files are all written keep the mark.
    void theMarkStaysWhileAWholeCheckIsOwed()
    {
        QFETCH(bool, quit);
        QVKTaskFileBatch *batch = QVKTaskFileBatch::sharedInstance();
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        QList<QVKCalendarTodoPtr> todos;
        for (int i = 0; i < 20; ++i)
            todos.append(task(QStringLiteral("Task %1").arg(i)));
        // The first save writes all twenty files and ends without a mark, so the mark seen later
        // comes from the branch taken below.
        store.addTodos(todos);
        saveAndWrite(store);
        QVERIFY(!marked());

        if (quit) {
            // Every writer held until the quit has dropped what waits (then only the held
            // writes are pending), so that the metadata files are dropped, none written.
            std::atomic<int> held = 0;
            // A held write ends only when saved is true and no more writes are pending than are
            // held. With four held and twenty files waiting, 24 > 4 keeps them in place; once the
            // quit has dropped the twenty, 4 > 4 is false and they end.
            std::atomic<bool> saved = false;
            const auto hold = [batch, &held, &saved] {
                ++held;
                while (!saved.load() || batch->pendingCount() > held.load())
                    QThread::yieldCurrentThread();
            };
            // Each gets a path of its own, because scheduling the same path again would replace
            // the earlier write.
            for (int i = 0; i < 4; ++i)
                batch->schedule(QDir::home().filePath(QStringLiteral("held-%1").arg(i)), hold, QVKTaskFileBatch::Lifetime::ThisRun);
            // The held writes refer to variables on this stack. The guard is made after those
            // variables and so runs before they are destroyed.
            const auto letGo = qScopeGuard([batch, &saved] { // also when a check below fails
                saved = true;
                batch->cancelAll();
            });
            for (const QVKCalendarTodoPtr &todo : std::as_const(todos))
                todo->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
            store.reloadTodos(todos);
            QVERIFY(store.saveToArchive());
            saved = true;
            // Invoked through the meta-object, the signal runs what is connected to it directly in
            // this thread, and the application goes on running.
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
            QCOMPARE(batch->pendingCount(), 0);
        } else {
            QVERIFY(store.setMetadataUnchecked());
        }
        QVERIFY(marked());
        // An ordinary change with an ordinary save. Its own file is written, as the next check
        // shows, but that says nothing about the other files, so the mark must stay.
        todos.first()->setObjectForKey(QStringLiteral("later"), kQVKSummaryProperty);
        store.reloadTodo(todos.first());
        saveAndWrite(store);
        QCOMPARE(metadataSummary(uidOf(todos.first())), QStringLiteral("later"));
        QVERIFY(marked());

        QVERIFY(checkMetadataFilesAndWrite(store));
        QVERIFY(!marked());
        if (quit) {
            // These are the files the quit dropped. The later save concerned the first task alone,
            // so the rest can have been brought up to date only by the whole check.
            for (const QVKCalendarTodoPtr &todo : std::as_const(todos))
                QCOMPARE(PropertyList::readDictionary(metadataFile(uidOf(todo))).value().value(kQVKStatusProperty).toString(),
                         QStringLiteral("METADATA_STATUS_COMPLETED"));
        }
    }

    // The check reads on a pool of the program's own, never on Qt's global one, whose threads
    // the raster painter waits for (a single one on one core): held while a read waits.
    void theCheckLeavesThePaintersPoolFree()
    {
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        const QVKCalendarTodoPtr one = task(QStringLiteral("one"));
        store.addTodo(one);
        saveAndWrite(store);
        // With the mark set the check reads the files and does not just count them, so it will
        // open the one that is held.
        QVERIFY(store.setMetadataUnchecked());
        QVERIFY(QFile::remove(metadataFile(uidOf(one))));
        HeldFile held(metadataFile(uidOf(one)));
        QVERIFY(held.made());
        bool checked = false;
        // The call returns before the check is over, and the callback tells of its end. It writes
        // to a local variable, so the test must wait for it before leaving.
        store.createLackingMetadataFiles([&] { checked = true; });
        // The pool is looked at only once a read is known to be stuck. Earlier, an idle pool would
        // prove nothing, since the check might not have begun.
        QTRY_VERIFY(held.readerWaiting());
        // The painter may borrow the pool for a moment; a read held there would keep it busy.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(WaitCeilingMs / 6));
        QVERIFY(held.release("stale"));
        QTRY_VERIFY(checked);
    }

    // Scheduled again while its older content waits for a writer or is being written, a file
    // gets its newest content; whoever shows a file finishes its pending write at once.
    void writesLandNewestLast()
    {
        QVKTaskFileBatch *batch = QVKTaskFileBatch::sharedInstance();
        const QString folder = QDir::home().filePath(QStringLiteral("written"));
        QVERIFY(QDir().mkpath(folder));
        const auto writing = [](const QString &path, const QByteArray &bytes) {
            return [path, bytes] {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    file.write(bytes);
            };
        };
        const auto text = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
        };

        QStringList paths;
        // With 400 files, many are likely still to be waiting or in hand when the second round is
        // scheduled, which is the case this test is after.
        for (int i = 0; i < 400; ++i) {
            paths.append(folder + QStringLiteral("/file%1").arg(i));
            batch->schedule(paths.last(), writing(paths.last(), "first"), QVKTaskFileBatch::Lifetime::ThisRun);
        }
        QSignalSpy finished(batch, &QVKTaskFileBatch::finished);
        for (const QString &path : std::as_const(paths))
            batch->schedule(path, writing(path, "second"), QVKTaskFileBatch::Lifetime::ThisRun);
        const QString shown = paths.last();
        // The last file scheduled would otherwise tend to come late. finish must bring its newest
        // content to disk before it returns, whatever the other files are doing.
        batch->finish(shown);
        QCOMPARE(text(shown), QByteArray("second"));
        QVERIFY(finished.wait(WaitCeilingMs));
        QCOMPARE(batch->pendingCount(), 0);
        for (const QString &path : std::as_const(paths))
            QCOMPARE(text(path), QByteArray("second"));
    }

    // Those told of the end may schedule more (the metadata's sync), which a writer can end
    // before its own settle has run: finishAll returns only once they have been told of that
    // end too, so that what they do then (the mark's removal) is done.
    void finishAllReturnsOnceTheEndIsTold()
    {
        QVKTaskFileBatch *batch = QVKTaskFileBatch::sharedInstance();
        const QString folder = QDir::home().filePath(QStringLiteral("told"));
        QSemaphore written;
        int told = 0;
        // The connection ends when this object is destroyed. Tied to the batch alone it would live
        // on into later tests and refer to variables that are gone.
        QObject receiver;
        connect(batch, &QVKTaskFileBatch::finished, &receiver, [&] {
            // Only the first telling schedules another write. Without this each end would lead to
            // one more and finishAll would not come to an end.
            if (++told > 1)
                return;
            batch->schedule(folder + QStringLiteral("/after"), [&written] { written.release(); },
                            QVKTaskFileBatch::Lifetime::ThisRun);
            // A writer ends it while the finishing thread is still here.
            written.acquire();
            // The semaphore shows that the write has run, but it may still be counted as pending.
            // Waiting for 0 makes sure that the batch is empty again while the first telling is
            // still under way.
            while (batch->pendingCount() > 0)
                QThread::yieldCurrentThread();
        });
        batch->schedule(folder + QStringLiteral("/first"), [] {}, QVKTaskFileBatch::Lifetime::ThisRun);
        batch->finishAll();
        // One telling for "first" and one for "after". A count of 1 would mean that finishAll had
        // returned before the second end was told.
        QCOMPARE(told, 2);
        QCOMPARE(batch->pendingCount(), 0);
    }

    // Many tasks in and out at once: each is indexed (and then unindexed) as one at a time
    // would be, one given twice or already placed is passed over, observers are told once, and
    // the metadata files follow through the batch.
    void manyTasksInAndOutAtOnce()
    {
        // Keeps one number for each call, so a single entry of 2 means one call with two tasks,
        // while two calls would give two entries.
        struct Told : QVKCalendarTodoManagerObserver
        {
            QList<qsizetype> added, removed;
            void todosAdded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos) override { added.append(todos.size()); }
            void todosRemoved(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos) override
            {
                removed.append(todos.size());
            }
        } told;
        QVKCalendarTodoManager store;
        store.setMustCreateMetadata(true);
        const QVKCalendarTodoPtr placed = task(QStringLiteral("placed"), {{kQVKContactIdProperty, QStringList{"p1"}}});
        store.addTodo(placed);
        store.addObserver(&told);
        const QVKCalendarTodoPtr a = task(QStringLiteral("a"), {{kQVKContactIdProperty, QStringList{"p1"}}, {kQVKDueProperty, at(2006, 4, 2)}});
        const QVKCalendarTodoPtr b = task(QStringLiteral("b"), {{kQVKContactIdProperty, QStringList{"p2"}}});
        // Four entries, two of them new: placed is already in the store, and the second a repeats
        // the first. The order of the list is placed, a, b.
        store.addTodos({a, placed, b, a});
        QCOMPARE(told.added, QList<qsizetype>{2});
        QCOMPARE(summaries(store.todoArray()), (QStringList{"placed", "a", "b"}));
        QCOMPARE(summaries(store.findTodoWithContactsId({"p1"})), (QStringList{"placed", "a"}));
        QCOMPARE(store.findTodoWithId(uidOf(b)), b);
        saveAndWrite(store);
        QCOMPARE(metadataFiles().size(), 3);

        // Again two of the four count. The stranger is not in the store, and a has already gone
        // when it comes up the second time.
        store.removeTodos({a, task(QStringLiteral("stranger")), placed, a});
        QCOMPARE(told.removed, QList<qsizetype>{2});
        QCOMPARE(summaries(store.todoArray()), QStringList{"b"});
        // placed and a were the two tasks under p1, and a was the one due on 2 April, so both
        // answers must now be empty.
        QVERIFY(store.findTodoWithContactsId({"p1"}).isEmpty());
        QVERIFY(store.findTodoWithDatePropertyAndValue(kQVKDueProperty, QStringLiteral("20060402")).isEmpty());
        QVERIFY(!store.findTodoWithId(uidOf(a)));
        QVERIFY(!store.containsTodo(placed));
        saveAndWrite(store);
        QCOMPARE(metadataFiles(), QStringList{uidOf(b) + QStringLiteral(".cw7task")});
        store.removeObserver(&told);
    }

    // The pages of thousands of tasks changed at once are dropped by the writers, with no one
    // asking and nothing rendered; each is made again, as the task is now, when it is shown.
    void changedPagesAreDroppedAndMadeWhenShown()
    {
        QVKCalendarTodoManager store;
        QVKTodoPageWriter pages;
        store.addObserver(&pages);
        const auto uninstall = qScopeGuard([&] { store.removeObserver(&pages); });
        QList<QVKCalendarTodoPtr> todos;
        for (int i = 0; i < 2000; ++i)
            todos.append(task(QStringLiteral("Task %1").arg(i)));
        store.addTodos(todos);
        // Finishes whatever adding the tasks has scheduled, so that no late write drops the pages
        // made in the next loop.
        QVKTaskFileBatch::sharedInstance()->finishAll();
        for (const QVKCalendarTodoPtr &todo : std::as_const(todos))
            QVERIFY(QVKTodoDisplayPage::creationOfHtmlDisplay(*todo, QVKTodoDisplayPage::Ordinary));
        for (const QVKCalendarTodoPtr &todo : std::as_const(todos))
            todo->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        QSignalSpy finished(QVKTaskFileBatch::sharedInstance(), &QVKTaskFileBatch::finished);
        store.reloadTodos(todos);
        QVERIFY(finished.wait(WaitCeilingMs));
        // The pages must be gone and not made again: nothing has asked to see one yet.
        for (const QVKCalendarTodoPtr &todo : std::as_const(todos))
            QVERIFY(!QFileInfo::exists(QVKTodoPageCache::displayPagePath(*todo, QVKTodoDisplayPage::Ordinary)));
        const Expected<QUrl> shown = QVKTodoPageCache::shownPageURL(*todos.first(), QVKTodoDisplayPage::Ordinary);
        QVERIFY(shown);
        QFile page(shown.value().toLocalFile());
        QVERIFY(page.open(QIODevice::ReadOnly));
        // Comparing with freshly made text shows that the page holds the completed status and is
        // not the one written before the change.
        QCOMPARE(page.readAll(), QVKTodoDisplayPage::html(*todos.first(), QVKTodoDisplayPage::Ordinary).toUtf8());
    }

    // The quit waits for no file that follows the tasks: what is pending is dropped, the mark
    // stays, and the next start's check writes the metadata as the tasks are.
    void quitLeavesThePendingFilesToTheNextStart()
    {
        // Kept outside the block so that the tasks outlive the first store. Their UIDs name the
        // files to look at after the next start.
        QList<QVKCalendarTodoPtr> todos;
        {
            QVKCalendarTodoManager store;
            store.setMustCreateMetadata(true);
            for (int i = 0; i < 500; ++i)
                todos.append(task(QStringLiteral("Task %1").arg(i)));
            store.addTodos(todos);
            saveAndWrite(store);
            for (const QVKCalendarTodoPtr &todo : std::as_const(todos))
                todo->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
            store.reloadTodos(todos);
            // The archive now has every task completed, while the files from the save before say
            // uncompleted. The quit comes before the batch is waited for.
            QVERIFY(store.saveToArchive());
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
            QCOMPARE(QVKTaskFileBatch::sharedInstance()->pendingCount(), 0);
            QVERIFY(marked());
        }
        // The same path that saveAndWrite gave the first store. What is read here is new task
        // objects with the saved UIDs, so the file names match those of the old ones.
        const Expected<QVKCalendarTodoManager::Ptr> read =
            QVKCalendarTodoManager::initWithArchiveFile(QDir::home().filePath(QStringLiteral("Tasks.data")));
        QVERIFY(read);
        QVKCalendarTodoManager &next = *read.value();
        // The setting was made on the first store and is set again on this one.
        next.setMustCreateMetadata(true);
        QVERIFY(next.checkMetadataFiles() > 0);
        QVERIFY(checkMetadataFilesAndWrite(next));
        QVERIFY(!marked());
        for (const QVKCalendarTodoPtr &todo : std::as_const(todos))
            QCOMPARE(PropertyList::readDictionary(metadataFile(uidOf(todo))).value().value(kQVKStatusProperty).toString(),
                     QStringLiteral("METADATA_STATUS_COMPLETED"));
    }

    void readStoreWritesNoPageUntilThePageObserverIsInstalled()
    {
        QDir(QVKTodoPageCache::cacheFolder()).removeRecursively();
        QVKCalendarTodoManager store;
        const QVKCalendarTodoPtr first = task(QStringLiteral("first"));
        store.addTodo(first);
        QVERIFY(!QFileInfo::exists(QVKTodoPageCache::cacheFolder()));

        QVKTodoPageWriter pages;
        // Installing the observer is what makes the cache folder; the task added before it had
        // left no trace on disk.
        store.addObserver(&pages);
        QVERIFY(QFileInfo(QVKTodoPageCache::cacheFolder()).isDir());
        const QVKCalendarTodoPtr second = task(QStringLiteral("second"));
        store.addTodo(second);
        const QString page = QVKTodoPageCache::displayPagePath(*second, QVKTodoDisplayPage::Ordinary);
        QCOMPARE(QVKTodoPageCache::todoURL(*second).toLocalFile(), page);
        QVERIFY(QFileInfo(page).isFile());
        // The page of a change is dropped by the batch; a view that shows it first finishes that,
        // then makes the page as the task is now.
        second->setObjectForKey(QStringLiteral("renamed"), kQVKSummaryProperty);
        store.reloadTodo(second);
        const auto pageText = [&page] {
            QFile file(page);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // The old page may still be there or may already have been dropped, in which case the text
        // is empty. Either way the new summary must not appear before someone asks for the page.
        QVERIFY(!pageText().contains(QStringLiteral("renamed")));
        QCOMPARE(QVKTodoPageCache::todoURL(*second).toLocalFile(), page);
        QVERIFY(pageText().contains(QStringLiteral("renamed")));
        QCOMPARE(QVKTaskFileBatch::sharedInstance()->pendingCount(), 0);
        store.removeObserver(&pages);
    }

    void readStoreWritesNoMetadataUntilTheMetadataObserverIsInstalled()
    {
        QDir folder(Paths::taskMetadataFolder());
        for (const QString &name : folder.entryList(QDir::Files))
            folder.remove(name);
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithVCalStringRepresentation(
            QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                           "BEGIN:VTODO\r\nUID:one\r\nSUMMARY:One\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"));
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QVERIFY(metadataFiles().isEmpty());
        QVKCalendarTodoManager &store = *read.value();
        store.setMustCreateMetadata(true);
        QVERIFY(metadataFiles().isEmpty()); // the files of tasks read are the checker's business
        const QVKCalendarTodoPtr added = task(QStringLiteral("added"));
        store.addTodo(added);
        saveAndWrite(store);
        // One file, for the added task. The task "one" that was read is in the saved archive too,
        // but the store was not told of a change to it.
        QCOMPARE(metadataFiles().size(), 1);
        store.removeTodo(added);
        saveAndWrite(store);
        QVERIFY(metadataFiles().isEmpty());
    }

    void remindersLeaveTheScheduler()
    {
        FakeClock clock(at(2006, 4, 1));
        QVKCalendarTodoManager store;
        const QVKCalendarTodoPtr todo = task(QStringLiteral("A"));
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(at(2006, 4, 2));
        todo->addReminder(reminder);
        store.addTodo(todo);
        // Armed by hand, because no arming observer is installed on this store and adding the task
        // alone does not do it.
        QVKCalendarReminderManager::sharedInstance()->addReminder(reminder);
        QVERIFY(armed(reminder));
        store.removeRemindersFromTasks();
        QVERIFY(!armed(reminder));
        // The reminder leaves the scheduler but stays on its task, so nothing of the user's data
        // is lost.
        QCOMPARE(todo->reminders().size(), 1);
    }

    void localTimeZone()
    {
        icaltimezone *zone = QVKCalendarTodoManager::localtimezone();
        // Checked first, since the next line reads the location through this pointer. The location
        // is the plain zone name, such as Europe/Paris.
        QVERIFY(zone);
        QCOMPARE(QString::fromUtf8(icaltimezone_get_location(zone)), QStringLiteral("Europe/Paris"));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the code moc makes for it has to be
// included here, after the class.
CW_TEST_MAIN(TestQVKCalendarTodoManager)
#include "tst_QVKCalendarTodoManager.moc"
