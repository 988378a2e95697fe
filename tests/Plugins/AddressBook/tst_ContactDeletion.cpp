// Deleting contacts from the address book and removing them from the group shown, over the real
// address book and task store, with recording stand-ins for the task list, the trash and the
// contact windows.
#include "ContactModeFakes.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

namespace {

// One controller serves the whole run, so the node shown, the selection, the search and the search
// slice carry over from one test to the next. Tests that change them put them back or count on
// init().
QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABAddressBookGroupController *groups()
{
    return contacts()->groupController();
}

// The record goes straight into the shared address book, behind the controller's back, so tests
// call suicideReload() before they select the person. Nothing here removes it again: a test either
// deletes it or leaves it in the book for the tests that follow.
QCKPersonPtr addPerson(const QString &first, const QString &last)
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    p->setValueForProperty(last, kABLastNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(p);
    return p;
}

// The alert on screen; null when none (one that ended may wait for its deletion).
QMessageBox *sheet()
{
    auto *box = qobject_cast<QMessageBox *>(contacts()->currentSheet());
    return box && box->isVisible() ? box : nullptr;
}

// Sorted because QMessageBox orders its buttons by platform. Expected lists must therefore be
// written in alphabetical order, such as Cancel, Delete, Remove from Group.
QStringList buttonsOf(QMessageBox *box)
{
    QStringList titles;
    for (QAbstractButton *button : box->buttons())
        titles.append(button->text());
    titles.sort();
    return titles;
}

// QVERIFY and QFAIL return from this helper alone. After a missing alert or button the failure is
// recorded, but the calling test runs on to its next line.
void press(const QString &title)
{
    QMessageBox *box = sheet();
    QVERIFY(box);
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            // The answer is taken once the click has returned.
            QCoreApplication::sendPostedEvents();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button %1").arg(title)));
}

class FakeTaskModel : public QObject, public TaskModel
{
public:
    QVKCalendarTodoManager store;
    bool isReadOnly() override { return false; }
    QImage statusTaskImage() override { return {}; }
    QString statusTaskString() override { return {}; }
    QDateTime lastCalendarDate() override { return {}; }
    void setLastCalendarDate(const QDateTime &) override {}
    int taskMode() override { return 0; }
    void setTaskMode(int) override {}
    QString lastSearch() override { return {}; }
    void setLastSearch(const QString &) override {}
    void saveDataSource() override {}
    void setPathForTodoManager(const QString &) override {}
    bool loadTodoManagerWithContentsOfFile(const QString &) override { return false; }
    bool loaded = true;
    QVKCalendarTodoManager *todoManager() override { return loaded ? &store : nullptr; }
    QFKNodePtr pluginTaskNode() override { return {}; }
    void restoreFromFile(const QString &) override {}
};

// The task list's save: one call per batch, the store indexed again as the real one does.
class FakeTaskSaving : public QObject, public TaskSaving
{
public:
    // Not owned. initTestCase() points it at the store of the fake task model, and that must
    // happen before saveEditedTasks() runs, which uses it without a null check.
    QVKCalendarTodoManager *store = nullptr;
    // One inner list per call of saveEditedTasks(): the outer size counts the saves, the inner
    // size the tasks saved together.
    QList<QList<QVKCalendarTodoPtr>> batches;
    // Counts created and edited tasks saved one by one, so zero rules out both ways around the
    // batch.
    int singles = 0;
    void saveCreatedTask(const QVKCalendarTodoPtr &) override { ++singles; }
    void saveEditedTask(const QVKCalendarTodoPtr &) override { ++singles; }
    void saveEditedTasks(const QList<QVKCalendarTodoPtr> &tasks) override
    {
        batches.append(tasks);
        // Lookups by contact id after a deletion must see the edited links, so each task of the
        // batch is indexed anew before the call returns.
        for (const QVKCalendarTodoPtr &task : tasks)
            store->reloadTodo(task);
    }
    void editTask(const QVKCalendarTodoPtr &) override {}
};

// Writes to the journal shared by the fakes. The order of the entries is thus the order of the
// calls, and tests pick out the trash's own part with the prefix "Trash.".
class FakeTrash : public QObject, public ContactTrash
{
public:
    void trashContact(const QCKPersonPtr &person) override { journal().append(QStringLiteral("Trash.trashContact(%1)").arg(person->displayFullName())); }
    void saveToDisk() override { journal().append(QStringLiteral("Trash.saveToDisk()")); }
};

// Adds the closing interface to the fake that already stands for the contact windows, so that one
// object can be registered for both under a single class name.
class FakeWindowClosing : public FakeContactWindows, public ContactWindowClosing
{
public:
    void forceClosingWindowForContact(const QCKPersonPtr &person) override
    {
        journal().append(QStringLiteral("Windows.forceClosingWindowForContact(%1)").arg(person->displayFullName()));
    }
};

// Links are a list of the persons' unique ids, set before addTodo() so that the store receives the
// task with its links in place. The task goes directly into the store and leaves no trace in
// FakeTaskSaving.
QVKCalendarTodoPtr addTask(QVKCalendarTodoManager &store, const QString &title, const QList<QCKPersonPtr> &persons)
{
    auto task = std::make_shared<QVKCalendarTodo>();
    task->setObjectForKey(title, kQVKSummaryProperty);
    QStringList ids;
    for (const QCKPersonPtr &p : persons)
        ids.append(p->uniqueId());
    task->setObjectForKey(ids, kQVKContactIdProperty);
    store.addTodo(task);
    return task;
}

// A property that is absent and one holding an empty list both give an empty list here, so either
// counts as unlinked.
QStringList linksOf(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKContactIdProperty).toStringList();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() once and init()
// before each test and each data row. The fakes, the address book and the task store live through
// the whole run, so tests clean up what could disturb later ones and otherwise compare differences
// or look for their own persons.
class tst_ContactDeletion : public QObject
{
    Q_OBJECT

