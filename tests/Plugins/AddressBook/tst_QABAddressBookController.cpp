/*
 * Exercises the address book controller end to end against a real SQLite store, from reading its
 * stored sort settings through searching and sorting to saving on quit. The slots share one
 * controller, one shared address book and the user defaults, and each slot starts from what the
 * earlier ones left there. Setup therefore prepares defaults and a leftover journal before the
 * controller is first created, and the terminating cases come last. Changes to people go straight
 * into the shared book, and the controller's cached lists catch up at a start, a change notice or
 * a reload. Where a save matters, a second store opened on the same file checks what was really
 * written.
 */
#include "TestMain.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <sqlite3.h>

namespace {

// Keeps the order of the input, so comparing the result checks the sort as well as which persons
// are present.
QStringList lastNames(const QList<QCKPersonPtr> &persons)
{
    QStringList names;
    for (const QCKPersonPtr &p : persons)
        names << p->valueForProperty(kABLastNameProperty).toString();
    return names;
}

// Changes only the shared book: it neither saves nor tells the controller. A test that expects the
// new person in the controller's lists must first trigger a refresh, for example with
// applicationIsStarting() or a change notification.
QCKPersonPtr addPerson(const QString &first, const QString &last)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(person);
    return person;
}

} // namespace

// Qt Test runs initTestCase() first and then the slots in the order declared here, so moving a
// slot changes the state the later ones find. A failed QVERIFY or QCOMPARE returns from its own
// slot only; the following slots still run, on whatever was left behind.
class tst_QABAddressBookController : public QObject
{
    Q_OBJECT

private slots:
    // Must finish before anything calls sharedInstance(), since the stored sort is read at
    // creation. It works on a separate store over the default path, so that the shared book,
    // opened later, is the one that meets the journal.
    void initTestCase()
    {
        // What the last run stored is read when the controller is made.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("Last"),
                                                              QStringLiteral("2.0_ContactTableViewHighlightedColumn"));
        UserDefaults::standardUserDefaults()->setObjectForKey(QTKImage::arrowDownImage(),
                                                              QStringLiteral("ContactTableViewOrder"));

