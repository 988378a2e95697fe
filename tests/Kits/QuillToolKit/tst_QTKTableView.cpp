/*
 * Checks a table view whose columns are known by identifiers: saving and restoring their layout in
 * the user defaults, hiding them from the header menu, width limits, sort arrows, selection by row
 * numbers and clicks on rating stars. Most tests build a small contact table, act on it through
 * its methods or through mouse events, then read back the table, its header or the defaults. The
 * layout keys are shared by the tests, so they are cleared before each one; a leftover layout
 * would otherwise change the next result.
 */
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QHeaderView>
#include <QMenu>
#include <QSet>
#include <QStandardItemModel>

#include <algorithm>

namespace {

const QTKTableView::LayoutKeys Keys{QStringLiteral("2.0_ContactTableViewColumns"),
                                    QStringLiteral("2.0_ContactTableViewColumnsSize"),
                                    QStringLiteral("2.0_ContactTableViewHighlightedColumn"),
                                    QStringLiteral("ContactTableViewOrder")};

// Identifiers and Titles run in parallel: the same index gives a column's identifier, its title
// and its place in the model. An entry added to one needs its partner in the other.
const QStringList Identifiers{QStringLiteral("kABPersonFlags"),       QStringLiteral("kABFirstNameProperty"),
                              QStringLiteral("kABLastNameProperty"),  QStringLiteral("kABJobTitleProperty"),
                              QStringLiteral("Rating"),               QStringLiteral("kABEmailProperty")};
const QStringList Titles{QStringLiteral("Type"),   QStringLiteral("First Name"), QStringLiteral("Last Name"),
                         QStringLiteral("Job Title"), QStringLiteral("Rating"), QStringLiteral("Main Email")};

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// A contact table in miniature, with its built-in layout.
struct ContactTable
{
    // The model is declared before the table, so the table is destroyed first and does not outlive
    // the model it shows.
    QStandardItemModel model{3, int(Identifiers.size())};
    QTKTableView table;

    ContactTable()
    {
        for (int column = 0; column < Identifiers.size(); ++column) {
            auto *header = new QStandardItem(Titles.at(column));
            // The identifier is kept in the header item under its own role, so a column can be
            // found whatever its title or position.
            header->setData(Identifiers.at(column), QTKTableView::ColumnIdentifierRole);
            model.setHorizontalHeaderItem(column, header);
        }
        table.setModel(&model);
        // Every column starts at 100, so a width of 100 later means that nothing changed it.
        for (int column = 0; column < Identifiers.size(); ++column)
            table.setColumnWidth(column, 100);
        table.resize(900, 300);
        table.show();
    }

    // columnWithIdentifier() gives the model's column, which is what columnWidth() takes, so this
    // holds after columns have been moved.
    int width(const QString &identifier) const { return table.columnWidth(table.columnWithIdentifier(identifier)); }
};

void clearLayout()
{
    for (const QString &key : {Keys.columns, Keys.sizes, Keys.highlightedColumn, Keys.order})
        defaults()->removeObjectForKey(key);
}

} // namespace

