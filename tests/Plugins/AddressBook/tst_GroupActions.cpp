// The group commands over the real address book: modifier keys, the sheets, removal, moves,
// menus, mail, smart groups and the mass edit.
#include "ContactModeFakes.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillAddressBookKit/QABSmartListDatasource.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/AddressBookGroup.h"
#include "Plugins/AddressBook/Controllers/ContactMassEdit.h"
#include "Plugins/AddressBook/Controllers/UnfinishedMassEdits.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

namespace {

// Stands in for both enterprise interfaces with one piece of state: a group counts as an
// enterprise group when its unique id is in ids. Tests turn a plain group into one by inserting
// its id, and must clear the set afterwards, as init() does not. The lookups that would return a
// group object return null.
class Enterprises : public QObject, public EnterpriseGroups, public EnterpriseGroupStore
{
public:
    QSet<QString> ids;
    void suicideReload() override {}
    QCKOrganizationGroupPtr entGroupWithGroupUid(const QString &) override { return nullptr; }
    bool save() override { return true; }
    RoleLabelComparison roleLabelComparison() override { return nullptr; }
    bool addEnterpriseGroup(const QCKOrganizationGroupPtr &) override { return false; }
    void newEnterpriseGroup() override { journal().append(QStringLiteral("Enterprise.newEnterpriseGroup()")); }
    // Lets removal() see that deleting a group also told the enterprise store, since nothing else
    // in the fake takes an id out.
    void removeEnterpriseGroupWithUIDGroup(const QString &uid) override { ids.remove(uid); }
    bool containsGroup(const QCKGroupPtr &group) override { return group && ids.contains(group->uniqueId()); }
    bool containsGroupUID(const QString &uid) override { return ids.contains(uid); }
    QCKOrganizationGroupPtr entGroupWithGroup(const QCKGroupPtr &) override { return nullptr; }
    QList<QCKOrganizationGroupPtr> allEnterpriseGroups() override { return {}; }
};

// The keys come from names, which maps a category key to its title, such as "red" to "Red". The
// inherited links map goes from a record's unique id to a category key.
class Categories : public FakeCategories
{
public:
    QStringList getGroupKeys() override { return names.keys(); }
};

// Records what the mail command asks for instead of opening a message: the document type goes to
// the journal and the recipients property of the e-mail is kept. Every open method returns null,
// so no document window comes up.
class Documents : public QObject, public MessageDocumentController
{
public:
    QVariant recipients;
    void setCanCreateDocuments(bool) override {}
    MessageDocument *openUntitledDocumentOfTypeDisplay(const QString &, bool) override { return nullptr; }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmail(const QString &type, bool, const QCMKEmail &email) override
    {
        journal().append(QStringLiteral("Documents.open(%1)").arg(type));
        recipients = email.valueForProperty(kQCMKEmailRecipientsProperty);
        return nullptr;
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmailRecipients(const QString &, bool, const QCMKEmail &,
                                                                      const QList<QCKPersonPtr> &) override
    {
        return nullptr;
    }
};

// Creates a person and adds it to the shared book. With an empty email the property is not set at
// all, which is how Bob becomes a person without an address; otherwise the address is stored as
// the only entry, under the work label.
QCKPersonPtr person(const QString &first, const QString &last, const QString &email = QString())
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    p->setValueForProperty(last, kABLastNameProperty);
    if (!email.isEmpty()) {
        QCKMultiValue mails;
        mails.addValue(email, kABEmailWorkLabel);
        p->setValueForProperty(QVariant::fromValue(mails), kABEmailProperty);
    }
    QCKAddressBook::sharedAddressBook()->addRecord(p);
    return p;
}

// The new group joins the book before it is linked, and a parent made by an earlier call is
// already there, so both ends of the link are records of the book. Without a parent the group is a
// top-level one.
QCKGroupPtr group(const QString &name, const QCKGroupPtr &parent = nullptr)
{
    QCKGroupPtr g = QCKGroup::create();
    g->setValueForProperty(name, kABGroupNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(g);
    if (parent)
        parent->addSubgroup(g);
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

// Finds the first group of that name in the book, smart groups included, or null. Tests therefore
// use distinct names, and a null result is how they recognise a deleted group.
QCKGroupPtr storedGroup(const QString &name)
{
    for (const QCKGroupPtr &g : QCKAddressBook::sharedAddressBook()->groups())
        if (g->valueForProperty(kABGroupNameProperty).toString() == name)
            return g;
    return nullptr;
}

// The group tree as "Name{children}", roots after "All contacts" and the query section.
QString describe(const QFKNodePtr &node)
{
    // A leaf gives just its name, "Solo"; a node with children gives "Top{A,B}", in the order the
    // node holds them and to any depth.
    QString text = node->nodeData().value(QStringLiteral("Name")).toString();
    QStringList children;
    for (int i = 0; i < node->numberOfChildren(); ++i)
        children.append(describe(node->childAtIndex(i)));
    return children.isEmpty() ? text : text + QLatin1Char('{') + children.join(u',') + QLatin1Char('}');
}

// Describes what the controller shows, which is not the same as what the book stores. After
// resetGroups() it reads "Other Solo Top{A,B}": B is also stored under Other but appears once,
// under Top. Nodes of type QABSmartGroup and "All contacts" are left out.
QString tree()
{
    QStringList list;
    for (const QFKNodePtr &node : groups()->ABArray())
        if (node != groups()->ABNode() && !dynamic_cast<const QABSmartGroup *>(node.get()))
            list.append(describe(node));
    return list.join(u' ');
}

// Reads the parents from the book, so it shows links the tree hides: for B after resetGroups() it
// gives "Other,Top". The names are sorted to make the comparison independent of stored order. A
// group of that name must exist, as the result of storedGroup() is used without a check.
QString namesOfParents(const QString &name)
{
    QStringList names;
    for (const QCKGroupPtr &g : storedGroup(name)->parentGroups())
        names.append(g->valueForProperty(kABGroupNameProperty).toString());
    names.sort();
    return names.join(u',');
}

// Goes from name to stored group to unique id to tree node. Null means that the book has no such
// group or that the tree has no node for its id. Nodes are looked up afresh at each use because
// the tree changes when groups do.
QFKNodePtr node(const QString &name)
{
    const QCKGroupPtr g = storedGroup(name);
    return g ? groups()->findNodeForUid(g->uniqueId()) : nullptr;
}

// Sets the controller's selected node and the outline's selected row together, so that commands
// see the same group whichever of the two they consult. The old row is cleared first, leaving one
// selected row.
void select(const QFKNodePtr &n)
{
    groups()->setSelectedGroupNode(n);
    groups()->groupOutlineView()->clearSelection();
    groups()->groupOutlineView()->selectRow(groups()->groupOutlineView()->rowForItem(n.get()));
}

void saveShot(QWidget *widget, const char *name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    // QVERIFY returns only from this helper; the test is marked as failed, but its caller goes on
    // with the next line.
    QVERIFY(widget->grab().save(QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(name))));
}

// Builds a menu item as a menu would hold it for validateMenuItem. The item has no menu or parent,
// so callers keep it in a unique_ptr.
QFKMenuItem *item(const char *action, const QVariant &data = QVariant())
{
    QFKMenuItem *made = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("x"), action, nullptr, QString());
    // Qt lets only checkable actions count as checked, and categoryItemsAreChecked() reads the
    // check mark.
    made->setCheckable(true);
    made->setData(data);
    return made;
}

} // namespace