        // The last run deleted a contact while another program held the book: the deletion is
        // only in the journal beside it.
        QCKAddressBook book(QCKAddressBook::defaultDatabasePath());
        // The person has to be saved before it is deleted, so that the database still holds a row
        // which the journaled deletion removes.
        QVERIFY(book.addRecord(QCKPerson::create()));
        QVERIFY(book.save());
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(QCKAddressBook::defaultDatabasePath()).constData(), &other), SQLITE_OK);
        // Closes the second connection on early returns too, as a failing check below leaves the
        // function at once.
        const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
        // BEGIN IMMEDIATE takes SQLite's write lock straight away, without waiting for a first
        // write. While it is held no other connection can write, which makes the save() below fail
        // and leaves the change in the journal.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(book.removeRecord(book.people().first()));
        QVERIFY(!book.save());
        QVERIFY(QFileInfo::exists(book.journalPath()));
        // Releases the lock. Without this the shared book could not write the journaled deletion
        // to the database later on.
        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    void creationReadsTheStoredSortAndRegistersTheColumns()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        QCOMPARE(QABAddressBookController::sharedInstance(), controller);
        QCOMPARE(controller->sortingProperty(), QStringLiteral("Last"));
        // 1 stands for descending and comes from the arrow-down image stored in setup; -1 is
        // ascending and pairs with the arrow-up image.
        QCOMPARE(controller->sortingOrder(), 1);
        const QVariantMap registered = UserDefaults::standardUserDefaults()->registeredDefaults();
        // Registered defaults are fallbacks beneath the stored values. The fallback here is the
        // first name, yet the controller sorts by "Last", which shows that the stored value won.
        QCOMPARE(registered.value(QStringLiteral("2.0_ContactTableViewHighlightedColumn")).toString(),
                 kABFirstNameProperty);
        const QStringList columns = registered.value(QStringLiteral("2.0_ContactTableViewColumns")).toStringList();
        QCOMPARE(columns.size(), 8);
        QCOMPARE(columns.first(), kABPersonFlags);
        QCOMPARE(columns.at(1), QStringLiteral("CONTACT_STATUS"));
        QCOMPARE(columns.last(), kABPhoneProperty);
    }

    void sourceNode()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        const QVariantMap data = controller->pluginNode()->nodeData();
        // Asking twice must give the same node object: callers hold on to it and read its changing
        // data, such as "Number", later.
        QCOMPARE(controller->pluginNode(), controller->pluginNode());
        QCOMPARE(data.value(QStringLiteral("Name")).toString(), QStringLiteral("AddressBook"));
        QCOMPARE(data.value(QStringLiteral("Controller")).toString(), QStringLiteral("QABAddressBookController"));
        QCOMPARE(data.value(QStringLiteral("Search")).toString(), QString());
        QVERIFY(!data.value(QStringLiteral("Image")).value<QImage>().isNull());
        // The name depends on the account running the test, so the expected tooltip is built from
        // the same function instead of a fixed text.
        const QString user = QABAddressBookController::fullUserName();
        QVERIFY(!user.isEmpty());
        QCOMPARE(data.value(QStringLiteral("Tooltip")).toString(), user + QStringLiteral("'s AddressBook"));
        QVERIFY(controller->isSearchable());
        QCOMPARE(controller->searchTextFieldPlaceHolderString(), QStringLiteral("Search Contacts"));
    }

    // The changes a run left in the journal are shown at the start and written to the book at
    // once, not at the first edit of this run: other programs reading the book see them too.
    void aStartWithAJournalWritesTheBook()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        const QString journal = QCKAddressBook::sharedAddressBook()->journalPath();
        // Checked before the start so that its absence afterwards proves something: the journal
        // was there and this start used it up.
        QVERIFY(QFileInfo::exists(journal));
        controller->applicationIsStarting();
        // Holds directly after the call, before the save is known to be finished: the list already
        // reflects the deletion, while the write to the file may still be running.
        QVERIFY(controller->allSortedContacts().isEmpty());
        // The save runs in the background, so the event loop is turned until it ends. Looking at
        // the journal or the file any earlier would race with the writer.
        QTRY_VERIFY(!controller->addressBookSaving());
        QVERIFY(!QFileInfo::exists(journal));
        QCKAddressBook reread(QCKAddressBook::defaultDatabasePath());
        // An empty list alone would not be enough, because a store that replays a journal shows
        // the same. This check makes sure that the deletion is in the database itself.
        QVERIFY(!reread.openedWithJournaledChanges());
        QVERIFY(reread.people().isEmpty());
    }

    void startListsThePeopleAndCountsThem()
    {
        addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"));
        addPerson(QStringLiteral("Bob"), QStringLiteral("Roe"));
        // Has to be stored before the start below; index 1 is what doubleAction() then reports as
        // OpenInSeparateWindow.
        UserDefaults::standardUserDefaults()->setIntegerForKey(1, QStringLiteral("ContactDoubleActionIndex"));
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        controller->applicationIsStarting();
        // Sorted by the stored column, descending.
        QCOMPARE(lastNames(controller->allSortedContacts()), (QStringList{QStringLiteral("Roe"), QStringLiteral("Lee")}));
        QCOMPARE(controller->displayedContacts(), controller->allSortedContacts());
        QCOMPARE(controller->pluginNode()->nodeData().value(QStringLiteral("Number")).toString(), QStringLiteral("2"));
        QCOMPARE(controller->doubleAction(), QABAddressBookController::DoubleAction::OpenInSeparateWindow);
    }

    // The search texts of the whole book are made once the mode is shown, not while the program
    // starts on another mode.
    void theSearchTextsWaitForTheModeToBeShown()
    {
        // Relies on the earlier starts not having shown the mode. Waiting for the preparation
        // before counting rules out texts that are merely late: the count of 0 means that none
        // were requested. After startTabViews() there is one text per listed contact.
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        QVERIFY(!controller->hasBeenStarted());
        controller->searchTexts().waitForPreparation();
        QCOMPARE(controller->searchTexts().textCount(), 0);
        controller->startTabViews();
        controller->searchTexts().waitForPreparation();
        QCOMPARE(controller->searchTexts().textCount(), controller->allSortedContacts().size());
    }

    void headerClicksSortAndAreKept()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        // The status column does not become the sort column, so a click on it leaves the last name
        // in place.
        controller->tableViewDidClickTableColumn(QStringLiteral("CONTACT_STATUS"));
        QCOMPARE(controller->sortingProperty(), kABLastNameProperty);
        // Clicking the current sort column reverses the order, from 1 to -1, so Roe, Lee becomes
        // Lee, Roe.
        controller->tableViewDidClickTableColumn(kABLastNameProperty);
        QCOMPARE(controller->sortingOrder(), -1);
        QCOMPARE(lastNames(controller->displayedContacts()), (QStringList{QStringLiteral("Lee"), QStringLiteral("Roe")}));
        QCOMPARE(controller->allSortedContacts(), controller->displayedContacts());
        // Clicking a different column changes the property but keeps the direction: still -1 after
        // the switch.
        controller->tableViewDidClickTableColumn(kABFirstNameProperty);
        QCOMPARE(controller->sortingProperty(), kABFirstNameProperty);
        QCOMPARE(controller->sortingOrder(), -1);
        QCOMPARE(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("2.0_ContactTableViewHighlightedColumn")),
                 kABFirstNameProperty);
        // Goes back to the last name, still ascending. The following slots count on the list being
        // Lee, Roe.
        controller->tableViewDidClickTableColumn(kABLastNameProperty);
    }

    void membersOfANode()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        const QList<QCKPersonPtr> all = controller->allSortedContacts();
        // An empty UID means the whole book, not an unknown group; an unknown UID gives an empty
        // list, as checked below.
        QCOMPARE(controller->sortedMembersForGroupUID(QString()), all);
        QCKGroupPtr group = QCKGroup::create();
        QVERIFY(QCKAddressBook::sharedAddressBook()->addRecord(group));
        // Members go in reversed, Roe before Lee, so a result in the order of adding would fail
        // the comparison.
        QVERIFY(group->addMember(all.at(1)));
        QVERIFY(group->addMember(all.at(0)));
        QCOMPARE(controller->sortedMembersForGroupUID(group->uniqueId()), all); // in list order
        QVERIFY(controller->sortedMembersForGroupUID(QStringLiteral("nothing:ABGroup")).isEmpty());
        // "IMPORT_GROUP" is no group in the book: its members come from the import array. That
        // array is also given reversed, to show that the result follows the sorted list.
        controller->setImportArray({all.at(1), all.at(0)});
        QCOMPARE(controller->sortedMembersForGroupUID(QStringLiteral("IMPORT_GROUP")), all);
        controller->setImportArray({});
    }

    void searchOfANode()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        const QFKNodePtr allContacts = controller->groupController()->selectedGroupNode();
        // Matching ignores case: "r" finds Roe, while Ann Lee has no r at all. The search text is
        // also written back to the node, which is how a node remembers its own search.
        controller->searchWithTextInNode(QStringLiteral("r"), allContacts);
        QCOMPARE(lastNames(controller->displayedContacts()), QStringList{QStringLiteral("Roe")});
        // The one row found is selected.
        QCOMPARE(controller->selectedObjects(), controller->displayedContacts());
        QCOMPARE(controller->statusText(), QStringLiteral("1 contact(s) found - 1 contact selected"));
        QCOMPARE(allContacts->nodeData().value(QStringLiteral("Search")).toString(), QStringLiteral("r"));

        // Typing on searches the rows shown: a person only in the whole list is not found.
        const QList<QCKPersonPtr> before = controller->allSortedContacts();
        QCKPersonPtr rob = QCKPerson::create();
        rob->setValueForProperty(QStringLiteral("Rob"), kABLastNameProperty);
        // Puts Rob into the whole list without touching the rows shown, which are still just Roe.
        // "RO" extends "r" apart from case, so it narrows those rows and misses Rob; going back to
        // "r" finds him.
        controller->setAllSortedContacts(before + QList<QCKPersonPtr>{rob});
        controller->searchWithTextInNode(QStringLiteral("RO"), allContacts);
        QCOMPARE(lastNames(controller->displayedContacts()), QStringList{QStringLiteral("Roe")});
        // Deleting back searches the whole node again.
        controller->searchWithTextInNode(QStringLiteral("r"), allContacts);
        QCOMPARE(lastNames(controller->displayedContacts()), (QStringList{QStringLiteral("Roe"), QStringLiteral("Rob")}));
        // An empty text shows every person of the node.
        controller->searchWithTextInNode(QString(), allContacts);
        // Lee, Roe and Rob. With no search text and several rows there is nothing to report, so
        // the status text is empty.
        QCOMPARE(controller->displayedContacts().size(), 3);
        QCOMPARE(controller->statusText(), QString());
        // Takes Rob out again; the empty search after it is needed because the rows shown do not
        // follow setAllSortedContacts() by themselves.
        controller->setAllSortedContacts(before);
        controller->searchWithTextInNode(QString(), allContacts);

        // "Last Import" searches its list, also with a text that does not extend the last one.
        const QFKNodePtr lastImport = std::make_shared<QFKNode>(QVariantMap{
            {QStringLiteral("UID"), QStringLiteral("IMPORT_GROUP")}, {QStringLiteral("Search"), QStringLiteral("x")}});
        controller->setImportArray(before);
        controller->searchWithTextInNode(QStringLiteral("lee"), lastImport);
        QCOMPARE(lastNames(controller->displayedContacts()), QStringList{QStringLiteral("Lee")});
        controller->setImportArray({});
    }

    // A long search goes on at turns of the event loop, never inside the call that began it; a
    // newer one started meanwhile replaces it, and only the newer one's rows are shown.
    void aLongSearchGoesOnInSlices()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        const QFKNodePtr allContacts = controller->groupController()->selectedGroupNode();
        const QList<QCKPersonPtr> before = controller->allSortedContacts();
        QList<QCKPersonPtr> many = before;
        // At roughly a thousand persons a slice, 5000 of them need several slices. With far fewer,
        // the search could end before the checks between the slices run.
        for (int i = 0; i < 5000; ++i) {
            QCKPersonPtr person = QCKPerson::create();
            person->setValueForProperty(QStringLiteral("Many%1").arg(i), kABLastNameProperty);
            many.append(person);
        }
        controller->setAllSortedContacts(many);
        controller->searchWithTextInNode(QString(), allContacts);
        controller->setSearchSlice(0); // a slice per thousand persons or so
        // Undoes the slice, the list and the search even when a check fails midway; otherwise the
        // later slots would run with 5000 extra persons.
        const auto restore = qScopeGuard([controller, before, allContacts] {
            controller->setSearchSlice(40);
            controller->setAllSortedContacts(before);
            controller->searchWithTextInNode(QString(), allContacts);
        });
        QSignalSpy ended(controller, &QABAddressBookController::searchEnded);
        bool turned = false;
        // A zero timer fires at the next turn of the event loop. The flag therefore tells whether
        // the search call below ran the loop itself.
        QTimer::singleShot(0, controller, [&turned] { turned = true; });
        controller->searchWithTextInNode(QStringLiteral("Many"), allContacts);
        QVERIFY(!turned); // no turn of the event loop inside the call
        QVERIFY(ended.isEmpty());
        // The old rows stay on display until the search has ended; no partial result is shown.
        QCOMPARE(controller->displayedContacts(), many);

        // Lets the first slices run. The search for "Many" must still be unfinished here, so that
        // the next call replaces a running search.
        QTRY_VERIFY(turned);
        QVERIFY(ended.isEmpty());
        controller->searchWithTextInNode(QStringLiteral("Many1"), allContacts);
        // One signal in total: the replaced search for "Many" never reports an end.
        QTRY_COMPARE(ended.size(), 1);
        // Many1, Many10 to Many19, Many100 to Many199, Many1000 to Many1999.
        QCOMPARE(controller->displayedContacts().size(), 1111);
        QCOMPARE(allContacts->nodeData().value(QStringLiteral("Search")).toString(), QStringLiteral("Many1"));
        // No selection part follows here, unlike the search that found a single row and selected
        // it.
        QCOMPARE(controller->statusText(), QStringLiteral("1111 contact(s) found"));
    }

    void statusText()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        const QString user = QABAddressBookController::fullUserName();
        QCOMPARE(controller->statusContactString(), user + QStringLiteral("'s AddressBook"));

        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        // Eve and the nameless person below stay in the shared book, so later slots compare with
        // the book's current counts instead of fixed numbers.
        QCKPersonPtr me = addPerson(QStringLiteral("Eve"), QStringLiteral("Park"));
        QVERIFY(book->setMe(me));
        QCOMPARE(controller->statusContactString(), QStringLiteral("Eve Park's AddressBook"));

        me->setValueForProperty(QStringLiteral("Initech"), kABOrganizationProperty);
        // With both the organization and the flag set, the title changes from the person's name to
        // Initech, although Eve Park's names are still there.
        me->setValueForProperty(1, kABPersonFlags);
        QCOMPARE(controller->statusContactString(), QStringLiteral("Initech's AddressBook"));

        QCKPersonPtr nameless = QCKPerson::create();
        book->addRecord(nameless);
        // A "me" record without any name falls back to the account's user name, just as when no
        // such record is set.
        QVERIFY(book->setMe(nameless));
        QCOMPARE(controller->statusContactString(), user + QStringLiteral("'s AddressBook"));
    }

    void dividerOnlyForTheTableSplit()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        controller->displayView();
        QTKSplitView *table = controller->horizSplitView();
        table->resize(400, 600);
        QTKSplitView other;
        other.resize(400, 600);
        // In a split 600 high, 40 is too close to the top and is held at 100, 550 jumps to the far
        // end at 600, and 300 is left alone. Any other split view gets its proposed position back,
        // as 40 does in the last check.
        QCOMPARE(controller->splitViewConstrainSplitPositionOfSubviewAt(table, 40, 0), 100.0);
        QCOMPARE(controller->splitViewConstrainSplitPositionOfSubviewAt(table, 550, 0), 600.0);
        QCOMPARE(controller->splitViewConstrainSplitPositionOfSubviewAt(table, 300, 0), 300.0);
        QCOMPARE(controller->splitViewConstrainSplitPositionOfSubviewAt(&other, 40, 0), 40.0);
    }

    void aNodeShowsItsPersonsAndItsSearch()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        QCKGroupPtr group = QCKGroup::create();
        QVERIFY(QCKAddressBook::sharedAddressBook()->addRecord(group));
        for (const QCKPersonPtr &person : controller->allSortedContacts())
            QVERIFY(group->addMember(person));
        // The node arrives with a search text already stored, as if it had been searched before.
        // Showing it must apply that text: both Lee and Roe are members, but only Lee is
        // displayed.
        const QFKNodePtr node = std::make_shared<QFKNode>(
            QVariantMap{{QStringLiteral("UID"), group->uniqueId()}, {QStringLiteral("Search"), QStringLiteral("lee")}});
        controller->updateDisplayViewWithItem(node);
        QCOMPARE(controller->groupController()->selectedGroupNode(), node);
        QCOMPARE(lastNames(controller->displayedContacts()), QStringList{QStringLiteral("Lee")});
        QCOMPARE(node->nodeData().value(QStringLiteral("Search")).toString(), QStringLiteral("lee"));
        QCOMPARE(controller->lastResearch(), QStringLiteral("lee"));
        // Back to every person.
        controller->updateDisplayViewWithItem(controller->groupController()->ABNode());
        QCOMPARE(controller->displayedContacts(), controller->allSortedContacts());
    }

    void anOutsideChangeRefreshesTheListsAndCounts()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        QCKPersonPtr zed = addPerson(QStringLiteral("Zed"), QStringLiteral("Ash"));
        // The controller works from its own cached list, so adding to the book alone does not
        // change it.
        QVERIFY(!controller->allSortedContacts().contains(zed)); // nothing told yet
        // A notice naming only a group refreshes the lists and counts all the same.
        NotificationCenter::defaultCenter()->postNotification(
            kQCKDatabaseChangedExternallyNotification, book,
            {{kABUpdatedRecords, QStringList{QStringLiteral("G1:ABGroup")}}});
        QCOMPARE(controller->allSortedContacts().size(), book->people().size());
        QVERIFY(controller->displayedContacts().contains(zed));
        // The source node and the group list's top node each carry their own count, and both have
        // to follow the refresh.
        QCOMPARE(controller->pluginNode()->nodeData().value(QStringLiteral("Number")).toString(),
                 QString::number(book->people().size()));
        QCOMPARE(controller->groupController()->ABNode()->nodeData().value(QStringLiteral("Number")).toString(),
                 QString::number(book->people().size()));
        QVERIFY(book->removeRecord(zed));
        // The removal posts no notice here, so the reload is what brings the cached list back in
        // line with the book.
        controller->suicideReload();
        QCOMPARE(controller->allSortedContacts().size(), book->people().size());
        QVERIFY(!controller->displayedContacts().contains(zed));
    }

    void theFirstLaunchAddsTheSampleCompanyOnce()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        // Earlier slots left groups and persons behind, so the sample is measured as a difference:
        // one more group and one more person.
        const qsizetype groups = book->groups().size();
        const qsizetype people = book->people().size();
        controller->applicationIsStarting();
        QCOMPARE(book->groups().size(), groups + 1);
        QCOMPARE(book->people().size(), people + 1);
        const QCKGroupPtr company = book->groups().last();
        QCOMPARE(company->members().size(), 1);
        QVERIFY(company->members().first()->isCompany());
        QCOMPARE(controller->allSortedContacts().size(), people + 1);
        // Saved on the saver's thread: once it is done, a second store on the same file reads it.
        QTRY_VERIFY(!controller->addressBookSaving());
        {
            QCKAddressBook reread(QCKAddressBook::defaultDatabasePath());
            QCOMPARE(reread.groups().size(), groups + 1);
        }
        // The assistant has not run yet: the next start does not add it again.
        controller->applicationIsStarting();
        // The launch flag is still true at this second start, so the flag alone does not decide
        // whether the sample is added.
        QCOMPARE(book->groups().size(), groups + 1);
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    }

    void stopKeepsTheSort()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        // Differs from the last name stored by the header clicks, so the value read back must have
        // been written after this change.
        controller->setSortingProperty(kABOrganizationProperty);
        controller->applicationIsTerminating();
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        QCOMPARE(defaults->stringForKey(QStringLiteral("2.0_ContactTableViewHighlightedColumn")), kABOrganizationProperty);
        // Ascending since the header clicks above.
        QCOMPARE(defaults->stringForKey(QStringLiteral("ContactTableViewOrder")), QTKImage::arrowUpImage());
    }

    void anEditJustBeforeQuitIsKept()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        QCKPersonPtr person = controller->allSortedContacts().first();
        QVERIFY(person->setValueForProperty(QStringLiteral("Edited at the last moment"), kABNoteProperty));
        // Saving goes on in the background, and the quit follows with no turn of the event loop in
        // between. The reopening below does not wait either, so the edit must be readable from a
        // fresh store as soon as applicationIsTerminating() returns.
        controller->saveAddressBook();
        controller->applicationIsTerminating();
        QCKAddressBook reopened(QCKAddressBook::defaultDatabasePath());
        // The lookup returns a general record; the cast gives null if it is missing or not a
        // person, hence the check before it is used.
        const auto reread = std::dynamic_pointer_cast<QCKPerson>(reopened.recordForUniqueId(person->uniqueId()));
        QVERIFY(reread);
        QCOMPARE(reread->valueForProperty(kABNoteProperty).toString(), QStringLiteral("Edited at the last moment"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file, so
// its generated code must be compiled here.
CW_TEST_MAIN(tst_QABAddressBookController)
#include "tst_QABAddressBookController.moc"
