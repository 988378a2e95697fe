// The enterprise group editor over the real address book: fields, lists, people, roles, logo.
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillAddressBookKit/QABKContactMultiPhone.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Modules/Enterprise/EGroupLogoView.h"
#include "Modules/Enterprise/EGroupPeopleTables.h"
#include "Modules/Enterprise/EGroupTemplateFile.h"
#include "Modules/Enterprise/QABEGroupCategoryArrayController.h"
#include "Modules/Enterprise/QABEGroupEditionController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the enterprise group editor through its own widgets and slots, then checks the company,
// the member cards and the list files it leaves behind. The usual path is newCompany,
// loadFromGroup, some typing, clicking or moving of people, and saveToGroup, which writes the
// result back to the company. The three people are added once and shared by the tests, so a test
// that changes a person's card puts it back. Several tests count the edited signal, attaching the
// spy after loading or checking that loading did not emit it.
QCKPersonPtr addPerson(const QString &first, const QString &last)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(person);
    return person;
}

// The group is a record in the address book but has no name. The card holds only the
// organization's properties; the name belongs to the group, so a test that needs one sets it on
// groupRef.
QCKOrganizationGroupPtr newCompany(const QVariantMap &card = {})
{
    auto company = std::make_shared<QCKOrganizationGroup>();
    QCKGroupPtr group = QCKGroup::create();
    QCKAddressBook::sharedAddressBook()->addRecord(group);
    company->setGroupRef(group);
    (void)company->orgContactFromDictionary(card);
    return company;
}

// Keeps the order of the list, so comparing the names also checks the sorting. Ann Abbot, Bob Abcd
// and Carl Zed come in the same order by first name and by last name.
QStringList names(const QList<QCKPersonPtr> &persons)
{
    QStringList all;
    for (const QCKPersonPtr &person : persons)
        all.append(person->valueForProperty(kABFirstNameProperty).toString());
    return all;
}

// The buffer writes into the local array through its pointer, so the array holds the encoded
// picture once save returns.
QByteArray pngOf(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A QVERIFY that fails here marks the test as failed but returns only from this helper; the
// calling test goes on.
void shoot(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOTS));
    QVERIFY(widget->grab().toImage().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
}

