// The contacts mode's selection: the deferred handler, the lower tabs it feeds, menu validation
// and the double action, with recording stand-ins for the tabs' owners.
#include "ContactModeFakes.h"
#include "FakeClock.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

namespace {

// Makes a person, adds it to the shared address book and returns it, so a test can later look it
// up or change it. An empty e-mail or phone leaves the property unset instead of storing an empty
// value; the menu validation rows count on Bob having neither.
QCKPersonPtr addPerson(const QString &first, const QString &last, const QString &email, const QString &phone)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    if (!email.isEmpty()) {
        QCKMultiValue emails;
        emails.addValue(email, kABWorkLabel);
        person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    }
    if (!phone.isEmpty()) {
        QCKMultiValue phones;
        phones.addValue(phone, kABWorkLabel);
        person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
    }
    QCKAddressBook::sharedAddressBook()->addRecord(person);
    return person;
}

// One controller serves all the tests, so its search, sort order, selection and shown tab carry
// over from one slot to the next.
QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

// Replaces the table's selection by the given rows in a single select call, so the change arrives
// as one and not row by row. The ranges are added in the order of the list, which
// nextAndPreviousCard depends on: {1, 0} is not the same as {0, 1}. An empty list clears the
// selection.
void selectRows(const QList<int> &rows)
{
    QABContactTableView *table = contacts()->contactTableView();
    QItemSelection selection;
    for (int row : rows)
        selection.select(table->model()->index(row, 0), table->model()->index(row, 0));
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList callsOf(const QString &prefix)
{
    QStringList found;
    for (const QString &call : journal())
        if (call.startsWith(prefix))
            found.append(call);
    return found;
}

} // namespace

// The slots run in the order they are declared, on one controller and one address book. The start
// test has to stay first, because it looks at the state that starting leaves behind, and a test
// that searches or adds data puts things back at its end, since the later ones expect three
// persons, Ann, Bob and Cid.
class tst_ContactModeSelection : public QObject
{
    Q_OBJECT

