// The contact table's cells: type icons with category dots, text colours, ratings by click and
// key, double clicks, row sizes, and the user's own card.
#include "ContactModeFakes.h"
#include "Platform/Gui/RowHeight.h"
#include "TestMain.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Modules/Enterprise/QABeGroupCompareLocalizedRoleLabels.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"
#include "Plugins/AddressBook/Views/QABContactTableModel.h"

#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

namespace {

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABContactTableView *table()
{
    return contacts()->contactTableView();
}

// Position in the model's fixed identifier list, or -1 for an identifier the list does not hold.
int column(const QString &identifier)
{
    return int(QABContactTableModel::columnIdentifiers().indexOf(identifier));
}

// Looked up again at each call, because sorting, searching and rating move rows. A person the
// search has filtered out gives -1.
int rowOf(const QCKPersonPtr &person)
{
    return int(contacts()->displayedContacts().indexOf(person));
}

// The index is good only for the present order of rows, so the tests ask for a new one after each
// step that may reorder or reload the table.
QModelIndex cell(const QCKPersonPtr &person, const QString &identifier)
{
    return table()->model()->index(rowOf(person), column(identifier));
}

// Gives the person its names and kind before adding it, so the address book receives a complete
// record. The flags are set as a whole, which loses nothing on a person just created.
QCKPersonPtr addPerson(const QString &first, const QString &last, bool company = false)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    if (company)
        person->setValueForProperty(kABShowAsCompany, kABPersonFlags);
    QCKAddressBook::sharedAddressBook()->addRecord(person);
    return person;
}

// Allows each channel to differ by 8, so blended or rounded pixels still match: (247, 8, 0) counts
// as red, (246, 0, 0) does not. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

// The first and last rows of `shot` that hold ink (anything but the colour of its right edge).
std::pair<int, int> inkRows(const QImage &shot)
{
    // The background is sampled at the middle of the right edge, so that pixel must be blank in
    // any cell measured here. If nothing differs from it, both results stay -1, and the callers'
    // check for top > 0 then fails on an empty cell.
    const QColor background = shot.pixelColor(shot.width() - 1, shot.height() / 2);
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!near(shot.pixelColor(x, y), background)) {
                // Only the first inked row sets the top, while each later one moves the bottom on.
                // Both are counted from 0 in the image.
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    }
    return {top, bottom};
}

// Ratings by unique id, as the contact templates keep them.
class FakeRatings : public QObject, public ContactTemplates
{
    Q_OBJECT

public:
    QHash<QString, int> ratings;

    // An id without an entry rates 0, which is how Dee starts out.
    int ratingForContactId(const QString &id) override { return ratings.value(id); }
    void setRatingForContactId(int rating, const QString &id) override { ratings[id] = rating; }
    QStringList allAttributes() override { return {}; }
    QStringList allLocalizedAttributes() override { return {}; }
    QStringList attributesForContactId(const QString &) override { return {}; }
    void setAttributesForContactId(const QStringList &, const QString &) override {}
    void suicideReload() override {}
    PersonComparison ratingComparison() override
    {
        // Captures nothing and finds the ratings through the registry at each comparison, so the
        // fake must be registered for as long as the table may sort by rating. Ratings 1 and 2
        // give -1; equal ratings fall back to the unique id, so that two persons never tie and the
        // order stays definite.
        return [](const QCKPerson &a, const QCKPerson &b) {
            auto *self = ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
            const int byRating = self->ratingForContactId(a.uniqueId()) - self->ratingForContactId(b.uniqueId());
            return byRating ? byRating : a.uniqueId().compare(b.uniqueId());
        };
    }
};

// The enterprise groups by group id; counts its saves.
class FakeEnterpriseStore : public QObject, public EnterpriseGroupStore
{
    Q_OBJECT

public:
    QHash<QString, QCKOrganizationGroupPtr> groups;
    int saves = 0;
    bool failing = false;

    void suicideReload() override {}
    // An unknown group id gives a null pointer.
    QCKOrganizationGroupPtr entGroupWithGroupUid(const QString &uid) override { return groups.value(uid); }
    bool save() override
    {
        // Counted before the result is decided, so a failed save counts as well. The tests that
        // switch failing on therefore compare differences, not totals.
        ++saves;
        return !failing;
    }
    RoleLabelComparison roleLabelComparison() override { return QABeGroupCompareLocalizedRoleLabels; }
};

