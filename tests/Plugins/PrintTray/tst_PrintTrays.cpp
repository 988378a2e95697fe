/*
 * Exercises the contact and task print trays from start to shutdown: queueing, removal, drops,
 * printing on drop, the saved tray file, menu validation and the plug-in menu. The trays are
 * shared instances that reach other objects by class name through a registry, so fakes are
 * registered there and their journals show which reloads were asked for. Preferences, the tray
 * file and the queues outlive a test, and are reset around each one. The tests of saving write a
 * property list or fill a tray, call the starting and terminating methods by hand, and look at the
 * file again.
 */
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PrintTrayFile.h"
#include "Plugins/PrintTray/QABPDController.h"
#include "Plugins/PrintTray/QABPDTaskController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "Widgets/QABMainWindow.h"

#include "LogCapture.h"
#include "PrintTrayFakes.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

namespace {

QABPDController *contactTray()
{
    return QABPDController::sharedInstance();
}

QABPDTaskController *taskTray()
{
    return QABPDTaskController::sharedInstance();
}

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The tray file names a person only by id, so a tray that starts has to find the person behind it.
// Adding the person to the shared address book makes that possible; one that is merely created
// could not be found.
QCKPersonPtr storedPerson()
{
    QCKPersonPtr person = QCKPerson::create();
    QCKAddressBook::sharedAddressBook()->addRecord(person);
    return person;
}

// Tasks are keyed by this property in the tray file, as contacts are by uniqueId.
QString taskId(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKUIDProperty).toString();
}

// A drag carries the name of its source class as UTF-8 under the given type, not the dragged
// elements. The tray finds the source through the registry by that name and gets the elements from
// it. The caller owns the returned data.
std::unique_ptr<QMimeData> drag(const QString &type, const QString &source)
{
    auto info = std::make_unique<QMimeData>();
    info->setData(type, source.toUtf8());
    return info;
}

// The menu test needs a shell only for its main window, so the other methods do nothing and the
// search field is null. The window is borrowed, not owned, and stays null until a test sets it.
class FakeShell : public QObject, public MainWindowController
{
public:
    QABMainWindow *window = nullptr;

    QABMainWindow *mainWindow() const override { return window; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

} // namespace

class tst_PrintTrays : public QObject
{
    Q_OBJECT

    FakeContactSourceList m_contactList;
    FakeTaskSourceList m_taskList;
    FakeTaskModel m_taskModel;

private slots:
    void initTestCase()
    {
        // The registry is given plain addresses for the whole run, so the fakes are members of the
        // test object and not locals of this method.
        ClassRegistry::registerObject<FakeContactSourceList, ContactSourceList>(
            QLatin1String(ClassName::QABContactPluginController), &m_contactList);
        ClassRegistry::registerObject<FakeTaskSourceList, TaskSourceList>(QLatin1String(ClassName::QABTaskPluginController),
                                                                           &m_taskList);
        ClassRegistry::registerObject<FakeTaskModel, QABTaskModelProtocol>(QLatin1String(ClassName::QABTaskLocalModel),
                                                                            &m_taskModel);
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both trays are shared, so elements left queued would be counted by the next test.
        contactTray()->clearPrintButtonActivated(nullptr);
        taskTray()->clearPrintButtonActivated(nullptr);
    }

    void init()
    {
        // The journals are emptied here and not in cleanup, so that whatever clearing the trays
        // recorded is gone before the test body runs.
        m_contactList.journal.clear();
        m_taskList.journal.clear();
        // Removing a key brings back its default. Tests rely on this for keeping being off and for
        // a short date format that reads 2026-03-04.
        for (const char *key : {"CleanPrintTray", "PrintNowWithPrintTray", "NSShortDateFormatString"})
            defaults()->removeObjectForKey(QLatin1String(key));
        // Without this, a file saved by one test would be loaded by the next one that turns
        // keeping on. Tests that need a file write it themselves.
        QFile::remove(PrintTrayFile::path());
    }