// The old selection is cleared once and each row is then added with Select, so rows that are not
// adjacent, such as 0 and 2, end up selected together. Clearing inside the loop would keep only
// the last one.
void selectRows(QTableView *table, const QList<int> &rows)
{
    table->clearSelection();
    for (const int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Stands in for the contact windows, told which cards to show again.
class FakeContactWindows : public QObject, public ContactWindowRefresh
{
    Q_OBJECT

public:
    // Unique ids in the order the editor asked for a reload; it stays empty when no refresh was
    // requested.
    QStringList reloaded;
    void editInSeparateWindowWithContact(const QCKPersonPtr &) override {}
    void reloadWebViewForContact(const QCKPersonPtr &person) override { reloaded.append(person->uniqueId()); }
    void reloadContactLabel(const QCKPersonPtr &) override {}
};

} // namespace

class TestQABEGroupEditionController : public QObject
{
    Q_OBJECT

    QList<QCKPersonPtr> m_people; // Ann Abbot, Bob Abcd, Carl Zed

private slots:
    // Runs once before the tests. These are the only contacts added, and several tests count on
    // finding exactly three of them in this order.
    void initTestCase()
    {
        m_people = {addPerson(QStringLiteral("Ann"), QStringLiteral("Abbot")),
                    addPerson(QStringLiteral("Bob"), QStringLiteral("Abcd")),
                    addPerson(QStringLiteral("Carl"), QStringLiteral("Zed"))};
    }

    // Runs before each test. The editor writes these list files, so without the removal a category
    // such as "Aerospace" would still be offered in the next test. Removing a file that is not
    // there does no harm.
    void init()
    {
        QFile::remove(EGroupTemplateFile::userPath(QStringLiteral("categoryTemplates.plist")));
        QFile::remove(EGroupTemplateFile::userPath(QStringLiteral("industryTemplates.plist")));
    }

    // The stored column is what the property holds after the save; an invalid QVariant means the
    // property was removed.
    void fields_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("subheading");
        // An emptied name is the exception among the empty fields: the substitute text is stored,
        // not just shown.
        QTest::newRow("empty name") << kABGroupNameProperty << QString() << QVariant(QStringLiteral("No Organization Name"))
                                    << "No Organization Name" << "Old Division";
        QTest::newRow("name") << kABGroupNameProperty << "Initech" << QVariant(QStringLiteral("Initech")) << "Initech"
                              << "Old Division";
        // Here the substitute is only shown. The subheading says "No Department" while the save
        // removes the division from the card.
        QTest::newRow("empty division") << kQCKDivisionProperty << QString() << QVariant() << "Old Name" << "No Department";
        QTest::newRow("division") << kQCKDivisionProperty << "Sales" << QVariant(QStringLiteral("Sales")) << "Old Name"
                                  << "Sales";
        // The heading follows the name and the subheading the division, so a change to any other
        // field leaves both at their old text.
        QTest::newRow("VAT number") << kQCKVATNumberProperty << "FR12" << QVariant(QStringLiteral("FR12")) << "Old Name"
                                    << "Old Division";
        QTest::newRow("empty stock") << kQCKStockProperty << QString() << QVariant() << "Old Name" << "Old Division";
    }

    // A field typed, the heading and title follow, and the save stores or removes the value.
    void fields()
    {
        QFETCH(QString, property);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, heading);
        QFETCH(QString, subheading);
        QCKOrganizationGroupPtr company = newCompany({{kQCKDivisionProperty, QStringLiteral("Old Division")},
                                                       {kQCKStockProperty, QStringLiteral("ITC")},
                                                       {kQCKVATNumberProperty, QStringLiteral("old")}});
        company->groupRef()->setValueForProperty(QStringLiteral("Old Name"), kABGroupNameProperty);
        QABEGroupEditionController editor;
        // Both spies are attached before loading, so the count of zero below proves that filling
        // in the fields is not taken for an edit.
        QSignalSpy edited(&editor, &QABEGroupEditionController::edited);
        QSignalSpy title(&editor, &QABEGroupEditionController::titleChanged);
        editor.loadFromGroup(company);
        QCOMPARE(edited.count(), 0);
        // The name is a property of the group and the others belong to its card, so the name has a
        // field of its own. The stored value is looked up with the same split after the save.
        QLineEdit *field = property == kABGroupNameProperty ? editor.groupNameTextField() : editor.fieldForProperty(property);
        // With everything selected, typing replaces the old text and one Delete empties the field.
        // Without it "Initech" would be added to "Old Name".
        field->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, typed);
        QCOMPARE(editor.mainTextField()->text(), heading);
        QCOMPARE(editor.subTextField()->text(), subheading);
        // Takes the newest title sent since before loading. Rows that leave the name alone
        // therefore still find "Old Name" here.
        QCOMPARE(title.last().first().toString(), heading);
        QVERIFY(edited.count() > 0);
        QVERIFY(editor.saveToGroup(company));
        const QVariant value = property == kABGroupNameProperty ? company->groupRef()->valueForProperty(property)
                                                                : company->orgContact()->valueForProperty(property);
        QCOMPARE(value, stored);
    }

    // A group without a name gets the substitute in the editable field as well as in the window
    // title. A missing division is replaced in the subheading.
    void groupWithoutNameShowsNoOrganizationName()
    {
        QABEGroupEditionController editor;
        editor.loadFromGroup(newCompany());
        QCOMPARE(editor.groupNameTextField()->text(), QStringLiteral("No Organization Name"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("No Organization Name"));
        QCOMPARE(editor.subTextField()->text(), QStringLiteral("No Department"));
    }

    // The group's category joins the pop-up without writing the file; the list panel names new
    // entries, refuses a rename onto another title and writes the file when it closes.
    void categoryList()
    {
        const QString file = EGroupTemplateFile::userPath(QStringLiteral("categoryTemplates.plist"));
        QABEGroupEditionController editor;
        editor.loadFromGroup(newCompany({{kQCKCategoryProperty, QStringLiteral("Zeta Partners")}}));
        QCOMPARE(editor.groupCategoryPopUpButton()->currentText(), QStringLiteral("Zeta Partners"));
        QVERIFY(!QFile::exists(file));

        QABEGroupCategoryArrayController *list = editor.categoryArrayController();
        editor.openCategoryListPanel();
        // Both entries are added without a title. The first becomes "New Category"; the second
        // finds that taken and gets "#1". New entries go to the end, which is why the check looks
        // at the last two titles.
        list->addObject({});
        list->addObject({});
        const QStringList titles = list->titles();
        QCOMPARE(titles.mid(titles.size() - 2), QStringList({"New Category", "New Category #1"}));
        // "Customer" is already in the list, so setData returns false and the row can still be
        // renamed. "Reseller" is free and is accepted for the same row.
        QVERIFY(!list->setData(list->index(int(titles.size()) - 1), QStringLiteral("Customer")));
        QVERIFY(list->setData(list->index(int(titles.size()) - 1), QStringLiteral("Reseller")));
        shoot(editor.editListCategoryPanel(), QStringLiteral("enterprise-category-list"));
        // Closing the panel is what writes the file, so it can be read only after this line.
        editor.closeCategoryListPanel();
        const Expected<QVariantList> written = PropertyList::readArray(file);
        QVERIFY(written);
        QCOMPARE(written.value().last().toString(), QStringLiteral("Reseller"));
        // The group's own category had joined the pop-up only, but it is part of the list by now
        // and is written with the rest.
        QVERIFY(written.value().contains(QStringLiteral("Zeta Partners")));
        // Adding and renaming entries must not move the pop-up away from the category of the
        // loaded group.
        QCOMPARE(editor.groupCategoryPopUpButton()->currentText(), QStringLiteral("Zeta Partners"));
    }

    // "Custom..." adds the typed name, writes the file at once and shows it, without an edit.
    void customCategory()
    {
        QABEGroupEditionController editor;
        editor.loadFromGroup(newCompany());
        QSignalSpy edited(&editor, &QABEGroupEditionController::edited);
        editor.addCustomCategoryActivated();
        QVERIFY(editor.categoryPanel()->isVisible());
        // The OK button stays disabled while there is no name to add, and typing enables it.
        QVERIFY(!editor.categoryValidButton()->isEnabled());
        QTest::keyClicks(editor.categoryTextField(), QStringLiteral("Aerospace"));
        QVERIFY(editor.categoryValidButton()->isEnabled());
        editor.categoryValidButton()->click();
        QVERIFY(!editor.categoryPanel()->isVisible());
        QCOMPARE(editor.groupCategoryPopUpButton()->currentText(), QStringLiteral("Aerospace"));
        const Expected<QVariantList> written =
            PropertyList::readArray(EGroupTemplateFile::userPath(QStringLiteral("categoryTemplates.plist")));
        QVERIFY(written);
        QVERIFY(written.value().contains(QStringLiteral("Aerospace")));
        QCOMPARE(edited.count(), 0);
    }

    // A list file with the wrong content is renamed and the usual titles are used in its place, so
    // nothing the user had is deleted.
    void unreadableListFileIsSetAside()
    {
        const QString file = EGroupTemplateFile::userPath(QStringLiteral("categoryTemplates.plist"));
        QDir().mkpath(Paths::dataFolder());
        // This is a valid property list, but a dictionary where an array is expected, so parsing
        // alone would not reveal the problem.
        QVERIFY(PropertyList::writeFile(file, QVariantMap{{QStringLiteral("not"), QStringLiteral("a list")}}));
        const QStringList read = EGroupTemplateFile::read(QStringLiteral("categoryTemplates.plist"));
        // The second read finds no file, because the first one moved it away, and must give the
        // same titles. It must not set anything aside again either: one renamed copy is expected
        // below.
        QCOMPARE(read, EGroupTemplateFile::read(QStringLiteral("categoryTemplates.plist")));
        QVERIFY(read.contains(QStringLiteral("Customer")));
        QVERIFY(!QFile::exists(file));
        const QStringList aside = QDir(Paths::dataFolder()).entryList({QStringLiteral("categoryTemplates.plist.unreadable-*")});
        QCOMPARE(aside.size(), 1);
    }

    // Typing on narrows the previous result; deleting back searches every contact again.
    void search()
    {
        QABEGroupEditionController editor;
        editor.loadFromGroup(newCompany());
        // "ab" is found in Abbot and Abcd. "abc" is found only in Abcd, so Bob alone is left.
        editor.searchInPanelActivated(QStringLiteral("ab"));
        QCOMPARE(names(editor.availableContacts()), QStringList({"Ann", "Bob"}));
        editor.searchInPanelActivated(QStringLiteral("abc"));
        QCOMPARE(names(editor.availableContacts()), QStringList({"Bob"}));
        // "a" is shorter than the previous text. Searching only the previous result would give
        // Bob; getting all three, with Carl matched by his first name, shows that the search
        // started over.
        editor.searchInPanelActivated(QStringLiteral("a"));
        QCOMPARE(names(editor.availableContacts()), QStringList({"Ann", "Bob", "Carl"}));
        editor.searchInPanelActivated(QString());
        QCOMPARE(names(editor.availableContacts()), QStringList({"Ann", "Bob", "Carl"}));
    }

    void moves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("double click") << "double click";
        QTest::newRow("drag") << "drag";
    }

    // People move to the related table and back; the moved ones end selected there.
    void moves()
    {
        QFETCH(QString, how);
        QABEGroupEditionController editor;
        editor.loadFromGroup(newCompany());
        QSignalSpy edited(&editor, &QABEGroupEditionController::edited);
        EGroupPeopleTableView *left = editor.eGroupPeopleAllContactsTableView();
        EGroupPeopleTableView *right = editor.eGroupPeopleRelatedPeopleTableView();
        // Does the same move in one of three ways. The button depends on the side the people
        // leave: Add for the left table, Remove for the right one. A double click acts on one row,
        // so only the first of the rows is used.
        auto move = [&](EGroupPeopleTableView *from, EGroupPeopleTableView *to, const QList<int> &rows) {
            selectRows(from, rows);
            if (how == QLatin1String("button")) {
                (from == left ? editor.eGroupPeopleAddContactButton() : editor.eGroupPeopleRemoveContactButton())->click();
            } else if (how == QLatin1String("double click")) {
                emit from->doubleClicked(from->model()->index(rows.first(), 0));
            } else {
                // The caller owns the returned data, so the unique_ptr deletes it after the drop.
                std::unique_ptr<QMimeData> data(editor.tableViewWriteRows(from, rows));
                // Dropping people on the table they came from is refused, and the refusal must not
                // count as an edit below.
                QVERIFY(!editor.tableViewValidateDrop(from, data.get(), from));
                QVERIFY(editor.tableViewAcceptDrop(to, data.get(), from));
            }
        };
        QVERIFY(!editor.eGroupPeopleAddContactButton()->isEnabled());
        // The left table lists Ann, Bob and Carl, so rows 0 and 2 take Ann and Carl and skip Bob.
        // A double click can move only Ann.
        move(left, right, how == QLatin1String("double click") ? QList<int>{0} : QList<int>{0, 2});
        const QStringList related = how == QLatin1String("double click") ? QStringList{"Ann"} : QStringList{"Ann", "Carl"};
        QCOMPARE(names(editor.relatedContacts()), related);
        // The moved people are the selection in their new table and nothing stays selected in the
        // old one. That selection is what enables the Remove button.
        QCOMPARE(right->selectedRows().size(), related.size());
        QVERIFY(left->selectedRows().isEmpty());
        QVERIFY(editor.eGroupPeopleRemoveContactButton()->isEnabled());
        // Row 0 is Ann in each case. Carl stays related after a button or drag move, and nobody
        // does after a double click.
        move(right, left, {0});
        QCOMPARE(names(editor.relatedContacts()), related.mid(1));
        // Ann returns to her sorted place at the top instead of being added after the others, and
        // the selection follows her there.
        QCOMPARE(names(editor.availableContacts()).first(), QStringLiteral("Ann"));
        QCOMPARE(left->selectedRows(), QList<int>{0});
        // One edit for each move, however many people it takes: moving Ann and Carl together
        // counts once, and moving Ann back is the second.
        QCOMPARE(edited.count(), 2);
    }

    // Delete in either table removes the selected related people, with their roles.
    void deleteKeyRemovesRelatedPeople()
    {
        QCKOrganizationGroupPtr company = newCompany();
        company->groupRef()->addMember(m_people[1]);
        company->setRoleLabelForMember(kQCKSalesRoleLabel, m_people[1]);
        QABEGroupEditionController editor;
        editor.loadFromGroup(company);
        QCOMPARE(editor.roleOf(m_people[1]), kQCKSalesRoleLabel);
        selectRows(editor.eGroupPeopleRelatedPeopleTableView(), {0});
        // The key goes to the left table while the selection is in the right one, so Delete acts
        // on the selected related people whichever table has the focus.
        QTest::keyClick(editor.eGroupPeopleAllContactsTableView(), Qt::Key_Delete);
        QVERIFY(editor.relatedContacts().isEmpty());
        QVERIFY(editor.roleOf(m_people[1]).isEmpty());
        // The removed person is offered again: with Bob back, all three contacts are available.
        QCOMPARE(editor.availableContacts().size(), 3);
    }

    // "None" removes a role, the same role again changes nothing, a custom role is offered
    // afterwards; the save gives the group exactly the related people and their roles.
    void rolesAndSave()
    {
        QCKOrganizationGroupPtr company = newCompany();
        company->groupRef()->addMember(m_people[0]);
        company->groupRef()->addMember(m_people[2]);
        company->setRoleLabelForMember(kQCKSalesRoleLabel, m_people[0]);
        company->setRoleLabelForMember(kQCKITRoleLabel, m_people[2]);
        QABEGroupEditionController editor;
        editor.loadFromGroup(company);
        QSignalSpy edited(&editor, &QABEGroupEditionController::edited);
        // "None" comes first, so menu index 0 means no role, which the checks below rely on.
        const QStringList titles = editor.roleMenuTitles();
        QCOMPARE(titles.first(), QStringLiteral("None"));
        QCOMPARE(titles.last(), QStringLiteral("Custom..."));

        // The menu index is the first argument and the table row the second. Row 0 is Ann and row
        // 1 is Carl. Passing Ann's current index back must not emit an edit.
        editor.tableViewSetRoleIndexForRow(editor.roleMenuIndexForRow(0), 0); // the same role
        QCOMPARE(edited.count(), 0);
        editor.tableViewSetRoleIndexForRow(0, 1); // "None" for Carl
        QVERIFY(editor.roleOf(m_people[2]).isEmpty());
        QCOMPARE(editor.roleMenuIndexForRow(1), 0);
        QCOMPARE(edited.count(), 1);

        // A custom role needs a selected person before OK can be pressed.
        editor.eGroupPeopleRelatedPeopleTableView()->clearSelection();
        editor.changeContactRole();
        QTest::keyClicks(editor.roleTextField(), QStringLiteral("Founder"));
        QVERIFY(!editor.roleValidButton()->isEnabled());
        // The typed text alone did not enable the button. Selecting Carl while the panel is open
        // does, so the state is updated on a change of selection as well.
        selectRows(editor.eGroupPeopleRelatedPeopleTableView(), {1});
        QVERIFY(editor.roleValidButton()->isEnabled());
        editor.eGroupRoleCustomizationOK();
        QCOMPARE(editor.roleOf(m_people[2]), QStringLiteral("Founder"));
        QVERIFY(editor.roleMenuTitles().contains(QStringLiteral("Founder")));

        // Ann and Carl are already related, which leaves Bob as the only available contact, at row
        // 0.
        selectRows(editor.eGroupPeopleAllContactsTableView(), {0}); // Bob joins without a role
        editor.panelAddContactActivated();
        QVERIFY(editor.saveToGroup(company));
        // Bob joined last but is listed between the others, so the order here is not the order of
        // joining.
        QCOMPARE(names(company->groupRef()->members()), QStringList({"Ann", "Bob", "Carl"}));
        QCOMPARE(company->roleLabelForMember(m_people[0]), kQCKSalesRoleLabel);
        QVERIFY(company->roleLabelForMember(m_people[1]).isEmpty());
        QCOMPARE(company->roleLabelForMember(m_people[2]), QStringLiteral("Founder"));
        // Only people with a role have an entry among the related names: Ann and Carl make two,
        // while Bob is a member without one.
        QCOMPARE(company->groupRef()->valueForProperty(kABRelatedNamesProperty).value<QCKMultiValue>().count(), 2);
    }

    void memberCardsRefreshed_data()
    {
        QTest::addColumn<bool>("addValues");
        QTest::newRow("AddEnterpriseValues on") << true;
        QTest::newRow("AddEnterpriseValues off") << false;
    }

    // With AddEnterpriseValues on, the save copies the company name to the member's card and asks
    // the contact windows to show that card again. With it off neither happens, although
    // AddEnterpriseName is on in both rows.
    void memberCardsRefreshed()
    {
        QFETCH(bool, addValues);
        FakeContactWindows windows;
        // The editor reaches the contact windows through the registry, so the fake has to be
        // registered before the save.
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowRefresh>(ClassName::QABContactWindowController, &windows);
        UserDefaults::standardUserDefaults()->setBoolForKey(addValues, QStringLiteral("AddEnterpriseValues"));
        UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("AddEnterpriseName"));
        QCKOrganizationGroupPtr company = newCompany();
        company->groupRef()->addMember(m_people[1]);
        QABEGroupEditionController editor;
        editor.loadFromGroup(company);
        editor.groupNameTextField()->setText(QStringLiteral("Globex"));
        QVERIFY(editor.saveToGroup(company));
        QCOMPARE(windows.reloaded, addValues ? QStringList{m_people[1]->uniqueId()} : QStringList());
        // Compares two booleans, so one line covers both rows: the organization is "Globex"
        // exactly when the values are added.
        QCOMPARE(m_people[1]->valueForProperty(kABOrganizationProperty).toString() == QLatin1String("Globex"), addValues);
        // Undoes what outlives the test: the registry entry for an object on the stack, the user
        // default, and the organization on Bob's shared card.
        ClassRegistry::unregisterClass(ClassName::QABContactWindowController);
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("AddEnterpriseValues"));
        m_people[1]->removeValueForProperty(kABOrganizationProperty);
    }

    // The PDF row starts with a real PDF header but is refused like the junk, so a known file type
    // is not enough; the data has to load as a picture.
    void logo_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("taken");
        QImage image(24, 16, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 60));
        QTest::newRow("PNG") << pngOf(image) << true;
        QTest::newRow("junk") << QByteArray("not a picture at all") << false;
        QTest::newRow("PDF") << QByteArray("%PDF-1.4\n%junk\n") << false;
    }

    // A picture is stored as PNG and reads back equal; anything else is refused with a message.
    void logo()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, taken);
        QCKOrganizationGroupPtr company = newCompany();
        QABEGroupEditionController editor;
        editor.loadFromGroup(company);
        QCOMPARE(editor.takeLogoData(data), taken);
        // The message is looked up as a child of the editor's view after takeLogoData has
        // returned, so it must be shown without waiting for an answer. A modal exec would hold the
        // test here.
        auto *message = editor.editionView()->findChild<QMessageBox *>();
        QCOMPARE(message != nullptr, !taken);
        if (message)
            message->close();
        // A refused picture must not block the save, which has to succeed in all three rows.
        QVERIFY(editor.saveToGroup(company));
        if (taken) {
            // Compares pixels, since the stored PNG need not match the given data byte for byte.
            // Both images are brought to one format first because decoding may choose another one
            // than ARGB32.
            QCOMPARE(QImage::fromData(company->imageData()).convertToFormat(QImage::Format_ARGB32),
                     QImage::fromData(data).convertToFormat(QImage::Format_ARGB32));
            QVERIFY(editor.groupLogoImageView()->removeButton()->isEnabled());
            // Removing the logo takes effect on the company with the next save, hence the second
            // call.
            editor.removePhotoActivated();
            QVERIFY(editor.saveToGroup(company));
        }
        // Holds for every row: a refused picture was never stored, and an accepted one has been
        // removed and saved again.
        QVERIFY(company->imageData().isEmpty());
    }

    // The buttons of the navigation bar and the pages of the tab view share their indexes, so
    // button 2 must bring up page 2, the one with the people.
    void peoplePageScreenshot()
    {
        QCKOrganizationGroupPtr company = newCompany({{kQCKCategoryProperty, QStringLiteral("Customer")}});
        company->groupRef()->addMember(m_people[0]);
        company->setRoleLabelForMember(kQCKExecutiveRoleLabel, m_people[0]);
        QABEGroupEditionController editor;
        editor.loadFromGroup(company);
        // A fixed size set before the grab keeps the picture from depending on the layout's own
        // size.
        editor.editionView()->resize(640, 420);
        editor.navigBar()->buttonAtIndex(2)->click();
        QCOMPARE(editor.groupEditionTabView()->currentIndex(), 2);
        shoot(editor.editionView(), QStringLiteral("enterprise-editor-people"));
    }
};

CW_TEST_MAIN(TestQABEGroupEditionController)
#include "tst_QABEGroupEditionController.moc"