// Separators become "-", which lets one list comparison check the entries, their order and where
// the separator stands.
QStringList titlesOf(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and they share one controller,
// one address book and these four persons. Some steps carry over: ratingByClick shows the Rating
// column that doubleClicks uses, and ownCard leaves Dee as the own card. Changes to names,
// categories and sorting are put back, because later tests count on them.
class tst_ContactTable : public QObject
{
    Q_OBJECT

    FakeCategories m_categories;
    // The registry is given the addresses of these fakes, so they are members and last as long as
    // the test object.
    FakeRatings m_ratings;
    FakeSourceList m_sources;
    FakeContactWindows m_windows;
    QCKPersonPtr m_ann, m_acme, m_me, m_dee;

    // Reaches the order through header clicks, as a user would: the first click picks the column,
    // and a second one, if needed, turns the order round. Here -1 is ascending. A failing QCOMPARE
    // returns from this helper only, so the calling test still runs on, though it is marked as
    // failed.
    void sortBy(const QString &identifier, int order)
    {
        if (contacts()->sortingProperty() != identifier)
            contacts()->tableViewDidClickTableColumn(identifier);
        if (contacts()->sortingOrder() != order)
            contacts()->tableViewDidClickTableColumn(identifier);
        QCOMPARE(contacts()->sortingOrder(), order);
    }

private slots:
    void initTestCase()
    {
        // The fakes are registered under their interfaces before applicationIsStarting(), so the
        // controller can find them from its start.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeRatings, ContactTemplates>(ClassName::QABContactTemplateController, &m_ratings);
        ClassRegistry::registerObject<FakeSourceList, SourceList>(ClassName::QABContactPluginController, &m_sources);
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowOpener>(ClassName::QABContactWindowController,
                                                                               &m_windows);
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        m_ann = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"));
        m_acme = addPerson(QStringLiteral("Acme"), QStringLiteral("Corp"), true);
        // Cid is both a company and the own card, so typeIcons can show that the own card's image
        // wins, and ownCard that the company image returns once somebody else is "me".
        m_me = addPerson(QStringLiteral("Cid"), QStringLiteral("Poe"), true);
        m_dee = addPerson(QStringLiteral("Dee"), QStringLiteral("Ray"));
        QVERIFY(QCKAddressBook::sharedAddressBook()->setMe(m_me));
        m_categories.names = {{QStringLiteral("red"), QStringLiteral("Red")}, {QStringLiteral("blue"), QStringLiteral("Blue")}};
        m_categories.colours = {{QStringLiteral("red"), QColor(Qt::red)}, {QStringLiteral("blue"), QColor(Qt::blue)}};
        // Dee is left out on purpose: she is the plain case for the icons and text colours.
        m_categories.links = {{m_ann->uniqueId(), QStringLiteral("blue")}, {m_acme->uniqueId(), QStringLiteral("red")},
                              {m_me->uniqueId(), QStringLiteral("red")}};
        // Dee has no rating, and 3 is left free. Once she is given 3, the four ratings are 1 to 4
        // without a tie.
        m_ratings.ratings = {{m_ann->uniqueId(), 1}, {m_acme->uniqueId(), 2}, {m_me->uniqueId(), 4}};

        contacts()->applicationIsStarting();
        m_sources.selected = contacts()->pluginNode();
        QWidget *view = contacts()->displayView();
        // The later tests click at cell rectangles and grab cells, so the view needs a fixed size
        // and must be on screen before they run.
        view->resize(1000, 500);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        sortBy(kABLastNameProperty, -1);
    }

    void typeIcons()
    {
        // Without a category the icon is the plain image; with one, the same image with the dot.
        const auto icon = [](const QCKPersonPtr &p) {
            return cell(p, kABPersonFlags).data(Qt::DecorationRole).value<QPixmap>().toImage();
        };
        // The names tell the kind of card, not the colour: Ann's category is blue, so personRed
        // must show a blue dot.
        const QImage person = icon(m_dee), personRed = icon(m_ann);
        const QImage company = icon(m_acme), me = icon(m_me);
        QCOMPARE(person.size(), QSize(16, 16));
        // Pixel (11, 11) lies inside the dot, in the lower right of the 16 by 16 image. Dee's icon
        // is checked at the same place, to show that the blue comes from the category and not from
        // the image.
        QVERIFY(near(personRed.pixelColor(11, 11), Qt::blue));
        QVERIFY(near(company.pixelColor(11, 11), Qt::red));
        QVERIFY(near(me.pixelColor(11, 11), Qt::red));
        QVERIFY(!near(person.pixelColor(11, 11), Qt::blue));
        // The dot leaves the upper left of the image alone; the kinds differ there.
        QCOMPARE(personRed.pixelColor(4, 4), person.pixelColor(4, 4));
        QVERIFY(company.copy(0, 0, 7, 7) != person.copy(0, 0, 7, 7));
        // The own card shows its own image, company or not.
        QVERIFY(me.copy(0, 0, 7, 7) != company.copy(0, 0, 7, 7));
        // The icon is read straight after the link is removed, without a reload, so the model has
        // to look up the category each time it is asked. The link is put back at the end.
        m_categories.links.remove(m_me->uniqueId());
        const QImage plainMe = icon(m_me);
        QCOMPARE(plainMe.copy(0, 0, 7, 7), me.copy(0, 0, 7, 7));
        QVERIFY(!near(plainMe.pixelColor(11, 11), Qt::red));
        m_categories.links.insert(m_me->uniqueId(), QStringLiteral("red"));
    }

    void textColours()
    {
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        const QString key = QStringLiteral("QABLabelControllerColorText");
        defaults->setBoolForKey(true, key);
        QCOMPARE(cell(m_ann, kABLastNameProperty).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QCOMPARE(cell(m_dee, kABFirstNameProperty).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        // The Category column gives no text colour even with the setting on; it still names the
        // category.
        QVERIFY(!cell(m_ann, QStringLiteral("Category")).data(Qt::ForegroundRole).isValid());
        QCOMPARE(cell(m_ann, QStringLiteral("Category")).data().toString(), QStringLiteral("Blue"));
        // Read again without a reload: the model must follow the setting at once. The setting
        // stays off for the tests that follow.
        defaults->setBoolForKey(false, key);
        QCOMPARE(cell(m_ann, kABLastNameProperty).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    }

    void ratingByClick()
    {
        table()->showTableColumn(QStringLiteral("Rating"));
        // Sorted by name the row stays where it is.
        const int deeRow = rowOf(m_dee);
        const QRect rect = table()->visualRect(cell(m_dee, QStringLiteral("Rating")));
        // A null point means "not found yet" and ends the search at the first x that lies on star
        // 3. Two pixels are added to move the click off the star's very edge.
        QPoint third;
        for (int x = rect.left(); x <= rect.right() && third.isNull(); ++x) {
            if (QTKMultiEditableImageCell::starAtPosition(rect, QPoint(x, rect.center().y())) == 3)
                third = QPoint(x + 2, rect.center().y());
        }
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, third);
        QCOMPARE(m_ratings.ratings.value(m_dee->uniqueId()), 3);
        QCOMPARE(rowOf(m_dee), deeRow);
        QCOMPARE(cell(m_dee, QStringLiteral("Rating")).data().toInt(), 3);

        // Sorted by rating (ascending: 1, 2, 3, 4) the row moves and is selected alone.
        sortBy(QStringLiteral("Rating"), -1);
        // Ann has 1, Acme 2, Dee the 3 just clicked and Cid 4.
        QCOMPARE(contacts()->displayedContacts(), (QList<QCKPersonPtr>{m_ann, m_acme, m_dee, m_me}));
        table()->selectAll();
        // The keys rate the current row's person. Ann goes from 1 to 5, past Cid's 4, and so moves
        // from the first row to the last.
        table()->setCurrentIndex(cell(m_ann, kABFirstNameProperty));
        QTest::keyClick(table(), Qt::Key_5);
        QCOMPARE(m_ratings.ratings.value(m_ann->uniqueId()), 5);
        QCOMPARE(contacts()->displayedContacts().last(), m_ann);
        QCOMPARE(contacts()->selectedObjects(), QList<QCKPersonPtr>{m_ann});
        // Sent without choosing Ann again: she must have stayed current through the move for this
        // key to reach her. With 0 she comes before Acme's 2 and is first again.
        QTest::keyClick(table(), Qt::Key_0);
        QCOMPARE(m_ratings.ratings.value(m_ann->uniqueId()), 0);
        QCOMPARE(contacts()->displayedContacts().first(), m_ann);
        // Keys beyond the stars rate nothing.
        QTest::keyClick(table(), Qt::Key_6);
        QCOMPARE(m_ratings.ratings.value(m_ann->uniqueId()), 0);
        sortBy(kABLastNameProperty, -1);
    }

    void doubleClicks()
    {
        contacts()->setDoubleAction(ContactModeController::DoubleAction::Edit);
        // Emptied so that the journal holds only what the clicks below cause.
        journal().clear();
        // A double click comes after the click of its first press.
        const QPoint stars = table()->visualRect(cell(m_acme, QStringLiteral("Rating"))).center();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, stars);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, stars);
        // Only the journal is checked here. Whatever rating the clicks leave on Acme is not looked
        // at, and no later test depends on it.
        QVERIFY(journal().isEmpty());
        const QPoint name = table()->visualRect(cell(m_acme, kABLastNameProperty)).center();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, name);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, name);
        // Exactly one entry: the single click before it opens nothing, and the double click opens
        // one window.
        QCOMPARE(journal(), QStringList{QStringLiteral("Windows.editInSeparateWindow(Acme Corp)")});
    }

    void rowSizes_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("height"); // in points too
        // Only "0" and "1" have sizes of their own. Any other index tried here, a word or a null
        // string, gives the same sizes as "2".
        QTest::newRow("0") << QStringLiteral("0") << 11 << 16;
        QTest::newRow("1") << QStringLiteral("1") << 13 << 17;
        QTest::newRow("2") << QStringLiteral("2") << 15 << 23;
        QTest::newRow("other") << QStringLiteral("large") << 15 << 23;
        QTest::newRow("none") << QString() << 15 << 23;
    }

    void rowSizes()
    {
        QFETCH(QString, index);
        QFETCH(int, points);
        QFETCH(int, height);
        contacts()->setRowSizeForContactTableView(index);
        QCOMPARE(table()->font().pointSize(), points);
        // The height is given in points, so the expected pixels are worked out with the table's
        // own font and widget instead of being written down as a number.
        QCOMPARE(table()->rowHeight(0), RowHeight::pixels(height, table()->font(), table()));
        // The header keeps the system's size whatever the rows'.
        QCOMPARE(table()->horizontalHeader()->font().pointSize(), QApplication::font(table()->horizontalHeader()).pointSize());
        // The type icon is shown whole: its ink touches neither edge of its cell.
        auto [top, bottom] = inkRows(table()->viewport()->grab(table()->visualRect(cell(m_dee, kABPersonFlags))).toImage());
        // An empty cell fails too, since its top is -1.
        QVERIFY2(top > 0 && bottom < table()->rowHeight(0) - 1, qPrintable(QStringLiteral("ink from %1 to %2").arg(top).arg(bottom)));
        // So are a capital's accent and a descender, at the screen's resolution: the accent reaches
        // above the plain capital, without touching the row's edge.
        m_ann->setValueForProperty(QStringLiteral("Eloy"), kABLastNameProperty);
        // The two words differ only in the accent. The y gives both the same descender, so their
        // ink must end on the same row while the accented one starts higher.
        m_dee->setValueForProperty(QStringLiteral("Éloy"), kABLastNameProperty);
        table()->clearSelection();
        table()->setCurrentIndex(QModelIndex()); // no focus frame
        // The table has to take up the new names before the cells are grabbed. The names may also
        // change the order of rows, so the cells are looked up after this.
        contacts()->reloadContactTableViewKeepingSelection(false);
        const auto [plainTop, plainBottom] =
            inkRows(table()->viewport()->grab(table()->visualRect(cell(m_ann, kABLastNameProperty))).toImage());
        std::tie(top, bottom) = inkRows(table()->viewport()->grab(table()->visualRect(cell(m_dee, kABLastNameProperty))).toImage());
        // The names are restored before the check below, because a failing QVERIFY2 leaves the
        // function at once and the next data row would start with the wrong names.
        m_ann->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty);
        m_dee->setValueForProperty(QStringLiteral("Ray"), kABLastNameProperty);
        contacts()->reloadContactTableViewKeepingSelection(false);
        QVERIFY2(top > 0 && top < plainTop && bottom == plainBottom && bottom < table()->rowHeight(0) - 1,
                 qPrintable(QStringLiteral("ink from %1 to %2 (%3 to %4 without the accent) in a row of %5")
                                .arg(top).arg(bottom).arg(plainTop).arg(plainBottom).arg(table()->rowHeight(0))));
        contacts()->setRowSizeForContactTableView(QStringLiteral("0"));
    }

    void ownCard()
    {
        table()->clearSelection();
        table()->selectRow(rowOf(m_dee));
        // Makes the selected person the own card. Dee stays "me" for the rest of the run.
        contacts()->myCard(nullptr);
        QCOMPARE(QCKAddressBook::sharedAddressBook()->me(), m_dee);
        // The own card's image moved with it: Dee shows the image Cid showed, Cid his company's.
        const auto corner = [](const QCKPersonPtr &p) {
            return cell(p, kABPersonFlags).data(Qt::DecorationRole).value<QPixmap>().toImage().copy(0, 0, 7, 7);
        };
        // Cid still has the company flag, so without being "me" he must look like Acme in the
        // corner that the dot leaves alone.
        QCOMPARE(corner(m_me), corner(m_acme));
        QVERIFY(corner(m_dee) != corner(m_ann));
        QCOMPARE(QCKAddressBook::sharedAddressBook()->me(), m_dee);

        // Showing it clears the search and selects it alone.
        contacts()->searchWithTextInNode(QStringLiteral("Lee"), contacts()->groupController()->selectedGroupNode());
        // Only Ann matches, so Dee has no row. Selecting her card can work only if the search is
        // dropped first, which brings back all four.
        QCOMPARE(contacts()->displayedContacts().size(), 1);
        contacts()->selectMyCard();
        QCOMPARE(contacts()->displayedContacts().size(), 4);
        QCOMPARE(contacts()->selectedObjects(), QList<QCKPersonPtr>{m_dee});
    }

    void roleColumn()
    {
        FakeEnterpriseStore store;
        ClassRegistry::registerObject<FakeEnterpriseStore, EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController,
                                                                                 &store);
        QCKGroupPtr group = QCKGroup::create();
        QVERIFY(QCKAddressBook::sharedAddressBook()->addRecord(group));
        QVERIFY(group->addMember(m_ann));
        QVERIFY(group->addMember(m_dee));
        // The group holds the members and the id; the company holds the role labels. The store
        // finds the company by the group's id, the same id that the node below carries as "UID".
        auto company = std::make_shared<QCKOrganizationGroup>();
        company->setGroupRef(group);
        // A custom role already given, and a known one twice: each is listed once.
        QVERIFY(company->setRoleLabelForMember(QStringLiteral("Baker"), m_dee));
        QVERIFY(company->setRoleLabelForMember(kQCKSalesRoleLabel, m_ann));
        store.groups.insert(group->uniqueId(), company);
        // Kept so that the table can go back to the whole list at the end.
        const QFKNodePtr all = contacts()->groupController()->selectedGroupNode();
        const QFKNodePtr node = std::make_shared<QFKNode>(QVariantMap{{QStringLiteral("UID"), group->uniqueId()}});
        contacts()->updateDisplayViewWithItem(node);
        contacts()->addEnterpriseGroupRoleColumn();
        contacts()->addEnterpriseGroupRoleColumn(); // once only

        QCOMPARE(table()->shownColumnIdentifiers().last(), QStringLiteral("EnterpriseGroupRole"));
        QCOMPARE(table()->model()->columnCount(), 11);
        // "None" comes first, the roles follow in the store's order, and "Custom..." stands after
        // the separator. Positions count from 0, so the 6 passed to setData() below is
        // "Executive"; without "Baker" at 2 it would be another role.
        QCOMPARE(titlesOf(contacts()->eGroupRoleMenu()),
                 (QStringList{"None", "Administration", "Baker", "Competitor", "Creative", "Engineering", "Executive",
                              "IT", "Marketing", "Participant", "Production", "Sales", "Vendor", "-", "Custom..."}));
        const int roleColumn = table()->columnWithIdentifier(QStringLiteral("EnterpriseGroupRole"));
        const QModelIndex ann = table()->model()->index(rowOf(m_ann), roleColumn);
        QCOMPARE(ann.data().toString(), QStringLiteral("Sales"));
        QCOMPARE(table()->model()->index(rowOf(m_dee), roleColumn).data().toString(), QStringLiteral("Baker"));

        // A choice is stored and the store saved.
        QVERIFY(table()->model()->setData(ann, 6, Qt::EditRole)); // Executive
        QCOMPARE(company->roleLabelForMember(m_ann), kQCKExecutiveRoleLabel);
        QCOMPARE(store.saves, 1);
        // A person who is no longer a member gets no role.
        QVERIFY(group->removeMember(m_ann));
        // The role is ignored and nothing is saved, because membership is checked in the group.
        // The label given earlier stays in the company even after she has left.
        contacts()->contactRoleChosen(m_ann, kQCKITRoleLabel);
        QCOMPARE(company->roleLabelForMember(m_ann), kQCKExecutiveRoleLabel);
        QCOMPARE(store.saves, 1);
        // Back in the group, so that the steps below start with both members again.
        QVERIFY(group->addMember(m_ann));

        // The custom role sheet: OK only with a text; it gives the role to the selected person.
        contacts()->changeContactRole(nullptr);
        QDialog *panel = contacts()->newRolePanel();
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("newRoleTF"));
        auto *ok = panel->findChild<QPushButton *>(QStringLiteral("newRoleOKButton"));
        QVERIFY(panel->isVisible());
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(field, QStringLiteral("Chef"));
        QVERIFY(ok->isEnabled());
        field->clear();
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(field, QStringLiteral("Chef"));
        // The selection is cleared while the sheet is open, which shows that OK goes by the
        // selection at the time of the click and not at the time of opening.
        table()->clearSelection();
        ok->click(); // nobody selected: nothing stored
        QVERIFY(!panel->isVisible());
        QCOMPARE(store.saves, 1);
        table()->selectRow(rowOf(m_dee));
        contacts()->changeContactRole(nullptr);
        // Nothing is typed this time: the sheet must have kept "Chef" and an enabled button since
        // it was last open, since click() does nothing on a disabled button.
        ok->click();
        QCOMPARE(company->roleLabelForMember(m_dee), QStringLiteral("Chef"));
        QCOMPARE(store.saves, 2);
        QVERIFY(titlesOf(contacts()->eGroupRoleMenu()).contains(QStringLiteral("Chef")));

        table()->clearSelection();
        // The role column is the last one, so the table is scrolled fully to the right to get it
        // into the picture, and back again afterwards.
        table()->horizontalScrollBar()->setValue(table()->horizontalScrollBar()->maximum());
        QWidget *view = contacts()->displayView();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(view->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/contact-table-roles.png")));
        table()->horizontalScrollBar()->setValue(0);

        // "All contacts" takes the column away.
        contacts()->updateDisplayViewWithItem(all);
        contacts()->removeEnterpriseGroupRoleColumn();
        // Ten columns without the role column, eleven with it.
        QCOMPARE(table()->model()->columnCount(), 10);
        QVERIFY(!table()->shownColumnIdentifiers().contains(QStringLiteral("EnterpriseGroupRole")));
        // The store is a local variable, so the registry must drop its address before this
        // function returns.
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABEnterpriseGroupController));
    }

    // A role whose save fails is told and kept; the quit writes it.
    void roleSaveFailure()
    {
        FakeEnterpriseStore store;
        ClassRegistry::registerObject<FakeEnterpriseStore, EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController,
                                                                                 &store);
        QCKGroupPtr group = QCKGroup::create();
        QVERIFY(QCKAddressBook::sharedAddressBook()->addRecord(group));
        QVERIFY(group->addMember(m_ann));
        auto company = std::make_shared<QCKOrganizationGroup>();
        company->setGroupRef(group);
        store.groups.insert(group->uniqueId(), company);
        const QFKNodePtr all = contacts()->groupController()->selectedGroupNode();
        // Runs on every way out, a failed check included. It is declared after the store and so
        // runs before the store is destroyed, while the registry's address is still good.
        const auto restore = qScopeGuard([&all] {
            contacts()->updateDisplayViewWithItem(all);
            ClassRegistry::unregisterClass(QLatin1String(ClassName::QABEnterpriseGroupController));
        });
        contacts()->updateDisplayViewWithItem(
            std::make_shared<QFKNode>(QVariantMap{{QStringLiteral("UID"), group->uniqueId()}}));

        store.failing = true;
        contacts()->contactRoleChosen(m_ann, kQCKITRoleLabel);
        // The label is in place although save() returned false: the choice is not rolled back.
        QCOMPARE(company->roleLabelForMember(m_ann), kQCKITRoleLabel);
        // The message is looked for among the open windows after contactRoleChosen() has returned,
        // so it has to be shown without blocking; a modal exec() would hold the test there.
        QMessageBox *told = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible() && box->text() == u"The role cannot be saved.")
                told = box;
        }
        QVERIFY(told);
        told->close();

        store.failing = false;
        // The failed attempt has been counted already, so the count is taken here and only the
        // saves made on quitting are compared.
        const int saves = store.saves;
        // The unsaved role is written now that saving works. Success clears the pending state,
        // which is why the second call below adds no save.
        contacts()->applicationIsTerminating();
        QCOMPARE(store.saves - saves, 1);
        contacts()->applicationIsTerminating(); // written: nothing more
        QCOMPARE(store.saves - saves, 1);
    }

    void cardView()
    {
        QABContactWebViewController *card = contacts()->cardViewController();
        QVERIFY(card);
        QCOMPARE(contacts()->webViewController(), static_cast<ContactWebViewController *>(card));
        // One person: the card, its markup shown as text.
        m_dee->setValueForProperty(QStringLiteral("<b>A & B</b>"), kABFirstNameProperty);
        table()->clearSelection();
        table()->selectRow(rowOf(m_dee));
        // Called directly, so the card follows the new selection at once and the test need not
        // wait for it.
        contacts()->delayedTableViewSelectionDidChange();
        QCOMPARE(card->owner(), m_dee);
        // The tags can appear in the plain text only if the name was escaped. Taken as markup,
        // "<b>" would turn into bold type and vanish from the text.
        QVERIFY2(card->contactView()->toPlainText().contains(QStringLiteral("<b>A & B</b> Ray")),
                 qPrintable(card->contactView()->toPlainText()));
        // Several: their number and names, no card.
        table()->selectAll();
        contacts()->delayedTableViewSelectionDidChange();
        // With several persons selected the card has no single owner, so the one from the step
        // before must be dropped.
        QVERIFY(!card->owner());
        const QString several = card->contactView()->toPlainText();
        QVERIFY2(several.contains(QStringLiteral("4 contacts")) && several.contains(QStringLiteral("Ann Lee")) &&
                     several.contains(QStringLiteral("<b>A & B</b> Ray")),
                 qPrintable(several));
        // None: nothing.
        table()->clearSelection();
        contacts()->delayedTableViewSelectionDidChange();
        QVERIFY(card->contactView()->toPlainText().trimmed().isEmpty());
        // Restored because the screenshot that follows shows the same persons.
        m_dee->setValueForProperty(QStringLiteral("Dee"), kABFirstNameProperty);
    }

    void screenshot()
    {
        table()->clearSelection();
        table()->selectRow(rowOf(m_ann));
        contacts()->delayedTableViewSelectionDidChange();
        QWidget *view = contacts()->displayView();
        // QImage::save() does not create missing directories, so the path is made first.
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(view->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/contact-table.png")));
    }
};

// The classes with Q_OBJECT are declared in this source file and not in a header, so the generated
// moc code has to be included after them.
CW_TEST_MAIN(tst_ContactTable)
#include "tst_ContactTable.moc"