    // Runs first: the trays are fresh.
    void nodesAtStartWithoutKeepingTheTrays()
    {
        // Qt Test runs the slots in the order of their declaration, so this test has to stay above
        // the others to see trays that were not yet used.
        const QFKNodePtr contactNode = contactTray()->pluginNode();
        const QFKNodePtr taskNode = taskTray()->pluginTaskNode();
        contactTray()->applicationIsStarting();
        taskTray()->applicationIsStarting();
        // The two empty trays differ: the contact node has an empty number, while the task node
        // already shows 0.
        QCOMPARE(numberOf(contactNode), QString());
        QCOMPARE(numberOf(taskNode), QStringLiteral("0"));

        const QVariantMap contactData = contactNode->nodeData();
        QCOMPARE(contactData.value("Name").toString(), QStringLiteral("Print Tray"));
        QCOMPARE(contactData.value("Controller").toString(), QStringLiteral("QABPDController"));
        QCOMPARE(contactData.value("Search").toString(), QString());
        // The contact node has no Model entry at all, whereas the task node carries the tray
        // itself as its model.
        QVERIFY(!contactData.contains("Model"));
        QCOMPARE(taskNode->nodeData().value("Controller").toString(), QStringLiteral("QABPDTaskController"));
        QCOMPARE(taskNode->nodeData().value("Model").value<QObject *>(), static_cast<QObject *>(taskTray()));
        QCOMPARE(contactTray()->pluginNode(), contactNode); // the same node every time
    }

    // The numbers are indexes into four persons, and each row starts from a fresh queue. The first
    // date marks what was queued beforehand and the second what the tested call added, so
    // firstDated tells which elements must have kept their original deposit date.
    void queueRules_data()
    {
        QTest::addColumn<QList<int>>("queued");   // queued at the first date, in this order
        QTest::addColumn<bool>("adding");          // else removing
        QTest::addColumn<QList<int>>("given");     // at the second date
        QTest::addColumn<QList<int>>("expected");  // the queue afterwards
        QTest::addColumn<QList<int>>("firstDated"); // those still dated from the first date

        // The repeated 0 is dropped within the same call, and 1 still follows it.
        QTest::newRow("same element twice in one list") << QList<int>{} << true << QList<int>{0, 0, 1}
                                                        << QList<int>{0, 1} << QList<int>{};
        // Element 0 keeps its place and its first date although it is given again; 1 and 2 are
        // appended behind it in the given order.
        QTest::newRow("one already queued") << QList<int>{0} << true << QList<int>{1, 0, 2} << QList<int>{0, 1, 2}
                                            << QList<int>{0};
        // Person 3 was not queued, so removing it has no effect and only 1 goes.
        QTest::newRow("removing queued and unqueued") << QList<int>{0, 1, 2} << false << QList<int>{1, 3}
                                                      << QList<int>{0, 2} << QList<int>{0, 2};
        // The second 1 finds nothing left to remove, and 0 must not be taken in its place.
        QTest::newRow("removing twice in one list") << QList<int>{0, 1} << false << QList<int>{1, 1}
                                                    << QList<int>{0} << QList<int>{0};
        QTest::newRow("removing from an empty tray") << QList<int>{} << false << QList<int>{0} << QList<int>{}
                                                     << QList<int>{};
    }

    void queueRules()
    {
        QFETCH(QList<int>, queued);
        QFETCH(bool, adding);
        QFETCH(QList<int>, given);
        QFETCH(QList<int>, expected);
        QFETCH(QList<int>, firstDated);

        QList<QCKPersonPtr> persons;
        for (int i = 0; i < 4; ++i)
            persons << QCKPerson::create();
        // The same index gives the same shared pointer, so a repeated index stands for a repeated
        // element and not for an equal copy.
        auto pick = [&persons](const QList<int> &indexes) {
            QList<QCKPersonPtr> picked;
            for (int index : indexes)
                picked << persons.at(index);
            return picked;
        };
        const QDateTime first(QDate(2026, 3, 1), QTime(9, 0));
        const QDateTime second(QDate(2026, 3, 2), QTime(10, 0));

        PrintTrayQueue<QCKPerson> queue;
        // In the rows with nothing queued this adds an empty list, which must leave the queue
        // empty.
        queue.add(pick(queued), first);
        if (adding)
            queue.add(pick(given), second);
        else
            queue.remove(pick(given));

        QCOMPARE(queue.displayedPrints(), pick(expected));
        for (int index : expected) {
            // In the row with one already queued, 0 must answer 1 March 9:00, while 1 and 2 answer
            // 2 March 10:00.
            QCOMPARE(queue.dateDeposited(persons.at(index)), firstDated.contains(index) ? first : second);
            QCOMPARE(queue.printedCount(persons.at(index)), QStringLiteral("0"));
        }
        for (int index = 0; index < persons.size(); ++index) {
            if (!expected.contains(index)) {
                // An element outside the queue has an invalid date and an empty count. That
                // differs from a queued element not yet printed, whose count is 0.
                QVERIFY(!queue.dateDeposited(persons.at(index)).isValid());
                QCOMPARE(queue.printedCount(persons.at(index)), QString());
            }
        }
    }

