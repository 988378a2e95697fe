// The contacts mode's actions on the selected contacts: new and saved contacts, the company flag,
// categories, e-mail, the map tab and the actions menu, over the real store with recording
// stand-ins for the classes reached by name.
#include "ContactModeFakes.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/PrintTray.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillAddressBookKit/QABKContactKeyNoteController.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillEmailKit/QEMKSendEmailController.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "Platform/ClassRegistry.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "Widgets/QABMainWindow.h"

#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// All the tests drive this one shared controller, so its selection, sort order and list carry over
// from one test to the next unless init() or the test itself puts them back.
QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

// The values keep the order of the argument and share one label, so theMapTab() can count on
// identifierAtIndex(1) being the second address it passed.
QCKMultiValue multi(const QList<QVariant> &values)
{
    QCKMultiValue list;
    for (const QVariant &value : values)
        list.addValue(value, kABWorkLabel);
    return list;
}

// The person is only built here; the caller decides which store to add it to. An empty email
// leaves the property unset instead of storing an empty list, which is how Bob becomes the contact
// without an address.
QCKPersonPtr makePerson(const QString &first, const QString &last, const QString &email = QString())
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    if (!email.isEmpty())
        person->setValueForProperty(QVariant::fromValue(multi({email})), kABEmailProperty);
    return person;
}

// The comparison covers the whole list, order included, and the tests use this helper for single
// contacts; for several they call selectContacts() directly. A failed QCOMPARE by default returns
// from this helper only, so the calling test is marked as failed but runs on.
void selectPersons(const QList<QCKPersonPtr> &persons)
{
    contacts()->selectContacts(persons);
    QCOMPARE(contacts()->selectedObjects(), persons);
}