    ContactModeServices m_services;
    // Sorted by first name they are rows 0, 1 and 2. A search for "oe" finds Roe and Poe, so Bob
    // becomes row 0 and Cid row 1.
    QCKPersonPtr m_ann, m_bob, m_cid;

private slots:
    void initTestCase()
    {
        m_services.registerAll();
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("ComCenter"),
                                                              QStringLiteral("ContactTabIdentifier"));
        m_ann = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@example.org"),
                          QStringLiteral("555 0100"));
        m_bob = addPerson(QStringLiteral("Bob"), QStringLiteral("Roe"), QString(), QString());
        m_cid = addPerson(QStringLiteral("Cid"), QStringLiteral("Poe"), QString(), QStringLiteral("555 0101"));
        // Only Bob carries the category, so the validation rows have one person with it and two
        // without.
        m_services.categories.names.insert(QStringLiteral("red"), QStringLiteral("Red"));
        m_services.categories.links.insert(m_bob->uniqueId(), QStringLiteral("red"));

        contacts()->applicationIsStarting();
        // Category menu items are enabled only while the selected source is the address book's own
        // node, as categoryItemsNeedTheAddressBookSource checks.
        m_services.sources.selected = contacts()->pluginNode();
    }

    void startShowsTheTasksThenTheStoredTabOnce()
    {
        // The start shows the tasks tab and keeps the stored tab for the first showing.
        QCOMPARE(contacts()->shownTabIdentifier(), QStringLiteral("QABTaskForContactController"));
        QCOMPARE(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("ContactTabIdentifier")),
                 QStringLiteral("ComCenter"));
        // Nothing is selected yet, so there is nothing to remove.
        QVERIFY(!contacts()->removeContactButtonIsEnabled());
        // The first call moves from the tasks to the stored tab and makes its page, hence exactly
        // one Com.init. The tab is then changed by hand, so that a second call which went back to
        // the stored tab would be noticed.
        contacts()->startTabViews();
        QCOMPARE(contacts()->shownTabIdentifier(), QStringLiteral("ComCenter"));
        QCOMPARE(callsOf(QStringLiteral("Com.init")).size(), 1);
        contacts()->tasksButtonActivated(nullptr);
        contacts()->startTabViews(); // a second showing of the mode changes nothing
        QCOMPARE(contacts()->shownTabIdentifier(), QStringLiteral("QABTaskForContactController"));
        QVERIFY(contacts()->hasBeenStarted());
    }

    void theLowerTabsHaveIconsWithoutATheme()
    {
        auto *bar = contacts()->displayView()->findChild<QTKNavigationBar *>(QStringLiteral("navigBarView"));
        QVERIFY(bar);
        QCOMPARE(bar->numberOfButtons(), 4);
        // Asks for a pixmap and not just for an icon, because an icon object can exist and still
        // have nothing to draw.
        for (int i = 0; i < bar->numberOfButtons(); ++i)
            QVERIFY2(!bar->buttonAtIndex(i)->icon().pixmap(16).isNull(), qPrintable(bar->buttonAtIndex(i)->text()));
    }

    // With three rows displayed the handler waits 200 milliseconds, so three quick selections cost
    // the tabs a single update. The clock stands still between them, and only the last selection,
    // rows 0 and 2, may reach the tasks.
    void moreThanTwoRowsDeferAndCoalesce()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        QCOMPARE(contacts()->displayedContacts().size(), 3);
        journal().clear();
        selectRows({0});
        selectRows({1});
        selectRows({0, 2});
        QVERIFY(contacts()->selectionHandlerIsPending());
        QVERIFY(callsOf(QStringLiteral("Tasks.update")).isEmpty());
        // One millisecond short of the delay. The events are processed so that a handler due too
        // early would get its chance to run and be caught.
        clock.advance(199);
        QCoreApplication::processEvents();
        QVERIFY(callsOf(QStringLiteral("Tasks.update")).isEmpty());
        clock.advance(1);
        // Moving the clock makes the handler due, but it may need a turn of the event loop to run,
        // so the test waits for it.
        QTRY_VERIFY(!contacts()->selectionHandlerIsPending());
        // Once, for the last selection.
        QCOMPARE(callsOf(QStringLiteral("Tasks.update")),
                 QStringList{QStringLiteral("Tasks.updateTasksWithContacts(Ann Lee,Cid Poe)")});
        QCOMPARE(contacts()->statusText(), QStringLiteral("2 contacts selected"));
        QVERIFY(contacts()->removeContactButtonIsEnabled());
    }

    // The delay depends on the number of rows displayed, not selected: with the two rows of this
    // search the handler has already run when selectRows returns. The clock is never moved here,
    // so a deferred update could not pass for an immediate one.
    void twoRowsOrFewerAtOnce()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        contacts()->searchWithTextInNode(QStringLiteral("oe"), contacts()->groupController()->selectedGroupNode());
        QCOMPARE(contacts()->displayedContacts().size(), 2);
        journal().clear();
        selectRows({0});
        QVERIFY(!contacts()->selectionHandlerIsPending());
        QCOMPARE(callsOf(QStringLiteral("Tasks.update")),
                 QStringList{QStringLiteral("Tasks.updateTasksWithContacts(Bob Roe)")});
        // While a search is on, the status line puts the number found before the number selected;
        // without a selection only the first part stays.
        QCOMPARE(contacts()->statusText(), QStringLiteral("2 contact(s) found - 1 contact selected"));
        selectRows({});
        QCOMPARE(callsOf(QStringLiteral("Tasks.addTaskButtonDisabled")).size(), 1);
        QCOMPARE(contacts()->statusText(), QStringLiteral("2 contact(s) found"));
        QVERIFY(!contacts()->removeContactButtonIsEnabled());
        // Ends the search, so that the next tests see all three rows again.
        contacts()->searchWithTextInNode(QString(), contacts()->groupController()->selectedGroupNode());
    }

    // The card after or before the first selected row as the selection lists its rows (in the
    // order they were selected), alone; nothing when there is no such row.
    void nextAndPreviousCard_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<QList<int>>("selected"); // in the order selected
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("next of none is the first") << true << QList<int>{} << QList<int>{0};
        QTest::newRow("next") << true << QList<int>{0} << QList<int>{1};
        QTest::newRow("none after the last") << true << QList<int>{2} << QList<int>{2};
        // The first selected row is 1, so the next is 2. Counted from the topmost selected row, 0,
        // it would be 1.
        QTest::newRow("next of the first selected") << true << QList<int>{1, 0} << QList<int>{2};
        QTest::newRow("previous of none") << false << QList<int>{} << QList<int>{};
        QTest::newRow("none before the first") << false << QList<int>{0} << QList<int>{0};
        QTest::newRow("previous") << false << QList<int>{2} << QList<int>{1};
        // Again counted from row 1, the first one selected, which gives 0; from row 2 it would be
        // 1.
        QTest::newRow("previous of the first selected") << false << QList<int>{1, 2} << QList<int>{0};
    }

    void nextAndPreviousCard()
    {
        QFETCH(bool, next);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, after);
        FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        QCOMPARE(contacts()->displayedContacts().size(), 3);
        selectRows(selected);
        if (next)
            contacts()->selectNextCard();
        else
            contacts()->selectPreviousCard();
        // Read before the clock moves: the table's own selection changes at once, and only the
        // handler behind it is deferred.
        QCOMPARE(contacts()->contactTableView()->selectedRowNumbers(), after);
        // Lets the waiting handler run while this test's clock still exists, so that it does not
        // fire into the next row or test.
        clock.advance(200);
        QTRY_VERIFY(!contacts()->selectionHandlerIsPending());
    }

    void tabsFollowTheSelection()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        // The selection is settled and the journal cleared first, so that what is recorded below
        // comes from the tab buttons alone.
        contacts()->selectContacts({m_ann});
        clock.advance(200);
        QTRY_VERIFY(!contacts()->selectionHandlerIsPending());
        journal().clear();

        // Two clicks on the same button must lead to one reload of the records.
        contacts()->comButtonActivated(nullptr);
        contacts()->comButtonActivated(nullptr);
        QVERIFY(callsOf(QStringLiteral("Com.init")).isEmpty()); // its page was made at the first showing
        QVERIFY(callsOf(QStringLiteral("Com.loadColumns")).isEmpty());
        QCOMPARE(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("ContactTabIdentifier")),
                 QStringLiteral("ComCenter"));
        // On a later turn of the event loop, once for the two clicks.
        QTRY_COMPARE(callsOf(QStringLiteral("Com.display")),
                     QStringList{QStringLiteral("Com.displayRecordsForContactUIDs(1)")});

        journal().clear();
        contacts()->filesButtonActivated(nullptr);
        // Checked without waiting: showing the attachments hands them the selected person at once,
        // unlike the communications above.
        QCOMPARE(callsOf(QStringLiteral("Attachments")), QStringList{QStringLiteral("Attachments.setOwner(Ann Lee)")});
        QCOMPARE(contacts()->shownTabIdentifier(), QStringLiteral("QABContactAttachmentController"));
        // Two persons: the attachments have no owner, whatever the tab.
        journal().clear();
        // A change of selection reaches the attachments through the deferred handler, so here the
        // clock has to move first.
        contacts()->selectContacts({m_ann, m_cid});
        clock.advance(200);
        QTRY_COMPARE(callsOf(QStringLiteral("Attachments")), QStringList{QStringLiteral("Attachments.setOwner(none)")});

        contacts()->mapsButtonActivated(nullptr);
        QCOMPARE(contacts()->shownTabIdentifier(), QStringLiteral("Map"));
        QCOMPARE(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("ContactTabIdentifier")),
                 QStringLiteral("Map"));
        // Back to the tasks tab, so that the tests after this one do not start on the map.
        contacts()->tasksButtonActivated(nullptr);
    }

    // Each row gives the selected rows, the item's action and data, and what validation must leave
    // behind: whether the item is enabled and whether it is marked. Category and showAs items
    // start out marked, so a false in the last column means that validation took the mark away.
    void menuValidation_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        // Rows in first-name order: Ann (e-mail, phone), Bob (red, nothing), Cid (phone).
        QTest::newRow("none: edit") << QList<int>{} << QByteArray("edit") << QVariant() << false << false;
        QTest::newRow("none: category") << QList<int>{} << QByteArray("markContactWithLabelActivated") << QVariant()
                                        << false << false;
        QTest::newRow("none: other") << QList<int>{} << QByteArray("import") << QVariant() << true << false;
        // Some actions need a single person and are refused for three, such as myCard and dial;
        // showAsPerson stays enabled but loses its mark.
        QTest::newRow("three: myCard") << QList<int>{0, 1, 2} << QByteArray("myCard") << QVariant() << false << false;
        QTest::newRow("three: dial") << QList<int>{0, 1, 2} << QByteArray("dial") << QVariant() << false << false;
        QTest::newRow("three: showAsPerson") << QList<int>{0, 1, 2} << QByteArray("showAsPerson") << QVariant() << true
                                             << false;
        // One address among the selected persons is enough: Ann has one, Bob and Cid do not. The
        // next row leaves Ann out, and the item is disabled.
        QTest::newRow("three: mail, one has an address") << QList<int>{0, 1, 2} << QByteArray("sendMailTo")
                                                         << QVariant() << true << false;
        QTest::newRow("two: mail, none has an address") << QList<int>{1, 2} << QByteArray("sendMailTo") << QVariant()
                                                        << false << false;
        QTest::newRow("one: editManyContact") << QList<int>{0} << QByteArray("editManyContact") << QVariant() << false
                                              << false;
        // An item without data stands for no category, so it is marked for Ann, who has none. The
        // item with "red" is unmarked for her and marked for Bob in the rows that follow.
        QTest::newRow("one: no category marked") << QList<int>{0} << QByteArray("markContactWithLabelActivated")
                                                 << QVariant() << true << true;
        QTest::newRow("one: other category") << QList<int>{0} << QByteArray("markContactWithLabelActivated")
                                             << QVariant(QStringLiteral("red")) << true << false;
        QTest::newRow("one: its category") << QList<int>{1} << QByteArray("markContactWithLabelActivated")
                                           << QVariant(QStringLiteral("red")) << true << true;
        // The two showAs items exclude each other: Bob is shown as a person, so this one is marked
        // and showAsEnterprise is not.
        QTest::newRow("one: showAsPerson") << QList<int>{1} << QByteArray("showAsPerson") << QVariant() << true << true;
        QTest::newRow("one: showAsEnterprise") << QList<int>{1} << QByteArray("showAsEnterprise") << QVariant() << true
                                               << false;
        QTest::newRow("one: dial without phone") << QList<int>{1} << QByteArray("dial") << QVariant() << false << false;
        // Without the phone plug-in there is nothing to show the number with.
        QTest::newRow("one: large type with phone, no phone plug-in")
            << QList<int>{2} << QByteArray("largeTypeActivated") << QVariant() << false << false;
        QTest::newRow("one: mail without address") << QList<int>{2} << QByteArray("sendMailTo") << QVariant() << false
                                                   << false;
    }
    void menuValidation()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QByteArray, action);
        QFETCH(QVariant, data);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        // The row numbers in the data hold only for this order and without a search: with -1 the
        // first names run from A to Z, which puts Ann at 0, Bob at 1 and Cid at 2.
        contacts()->sortContactsByProperty(kABFirstNameProperty, -1);
        contacts()->searchWithTextInNode(QString(), contacts()->groupController()->selectedGroupNode());
        selectRows(rows);
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("item"), action,
                                                                                    contacts(), QString(), this);
        item->setCheckable(true);
        // Marks are cleared first; other items keep theirs.
        item->setChecked(action.startsWith("mark") || action.startsWith("showAs"));
        item->setData(data);
        // Asked straight after selectRows, when the handler for three displayed rows may still be
        // waiting, so the answer has to come from the rows selected now.
        QCOMPARE(contacts()->validateMenuItem(item), enabled);
        QCOMPARE(item->isChecked(), checked);
        // The item's parent is the test object, which would otherwise keep one item per data row
        // until the end of the run.
        delete item;
    }

    void categoryItemsNeedTheAddressBookSource()
    {
        selectRows({0});
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
            QStringLiteral("Red"), "markContactWithLabelActivated", contacts(), QString(), this);
        // Any other node will do as the source. The item and the selection stay the same, so the
        // different answers can only come from the source.
        m_services.sources.selected = std::make_shared<QFKNode>();
        QVERIFY(!contacts()->validateMenuItem(item));
        // Also puts back the source that the later tests expect.
        m_services.sources.selected = contacts()->pluginNode();
        QVERIFY(contacts()->validateMenuItem(item));
        delete item;
    }

    // Return and the keypad's Enter both run the double action, and the action is looked up when
    // the key is pressed: changing it between two keys changes what the second one does. The
    // journal must show both calls, in that order, for the selected person.
    void returnRunsTheDoubleAction()
    {
        selectRows({0});
        journal().clear();
        contacts()->setDoubleAction(ContactModeController::DoubleAction::Edit);
        QTest::keyClick(contacts()->contactTableView(), Qt::Key_Return);
        contacts()->setDoubleAction(ContactModeController::DoubleAction::OpenInSeparateWindow);
        QTest::keyClick(contacts()->contactTableView(), Qt::Key_Enter);
        QCOMPARE(callsOf(QStringLiteral("Windows")),
                 (QStringList{QStringLiteral("Windows.editInSeparateWindow(Ann Lee)"),
                              QStringLiteral("Windows.openInSeparateWindow(Ann Lee)")}));
    }

    // "delete" is a reserved word in C++, so the method carries an underscore while the menu
    // action keeps the plain name; the registry has to bring the two together. "delet" checks that
    // it does not accept a mere beginning of a name.
    void aKeywordOperationIsFoundByItsName()
    {
        // The "delete" menu action reaches delete_, which asks first (no trash here).
        QVERIFY(ClassRegistry::respondsTo(contacts(), "delete"));
        QVERIFY(!ClassRegistry::respondsTo(contacts(), "delet"));
        contacts()->selectContacts({m_ann});
        // Calls the handler directly instead of waiting for the delay, so that the controller
        // knows the selection before the item is triggered.
        contacts()->delayedTableViewSelectionDidChange();
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("Delete"), "delete",
                                                                                    contacts(), QString(), this);
        item->trigger();
        // trigger() has returned and the box is still open, so the question does not block. The
        // person may go only after an answer, which is why the test cancels and then looks Ann up
        // in the book.
        auto *box = qobject_cast<QMessageBox *>(contacts()->currentSheet());
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Are you sure you want to delete the selected contact?"));
        box->reject(); // Cancel
        QVERIFY(QCKAddressBook::sharedAddressBook()->recordForUniqueId(m_ann->uniqueId()));
        delete item;
    }

    // The category comes from the data of the action passed in and is applied to each selected
    // person. An action without data removes the link instead. Bob, in row 1, is not selected and
    // must keep his category through both calls.
    void theCategoryMenuMarksTheSelection()
    {
        selectRows({0, 2});
        QAction item(QStringLiteral("Red"));
        item.setData(QStringLiteral("red"));
        contacts()->markContactWithLabelActivated(&item);
        QCOMPARE(m_services.categories.links.value(m_ann->uniqueId()), QStringLiteral("red"));
        QCOMPARE(m_services.categories.links.value(m_cid->uniqueId()), QStringLiteral("red"));
        QAction none(QStringLiteral("No Category"));
        contacts()->markContactWithLabelActivated(&none);
        QVERIFY(!m_services.categories.links.contains(m_ann->uniqueId()));
        QVERIFY(m_services.categories.links.contains(m_bob->uniqueId()));
    }
    // The map tab follows every selection change, those a search makes included: one person
    // shows its addresses, none clears the map, several switch it off.
    void theMapFollowsTheSelectionAfterASearch()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        // Gives a person a single work address. The street is the same for both, so the city alone
        // tells whose address the map shows.
        const auto setAddress = [](const QCKPersonPtr &person, const QString &city) {
            QCKMultiValue addresses;
            addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("1 Main Street")}, {kABAddressCityKey, city}},
                               kABWorkLabel);
            person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
        };
        setAddress(m_ann, QStringLiteral("Lyon"));
        setAddress(m_cid, QStringLiteral("Nantes"));
        const QFKNodePtr node = contacts()->groupController()->selectedGroupNode();
        // An empty text takes any earlier search away, so all three rows are there and the
        // selection of Ann goes through the delay.
        contacts()->searchWithTextInNode(QString(), node);
        contacts()->selectContacts({m_ann});
        clock.advance(200);
        QTRY_VERIFY(!contacts()->selectionHandlerIsPending());
        contacts()->mapsButtonActivated(nullptr);
        MapController *map = contacts()->contactMapController();
        QVERIFY(map);
        QCOMPARE(map->rowCount(), 1);
        QVERIFY(map->printedAddressAt(0).contains(u"Lyon"));

        // One row is left, and the map turns from Ann to Cid although the test selects nothing
        // itself. With so few rows the handler does not wait, so the map is read without moving
        // the clock.
        contacts()->searchWithTextInNode(QStringLiteral("Cid"), node);
        QCOMPARE(map->rowCount(), 1);
        QVERIFY(map->printedAddressAt(0).contains(u"Nantes"));

        // No row at all empties the map but leaves it enabled. Two selected persons, further down,
        // empty it as well and also disable it, so the row count alone cannot tell the two states
        // apart.
        contacts()->searchWithTextInNode(QStringLiteral("nobody"), node);
        QCOMPARE(map->rowCount(), 0);
        QVERIFY(!map->isDisabled());

        contacts()->searchWithTextInNode(QStringLiteral("oe"), node);
        selectRows({0, 1});
        QCOMPARE(map->rowCount(), 0);
        QVERIFY(map->isDisabled());

        contacts()->searchWithTextInNode(QString(), node);
        contacts()->tasksButtonActivated(nullptr);
        // The addresses were added for this test only; the persons go back to what initTestCase
        // gave them.
        for (const QCKPersonPtr &person : {m_ann, m_cid})
            person->removeValueForProperty(kABAddressProperty);
    }

    // A restore with a text typed in the search field: the rows are that search over the book as
    // restored, the field keeps the text and the status line counts what is found.
    void aRestoreSearchesTheRestoredBookWithTheFieldsText()
    {
        FakeShell shell;
        // Passes the field to the controller as a real search would, so that a reload can repeat
        // the search with the text still in the field.
        shell.search = [](QLineEdit *field) { contacts()->searchActivated(field); };
        // The registry is given the address of a local object, so the entry must be gone before
        // the shell is destroyed.
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &shell);
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        QCKPersonPtr moe;
        // Runs at the end and also when a failed QCOMPARE leaves the test early. It is declared
        // after shell and moe and is therefore destroyed before them, while both can still be
        // used. The last reload makes the controller forget the person just removed.
        const auto restore = qScopeGuard([&] {
            ClassRegistry::unregisterClass(QLatin1String(ClassName::QABController));
            if (moe)
                book->removeRecord(moe);
            contacts()->suicideReload();
        });
        // Without a selection the status line shows only the number found, as expected at the end.
        contacts()->selectContacts({});
        shell.field.setText(QStringLiteral("oe"));
        contacts()->searchActivated(&shell.field);
        QCOMPARE(namesOf(contacts()->displayedContacts()), QStringLiteral("Bob Roe,Cid Poe"));

        // Goes into the book behind the controller's back. "Moe" contains "oe", so the repeated
        // search must find three persons where the first one found two.
        moe = addPerson(QStringLiteral("Ida"), QStringLiteral("Moe"), QString(), QString());
        contacts()->suicideReload();
        QCOMPARE(namesOf(contacts()->displayedContacts()), QStringLiteral("Bob Roe,Cid Poe,Ida Moe"));
        QCOMPARE(shell.field.text(), QStringLiteral("oe"));
        QCOMPARE(contacts()->statusText(), QStringLiteral("3 contact(s) found"));
    }

    // A new search shows its first rows, wherever the list was scrolled to.
    // After a restore the rows, the search, the selection, the card and the status line all
    // follow the book read again: nothing of the search made before it stays.
    void aRestoreShowsTheBookAsRestored()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        contacts()->searchWithTextInNode(QStringLiteral("oe"), contacts()->groupController()->selectedGroupNode());
        contacts()->selectContacts({m_cid});
        QCOMPARE(contacts()->statusText(), QStringLiteral("2 contact(s) found - 1 contact selected"));

        // The shell of the test before is unregistered, so no field text is there to search with:
        // the reload ends the search for "oe" and goes from two rows back to the whole book.
        contacts()->suicideReload();
        QCOMPARE(contacts()->displayedContacts().size(), QCKAddressBook::sharedAddressBook()->people().size());
        QCOMPARE(contacts()->lastResearch(), QString());
        // The selection follows the person and not the row: Cid was row 1 of the search and is row
        // 2 of the full list. The clock is not moved after the reload, so selection, status line
        // and button must be right as soon as it returns.
        QCOMPARE(contacts()->selectedObjects(), QList<QCKPersonPtr>{m_cid});
        QCOMPARE(contacts()->statusText(), QStringLiteral("1 contact selected"));
        QVERIFY(contacts()->removeContactButtonIsEnabled());
        contacts()->selectContacts({});
    }

    void aNewSearchShowsTheTopOfTheList()
    {
        // Kept so that the list can be put back at the end. The 300 persons made below go only
        // into the controller's list, never into the address book, so nothing has to be removed
        // there.
        const QList<QCKPersonPtr> before = contacts()->allSortedContacts();
        QList<QCKPersonPtr> many = before;
        for (int i = 0; i < 300; ++i) {
            QCKPersonPtr person = QCKPerson::create();
            // The number is padded to three digits, so "Zed1" finds Zed100 to Zed199, exactly 100.
            // Unpadded, Zed1 and Zed10 to Zed19 would match too and make it 111.
            person->setValueForProperty(QStringLiteral("Zed%1").arg(i, 3, 10, QLatin1Char('0')), kABFirstNameProperty);
            many.append(person);
        }
        contacts()->setAllSortedContacts(many);
        const QFKNodePtr node = contacts()->groupController()->selectedGroupNode();
        // The displayed rows come from a search over the sorted list, so an empty search is run to
        // bring the new persons into the table.
        contacts()->searchWithTextInNode(QString(), node);
        QWidget *view = contacts()->displayView();
        // The table must be laid out in a real window of fixed size: only when the rows do not fit
        // does the scroll bar have a range to move in.
        view->resize(900, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QABContactTableView *table = contacts()->contactTableView();
        table->clearSelection();
        table->scrollToBottom();
        // Makes sure that the list did scroll down; otherwise the 0 checked after the search would
        // prove nothing.
        QVERIFY(table->verticalScrollBar()->value() > 0);

        contacts()->searchWithTextInNode(QStringLiteral("Zed1"), node);
        QCOMPARE(contacts()->displayedContacts().size(), 100);
        QCOMPARE(table->verticalScrollBar()->value(), 0);

        view->hide();
        contacts()->setAllSortedContacts(before);
        contacts()->searchWithTextInNode(QString(), node);
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source and
// not in a header.
CW_TEST_MAIN(tst_ContactModeSelection)
#include "tst_ContactModeSelection.moc"