    void addingAndRemovingCountOnTheNodes()
    {
        const QCKPersonPtr ann = QCKPerson::create();
        const QCKPersonPtr bob = QCKPerson::create();
        contactTray()->addContacts({ann, bob, ann});
        QCOMPARE(numberOf(contactTray()->pluginNode()), QStringLiteral("2"));
        QVERIFY(contactTray()->queue().displayedPrints().at(0) == ann); // the shared object, no copy
        contactTray()->removeContacts({bob, QCKPerson::create()});
        // There is one reload for each call, with the final count: three given contacts with one
        // repeated report 2, and removing bob together with an unqueued person reports 1.
        QCOMPARE(m_contactList.journal, (QStringList{"reloadContactPluginNode(2)", "reloadContactPluginNode(1)"}));

        const auto task = std::make_shared<QVKCalendarTodo>();
        taskTray()->addTasks({task});
        QCOMPARE(numberOf(taskTray()->pluginTaskNode()), QStringLiteral("1"));
        taskTray()->removeTasks({task});
        QCOMPARE(numberOf(taskTray()->pluginTaskNode()), QStringLiteral("0"));
        QCOMPARE(m_taskList.journal, (QStringList{"reloadTaskPluginNode(1)", "reloadTaskPluginNode(0)"}));
    }

    void contactDrops_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("validation");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("queued");

        // The source drags three elements, one of them repeated, so 2 are queued.
        QTest::newRow("from the contact table") << "QABUIDPerson" << "FakeContactView" << int(Qt::CopyAction) << true << 2;
        // A drop from an unregistered source is still accepted, but brings no elements.
        QTest::newRow("source class absent") << "QABUIDPerson" << "NoSuchView" << int(Qt::CopyAction) << true << 0;
        // The source is a registered one here, so it is the type that makes the tray refuse the
        // drop in both steps.
        QTest::newRow("tasks on the contact tray") << "QABUIDTask" << "FakeContactView" << int(Qt::IgnoreAction) << false << 0;
    }

    void contactDrops()
    {
        QFETCH(QString, type);
        QFETCH(QString, source);
        QFETCH(int, validation);
        QFETCH(bool, accepted);
        QFETCH(int, queued);

        FakeContactDragSource view;
        const QCKPersonPtr ann = QCKPerson::create();
        view.dragged = {ann, QCKPerson::create(), ann};
        // Registered for every row, so the row with the absent class finds nothing because of its
        // name and not for want of an object.
        ClassRegistry::registerObject<FakeContactDragSource, QABPluginProtocol>(QStringLiteral("FakeContactView"), &view);
        const auto info = drag(type, source);
        const QFKNodePtr node = contactTray()->pluginNode();
        QCOMPARE(int(contactTray()->outlineViewValidateDropProposedItemProposedChildIndex(nullptr, info.get(), node, -1)),
                 validation);
        QCOMPARE(contactTray()->outlineViewAcceptDropItemChildIndex(nullptr, info.get(), node, -1), accepted);
        QCOMPARE(contactTray()->queue().count(), queued);
        // An accepted drop reloads the node once even when nothing was queued, and then reports 0.
        if (accepted)
            QCOMPARE(m_contactList.journal, QStringList{QStringLiteral("reloadContactPluginNode(%1)").arg(queued)});
        // The view is a local, so its address has to leave the registry before it goes out of
        // scope.
        ClassRegistry::unregisterClass(QStringLiteral("FakeContactView"));
    }