// The search starts at the top-level window, so a box is found whichever widget below it is its
// parent. With several boxes the last one found is returned, so the mail tests call closeAlerts()
// first to keep a box of an earlier row from being taken for a new one. Null means that no alert
// is up.
QMessageBox *alertOn(QWidget *window)
{
    const QList<QMessageBox *> boxes = window->window()->findChildren<QMessageBox *>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

// The boxes are deleted at once, not with deleteLater(), so that an alertOn() straight afterwards
// finds none of them. findChildren() returns its own list, which the deletions do not disturb
// while the loop runs.
void closeAlerts(QWidget *window)
{
    for (QMessageBox *box : window->window()->findChildren<QMessageBox *>())
        delete box;
}

// One object stands in for both window interfaces and is registered under a single class name.
// Calls the tests count or match are written to the journal with the contacts' names; a request to
// edit one contact keeps the person itself, because the test has to go on working with it.
class FakeWindowRefresh : public QObject, public ContactWindowOpener, public ContactWindowRefresh
{
    Q_OBJECT

public:
    // A new contact is not in the store yet, so this list is the only place where a test can get
    // hold of it.
    QList<QCKPersonPtr> opened;
    void openInSeparateWindowWithContactId(const QString &) override {}
    void editInSeparateWindow(const QList<QCKPersonPtr> &persons) override
    {
        journal().append(QStringLiteral("Windows.editInSeparateWindow(%1)").arg(namesOf(persons)));
    }
    void openInSeparateWindow(const QList<QCKPersonPtr> &persons) override
    {
        journal().append(QStringLiteral("Windows.openInSeparateWindow(%1)").arg(namesOf(persons)));
    }
    void editInSeparateWindowWithContact(const QCKPersonPtr &person) override { opened.append(person); }
    void reloadWebViewForContact(const QCKPersonPtr &person) override
    {
        journal().append(QStringLiteral("Windows.reloadWebViewForContact(%1)").arg(person->displayFullName()));
    }
    void reloadContactLabel(const QCKPersonPtr &person) override
    {
        journal().append(QStringLiteral("Windows.reloadContactLabel(%1)").arg(person->displayFullName()));
    }
};

// A message document and the documents: what was opened, with which record and recipients.
class FakeDocument : public MessageDocument
{
public:
    // Not owned. The tests compare this pointer with the registered mail templates object to see
    // that the document was connected to it.
    QMEKDocDelegateProtocol *delegate = nullptr;
    QString templatePath;
    // A counter instead of a flag, so that a template loaded twice is noticed: mailFromTemplates()
    // expects exactly 1.
    int reloads = 0;
    void setDocDelegate(QMEKDocDelegateProtocol *d) override { delegate = d; }
    void setLastTemplatePath(const QString &path) override { templatePath = path; }
    void reloadData() override { ++reloads; }
    void editTemplateActivated(QObject *) override {}
    void newTemplateActivated(QObject *) override {}
    QWidget *emailWindow() const override { return nullptr; }
    void sendActivated() override {}
};

// The two ways of opening a document fill different fields: a plain e-mail leaves its record's
// recipients in recipients, a mailing from a template leaves the persons in mailingTo. Only
// document is reset between data rows, so the other fields mean something only once document is
// known to be set.
class FakeDocuments : public QObject, public MessageDocumentController
{
    Q_OBJECT

public:
    QString type;
    QVariant recipients; // the record's recipients
    QList<QCKPersonPtr> mailingTo;
    // Owned here, while the caller gets a plain pointer. That pointer is good until the next
    // document is opened or a test resets this one.
    std::unique_ptr<FakeDocument> document;
    void setCanCreateDocuments(bool) override {}
    MessageDocument *openUntitledDocumentOfTypeDisplay(const QString &, bool) override { return nullptr; }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmail(const QString &t, bool, const QCMKEmail &email) override
    {
        type = t;
        // Kept as a QVariant and not turned into a list, so that mail() can tell a record without
        // recipients from one with an empty list.
        recipients = email.valueForProperty(kQCMKEmailRecipientsProperty);
        document = std::make_unique<FakeDocument>();
        return document.get();
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmailRecipients(const QString &t, bool, const QCMKEmail &,
                                                                      const QList<QCKPersonPtr> &persons) override
    {
        type = t;
        mailingTo = persons;
        document = std::make_unique<FakeDocument>();
        return document.get();
    }
};

// Stands in for real sending: each message is appended to a list that belongs to someone else, and
// success is reported every time, so the tests using it follow the path of a successful send.
class RecordingSender : public QEMKSendEmailController
{
public:
    // Not owned, and null until createSendEmailController() points it at the list in
    // FakeMailTemplates. sendMessage() uses it unchecked, so a sender made in another way must be
    // given a list first.
    QList<MailMessage> *sent = nullptr;
    Result sendMessage(const MailMessage &message) override
    {
        sent->append(message);
        return {State::Sent, {}};
    }
    // sendMessage() appends to a plain list without a lock, so the sender declares that it does
    // not work off the main thread.
    bool worksOffMainThread() const override { return false; }
    bool composesInMailProgram() const override { return true; }
};

// Has two parts in the mail tests: it is the delegate that an opened document must be given, and
// the source of the sender when mail goes out without a window.
class FakeMailTemplates : public QObject, public QMEKDocDelegateProtocol
{
    Q_OBJECT

public:
    QList<MailMessage> sent;
    QMap<QString, QStringList> templateDictionary() override { return {}; }
    QString directoryPath() override { return {}; }
    // Each call makes a new sender, but they all write to the same list, so a test can count the
    // messages sent without knowing how many senders were asked for.
    std::shared_ptr<QEMKSendEmailController> createSendEmailController() override
    {
        auto sender = std::make_shared<RecordingSender>();
        sender->sent = &sent;
        return sender;
    }
    void displayServerProblemWithDocument(QMEKDocument *) override {}
    void saveEmailWithPath(const QCMKEmail &, const QString &) override {}
    void saveEmailWithNameWithPath(const QCMKEmail &, const QString &, const QString &) override {}
};

// Only addContacts() leaves a trace; the rest are neutral answers that the interface demands. It
// is registered halfway through the actions menu test, so that the menu can be checked both
// without and with a tray.
class FakePrintTray : public QObject, public ContactPrintTray
{
    Q_OBJECT

public:
    QFKNodePtr pluginNode() override { return nullptr; }
    QWidget *displayView() override { return nullptr; }
    QWidget *groupView() override { return nullptr; }
    bool isSearchable() override { return false; }
    QString searchTextFieldPlaceHolderString() override { return {}; }
    void searchActivated(QObject *) override {}
    QString lastResearch() override { return {}; }
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *, const QMimeData *,
                                                                         const QFKNodePtr &, int) override
    {
        return Qt::IgnoreAction;
    }
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, const QFKNodePtr &, int) override
    {
        return false;
    }
    void addContacts(const QList<QCKPersonPtr> &persons) override
    {
        journal().append(QStringLiteral("Tray.addContacts(%1)").arg(namesOf(persons)));
    }
    void removeContacts(const QList<QCKPersonPtr> &) override {}
    bool validateMenuItem(QFKMenuItem *) override { return true; }
};

} // namespace