    FakeTaskTable m_taskTable;
    // Filled by removalByNodeKind(): names maps a category id to its title, links maps a person's
    // unique id to a category id.
    FakeCategories m_categories;
    FakeSourceList m_sources;
    FakeWindowClosing m_windows;
    FakeTaskModel m_tasks;
    FakeTaskSaving m_saving;
    FakeTrash m_trash;

    // Whether a trash is registered decides how a deletion goes. With one, contacts without linked
    // tasks are deleted without asking; without one, the alert warns that nothing can bring them
    // back. Tests that turn it on turn it off again at their end.
    void useTrash(bool on)
    {
        if (on)
            ClassRegistry::registerObject<FakeTrash, ContactTrash>(ClassName::QABTrashController, &m_trash);
        else
            ClassRegistry::unregisterClass(QLatin1String(ClassName::QABTrashController));
    }

    void showNode(const QFKNodePtr &node)
    {
        contacts()->updateDisplayViewWithItem(node);
    }

    // The persons must be among the rows now shown. The selection handler is called by hand so
    // that the selection is taken in before the count is compared, without waiting for the event
    // loop.
    void select(const QList<QCKPersonPtr> &persons)
    {
        contacts()->selectContacts(persons);
        contacts()->delayedTableViewSelectionDidChange();
        QCOMPARE(contacts()->selectedObjects().size(), persons.size());
    }

    // Asks the address book by unique id and not the controller's lists. This tells a deleted
    // record from one that merely left a group or the rows shown.
    bool stored(const QCKPersonPtr &p) const
    {
        return QCKAddressBook::sharedAddressBook()->recordForUniqueId(p->uniqueId()) != nullptr;
    }

private slots:
    void initTestCase()
    {
        // The fakes are registered before contacts() is called for the first time further down, so
        // the controller finds them from its start on.
        ClassRegistry::registerObject<FakeTaskTable, ContactTaskTable>(ClassName::QABTaskForContactController, &m_taskTable);
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeSourceList, SourceList>(ClassName::QABContactPluginController, &m_sources);
        // Both interfaces are named because callers may ask for the object as an opener or as a
        // closer of windows.
        ClassRegistry::registerObject<FakeWindowClosing, ContactWindowOpener, ContactWindowClosing>(
            ClassName::QABContactWindowController, &m_windows);
        ClassRegistry::registerObject<FakeTaskModel, TaskModel, QABTaskModelProtocol>(ClassName::QABTaskLocalModel, &m_tasks);
        // Both fakes work on the same store, so a batch saved through one is visible in lookups
        // through the other.
        m_saving.store = &m_tasks.store;
        ClassRegistry::registerObject<FakeTaskSaving, TaskSaving>(ClassName::QABTaskLocalController, &m_saving);
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        contacts()->applicationIsStarting();
        contacts()->displayView()->resize(900, 500);
        contacts()->displayView()->show();
    }