class TestQTKTableView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and before each row of a data-driven one.
    void init() { clearLayout(); }

    void layoutSavedThenRestored()
    {
        {
            // The first table lives in a block of its own and is gone before the second is made,
            // so the layout can reach the second through the defaults alone.
            ContactTable before;
            before.table.hideTableColumn(QStringLiteral("kABJobTitleProperty"));
            QHeaderView *header = before.table.horizontalHeader();
            // moveSection() takes visual positions, while columnWithIdentifier() gives a logical
            // one, hence the conversion. The email column goes from the end to position 1, just
            // after the flags.
            header->moveSection(header->visualIndex(before.table.columnWithIdentifier(QStringLiteral("kABEmailProperty"))),
                                1);
            before.table.setColumnWidth(before.table.columnWithIdentifier(QStringLiteral("kABEmailProperty")), 210);
            before.table.setHighlightedTableColumn(QStringLiteral("Rating"));
            before.table.setIndicatorImageInTableColumn(QTKImage::arrowDownImage(), QStringLiteral("Rating"));
            before.table.saveColumnLayout(Keys);
        }
        const QStringList shown{QStringLiteral("kABPersonFlags"), QStringLiteral("kABEmailProperty"),
                                QStringLiteral("kABFirstNameProperty"), QStringLiteral("kABLastNameProperty"),
                                QStringLiteral("Rating")};
        // The stored list follows the order on screen and leaves out the hidden job title.
        QCOMPARE(defaults()->stringArrayForKey(Keys.columns), shown);
        const QVariantList sizes = defaults()->arrayForKey(Keys.sizes);
        // Widths pair with the stored columns by index, so entry 1 is the email column's 210.
        QCOMPARE(sizes.size(), shown.size());
        // Widths are stored as doubles, though the header itself works with whole pixels.
        QCOMPARE(sizes.at(1).typeId(), QMetaType::Double);
        QCOMPARE(sizes.at(1).toDouble(), 210.0);
        QCOMPARE(defaults()->stringForKey(Keys.highlightedColumn), QStringLiteral("Rating"));
        QCOMPARE(defaults()->stringForKey(Keys.order), QTKImage::arrowDownImage());

        ContactTable after;
        after.table.restoreColumnLayout(Keys);
        QCOMPARE(after.table.shownColumnIdentifiers(), shown);
        QCOMPARE(after.width(QStringLiteral("kABEmailProperty")), 210);
        QCOMPARE(after.table.highlightedTableColumn(), QStringLiteral("Rating"));
        QCOMPARE(after.table.indicatorImageInTableColumn(QStringLiteral("Rating")), QTKImage::arrowDownImage());
        const QHeaderView *header = after.table.horizontalHeader();
        QVERIFY(header->isSortIndicatorShown());
        // The header knows the sorted column by its logical index, so the moved email column does
        // not shift it.
        QCOMPARE(header->sortIndicatorSection(), after.table.columnWithIdentifier(QStringLiteral("Rating")));
    }

    void savingWithoutSortColumnRemovesItsKeys()
    {
        // Stale values are stored first; without them the keys would be missing anyway and the
        // test would prove nothing.
        defaults()->setObjectForKey(QStringLiteral("Rating"), Keys.highlightedColumn);
        defaults()->setObjectForKey(QTKImage::arrowUpImage(), Keys.order);
        ContactTable table;
        table.table.saveColumnLayout(Keys);
        QVERIFY(!defaults()->objectForKey(Keys.highlightedColumn).isValid());
        QVERIFY(!defaults()->objectForKey(Keys.order).isValid());
        QCOMPARE(defaults()->stringArrayForKey(Keys.columns), Identifiers);
    }

    void restoreUsesWhatItCanOfAStoredLayout_data()
    {
        QTest::addColumn<QVariant>("columns");
        QTest::addColumn<QVariant>("sizes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("lastNameWidth");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << Identifiers << 100;
        QTest::newRow("not an array") << QVariant(QStringLiteral("kABFirstNameProperty")) << QVariant() << Identifiers
                                      << 100;
        // An array without one usable entry counts as no layout: all columns stay, for otherwise
        // the table would be left with none.
        QTest::newRow("no known column") << QVariant(QVariantList{QStringLiteral("Ghost"), 3}) << QVariant()
                                         << Identifiers << 100;
        // Widths are matched to entries before the unusable ones are dropped. The last name takes
        // its first width, 130; 999 and 1 go with the unknown entries, and 40 with the repeat is
        // ignored.
        QTest::newRow("unknown and repeated entries passed over")
            << QVariant(QVariantList{QStringLiteral("kABLastNameProperty"), QStringLiteral("Ghost"), 7,
                                     QStringLiteral("kABLastNameProperty"), QStringLiteral("kABFirstNameProperty")})
            << QVariant(QVariantList{130.0, 999.0, 1.0, 40.0, 95.0})
            << QStringList{QStringLiteral("kABLastNameProperty"), QStringLiteral("kABFirstNameProperty")} << 130;
        // The last name is second in the list but there is one width, so it keeps its 100.
        QTest::newRow("fewer widths than columns")
            << QVariant(QVariantList{QStringLiteral("kABFirstNameProperty"), QStringLiteral("kABLastNameProperty")})
            << QVariant(QVariantList{120.0})
            << QStringList{QStringLiteral("kABFirstNameProperty"), QStringLiteral("kABLastNameProperty")} << 100;
        // A width stored as text is converted, so the text 150 gives 150 pixels.
        QTest::newRow("widths as texts")
            << QVariant(QVariantList{QStringLiteral("kABLastNameProperty")}) << QVariant(QVariantList{QStringLiteral("150")})
            << QStringList{QStringLiteral("kABLastNameProperty")} << 150;
    }

    void restoreUsesWhatItCanOfAStoredLayout()
    {
        QFETCH(QVariant, columns);
        QFETCH(QVariant, sizes);
        QFETCH(QStringList, shown);
        QFETCH(int, lastNameWidth);
        defaults()->setObjectForKey(columns, Keys.columns);
        defaults()->setObjectForKey(sizes, Keys.sizes);
        // The highlighted column is unknown in every row of the table, so neither a highlight nor
        // a sort arrow may appear, whatever the columns are.
        defaults()->setObjectForKey(QStringLiteral("Ghost"), Keys.highlightedColumn);
        ContactTable table;
        table.table.restoreColumnLayout(Keys);
        QCOMPARE(table.table.shownColumnIdentifiers(), shown);
        QCOMPARE(table.width(QStringLiteral("kABLastNameProperty")), lastNameWidth);
        QVERIFY(table.table.highlightedTableColumn().isEmpty());
        QVERIFY(!table.table.horizontalHeader()->isSortIndicatorShown());
    }

    void headerMenuHidesAndShowsColumnsTheCallerLets()
    {
        ContactTable table;
        QStringList asked;
        // The callback notes each question and refuses to hide the first name. It holds a
        // reference to the list above it, which must live as long as the callback may be called.
        table.table.setColumnShouldHide([&asked](const QString &identifier) {
            asked.append(identifier);
            return identifier != QLatin1String("kABFirstNameProperty");
        });
        table.table.activateColumnsManagement(true);
        // This comes after the column management is switched on, so the menu has to remember the
        // title rather than read it from the header now.
        table.model.horizontalHeaderItem(0)->setText(QString()); // an image header: its title goes

        // Asks for the header's menu as a right click would, then looks up an entry by its title.
        // Menus from earlier calls may still be children of the table, so the last one is taken as
        // the one just opened. The result is null when no entry has that title.
        const auto menuAction = [&table](const QString &title) -> QAction * {
            QHeaderView *header = table.table.horizontalHeader();
            emit header->customContextMenuRequested(QPoint(5, 5));
            const QList<QMenu *> menus = table.table.findChildren<QMenu *>();
            for (QAction *action : menus.last()->actions()) {
                if (action->text() == title)
                    return action;
            }
            return nullptr;
        };
        QVERIFY(menuAction(QStringLiteral("Type"))); // listed under the title it had

        menuAction(QStringLiteral("Job Title"))->trigger();
        QVERIFY(!table.table.shownColumnIdentifiers().contains(QStringLiteral("kABJobTitleProperty")));
        menuAction(QStringLiteral("First Name"))->trigger();
        QVERIFY(table.table.shownColumnIdentifiers().contains(QStringLiteral("kABFirstNameProperty")));
        // The menu has been opened three times by now, yet there are two questions: one for each
        // attempt to hide, the refused one included.
        QCOMPARE(asked, (QStringList{QStringLiteral("kABJobTitleProperty"), QStringLiteral("kABFirstNameProperty")}));

        QAction *jobTitle = menuAction(QStringLiteral("Job Title"));
        // An unchecked entry stands for a hidden column, and triggering it brings the column back.
        QVERIFY(!jobTitle->isChecked());
        jobTitle->trigger();
        QVERIFY(table.table.shownColumnIdentifiers().contains(QStringLiteral("kABJobTitleProperty")));
    }

    void widthsStayWithinTheirLimits()
    {
        ContactTable table;
        // Equal limits fix the width, and they act at once: the column goes from 100 to 94 before
        // anyone sets a width.
        table.table.setColumnWidthLimits(QStringLiteral("Rating"), 94, 94);
        table.table.setColumnWidthLimits(QStringLiteral("kABFirstNameProperty"), 90, 2000);
        QCOMPARE(table.width(QStringLiteral("Rating")), 94);
        table.table.setColumnWidth(table.table.columnWithIdentifier(QStringLiteral("Rating")), 200);
        QCOMPARE(table.width(QStringLiteral("Rating")), 94);
        // 40 is under the minimum and is raised to 90; the 300 set afterwards lies between 90 and
        // 2000 and stays.
        table.table.setColumnWidth(table.table.columnWithIdentifier(QStringLiteral("kABFirstNameProperty")), 40);
        QCOMPARE(table.width(QStringLiteral("kABFirstNameProperty")), 90);
        table.table.setColumnWidth(table.table.columnWithIdentifier(QStringLiteral("kABFirstNameProperty")), 300);
        QCOMPARE(table.width(QStringLiteral("kABFirstNameProperty")), 300);
    }

    void headerClickNamesTheColumn()
    {
        ContactTable table;
        QStringList clicked;
        connect(&table.table, &QTKTableView::didClickTableColumn, this,
                [&clicked](const QString &identifier) { clicked.append(identifier); });
        QHeaderView *header = table.table.horizontalHeader();
        const int column = table.table.columnWithIdentifier(QStringLiteral("kABLastNameProperty"));
        // The click goes to the header's viewport, which is what receives its mouse events. 20
        // pixels into a column of 100 keeps it clear of the edges, where a press would start a
        // resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
        QCOMPARE(clicked, QStringList{QStringLiteral("kABLastNameProperty")});
    }

    void upArrowAndDownArrowShowAsSuch()
    {
        ContactTable table;
        QHeaderView *header = table.table.horizontalHeader();
        table.table.setHighlightedTableColumn(QStringLiteral("kABFirstNameProperty"));
        // Highlighting a column does not show an arrow by itself; that takes an indicator image.
        QVERIFY(!header->isSortIndicatorShown());
        table.table.setIndicatorImageInTableColumn(QTKImage::arrowUpImage(), QStringLiteral("kABFirstNameProperty"));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder); // drawn as an up arrow
        table.table.setIndicatorImageInTableColumn(QTKImage::arrowDownImage(), QStringLiteral("kABFirstNameProperty"));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        table.table.setIndicatorImageInTableColumn(QString(), QStringLiteral("kABFirstNameProperty"));
        QVERIFY(!header->isSortIndicatorShown());
        // The image names and Qt's sort orders run opposite ways: the down arrow is the one with
        // Descending in its name, but the header shows it under AscendingOrder.
        QVERIFY(QTKImage::arrowDownImage().contains(QLatin1String("Descending")));
        QVERIFY(!QTKImage::arrowUpImage().contains(QLatin1String("Descending")));
    }

    void starUnderThePointer_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("star");
        // A 94-point cell: stars of 18 points from x 2.
        QTest::newRow("left padding") << 1 << 0;
        QTest::newRow("first") << 2 << 1;
        // Counted from x 2, this is (40 - 2) / 18 = 2 whole stars passed, so the third is hit.
        // Five stars end at 2 + 5 * 18 = 92: x 91 is still the fifth and 93 is past them. The
        // result 0 means no star.
        QTest::newRow("third") << 40 << 3;
        QTest::newRow("fifth") << 91 << 5;
        QTest::newRow("right of the stars") << 93 << 0;
    }

    void starUnderThePointer()
    {
        QFETCH(int, x);
        QFETCH(int, star);
        QCOMPARE(QTKMultiEditableImageCell::starAtPosition(QRect(0, 0, 94, 22), QPoint(x, 10)), star);
    }

    // Rows selected in any order become one range per run of contiguous rows, each spanning
    // every column, so that the selection model answers about them as about a selection made
    // by hand; the rows read back agree with the selection model's own answer.
    void rowsSelectedAsFewRanges_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("extend");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("ranges");
        QList<int> everyOther;
        // 40 single rows with gaps between them, so that no two can join into one range.
        for (int row = 0; row < 80; row += 2)
            everyOther.append(row);
        QList<int> all;
        QList<int> backwards;
        for (int row = 0; row < 80; ++row) {
            all.append(row);
            backwards.prepend(row);
        }
        // Sorted and without the repeated 4, the rows form the runs 3 to 5, 9 and 11, hence 3
        // ranges.
        QTest::newRow("runs, any order, repeats") << QList<int>{} << QList<int>{9, 4, 3, 5, 4, 11} << false
                                                  << QList<int>{3, 4, 5, 9, 11} << 3;
        // The rows are handed over from 79 down to 0 and still have to become one range.
        QTest::newRow("every row") << QList<int>{} << backwards << false << all << 1;
        // The table has 80 rows, 0 to 79, so -1, 80 and 400 are passed over and row 0 remains.
        QTest::newRow("rows outside the table") << QList<int>{} << QList<int>{-1, 0, 80, 400} << false << QList<int>{0} << 1;
        QTest::newRow("replaces") << QList<int>{0, 1} << QList<int>{6, 7} << false << QList<int>{6, 7} << 1;
        QTest::newRow("replaces many ranges") << everyOther << QList<int>{6, 7, 8} << false << QList<int>{6, 7, 8} << 1;
        // The rows selected before keep their own ranges, here one each.
        QTest::newRow("extends") << QList<int>{0, 1} << QList<int>{6, 7} << true << QList<int>{0, 1, 6, 7} << 3;
        // An empty list still replaces the selection, so it clears it; with extend set, as in the
        // last row of data, it leaves it alone.
        QTest::newRow("none clears") << QList<int>{2} << QList<int>{} << false << QList<int>{} << 0;
        QTest::newRow("none clears many ranges") << everyOther << QList<int>{} << false << QList<int>{} << 0;
        QTest::newRow("none added") << QList<int>{2} << QList<int>{} << true << QList<int>{2} << 1;
    }

    void rowsSelectedAsFewRanges()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, rows);
        QFETCH(bool, extend);
        QFETCH(QList<int>, selected);
        QFETCH(int, ranges);
        ContactTable table;
        table.model.setRowCount(80);
        table.table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Rows are selected one call at a time, so that each starts out as a range of its own.
        for (int row : before)
            table.table.selectionModel()->select(table.model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // What listeners are told adds up to the new selection.
        QSet<int> told(before.cbegin(), before.cend());
        connect(table.table.selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [&told](const QItemSelection &added, const QItemSelection &removed) {
                    // Removed rows are taken out before added ones go in, so a row named in both
                    // ends up selected.
                    for (const QModelIndex &index : removed.indexes())
                        told.remove(index.row());
                    for (const QModelIndex &index : added.indexes())
                        told.insert(index.row());
                });
        table.table.selectRows(rows, extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
        // Compared without sorting, so selectedRowNumbers() has to give ascending numbers without
        // repeats.
        QCOMPARE(table.table.selectedRowNumbers(), selected);
        QCOMPARE(table.table.selectionModel()->selection().size(), ranges);
        QList<int> byTheModel;
        for (const QModelIndex &index : table.table.selectionModel()->selectedRows())
            byTheModel.append(index.row());
        // The selection model lists rows in the order of its ranges, which need not be ascending.
        std::sort(byTheModel.begin(), byTheModel.end());
        QCOMPARE(byTheModel, selected);
        QCOMPARE(told, QSet<int>(selected.cbegin(), selected.cend()));
    }

    // What a click with Ctrl takes out of a range is no longer read as selected.
    void rowsReadFromRangesSplitByTheUser()
    {
        ContactTable table;
        table.model.setRowCount(8);
        table.table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Makes one range of rows 0 to 7. The click with Ctrl then takes row 3 out of its middle,
        // so reading the range's two ends would no longer be enough.
        table.table.selectAll();
        // visualRect() is in the viewport's coordinates, so the click is sent to the viewport and
        // not to the table.
        QTest::mouseClick(table.table.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table.table.visualRect(table.model.index(3, 1)).center());
        QCOMPARE(table.table.selectedRowNumbers(), (QList<int>{0, 1, 2, 4, 5, 6, 7}));
    }

    void clickOnAStarHandsItsNumberToTheModel()
    {
        ContactTable table;
        // The table does not take ownership of a delegate set for a column; the table given as its
        // parent deletes it.
        table.table.setItemDelegateForColumn(table.table.columnWithIdentifier(QStringLiteral("Rating")),
                                             new QTKMultiEditableImageCell(&table.table));
        // Fixes the cell at 94, the width for which the star positions are tested above.
        table.table.setColumnWidthLimits(QStringLiteral("Rating"), 94, 94);
        const QModelIndex rating = table.model.index(1, table.table.columnWithIdentifier(QStringLiteral("Rating")));
        // Starting from 1 makes sure that the 3 read below comes from the click.
        table.model.setData(rating, 1);
        const QRect cell = table.table.visualRect(rating);
        // 40 pixels into the cell is the third star, as in the test of positions above.
        QTest::mouseClick(table.table.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 40, cell.center().y()));
        // The model receives the star's number as text, not as an integer.
        QCOMPARE(rating.data(Qt::EditRole), QVariant(QStringLiteral("3")));
        // A click on a star still makes its row the current one, as a click elsewhere in the row
        // would.
        QCOMPARE(table.table.currentIndex().row(), 1);
    }
};

CW_TEST_MAIN(TestQTKTableView)
#include "tst_QTKTableView.moc"