class tst_ContactActions : public QObject
{
    Q_OBJECT

    FakeTaskTable m_tasks;
    FakeCategories m_categories;
    FakeSourceList m_sources;
    FakeWindowRefresh m_windows;
    FakeDocuments m_documents;
    FakeMailTemplates m_templates;
    // Chosen for the mail tests: Ann has a usable address, Bob has none, and Cid's contains a
    // space, which makes it invalid.
    QCKPersonPtr m_ann, m_bob, m_cid;
    QCKGroupPtr m_group;
    // Holds the second store and the template files; the directory is removed with the test
    // object.
    QTemporaryDir m_work;

private slots:
    void initTestCase()
    {
        ClassRegistry::registerObject<FakeTaskTable, ContactTaskTable>(ClassName::QABTaskForContactController, &m_tasks);
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeSourceList, SourceList>(ClassName::QABContactPluginController, &m_sources);
        ClassRegistry::registerObject<FakeWindowRefresh, ContactWindowOpener, ContactWindowRefresh>(
            ClassName::QABContactWindowController, &m_windows);
        ClassRegistry::registerObject<FakeDocuments, MessageDocumentController>(ClassName::QMEKDocumentController,
                                                                                &m_documents);
        ClassRegistry::registerObject<FakeMailTemplates, QMEKDocDelegateProtocol>(ClassName::QABAddressBookMailTemplates,
                                                                                  &m_templates);
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        m_ann = makePerson(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@example.org"));
        m_bob = makePerson(QStringLiteral("Bob"), QStringLiteral("Roe"));
        m_cid = makePerson(QStringLiteral("Cid"), QStringLiteral("Poe"), QStringLiteral("a b@example.org"));
        for (const QCKPersonPtr &person : {m_ann, m_bob, m_cid})
            QVERIFY(book->addRecord(person));
        m_group = QCKGroup::create();
        m_group->setValueForProperty(QStringLiteral("Friends"), kABGroupNameProperty);
        QVERIFY(book->addRecord(m_group));
        QVERIFY(m_group->addMember(m_ann));
        contacts()->applicationIsStarting();
        m_sources.selected = contacts()->pluginNode();
    }

    // Qt Test calls this before each test function and again before each data row. Showing no item
    // drops the group or search node that an earlier test displayed. Property values written to
    // the contacts are not put back here.
    void init()
    {
        journal().clear();
        contacts()->updateDisplayViewWithItem(nullptr);
    }

    // Follows a new contact from the command to the store: addContact() only opens a window on an
    // unsaved person, and saveDocument() then adds it to the store and to the group on display,
    // refreshes the group's count and selects the new row.
    void aNewContactEntersTheStoreAndTheGroupShown()
    {
        const QFKNodePtr node = contacts()->groupController()->findNodeForUid(m_group->uniqueId());
        QVERIFY(node);
        contacts()->updateDisplayViewWithItem(node);
        QCOMPARE(contacts()->displayedContacts().size(), 1);
        // Taken as a starting point instead of a fixed number, so the later checks only ask for
        // one more person than before.
        const int people = int(QCKAddressBook::sharedAddressBook()->people().size());

        contacts()->addContact(nullptr);
        QCOMPARE(m_windows.opened.size(), 1);
        const QCKPersonPtr dan = m_windows.opened.takeFirst();
        // Until the save, the new person must not be found in the store; only its window knows it.
        QVERIFY(!QCKAddressBook::sharedAddressBook()->recordForUniqueId(dan->uniqueId()));
        dan->setValueForProperty(QStringLiteral("Dan"), kABFirstNameProperty);
        QABKContactKeyNoteController window(QString(), false);
        window.setDisplayedContact(dan);
        QVERIFY(contacts()->saveDocument(&window));

        QCOMPARE(QCKAddressBook::sharedAddressBook()->people().size(), people + 1);
        QVERIFY(m_group->members().contains(dan));
        // Looked up again after the save instead of using the earlier node, which may no longer be
        // the one in the tree.
        const QFKNodePtr shown = contacts()->groupController()->findNodeForUid(m_group->uniqueId());
        // The count is held in the node's data and compared as text: Ann was the only member, Dan
        // makes it "2".
        QCOMPARE(shown->nodeData().value(QStringLiteral("Number")).toString(), QStringLiteral("2"));
        QCOMPARE(contacts()->displayedContacts().size(), 2);
        QCOMPARE(contacts()->selectedObjects(), QList<QCKPersonPtr>{dan});
        QVERIFY(contacts()->allSortedContacts().contains(dan));

        // Saved again, a stored contact changes no membership.
        QVERIFY(contacts()->saveDocument(&window));
        QCOMPARE(m_group->members().size(), 2);
        QCOMPARE(QCKAddressBook::sharedAddressBook()->people().size(), people + 1);
        QCOMPARE(contacts()->allSortedContacts().count(dan), 1);
        // Dan is taken out again and the controller reloaded, so that the tests after this one
        // find the three shared contacts without him.
        QVERIFY(QCKAddressBook::sharedAddressBook()->removeRecord(dan));
        contacts()->suicideReload();
    }

    // A contact saved in its window while another mode is on screen leaves the shared search
    // field as that mode has it; the contacts mode's own search is cleared, so that the contact
    // shows when the mode comes back.
    void aContactSavedElsewhereLeavesTheOtherModesSearch()
    {
        QABMainWindow main; // showing another mode's page, not the contacts mode's
        FakeShell shell;
        shell.window = &main;
        // Leaves an entry in the journal if the shell's search is run, so its absence at the end
        // shows that the other mode's search was left alone.
        shell.search = [](QLineEdit *) { journal().append(QStringLiteral("Shell.search")); };
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &shell);
        // The registry has the address of a local object, so the name must be released on every
        // way out, including the early return of a failed check. Declared after shell, the guard
        // runs before shell is destroyed.
        const auto unregister = qScopeGuard([] { ClassRegistry::unregisterClass(QLatin1String(ClassName::QABController)); });
        const QFKNodePtr node = contacts()->groupController()->ABNode();
        contacts()->updateDisplayViewWithItem(node);
        // No name contains "zzz", so the list becomes empty. Without that the last check would
        // prove nothing, as the contact would have been visible all along.
        contacts()->searchWithTextInNode(QStringLiteral("zzz"), node);
        QVERIFY(contacts()->displayedContacts().isEmpty());
        shell.field.setText(QStringLiteral("call")); // the tasks mode's search
        // Cleared only after the preparation, so that entries made by the search above do not
        // count against the save.
        journal().clear();

        // This contact is already stored, so the save takes the path of an existing record and
        // adds nothing.
        const QCKPersonPtr person = contacts()->allSortedContacts().first();
        QABKContactKeyNoteController window(QString(), false);
        window.setDisplayedContact(person);
        QVERIFY(contacts()->saveDocument(&window));
        QCOMPARE(shell.field.text(), QStringLiteral("call"));
        QVERIFY(!journal().contains(QStringLiteral("Shell.search")));
        // An empty and a null QString compare as equal, so either counts as a cleared search.
        QCOMPARE(contacts()->lastResearch(), QString());
        QVERIFY(contacts()->displayedContacts().contains(person));
    }

