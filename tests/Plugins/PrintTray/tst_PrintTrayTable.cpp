/*
 * Checks the print tray's table on its own: sorting by header click, the column layout kept in the
 * user defaults, keys and double clicks, row stripes and row sizes. The Tray template joins a
 * queue, its model and a table the way the application does, and restores the stored layout while
 * it is constructed. Tests that depend on stored settings therefore write them before they create
 * a Tray. fill() queues three persons, and names() reads them back in row order to show which sort
 * is in effect.
 */
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include "Platform/Gui/RowHeight.h"
#include "TestMain.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {

const QDateTime Start(QDate(2026, 3, 1), QTime(9, 30));

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

PrintTrayTable::Keys contactKeys()
{
    // The values are positional: column list, widths, highlighted column and sort order, then the
    // stripe switch and the stripe colour.
    return {{QStringLiteral("PrintTableViewColumns"), QStringLiteral("PrintTableViewColumnsSize"),
             QStringLiteral("PrintTableViewHighlightedColumn"), QStringLiteral("PrintTableViewOrder")},
            QStringLiteral("ContactAlternateRowButtonState"),
            QStringLiteral("ContactAlternateRowColor")};
}

// A contact tray's queue and a table over it, as a tray's main view builds them.
template <class Element>
struct Tray {
    // The order of these members matters: the model is built on the queue and the table on the
    // model, and members are constructed in the order of their declaration.
    PrintTrayQueue<Element> queue;
    PrintTrayElementModel<Element> model{queue};
    PrintTrayTable table;

    // The table does not sort by itself. It calls back with a column and a direction, and the
    // callback sorts this tray's queue. Because the callback keeps the address of the Tray, the
    // object must stay where it was built.
    explicit Tray(PrintTrayTable::Keys keys = contactKeys())
        : table(&model, std::move(keys), [this](const QString &identifier, bool descending) {
            PrintTray::sortQueue(queue, identifier, descending);
        })
    {
        table.tableView()->resize(600, 300);
        // Reads the defaults at this point, so a layout stored later does not reach this table
        // through the constructor.
        table.restoreLayout();
    }
};

QCKPersonPtr named(const QString &name)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(name, kABFirstNameProperty);
    return person;
}

// Queues Ann, Cy, Bo deposited on days 2, 0, 1.
QList<QCKPersonPtr> fill(Tray<QCKPerson> &tray)
{
    // The data keeps the orders apart: queued it reads Ann, Cy, Bo, oldest first Cy, Bo, Ann, and
    // by name Ann, Bo, Cy. Newest first also reads Ann, Bo, Cy, so the names alone do not separate
    // those two.
    const QList<QCKPersonPtr> persons{named(QStringLiteral("Ann")), named(QStringLiteral("Cy")), named(QStringLiteral("Bo"))};
    tray.queue.append(persons[0], Start.addDays(2), QStringLiteral("0"));
    tray.queue.append(persons[1], Start, QStringLiteral("0"));
    tray.queue.append(persons[2], Start.addDays(1), QStringLiteral("0"));
    tray.table.reloadDataWithSelection(false);
    return persons;
}

QStringList names(const Tray<QCKPerson> &tray)
{
    QStringList shown;
    // Column 1 is the name column of the model. Model columns do not change when the user drags a
    // header section, so this also works on a rearranged table.
    for (int row = 0; row < tray.model.rowCount(); ++row)
        shown << tray.model.data(tray.model.index(row, 1)).toString();
    return shown;
}

int width(const Tray<QCKPerson> &tray, const char *identifier)
{
    return tray.table.tableView()->columnWidth(PrintTrayTableModel::columnOf(QLatin1String(identifier)));
}

} // namespace