// Drives the real group controller over the real address book, with fakes for categories,
// enterprise groups and message documents. Controllers and book are shared by all the tests.
// initTestCase() registers the fakes, creates the people and starts the controller; init() then
// rebuilds the groups and clears the journal before every test and every data row. People,
// category links, enterprise ids, filters and user defaults are not rebuilt, so a test that
// changes one of them has to put it back.
class tst_GroupActions : public QObject
{
    Q_OBJECT

    Categories m_categories;
    Enterprises m_enterprises;
    Documents m_documents;
    // Created once and kept for the whole run. resetGroups() puts Ann in A and Bob in Solo; Cid is
    // in no group. Ann and Cid start with an e-mail address, Bob without one.
    QCKPersonPtr m_ann, m_bob, m_cid;

    // A fresh store of groups: Top{A,B}, Solo, Other; B also under Other.
    void resetGroups()
    {
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        for (const QCKGroupPtr &g : book->groups())
            book->removeRecord(g);
        const QCKGroupPtr top = group(QStringLiteral("Top"));
        group(QStringLiteral("A"), top)->addMember(m_ann);
        const QCKGroupPtr b = group(QStringLiteral("B"), top);
        group(QStringLiteral("Solo"))->addMember(m_bob);
        // Gives B a second parent, which the removal and move tests depend on: B outlives the
        // deletion of Top with its subgroups, and Other cannot be moved into B.
        group(QStringLiteral("Other"))->addSubgroup(b);
        // Brings the tree in line with the new groups; only then is a node selected, since nodes
        // from before the reset stand for groups that are gone.
        groups()->reselect();
        select(groups()->ABNode());
    }

    // Presses a button of the open sheet by its role, not its text: 1 is the accepting button, 0
    // the rejecting one, and any other code, -1 in the tests, the extra action button. For Top, 1
    // deletes the group and keeps its subgroups while -1 deletes them too. The test fails if no
    // message box is open or it has no button of that role.
    void answer(int code)
    {
        auto *box = qobject_cast<QMessageBox *>(groups()->currentSheet());
        QVERIFY(box);
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons) {
            if (box->buttonRole(button) == (code == 1 ? QMessageBox::AcceptRole : code == 0 ? QMessageBox::RejectRole
                                                                                            : QMessageBox::ActionRole)) {
                button->click();
                return;
            }
        }
        QFAIL("no such button");
    }

