// The group pane over the real address book: the tree in every filter and display mode, finding
// and reselecting nodes, each kind of row, drops between roots, "Last Import" and the group's
// vCard file.
#include "ContactModeFakes.h"
#include "LogCapture.h"
#include "NotificationRecorder.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Kits/QuillToolKit/QTKPopUpButton.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "Plugins/AddressBook/Views/QABGroupOvDelegate.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

namespace {

// Adds colours to the fake categories for two keys. Any other key gets a default QColor, which is
// invalid, so a caller can tell it apart from a real colour with isValid().
class ColourCategories : public FakeCategories
{
public:
    QColor colorForKey(const QString &key) override
    {
        return key == QLatin1String("friends") ? QColor(Qt::red) : key == QLatin1String("work") ? QColor(Qt::blue) : QColor();
    }
};

// Enterprise groups held in memory and keyed by the uid of the plain group they wrap. A test fills
// the hash directly, since addEnterpriseGroup refuses everything, and the creating, removing and
// reloading calls do nothing.
class FakeEnterprises : public QObject, public EnterpriseGroups, public EnterpriseGroupStore
{
public:
    QHash<QString, QCKOrganizationGroupPtr> groups;
    // Counts calls to save(), so that a test can compare the number before and after a step.
    int saves = 0;
    void suicideReload() override {}
    QCKOrganizationGroupPtr entGroupWithGroupUid(const QString &uid) override { return groups.value(uid); }
    bool save() override
    {
        ++saves;
        return true;
    }
    RoleLabelComparison roleLabelComparison() override { return nullptr; }
    bool addEnterpriseGroup(const QCKOrganizationGroupPtr &) override { return false; }
    void newEnterpriseGroup() override {}
    void removeEnterpriseGroupWithUIDGroup(const QString &) override {}
    // A null group answers false here instead of being dereferenced for its uid.
    bool containsGroup(const QCKGroupPtr &group) override { return group && groups.contains(group->uniqueId()); }
    bool containsGroupUID(const QString &uid) override { return groups.contains(uid); }
    // Finding an enterprise group by its record gives null, and the full list is empty. The object
    // itself can be had only through entGroupWithGroupUid.
    QCKOrganizationGroupPtr entGroupWithGroup(const QCKGroupPtr &) override { return nullptr; }
    QList<QCKOrganizationGroupPtr> allEnterpriseGroups() override { return {}; }
};

// The person is not in any address book yet. initTestCase adds its three itself, while the import
// tests pass new persons on as they are, so that the import is what makes the book grow.
QCKPersonPtr person(const QString &first, const QString &last)
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    p->setValueForProperty(last, kABLastNameProperty);
    return p;
}

// Unlike person(), this adds the record to the shared book at once. A test that makes a group has
// to see to its removal, or later tests find one more root.
QCKGroupPtr group(const QString &name)
{
    QCKGroupPtr g = QCKGroup::create();
    g->setValueForProperty(name, kABGroupNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(g);
    return g;
}

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABAddressBookGroupController *groups()
{
    return contacts()->groupController();
}

// A node as "Name[count]{children}"; "-" for the separator.
QString describe(const QFKNodePtr &node)
{
    // The separator is one shared node that can stand at several root positions, so comparing the
    // pointer is enough to recognise it.
    if (node == QABSmartGroup::separator())
        return QStringLiteral("-");
    QString text = node->nodeData().value(QStringLiteral("Name")).toString();
    // Brackets appear only for a node that carries a count. A smart group has none and reads
    // "Smart", while a group without members reads "Other[0]".
    if (node->nodeData().contains(QStringLiteral("Number")))
        text += QLatin1Char('[') + node->nodeData().value(QStringLiteral("Number")).toString() + QLatin1Char(']');
    QStringList children;
    // The children are written in the same notation, so a group with one member and a subgroup
    // with one member gives "Parent[1]{child[1]}".
    for (int i = 0; i < node->numberOfChildren(); ++i)
        children.append(describe(node->childAtIndex(i)));
    if (!children.isEmpty())
        text += QLatin1Char('{') + children.join(u',') + QLatin1Char('}');
    return text;
}

QString roots()
{
    QStringList list;
    for (const QFKNodePtr &node : groups()->ABArray())
        list.append(describe(node));
    return list.join(u' ');
}

// Sets what the next buildNodes() will use, but does not rebuild, so the caller does that next.
// The filter bits are 1 for categories, 2 for enterprise groups and 4 for smart groups; the modes
// are 0 for the tree, 1 for the flat list and 2 for no groups.
void setView(int filters, int mode)
{
    // Clearing all three bits (1 + 2 + 4 = 7) first keeps a filter left on by an earlier test from
    // mixing with the new ones.
    groups()->removeFilter(7);
    groups()->addFilter(filters);
    UserDefaults::standardUserDefaults()->setIntegerForKey(mode, QStringLiteral("QABGroupViewDisplayMode"));
}

// The outline view knows its items by the raw node pointer, so the node has to come from the
// current tree. A group node kept from before a rebuild is a different object.
int rowOf(const QFKNodePtr &node)
{
    return groups()->groupOutlineView()->rowForItem(node.get());
}

// Works for root nodes only, because the row is the position in ABArray. For a child node indexOf
// would give -1.
QString rowText(const QFKNodePtr &node)
{
    QABGroupOvDelegate *delegate = groups()->groupOvDelegate();
    return delegate->index(int(groups()->ABArray().indexOf(node)), 0).data().toString();
}

} // namespace

