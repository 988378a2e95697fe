/*
 * Drives the phone format pane through its real widgets: keys, clicks and model drags go in, and
 * the pane's lists, the stored user formats and the number of change notifications are checked. A
 * test calls makePane, which stores patterns in the user defaults before building the pane, then
 * acts on it and usually ends with savePreferences. Saving is what writes the user's list back and
 * posts the notification, and it does so when something has changed. Defaults and notification
 * center are shared by the whole process, so init and cleanup register and undo what a test leaves
 * there.
 */
#include "Contracts/ClassNames.h"
#include "Modules/PhoneTemplate/PhoneFormatRecord.h"
#include "Modules/PhoneTemplate/PhoneFormatTableView.h"
#include "Modules/PhoneTemplate/QABPhoneFormatController.h"
#include "Modules/PhoneTemplate/QABPhoneFormatModel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace {

// Builds stored records from patterns, with the position in the list as the index of the record.
QVariantList records(const QStringList &patterns)
{
    QVariantList made;
    for (int i = 0; i < patterns.size(); ++i)
        made.append(PhoneFormatRecord::recordForPattern(patterns.at(i), i));
    return made;
}

// Reduces records to their patterns in list order, so that one comparison covers content, count
// and order. A record without a pattern shows up as an empty string.
QStringList patternsOf(const QVariantList &list)
{
    QStringList patterns;
    for (const QVariant &record : list)
        patterns.append(record.toMap().value(PhoneFormatRecord::PatternKey).toString());
    return patterns;
}

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

} // namespace

class tst_QABPhoneFormatController : public QObject
{
    Q_OBJECT

private:
    // Built by makePane and destroyed in cleanup, so no edit or selection carries over from one
    // test to the next.
    std::unique_ptr<QABPhoneFormatController> pane;
    // Number of change notifications received since init; tests compare it to tell a save that did
    // something from one that had nothing to do.
    int posted = 0;

    const PhonesFormat &ui() const { return pane->interface(); }
    QAbstractItemModel *own() const { return ui().formatTableView->model(); }
    QAbstractItemModel *available() const { return ui().availableFormattersTableView->model(); }

    // Stores the given patterns, then builds and shows the pane. The order matters, because the
    // pane takes its list from the defaults while it is being set up. An empty list leaves the key
    // unset, which is the state of a user who has no formats yet.
    void makePane(const QStringList &stored = {})
    {
        if (!stored.isEmpty())
            defaults()->setObjectForKey(records(stored), PhoneFormatRecord::UserFormatsKey);
        pane = std::make_unique<QABPhoneFormatController>();
        pane->setupPreferences();
        pane->preferencesClientView()->resize(760, 420);
        pane->preferencesClientView()->show();
        // A failing check here leaves this helper alone, not the test that called it. The window
        // has to be exposed before key and mouse events are sent to its widgets.
        QVERIFY(QTest::qWaitForWindowExposed(pane->preferencesClientView()));
    }