    // Runs before each data row too. It clears what the fakes recorded, but neither the address
    // book nor the task store. Showing the node comes after the clearing, so anything that step
    // writes stays in the journal; tests therefore filter the journal or search it instead of
    // comparing it whole.
    void init()
    {
        journal().clear();
        m_saving.batches.clear();
        m_saving.singles = 0;
        showNode(groups()->ABNode());
    }

    // There is no row for a trash without linked tasks, because no alert appears then;
    // withTheTrashAndNoTaskDeletionHappensAtOnce() covers that case. The button lists are in the
    // sorted order buttonsOf() returns.
    void deletionSheetTexts_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("trash");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");

        const QString one = "Are you sure you want to delete the selected contact?";
        const QString several = "Are you sure you want to delete the selected contacts?";
        QTest::newRow("one, linked") << 1 << true << true << one
                                     << "Take care, the selected contact is linked to tasks. If you remove it, it will be "
                                        "unlinked from the 1 linked task(s) too."
                                     << QStringList{"Cancel", "Delete Contact"};
        // The texts are compared exactly, so the two line breaks ending this message count. The
        // number is 2 because the test links one task to each of the two persons.
        QTest::newRow("several, linked") << 2 << true << true << several
                                         << "Take care, the selected contacts are linked to tasks. If you remove these "
                                            "contacts, they will be unlinked from the 2 linked task(s) too.\n\n"
                                         << QStringList{"Cancel", "Delete Contacts"};
        // Without a trash the alert comes even when no task is linked, and the message then states
        // the count as 0.
        QTest::newRow("no trash, no task") << 2 << false << false << several
                                           << "2 contact(s) will be deleted for good and unlinked from 0 task(s). "
                                              "Nothing can bring them back."
                                           << QStringList{"Cancel", "Delete Contacts"};
        QTest::newRow("no trash, linked") << 1 << false << true << one
                                          << "1 contact(s) will be deleted for good and unlinked from 1 task(s). "
                                             "Nothing can bring them back."
                                          << QStringList{"Cancel", "Delete Contact"};
    }

    void deletionSheetTexts()
    {
        QFETCH(int, rows);
        QFETCH(bool, trash);
        QFETCH(bool, linked);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        useTrash(trash);
        QList<QCKPersonPtr> persons{addPerson(QStringLiteral("Sheet"), QStringLiteral("One")),
                                    addPerson(QStringLiteral("Sheet"), QStringLiteral("Two"))};
        // Two persons are always added but only the first ones are used: with rows = 1 the list
        // shrinks to "Sheet One", and "Sheet Two" stays unselected.
        persons = persons.mid(0, rows);
        contacts()->suicideReload();
        QList<QVKCalendarTodoPtr> tasks;
        // One task per person, so the number of tasks in the message equals the number of rows.
        if (linked) {
            for (const QCKPersonPtr &p : persons)
                tasks.append(addTask(m_tasks.store, QStringLiteral("t"), {p}));
        }
        select(persons);
        contacts()->delete_(nullptr);
        QMessageBox *box = sheet();
        QVERIFY(box);
        QCOMPARE(box->text(), title);
        QCOMPARE(box->informativeText(), message);
        QCOMPARE(buttonsOf(box), buttons);
        // One row is enough for the picture. The alert is fitted to its text before it is grabbed,
        // and mkpath() also succeeds when the folder already exists.
        if (QTest::currentDataTag() == QLatin1String("several, linked")) {
            box->adjustSize();
            QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
            QVERIFY(box->grab().save(QStringLiteral(SCREENSHOT_DIR "/ContactDeletion-sheet.png")));
        }
        // Cancelling must leave the records in the book. The tasks are then taken out of the store
        // by hand, since no deletion has unlinked them.
        press(QStringLiteral("Cancel"));
        for (const QCKPersonPtr &p : persons)
            QVERIFY(stored(p));
        for (const QVKCalendarTodoPtr &task : tasks)
            m_tasks.store.removeTodo(task);
        useTrash(false);
    }

