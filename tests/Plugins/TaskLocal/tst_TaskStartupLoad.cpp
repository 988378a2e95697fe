/*
 * Exercises the rules that choose the task file to load at start, by filling the data folder with
 * small files, running TaskStartupLoad::run on the shared model and looking at what came of it. A
 * case is judged by the UIDs in the model's store, by the files left in the folder, by the alert
 * in the result and by the captured log. The helpers turn short texts such as "data:a,b" into
 * files and turn the folder back into similar texts, so cases can be written as tables. The model
 * is a shared instance, so the folder and the model are reset before each case. Later cases go on
 * to change and save the store, to see that a damaged file set aside, or one that could not be
 * moved, keeps its bytes.
 */
#include "TaskFakes.h"

#include "LogCapture.h"
#include "OrdinaryUser.h"
#include "TestMain.h"

#include "Platform/Paths.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskStartupLoad.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// folderContents compares a file's whole content with these bytes, so "bad" in its answer also
// proves that the file was not altered. The space after \x01 ends the hex escape.
const QByteArray Garbage = "CWAR\x01 this is no task store";

QString folder()
{
    return Paths::dataFolder();
}

// "kind:uid,uid": "data" an archive, "ics" iCalendar text, "vcs" vCalendar text; "bad" garbage.
void writeFile(const QString &name, const QString &contents)
{
    // "data:a,b" gives the kind "data" and the uids a and b. "bad" has no colon, so its uid list
    // is empty and only the kind counts.
    const QString path = folder() + u'/' + name;
    const QString kind = contents.section(u':', 0, 0);
    const QStringList uids = contents.section(u':', 1).split(u',', Qt::SkipEmptyParts);
    QList<QVKCalendarTodoPtr> tasks;
    for (const QString &uid : uids) {
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(uid, kQVKUIDProperty);
        tasks << todo;
    }
    // Opened only by the branches that write raw bytes; the calendar and archive writers take the
    // path themselves. A failed QVERIFY returns from this helper alone, so the calling test
    // records the failure but goes on.
    QFile file(path);
    if (kind == QLatin1String("bad")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Garbage);
    } else if (kind == QLatin1String("ics")) {
        QVERIFY(QVKCalendarTodoManager::saveToIcsFile(path, tasks).ok());
    } else if (kind == QLatin1String("vcs")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is put together by hand with one VTODO for each uid, holding nothing but its
        // UID line.
        file.write("BEGIN:VCALENDAR\r\nVERSION:1.0\r\n");
        for (const QString &uid : uids)
            file.write("BEGIN:VTODO\r\nUID:" + uid.toUtf8() + "\r\nEND:VTODO\r\n");
        file.write("END:VCALENDAR\r\n");
    } else {
        // A store of its own, so that preparing a file leaves the shared model alone.
        // saveToArchive takes no path, hence setArchivePath before it.
        QVKCalendarTodoManager store;
        for (const QVKCalendarTodoPtr &todo : std::as_const(tasks))
            store.addTodo(todo);
        store.setArchivePath(path);
        QVERIFY(store.saveToArchive().ok());
    }
}

// Keeps the store's order, which the comparisons with the expected lists depend on.
QStringList uidsOf(const QVKCalendarTodoManager &store)
{
    QStringList uids;
    for (const QVKCalendarTodoPtr &todo : store.todoArray())
        uids << todo->objectForKey(kQVKUIDProperty).toString();
    return uids;
}