    // Replaces the selection by whole rows. The flags add to what is selected, which allows
    // several separate rows, so the old selection has to be cleared first. The current index is
    // left alone.
    void select(QTableView *table, const QList<int> &rows)
    {
        table->clearSelection();
        for (const int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // A drag as the view starts it: the model writes the dragged rows, then the drop lands.
    bool drag(QTableView *from, const QList<int> &rows, int dropRow, Qt::DropAction action, QModelIndex onto = {})
    {
        QModelIndexList indexes;
        for (const int row : rows)
            indexes.append(from->model()->index(row, 0));
        // The caller owns the data made by mimeData, hence the unique_ptr. A null result means
        // that the model refused to start the drag.
        std::unique_ptr<QMimeData> data(from->model()->mimeData(indexes));
        if (!data)
            return false;
        // Asks before dropping, as a view does, so a refusal at this stage counts as a failed drag
        // and leaves the list untouched.
        if (!own()->canDropMimeData(data.get(), action, dropRow, 0, onto))
            return false;
        return own()->dropMimeData(data.get(), action, dropRow, 0, onto);
    }

private slots:
    // Registers under this object as observer, which is the handle that cleanup uses to take the
    // registration away again.
    void init()
    {
        posted = 0;
        NotificationCenter::defaultCenter()->addObserver(this, QABPhoneFormatController::FormattersChangedNotification, nullptr,
                                                         [this](const Notification &) { ++posted; });
    }

    void cleanup()
    {
        NotificationCenter::defaultCenter()->removeObserver(this);
        pane.reset();
        // Removed after the pane is gone, so the next test starts without stored formats.
        defaults()->removeObjectForKey(PhoneFormatRecord::UserFormatsKey);
    }

    void opensOnTheFirstCountryWithNothingToSave()
    {
        makePane({"## ## ## ## ##"});
        QComboBox *countries = ui().formattersListPopUpButton;
        QStringList listed;
        for (int i = 0; i < countries->count(); ++i)
            listed.append(countries->itemText(i));
        QCOMPARE(listed, QStringList({"France", "Germany", "Switzerland", "United Kingdom", "United States"}));
        // "Custom" is among the sorted countries but not among the entries of the pop-up compared
        // above.
        QVERIFY(pane->sortedCountries().contains("Custom"));
        QCOMPARE(countries->currentText(), QString("France"));
        QCOMPARE(patternsOf(pane->availableFormatters()), QStringList({"0# ## ## ## ##", "+33 # ## ## ## ##", "## ## ## ## ##"}));
        QCOMPARE(patternsOf(pane->userFormatters()), QStringList({"## ## ## ## ##"}));
        QVERIFY(!ui().addSelectedFormatersButton->isEnabled());
        QVERIFY(!ui().remFormatButton->isEnabled());
        QCOMPARE(own()->headerData(0, Qt::Horizontal, QTKTableView::ColumnIdentifierRole).toString(),
                 PhoneFormatRecord::PatternKey);
        // Column 1 holds the sample: the ten slots of the pattern are filled with 0 to 9 in turn,
        // giving "01 23 45 67 89".
        QCOMPARE(own()->data(own()->index(0, 1), Qt::DisplayRole).toString(), QString("01 23 45 67 89"));

        // With the key gone, a write by savePreferences would make it valid again. That way the
        // test proves that nothing was stored, not merely that the same list was stored twice.
        defaults()->removeObjectForKey(PhoneFormatRecord::UserFormatsKey);
        pane->savePreferences();
        QCOMPARE(posted, 0);
        QVERIFY(!defaults()->objectForKey(PhoneFormatRecord::UserFormatsKey).isValid());

        const QPKIconbarPrefItem item = pane->iconbarPrefItem();
        QCOMPARE(item.identifier(), QString("PhonesFormatId"));
        QCOMPARE(item.title(), QString("Phone Formats"));
        QCOMPARE(item.categoryName(), QString("Contacts"));
        QVERIFY(!item.image().isNull());
    }

    // The country chosen in the first-run assistant is the one shown; a name the pane does not
    // list falls back to the first country.
    void opensOnTheCountryChosenAtFirstRun_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("firstPattern");
        QTest::newRow("United States") << "United States" << "United States" << "(###) ###-####";
        QTest::newRow("not listed") << "Atlantis" << "France" << "0# ## ## ## ##";
    }

    void opensOnTheCountryChosenAtFirstRun()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        QFETCH(QString, firstPattern);
        // Has to be set before the pane is built, since the pane picks its first country while
        // opening.
        defaults()->setObjectForKey(chosen, QStringLiteral("PhoneCountryCode"));
        makePane();
        // Removed before the comparisons, because a failing one leaves the test at once and
        // cleanup does not know this key.
        defaults()->removeObjectForKey(QStringLiteral("PhoneCountryCode"));
        QCOMPARE(ui().formattersListPopUpButton->currentText(), shown);
        QCOMPARE(patternsOf(pane->availableFormatters()).value(0), firstPattern);
        // Preselecting a country while opening is not a change by the user, so saving posts
        // nothing.
        pane->savePreferences();
        QCOMPARE(posted, 0);
    }