    void withTheTrashAndNoTaskDeletionHappensAtOnce()
    {
        useTrash(true);
        const QCKPersonPtr gone = addPerson(QStringLiteral("Quick"), QStringLiteral("Gone"));
        contacts()->suicideReload();
        select({gone});
        // No press() follows: the deletion has to be complete when this call returns, and the
        // checks below run without a turn of the event loop.
        contacts()->delete_(nullptr);
        QVERIFY(!sheet());
        QVERIFY(!stored(gone));
        QVERIFY(!contacts()->allSortedContacts().contains(gone));
        QCOMPARE(journal().filter(QStringLiteral("Trash.")),
                 (QStringList{"Trash.trashContact(Quick Gone)", "Trash.saveToDisk()"}));
        QVERIFY(journal().contains(QStringLiteral("Windows.forceClosingWindowForContact(Quick Gone)")));
        // No task was linked, so there is nothing to unlink and no save may be made.
        QVERIFY(m_saving.batches.isEmpty());
        useTrash(false);
    }

    void deletingUnlinksTasksInOneSave()
    {
        useTrash(true);
        const QCKPersonPtr ann = addPerson(QStringLiteral("Ann"), QStringLiteral("Del"));
        const QCKPersonPtr bob = addPerson(QStringLiteral("Bob"), QStringLiteral("Del"));
        const QCKPersonPtr cid = addPerson(QStringLiteral("Cid"), QStringLiteral("Kept"));
        // Each task is shared between a person to be deleted and Cid, who stays, once before and
        // once after the other id. Unlinking must take out just the deleted id: {ann, cid} and
        // {cid, bob} both become {cid}.
        const QVKCalendarTodoPtr first = addTask(m_tasks.store, QStringLiteral("first"), {ann, cid});
        const QVKCalendarTodoPtr second = addTask(m_tasks.store, QStringLiteral("second"), {cid, bob});
        contacts()->suicideReload();
        select({ann, bob});
        contacts()->delete_(nullptr);
        press(QStringLiteral("Delete Contacts"));

        QCOMPARE(linksOf(first), QStringList{cid->uniqueId()});
        QCOMPARE(linksOf(second), QStringList{cid->uniqueId()});
        // One call carrying both tasks, and no task saved singly.
        QCOMPARE(m_saving.batches.size(), 1);
        QCOMPARE(m_saving.batches.first().size(), 2);
        QCOMPARE(m_saving.singles, 0);
        // Checks the store's lookup and not just the task's property: the deleted ids find
        // nothing, while Cid's id still finds both tasks.
        QVERIFY(m_tasks.store.findTodoWithContactsId({ann->uniqueId(), bob->uniqueId()}).isEmpty());
        QCOMPARE(m_tasks.store.findTodoWithContactsId({cid->uniqueId()}).size(), 2);
        QVERIFY(!stored(ann) && !stored(bob) && stored(cid));
        QVERIFY(!contacts()->displayedContacts().contains(ann));
        QVERIFY(contacts()->selectedObjects().isEmpty());
        // The last selected goes to the trash first.
        QCOMPARE(journal().filter(QStringLiteral("Trash.")),
                 (QStringList{"Trash.trashContact(Bob Del)", "Trash.trashContact(Ann Del)", "Trash.saveToDisk()"}));
        useTrash(false);
    }

    // A person deleted with its task links is no rename: the unlinking itself writes again what
    // names it. Without a task store read, its leaving is told (what names it is checked later).
    void aDeletedPersonIsToldAsLeavingOnlyWithoutATaskStore_data()
    {
        QTest::addColumn<bool>("storeRead");
        QTest::newRow("store read") << true;
        QTest::newRow("no store") << false;
    }