// The records are made once in initTestCase and shared by every test, and Qt Test runs the slots
// in the order they are declared. Most tests therefore start by setting the view and rebuilding,
// and undo changes that later ones would notice. The order matters too: buildNodes expects three
// people, while lastImport leaves Dee and Eve in the book.
class tst_GroupPane : public QObject
{
    Q_OBJECT

    ColourCategories m_categories;
    // The registry is handed the addresses of this member and the one above, so both live as long
    // as the test object.
    FakeEnterprises m_enterprises;
    QCKPersonPtr m_ann, m_bob, m_cid;
    QCKGroupPtr m_parent, m_child, m_plain, m_other, m_acme;
    QCKSmartGroupPtr m_smart;

    // Searches the roots only and returns the first match, or null. In the tree mode "child" is
    // not found this way, as it sits below Parent; in the flat mode it is a root itself.
    QFKNodePtr rootNamed(const QString &name) const
    {
        for (const QFKNodePtr &node : groups()->ABArray())
            if (node->nodeData().value(QStringLiteral("Name")).toString() == name)
                return node;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Both fakes are registered before the group controller is first asked for, which happens
        // in setView further down, so the controllers can find them from the start.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeEnterprises, EnterpriseGroups, EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController,
                                                                         &m_enterprises);
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        // With ShowItems at 1 the row text carries the count after the name, which rowsOfEachKind
        // relies on.
        defaults->setIntegerForKey(1, QStringLiteral("ShowItems"));
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        m_ann = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
        m_bob = person(QStringLiteral("Bob"), QStringLiteral("Roe"));
        m_cid = person(QStringLiteral("Cid"), QStringLiteral("Poe"));
        for (const QCKPersonPtr &p : {m_ann, m_bob, m_cid})
            book->addRecord(p);
        m_parent = group(QStringLiteral("Parent"));
        // The lower-case name shows that sorting ignores case: the flat list has child before
        // Other, where comparing character codes would put it after Plain.
        m_child = group(QStringLiteral("child"));
        m_plain = group(QStringLiteral("Plain"));
        m_other = group(QStringLiteral("Other"));
        m_acme = group(QStringLiteral("Acme"));
        m_smart = QCKSmartGroup::create();
        m_smart->setValueForProperty(QStringLiteral("Smart"), kABGroupNameProperty);
        book->addRecord(m_smart);
        // The child has two parents: it is placed under the first one the walk reaches.
        QVERIFY(m_parent->addSubgroup(m_child));
        // Other is shown above Parent, yet the expected trees have the child below Parent. The
        // first parent the walk reaches is thus not the first one on screen.
        QVERIFY(m_other->addSubgroup(m_child));
        // A group's count covers its direct members. Parent has Ann and its subgroup has Bob, and
        // Parent still shows 1, not 2.
        m_parent->addMember(m_ann);
        m_child->addMember(m_bob);
        m_plain->addMember(m_ann);
        m_plain->addMember(m_cid);
        // The enterprise group wraps the ordinary group Acme. Storing it under that group's uid is
        // what makes the pane treat Acme as an enterprise group, so it disappears when filter bit
        // 2 is off.
        auto acme = std::make_shared<QCKOrganizationGroup>();
        acme->setGroupRef(m_acme);
        m_enterprises.groups.insert(m_acme->uniqueId(), acme);
        // Each pair is a key and a shown name. The key serves as the node's uid, so "friends"
        // finds the node and "Friends" is what its row says.
        m_categories.names = {{QStringLiteral("friends"), QStringLiteral("Friends")},
                              {QStringLiteral("work"), QStringLiteral("work")}};
        // Two persons linked to friends and one to work give the counts Friends[2] and work[1]
        // expected below.
        m_categories.links = {{m_ann->uniqueId(), QStringLiteral("friends")},
                              {m_bob->uniqueId(), QStringLiteral("friends")},
                              {m_cid->uniqueId(), QStringLiteral("work")}};
        // The filter and mode are stored before the start call, so the pane does not start with
        // settings left in the defaults.
        setView(7, 0);
        contacts()->applicationIsStarting();
        QWidget *pane = groups()->groupView();
        pane->resize(220, 380);
        // The pane has to be visible for the tests that give the outline the focus and send it
        // keys.
        pane->show();
    }

    // The expected text lists the roots in order in the notation of describe(). The indentation is
    // 16 in the tree mode and 0 in the other two, where no node has children.
    void buildNodes_data()
    {
        QTest::addColumn<int>("filters");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("indentation");

        // In the tree mode Acme is sorted in among the other groups. The category section is
        // enclosed by a separator on each side.
        QTest::newRow("tree, all") << 7 << 0
                                   << "All contacts[3] - Friends[2] work[1] - Smart Acme[0] Other[0] Parent[1]{child[1]} Plain[2]"
                                   << 16;
        QTest::newRow("tree, none") << 0 << 0 << "All contacts[3] Other[0] Parent[1]{child[1]} Plain[2]" << 16;
        QTest::newRow("tree, categories") << 1 << 0
                                          << "All contacts[3] - Friends[2] work[1] - Other[0] Parent[1]{child[1]} Plain[2]"
                                          << 16;
        // The separators belong to the categories: with smart groups alone, Smart follows "All
        // contacts" directly.
        QTest::newRow("tree, smart") << 4 << 0 << "All contacts[3] Smart Other[0] Parent[1]{child[1]} Plain[2]" << 16;
        // In the flat mode the child becomes a root of its own, and Acme moves to the end behind a
        // further separator.
        QTest::newRow("flat, all") << 7 << 1
                                   << "All contacts[3] - Friends[2] work[1] - Smart child[1] Other[0] Parent[1] Plain[2] - Acme[0]"
                                   << 0;
        QTest::newRow("flat, enterprise only") << 2 << 1
                                               << "All contacts[3] child[1] Other[0] Parent[1] Plain[2] - Acme[0]" << 0;
        QTest::newRow("flat, none") << 0 << 1 << "All contacts[3] child[1] Other[0] Parent[1] Plain[2]" << 0;
        // This mode drops smart, ordinary and enterprise groups even though every filter bit is
        // set, and the separator after the categories stays as the last root.
        QTest::newRow("no groups, all") << 7 << 2 << "All contacts[3] - Friends[2] work[1] -" << 0;
    }

    void buildNodes()
    {
        QFETCH(int, filters);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QFETCH(int, indentation);
        setView(filters, mode);
        groups()->buildNodes();
        QCOMPARE(roots(), expected);
        QCOMPARE(groups()->groupOutlineView()->indentation(), indentation);
        // The filter is kept in the user defaults as the plain sum of its bits, so it can be
        // compared with the number passed to setView.
        QCOMPARE(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("QABGroupViewFilter")), filters);
        // Rows without categories have no such root, and the checks are skipped for them. The same
        // goes for Plain in the mode without groups.
        if (const QFKNodePtr friends = rootNamed(QStringLiteral("Friends"))) {
            QCOMPARE(friends->nodeData().value(QStringLiteral("Tooltip")).toString(), QStringLiteral("\"Friends\" contacts"));
            // The count must be stored as a number. describe() turns it into text and would not
            // notice a string.
            QCOMPARE(friends->nodeData().value(QStringLiteral("Number")).typeId(), QMetaType::Int);
        }
        if (const QFKNodePtr plain = rootNamed(QStringLiteral("Plain"))) {
            QCOMPARE(plain->nodeData().value(QStringLiteral("Tooltip")).toString(), QStringLiteral("Plain"));
            QCOMPARE(plain->nodeData().value(QStringLiteral("UID")).toString(), m_plain->uniqueId());
        }
    }

    void findsAndReselectsNodes()
    {
        setView(7, 0);
        groups()->buildNodes();
        // An empty uid stands for "All contacts".
        QCOMPARE(groups()->findNodeForUid(QString()), groups()->ABNode());
        // The separator answers to a reserved text in place of a record's uid.
        QCOMPARE(groups()->findNodeForUid(QStringLiteral("<?$Separator$?>")), QFKNodePtr(QABSmartGroup::separator()));
        const QFKNodePtr child = groups()->findNodeForUid(m_child->uniqueId());
        QVERIFY(child);
        // The search goes below the roots and finds the child in the one place where the tree
        // holds it.
        QCOMPARE(child->nodeParent()->nodeData().value(QStringLiteral("Name")).toString(), QStringLiteral("Parent"));
        QVERIFY(!groups()->findNodeForUid(QStringLiteral("nothing")));

        // After a filter change the same group is selected again, its root opened.
        groups()->groupOutlineView()->expandItem(child->nodeParent());
        groups()->groupOutlineView()->selectRow(rowOf(child));
        QCOMPARE(groups()->selectedGroupNode(), child);
        QCOMPARE(namesOf(contacts()->displayedContacts()), QStringLiteral("Bob Roe"));
        // The call flips the bit: it was set, so it is now cleared and the tree is rebuilt. The
        // second call below sets it again.
        groups()->modifyGroupViewFilter(1);
        QVERIFY(!groups()->containsFilter(1));
        const QFKNodePtr again = groups()->selectedGroupNode();
        // The rebuild makes new group nodes. The old one is still held by "child", so its address
        // cannot have been reused and the comparison means something.
        QVERIFY(again != child);
        QCOMPARE(again->nodeData().value(QStringLiteral("UID")).toString(), m_child->uniqueId());
        // The outline and the controller each keep a selection, and after the rebuild both have to
        // point at the new node.
        QCOMPARE(groups()->groupOutlineView()->selectedItem(), static_cast<void *>(again.get()));
        QVERIFY(groups()->groupOutlineView()->isItemExpanded(again->nodeParent()));
        groups()->modifyGroupViewFilter(1);

        // A group deleted elsewhere: "All contacts" is selected.
        const QCKGroupPtr gone = group(QStringLiteral("Gone"));
        groups()->buildNodes();
        groups()->groupOutlineView()->selectRow(rowOf(rootNamed(QStringLiteral("Gone"))));
        QCOMPARE(groups()->selectedGroupUID(), gone->uniqueId());
        QVERIFY(QCKAddressBook::sharedAddressBook()->removeRecord(gone));
        // The selected uid no longer leads to a record, so reselect() falls back to the first row
        // and the whole book.
        groups()->reselect();
        QCOMPARE(groups()->selectedGroupNode(), groups()->ABNode());
        QCOMPARE(groups()->groupOutlineView()->selectedRow(), 0);
        QCOMPARE(contacts()->displayedContacts().size(), 3);
    }

    // Another connection to the same book changes it: the selected group stays selected while
    // it exists; once that connection deletes it, "All contacts" is selected with every person.
    void outsideChangesKeepTheSelection()
    {
        setView(7, 0);
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        const QCKGroupPtr beta = group(QStringLiteral("Beta"));
        beta->addMember(m_bob);
        // The second connection reads from the database, so Beta has to be saved before it can be
        // found there.
        QVERIFY(book->save());
        groups()->buildNodes();
        groups()->groupOutlineView()->selectRow(rowOf(rootNamed(QStringLiteral("Beta"))));
        QCOMPARE(groups()->selectedGroupUID(), beta->uniqueId());
        QCOMPARE(namesOf(contacts()->displayedContacts()), QStringLiteral("Bob Roe"));

        NotificationRecorder notices(book);
        // A second address book over the same database file has its own record objects. The lambda
        // below looks up its counterpart of a record by uid, because changing ours would not be a
        // change from outside.
        QCKAddressBook other(QCKAddressBook::defaultDatabasePath());
        const auto theirs = [&other](const QCKRecordPtr &record) { return other.recordForUniqueId(record->uniqueId()); };
        theirs(m_plain)->setValueForProperty(QStringLiteral("Plainer"), kABGroupNameProperty);
        QVERIFY(other.save());
        // The notice arrives through the event loop, so this waits for it. The recorder keeps
        // earlier notices, hence the totals 1, 2 and 3 through the test.
        QTRY_COMPARE(notices.named(kQCKDatabaseChangedExternallyNotification).size(), 1);
        // No buildNodes() is called here: the pane has rebuilt itself in answer to the notice.
        QVERIFY(rootNamed(QStringLiteral("Plainer")));
        QCOMPARE(groups()->selectedGroupUID(), beta->uniqueId());
        QCOMPARE(groups()->groupOutlineView()->selectedItem(), static_cast<void *>(groups()->selectedGroupNode().get()));
        QCOMPARE(namesOf(contacts()->displayedContacts()), QStringLiteral("Bob Roe"));

        QVERIFY(other.removeRecord(theirs(beta)));
        QVERIFY(other.save());
        QTRY_COMPARE(notices.named(kQCKDatabaseChangedExternallyNotification).size(), 2);
        QVERIFY(!rootNamed(QStringLiteral("Beta")));
        QCOMPARE(groups()->selectedGroupNode(), groups()->ABNode());
        QCOMPARE(groups()->groupOutlineView()->selectedRow(), 0);
        QCOMPARE(contacts()->displayedContacts().size(), book->people().size());

        // The old name is put back because later tests look for a root called "Plain". Waiting for
        // the third notice makes sure the change has arrived before this test ends.
        theirs(m_plain)->setValueForProperty(QStringLiteral("Plain"), kABGroupNameProperty);
        QVERIFY(other.save());
        QTRY_COMPARE(notices.named(kQCKDatabaseChangedExternallyNotification).size(), 3);
    }

    void viewOptionsMenu()
    {
        setView(7, 0);
        groups()->buildNodes();
        QMenu *menu = groups()->popGroupTopRightMenu();
        // The menu is not really opened, so the signal is sent by hand; the check marks are read
        // after it.
        emit menu->aboutToShow();
        QAction *categories = nullptr, *flat = nullptr;
        for (QAction *item : menu->actions()) {
            // The first checkable item with the value 1 is taken as the categories item. Once that
            // is found, a later item with the same value goes on to the comparison by text.
            if (item->isCheckable() && item->data().toInt() == 1 && !categories)
                categories = item;
            else if (item->isCheckable() && item->text() == QStringLiteral("Flat Groups"))
                flat = item;
        }
        QVERIFY(categories && flat);
        QVERIFY(categories->isChecked());
        QVERIFY(!flat->isChecked());
        // Triggering an item takes effect at once: the filter bit is cleared and the Friends root
        // is gone without a call to buildNodes().
        categories->trigger();
        QVERIFY(!groups()->containsFilter(1));
        QVERIFY(!rootNamed(QStringLiteral("Friends")));
        flat->trigger();
        QCOMPARE(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("QABGroupViewDisplayMode")), 1);
        // Both settings have changed since the marks were last read, so the signal is sent again
        // before they are compared.
        emit menu->aboutToShow();
        QVERIFY(flat->isChecked());
        QVERIFY(!categories->isChecked());
        QCOMPARE(groups()->selectedGroupNode(), groups()->ABNode());
        // The menu has written the filter and the mode to the stored settings, so they are put
        // back for the next test.
        setView(7, 0);
    }

    // The uid column holds short names that the test turns into real uids. In the text column
    // "<!--NB-->" divides the name from the count, and the smart group has no count and so no
    // mark.
    void rowsOfEachKind_data()
    {
        QTest::addColumn<QString>("uid"); // "" for "All contacts"
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("addGroup");
        QTest::addColumn<bool>("removeGroup");
        QTest::addColumn<bool>("addContact");
        QTest::addColumn<QString>("shown");

        QTest::newRow("all contacts") << "" << "All contacts<!--NB-->3" << true << false << true << "Ann Lee,Cid Poe,Bob Roe";
        // A category is neither a place for new groups or contacts nor something to remove, so all
        // three buttons are off.
        QTest::newRow("category") << "friends" << "Friends<!--NB-->2" << false << false << false << "Ann Lee,Bob Roe";
        QTest::newRow("smart group") << "smart" << "Smart" << false << true << false << "";
        QTest::newRow("group") << "plain" << "Plain<!--NB-->2" << true << true << true << "Ann Lee,Cid Poe";
        QTest::newRow("enterprise group") << "acme" << "Acme<!--NB-->0" << true << true << true << "";
    }

    void rowsOfEachKind()
    {
        QFETCH(QString, uid);
        QFETCH(QString, text);
        QFETCH(bool, addGroup);
        QFETCH(bool, removeGroup);
        QFETCH(bool, addContact);
        QFETCH(QString, shown);
        setView(7, 0);
        groups()->buildNodes();
        const QHash<QString, QString> ids{{QStringLiteral("smart"), m_smart->uniqueId()},
                                          {QStringLiteral("plain"), m_plain->uniqueId()},
                                          {QStringLiteral("acme"), m_acme->uniqueId()},
                                          {QStringLiteral("friends"), QStringLiteral("friends")}};
        // The empty name is passed on as an empty uid, which finds "All contacts".
        const QFKNodePtr node = groups()->findNodeForUid(uid.isEmpty() ? QString() : ids.value(uid));
        QVERIFY(node);
        QCOMPARE(rowText(node), text);
        UserDefaults::standardUserDefaults()->setIntegerForKey(0, QStringLiteral("ShowItems"));
        // With ShowItems at 0 the count is left out: "Plain<!--NB-->2" becomes "Plain". The
        // setting is read when the row is asked for, so no rebuild is needed.
        QCOMPARE(rowText(node), QTKImageTextCell::splitText(text).main);
        UserDefaults::standardUserDefaults()->setIntegerForKey(1, QStringLiteral("ShowItems"));

        groups()->groupOutlineView()->selectRow(rowOf(node));
        QCOMPARE(groups()->selectedGroupNode(), node);
        QCOMPARE(groups()->addGroupButton()->isEnabled(), addGroup);
        QCOMPARE(groups()->removeGroupButton()->isEnabled(), removeGroup);
        const auto *addContactButton = contacts()->displayView()->findChild<QToolButton *>(QStringLiteral("addContactButton"));
        QVERIFY(addContactButton);
        QCOMPARE(addContactButton->isEnabled(), addContact);
        // Only an enterprise group's row shows the role column.
        QCOMPARE(contacts()->contactTableView()->shownColumnIdentifiers().contains(QStringLiteral("EnterpriseGroupRole")),
                 uid == QLatin1String("acme"));
        QStringList names;
        for (const QCKPersonPtr &p : contacts()->displayedContacts())
            names.append(p->displayFullName());
        // Both lists are sorted, so this compares who is shown and not in which order. The data
        // names Cid Poe before Bob Roe, and sorting turns both sides into Ann, Bob, Cid.
        names.sort();
        // Splitting an empty string would give a list with one empty name, so an empty expectation
        // is made into an empty list.
        QStringList expected = shown.isEmpty() ? QStringList() : shown.split(u',');
        expected.sort();
        QCOMPARE(names, expected);
    }

    // Selected after "All contacts", an enterprise group's role column is its own: its roles are
    // offered, and a role chosen in a member's cell is stored in the enterprise store.
    void enterpriseRoleColumn()
    {
        setView(7, 0);
        QTKOutlineView *outline = groups()->groupOutlineView();
        const QCKOrganizationGroupPtr acme = m_enterprises.groups.value(m_acme->uniqueId());
        // A failed check returns from the function at once, and the guard still runs then. It
        // takes Bob and his role out of Acme, which otherwise would keep a member for the tests
        // that follow.
        const auto restore = qScopeGuard([&] {
            outline->selectRow(0);
            acme->setRoleLabelForMember(QString(), m_bob);
            m_acme->removeMember(m_bob);
        });
        QVERIFY(m_acme->addMember(m_bob));
        QVERIFY(acme->setRoleLabelForMember(QStringLiteral("Baker"), m_bob));
        groups()->buildNodes();
        // Going through the first row makes the selection of Acme a real change from a row that
        // has no role column.
        outline->selectRow(0);
        outline->selectRow(rowOf(groups()->findNodeForUid(m_acme->uniqueId())));

        QABContactTableView *table = contacts()->contactTableView();
        // The table's rows follow displayedContacts(), so Bob's position there is his row.
        const int row = int(contacts()->displayedContacts().indexOf(m_bob));
        const QModelIndex cell =
            table->model()->index(row, table->columnWithIdentifier(QStringLiteral("EnterpriseGroupRole")));
        QVERIFY(cell.isValid());
        QCOMPARE(cell.data().toString(), QStringLiteral("Baker"));
        table->setCurrentIndex(cell);
        // The pop-up exists only while the cell is edited, so editing is started before it is
        // looked up as the cell's widget.
        table->edit(cell);
        auto *popUp = qobject_cast<QComboBox *>(table->indexWidget(cell));
        QVERIFY(popUp);
        const int executive = popUp->findText(QStringLiteral("Executive"));
        QVERIFY(popUp->findText(QStringLiteral("Baker")) >= 0);
        QVERIFY(executive >= 0);
        const int saves = m_enterprises.saves;
        popUp->setCurrentIndex(executive);
        // Setting the index from code does not send activated(), which Qt keeps for a choice by
        // the user, so it is sent by hand.
        emit popUp->activated(executive);
        // The pop-up shows "Executive", but the role is stored as the label constant and not as
        // the shown text.
        QCOMPARE(m_enterprises.groups.value(m_acme->uniqueId())->roleLabelForMember(m_bob), kQCKExecutiveRoleLabel);
        QCOMPARE(m_enterprises.saves, saves + 1);
    }

    void separatorRow()
    {
        setView(7, 0);
        groups()->buildNodes();
        QABGroupOvDelegate *delegate = groups()->groupOvDelegate();
        // With every filter on, root 1 is the separator between "All contacts" and Friends at root
        // 2.
        const QModelIndex separator = delegate->index(1, 0);
        QCOMPARE(QABGroupOvDelegate::itemForIndex(separator), static_cast<void *>(QABSmartGroup::separator().get()));
        QVERIFY(separator.data().toString().isEmpty());
        QVERIFY(separator.data(QTKImageTextCell::NeedsLineRole).toBool());
        QVERIFY(!(delegate->flags(separator) & Qt::ItemIsSelectable));
        QVERIFY(!delegate->outlineViewShouldSelectItem(separator.internalPointer()));
        QVERIFY(!delegate->index(2, 0).data(QTKImageTextCell::NeedsLineRole).toBool());

        // The arrows pass over it; the delete key reaches the group removal.
        QTKOutlineView *outline = groups()->groupOutlineView();
        outline->setFocus();
        outline->selectRow(0);
        QTest::keyClick(outline, Qt::Key_Down);
        // Row 1 is the separator, so one key press goes from 0 to 2, and the next goes back from 2
        // to 0.
        QCOMPARE(outline->selectedRow(), 2);
        QCOMPARE(groups()->selectedGroupUID(), QStringLiteral("friends"));
        QTest::keyClick(outline, Qt::Key_Up);
        QCOMPARE(outline->selectedRow(), 0);
        // The counter keeps growing, so the check is for one more beep than before.
        const int beeps = groups()->beepCount();
        QTest::keyClick(outline, Qt::Key_Delete); // "All contacts" cannot go
        QCOMPARE(groups()->beepCount(), beeps + 1);

        // The groups of the selected contacts are highlighted.
        groups()->setHighlightedContactGroups({m_plain->uniqueId()});
        const QFKNodePtr plain = rootNamed(QStringLiteral("Plain"));
        // The highlight is set by uid and read from the row's data, so it can be checked without
        // painting and without a rebuild.
        QVERIFY(delegate->indexForItem(plain.get()).data(QTKImageTextCell::BezierBackgroundRole).toBool());
        groups()->setHighlightedContactGroups({});
        QVERIFY(!delegate->indexForItem(plain.get()).data(QTKImageTextCell::BezierBackgroundRole).toBool());
    }

    void dropsBetweenRoots_data()
    {
        // The index names the root in front of which the drop would land: 7 is Other, and 10, one
        // past Plain at 9, is the end of the list.
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("groupDrag");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withImport");
        QTest::addColumn<bool>("accepted");

        // Roots in the tree mode: All contacts, -, Friends, work, -, Smart, Acme, Other, Parent, Plain.
        QTest::newRow("above all contacts") << 0 << true << 0 << false << false;
        QTest::newRow("at a separator") << 1 << true << 0 << false << false;
        QTest::newRow("at a smart group") << 5 << true << 0 << false << false;
        QTest::newRow("at a group") << 7 << true << 0 << false << true;
        QTest::newRow("at the end") << 10 << true << 0 << false << true;
        QTest::newRow("not a group") << 7 << false << 0 << false << false;
        QTest::newRow("flat mode") << 7 << true << 1 << false << false;
        QTest::newRow("between all contacts and last import") << 1 << true << 0 << true << false;
    }

    void dropsBetweenRoots()
    {
        QFETCH(int, index);
        QFETCH(bool, groupDrag);
        QFETCH(int, mode);
        QFETCH(bool, withImport);
        QFETCH(bool, accepted);
        setView(7, 0);
        groups()->buildNodes();
        QABGroupOvDelegate *delegate = groups()->groupOvDelegate();
        // The flag is changed for the check alone, with no import node added, and put back at the
        // end.
        const bool imported = delegate->importedGroup();
        delegate->setImportedGroup(withImport);
        // The mode is changed after the nodes are built, so index 7 still means Other in the "flat
        // mode" row and the refusal comes from the mode alone.
        UserDefaults::standardUserDefaults()->setIntegerForKey(mode, QStringLiteral("QABGroupViewDisplayMode"));
        QMimeData data;
        // The drag is judged by its format. The content "id" belongs to no group, and the drop is
        // still accepted where the position allows it.
        data.setData(groupDrag ? QStringLiteral("QABUIDGroup") : QStringLiteral("QABUIDPerson"), "id");
        // No item together with an index means a drop between roots. An item with the index -1, as
        // in the second call, means a drop onto that item.
        QCOMPARE(delegate->outlineViewValidateDropProposedItemProposedChildIndex(groups()->groupOutlineView(), &data,
                                                                                 nullptr, index),
                 accepted ? Qt::MoveAction : Qt::IgnoreAction);
        // Onto "All contacts": a move, with no further check.
        QCOMPARE(delegate->outlineViewValidateDropProposedItemProposedChildIndex(groups()->groupOutlineView(), &data,
                                                                                 groups()->ABNode().get(), -1),
                 Qt::MoveAction);
        delegate->setImportedGroup(imported);
    }

    void lastImport()
    {
        setView(7, 0);
        groups()->buildNodes();
        // The node is kept so that the checks below can show that an import leaves it in place:
        // the same object is still in the tree and still selected.
        const QFKNodePtr friends = rootNamed(QStringLiteral("Friends"));
        groups()->groupOutlineView()->selectRow(rowOf(friends));
        const int before = int(QCKAddressBook::sharedAddressBook()->people().size());

        // Neither person is in the book yet, and the import adds both, so the count rises by
        // exactly two.
        groups()->addRecordToImportedGroup({person(QStringLiteral("Dee"), QStringLiteral("New")),
                                            person(QStringLiteral("Eve"), QStringLiteral("New"))});
        QCOMPARE(QCKAddressBook::sharedAddressBook()->people().size(), before + 2);
        QCOMPARE(groups()->ABArray().at(1), groups()->importNode());
        QCOMPARE(describe(groups()->importNode()), QStringLiteral("Last Import[2]"));
        QCOMPARE(describe(friends), QStringLiteral("Friends[2]")); // the category keeps its count
        QCOMPARE(groups()->ABNode()->nodeData().value(QStringLiteral("Number")).toString(), QString::number(before + 2));
        QCOMPARE(groups()->selectedGroupNode(), friends);
        QCOMPARE(groups()->groupOutlineView()->selectedItem(), static_cast<void *>(friends.get()));
        QCOMPARE(namesOf(contacts()->importArray()), QStringLiteral("Dee New,Eve New"));
        QVERIFY(groups()->groupOvDelegate()->importedGroup());

        // It stays second after a rebuild, before the category section.
        groups()->buildNodes();
        QCOMPARE(groups()->ABArray().at(1), groups()->importNode());
        QCOMPARE(groups()->ABArray().at(2), QFKNodePtr(QABSmartGroup::separator()));

        // Selecting it shows the imported persons and greys the add buttons.
        groups()->groupOutlineView()->selectRow(1);
        QCOMPARE(namesOf(contacts()->displayedContacts()), QStringLiteral("Dee New,Eve New"));
        QVERIFY(!groups()->addGroupButton()->isEnabled());
        QVERIFY(groups()->removeGroupButton()->isEnabled());

        // An import into a group makes its members; an empty import changes no node.
        groups()->groupOutlineView()->selectRow(rowOf(rootNamed(QStringLiteral("Plain"))));
        // With a group selected, the import also puts the new person into that group, and Plain
        // goes from two members to three.
        groups()->addRecordToImportedGroup({person(QStringLiteral("Fay"), QStringLiteral("Grp"))});
        QCOMPARE(m_plain->members().size(), 3);
        QCOMPARE(rootNamed(QStringLiteral("Plain"))->nodeData().value(QStringLiteral("Number")).toString(),
                 QStringLiteral("3"));
        const QString layout = roots();
        groups()->addRecordToImportedGroup({});
        // The Fay import left "Last Import[1]" in the saved layout, and the empty one turns it
        // into [0]. Writing the 1 back lets the rest of the tree be compared as one text.
        QCOMPARE(roots().replace(QStringLiteral("Last Import[0]"), QStringLiteral("Last Import[1]")), layout);
        QCOMPARE(describe(groups()->importNode()), QStringLiteral("Last Import[0]"));
        QVERIFY(contacts()->importArray().isEmpty());
        QVERIFY(QCKAddressBook::sharedAddressBook()->removeRecord(
            QCKAddressBook::sharedAddressBook()->people().last())); // Fay leaves the group for the later tests
    }

    void groupVCardFile()
    {
        QTemporaryDir folder;
        QDir dir(folder.path());
        const QCKGroupPtr three = group(QStringLiteral("Three"));
        // The name has letters outside ASCII, which come out wrong if the file is not written as
        // UTF-8.
        const QCKPersonPtr accent = person(QStringLiteral("Zoë"), QStringLiteral("Ångström"));
        QCKAddressBook::sharedAddressBook()->addRecord(accent);
        for (const QCKPersonPtr &p : {m_ann, m_bob, accent})
            three->addMember(p);
        // Two empty files take the first two names, so the next free one is vcards_2.vcf.
        for (const char *name : {"vcards.vcf", "vcards_1.vcf"}) {
            QFile existing(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(existing.open(QIODevice::WriteOnly));
        }
        QCOMPARE(QABGroupOvDelegate::writePromisedFile(three->uniqueId(), dir), QStringLiteral("vcards_2.vcf"));
        QFile file(dir.filePath(QStringLiteral("vcards_2.vcf")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QCOMPARE(text.count(QStringLiteral("BEGIN:VCARD")), 3);
        QVERIFY(text.contains(QStringLiteral("Ångström")));

        const QCKGroupPtr empty = group(QStringLiteral("Empty"));
        // A group without members still gets a file, of zero bytes, under the next free number.
        QCOMPARE(QABGroupOvDelegate::writePromisedFile(empty->uniqueId(), dir), QStringLiteral("vcards_3.vcf"));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("vcards_3.vcf"))).size(), 0);
        // A category key and a person's uid are not groups: the returned name is empty and nothing
        // is written. That leaves four files, the two made above and the two written for groups.
        QVERIFY(QABGroupOvDelegate::writePromisedFile(QStringLiteral("friends"), dir).isEmpty());
        QVERIFY(QABGroupOvDelegate::writePromisedFile(m_ann->uniqueId(), dir).isEmpty());
        QCOMPARE(dir.entryList(QDir::Files).size(), 4);

        // The drag's file URL is made when asked for, once.
        QABGroupDragData drag(three->uniqueId(), folder.path());
        // Reading the group's uid from the drag writes no file, so the folder still holds four.
        QCOMPARE(drag.data(QStringLiteral("QABUIDGroup")), three->uniqueId().toUtf8());
        QCOMPARE(dir.entryList(QDir::Files).size(), 4);
        QVERIFY(drag.hasUrls());
        const QList<QUrl> urls = drag.urls();
        QCOMPARE(urls.size(), 1);
        QCOMPARE(urls.first().toLocalFile(), dir.filePath(QStringLiteral("vcards_4.vcf")));
        // A second request gives the same list instead of writing vcards_5.vcf, so the folder
        // stays at five files.
        QCOMPARE(drag.urls(), urls);
        QCOMPARE(dir.entryList(QDir::Files).size(), 5);
        QABGroupDragData category(QStringLiteral("friends"), folder.path());
        // A category has no file to offer, so its drag does not announce one.
        QVERIFY(!category.hasUrls());
        // The two groups and the extra person leave the shared book again, so that they do not
        // appear in the picture below.
        QVERIFY(QCKAddressBook::sharedAddressBook()->removeRecord(three));
        QVERIFY(QCKAddressBook::sharedAddressBook()->removeRecord(empty));
        QVERIFY(QCKAddressBook::sharedAddressBook()->removeRecord(accent));
    }

    void screenshot()
    {
        setView(7, 0);
        groups()->addRecordToImportedGroup({person(QStringLiteral("Gil"), QStringLiteral("Shot"))});
        groups()->reselect();
        // Links the group Plain to a category as if it were a person, so a colour can be looked up
        // for it; the key "work" has blue.
        m_categories.links.insert(m_plain->uniqueId(), QStringLiteral("work"));
        groups()->groupOutlineView()->expandItem(rootNamed(QStringLiteral("Parent")).get());
        groups()->setHighlightedContactGroups({m_other->uniqueId()});
        groups()->groupOutlineView()->selectRow(rowOf(rootNamed(QStringLiteral("Plain"))));
        QWidget *pane = groups()->groupView();
        // The widget is drawn straight into an image. Only the saving is checked, as what the
        // picture shows is for a person to judge.
        const QImage shot = pane->grab().toImage();
        // QImage::save does not create missing folders, so the path is made first.
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/group-pane.png")));
        groups()->setHighlightedContactGroups({});
    }
};

CW_TEST_MAIN(tst_GroupPane)
#include "tst_GroupPane.moc"
