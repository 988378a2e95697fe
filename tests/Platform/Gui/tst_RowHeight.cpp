// Rows sized in points hold their font whole: a capital's accent and a descender, drawn in a
// table row of each size the program uses, neither cut nor touching the row's edges.
#include "Platform/Gui/RowHeight.h"
#include "TestMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The first and last rows of `shot` that hold ink (anything but the colour of its right edge).
std::pair<int, int> inkRows(const QImage &shot)
{
    const QRgb background = shot.pixel(shot.width() - 1, shot.height() / 2);
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != background) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
    }
    return {top, bottom};
}

} // namespace

class TestRowHeight : public QObject
{
    Q_OBJECT

private slots:
    void rowsHoldTheirText_data()
    {
        QTest::addColumn<int>("fontPoints");
        QTest::addColumn<int>("rowPoints");
        // The contact and print tray tables' sizes, the task tables', and the fixed rows.
        QTest::newRow("11 in 16") << 11 << 16;
        QTest::newRow("13 in 17") << 13 << 17;
        QTest::newRow("15 in 23") << 15 << 23;
        QTest::newRow("11 in 17") << 11 << 17;
        QTest::newRow("system font in 17") << 0 << 17;
        QTest::newRow("system font in 16") << 0 << 16;
    }
    void rowsHoldTheirText()
    {
        QFETCH(int, fontPoints);
        QFETCH(int, rowPoints);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("Eloy")));
        model.appendRow(new QStandardItem(QStringLiteral("Éloy")));
        QTableView table;
        table.setWindowTitle(QStringLiteral("Rows"));
        table.setFocusPolicy(Qt::NoFocus); // no focus frame around the first row
        table.setModel(&model);
        table.horizontalHeader()->hide();
        table.verticalHeader()->hide();
        table.setShowGrid(false);
        if (fontPoints > 0) {
            QFont font = table.font();
            font.setPointSize(fontPoints);
            table.setFont(font);
        }
        RowHeight::apply(&table, rowPoints);
        table.resize(200, 120);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));

        const int height = table.rowHeight(0);
        QVERIFY(height >= qRound(rowPoints * table.viewport()->logicalDpiY() / 72.0));
        const auto [plainTop, plainBottom] = inkRows(table.viewport()->grab(table.visualRect(model.index(0, 0))).toImage());
        const auto [top, bottom] = inkRows(table.viewport()->grab(table.visualRect(model.index(1, 0))).toImage());
        QVERIFY2(top > 0 && top < plainTop && bottom == plainBottom && bottom < height - 1,
                 qPrintable(QStringLiteral("ink from %1 to %2 (%3 to %4 without the accent) in a row of %5")
                                .arg(top).arg(bottom).arg(plainTop).arg(plainBottom).arg(height)));
    }

    // A row lower than what the table's header takes by default (rows of a small font) gets
    // exactly the height asked.
    void rowsBelowTheHeadersDefaultMinimum()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("Éloy")));
        QTableView table;
        QFont font = table.font();
        font.setPointSize(8);
        table.setFont(font);
        table.setModel(&model);
        const int height = RowHeight::pixels(10, font, &table);
        QVERIFY2(height < QHeaderView(Qt::Vertical).minimumSectionSize(),
                 qPrintable(QStringLiteral("%1 against %2").arg(height).arg(QHeaderView(Qt::Vertical).minimumSectionSize())));
        RowHeight::apply(&table, 10);
        QCOMPARE(table.rowHeight(0), height);
    }
};

CW_TEST_MAIN(TestRowHeight)
#include "tst_RowHeight.moc"