class tst_PrintTrayTable : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Storing an empty value makes the contact layout count as never saved, so tests do not
        // see columns or a sort order left by another one. The task and stripe keys are not
        // touched.
        for (const QString &key : {QStringLiteral("PrintTableViewColumns"), QStringLiteral("PrintTableViewColumnsSize"),
                                   QStringLiteral("PrintTableViewHighlightedColumn"), QStringLiteral("PrintTableViewOrder")})
            defaults()->setObjectForKey(QVariant(), key);
    }

    void firstStartShowsTheBuiltColumnsUnsorted()
    {
        Tray<QCKPerson> tray;
        fill(tray);
        QCOMPARE(tray.table.tableView()->shownColumnIdentifiers(),
                 QStringList({"PRINT_ICONE", "PRINT_NAME", "PRINT_NUMBER", "PRINT_DATE"}));
        // No column is highlighted, so the rows keep the order in which they were queued.
        QCOMPARE(tray.table.tableView()->highlightedTableColumn(), QString());
        QCOMPARE(names(tray), QStringList({"Ann", "Cy", "Bo"}));
        QCOMPARE(width(tray, "PRINT_ICONE"), 24);
    }

    // A first click sorts oldest first under the down arrow, a second newest first under the up
    // arrow; another column takes the arrow. The selection follows its elements.
    void headerClicksCycleTheOrder()
    {
        Tray<QCKPerson> tray;
        const QList<QCKPersonPtr> persons = fill(tray);
        // Selects Ann. Sorting oldest first moves her from row 0 to row 2, newest first back to
        // row 0, and the selection has to move along.
        tray.table.selectRows({0});
        QTKTableView *table = tray.table.tableView();

        tray.table.didClickTableColumn(QStringLiteral("PRINT_DATE"));
        QCOMPARE(table->indicatorImageInTableColumn(QStringLiteral("PRINT_DATE")), QTKImage::arrowDownImage());
        QCOMPARE(names(tray), QStringList({"Cy", "Bo", "Ann"}));
        QCOMPARE(tray.table.selectedRows(), QList<int>({2}));

        tray.table.didClickTableColumn(QStringLiteral("PRINT_DATE"));
        QCOMPARE(table->indicatorImageInTableColumn(QStringLiteral("PRINT_DATE")), QTKImage::arrowUpImage());
        QVERIFY(tray.table.sortsDescending());
        QCOMPARE(names(tray), QStringList({"Ann", "Bo", "Cy"}));
        QCOMPARE(tray.table.selectedRows(), QList<int>({0}));

        tray.table.didClickTableColumn(QStringLiteral("PRINT_NAME"));
        QCOMPARE(table->indicatorImageInTableColumn(QStringLiteral("PRINT_DATE")), QString());
        QCOMPARE(table->highlightedTableColumn(), QStringLiteral("PRINT_NAME"));
        // The rows read as they did newest first, so it is the highlight and the removed arrow
        // above that prove the change of column.
        QCOMPARE(names(tray), QStringList({"Ann", "Bo", "Cy"}));

        // A reload without keeping drops the selection.
        tray.table.reloadDataWithSelection(false);
        QVERIFY(tray.table.selectedRows().isEmpty());
    }

    void layoutSurvivesARebuild()
    {
        {
            // The inner block destroys this table before the second is built, so what the second
            // one shows can only have come through the defaults.
            Tray<QCKPerson> tray;
            fill(tray);
            // Two clicks on the same column leave it sorted newest first, the less obvious state
            // to restore.
            tray.table.didClickTableColumn(QStringLiteral("PRINT_DATE"));
            tray.table.didClickTableColumn(QStringLiteral("PRINT_DATE"));
            QTKTableView *table = tray.table.tableView();
            table->hideTableColumn(QStringLiteral("PRINT_NUMBER"));
            // Moves the name in front of the icon. These are visual positions, whereas the column
            // width below is addressed by model column.
            table->horizontalHeader()->moveSection(1, 0);
            table->setColumnWidth(PrintTrayTableModel::columnOf(QStringLiteral("PRINT_NAME")), 150);
            tray.table.saveLayout();
        }
        Tray<QCKPerson> rebuilt;
        fill(rebuilt);
        QTKTableView *table = rebuilt.table.tableView();
        QCOMPARE(table->shownColumnIdentifiers(), QStringList({"PRINT_NAME", "PRINT_ICONE", "PRINT_DATE"}));
        QCOMPARE(width(rebuilt, "PRINT_NAME"), 150);
        QCOMPARE(table->highlightedTableColumn(), QStringLiteral("PRINT_DATE"));
        QCOMPARE(table->indicatorImageInTableColumn(QStringLiteral("PRINT_DATE")), QTKImage::arrowUpImage());
        // The elements are queued after the layout was restored, so the reload in fill() has to
        // apply the restored order: days 2, 1, 0 give Ann, Bo, Cy.
        QCOMPARE(names(rebuilt), QStringList({"Ann", "Bo", "Cy"}));
    }

    void taskLayoutOfTwoColumns()
    {
        // Stored before the Tray is built, since its constructor restores the layout. The two
        // lists are matched by position: 200 for the name and 120 for the date.
        defaults()->setObjectForKey(QVariantList{QStringLiteral("PRINT_NAME"), QStringLiteral("PRINT_DATE")},
                                    QStringLiteral("PrintTaskTableViewColumns"));
        defaults()->setObjectForKey(QVariantList{200.0, 120.0}, QStringLiteral("PrintTaskTableViewColumnsSize"));
        PrintTrayTable::Keys keys{{QStringLiteral("PrintTaskTableViewColumns"), QStringLiteral("PrintTaskTableViewColumnsSize"),
                                   QStringLiteral("PrintTaskTableViewHighlightedColumn"), QStringLiteral("PrintTaskTableViewOrder")},
                                  QStringLiteral("TaskAlternateRowButtonState"),
                                  QStringLiteral("TaskAlternateRowColor")};
        Tray<QVKCalendarTodo> tray(keys);
        // A stretched last column takes up the space left in the 600 pixel wide view, and its
        // width would not be the stored 120.
        tray.table.tableView()->horizontalHeader()->setStretchLastSection(false);
        QTKTableView *table = tray.table.tableView();
        QCOMPARE(table->shownColumnIdentifiers(), QStringList({"PRINT_NAME", "PRINT_DATE"}));
        QCOMPARE(table->columnWidth(PrintTrayTableModel::columnOf(QStringLiteral("PRINT_NAME"))), 200);
        QCOMPARE(table->columnWidth(PrintTrayTableModel::columnOf(QStringLiteral("PRINT_DATE"))), 120);
        QCOMPARE(table->highlightedTableColumn(), QString());
    }

    // Lists that disagree: unknown identifiers are passed over, a column without a stored width
    // keeps its built one, and a highlighted identifier naming no column highlights none.
    void disagreeingLayoutKeepsBuiltWidths()
    {
        defaults()->setObjectForKey(QVariantList{QStringLiteral("PRINT_NAME"), QStringLiteral("BOGUS"), QStringLiteral("PRINT_DATE")},
                                    QStringLiteral("PrintTableViewColumns"));
        // One width for three identifiers: the name takes 150, the unknown identifier is dropped,
        // and the date, having no width of its own, stays at its built 160.
        defaults()->setObjectForKey(QVariantList{150.0}, QStringLiteral("PrintTableViewColumnsSize"));
        defaults()->setObjectForKey(QStringLiteral("BOGUS"), QStringLiteral("PrintTableViewHighlightedColumn"));
        Tray<QCKPerson> tray;
        tray.table.tableView()->horizontalHeader()->setStretchLastSection(false);
        fill(tray);
        QCOMPARE(tray.table.tableView()->shownColumnIdentifiers(), QStringList({"PRINT_NAME", "PRINT_DATE"}));
        QCOMPARE(width(tray, "PRINT_NAME"), 150);
        QCOMPARE(width(tray, "PRINT_DATE"), 160);
        QCOMPARE(tray.table.tableView()->highlightedTableColumn(), QString());
        // With no valid highlighted column there is nothing to sort by, so the rows stay as
        // queued.
        QCOMPARE(names(tray), QStringList({"Ann", "Cy", "Bo"}));
    }

    void onlyCountAndDateMayHide()
    {
        QVERIFY(!PrintTrayTable::columnShouldHide(QStringLiteral("PRINT_NAME")));
        QVERIFY(!PrintTrayTable::columnShouldHide(QStringLiteral("PRINT_ICONE")));
        QVERIFY(PrintTrayTable::columnShouldHide(QStringLiteral("PRINT_NUMBER")));
        QVERIFY(PrintTrayTable::columnShouldHide(QStringLiteral("PRINT_DATE")));
    }

    void keysAndDoubleClicks()
    {
        Tray<QCKPerson> tray;
        fill(tray);
        QSignalSpy print(&tray.table, &PrintTrayTable::printRequested);
        QSignalSpy remove(&tray.table, &PrintTrayTable::deleteRequested);
        QTKTableView *table = tray.table.tableView();
        // The signal is emitted directly, which spares the test from working out where a cell lies
        // on screen. Column 0 is the icon, and a double click there must not ask for printing.
        emit table->doubleClicked(tray.model.index(0, 0));
        QCOMPARE(print.count(), 0);
        for (int column = 1; column < 4; ++column)
            emit table->doubleClicked(tray.model.index(0, column));
        QCOMPARE(print.count(), 3);
        QTest::keyClick(table, Qt::Key_Return);
        // The spy keeps counting: three double clicks and one Return make 4.
        QCOMPARE(print.count(), 4);
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(remove.count(), 1);
    }

    void stripesAndRowSizes()
    {
        // Written before the Tray is built, so the stripes must be there without a call to
        // applyStripes(). The switch changed further down takes effect through that call.
        defaults()->setIntegerForKey(1, QStringLiteral("ContactAlternateRowButtonState"));
        // Red, green, blue and alpha as fractions from 0 to 1.
        defaults()->setObjectForKey(QVariantList{0.0, 0.5, 1.0, 1.0}, QStringLiteral("ContactAlternateRowColor"));
        Tray<QCKPerson> tray;
        QVERIFY(tray.table.tableView()->alternatingRowColors());
        QCOMPARE(tray.table.stripeColor(), QColor::fromRgbF(0.0f, 0.5f, 1.0f, 1.0f));
        defaults()->setIntegerForKey(0, QStringLiteral("ContactAlternateRowButtonState"));
        tray.table.applyStripes();
        QVERIFY(!tray.table.tableView()->alternatingRowColors());
        // With stripes switched off the colour answers white, although the stored colour is still
        // there.
        QCOMPARE(tray.table.stripeColor(), QColor(Qt::white));

        // The size comes as text. "1" gives a 13 point font and a row height based on 17, while
        // text that is no number, such as "x", ends at 15 points and 23.
        tray.table.setRowSizeForPrintTableView(QStringLiteral("1"));
        QCOMPARE(tray.model.cellFont().pointSize(), 13);
        // The expected height goes through RowHeight with the same font and view, so the test does
        // not depend on the font metrics of the machine.
        QCOMPARE(tray.table.tableView()->verticalHeader()->defaultSectionSize(),
                 RowHeight::pixels(17, tray.model.cellFont(), tray.table.tableView()));
        tray.table.setRowSizeForPrintTableView(QStringLiteral("x"));
        QCOMPARE(tray.model.cellFont().pointSize(), 15);
        QCOMPARE(tray.table.tableView()->verticalHeader()->defaultSectionSize(),
                 RowHeight::pixels(23, tray.model.cellFont(), tray.table.tableView()));
    }
};

CW_TEST_MAIN(tst_PrintTrayTable)
#include "tst_PrintTrayTable.moc"