    // Here the save starts from the window, not from a direct call to saveDocument(), so the
    // window needs the contacts controller as its delegate. The refusal has to travel back through
    // it: the result is not ok, the window stays in editing with its changes marked, and the alert
    // appears on the window itself.
    void aContactTheStoreRefusesStaysEditedAndTheUserIsTold()
    {
        // A person of another store cannot be added to this one.
        QCKAddressBook other(m_work.filePath(QStringLiteral("other.sqlite")));
        const QCKPersonPtr eve = makePerson(QStringLiteral("Eve"), QStringLiteral("Ray"));
        QVERIFY(other.addRecord(eve));
        QABKContactKeyNoteController window(QString(), false);
        window.setDocumentDelegate(contacts());
        window.setDisplayedContact(eve);
        window.editContact(nullptr);
        QVERIFY(!window.saveContact().ok());
        QVERIFY(window.isEditing());
        QVERIFY(window.isEdited());
        QVERIFY(!contacts()->allSortedContacts().contains(eve));
        QMessageBox *alert = alertOn(window.contactWindow());
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("The contact could not be added."));
        // The save failed, so the window still counts as edited; the mark is taken off before the
        // window is destroyed at the end of the test.
        window.setDocumentEdited(false);
    }

    // The page is written and seen on disk first. Without that check the last one would also pass
    // for a page that had never existed.
    void unsaveDropsTheCachedPages()
    {
        QCKPersonPage::write(*m_bob, false, false, QCKPersonPage::allProperties());
        const QString page = QCKPersonPage::url(*m_bob, false).toLocalFile();
        QVERIFY(QFile::exists(page));
        QABKContactKeyNoteController window(QString(), false);
        window.setDisplayedContact(m_bob);
        contacts()->unsaveDocument(&window);
        QVERIFY(!QFile::exists(page));
    }

    // The same steps run under both sort orders, because changing the flag may move rows only when
    // the list is sorted by it.
    void theCompanyFlag_data()
    {
        QTest::addColumn<bool>("sortedByType");
        QTest::newRow("sorted by name") << false;
        QTest::newRow("sorted by type") << true;
    }

    // Goes from one contact to three and back to a single person, checking each time the stored
    // flag, the cached page or the windows told to reload, and the order of the rows. It ends with
    // all three as persons again, sorted by last name.
    void theCompanyFlag()
    {
        QFETCH(bool, sortedByType);
        // The header is clicked only when the order has to change. If the list is not sorted by
        // type, the first row compares false with false and clicks nothing, and the second
        // compares true with false and clicks the type column.
        if (sortedByType != (contacts()->sortingProperty() == kABPersonFlags))
            contacts()->tableViewDidClickTableColumn(sortedByType ? kABPersonFlags : kABLastNameProperty);
        QCOMPARE(contacts()->sortingProperty() == kABPersonFlags, sortedByType);
        // Name-order bits are replaced whole.
        m_bob->setValueForProperty(QVariant(qlonglong(0x30)), kABPersonFlags);
        selectPersons({m_bob});
        contacts()->showAsEnterprise(nullptr);
        // Bob started with 0x30. Setting only the company bit would have given 0x31, or 49; the
        // expected value is plain 1, so nothing of the old value survives.
        QCOMPARE(m_bob->valueForProperty(kABPersonFlags).toLongLong(), 1);
        QVERIFY(m_bob->isCompany());

        contacts()->selectContacts({m_ann, m_bob, m_cid});
        // Bob is a company already at this point. The order is kept to show that, sorted by name,
        // neither this change nor the next one moves a row.
        const QList<QCKPersonPtr> before = contacts()->displayedContacts();
        QCKPersonPage::write(*m_ann, false, false, QCKPersonPage::allProperties());
        // Drops the reload recorded when Bob alone was changed, so that the count of 3 below
        // belongs to the next call.
        journal().clear();
        contacts()->showAsEnterprise(nullptr);
        for (const QCKPersonPtr &person : {m_ann, m_bob, m_cid})
            QCOMPARE(person->valueForProperty(kABPersonFlags).toLongLong(), 1);
        QVERIFY(!QFile::exists(QCKPersonPage::url(*m_ann, false).toLocalFile()));
        // One reload for each selected contact, Bob included, although his flag was 1 before the
        // call.
        QCOMPARE(journal().filter(QStringLiteral("reloadWebViewForContact")).size(), 3);
        if (!sortedByType)
            QCOMPARE(contacts()->displayedContacts(), before);

        selectPersons({m_cid});
        contacts()->showAsPerson(nullptr);
        QCOMPARE(m_cid->valueForProperty(kABPersonFlags).toLongLong(), 0);
        QVERIFY(!m_cid->isCompany());
        // Sorted by type, the only person moves to one end; otherwise the rows stay.
        const qsizetype row = contacts()->displayedContacts().indexOf(m_cid);
        // Both ends are accepted, so the check does not depend on the direction of the sort. With
        // only the three contacts listed, that means row 0 or row 2.
        if (sortedByType)
            QVERIFY(row == 0 || row == contacts()->displayedContacts().size() - 1);
        else
            QCOMPARE(contacts()->displayedContacts(), before);
        QCOMPARE(contacts()->selectedObjects(), QList<QCKPersonPtr>{m_cid});
        // Cid is a person already, so turning Ann and Bob back is enough to restore all three. The
        // sort then returns to last name for the tests that follow.
        contacts()->selectContacts({m_ann, m_bob});
        contacts()->showAsPerson(nullptr);
        contacts()->tableViewDidClickTableColumn(kABLastNameProperty);
    }

    // Both menu items name the same action; what differs is their data. An item carrying a
    // category id assigns it to each selected contact, and one without data takes the category
    // away.
    void categoriesOfThreeContacts()
    {
        QFKMenuItem *none = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
            QStringLiteral("No Category"), "markContactWithLabelActivated", contacts(), QString(), this);
        QFKMenuItem *red = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
            QStringLiteral("Red"), "markContactWithLabelActivated", contacts(), QString(), this);
        red->setData(QStringLiteral("red"));
        // Bob starts with another category, so the test also covers replacing one and not just
        // adding it to contacts that have none.
        m_categories.links.insert(m_bob->uniqueId(), QStringLiteral("blue"));
        contacts()->selectContacts({m_ann, m_bob, m_cid});
        contacts()->markContactWithLabelActivated(red);
        for (const QCKPersonPtr &person : {m_ann, m_bob, m_cid})
            QCOMPARE(m_categories.links.value(person->uniqueId()), QStringLiteral("red"));
        // Counted before the second command, so the three entries come from the first one alone.
        QCOMPARE(journal().filter(QStringLiteral("reloadContactLabel")).size(), 3);
        contacts()->markContactWithLabelActivated(none);
        // The whole table must be empty, which also shows that Bob's earlier "blue" did not come
        // back.
        QVERIFY(m_categories.links.isEmpty());
    }

    // With mailAction 1 a document opens; with 0 the message is sent directly. An invalid QVariant
    // in recipients stands for a record without any recipients, which is not the same as an empty
    // list.
    void mail_data()
    {
        QTest::addColumn<QStringList>("selected"); // first names
        QTest::addColumn<int>("mailAction");
        QTest::addColumn<QVariant>("recipients"); // in the document or the message sent
        QTest::addColumn<QString>("alert");
        QTest::newRow("two, one without an address")
            << QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")} << 1
            << QVariant(QStringList{QStringLiteral("ann@example.org")}) << QString();
        // Even when nobody selected has an address, a document is still expected to open, only
        // without recipients and without an alert.
        QTest::newRow("none with an address") << QStringList{QStringLiteral("Bob")} << 1 << QVariant() << QString();
        // Cid has an address but it is invalid, and that raises the alert. Bob in the first row
        // has none at all and is passed over silently.
        QTest::newRow("an invalid address is left out")
            << QStringList{QStringLiteral("Ann"), QStringLiteral("Cid")} << 1
            << QVariant(QStringList{QStringLiteral("ann@example.org")}) << QStringLiteral("Some recipients were left out");
        QTest::newRow("sent without a window")
            << QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")} << 0
            << QVariant(QStringList{QStringLiteral("ann@example.org")}) << QString();
    }

    void mail()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, mailAction);
        QFETCH(QVariant, recipients);
        QFETCH(QString, alert);
        UserDefaults::standardUserDefaults()->setIntegerForKey(mailAction, QStringLiteral("MailActionIndex"));
        QList<QCKPersonPtr> persons;
        for (const QCKPersonPtr &person : {m_ann, m_bob, m_cid})
            if (selected.contains(person->valueForProperty(kABFirstNameProperty).toString()))
                persons.append(person);
        contacts()->selectContacts(persons);
        // What the previous row left is removed, because a null document and an empty list are the
        // signs for "no window opened" and "nothing sent".
        m_documents.document.reset();
        m_templates.sent.clear();
        QWidget *window = contacts()->displayView();
        closeAlerts(window);
        // The first menu entry is the one without a template. Its data must be invalid, since a
        // path there would send sendMailTo() the way that mailFromTemplates() tests.
        QFKMenuItem *plain = qobject_cast<QFKMenuItem *>(contacts()->sendMailMenu()->actions().first());
        QVERIFY(plain && !plain->data().isValid());
        contacts()->sendMailTo(plain);
        if (mailAction == 1) {
            QVERIFY(m_documents.document);
            QCOMPARE(m_documents.type, QStringLiteral("CW7Email"));
            QCOMPARE(m_documents.document->delegate, &m_templates);
            QCOMPARE(m_documents.recipients.toStringList(), recipients.toStringList());
            // An invalid QVariant also turns into an empty string list, so the comparison above
            // cannot tell missing recipients from an empty list; this one can.
            QCOMPARE(m_documents.recipients.isValid(), recipients.isValid());
            QVERIFY(m_templates.sent.isEmpty());
        } else {
            QVERIFY(!m_documents.document);
            QCOMPARE(m_templates.sent.size(), 1);
            QCOMPARE(m_templates.sent.first().to.size(), 1);
            // Takes the first expected recipient, so a data row that sends without a window must
            // name at least one.
            QCOMPARE(m_templates.sent.first().to.first().address, recipients.toStringList().first());
        }
        QMessageBox *box = alertOn(window);
        // No box is treated as an empty text, so a row that expects no alert fails if one appears.
        QCOMPARE(box ? box->text() : QString(), alert);
        // One address was left out, Cid's, and the explanation has to begin with that number.
        if (box)
            QVERIFY(box->informativeText().startsWith(u'1'));
        closeAlerts(window);
    }

    // An empty message means that the template must open; otherwise it is the expected
    // explanation, in which "%1" stands for the file's path. A missing file and an unreadable one
    // give the same text. The third row is a well-formed property list with text in the sending
    // date, so reading succeeds but no e-mail can be made of it, and the text differs.
    void mailFromTemplates_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("Cardwell can not open file\n\n%1");
        QTest::newRow("not a property list") << QByteArray("hello") << QStringLiteral("Cardwell can not open file\n\n%1");
        QTest::newRow("no e-mail record")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>EMAIL-SENDING-DATE</key><string>soon</string></dict></plist>\n")
            << QStringLiteral("Cardwell can not create an email template from file.");
        QTest::newRow("a template") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                  "<key>EMAIL-SUBJECT</key><string>Hello</string></dict></plist>\n")
                                    << QString();
    }

    // A template is chosen by a menu item whose data is the file's path. If it loads, a mailing
    // opens for all the selected contacts, Bob included although he has no address; if not, an
    // alert explains why and no document is opened.
    void mailFromTemplates()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // Each row has a file named after its own tag, so that the "missing" row cannot come
        // across a template written by another row.
        const QString path = m_work.filePath(QStringLiteral("%1.cw7email").arg(QTest::currentDataTag()));
        if (!content.isEmpty()) {
            // The block ends the life of the file object, which closes it and writes out its
            // content before sendMailTo() reads the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        contacts()->selectContacts({m_ann, m_bob});
        m_documents.document.reset();
        QWidget *window = contacts()->displayView();
        closeAlerts(window);
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("Hello"), "sendMailTo",
                                                                                  contacts(), QString(), this);
        item->setData(path);
        contacts()->sendMailTo(item);
        QMessageBox *box = alertOn(window);
        if (message.isEmpty()) {
            QVERIFY(!box);
            QVERIFY(m_documents.document);
            QCOMPARE(m_documents.type, QStringLiteral("CW7Emailing"));
            QCOMPARE(m_documents.mailingTo, (QList<QCKPersonPtr>{m_ann, m_bob}));
            QCOMPARE(m_documents.document->templatePath, path);
            QCOMPARE(m_documents.document->reloads, 1);
            QCOMPARE(m_documents.document->delegate, &m_templates);
        } else {
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("Problem with template file"));
            // Only a message with a place marker is given the path: calling arg() on a text
            // without one makes Qt print a warning.
            QCOMPARE(box->informativeText(), message.contains(QStringLiteral("%1")) ? message.arg(path) : message);
            QVERIFY(!m_documents.document);
        }
        closeAlerts(window);
    }

    // Shows three states of the one map controller: a contact with addresses, several contacts,
    // and one contact without an address. The last two both have no rows, but only the selection
    // of several disables the map.
    void theMapTab()
    {
        const QVariantMap home{{kABAddressStreetKey, QStringLiteral("1 rue Haute")}, {kABAddressCityKey, QStringLiteral("Paris")}};
        const QVariantMap work{{kABAddressStreetKey, QStringLiteral("5 quai Bas")}, {kABAddressCityKey, QStringLiteral("Lyon")}};
        QCKMultiValue addresses = multi({home, work});
        // The second address is made the primary one, so the highlighted row 1 must come from the
        // primary mark; with the first as primary, a map that always highlights row 0 would pass.
        addresses.setPrimaryIdentifier(addresses.identifierAtIndex(1));
        m_ann->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
        // Set before the tab is shown, because the search button of a row is expected to be
        // enabled further down.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("https://maps.example/?q="),
                                                              QStringLiteral("MapSearchURL"));
        selectPersons({m_ann});
        contacts()->mapsButtonActivated(nullptr);
        QCOMPARE(contacts()->shownTabIdentifier(), QStringLiteral("Map"));
        MapController *map = contacts()->contactMapController();
        QVERIFY(map);
        QCOMPARE(map->rowCount(), 2);
        QCOMPARE(map->highlightedRow(), 1);
        QVERIFY(map->searchButtonAt(1)->isEnabled());

        contacts()->selectContacts({m_ann, m_bob});
        contacts()->mapsButtonActivated(nullptr);
        QVERIFY(map->isDisabled());
        QCOMPARE(map->rowCount(), 0);

        selectPersons({m_bob});
        contacts()->mapsButtonActivated(nullptr);
        QVERIFY(!map->isDisabled());
        QCOMPARE(map->rowCount(), 0);
        // Leaves the map tab, so that the next test does not start with it showing.
        contacts()->tasksButtonActivated(nullptr);
    }

    // The enabled states are worked out by validatePopContactMenu(), so it is called again after
    // each change of the selection or of the registered classes. The menu is looked at with one
    // contact selected, then with a print tray present, then with nothing selected.
    void theActionsMenuOffersOnlyWhatCanBeDone()
    {
        QMenu *menu = contacts()->popContactMenu();
        QVERIFY(menu);
        // Finds an item by the name of its action, so the test does not depend on titles or
        // positions. Null means that the menu has no such item, which is what the first loop looks
        // for.
        const auto item = [menu](const QByteArray &action) -> QFKMenuItem * {
            for (QAction *each : menu->actions()) {
                auto *found = qobject_cast<QFKMenuItem *>(each);
                if (found && found->action() == action)
                    return found;
            }
            return nullptr;
        };
        // These three must not be in the menu at all, unlike the ones further down, which are
        // there but disabled.
        for (const char *log : {"dialBTPhoneActivated", "sendFaxActivated", "sendSmsActivated"})
            QVERIFY(!item(log));
        selectPersons({m_ann});
        contacts()->validatePopContactMenu();
        for (const char *offered : {"edit", "print", "export", "delete"})
            QVERIFY2(item(offered)->isEnabled(), offered);
        for (const char *absent : {"sendContactToPrintTray", "addContactsIntoIpodActivated", "mergeDocument", "dial"})
            QVERIFY2(!item(absent)->isEnabled(), absent);
        // Ann has to be a person for this to hold, which is why theCompanyFlag() turns her back at
        // its end.
        QVERIFY(item("showAsPerson")->isChecked());

        FakePrintTray tray;
        // With the tray registered and nothing else changed, validating again must enable the item
        // that was disabled a moment ago.
        ClassRegistry::registerObject<FakePrintTray, ContactPrintTray>(ClassName::QABPDController, &tray);
        contacts()->validatePopContactMenu();
        QVERIFY(item("sendContactToPrintTray")->isEnabled());
        item("sendContactToPrintTray")->trigger();
        QCOMPARE(journal().filter(QStringLiteral("Tray.")), QStringList{QStringLiteral("Tray.addContacts(Ann Lee)")});
        ClassRegistry::unregisterClass(QString::fromLatin1(ClassName::QABPDController));

        item("edit")->trigger();
        QCOMPARE(journal().filter(QStringLiteral("Windows.edit")),
                 QStringList{QStringLiteral("Windows.editInSeparateWindow(Ann Lee)")});

        // The selection is cleared in the table itself, not through the controller, so the menu
        // has to follow what the table really shows as selected.
        contacts()->contactTableView()->clearSelection();
        contacts()->validatePopContactMenu();
        for (const char *offered : {"edit", "print", "export", "delete"})
            QVERIFY2(!item(offered)->isEnabled(), offered);
    }
};

CW_TEST_MAIN(tst_ContactActions)
#include "tst_ContactActions.moc"