// Each file of the folder as "name=uids" (or "name=bad"), set-aside names without their time.
QStringList folderContents()
{
    QStringList found;
    // Cuts the changing end of a set-aside name: "CardwellTodo.data.unreadable-123" becomes
    // "CardwellTodo.data.unreadable", which a table can spell out.
    static const QRegularExpression time(QStringLiteral("\\.unreadable-.*$"));
    for (const QString &name : QDir(folder()).entryList(QDir::Files, QDir::Name)) {
        const QString path = folder() + u'/' + name;
        QFile file(path);
        QString description;
        // The garbage is recognised by its bytes before either reader gets the file, so the answer
        // does not hang on how a reader treats it.
        if (file.open(QIODevice::ReadOnly) && file.readAll() == Garbage) {
            description = QStringLiteral("bad");
        } else {
            // The ending picks the reader: "CardwellTodo.backup.ics" is read as a calendar,
            // "CardwellTodo.data.backup" as an archive.
            const bool calendar = name.endsWith(QLatin1String(".ics")) || name.endsWith(QLatin1String(".vcs"));
            Expected<QVKCalendarTodoManager::Ptr> read = calendar ? QVKCalendarTodoManager::initWithContentsOfFile(path)
                                                                  : QVKCalendarTodoManager::initWithArchiveFile(path);
            // "unreadable?" stands in none of the tables, so a file that is neither garbage nor
            // readable makes the comparison fail and shows up by name.
            description = read ? uidsOf(*read.value()).join(u',') : QStringLiteral("unreadable?");
        }
        found << QString(name).replace(time, QStringLiteral(".unreadable")) + u'=' + description;
    }
    // Sorting by name is not enough once "=" is added. "CardwellTodo.data" precedes
    // "CardwellTodo.data.backup", but "CardwellTodo.data=a" follows "CardwellTodo.data.backup=a",
    // because "." sorts before "=". The expected list is sorted the same way.
    found.sort();
    return found;
}

} // namespace

class tst_TaskStartupLoad : public QObject
{
    Q_OBJECT

    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();

private slots:
    // Qt Test calls this before each test function and each row of a table, so no row sees the
    // files or the store of the one before.
    void init()
    {
        QDir(folder()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
        // An empty store that is not the one the rules load, as before the first start.
        QVERIFY(model->loadTodoManagerWithContentsOfFile(folder() + QStringLiteral("/none.data")));
        // The model outlives the case, so it is given an empty list here lest paths blocked
        // earlier still refuse a save.
        model->blockSavingOver({});
    }

    // Files present → the file loaded, the files afterwards and what the user is told.
    void rules_data()
    {
        // "present" uses the notation of writeFile after the "=", "loaded" lists uids in store
        // order, and "after" uses the notation of folderContents. "alert" is a part of the
        // message, and an empty one means that no alert may appear.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("alert");

        QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{} << QString();
        QTest::newRow("archive, copied to its backup")
            << QStringList{"CardwellTodo.data=data:a"} << QStringList{"a"}
            << QStringList{"CardwellTodo.data.backup=a", "CardwellTodo.data=a"} << QString();
        QTest::newRow("archive replaces an old backup")
            << QStringList{"CardwellTodo.data=data:a,b", "CardwellTodo.data.backup=data:old"} << QStringList{"a", "b"}
            << QStringList{"CardwellTodo.data.backup=a,b", "CardwellTodo.data=a,b"} << QString();
        QTest::newRow("archive missing, backup copied back")
            << QStringList{"CardwellTodo.data.backup=data:b"} << QStringList{"b"}
            << QStringList{"CardwellTodo.data.backup=b", "CardwellTodo.data=b"}
            << "CardwellTodo cannot be found, so tasks have been loaded from CardwellTodo.data.backup file.";
        // The expected text stops at "unreadable-", since what follows in the real name changes
        // from run to run.
        QTest::newRow("damaged archive set aside, backup loaded")
            << QStringList{"CardwellTodo.data=bad", "CardwellTodo.data.backup=data:b"} << QStringList{"b"}
            << QStringList{"CardwellTodo.data.backup=b", "CardwellTodo.data.unreadable=bad", "CardwellTodo.data=b"}
            << "CardwellTodo.data cannot be read, so it has been moved to CardwellTodo.data.unreadable-";
        QTest::newRow("damaged archive and backup both set aside")
            << QStringList{"CardwellTodo.data=bad", "CardwellTodo.data.backup=bad"} << QStringList{}
            << QStringList{"CardwellTodo.data.backup.unreadable=bad", "CardwellTodo.data.unreadable=bad"}
            << "No task could be loaded.";
        // The readable calendar is neither loaded nor copied to a backup: a damaged archive does
        // not make the rules fall through to the next format.
        QTest::newRow("damaged archive without backup")
            << QStringList{"CardwellTodo.data=bad", "CardwellTodo.ics=ics:later"} << QStringList{}
            << QStringList{"CardwellTodo.data.unreadable=bad", "CardwellTodo.ics=later"} << "No task could be loaded.";
        QTest::newRow("archive missing, damaged backup set aside")
            << QStringList{"CardwellTodo.data.backup=bad"} << QStringList{}
            << QStringList{"CardwellTodo.data.backup.unreadable=bad"}
            << "CardwellTodo.data.backup cannot be read, so it has been moved to";
        QTest::newRow("the archive comes before the calendar")
            << QStringList{"CardwellTodo.data=data:a", "CardwellTodo.ics=ics:i"} << QStringList{"a"}
            << QStringList{"CardwellTodo.data.backup=a", "CardwellTodo.data=a", "CardwellTodo.ics=i"} << QString();
        QTest::newRow("calendar, copied to its backup")
            << QStringList{"CardwellTodo.ics=ics:i,j"} << QStringList{"i", "j"}
            << QStringList{"CardwellTodo.backup.ics=i,j", "CardwellTodo.ics=i,j"} << QString();
        QTest::newRow("calendar missing, backup copied back")
            << QStringList{"CardwellTodo.backup.ics=ics:i"} << QStringList{"i"}
            << QStringList{"CardwellTodo.backup.ics=i", "CardwellTodo.ics=i"}
            << "CardwellTodo.ics cannot be found, so tasks have been loaded from CardwellTodo.backup.ics file.";
        QTest::newRow("calendar giving nothing set aside, backup loaded")
            << QStringList{"CardwellTodo.ics=bad", "CardwellTodo.backup.ics=ics:i"} << QStringList{"i"}
            << QStringList{"CardwellTodo.backup.ics=i", "CardwellTodo.ics.unreadable=bad", "CardwellTodo.ics=i"}
            << "Tasks have been loaded from CardwellTodo.backup.ics file.";
        QTest::newRow("vCalendar, copied to its backup")
            << QStringList{"CardwellTodo.vcs=vcs:v"} << QStringList{"v"}
            << QStringList{"CardwellTodo.backup.vcs=v", "CardwellTodo.vcs=v"} << QString();
        QTest::newRow("vCalendar missing, backup copied back")
            << QStringList{"CardwellTodo.backup.vcs=vcs:v"} << QStringList{"v"}
            << QStringList{"CardwellTodo.backup.vcs=v", "CardwellTodo.vcs=v"}
            << "CardwellTodo.vcs cannot be found, so tasks have been loaded from CardwellTodo.backup.vcs file.";
    }

    void rules()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, after);
        QFETCH(QString, alert);
        // Splits at the first "=": "CardwellTodo.data=data:a" names the file before it and gives
        // writeFile "data:a" after it.
        for (const QString &file : std::as_const(present))
            writeFile(file.section(u'=', 0, 0), file.section(u'=', 1));

