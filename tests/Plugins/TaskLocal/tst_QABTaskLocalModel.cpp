/*
 * Runs the shared task model against real files and checks what ends up in its store, in the
 * archive, the calendar file and the metadata files, and in a journal of calls to two fakes. One
 * model instance lives through the whole run, so init() waits for its saves, clears the journal
 * and empties the folders before a case. Saves finish in the background: a case calls
 * saveDataSource(), then waitForSaves() or writeSavedTaskFiles(), before it reads the disk. Fakes
 * for the source list, the iPod, the address book and the contact names are installed by address
 * and must be taken out before they are destroyed.
 */
#include "TaskFakes.h"

#include "FakeClock.h"
#include "LogCapture.h"
#include "TaskFileWaits.h"
#include "TestMain.h"

#include "Contracts/Contacts.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskCompletion.h"
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKContactDirectory.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTaskMetadataFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QMessageBox>
#include <QTimeZone>

#include <atomic>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The result is in the machine's time zone, whereas day() gives UTC. QDateTime compares moments,
// so outside UTC local(2026, 6, 15) and day(2026, 6, 15) are not equal.
QDateTime local(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// A day of the address book: midnight UTC.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc());
}

// Builds a fresh task whose summary follows from its uid, so "one" is called "Task one". Without
// contacts the property is left unset instead of being set to an empty list.
QVKCalendarTodoPtr task(const QString &uid, const QStringList &contacts = {})
{
    auto todo = std::make_shared<QVKCalendarTodo>();
    todo->setObjectForKey(uid, kQVKUIDProperty);
    todo->setObjectForKey(QStringLiteral("Task ") + uid, kQVKSummaryProperty);
    if (!contacts.isEmpty())
        todo->setObjectForKey(contacts, kQVKContactIdProperty);
    return todo;
}

// Writes the tasks as an archive or, by the extension, as calendar text.
void writeStore(const QString &path, const QList<QVKCalendarTodoPtr> &tasks)
{
    // By default a failed QVERIFY returns from this helper alone: the test counts as failed, but
    // the calling case carries on with its next line.
    if (path.endsWith(QLatin1String(".ics"))) {
        QVERIFY(QVKCalendarTodoManager::saveToIcsFile(path, tasks).ok());
        return;
    }
    // A store of its own does the writing, so the model's store is not involved. saveToArchive()
    // takes no path, hence the path has to be set first.
    QVKCalendarTodoManager store;
    for (const QVKCalendarTodoPtr &todo : tasks)
        store.addTodo(todo);
    store.setArchivePath(path);
    QVERIFY(store.saveToArchive().ok());
}