private slots:
    void initTestCase()
    {
        // The fakes are registered under the class names of the real services before contacts() is
        // first called, so that the controllers find them from the start. Each call lists the
        // interfaces under which the object can be asked for.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<Enterprises, EnterpriseGroups, EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController,
                                                                                           &m_enterprises);
        ClassRegistry::registerObject<Documents, MessageDocumentController>(ClassName::QMEKDocumentController, &m_documents);
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        // The settings are fixed before applicationIsStarting(), so the start does not depend on
        // values left in the store. Display mode 0 is the nested tree that the expected strings
        // describe; moves() shows that mode 1 refuses drags.
        defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        defaults->setIntegerForKey(0, QStringLiteral("QABGroupViewFilter"));
        defaults->setIntegerForKey(0, QStringLiteral("QABGroupViewDisplayMode"));
        m_ann = person(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@example.org"));
        m_bob = person(QStringLiteral("Bob"), QStringLiteral("Roe"));
        m_cid = person(QStringLiteral("Cid"), QStringLiteral("Poe"), QStringLiteral("cid@example.org"));
        // The only category there is, so in the pop-ups "red" is found by its data, and index 0 is
        // the entry for no category.
        m_categories.names = {{QStringLiteral("red"), QStringLiteral("Red")}};
        contacts()->applicationIsStarting();
        QWidget *window = contacts()->displayView();
        window->resize(700, 500);
        window->show();
        QWidget *pane = groups()->groupView();
        pane->resize(220, 380);
        pane->show();
    }

    // The book's saves run on the saver's thread: ended, and what they tell delivered, before the
    // fakes they call go.
    void cleanupTestCase()
    {
        QTRY_VERIFY(!contacts()->addressBookSaving());
        QCoreApplication::processEvents();
    }

    // Qt calls this before each data row as well as each plain test. The journal is cleared last,
    // so calls made while the groups are rebuilt do not show up in a test's expectations.
    void init()
    {
        resetGroups();
        journal().clear();
    }

    void modifierStates_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("highlighted");
        using S = QABAddressBookGroupController::AddButtonState;
        // The columns are the button's enabled state, the pressed keys, the resulting button
        // state, and whether groups get highlighted. The last one is read only as zero or not
        // zero.
        QTest::newRow("none") << true << 0 << int(S::AddGroup) << 0;
        QTest::newRow("alt") << true << int(Qt::AltModifier) << int(S::AddSmartGroup) << 3;
        QTest::newRow("alt shift") << true << int(Qt::AltModifier | Qt::ShiftModifier) << int(S::AddEnterpriseGroup) << 0;
        // A disabled button wins over the keys: Alt alone would give AddSmartGroup and a
        // highlight, but here there is neither.
        QTest::newRow("disabled") << false << int(Qt::AltModifier) << int(S::Disabled) << 0;
    }

    void modifierStates()
    {
        QFETCH(bool, enabled);
        QFETCH(int, flags);
        QFETCH(int, state);
        QFETCH(int, highlighted);
        enabled ? groups()->addGroupButtonEnabled() : groups()->addGroupButtonDisabled();
        groups()->setHighlightedContactGroups({});
        // The contacts must be selected before the keys are reported, because the highlight is
        // made from the groups of the selected people when the notification arrives.
        contacts()->selectContacts({m_ann, m_bob}); // in A, Top's subgroup, and Solo... and B's parents do not count
        // Goes through the notification rather than calling the controller, so the test also
        // covers its subscription. The release further down calls alternateKeyPressed() directly.
        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("QABSomeModifierKeysPressed"), nullptr,
                                                              {{QStringLiteral("modifierFlags"), flags}});
        QCOMPARE(int(groups()->addButtonState()), state);
        QCOMPARE(groups()->addGroupButton()->isEnabled(), enabled);
        // Ann is in A and Bob in Solo, so with Alt the set is the ids of those two groups. Top is
        // not in it although it contains A: parents of a person's group are not highlighted.
        const QSet<QString> expected = highlighted ? QSet<QString>{storedGroup(QStringLiteral("A"))->uniqueId(),
                                                                   storedGroup(QStringLiteral("Solo"))->uniqueId(),
                                                                   storedGroup(QStringLiteral("Solo"))->uniqueId()}
                                                   : QSet<QString>{};
        QCOMPARE(groups()->highlightedContactGroups().size(), expected.size());
        QCOMPARE(groups()->highlightedContactGroups(), expected);
        groups()->alternateKeyPressed({}); // released
        QVERIFY(groups()->highlightedContactGroups().isEmpty());
        // Undoes the "disabled" row, as the button belongs to the shared controller and init()
        // does not enable it again.
        groups()->addGroupButtonEnabled();
    }

    void newGroupSheet()
    {
        // Under the selected group, with the selected contacts and the category.
        select(node(QStringLiteral("Solo")));
        contacts()->selectContacts({m_bob});
        groups()->addGroup(nullptr);
        QABGroupNamePanel *panel = groups()->groupPanel();
        QVERIFY(panel->isVisible());
        // Its own title, in front and taking the keyboard.
        QCOMPARE(panel->windowTitle(), QStringLiteral("New Group"));
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QVERIFY(panel->titleField->text().contains(QStringLiteral("\"Solo\"")));
        // An empty name cannot be confirmed. The button follows the text both ways: typing enables
        // it and clearing the field further down disables it again.
        QVERIFY(!panel->okButton->isEnabled());
        QTest::keyClicks(panel->nameTextField, QStringLiteral("New"));
        QVERIFY(panel->okButton->isEnabled());
        panel->labelPopupButton->setCurrentIndex(0);
        saveShot(panel, "GroupActions-newGroupSheet");
        panel->nameTextField->clear();
        QVERIFY(!panel->okButton->isEnabled());
        QTest::keyClicks(panel->nameTextField, QStringLiteral("New"));
        m_categories.links.insert(QStringLiteral("stale"), QStringLiteral("red"));
        QTest::mouseClick(panel->okButton, Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        const QCKGroupPtr made = storedGroup(QStringLiteral("New"));
        QVERIFY(made);
        // One confirmation does three things: the group gets the selected contacts as members,
        // becomes a subgroup of the group selected when the sheet opened, and is then selected
        // itself.
        QCOMPARE(made->members(), QList<QCKPersonPtr>{m_bob});
        QCOMPARE(storedGroup(QStringLiteral("Solo"))->subgroups(), QList<QCKGroupPtr>{made});
        QCOMPARE(groups()->selectedGroupNode(), node(QStringLiteral("New")));
        QCOMPARE(tree(), QStringLiteral("Other Solo{New} Top{A,B}"));

        // From "All contacts": a top-level group.
        select(groups()->ABNode());
        groups()->addGroup(nullptr);
        QTest::keyClicks(panel->nameTextField, QStringLiteral("Loose"));
        QTest::mouseClick(panel->okButton, Qt::LeftButton);
        // With "All contacts" selected there is no stored group to act as parent, so the new group
        // gets none and appears among the roots.
        QVERIFY(storedGroup(QStringLiteral("Loose"))->parentGroups().isEmpty());
        QCOMPARE(tree(), QStringLiteral("Loose Other Solo{New} Top{A,B}"));
    }

    void renameSheet()
    {
        select(node(QStringLiteral("Solo")));
        const QCKGroupPtr solo = storedGroup(QStringLiteral("Solo"));
        // Kept to prove that confirming an unchanged name does not write to the group, which would
        // move its modification date.
        const QDateTime changed = solo->modificationDate();
        groups()->editGroup(nullptr);
        QABGroupNamePanel *panel = groups()->renameGroupPanel();
        QCOMPARE(panel->windowTitle(), QStringLiteral("Rename Group"));
        QCOMPARE(panel->nameTextField->text(), QStringLiteral("Solo"));
        panel->labelPopupButton->setCurrentIndex(panel->labelPopupButton->findData(QStringLiteral("red")));
        QTest::mouseClick(panel->okButton, Qt::LeftButton);
        QCOMPARE(solo->modificationDate(), changed); // the same name: untouched
        // The category is stored by the group's unique id outside the group record, so it can
        // change while the record stays untouched.
        QCOMPARE(m_categories.links.value(solo->uniqueId()), QStringLiteral("red"));

        groups()->editGroup(nullptr);
        QCOMPARE(panel->labelPopupButton->currentData().toString(), QStringLiteral("red"));
        panel->nameTextField->setText(QStringLiteral("Alone"));
        // Index 0 is the entry for no category; confirming it removes the group's link instead of
        // storing an empty key.
        panel->labelPopupButton->setCurrentIndex(0);
        QTest::mouseClick(panel->okButton, Qt::LeftButton);
        QCOMPARE(solo->valueForProperty(kABGroupNameProperty).toString(), QStringLiteral("Alone"));
        QCOMPARE(groups()->selectedGroupNode()->nodeData().value(QStringLiteral("Name")).toString(), QStringLiteral("Alone"));
        QVERIFY(!m_categories.links.contains(solo->uniqueId()));
    }

    // Each row gives the group to delete, whether it counts as an enterprise group, the button
    // code for answer(), the alert's text, the tree afterwards and the names that must be missing
    // from the book. Top's alert counts its 2 direct subgroups, A and B.
    void removal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enterprise");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("gone");

        const QString top = QStringLiteral("Are you sure you want to delete the group \"Top\" and its 2 subgroup(s)?");
        // Top goes and its subgroups move up to the root rows. The tree then lists B as a root
        // although the book still has it under Other, which removal() checks separately through
        // namesOfParents().
        QTest::newRow("keep subgroups") << "Top" << false << 1 << top << "Other Solo A B" << QStringList{"Top"};
        // Deleting with subgroups takes A, whose only parent was Top. B still has Other as a
        // parent, so it stays and now appears there, giving "Other{B} Solo".
        QTest::newRow("delete all: B stays under Other") << "Top" << false << -1 << top << "Other{B} Solo"
                                                         << QStringList{"Top", "A"};
        QTest::newRow("cancel") << "Top" << false << 0 << top << "Other Solo Top{A,B}" << QStringList{};
        QTest::newRow("enterprise, keep")
            << "Top" << true << 1 << "Are you sure you want to delete the enterprise group \"Top\" and its 2 subgroup(s)?"
            << "Other Solo A B" << QStringList{"Top"};
        QTest::newRow("no subgroups") << "Solo" << false << 1 << "Are you sure you want to delete the group \"Solo\"?"
                                      << "Other Top{A,B}" << QStringList{"Solo"};
        QTest::newRow("no subgroups, kept") << "Solo" << false << 0 << "Are you sure you want to delete the group \"Solo\"?"
                                            << "Other Solo Top{A,B}" << QStringList{};
        QTest::newRow("enterprise without subgroups")
            << "Solo" << true << 1 << "Are you sure you want to delete the enterprise group \"Solo\"?" << "Other Top{A,B}"
            << QStringList{"Solo"};
    }

    void removal()
    {
        QFETCH(QString, name);
        QFETCH(bool, enterprise);
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QFETCH(QStringList, gone);
        const QString uid = storedGroup(name)->uniqueId();
        // Marked before the removal is asked for, since the alert's wording depends on it.
        if (enterprise)
            m_enterprises.ids.insert(uid);
        select(node(name));
        groups()->removeGroup(nullptr);
        auto *box = qobject_cast<QMessageBox *>(groups()->currentSheet());
        QVERIFY(box);
        QCOMPARE(box->text(), title);
        if (QTest::currentDataTag() == QByteArray("keep subgroups"))
            saveShot(box, "GroupActions-removalAlert");
        answer(code);
        QCOMPARE(tree(), expected);
        // Checks all five groups against the list, so it catches a group deleted by mistake as
        // well as one that was not deleted.
        for (const char *g : {"Top", "A", "B", "Solo", "Other"})
            QCOMPARE(storedGroup(QString::fromLatin1(g)) == nullptr, gone.contains(QString::fromLatin1(g)));
        // Only a cancelled removal may leave the id in the enterprise store; once the group is
        // deleted the id must be gone too.
        QCOMPARE(m_enterprises.ids.contains(uid), enterprise && code == 0);
        if (!gone.contains(QStringLiteral("B")) && name == QStringLiteral("Top") && code != 0)
            QCOMPARE(namesOfParents(QStringLiteral("B")), QStringLiteral("Other"));
        // After a cancel the group is still selected. After a deletion its node no longer exists,
        // so the selection falls back to "All contacts".
        QCOMPARE(groups()->selectedGroupNode(), code == 0 ? node(name) : groups()->ABNode());
        m_enterprises.ids.clear();
    }

    void removalOfQueryNodesAndLastImport()
    {
        // beepCount() runs on across tests, so only the difference counts. "All contacts" cannot
        // be deleted: the command beeps once.
        const int beeps = groups()->beepCount();
        select(groups()->ABNode());
        groups()->removeGroup(nullptr);
        QCOMPARE(groups()->beepCount(), beeps + 1);

        const QCKPersonPtr dan = QCKPerson::create();
        dan->setValueForProperty(QStringLiteral("Dan"), kABFirstNameProperty);
        groups()->addRecordToImportedGroup({dan});
        // Counted after the import and before the removal. Equal numbers afterwards show that
        // removing the last import drops its node and leaves the people in the book alone.
        const int people = int(QCKAddressBook::sharedAddressBook()->people().size());
        select(groups()->importNode());
        groups()->removeGroup(nullptr);
        answer(1);
        QVERIFY(!groups()->importNode());
        QCOMPARE(QCKAddressBook::sharedAddressBook()->people().size(), people);
        QCOMPARE(groups()->selectedGroupNode(), groups()->ABNode());
    }

    // Each row drops one group onto a target at a child index, where -1 means onto the row itself.
    // For refused drops the expected tree stays empty, because moves() then compares with the tree
    // from before.
    void moves_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target"); // "" between roots, "*" "All contacts"
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("parents"); // of the dragged group, in the store

        QTest::newRow("flat mode") << 1 << "Solo" << "Other" << -1 << false << "" << "";
        QTest::newRow("into another group") << 0 << "Solo" << "Other" << -1 << true << "Other{Solo} Top{A,B}" << "Other";
        QTest::newRow("subgroup up to all contacts") << 0 << "A" << "*" << -1 << true << "A Other Solo Top{B}" << "";
        // No target with an index is a drop between the root rows. A becomes a root like any
        // other, and the index does not decide its place: the roots still read "A Other Solo
        // Top{B}".
        QTest::newRow("between root rows") << 0 << "A" << "" << 3 << true << "A Other Solo Top{B}" << "";
        // B is dragged from its node under Top, so only that link is replaced: its parents go from
        // "Other,Top" to "Other,Solo".
        QTest::newRow("shared subgroup leaves its node's parent only") << 0 << "B" << "Solo" << -1 << true
                                                                       << "Other Solo{B} Top{A}" << "Other,Solo";
        QTest::newRow("onto itself") << 0 << "Top" << "Top" << -1 << false << "" << "";
        QTest::newRow("onto a descendant") << 0 << "Top" << "A" << -1 << false << "" << "";
        // A is child 0 of Top. Dropping it at index 0, or at index 1 just behind itself, would
        // change nothing, so both are refused.
        QTest::newRow("the same place") << 0 << "A" << "Top" << 0 << false << "" << "Top";
        QTest::newRow("right after itself") << 0 << "A" << "Top" << 1 << false << "" << "Top";
        // The tree shows B under Top only, so the cycle cannot be seen there. The book has B under
        // Other, and putting Other into B would make each contain the other; the check has to
        // follow the stored links.
        QTest::newRow("a cycle through another parent") << 0 << "Other" << "B" << -1 << false << "" << "";
    }

    void moves()
    {
        QFETCH(int, mode);
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(int, index);
        QFETCH(bool, accepted);
        QFETCH(QString, expected);
        QFETCH(QString, parents);
        UserDefaults::standardUserDefaults()->setIntegerForKey(mode, QStringLiteral("QABGroupViewDisplayMode"));
        // The display mode is read from the defaults, so the tree has to be refreshed after it
        // changes and before node() looks anything up.
        groups()->reselect();
        const QString before = tree();
        QMimeData data;
        QVERIFY(groups()->outlineViewWriteItemsToPasteboard({node(dragged)}, &data));
        // Turns the target column into a node: the empty string becomes null, the drop between
        // roots, and "*" becomes the "All contacts" node.
        const QFKNodePtr onto = target.isEmpty() ? nullptr : target == "*" ? groups()->ABNode() : node(target);
        const Qt::DropAction action =
            contacts()->outlineViewValidateDropProposedItemProposedChildIndex(groups()->groupOutlineView(), &data, onto, index);
        // Works as a view does: the drop is accepted only if validation returned an action. A row
        // counts as refused whether validation or the drop itself turns it down.
        const bool moved = action != Qt::IgnoreAction && contacts()->outlineViewAcceptDropItemChildIndex(
                                                              groups()->groupOutlineView(), &data, onto, index);
        QCOMPARE(moved, accepted);
        QCOMPARE(tree(), accepted ? expected : before);
        if (accepted)
            QCOMPARE(groups()->selectedGroupNode(), node(dragged));
        // The store is checked for refused drops as well, to show that their links did not change.
        // The flat-mode row is left out.
        if (mode == 0)
            QCOMPARE(namesOfParents(dragged), parents);
        // Back to the nested tree, which the other tests expect and init() does not set.
        UserDefaults::standardUserDefaults()->setIntegerForKey(0, QStringLiteral("QABGroupViewDisplayMode"));
    }

    void dragsAndDropsOnQueryNodes()
    {
        // Category nodes come into the tree only with this filter on and after a refresh. Ann's
        // link gives the category a person to show.
        groups()->addFilter(QABAddressBookGroupController::CategoryFilter);
        m_categories.links.insert(m_ann->uniqueId(), QStringLiteral("red"));
        groups()->reselect();
        QFKNodePtr category;
        // A category node has no group in the book, so node() cannot find it; it is recognised by
        // its UID, which is the category key.
        for (const QFKNodePtr &n : groups()->ABArray())
            if (n->nodeData().value(QStringLiteral("UID")) == QStringLiteral("red"))
                category = n;
        QVERIFY(category);
        QMimeData data;
        // A list with a category or "All contacts" in it is not put on the pasteboard. Only Solo,
        // a real group, can be dragged, and its data serves for the refused drop below.
        QVERIFY(!groups()->outlineViewWriteItemsToPasteboard({category}, &data));
        QVERIFY(!groups()->outlineViewWriteItemsToPasteboard({groups()->ABNode()}, &data));
        QVERIFY(groups()->outlineViewWriteItemsToPasteboard({node(QStringLiteral("Solo"))}, &data));
        QCOMPARE(groups()->validateGroupDrop(category, -1), Qt::IgnoreAction);
        // Accepting is tried although validation has refused the drop, to show that it makes its
        // own check.
        QVERIFY(!groups()->acceptGroupDrop(&data, category, -1));
        groups()->removeFilter(QABAddressBookGroupController::CategoryFilter);
        // init() leaves the links alone, so a leftover one would reach later tests.
        m_categories.links.clear();
    }

    void menuTitles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("group") << "group" << QStringList{"Edit Group...", "Delete Group", "Export Group"};
        QTest::newRow("enterprise") << "enterprise"
                                    << QStringList{"Edit Enterprise Group...", "Delete Enterprise Group", "Export Enterprise Group"};
        QTest::newRow("smart") << "smart" << QStringList{"Edit Smart Group...", "Delete Smart Group", "Export Group"};
    }

    void menuTitles()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, titles);
        QCKSmartGroupPtr smart;
        if (kind == "smart") {
            groups()->addFilter(QABAddressBookGroupController::SmartFilter);
            smart = QCKSmartGroup::create();
            smart->setValueForProperty(QStringLiteral("Clever"), kABGroupNameProperty);
            // The smart group is not removed at the end here: it is among the book's groups, and
            // resetGroups() deletes those before the next test.
            QCKAddressBook::sharedAddressBook()->addRecord(smart);
            groups()->reselect();
        }
        if (kind == "enterprise")
            m_enterprises.ids.insert(storedGroup(QStringLiteral("Solo"))->uniqueId());
        select(kind == "smart" ? groups()->findNodeForUid(smart->uniqueId()) : node(QStringLiteral("Solo")));
        QVERIFY(groups()->selectedGroupNode());
        // Called by hand because the menu is never opened; the titles depend on the node selected
        // at that moment.
        groups()->menuNeedsUpdate(groups()->popGroupMenu());
        const QList<QAction *> items = groups()->popGroupMenu()->actions();
        // The items are found by position, and separators count as actions too, so a change to the
        // menu's layout shifts 7, 9 and 11.
        QCOMPARE((QStringList{items.at(7)->text(), items.at(9)->text(), items.at(11)->text()}), titles);
        m_enterprises.ids.clear();
        groups()->removeFilter(QABAddressBookGroupController::SmartFilter);
    }

    // Pairs a kind of selected row with a command and whether its menu item is enabled. A new
    // group is possible with nothing selected, while the import row can be removed but neither
    // edited nor used for a new card or group.
    void validation_data()
    {
        QTest::addColumn<QString>("row"); // none, all, import, group
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none: mail") << "none" << QByteArray("sendMailToGroup") << false;
        QTest::newRow("none: new group") << "none" << QByteArray("addGroup") << true;
        QTest::newRow("all: edit") << "all" << QByteArray("editGroup") << false;
        QTest::newRow("all: export") << "all" << QByteArray("exportGroup") << true;
        QTest::newRow("all: edit contacts") << "all" << QByteArray("editGroupContacts") << true;
        QTest::newRow("import: remove") << "import" << QByteArray("removeGroup") << true;
        QTest::newRow("import: edit") << "import" << QByteArray("editGroup") << false;
        QTest::newRow("import: new card") << "import" << QByteArray("newCardMenuItemActivated") << false;
        QTest::newRow("import: new group") << "import" << QByteArray("newGroupMenuItemActivated") << false;
        QTest::newRow("group: category") << "group" << QByteArray("markGroupWithLabelActivated") << true;
        QTest::newRow("group: delete") << "group" << QByteArray("deleteGroupMenuItemActivated") << true;
        QTest::newRow("group: smart") << "group" << QByteArray("addSmartGroup") << true;
    }

    void validation()
    {
        QFETCH(QString, row);
        QFETCH(QByteArray, action);
        QFETCH(bool, enabled);
        if (row == "import") {
            const QCKPersonPtr eve = QCKPerson::create();
            groups()->addRecordToImportedGroup({eve});
        }
        // Sets only the controller's node, not the outline's row. That is enough to validate an
        // item and allows the case of no node at all.
        groups()->setSelectedGroupNode(row == "none" ? nullptr : row == "all" ? groups()->ABNode()
                                                             : row == "import" ? groups()->importNode()
                                                                               : node(QStringLiteral("Solo")));
        std::unique_ptr<QFKMenuItem> menuItem(item(action.constData()));
        QCOMPARE(groups()->validateMenuItem(menuItem.get()), enabled);
        if (row == "import") {
            // Gives the sheet's confirming answer directly, without showing it, so the import row
            // does not last into the next row of data.
            groups()->sheetRemoveLastImportGroup(1);
        }
    }

    void categoryItemsAreChecked()
    {
        select(node(QStringLiteral("Solo")));
        m_categories.links.insert(storedGroup(QStringLiteral("Solo"))->uniqueId(), QStringLiteral("red"));
        // The item's data is the category key; an item without data stands for no category.
        std::unique_ptr<QFKMenuItem> red(item("markGroupWithLabelActivated", QStringLiteral("red")));
        std::unique_ptr<QFKMenuItem> none(item("markGroupWithLabelActivated"));
        // validateMenuItem() also sets the check mark, so both items must be validated before they
        // are compared. Solo has the "red" link, so only that item is checked.
        QVERIFY(groups()->validateMenuItem(red.get()));
        QVERIFY(groups()->validateMenuItem(none.get()));
        QVERIFY(red->isChecked());
        QVERIFY(!none->isChecked());
        groups()->markGroupWithLabelActivated(none.get());
        QVERIFY(!m_categories.links.contains(storedGroup(QStringLiteral("Solo"))->uniqueId()));
    }

    // Bob has no address and is left out: "All contacts" gives Ann and Cid, and Solo, with only
    // Bob in it, gives an empty list. The message document is still opened then.
    void mailToEachKindOfNode_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("recipients");
        QTest::newRow("all contacts") << "all" << QStringList{"ann@example.org", "cid@example.org"};
        QTest::newRow("group") << "A" << QStringList{"ann@example.org"};
        QTest::newRow("group without addresses") << "Solo" << QStringList{};
    }

    void mailToEachKindOfNode()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, recipients);
        // With this setting the command opens a message document, which the Documents fake writes
        // to the journal along with the type.
        UserDefaults::standardUserDefaults()->setIntegerForKey(1, QStringLiteral("MailActionIndex"));
        select(row == "all" ? groups()->ABNode() : node(row));
        // Emptied first, so that recipients kept from the previous row cannot pass for this row's.
        m_documents.recipients.clear();
        groups()->sendMailTo(groups()->sendMailToGroupMenu()->actions().first());
        QCOMPARE(journal(), QStringList{"Documents.open(CW7Email)"});
        QCOMPARE(m_documents.recipients.toStringList(), recipients);
    }

    void smartGroups()
    {
        groups()->addFilter(QABAddressBookGroupController::SmartFilter);
        groups()->addSmartGroup(nullptr);
        QABSmartListDatasource *editor = groups()->smartList();
        QVERIFY(editor && editor->isVisible());
        editor->setSmartTitle(QStringLiteral("Mailable"));
        // Both rules must hold. Ann and Cid have an address at example.org, and the second rule
        // takes Cid out. Bob passes the second rule but has no address, so Ann alone is left.
        editor->setRules({{4, 0, QStringLiteral("@example.org")}, {0, 3, QStringLiteral("Cid")}}, true);
        saveShot(editor, "GroupActions-smartGroupEditor");
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        const auto smart = std::dynamic_pointer_cast<QCKSmartGroup>(storedGroup(QStringLiteral("Mailable")));
        QVERIFY(smart);
        QCOMPARE(smart->members(), QList<QCKPersonPtr>{m_ann});
        // Bob gets an address while the group is left alone: its members are worked out from the
        // rules, so he appears at the next call without any edit.
        m_bob->setValueForProperty(QVariant::fromValue([] {
                                       QCKMultiValue m;
                                       m.addValue(QStringLiteral("bob@example.org"), kABEmailHomeLabel);
                                       return m;
                                   }()),
                                   kABEmailProperty);
        QCOMPARE(smart->members(), (QList<QCKPersonPtr>{m_ann, m_bob}));

        // Edited: loaded back as rules; a cancel changes nothing.
        select(groups()->findNodeForUid(smart->uniqueId()));
        groups()->editGroup(nullptr);
        // Fetched again after each editGroup() instead of relying on the pointer from an earlier
        // sheet.
        editor = groups()->smartList();
        QVERIFY(editor->showsRules());
        QCOMPARE(editor->rules().size(), 2);
        QCOMPARE(editor->rules().at(1).value, QStringLiteral("Cid"));
        editor->setRules({{1, 1, QStringLiteral("Roe")}}, true);
        editor->reject();
        QCOMPARE(smart->members(), (QList<QCKPersonPtr>{m_ann, m_bob}));
        groups()->editGroup(nullptr);
        editor = groups()->smartList();
        editor->setRules({{1, 1, QStringLiteral("Roe")}}, true);
        editor->setSmartTitle(QStringLiteral("Roes"));
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        QCOMPARE(smart->members(), QList<QCKPersonPtr>{m_bob});
        QCOMPARE(smart->valueForProperty(kABGroupNameProperty).toString(), QStringLiteral("Roes"));

        // An element the editor cannot show keeps its rule; only the name changes.
        const QCKSearchElementPtr labelled =
            QCKPerson::searchElementForProperty(kABEmailProperty, kABEmailHomeLabel, QString(), QStringLiteral("bob"),
                                                QCKSearchComparison::ContainsSubString);
        smart->setSearchElement(labelled);
        groups()->editGroup(nullptr);
        editor = groups()->smartList();
        QVERIFY(!editor->showsRules());
        QVERIFY(!editor->keptNotice()->isHidden());
        editor->setSmartTitle(QStringLiteral("Home mail"));
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        QCOMPARE(smart->searchElement(), labelled);
        QCOMPARE(smart->valueForProperty(kABGroupNameProperty).toString(), QStringLiteral("Home mail"));
        groups()->removeFilter(QABAddressBookGroupController::SmartFilter);
        QCKAddressBook::sharedAddressBook()->removeRecord(smart);
        // Bob goes back to having no address, as the other tests assume.
        m_bob->removeValueForProperty(kABEmailProperty);
    }

    void enterpriseGroupFromTheMenu()
    {
        select(node(QStringLiteral("Solo")));
        // Sets the Alt and Shift state first, so the last check shows that the command puts the
        // button back to AddGroup although no key release was reported.
        groups()->alternateKeyPressed(Qt::AltModifier | Qt::ShiftModifier);
        groups()->addEnterpriseGroup(nullptr);
        QCOMPARE(journal(), QStringList{"Enterprise.newEnterpriseGroup()"});
        QCOMPARE(groups()->addButtonState(), QABAddressBookGroupController::AddButtonState::AddGroup);
    }

    // Each row edits one field of one person: the field, the label to choose, the text, whether
    // its box is ticked, and the property read back. Expected values are "label=value" joined by
    // commas. An address is written as city, country code and street with bars between and
    // trailing bars dropped, and a star marks the primary one.
    void massEdit_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("label"); // the pop-up's label
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected"); // the person's value after, as text

        // A field's box decides whether it is applied: "Zed" is typed, but with the box off the
        // name stays "Lee".
        QTest::newRow("box off") << "last" << "" << "Zed" << false << kABLastNameProperty << "Lee";
        QTest::newRow("trimmed text") << "last" << "" << "  Zed " << true << kABLastNameProperty << "Zed";
        // Empty text removes the last name but leaves the phones alone, as the next row shows.
        QTest::newRow("empty text removes") << "last" << "" << "" << true << kABLastNameProperty << "";
        QTest::newRow("empty phone changes nothing") << "phone" << kABPhoneWorkLabel << "" << true << kABPhoneProperty
                                                     << "Home=1,Mobile=2";
        // The primary phone, Home=1, gets both the new number and the new label; Mobile=2 stays
        // behind it.
        QTest::newRow("primary phone relabelled") << "phone" << kABPhoneWorkLabel << "9" << true << kABPhoneProperty
                                                  << "Work=9,Mobile=2";
        QTest::newRow("e-mail home") << "email" << kABHomeLabel << "h@x.org" << true << kABEmailProperty
                                     << "Home=h@x.org";
        QTest::newRow("e-mail other") << "email" << kABOtherLabel << "o@x.org" << true << kABEmailProperty
                                      << "Other=o@x.org";
        // There is no work address yet, so one is added and made primary while the home one stays.
        // "Lyon||Rue" has an empty country code between city and street; "Paris|fr" has lost its
        // trailing bar.
        QTest::newRow("work address added as primary") << "address" << kABWorkLabel << "Paris" << true << kABAddressProperty
                                                       << "Home=Lyon||Rue,*Work=Paris|fr";
        // The label matches the existing entry, so the whole address is replaced: the old street
        // "Rue" does not survive in "Paris|fr".
        QTest::newRow("home address replaced") << "address" << kABHomeLabel << "Paris" << true << kABAddressProperty
                                               << "*Home=Paris|fr";
    }

    void massEdit()
    {
        QFETCH(QString, row);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(bool, on);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        const QCKPersonPtr p = m_cid;
        p->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty);
        p->removeValueForProperty(kABEmailProperty);
        QCKMultiValue phones;
        phones.addValue(QStringLiteral("1"), kABPhoneHomeLabel);
        phones.addValue(QStringLiteral("2"), kABPhoneMobileLabel);
        p->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
        QCKMultiValue addresses;
        addresses.addValue(QVariantMap{{kABAddressCityKey, QStringLiteral("Lyon")}, {kABAddressStreetKey, QStringLiteral("Rue")}},
                           kABAddressHomeLabel);
        p->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("fr"), QStringLiteral("DefaultAddressCountryCode"));
        // Despite the name, true means that the question is no longer asked, so editManyContact()
        // opens the edit panel at once. massEditCategoryAndConfirmation() covers the other value.
        UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("AskBeforeMultipleEdit"));
        contacts()->updateDisplayViewWithItem(groups()->ABNode());
        contacts()->selectContacts({p});
        contacts()->editManyContact(nullptr);
        QABEditGroupPanel *panel = groups()->editGroupPanel();
        QVERIFY(panel->isVisible());
        // The panel starts with the default country and with no city, although the person has one
        // in Lyon. The "fr" in the expected addresses comes from this preset.
        QCOMPARE(panel->editGroupAddressCountryPopupButton->currentData().toString(), QStringLiteral("fr"));
        QVERIFY(panel->editGroupAddressCityTextField->currentText().isEmpty());
        QComboBox *field = row == "last" ? panel->editGroupLastNameTextField
                         : row == "phone" ? panel->editGroupPhoneTextField
                         : row == "email" ? panel->editGroupEmailTextField
                                          : panel->editGroupAddressCityTextField;
        QComboBox *popUp = row == "phone" ? panel->editGroupPhonePopupButton
                         : row == "email" ? panel->editGroupEmailPopupButton
                                          : panel->editGroupAddressPopupButton;
        QCheckBox *box = row == "last" ? panel->editGroupLastNameButton
                       : row == "phone" ? panel->editGroupPhoneButton
                       : row == "email" ? panel->editGroupEmailButton
                                        : panel->editGroupAddressButton;
        if (!label.isEmpty())
            popUp->setCurrentIndex(popUp->findData(label));
        field->setEditText(text);
        // Set after the text, so that the row's value stands whatever the edit did to the box.
        box->setChecked(on);
        if (QTest::currentDataTag() == QByteArray("primary phone relabelled"))
            saveShot(panel, "GroupActions-massEdit");
        QTest::mouseClick(panel->editGroupOKButton, Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        const QVariant value = p->valueForProperty(property);
        QString got;
        // canConvert() alone would also accept a type that merely converts; comparing the type id
        // makes sure that the variant really holds a QCKMultiValue.
        if (value.canConvert<QCKMultiValue>() && value.typeId() == qMetaTypeId<QCKMultiValue>()) {
            const QCKMultiValue m = value.value<QCKMultiValue>();
            QStringList entries;
            for (int i = 0; i < m.count(); ++i) {
                const QVariant v = m.valueAtIndex(i);
                QString shown = v.toString();
                if (v.typeId() == QMetaType::QVariantMap) {
                    const QVariantMap a = v.toMap();
                    shown = (QStringList{a.value(kABAddressCityKey).toString(), a.value(kABAddressCountryCodeKey).toString(),
                                         a.value(kABAddressStreetKey).toString()})
                                .join(u'|');
                    while (shown.endsWith(u'|'))
                        shown.chop(1);
                    // The star belongs in front of the label, which is only added below. A control
                    // character that occurs in none of the test texts marks the spot, and the
                    // replacements turn "Work=\x01Paris" into "*Work=Paris".
                    if (m.identifierAtIndex(i) == m.primaryIdentifier())
                        shown.prepend(u'\x01');
                }
                entries.append(m.labelAtIndex(i) + u'=' + shown);
            }
            got = entries.join(u',');
            got.replace(QStringLiteral("Work=\x01"), QStringLiteral("*Work="));
            got.replace(QStringLiteral("Home=\x01"), QStringLiteral("*Home="));
        } else {
            got = value.toString();
        }
        QCOMPARE(got, expected);
        // Cid ends without phones, addresses or e-mail, so the address from initTestCase() is gone
        // for later tests. The mail and smart group tests that need it are declared earlier and
        // have run by then.
        for (const QString &property : {kABPhoneProperty, kABAddressProperty, kABEmailProperty})
            p->removeValueForProperty(property);
        p->setValueForProperty(QStringLiteral("Poe"), kABLastNameProperty);
    }

    // A mass edit a stop left unfinished (its record in the data folder): the next start applies it
    // again, every row, and its category; once the book holding it is saved, the record goes.
    void unfinishedMassEditIsAppliedAgain()
    {
        UnfinishedMassEdits::Entry entry;
        entry.edit.lastName = {true, QStringLiteral("Zed")};
        entry.edit.phone = {true, QStringLiteral("42")};
        entry.edit.phoneLabel = kABPhoneWorkLabel;
        entry.edit.addressOn = true;
        entry.edit.addressLabel = kABWorkLabel;
        entry.edit.city = QStringLiteral("Paris");
        entry.edit.countryCode = QStringLiteral("fr");
        // The second id belongs to nobody in the book. It must be passed over without stopping the
        // edit for Cid, and must not get a category link either.
        entry.personIds = {m_cid->uniqueId(), QStringLiteral("gone:ABPerson")};
        entry.categoryOn = true;
        entry.categoryKey = QStringLiteral("red");
        UnfinishedMassEdits record;
        QVERIFY(record.add(entry));
        QVERIFY(QFileInfo::exists(UnfinishedMassEdits::path()));

        // The edit itself is done when this returns, so the values are checked directly. The
        // record's file goes only after the save, which runs on another thread, so that check has
        // to be repeated until it holds.
        groups()->finishUnfinishedMassEdits();
        QCOMPARE(m_cid->valueForProperty(kABLastNameProperty).toString(), QStringLiteral("Zed"));
        const QCKMultiValue phones = m_cid->valueForProperty(kABPhoneProperty).value<QCKMultiValue>();
        QCOMPARE(phones.count(), 1);
        QCOMPARE(phones.valueAtIndex(0).toString(), QStringLiteral("42"));
        QCOMPARE(phones.labelAtIndex(0), kABPhoneWorkLabel);
        const QCKMultiValue addresses = m_cid->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
        QCOMPARE(addresses.count(), 1);
        QCOMPARE(addresses.labelAtIndex(0), kABWorkLabel);
        // Only the city and country code are stored; the address fields left empty in the edit add
        // no keys.
        QCOMPARE(addresses.valueAtIndex(0).toMap(),
                 (QVariantMap{{kABAddressCityKey, QStringLiteral("Paris")}, {kABAddressCountryCodeKey, QStringLiteral("fr")}}));
        QCOMPARE(m_categories.links.value(m_cid->uniqueId()), QStringLiteral("red"));
        QVERIFY(!m_categories.links.contains(QStringLiteral("gone:ABPerson")));
        QTRY_VERIFY(!QFileInfo::exists(UnfinishedMassEdits::path()));

        for (const QString &property : {kABPhoneProperty, kABAddressProperty})
            m_cid->removeValueForProperty(property);
        m_cid->setValueForProperty(QStringLiteral("Poe"), kABLastNameProperty);
        m_categories.links.remove(m_cid->uniqueId());
    }

    void massEditCategoryAndConfirmation()
    {
        // With false stored the confirmation comes first, and the edit panel opens only from its
        // button. Ticking the box there stores true.
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("AskBeforeMultipleEdit"));
        contacts()->updateDisplayViewWithItem(groups()->ABNode());
        contacts()->selectContacts({m_ann, m_bob});
        contacts()->editManyContact(nullptr);
        QABMultipleDialogPanel *confirm = contacts()->multipleDialogPanel();
        QVERIFY(confirm->isVisible());
        confirm->dontAskAgainButton->setChecked(true);
        QTest::mouseClick(confirm->openButton, Qt::LeftButton);
        QVERIFY(UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("AskBeforeMultipleEdit")));
        QABEditGroupPanel *panel = groups()->editGroupPanel();
        QVERIFY(panel->isVisible());
        // Ann and Bob have different last names, Lee and Roe, hence two entries.
        QCOMPARE(panel->editGroupLastNameTextField->count(), 2); // completions from the selection
        panel->editGroupLabelPopupButton->setCurrentIndex(panel->editGroupLabelPopupButton->findData(QStringLiteral("red")));
        // setCurrentIndex() does not emit activated, which Qt keeps for a choice by the user. The
        // signal is sent by hand because it is what ticks the category's box.
        emit panel->editGroupLabelPopupButton->activated(panel->editGroupLabelPopupButton->currentIndex());
        QVERIFY(panel->editGroupLabelButton->isChecked());
        QTest::mouseClick(panel->editGroupOKButton, Qt::LeftButton);
        QCOMPARE(m_categories.links.value(m_ann->uniqueId()), QStringLiteral("red"));
        QCOMPARE(m_categories.links.value(m_bob->uniqueId()), QStringLiteral("red"));

        // "No Category" takes it away; the confirmation is not asked again.
        contacts()->editManyContact(nullptr);
        QVERIFY(!confirm->isVisible());
        panel->editGroupLabelPopupButton->setCurrentIndex(0);
        // No activated signal is sent this time, so the box is ticked directly; without it the
        // category would not be applied.
        panel->editGroupLabelButton->setChecked(true);
        QTest::mouseClick(panel->editGroupOKButton, Qt::LeftButton);
        QVERIFY(!m_categories.links.contains(m_ann->uniqueId()));
        QVERIFY(!m_categories.links.contains(m_bob->uniqueId()));
    }
};

CW_TEST_MAIN(tst_GroupActions)
#include "tst_GroupActions.moc"