        // Starts after the files are written, so that only messages of the run itself are counted
        // below.
        LogCapture log;
        const TaskStartupLoad::Result result = TaskStartupLoad::run(*model, folder());
        // Two outcomes count as nothing loaded: no path at all, or a path whose store is empty.
        // The store is looked at only in the second case.
        if (loaded.isEmpty())
            QVERIFY(result.loadedPath.isEmpty() || uidsOf(*model->todoManager()).isEmpty());
        else
            QCOMPARE(uidsOf(*model->todoManager()), loaded);
        after.sort();
        QCOMPARE(folderContents(), after);
        if (alert.isEmpty()) {
            QVERIFY(result.alertTitle.isEmpty());
        } else {
            QVERIFY2(result.alertMessage.contains(alert), qPrintable(result.alertMessage));
            QVERIFY(!result.alertTitle.isEmpty());
        }
        // Every file set aside is logged.
        QCOMPARE(log.lines().filter(QStringLiteral("has been moved to")).size(),
                 int(after.filter(QStringLiteral(".unreadable=")).size()));
    }

    // The first run copies the backup to the archive's name, so the second finds an ordinary
    // archive and has nothing to report. Without that copy the alert would return at every start.
    void secondLaunchIsSilent()
    {
        writeFile(QStringLiteral("CardwellTodo.data.backup"), QStringLiteral("data:b"));
        QVERIFY(!TaskStartupLoad::run(*model, folder()).alertTitle.isEmpty());
        const TaskStartupLoad::Result second = TaskStartupLoad::run(*model, folder());
        QVERIFY(second.alertTitle.isEmpty());
        QCOMPARE(second.loadedPath, folder() + QStringLiteral("/CardwellTodo.data"));
    }

    // A damaged archive set aside at start, with or without a backup: every save of the session
    // reaches the disk, the next start finds every task, and the file set aside stays as it was.
    void savesReachTheDiskOnceADamagedArchiveIsSetAside_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::newRow("with a backup") << true;
        QTest::newRow("without a backup") << false;
    }

    void savesReachTheDiskOnceADamagedArchiveIsSetAside()
    {
        QFETCH(bool, backup);
        writeFile(QStringLiteral("CardwellTodo.data"), QStringLiteral("bad"));
        if (backup)
            writeFile(QStringLiteral("CardwellTodo.data.backup"), QStringLiteral("data:b"));
        LogCapture log;
        startTasksMode();
        // Real names are wanted here, with their ending, so that the same file can be opened and
        // compared after the second start.
        const QStringList aside = QDir(folder()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);

        // Saving after each of two additions shows that the second save gets through as well as
        // the first.
        for (const QString &uid : {QStringLiteral("n1"), QStringLiteral("n2")}) {
            auto todo = std::make_shared<QVKCalendarTodo>();
            todo->setObjectForKey(uid, kQVKUIDProperty);
            model->todoManager()->addTodo(todo);
            model->saveDataSource();
        }
        model->saveAtQuit();

        // The path proves that the tasks came from the archive written in this session and not
        // from its backup.
        QCOMPARE(startTasksMode().loadedPath, QABTaskLocalModel::archivePath());
        QCOMPARE(uidsOf(*model->todoManager()), backup ? QStringList({"b", "n1", "n2"}) : QStringList({"n1", "n2"}));
        QFile setAside(folder() + u'/' + aside.first());
        QVERIFY(setAside.open(QIODevice::ReadOnly));
        QCOMPARE(setAside.readAll(), Garbage);
        // An unchanged list means that the second start set nothing further aside.
        QCOMPARE(QDir(folder()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files), aside);
        QVERIFY(!log.contains(QStringLiteral("not written over")));
        QVERIFY(!log.contains(QStringLiteral("not saved over")));
        QVERIFY(QVKCalendarTodoManager::initWithContentsOfFile(QABTaskLocalModel::calendarPath()).ok());
    }

    // A damaged file that cannot be set aside stays, and the store is never saved over it. The
    // folder without write access stops only an ordinary user from renaming: run as root, the
    // case runs as one.
    void aFileThatCannotBeSetAsideIsNeverWrittenOver()
    {
        writeFile(QStringLiteral("CardwellTodo.data"), QStringLiteral("bad"));
        writeFile(QStringLiteral("CardwellTodo.data.backup"), QStringLiteral("data:b"));
        const bool ran = runAsOrdinaryUser([this] {
            // Renaming a file needs write access to its folder, while reading and searching it
            // stay allowed. So the run can still load the backup but cannot move the damaged
            // archive.
            QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
            const TaskStartupLoad::Result result = TaskStartupLoad::run(*model, folder());
            // Given back before the first check, which could return early. It also means that the
            // refusals below come from the program and not from the file system.
            QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY2(result.alertMessage.contains(QLatin1String("could not be moved aside")),
                     qPrintable(result.alertMessage));
            QCOMPARE(uidsOf(*model->todoManager()), QStringList{"b"});

            model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
            LogCapture log;
            model->todoManager()->addTodo(std::make_shared<QVKCalendarTodo>());
            model->saveDataSource();
            model->saveAtQuit();
            QVERIFY(log.contains(QStringLiteral("are not saved over")));
            // With the model's own block lifted, a refusal can only come from the store, which is
            // asked directly next.
            model->blockSavingOver({});
            // Nor does the store itself write there.
            QVERIFY(!model->todoManager()->saveToArchive());
        });
        // The filter leaves out calendar files, which the saves above may have written. Of the
        // archive pair, both must be as they were at the beginning.
        QCOMPARE(folderContents().filter(QStringLiteral("CardwellTodo.data")),
                 (QStringList{"CardwellTodo.data.backup=b", "CardwellTodo.data=bad"}));
        // Checks inside the lambda return only from the lambda, so its outcome has to be tested
        // out here.
        QVERIFY2(ran, "the case failed as an ordinary user");
    }

private:
    // The tasks mode's start: the rules, then the store's files in the data folder.
    TaskStartupLoad::Result startTasksMode()
    {
        // The rules run first and the store gets its paths afterwards, so that saves go to the
        // usual files even when the tasks came from a backup.
        const TaskStartupLoad::Result result = TaskStartupLoad::run(*model, folder());
        model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        return result;
    }
};

CW_TEST_MAIN(tst_TaskStartupLoad)
#include "tst_TaskStartupLoad.moc"