    void aDeletedPersonIsToldAsLeavingOnlyWithoutATaskStore()
    {
        QFETCH(bool, storeRead);
        useTrash(true);
        m_tasks.loaded = storeRead;
        // Puts the store and the trash back even when a failed check returns early; otherwise the
        // tests after this one would run without a task store.
        const auto reset = qScopeGuard([this] { m_tasks.loaded = true; useTrash(false); });
        const QCKPersonPtr ann = addPerson(QStringLiteral("Ann"), QStringLiteral("Leaves"));
        const QVKCalendarTodoPtr linked = addTask(m_tasks.store, QStringLiteral("linked"), {ann});
        QStringList told;
        // Receiver of the connection below. It is declared after the list the lambda writes to, so
        // it is destroyed first and the connection ends before the list is gone.
        QObject context;
        connect(QCKAddressBook::sharedAddressBook(), &QCKAddressBook::personNamesChanging, &context,
                [&told](const QStringList &ids) { told += ids; });
        contacts()->suicideReload();
        select({ann});
        contacts()->delete_(nullptr);
        if (storeRead) // linked: asked first; unlinked, with the trash, at once
            press(QStringLiteral("Delete Contact"));

        QVERIFY(!stored(ann));
        QCOMPARE(told, storeRead ? QStringList() : QStringList{ann->uniqueId()});
        // Without a store the linked task cannot be found, so no alert appears and the link stays
        // on the task. It is still readable here because the test holds the task itself.
        QCOMPARE(linksOf(linked).isEmpty(), storeRead);
    }

    // A group and the last import can lose members while the records stay, so they offer a third
    // button. A category offers deletion alone.
    void removalByNodeKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");