QByteArray contents(const QString &path)
{
    // A file that does not open and an empty file both give an empty array, so a comparison proves
    // something when the expected bytes are not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order of the store, so the comparisons made with it check order as well as content. A
// null store gives an empty list.
QStringList uids(const QVKCalendarTodoManager *store)
{
    QStringList found;
    if (store) {
        for (const QVKCalendarTodoPtr &todo : store->todoArray())
            found << todo->objectForKey(kQVKUIDProperty).toString();
    }
    return found;
}

QMessageBox *openAlert()
{
    // Hidden boxes are passed over, and closeAlerts() relies on that to reach its end.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

void closeAlerts()
{
    // The box is hidden first because deleteLater() merely posts its deletion; a box still visible
    // would be found again and the loop would not end. With two alerts open, two turns hide them
    // and the third search returns null.
    while (QMessageBox *box = openAlert()) {
        box->hide();
        box->deleteLater();
    }
    // Deferred deletions otherwise wait for control to return to an event loop. Sending them here
    // destroys the boxes before the next case starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The address book's answer, which the test sets; the tasks' archive waits for it.
class FakeBook : public QObject, public AddressBookCommit
{
public:
    // Atomic, so that a case may switch it while a save reads it from another thread.
    std::atomic<bool> fails = false;

    Status commitAddressBook() override
    {
        return fails ? Status::failure(QStringLiteral("the disk is full")) : Status::success();
    }
};

// Names one person, under its full id and its bare one.
class RenamableDirectory : public QVKContactDirectory
{
public:
    // Assigning to this is the rename: both forms of the id read it at the moment of the call, so
    // the new name shows under either. Other ids have no name.
    QString name = QStringLiteral("Ann Lee");

    std::optional<QString> displayName(const QString &uniqueId) const override
    {
        return uniqueId == QLatin1String("p1") || uniqueId == QLatin1String("p1:ABPerson") ? std::optional<QString>(name)
                                                                                            : std::nullopt;
    }
    std::optional<QString> nameWithOrganization(const QString &uniqueId) const override { return displayName(uniqueId); }
};

// A value of the task's metadata file, as written; "none" without a file.
QVariant metadataValue(const QVKCalendarTodoPtr &todo, const QString &key)
{
    // The path is worked out from the task itself, so the caller needs no file name. A file that
    // cannot be read gives "none" too, whereas a file that lacks the key gives an invalid value;
    // the two cases stay distinct.
    const Expected<QVariantMap> file =
        PropertyList::readDictionary(QVKTaskMetadataFiles::metadataPath(*todo, Paths::taskMetadataFolder()));
    return file ? file.value().value(key) : QVariant(QStringLiteral("none"));
}

// Nothing of an earlier case pending, dropped or marked: the metadata files start in order.
void settleMetadata()
{
    // The batch is shared by the whole run, so its state would carry over. Finishing comes first:
    // whatever it leaves behind, be it a dropped write or a mark, is then cleared by the two steps
    // after it.
    QVKTaskFileBatch::sharedInstance()->finishAll();
    QVKTaskFileBatch::sharedInstance()->forgetDroppedWrites();
    QFile::remove(QVKTaskMetadataFiles::markPath());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows of its namesake. init() and cleanup() run around each row too. Moving a case
// changes what the shared model has been through before it.
class tst_QABTaskLocalModel : public QObject
{
    Q_OBJECT

    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    // The name given here is the prefix of the fake's journal entries, as in
    // "QABTaskPluginController.reloadTaskPluginNode(1)". Both fakes are members so that they last
    // from initTestCase() to cleanupTestCase().
    FakeTaskService sourceList{QStringLiteral("QABTaskPluginController")};
    FakeTaskService ipod{QStringLiteral("QABIpodModel")};
    QVKReminderArming arming;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        // One fake type is registered under two interfaces, as the source list and as the mirror.
        // The registry gets the addresses of members, so cleanupTestCase() has to unregister them
        // while this object still exists.
        ClassRegistry::registerObject<FakeTaskService, TaskSourceList>(ClassName::QABTaskPluginController, &sourceList);
        ClassRegistry::registerObject<FakeTaskService, TaskMirror>(ClassName::QABIpodModel, &ipod);
        model->setStoreObservers({&arming});
    }

    void init()
    {
        model->waitForSaves(); // nothing of the case before lands in this one
        journal().clear();
        // saveChain() turns this on. Left set, it would make the saves of later cases write the
        // calendar copy as well.
        defaults()->removeObjectForKey(QStringLiteral("TaskSync"));
        // Removes the files but not the tasks in the model's memory. That is why cases first load
        // a file, or count against a size taken beforehand. The data folder is made again because
        // the cases write into it directly; the folder of the calendar copy is left absent, so
        // saveChain() can tell whether a save made the copy.
        QDir(Paths::dataFolder()).removeRecursively();
        QDir(QABTaskLocalModel::calendarCopyFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
    }

    // Runs after a failed case too, so an alert left open there is not found by openAlert() in the
    // next one.
    void cleanup() { closeAlerts(); }

    void cleanupTestCase()
    {
        // The model holds the address of a member of this object and is a shared instance that may
        // outlast it, so the list is emptied here.
        model->setStoreObservers({});
        ClassRegistry::unregisterClass(ClassName::QABTaskPluginController);
        ClassRegistry::unregisterClass(ClassName::QABIpodModel);
    }

    // First of the cases, so that nothing has been saved in this run: a stop left the calendar
    // file older than the archive, and a quit without a change writes it again from the store.
    void aQuitRewritesACalendarFileOlderThanTheArchive()
    {
        const QString archive = Paths::dataFile("CardwellTodo.data");
        const QString calendar = Paths::dataFile("CardwellTodo.ics");
        // The calendar text lacks the second task, so its reappearance below shows that the file
        // was written again from the store.
        writeStore(calendar, {task("before")});
        writeStore(archive, {task("before"), task("after")});
        QFile older(calendar);
        QVERIFY(older.open(QIODevice::ReadWrite));
        // The times are set apart by hand, since two files written in quick succession may carry
        // the same time. The calendar file ends up 60 seconds older than the archive. ReadWrite
        // opens it without truncating it, which keeps the stale content in place.
        QVERIFY(older.setFileTime(QFileInfo(archive).lastModified().addSecs(-60), QFileDevice::FileModificationTime));
        older.close();
        QVERIFY(model->loadTodoManagerWithContentsOfFile(archive));

        // Nothing was changed after the load, so the difference in age is what gives the quit a
        // reason to write.
        model->saveAtQuit();
        const Expected<QVKCalendarTodoManager::Ptr> written = QVKCalendarTodoManager::initWithContentsOfFile(calendar);
        QVERIFY(written.ok());
        QCOMPARE(uids(written.value().get()), (QStringList{"before", "after"}));
        // Equal times are accepted, because a file system may record both at the same tick.
        QVERIFY(QFileInfo(calendar).lastModified() >= QFileInfo(archive).lastModified());
    }

    // The calendar forms are read as text, anything else as an archive; the other path follows.
    void loadingByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icsPath");
        QTest::addColumn<QString>("archivePath");
        // Reading either the .data or the .ics file leads to the same pair of paths, with the
        // extension swapped for the other one. A .vcs file has no such partner: both paths stay on
        // the file that was read.
        QTest::newRow("archive") << "CardwellTodo.data" << "CardwellTodo.ics" << "CardwellTodo.data";
        QTest::newRow("calendar") << "CardwellTodo.ics" << "CardwellTodo.ics" << "CardwellTodo.data";
        QTest::newRow("vCalendar keeps the path read") << "CardwellTodo.vcs" << "CardwellTodo.vcs" << "CardwellTodo.vcs";
    }

    void loadingByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, icsPath);
        QFETCH(QString, archivePath);
        const QString path = Paths::dataFile(name);
        // writeStore() writes calendar text for .ics alone and would put an archive under this
        // name, so the vCalendar text is spelled out by hand. Its X-CONTACT-ID line carries the
        // link that the search for p1 has to find below.
        if (name.endsWith(QLatin1String(".vcs"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nUID:a\r\nSUMMARY:Old\r\n"
                       "X-CONTACT-ID:p1\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        } else {
            writeStore(path, {task(QStringLiteral("a"), {QStringLiteral("p1")})});
        }
        QVERIFY(model->loadTodoManagerWithContentsOfFile(path));
        QCOMPARE(uids(model->todoManager()), QStringList{"a"});
        // Every route keeps the task's contact links.
        QCOMPARE(model->todoManager()->findTodoWithContactsId({QStringLiteral("p1")}).size(), 1);
        QCOMPARE(model->todoManager()->icsPath(), Paths::dataFile(icsPath));
        QCOMPARE(model->todoManager()->archivePath(), Paths::dataFile(archivePath));
        QVERIFY(model->todoManager()->mustCreateMetadata());
        // The count in the node's data is compared as text, "1", not as a number.
        QCOMPARE(model->pluginTaskNode()->nodeData().value("Number").toString(), QString("1"));
    }

    // A file that does not read leaves the store as it was, and the file as it was.
    void unreadableFileKeepsTheStore()
    {
        // A good store is loaded first, so that there is something the failing load could lose.
        writeStore(Paths::dataFile("CardwellTodo.data"), {task("kept")});
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));
        const QString broken = Paths::dataFile("broken.data");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an archive");
        file.close();
        // Set up ahead of the call, since it has to be listening when the message is logged.
        LogCapture log;
        QVERIFY(!model->loadTodoManagerWithContentsOfFile(broken));
        QVERIFY(log.contains(QStringLiteral("QABTaskLocalModel: cannot read the tasks of")));
        QCOMPARE(uids(model->todoManager()), QStringList{"kept"});
        QCOMPARE(contents(broken), QByteArray("not an archive"));
    }

    // Reminders of open tasks are armed once the file is accepted; a store replaced stops alerting.
    void remindersFollowTheStoreRead()
    {
        // With the clock held at 1 January 2026 the February alarms lie ahead, whatever the real
        // date is when the test runs.
        FakeClock clock(local(2026, 1, 1));
        auto open = task("open");
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(local(2026, 2, 1, 9));
        open->addReminder(reminder);
        // Has the same alarm time as the open task and differs by its status, so a missing timer
        // can be put down to completion and not to the date.
        auto done = task("done");
        auto doneReminder = std::make_shared<QVKCalendarReminder>();
        doneReminder->setRunTimeCalendarDate(local(2026, 2, 1, 9));
        done->addReminder(doneReminder);
        // setObjectForKey() takes the value first: the constant is the value of the status here,
        // not the key under which the completion date is kept.
        done->setObjectForKey(kQVKCompletedProperty, kQVKStatusProperty);
        writeStore(Paths::dataFile("a.data"), {open, done});
        writeStore(Paths::dataFile("b.data"), {});

        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("a.data")));
        QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
        // The load makes reminder objects of its own from the file. They are looked up by UID,
        // which the archive preserves, and not by the pointers made above.
        QVERIFY(scheduler->timerForReminderUID(reminder->reminderUID()));
        QVERIFY(!scheduler->timerForReminderUID(doneReminder->reminderUID()));
        // b.data holds no tasks, so a timer still running after this load could come only from the
        // store that was replaced.
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("b.data")));
        QVERIFY(!scheduler->timerForReminderUID(reminder->reminderUID()));
    }

    void setPathMakesAnEmptyStoreThatTheFirstSaveWrites()
    {
        // A missing file counts as a successful load. It leaves an empty store, without tasks of
        // the case before.
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data"))); // missing: empty
        model->setPathForTodoManager(Paths::dataFile("CardwellTodo.ics"));
        QCOMPARE(model->todoManager()->archivePath(), Paths::dataFile("CardwellTodo.data"));
        // Setting the path works out the archive's name but writes nothing; the file appears with
        // the save below.
        QVERIFY(!QFile::exists(Paths::dataFile("CardwellTodo.data")));
        model->saveDataSource();
        model->waitForSaves();
        QVERIFY(QFile::exists(Paths::dataFile("CardwellTodo.data")));
    }

    // The save: archive, node count, the source list, the calendar copy when asked, the iPod.
    // The copy is our own file: a second save rewrites it with the new tasks.
    void saveChain_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("TaskSync off") << false;
        QTest::newRow("TaskSync on") << true;
    }

    void saveChain()
    {
        QFETCH(bool, sync);
        defaults()->setBoolForKey(sync, QStringLiteral("TaskSync"));
        // This text comes back as the Title in the copy's Info.plist, checked at the end of the
        // case.
        defaults()->setObjectForKey(QStringLiteral("Work"), QStringLiteral("TaskSyncCalendar"));
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));
        model->setPathForTodoManager(Paths::dataFile("CardwellTodo.ics"));
        model->todoManager()->addTodo(task("one"));
        model->saveDataSource();
        // The second task is added without waiting for the first save, so the two saves may
        // overlap. The journal must still show the counts 1 and 2 in order, and the files must end
        // with both tasks.
        model->todoManager()->addTodo(task("two"));
        model->saveDataSource();
        model->waitForSaves();

        // The number in brackets is the node's count when the source list was told. Both saves
        // tell the source list first and the iPod after it.
        QCOMPARE(journal(), (QStringList{"QABTaskPluginController.reloadTaskPluginNode(1)", "QABIpodModel.updateTasks",
                                         "QABTaskPluginController.reloadTaskPluginNode(2)", "QABIpodModel.updateTasks"}));
        const Expected<QVKCalendarTodoManager::Ptr> archive =
            QVKCalendarTodoManager::initWithArchiveFile(Paths::dataFile("CardwellTodo.data"));
        QVERIFY(archive.ok());
        QCOMPARE(uids(archive.value().get()), (QStringList{"one", "two"}));
        // The copy must exist when TaskSync is on and must be absent when it is off; the rest of
        // the case applies to the first row of these alone.
        QCOMPARE(QFile::exists(QABTaskLocalModel::calendarCopyPath()), sync);
        if (!sync)
            return;
        const Expected<QVKCalendarTodoManager::Ptr> copy =
            QVKCalendarTodoManager::initWithContentsOfFile(QABTaskLocalModel::calendarCopyPath());
        QVERIFY(copy.ok());
        QCOMPARE(uids(copy.value().get()), (QStringList{"one", "two"}));
        const Expected<QVariantMap> info =
            PropertyList::readDictionary(QABTaskLocalModel::calendarCopyFolder() + QStringLiteral("/Info.plist"));
        QVERIFY(info.ok());
        QCOMPARE(info.value(), (QVariantMap{{"Key", "com_cobalt_wren_cardwell"},
                                            {"Title", "Work"},
                                            {"Type", "com.apple.ical.sources.naivereadwrite"}}));
    }

    void restore()
    {
        writeStore(Paths::dataFile("CardwellTodo.data"), {task("current")});
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));
        // The backup lies outside the data folder under the same file name. The paths checked
        // below therefore show that a restore takes the tasks and not the location.
        QTemporaryDir package;
        const QString backup = package.filePath("CardwellTodo.data");
        writeStore(backup, {task("restored-1"), task("restored-2")});

        model->restoreFromFile(backup);
        // Checked without waitForSaves(): by the time restoreFromFile() returns, the save has to
        // be over.
        QVERIFY(!model->isSaving()); // ends with the store on the disk
        QCOMPARE(uids(model->todoManager()), (QStringList{"restored-1", "restored-2"}));
        QCOMPARE(model->todoManager()->archivePath(), Paths::dataFile("CardwellTodo.data"));
        QCOMPARE(model->todoManager()->icsPath(), Paths::dataFile("CardwellTodo.ics"));
        const Expected<QVKCalendarTodoManager::Ptr> saved =
            QVKCalendarTodoManager::initWithArchiveFile(Paths::dataFile("CardwellTodo.data"));
        QVERIFY(saved.ok());
        QCOMPARE(uids(saved.value().get()), (QStringList{"restored-1", "restored-2"}));
        // The first entry already carries the count of 2, so the source list was not told of the
        // single old task along the way.
        QCOMPARE(journal().first(), QString("QABTaskPluginController.reloadTaskPluginNode(2)"));
        QVERIFY(!openAlert());
    }

    void restoreOfAnUnreadableBackupKeepsEverything()
    {
        writeStore(Paths::dataFile("CardwellTodo.data"), {task("current")});
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));
        model->setPathForTodoManager(Paths::dataFile("CardwellTodo.ics"));
        // The exact bytes are kept, because a rewrite with the same tasks would also count as
        // touching the archive.
        const QByteArray before = contents(Paths::dataFile("CardwellTodo.data"));
        QTemporaryDir package;
        const QString backup = package.filePath("CardwellTodo.data");
        QFile file(backup);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("CWAR and then nothing sensible");
        file.close();

        LogCapture log;
        model->restoreFromFile(backup);
        QCOMPARE(uids(model->todoManager()), QStringList{"current"});
        QCOMPARE(contents(Paths::dataFile("CardwellTodo.data")), before);
        // An empty journal shows that the failed restore did not go on to a save, which would have
        // told the source list and the iPod.
        QVERIFY(journal().isEmpty());
        QVERIFY(log.contains(QStringLiteral("QABTaskLocalModel: cannot read the tasks of")));
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        // One of the two is enough: the words in the main text, or the file name in the
        // informative text.
        QVERIFY(alert->text().contains(QLatin1String("Restoring Tasks")) ||
                alert->informativeText().contains(QLatin1String("CardwellTodo.data")));
    }

    // Birthday and anniversary tasks fall due on this year's day, even when it has passed.
    void datedTasks_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("birthday");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("summary");
        // The date is midnight UTC but the due day is local midnight, so the day has to be read in
        // UTC. At four hours behind UTC, 15 June 00:00 UTC is 14 June 20:00, and reading it
        // locally would make the task due a day early.
        QTest::newRow("birthday to come") << local(2026, 3, 1) << day(1980, 6, 15) << true << local(2026, 6, 15)
                                          << "Happy Birthday to Ann Lee";
        // On 14 December the June day is long past, and the task still falls in 2026 instead of
        // moving on to 2027.
        QTest::newRow("birthday passed") << local(2026, 12, 14, 18) << day(1980, 6, 15) << true
                                         << local(2026, 6, 15) << "Happy Birthday to Ann Lee";
        // 2026 has no 29 February, so the day drops back to the 28th. The next row uses 2028, a
        // leap year, where the 29th stands.
        QTest::newRow("29 February, common year") << local(2026, 1, 5) << day(1980, 2, 29) << true
                                                  << local(2026, 2, 28) << "Happy Birthday to Ann Lee";
        QTest::newRow("29 February, leap year") << local(2028, 1, 5) << day(1980, 2, 29) << true
                                                << local(2028, 2, 29) << "Happy Birthday to Ann Lee";
        QTest::newRow("anniversary") << local(2026, 5, 1) << day(2001, 9, 8) << false << local(2026, 9, 8)
                                     << "Anniversary for Ann Lee";
    }

    void datedTasks()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, date);
        QFETCH(bool, birthday);
        QFETCH(QDateTime, due);
        QFETCH(QString, summary);
        FakeClock clock(now);
        model->setPathForTodoManager(Paths::dataFile("CardwellTodo.ics"));
        // The count is taken relative to this size, so the case does not depend on how many tasks
        // the store already holds.
        const int before = int(model->todoManager()->todoArray().size());
        const QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
        person->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty);
        // The anniversary rows leave the person without a birthday; their date reaches the model
        // as an argument instead.
        if (birthday)
            person->setValueForProperty(date, kABBirthdayProperty);
        QStringList notices;
        QObject observer;
        for (const char *name : {QABTaskForContactDataSourceHasChangedNotification, QABTaskReloadNotification})
            NotificationCenter::defaultCenter()->addObserver(&observer, QLatin1String(name), nullptr,
                                                             [&notices, this](const Notification &n) {
                                                                 // Puts a notification into one string: its name,
                                                                 // "(model)" if the model sent it, then the contact
                                                                 // ids. The first expected entry has the model and no
                                                                 // ids, the second has the person's id and not the
                                                                 // model as its object.
                                                                 notices << n.name + (n.object == model ? "(model)" : "") +
                                                                                n.userInfo.value("ContactIds").toStringList().join(u',');
                                                             });

        if (birthday)
            model->addBirthdayForContact(person);
        else
            model->addDateForContactAndDate(person, date);
        // The block refers to the local list, so it is removed before the first check that could
        // leave the case early. Notifications sent while the save finishes are thus not counted
        // either.
        NotificationCenter::defaultCenter()->removeObserver(&observer);

        QCOMPARE(model->todoManager()->todoArray().size(), before + 1);
        const QVKCalendarTodoPtr made = model->todoManager()->todoArray().last();
        QCOMPARE(made->objectForKey(kQVKSummaryProperty).toString(), summary);
        // The start keeps the original date with its year, 1980 for instance, while the due date
        // carries this year's day.
        QCOMPARE(made->objectForKey(kQVKDTStartProperty).toDateTime(), date);
        QCOMPARE(made->objectForKey(kQVKDueProperty).toDateTime(), due);
        QCOMPARE(made->objectForKey(kQVKPriorityProperty).toString(), QString("5"));
        QCOMPARE(made->objectForKey(kQVKDescriptionProperty).toString(), QString("And do not forget the gift !!!"));
        QCOMPARE(made->objectForKey(kQVKContactIdProperty).toStringList(), QStringList{person->uniqueId()});
        QVERIFY(made->objectForKey(kQVKSequenceProperty).isValid());
        model->waitForSaves();
        QVERIFY(QFile::exists(Paths::dataFile("CardwellTodo.data")));
        QCOMPARE(notices, (QStringList{"QABTaskForContactDataSourceHasChangedNotification(model)",
                                       "QABTaskReloadNotification" + person->uniqueId()}));
    }

    void noBirthdayNoTask()
    {
        model->setPathForTodoManager(Paths::dataFile("CardwellTodo.ics"));
        const int before = int(model->todoManager()->todoArray().size());
        LogCapture log;
        model->addBirthdayForContact(QCKPerson::create());
        QCOMPARE(model->todoManager()->todoArray().size(), before);
        // The capture starts after the path is set, so the single line belongs to the refused
        // birthday. The empty journal below shows that no save followed.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.contains(QStringLiteral("has no birthday")));
        QVERIFY(journal().isEmpty());
    }

    // One node for the whole run, its count kept up to date.
    void node()
    {
        // Fetched before the load and compared afterwards: the same node must take on the new
        // count. Whoever holds the pointer would otherwise go on showing an old number.
        const QFKNodePtr node = model->pluginTaskNode();
        writeStore(Paths::dataFile("CardwellTodo.data"), {task("a"), task("b"), task("c")});
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));
        QCOMPARE(model->pluginTaskNode(), node);
        const QVariantMap data = node->nodeData();
        QCOMPARE(data.value("Number").toString(), QString("3"));
        QCOMPARE(data.value("Name").toString(), QString("Tasks"));
        QCOMPARE(data.value("Controller").toString(), QString("QABTaskLocalController"));
        QCOMPARE(qvariant_cast<QObject *>(data.value("Model")), static_cast<QObject *>(model));
        // Just the ending is compared, as the text before it is not fixed by this test.
        QVERIFY(data.value("Tooltip").toString().endsWith(QLatin1String("'s Tasks")));
        QVERIFY(!qvariant_cast<QImage>(data.value("Image")).isNull());
    }

    void calendarDateAndSearch()
    {
        model->setLastCalendarDate(local(2026, 7, 4, 10));
        // An invalid date is ignored and leaves the earlier one in place, as the empty search text
        // does further down.
        model->setLastCalendarDate(QDateTime());
        QCOMPARE(model->lastCalendarDate(), local(2026, 7, 4, 10));
        // The defaults keep the day without the hour. Until a load the model still answers 10:00;
        // after it the date comes back from this text, as midnight of 4 July.
        QCOMPARE(defaults()->stringForKey("TaskLastCalendarDate"), QString("20260704"));
        writeStore(Paths::dataFile("CardwellTodo.data"), {});
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));
        QCOMPARE(model->lastCalendarDate(), local(2026, 7, 4));
        model->setLastSearch(QStringLiteral("milk"));
        model->setLastSearch(QString());
        QCOMPARE(model->lastSearch(), QString("milk"));
    }

    // Completing sets the three values and disarms; reopening removes them and arms again.
    void completionRoutine()
    {
        FakeClock clock(local(2026, 1, 1));
        auto todo = task("c");
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(local(2026, 3, 1, 9));
        todo->addReminder(reminder);
        QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
        // The task belongs to no store here, so its reminder is armed by hand to give complete()
        // something to disarm.
        scheduler->addReminder(reminder);

        TaskCompletion::complete(todo);
        QVERIFY(TaskCompletion::isCompleted(todo));
        QCOMPARE(todo->objectForKey(kQVKCompletedProperty).toDateTime(), local(2026, 1, 1));
        QCOMPARE(todo->objectForKey(kQVKPercentCompleteProperty).toString(), QString("100"));
        QVERIFY(!scheduler->timerForReminderUID(reminder->reminderUID()));
        // Completing a task a second time is not ignored: the completion date moves from 1 to 2
        // January.
        clock.advanceDays(1);
        TaskCompletion::complete(todo);
        QCOMPARE(todo->objectForKey(kQVKCompletedProperty).toDateTime(), local(2026, 1, 2));

        TaskCompletion::reopen(todo);
        QVERIFY(!TaskCompletion::isCompleted(todo));
        QVERIFY(!todo->objectForKey(kQVKStatusProperty).isValid());
        QVERIFY(!todo->objectForKey(kQVKCompletedProperty).isValid());
        QVERIFY(scheduler->timerForReminderUID(reminder->reminderUID()));
        // The scheduler is shared, and reopening has just armed the reminder again. Removing it
        // keeps the timer from outliving the case.
        scheduler->removeReminder(reminder);
    }

    // A save through the model writes every reminder of a task into the archive, as set.
    void aSaveKeepsEveryReminder()
    {
        FakeClock clock(local(2026, 1, 1));
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data"))); // missing: empty
        model->setPathForTodoManager(Paths::dataFile("CardwellTodo.ics"));
        // A guard, because a failed check returns early and would leave these reminders armed in
        // the shared scheduler.
        const auto disarm = qScopeGuard([this] { model->todoManager()->removeRemindersFromTasks(); });
        const QVKCalendarTodoPtr reminded = task("reminded");
        // Reduces a task to one line per reminder, with UID, mode and time in milliseconds, so
        // that two separate objects can be compared. A null task gives an empty list, so a task
        // missing from the archive fails the comparison instead of crashing.
        const auto describe = [](const QVKCalendarTodoPtr &todo) {
            QStringList reminders;
            for (const QVKCalendarReminderPtr &reminder : todo ? todo->reminders() : QList<QVKCalendarReminderPtr>())
                reminders << QStringLiteral("%1 %2 %3")
                                 .arg(reminder->reminderUID())
                                 .arg(reminder->reminderMode())
                                 .arg(reminder->runTimeCalendarDate().toMSecsSinceEpoch());
            return reminders;
        };
        // Mode and time differ in each entry, so a lost, repeated or swapped reminder shows up in
        // the comparison.
        const QList<std::pair<int, QDateTime>> alarms{{QVKCalendarReminder::Message, local(2026, 2, 1, 9)},
                                                      {QVKCalendarReminder::Email, local(2026, 2, 2, 10)},
                                                      {QVKCalendarReminder::Sound, local(2026, 2, 3, 11)}};
        for (const auto &[mode, date] : alarms) {
            auto reminder = std::make_shared<QVKCalendarReminder>();
            reminder->setReminderMode(mode);
            reminder->setRunTimeCalendarDate(date);
            reminded->addReminder(reminder);
        }
        model->todoManager()->addTodo(reminded);
        model->saveDataSource();
        model->waitForSaves();

        const Expected<QVKCalendarTodoManager::Ptr> archive =
            QVKCalendarTodoManager::initWithArchiveFile(Paths::dataFile("CardwellTodo.data"));
        QVERIFY(archive.ok());
        QCOMPARE(describe(archive.value()->findTodoWithId(QStringLiteral("reminded"))), describe(reminded));
        // Without this the comparison above would also pass if both sides had lost the same
        // reminders.
        QCOMPARE(reminded->reminders().size(), 3);
    }

    // A task changed while the address book cannot be saved waits with the archive; the next
    // save once the book can be writes its metadata file as changed, and the mark goes.
    void aChangeMadeWhileTheBookCannotBeSavedReachesItsMetadataLater()
    {
        FakeBook book;
        ClassRegistry::registerObject<FakeBook, AddressBookCommit>(ClassName::QABAddressBookController, &book);
        // Declared after the book, so it runs before the book is destroyed. It waits first, since
        // a save still under way may be about to ask the book.
        const auto unregister = qScopeGuard([this] {
            model->waitForSaves();
            ClassRegistry::unregisterClass(ClassName::QABAddressBookController);
        });
        settleMetadata();
        writeStore(Paths::dataFile("CardwellTodo.data"), {task("changed"), task("other")});
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));
        // The load made its own task objects, so the change has to go to the one in the model's
        // store and not to the one written above.
        const QVKCalendarTodoPtr changed = model->todoManager()->findTodoWithId(QStringLiteral("changed"));
        QVERIFY(changed);

        changed->setObjectForKey(QStringLiteral("Changed while the book was full"), kQVKSummaryProperty);
        model->todoManager()->reloadTodo(changed);
        book.fails = true;
        LogCapture log;
        model->saveDataSource();
        writeSavedTaskFiles(*model);
        // While the book refuses, three things must hold: the reason is logged, the metadata file
        // is not there yet, and the mark on the disk records that something is still owed.
        QVERIFY(log.contains(QStringLiteral("the address book they name could not be saved")));
        QCOMPARE(metadataValue(changed, kQVKSummaryProperty), QVariant(QStringLiteral("none")));
        QVERIFY(QVKTaskMetadataFiles::markFound());

        // The task is not touched again before this save, so its file can be written only if the
        // earlier change was remembered.
        book.fails = false;
        model->saveDataSource();
        writeSavedTaskFiles(*model);
        QCOMPARE(metadataValue(changed, kQVKSummaryProperty), QVariant(QStringLiteral("Changed while the book was full")));
        QVERIFY(!QVKTaskMetadataFiles::markFound());
    }

    // An import's end writes the calendar file with the archive, on the writer, and the quit
    // after it writes it no more; a change made after it is written by the quit. A calendar file
    // is never written ahead of its archive: while the book holds the archive back, the quit
    // writes both once it can.
    void anImportsEndWritesTheCalendarFileAfterItsArchive()
    {
        FakeBook book;
        ClassRegistry::registerObject<FakeBook, AddressBookCommit>(ClassName::QABAddressBookController, &book);
        const auto unregister = qScopeGuard([this] {
            model->waitForSaves();
            ClassRegistry::unregisterClass(ClassName::QABAddressBookController);
        });
        const QString calendar = Paths::dataFile("CardwellTodo.ics");
        const auto calendarUids = [&calendar] {
            // Reads the file from the disk on each call. The word "unreadable" keeps a file that
            // does not parse apart from one without tasks.
            const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithContentsOfFile(calendar);
            return read ? uids(read.value().get()) : QStringList{QStringLiteral("unreadable")};
        };
        // Imitates an import: saves are held while the task is added, so the first
        // saveDataSource() has to wait. The one after the release does the writing.
        const auto import = [this](const QString &uid) {
            model->holdSaves(true);
            model->todoManager()->addTodos({task(uid)});
            model->saveDataSource(); // held: the import's end saves
            model->holdSaves(false);
            model->saveDataSource();
            model->waitForSaves();
        };
        writeStore(Paths::dataFile("CardwellTodo.data"), {task("kept")});
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));

        import(QStringLiteral("imported"));
        QCOMPARE(calendarUids(), (QStringList{"kept", "imported"}));
        {
            // The added line is not in the store, so a rewrite would lose it and the byte
            // comparison below would notice. The inner block closes the file, which puts the line
            // on the disk before contents() reads it.
            QFile marked(calendar); // what a rewrite would replace
            QVERIFY(marked.open(QIODevice::Append));
            QVERIFY(marked.write("X-MARK\r\n") > 0);
        }
        const QByteArray written = contents(calendar);
        model->saveAtQuit();
        QCOMPARE(contents(calendar), written);

        // An ordinary change after the import. The case looks at the calendar file after the quit,
        // which has to bring "later" into it.
        model->todoManager()->addTodo(task("later"));
        model->saveDataSource();
        model->waitForSaves();
        model->saveAtQuit();
        QCOMPARE(calendarUids(), (QStringList{"kept", "imported", "later"}));

        book.fails = true;
        LogCapture log;
        import(QStringLiteral("held back"));
        QVERIFY(log.contains(QStringLiteral("the address book they name could not be saved")));
        // The import's end must leave the calendar file at its three tasks, because "held back"
        // has not reached the archive.
        QCOMPARE(calendarUids(), (QStringList{"kept", "imported", "later"}));
        book.fails = false;
        // Clears any alert still open from the refused save before the quit is tried.
        closeAlerts();
        model->saveAtQuit();
        QCOMPARE(calendarUids(), (QStringList{"kept", "imported", "later", "held back"}));
        const Expected<QVKCalendarTodoManager::Ptr> archive =
            QVKCalendarTodoManager::initWithArchiveFile(Paths::dataFile("CardwellTodo.data"));
        QVERIFY(archive.ok());
        QCOMPARE(uids(archive.value().get()), (QStringList{"kept", "imported", "later", "held back"}));
    }

    // A task may name a person by the bare form of the id: when that person is renamed, its
    // metadata file names the new name after the save that follows at once.
    void aTaskLinkedByTheBareIdFollowsARename()
    {
        RenamableDirectory directory;
        QVKContactDirectory::setSharedDirectory(&directory);
        // Runs before the directory is destroyed, as it is declared after it; the shared pointer
        // would otherwise refer to a dead object.
        const auto uninstall = qScopeGuard([] { QVKContactDirectory::setSharedDirectory(nullptr); });
        settleMetadata();
        writeStore(Paths::dataFile("CardwellTodo.data"), {task("linked", {QStringLiteral("p1")}), task("alone")});
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")));
        const QVKCalendarTodoPtr linked = model->todoManager()->findTodoWithId(QStringLiteral("linked"));
        QVERIFY(linked);
        model->todoManager()->reloadTodo(linked); // its file written
        model->saveDataSource();
        writeSavedTaskFiles(*model);
        QCOMPARE(metadataValue(linked, kQVKAttendeesProperty).toStringList(), QStringList{"Ann Lee"});

        directory.name = QStringLiteral("Ann Smith");
        // The rename is announced under the full id while the task holds the bare "p1", so the two
        // forms have to be matched. The new name is set beforehand, because the model looks it up
        // when it writes the file.
        model->contactNamesChanging({QStringLiteral("p1:ABPerson")});
        // The mark has to be there at once, before the file is rewritten, so that the work still
        // owed is on record.
        QVERIFY(QVKTaskMetadataFiles::markFound());
        // The save comes at the next turn of the event loop, then the file.
        QTRY_COMPARE(metadataValue(linked, kQVKAttendeesProperty).toStringList(), QStringList{"Ann Smith"});
        // The new name can be in the file before the mark is gone, so the rest of the writing is
        // waited for before the mark is checked.
        writeSavedTaskFiles(*model);
        QVERIFY(!QVKTaskMetadataFiles::markFound());
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file; without
// it the class's meta-object code would be missing at link time.
CW_TEST_MAIN(tst_QABTaskLocalModel)
#include "tst_QABTaskLocalModel.moc"