    void screenshot()
    {
        makePane({"(###) ###-####", "## ## ## ## ##", "+33 # ## ## ## ##"});
        // Selects a row so that the picture also shows the pane with a selection.
        select(ui().availableFormattersTableView, {1});
        QWidget *view = pane->preferencesClientView();
        const QImage shot = view->grab().toImage();
        // Saving an image does not create missing folders, so the folder is made first.
        QDir().mkpath(QFileInfo(QStringLiteral(SCREENSHOT)).path());
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT)));
    }

    void choosingACountryShowsItsFormatsAndCountsAsAChange()
    {
        makePane();
        ui().formattersListPopUpButton->setFocus();
        // Moves from France to the next entry with the keyboard, the way a user would, rather than
        // by setting the index in code.
        QTest::keyClick(ui().formattersListPopUpButton, Qt::Key_Down);
        QCOMPARE(ui().formattersListPopUpButton->currentText(), QString("Germany"));
        QCOMPARE(patternsOf(pane->availableFormatters()).first(), QString("0### #######"));
        // The choice of a country alone is enough for a notification, although the user's own list
        // is still empty and stays so.
        pane->savePreferences();
        QCOMPARE(posted, 1);
        QCOMPARE(defaults()->objectForKey(PhoneFormatRecord::UserFormatsKey).toList(), QVariantList());
    }

    // Rows pair what is typed with what the field keeps: letters vanish, the signs used to write
    // phone numbers stay, and signs such as * ; : ~ = are dropped.
    void typedTextKeepsOnlyFormatCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters") << "0a1b" << "01";
        QTest::newRow("signs") << "+33 (0)#/1-2_3.4,5\"" << "+33 (0)#/1-2_3.4,5\"";
        QTest::newRow("others") << "12*;:~=" << "12";
    }

    void typedTextKeepsOnlyFormatCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        makePane();
        // Sends one key at a time, so the filter has to work while the text is still incomplete.
        QTest::keyClicks(ui().searchTextField, typed);
        QCOMPARE(ui().searchTextField->text(), kept);
    }

    void newFormatIsTypedInPlaceAndSavedOnce()
    {
        makePane({"###"});
        // The button appends a record with the pattern "#" and opens an editor on it. Its index is
        // the position in the list, here 1 after the one stored format.
        QTest::mouseClick(ui().addFormatButton, Qt::LeftButton);
        QCOMPARE(patternsOf(pane->userFormatters()), QStringList({"###", "#"}));
        QCOMPARE(pane->userFormatters().at(1).toMap().value(PhoneFormatRecord::IndexKey).toString(), QString("1"));
        auto *editor = ui().formatTableView->findChild<QLineEdit *>();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        // Selects the initial "#" so that typing replaces it instead of adding to it.
        editor->selectAll();
        // The x and the a are refused while typing, which leaves "(###) ###-####".
        QTest::keyClicks(editor, "(##x#) ###-#a###");
        QCOMPARE(editor->text(), QString("(###) ###-####"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on the next turn of the loop
        const QVariantMap typed = pane->userFormatters().at(1).toMap();
        QCOMPARE(typed.value(PhoneFormatRecord::PatternKey).toString(), QString("(###) ###-####"));
        // The sample follows the edited pattern: ten slots take 0 to 9, so "(###) ###-####"
        // becomes "(012) 345-6789". The index is kept through the edit.
        QCOMPARE(typed.value(PhoneFormatRecord::SampleKey).toString(), QString("(012) 345-6789"));
        QCOMPARE(typed.value(PhoneFormatRecord::IndexKey).toString(), QString("1"));
        QVERIFY(ui().remFormatButton->isEnabled());

        pane->savePreferences();
        QCOMPARE(posted, 1);
        QCOMPARE(patternsOf(defaults()->arrayForKey(PhoneFormatRecord::UserFormatsKey)), QStringList({"###", "(###) ###-####"}));
        // No formattersChanged call is made here, so saving must already have made the shared
        // model read the new list. "###" has three slots and cannot take ten digits, so the second
        // format is used.
        QCOMPARE(QABPhoneFormatModel::sharedInstance()->autoFormatPhoneNumber("4151234567"), QString("(415) 123-4567"));
        // A save clears the changed state: a second one without an edit in between posts nothing,
        // and the count stays at 1.
        pane->savePreferences();
        QCOMPARE(posted, 1);
    }

    void f2EditsAndDeleteRemoves()
    {
        makePane({"###", "####", "#####"});
        QTableView *table = ui().formatTableView;
        table->setFocus();
        // F2 edits the current cell, not the selected one, so the current index is set as well as
        // the selection.
        table->setCurrentIndex(own()->index(1, 0));
        select(table, {1});
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = table->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, "##.##");
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit reaches the list when the delegate commits, which takes another turn of the
        // event loop.
        QCoreApplication::processEvents();
        QCOMPARE(patternsOf(pane->userFormatters()), QStringList({"###", "##.##", "#####"}));

        table->setFocus();
        // Two rows that are not neighbours: removing row 0 shifts the others up, yet the row
        // removed second must still be the old row 2. The middle format is what remains.
        select(table, {0, 2});
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(patternsOf(pane->userFormatters()), QStringList({"##.##"}));
        pane->remFormatButtonActivated(ui().remFormatButton); // nothing selected: nothing happens
        QCOMPARE(pane->userFormatters().size(), 1);
    }

    void availableFormatsAreAddedByButtonDoubleClickAndF2()
    {
        makePane();
        QTableView *table = ui().availableFormattersTableView;
        // Rows 0 and 2 of the French formats are appended in that order, and row 1 must not slip
        // in between.
        select(table, {0, 2});
        QVERIFY(ui().addSelectedFormatersButton->isEnabled());
        QTest::mouseClick(ui().addSelectedFormatersButton, Qt::LeftButton);
        QCOMPARE(patternsOf(pane->userFormatters()), QStringList({"0# ## ## ## ##", "## ## ## ## ##"}));
        // Each record keeps the index text it carries.
        QCOMPARE(pane->userFormatters().at(1).toMap().value(PhoneFormatRecord::IndexKey).toString(), QString("2"));

        select(table, {1});
        // Emits the view's signal directly, which tests the pane's reaction without depending on
        // cell positions on screen.
        emit table->doubleClicked(available()->index(1, 0));
        QCOMPARE(pane->userFormatters().size(), 3);

        table->setFocus();
        table->setCurrentIndex(available()->index(0, 0));
        select(table, {0});
        // In the available list F2 adds the row to the user's list instead of editing it. The
        // check below accepts either no editor or one that is not visible.
        QTest::keyClick(table, Qt::Key_F2);
        QCOMPARE(patternsOf(pane->userFormatters()).last(), QString("0# ## ## ## ##"));
        QVERIFY(!table->findChild<QLineEdit *>() || !table->findChild<QLineEdit *>()->isVisible());
    }

    // dropRow counts positions before the dragged row is taken out: moving A to 2 in A, B, C puts
    // it between B and C, and 3 puts it last. A drop row of -1 also means the end. When rows 0 and
    // 1 are dragged together, B alone moves and A stays.
    void dragsMoveWithinTheListAndCopyFromTheAvailableOne_data()
    {
        QTest::addColumn<QList<int>>("dragged");
        QTest::addColumn<int>("dropRow");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first below the third") << QList<int>{0} << 3 << QStringList{"B", "C", "A"};
        QTest::newRow("third above the first") << QList<int>{2} << 0 << QStringList{"C", "A", "B"};
        QTest::newRow("first between second and third") << QList<int>{0} << 2 << QStringList{"B", "A", "C"};
        QTest::newRow("last of several rows moves") << QList<int>{0, 1} << 3 << QStringList{"A", "C", "B"};
        QTest::newRow("below the end") << QList<int>{0} << -1 << QStringList{"B", "C", "A"};
    }

    void dragsMoveWithinTheListAndCopyFromTheAvailableOne()
    {
        QFETCH(QList<int>, dragged);
        QFETCH(int, dropRow);
        QFETCH(QStringList, after);
        makePane({"A", "B", "C"});
        QVERIFY(drag(ui().formatTableView, dragged, dropRow, Qt::MoveAction));
        QCOMPARE(patternsOf(pane->userFormatters()), after);
        // A move within the list counts as a change, and the new order is what gets stored.
        pane->savePreferences();
        QCOMPARE(posted, 1);
        QCOMPARE(patternsOf(defaults()->arrayForKey(PhoneFormatRecord::UserFormatsKey)), after);
    }

    void twoAvailableFormatsDropBetweenTheFirstTwoRows()
    {
        makePane({"A", "B"});
        // Rows 0 and 2 are inserted at 1 and 2 in their original order, which pushes B from
        // position 1 to 3.
        QVERIFY(drag(ui().availableFormattersTableView, {0, 2}, 1, Qt::CopyAction));
        QCOMPARE(patternsOf(pane->userFormatters()), QStringList({"A", "0# ## ## ## ##", "## ## ## ## ##", "B"}));
        QCOMPARE(pane->availableFormatters().size(), 3); // copied, not moved
        pane->savePreferences();
        QCOMPARE(patternsOf(defaults()->arrayForKey(PhoneFormatRecord::UserFormatsKey)),
                 QStringList({"A", "0# ## ## ## ##", "## ## ## ## ##", "B"}));
    }

    void dropsThatAreRefused()
    {
        // Covers the refusals one after another on the same two formats; the closing checks show
        // that none of them altered the list or marked it as changed.
        makePane({"A", "B"});
        // Onto a row, rather than between two.
        QVERIFY(!drag(ui().formatTableView, {0}, -1, Qt::MoveAction, own()->index(1, 0)));
        // Onto the available list.
        QModelIndexList rows{own()->index(0, 0)};
        std::unique_ptr<QMimeData> data(own()->mimeData(rows));
        QVERIFY(data && data->hasFormat(QABPhoneFormatController::DragType));
        // The data carries a fixed marker text and no row numbers, so the pane has to remember by
        // itself which rows are being dragged.
        QCOMPARE(data->data(QABPhoneFormatController::DragType), QByteArray("AllToSelect"));
        QVERIFY(!available()->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
        // A drag the pane did not start.
        QMimeData foreign;
        // Type and content are the same as in the pane's own drags. The refusal therefore has to
        // rest on something other than the data's content.
        foreign.setData(QABPhoneFormatController::DragType, "AllToSelect");
        QVERIFY(!own()->canDropMimeData(&foreign, Qt::CopyAction, 0, 0, {}));
        QVERIFY(!own()->dropMimeData(&foreign, Qt::CopyAction, 0, 0, {}));
        QCOMPARE(patternsOf(pane->userFormatters()), QStringList({"A", "B"}));
        pane->savePreferences();
        QCOMPARE(posted, 0);
    }

    void rowsGoneSinceTheDragStartedAreIgnored()
    {
        makePane({"A"});
        // The drag starts while the three French formats are listed, and it covers the second and
        // third of them.
        QModelIndexList rows{available()->index(1, 0), available()->index(2, 0)};
        std::unique_ptr<QMimeData> data(available()->mimeData(rows));
        // The available list becomes shorter while the drag is on its way.
        ui().searchTextField->setText("012345678901");
        // Twelve digits leave two fitting formats, so row 2 no longer exists when the drop
        // arrives.
        pane->searchActivated(ui().searchTextField);
        QCOMPARE(pane->availableFormatters().size(), 2);
        QVERIFY(own()->dropMimeData(data.get(), Qt::CopyAction, 1, 0, {}));
        // Rows are looked up at the time of the drop: row 1 yields the search result now standing
        // there, not the French format seen at the start. Row 2 is skipped, and the drop still
        // succeeds.
        QCOMPARE(patternsOf(pane->userFormatters()), QStringList({"A", "0#### #######"}));
    }

    void searchShowsFittingFormatsAndEmptyingItGoesBack()
    {
        makePane();
        QTest::keyClicks(ui().searchTextField, "415 123 4567");
        // Return starts the search. While results are shown, the country pop-up is disabled,
        // because the list no longer belongs to a country.
        QTest::keyClick(ui().searchTextField, Qt::Key_Return);
        QVERIFY(!ui().formattersListPopUpButton->isEnabled());
        QVERIFY(!ui().searchProgressIndicator->isVisible());
        const QVariantList found = pane->availableFormatters();
        QVERIFY(found.size() >= 3);
        // A record from a search holds the pattern and the searched number written in it, but no
        // index.
        QCOMPARE(found.first().toMap(), QVariantMap({{PhoneFormatRecord::PatternKey, "(###) ###-####"},
                                                     {PhoneFormatRecord::SampleKey, "(415) 123-4567"}}));
        QCOMPARE(available()->rowCount(), found.size());

        // Emptying the field is enough to bring back the country's formats and enable the pop-up;
        // no Return is needed.
        ui().searchTextField->clear();
        QVERIFY(ui().formattersListPopUpButton->isEnabled());
        QCOMPARE(patternsOf(pane->availableFormatters()).first(), QString("0# ## ## ## ##"));

        // Fourteen digits fit no format, and the search empties the list rather than keeping the
        // earlier results.
        QTest::keyClicks(ui().searchTextField, "12345678901234");
        QTest::keyClick(ui().searchTextField, Qt::Key_Return);
        QVERIFY(pane->availableFormatters().isEmpty());
    }

    // The pane serves two tables through the same methods and tells them apart by pointer. An
    // unknown table gets no rows, an invalid value and no drag; an empty row list starts no drag
    // even for a known table.
    void otherTablesGetNothing()
    {
        makePane({"A"});
        QTableView other;
        QCOMPARE(pane->numberOfRowsInTableView(&other), 0);
        QVERIFY(!pane->tableViewObjectValueForTableColumnRow(&other, PhoneFormatRecord::PatternKey, 0).isValid());
        QMimeData data;
        QVERIFY(!pane->tableViewWriteRowsToPasteboard(&other, {0}, &data));
        QVERIFY(!pane->tableViewWriteRowsToPasteboard(ui().formatTableView, {}, &data));
    }

    // Both lookups use the same class name and differ in the interface asked for, so the class has
    // to be registered for each of the two.
    void registeredAsAPaneStoppedByTheShell()
    {
        QVERIFY(ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABPhoneFormatController));
        QVERIFY(ClassRegistry::find<ApplicationLifecycle>(ClassName::QABPhoneFormatController));
    }
};

CW_TEST_MAIN(tst_QABPhoneFormatController)
#include "tst_QABPhoneFormatController.moc"