        QTest::newRow("group") << "group"
                               << "Are you sure you want to delete the selected contacts or remove them from the group "
                                  "\"Team\"?"
                               << QStringList{"Cancel", "Delete", "Remove from Group"};
        QTest::newRow("last import") << "import"
                                     << "Are you sure you want to delete the selected contacts or remove them from the "
                                        "group \"Last Import\"?"
                                     << QStringList{"Cancel", "Delete", "Remove from Group"};
        QTest::newRow("category") << "category" << "Are you sure you want to delete the selected contacts?"
                                  << QStringList{"Cancel", "Delete"};
    }

    // Shows a node with three contacts, selects two and presses Delete, so the third proves that
    // the rest is left alone. The category row gets its alert although no task is linked because
    // no trash is registered at this point.
    void removalByNodeKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        QFKNodePtr node;
        QList<QCKPersonPtr> members;
        QCKGroupPtr team;
        if (kind == QLatin1String("import")) {
            // The three imported persons have no names. They are told apart as objects, taken back
            // from importArray(), and this row makes no check by name in the journal.
            groups()->addRecordToImportedGroup({QCKPerson::create(), QCKPerson::create(), QCKPerson::create()});
            members = contacts()->importArray();
            node = groups()->importNode();
        } else {
            members = {addPerson(QStringLiteral("M1"), kind), addPerson(QStringLiteral("M2"), kind),
                       addPerson(QStringLiteral("M3"), kind)};
            if (kind == QLatin1String("group")) {
                team = QCKGroup::create();
                team->setValueForProperty(QStringLiteral("Team"), kABGroupNameProperty);
                book->addRecord(team);
                for (const QCKPersonPtr &p : members)
                    team->addMember(p);
            } else {
                m_categories.names.insert(QStringLiteral("red"), QStringLiteral("Red"));
                for (const QCKPersonPtr &p : members)
                    m_categories.links.insert(p->uniqueId(), QStringLiteral("red"));
                // The category filter is added before buildNodes() below, so that the node "red"
                // exists when it is looked up by its id.
                groups()->addFilter(QABAddressBookGroupController::CategoryFilter);
            }
            contacts()->suicideReload();
            groups()->buildNodes();
            // Groups are found by the unique id of their record, categories by the category id
            // used as key in m_categories.
            node = kind == QLatin1String("group") ? groups()->findNodeForUid(team->uniqueId())
                                                  : groups()->findNodeForUid(QStringLiteral("red"));
        }
        QVERIFY(node);
        showNode(node);
        QCOMPARE(contacts()->displayedContacts().size(), 3);
        select(members.mid(0, 2));
        QTest::keyClick(contacts()->contactTableView(), Qt::Key_Delete);
        QMessageBox *box = sheet();
        QVERIFY(box);
        QCOMPARE(box->text(), title);
        QCOMPARE(buttonsOf(box), buttons);
        // Taken while the alert is still open. The book also holds persons left by earlier tests,
        // so only the difference means something: minus 2 after deleting, unchanged after removing
        // from the group.
        const int before = int(book->people().size());
        if (kind == QLatin1String("category")) {
            press(QStringLiteral("Delete"));
            QCOMPARE(int(book->people().size()), before - 2);
            QVERIFY(!contacts()->allSortedContacts().contains(members.at(0)));
            return;
        }
        press(QStringLiteral("Remove from Group"));
        QCOMPARE(int(book->people().size()), before); // the records stay
        for (const QCKPersonPtr &p : members)
            QVERIFY(stored(p));
        // The two selected persons leave the rows shown at once, yet remain among all contacts.
        QCOMPARE(contacts()->displayedContacts(), QList<QCKPersonPtr>{members.at(2)});
        QVERIFY(contacts()->allSortedContacts().contains(members.at(0)));
        if (team) {
            QCOMPARE(team->members(), QList<QCKPersonPtr>{members.at(2)});
            // The count kept in the node must follow the removal, from three members to one.
            QCOMPARE(node->nodeData().value(QStringLiteral("Number")).toInt(), 1);
            // The journal holds first and last name, and the persons of this row have the kind as
            // last name, hence "M1 group".
            QVERIFY(journal().contains(QStringLiteral("Windows.forceClosingWindowForContact(M1 group)")));
        } else {
            QCOMPARE(contacts()->importArray(), QList<QCKPersonPtr>{members.at(2)});
            QCOMPARE(node->nodeData().value(QStringLiteral("Number")).toString(), QStringLiteral("1"));
        }
        QVERIFY(journal().contains(QStringLiteral("Tasks.updateTasksWithContacts()")));
    }

    // Thousands of linked contacts deleted through the alert's default button (Return) while a
    // search is shown: the answer is taken once the key press has returned, and the search the
    // deletion runs again goes on in slices at turns of the event loop, none inside the key press.
    // A turn inside it would let the desktop delete the alert there, under the key press.
    void deletionThroughTheAlertWhileASearchIsSliced()
    {
        useTrash(false);
        QList<QCKPersonPtr> gone;
        QList<QCKPersonPtr> kept;
        // With 1500 more below, at least 4500 persons are searched. At about a thousand per slice
        // that takes some five slices, so the search cannot end within the call that starts it.
        for (int i = 0; i < 3000; ++i)
            gone.append(addPerson(QStringLiteral("Sliced%1").arg(i), QStringLiteral("Gone")));
        for (int i = 0; i < 1500; ++i)
            kept.append(addPerson(QStringLiteral("Sliced%1").arg(i), QStringLiteral("Kept")));
        // Linked to one person who goes and one who stays: the alert has a task to tell of, and
        // the end of the test can check that one link is left, saved in one batch.
        const QVKCalendarTodoPtr task = addTask(m_tasks.store, QStringLiteral("linked"), {gone.first(), kept.first()});
        contacts()->suicideReload();
        contacts()->setSearchSlice(0); // a slice per thousand persons or so
        const auto restore = qScopeGuard([] { contacts()->setSearchSlice(40); });
        // Set up before the search starts, so that its end cannot be missed.
        QSignalSpy ended(contacts(), &QABAddressBookController::searchEnded);
        contacts()->searchWithTextInNode(QStringLiteral("Sliced"), groups()->ABNode());
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(contacts()->displayedContacts().size(), gone.size() + kept.size());
        select(gone);
        contacts()->delete_(nullptr);
        QMessageBox *box = sheet();
        QVERIFY(box);

        bool keyPressReturned = false;
        bool turnInsideTheKeyPress = false;
        // A timer of zero fires at the first turn of the event loop. If the key press ran a turn
        // itself, keyPressReturned would still be false there and the flag would be set. The
        // lambda refers to locals, which the waits further down keep alive until it has run.
        QTimer::singleShot(0, qApp, [&] {
            turnInsideTheKeyPress = !keyPressReturned;
            // What a desktop's event loop may do at any turn: the alert's deletion carried out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        // Forgets the end of the first search, so the count of 1 awaited below belongs to the
        // search run again after the deletion.
        ended.clear();
        QTest::keyClick(box, Qt::Key_Return); // the default button, as the user presses it
        keyPressReturned = true;
        QVERIFY(!turnInsideTheKeyPress);
        QVERIFY(stored(gone.first())); // not yet: the answer is taken at the next turn
        QTRY_VERIFY(!stored(gone.first()));
        QTRY_COMPARE(ended.size(), 1); // the search again, over the persons left
        QCOMPARE(contacts()->displayedContacts().size(), kept.size());
        QCOMPARE(QSet<QCKPersonPtr>(contacts()->displayedContacts().cbegin(), contacts()->displayedContacts().cend()),
                 QSet<QCKPersonPtr>(kept.cbegin(), kept.cend()));
        for (const QCKPersonPtr &person : std::as_const(gone))
            QVERIFY(!stored(person));
        QCOMPARE(linksOf(task), QStringList{kept.first()->uniqueId()});
        QCOMPARE(m_saving.batches.size(), 1);
        QVERIFY(!sheet());

        // The persons kept are removed before the search is emptied and the lists are reloaded, so
        // later tests start from all contacts without these 1500.
        QList<QCKRecordPtr> removal(kept.cbegin(), kept.cend());
        QCKAddressBook::sharedAddressBook()->removeRecords(removal);
        contacts()->searchWithTextInNode(QString(), groups()->ABNode());
        contacts()->suicideReload();
    }

    // A search still running when the rows it searches change never shows what it found among
    // the rows of its start: contacts deleted meanwhile stay gone, contacts imported are searched
    // too; and when the user has left the group meanwhile, the group now shown keeps its rows.
    void rowsChangedUnderARunningSearch_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("imported") << "imported";
        QTest::newRow("group left") << "group left";
    }
    void rowsChangedUnderARunningSearch()
    {
        QFETCH(QString, change);
        useTrash(true); // deleted at once, without an alert
        QList<QCKPersonPtr> gone;
        QList<QCKPersonPtr> kept;
        for (int i = 0; i < 1500; ++i)
            gone.append(addPerson(QStringLiteral("Running%1").arg(i), QStringLiteral("Gone")));
        for (int i = 0; i < 1500; ++i)
            kept.append(addPerson(QStringLiteral("Running%1").arg(i), QStringLiteral("Kept")));
        // Its name does not contain the text searched for. If results of the search reached the
        // group shown, the rows would differ from this one person.
        const QCKPersonPtr elsewhere = addPerson(QStringLiteral("Elsewhere"), QStringLiteral("Other"));
        const QCKGroupPtr otherGroup = QCKGroup::create();
        otherGroup->setValueForProperty(QStringLiteral("Other group"), kABGroupNameProperty);
        QCKAddressBook::sharedAddressBook()->addRecord(otherGroup);
        otherGroup->addMember(elsewhere);
        contacts()->suicideReload();
        groups()->buildNodes();
        const QFKNodePtr all = groups()->ABNode();
        showNode(all);
        // Runs on failure as well. Persons are found by first name in the book as it then is,
        // which covers the imported cards and passes over those already deleted. The records go
        // first; then the import list, the node shown and the search are reset, and the reload and
        // the rebuilt nodes no longer include them. What it refers to is declared above it and so
        // still exists when it runs.
        const auto cleanUp = qScopeGuard([&] {
            contacts()->setSearchSlice(40);
            useTrash(false);
            QList<QCKRecordPtr> removal;
            for (const QCKPersonPtr &p : QCKAddressBook::sharedAddressBook()->people()) {
                if (p->valueForProperty(kABFirstNameProperty).toString().startsWith(QLatin1String("Running"))
                    || p == elsewhere)
                    removal.append(p);
            }
            removal.append(otherGroup);
            QCKAddressBook::sharedAddressBook()->removeRecords(removal);
            contacts()->setImportArray({});
            showNode(all);
            contacts()->searchWithTextInNode(QString(), all);
            contacts()->suicideReload();
            groups()->buildNodes();
        });
        contacts()->setSearchSlice(0); // a slice per thousand persons or so
        QSignalSpy ended(contacts(), &QABAddressBookController::searchEnded);
        contacts()->searchWithTextInNode(QStringLiteral("Running"), all);
        // More than 3000 persons at about a thousand per slice: the search must still be under way
        // here, or the changes below would not meet a running search.
        QVERIFY(ended.isEmpty()); // it goes on at the next turns of the event loop

        if (change == QLatin1String("deleted")) {
            // The selection is made while the search has not ended, so the rows shown are still
            // those from before it.
            select(gone);
            contacts()->delete_(nullptr);
            QVERIFY(!sheet());
            QVERIFY(!stored(gone.first()));
            // The deletion must not finish the search inside its own call; the end comes with
            // later turns of the event loop, and once.
            QVERIFY(ended.isEmpty());
            QTRY_COMPARE(ended.size(), 1);
            // Compared as sets because the order of the rows is not what this test is about.
            const QList<QCKPersonPtr> shown = contacts()->displayedContacts();
            QCOMPARE(QSet<QCKPersonPtr>(shown.cbegin(), shown.cend()), QSet<QCKPersonPtr>(kept.cbegin(), kept.cend()));
        } else if (change == QLatin1String("imported")) {
            // The cards are not put into the address book here; addContacts() does the import once
            // its alert has been answered.
            QList<QCKPersonPtr> cards;
            for (int i = 0; i < 10; ++i) {
                const QCKPersonPtr card = QCKPerson::create();
                card->setValueForProperty(QStringLiteral("Running%1").arg(i), kABFirstNameProperty);
                card->setValueForProperty(QStringLiteral("Imported"), kABLastNameProperty);
                cards.append(card);
            }
            contacts()->addContacts(cards);
            QMessageBox *box = sheet();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Return); // OK, taken at the next turn
            QTRY_COMPARE(contacts()->importArray().size(), cards.size());
            QTRY_COMPARE(ended.size(), 1);
            const QList<QCKPersonPtr> shown = contacts()->displayedContacts();
            // The rows expected are 1500 + 1500 + 10 = 3010. The imported persons are read from
            // importArray(), so the check does not depend on the import keeping the card objects
            // made above.
            QSet<QCKPersonPtr> expected(gone.cbegin(), gone.cend());
            expected.unite(QSet<QCKPersonPtr>(kept.cbegin(), kept.cend()));
            for (const QCKPersonPtr &p : contacts()->importArray())
                expected.insert(p);
            QCOMPARE(QSet<QCKPersonPtr>(shown.cbegin(), shown.cend()), expected);
        } else {
            const QFKNodePtr other = groups()->findNodeForUid(otherGroup->uniqueId());
            QVERIFY(other);
            // Leaving the node while its search runs must show the group's own rows at once.
            showNode(other);
            QCOMPARE(contacts()->displayedContacts(), QList<QCKPersonPtr>{elsewhere});
            // More turns than the search has slices: nothing it could still do is left.
            for (int turn = 0; turn < 64; ++turn)
                QCoreApplication::processEvents();
            // The search was dropped and not merely hidden: its end is never signalled, and its
            // text is no longer kept in the node that was left.
            QVERIFY(ended.isEmpty());
            QCOMPARE(groups()->selectedGroupNode(), other);
            QCOMPARE(contacts()->displayedContacts(), QList<QCKPersonPtr>{elsewhere});
            QCOMPARE(all->nodeData().value(QStringLiteral("Search")).toString(), QString());
        }
    }

    void aRestoredContactIsShownAmongAllContacts()
    {
        const QCKPersonPtr back = QCKPerson::create();
        back->setValueForProperty(QStringLiteral("Back"), kABFirstNameProperty);
        QCKAddressBook::sharedAddressBook()->addRecord(back);
        QCKGroupPtr other = QCKGroup::create();
        other->setValueForProperty(QStringLiteral("Other"), kABGroupNameProperty);
        QCKAddressBook::sharedAddressBook()->addRecord(other);
        groups()->buildNodes();
        // The group shown has no members, so the restored contact can appear only if
        // addRestoredContact() changes to the node of all contacts. The test does not call
        // suicideReload() itself before the checks.
        showNode(groups()->findNodeForUid(other->uniqueId()));
        contacts()->addRestoredContact(back);
        QCOMPARE(groups()->selectedGroupNode(), groups()->ABNode());
        QVERIFY(contacts()->displayedContacts().contains(back));
        QVERIFY(contacts()->allSortedContacts().contains(back));
    }
};

// The moc file included after this is needed because the class with Q_OBJECT is declared in a
// source file and not in a header.
CW_TEST_MAIN(tst_ContactDeletion)
#include "tst_ContactDeletion.moc"