    void taskDropsAndPrintingOnDrop()
    {
        FakeTaskList list;
        const auto task = std::make_shared<QVKCalendarTodo>();
        list.dragged = {task};
        ClassRegistry::registerObject<FakeTaskList, TaskListController>(QLatin1String(ClassName::QABTaskLocalController), &list);
        // The task is queued beforehand, so the drop adds nothing and the count stays at 1.
        // Printing therefore has to work from the dropped list and not from newly added elements.
        taskTray()->addTasks({task});
        defaults()->setBoolForKey(true, QStringLiteral("PrintNowWithPrintTray"));

        defaults()->setIntegerForKey(2, QStringLiteral("PrintTrayActionIndex"));
        RecordingPrintPanels panels;
        const auto info = drag(QStringLiteral("QABUIDTask"), QLatin1String(ClassName::QABTaskLocalController));
        QCOMPARE(taskTray()->outlineViewValidateDropProposedItemProposedChildIndex(nullptr, info.get(), nullptr, -1),
                 Qt::CopyAction);
        QVERIFY(taskTray()->outlineViewAcceptDropItemChildIndex(nullptr, info.get(), nullptr, -1));
        QCOMPARE(taskTray()->queue().count(), 1);
        // The dropped list, already queued or not, is printed at once and counted.
        QCOMPARE(panels.journal, QStringList{QStringLiteral("spool")});
        // The count goes from 0 to 1 on the entry that was queued before the drop.
        QCOMPARE(taskTray()->queue().printedCount(task), QStringLiteral("1"));
        // This key is not among those reset before each test, so it is removed here.
        defaults()->removeObjectForKey(QStringLiteral("PrintTrayActionIndex"));
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABTaskLocalController));
    }

    void trayFileRoundTrip()
    {
        // In spite of its name, this setting turns keeping on: with it the trays read the file at
        // start and write it when terminating.
        defaults()->setBoolForKey(true, QStringLiteral("CleanPrintTray"));
        const QCKPersonPtr ann = storedPerson(), bob = storedPerson(), cyd = storedPerson();
        const auto task = std::make_shared<QVKCalendarTodo>();
        // The task tray looks up the ids of the file in this store, as the contact tray does in
        // the address book.
        m_taskModel.store.addTodo(task);
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        // Each entry stands for a case: complete ones for ann, bob and the task, one for cyd with
        // a date in another format and no count, and one id in each section that belongs to
        // nothing. The key Elsewhere belongs to neither tray and has to survive saving.
        const QVariantMap file{
            {"Contacts",
             QVariantMap{{ann->uniqueId(), QVariantMap{{"Date", "2026-03-04"}, {"Number", "0"}}},
                         {bob->uniqueId(), QVariantMap{{"Date", "2026-03-05"}, {"Number", "2"}}},
                         {cyd->uniqueId(), QVariantMap{{"Date", "04/03/2026"}}},
                         {"GONE-0000:ABPerson", QVariantMap{{"Date", "2026-03-04"}, {"Number", "5"}}}}},
            {"Tasks", QVariantMap{{taskId(task), QVariantMap{{"Date", "2026-02-01"}, {"Number", "5"}}},
                                  {"no-such-task", QVariantMap{{"Date", "2026-02-01"}, {"Number", "1"}}}}},
            {"Elsewhere", "kept"},
        };
        QVERIFY(PropertyList::writeFile(PrintTrayFile::path(), file).ok());

        // The capture has to exist before the trays start, because unknown ids are logged while
        // the file is read.
        LogCapture log;
        contactTray()->applicationIsStarting();
        taskTray()->applicationIsStarting();
        QCOMPARE(contactTray()->queue().count(), 3);
        QCOMPARE(contactTray()->queue().printedCount(bob), QStringLiteral("2"));
        QCOMPARE(contactTray()->queue().dateDeposited(bob).date(), QDate(2026, 3, 5));
        // A date the format does not read, and a missing count.
        QVERIFY(!contactTray()->queue().dateDeposited(cyd).isValid());
        QCOMPARE(contactTray()->queue().printedCount(cyd), QStringLiteral("0"));
        QCOMPARE(taskTray()->queue().printedCount(task), QStringLiteral("5"));
        QCOMPARE(numberOf(contactTray()->pluginNode()), QStringLiteral("3"));
        QCOMPARE(numberOf(taskTray()->pluginTaskNode()), QStringLiteral("1"));
        // Each section has one unknown id, which gives one line for each tray. Those entries are
        // skipped and do not count on the nodes.
        QCOMPARE(log.lines().filter(QStringLiteral("no longer exist")).size(), 2);
        QVERIFY(log.contains(QStringLiteral("GONE-0000:ABPerson")));

        // Both trays write to the same file, one after the other, so each must replace its own
        // section and keep the rest.
        contactTray()->applicationIsTerminating();
        taskTray()->applicationIsTerminating();
        const QVariantMap saved = PropertyList::readDictionary(PrintTrayFile::path()).value();
        QCOMPARE(saved.value("Elsewhere").toString(), QStringLiteral("kept"));
        const QVariantMap contacts = saved.value("Contacts").toMap();
        QStringList expectedIds{ann->uniqueId(), bob->uniqueId(), cyd->uniqueId()};
        // A QVariantMap returns its keys in sorted order, so the expected ids must be sorted as
        // well.
        expectedIds.sort();
        QCOMPARE(contacts.keys(), expectedIds);
        // An entry that was read and not printed goes back with the same date and count, which
        // requires reading and writing to use the same format.
        QCOMPARE(contacts.value(bob->uniqueId()).toMap(), (QVariantMap{{"Date", "2026-03-05"}, {"Number", "2"}}));
        // The count missing in the file is written as 0 from now on.
        QCOMPARE(contacts.value(cyd->uniqueId()).toMap().value("Number").toString(), QStringLiteral("0"));
        // Comparing the whole section also shows that the unknown task id is not written back.
        QCOMPARE(saved.value("Tasks").toMap(),
                 (QVariantMap{{taskId(task), QVariantMap{{"Date", "2026-02-01"}, {"Number", "5"}}}}));
    }

    void datesFollowTheShortDateFormat()
    {
        defaults()->setBoolForKey(true, QStringLiteral("CleanPrintTray"));
        defaults()->setObjectForKey(QStringLiteral("%d/%m/%Y"), QStringLiteral("NSShortDateFormatString"));
        const QCKPersonPtr ann = storedPerson();
        // The tray stamps the current time itself. The day is taken before and after the call, and
        // either is accepted, so the test also passes when midnight falls in between.
        const QDate before = QDate::currentDate();
        contactTray()->addContacts({ann});
        const QDate after = QDate::currentDate();
        contactTray()->applicationIsTerminating();
        const QVariantMap saved = PropertyList::readDictionary(PrintTrayFile::path()).value();
        const QString written = saved.value("Contacts").toMap().value(ann->uniqueId()).toMap().value("Date").toString();
        QVERIFY2(written == before.toString(QStringLiteral("dd/MM/yyyy")) || written == after.toString(QStringLiteral("dd/MM/yyyy")),
                 qPrintable(written));
    }

    void keepingOffNeitherReadsNorWrites()
    {
        const QCKPersonPtr ann = storedPerson();
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        // The entry names a stored person, so an empty queue after the start can only mean that
        // the file was not read.
        QVERIFY(PropertyList::writeFile(PrintTrayFile::path(),
                                        QVariantMap{{"Contacts", QVariantMap{{ann->uniqueId(), QVariantMap{{"Number", "1"}}}}}})
                    .ok());
        const QByteArray before = TestFiles::read(PrintTrayFile::path());
        contactTray()->applicationIsStarting();
        taskTray()->applicationIsStarting();
        QCOMPARE(contactTray()->queue().count(), 0);
        // Now there is something to save, so unchanged bytes afterwards show that terminating does
        // not write while keeping is off.
        contactTray()->addContacts({storedPerson()});
        contactTray()->applicationIsTerminating();
        taskTray()->applicationIsTerminating();
        QCOMPARE(TestFiles::read(PrintTrayFile::path()), before);
    }

    void contactTraySavesWithoutDataFolderAndKeepsTasks()
    {
        defaults()->setBoolForKey(true, QStringLiteral("CleanPrintTray"));
        // The folder is removed to show that saving creates it; the person comes afterwards and is
        // queued directly, without reading a file.
        QDir(Paths::dataFolder()).removeRecursively();
        const QCKPersonPtr ann = storedPerson();
        contactTray()->addContacts({ann});
        contactTray()->applicationIsTerminating();
        QVERIFY(QFile::exists(PrintTrayFile::path())); // the contact tray made the folder

        // T1 matches no task, and the task tray takes no part in this save. The contact tray has
        // to carry the section over as it stands, without looking up its ids.
        const QVariantMap onlyTasks{{"Tasks", QVariantMap{{"T1", QVariantMap{{"Date", "2026-02-01"}, {"Number", "3"}}}}}};
        QVERIFY(PropertyList::writeFile(PrintTrayFile::path(), onlyTasks).ok());
        // The queue still holds ann, so the second save adds a Contacts section to a file that has
        // only Tasks.
        contactTray()->applicationIsTerminating();
        const QVariantMap saved = PropertyList::readDictionary(PrintTrayFile::path()).value();
        QCOMPARE(saved.value("Tasks"), onlyTasks.value("Tasks"));
        QCOMPARE(saved.value("Contacts").toMap().keys(), QStringList{ann->uniqueId()});
    }

    void fileThatIsNoDictionaryIsLeftAlone()
    {
        defaults()->setBoolForKey(true, QStringLiteral("CleanPrintTray"));
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        // This is a valid property list, but its root is a list, so it has no sections to read or
        // to replace.
        QVERIFY(PropertyList::writeFile(PrintTrayFile::path(), QVariantList{"not", "a", "tray"}).ok());
        const QByteArray before = TestFiles::read(PrintTrayFile::path());
        LogCapture log;
        contactTray()->applicationIsStarting();
        QCOMPARE(contactTray()->queue().count(), 0);
        // With an element queued, the contact tray has something to write when it terminates and
        // still must not touch the file.
        contactTray()->addContacts({storedPerson()});
        contactTray()->applicationIsTerminating();
        taskTray()->applicationIsTerminating();
        QCOMPARE(TestFiles::read(PrintTrayFile::path()), before);
        // Each of the two trays logs its refusal. Writing a dictionary here would destroy content
        // that the trays could not read.
        QCOMPARE(log.lines().filter(QStringLiteral("is not saved")).size(), 2);
    }

    // The two flags are the expected answers of the contact tray and of the task tray to the same
    // action.
    void menuValidation_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<bool>("contacts");
        QTest::addColumn<bool>("tasks");
        // The two trays disagree on this action and, the other way round, on the iCal import, so
        // their rules cannot simply be shared.
        QTest::newRow("new smart group") << QByteArray("newSmartGroupMenuItemActivated") << false << true;
        QTest::newRow("import contacts") << QByteArray("importContacts") << false << false;
        QTest::newRow("import tasks") << QByteArray("importTasks") << false << false;
        QTest::newRow("import iCal") << QByteArray("importICalMenuItemActivated") << true << false;
        QTest::newRow("print") << QByteArray("printElements") << true << true;
    }

    void menuValidation()
    {
        QFETCH(QByteArray, action);
        QFETCH(bool, contacts);
        QFETCH(bool, tasks);
        // The test owns the item. Title and target are the same for each row, so the action alone
        // decides the answer.
        std::unique_ptr<QFKMenuItem> item(
            QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("Item"), action, nullptr, QString()));
        QCOMPARE(contactTray()->validateMenuItem(item.get()), contacts);
        QCOMPARE(taskTray()->validateMenuItem(item.get()), tasks);
    }

    void menuHookUnderPlugins()
    {
        FakeShell shell;
        QABMainWindow window;
        shell.window = &window;
        ClassRegistry::registerObject<FakeShell, MainWindowController>(QLatin1String(ClassName::QABController), &shell);
        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("canAddPluginMenusNowNotification"));
        QVERIFY(window.findChildren<QMenu *>().isEmpty()); // no "Plug-ins" menu: nothing

        // The same notification is posted again once the menu exists; the earlier one without
        // effect must not prevent this.
        QMenu *plugins = window.menuBar()->addMenu(QStringLiteral("Plug-ins"));
        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("canAddPluginMenusNowNotification"));
        // The menu gets a single entry for both trays, and the deposits of each are listed in its
        // submenu.
        QCOMPARE(plugins->actions().size(), 1);
        QMenu *tray = plugins->actions().at(0)->menu();
        QVERIFY(tray);
        QCOMPARE(tray->title(), QStringLiteral("Print tray"));
        QStringList titles;
        for (QAction *item : tray->actions())
            titles << item->text();
        QCOMPARE(titles, (QStringList{"All deposits", "Contacts deposits", "Tasks deposits"}));
        // The shell and its window are locals, so the name is released before they are destroyed.
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABController));
    }
};

CW_TEST_MAIN(tst_PrintTrays)
#include "tst_PrintTrays.moc"
