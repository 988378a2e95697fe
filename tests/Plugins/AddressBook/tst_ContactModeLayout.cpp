/*
 * Checks layout rules that are plain functions of numbers and names: how high the table pane is
 * while its divider is dragged and at the start, which lower tab an identifier means, and which
 * indicator stands for a sort order. Each slot ending in _data fills a table of named rows, and
 * QTest runs the slot of the same name once per row.
 */
#include "TestMain.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Plugins/AddressBook/Controllers/ContactModeLayout.h"

#include <QTest>

using namespace ContactModeLayout;

class tst_ContactModeLayout : public QObject
{
    Q_OBJECT

private slots:
    void dividerDrag_data()
    {
        QTest::addColumn<double>("proposed");
        QTest::addColumn<double>("expected");
        // A split view 600 high.
        QTest::newRow("too high") << 40.0 << 100.0;
        QTest::newRow("at the minimum") << 100.0 << 100.0;
        QTest::newRow("free") << 300.0 << 300.0;
        // 500 still leaves 100 for the pane below; 501 would leave 99, so the table takes all 600.
        QTest::newRow("last free") << 500.0 << 500.0;
        QTest::newRow("near the bottom closes") << 501.0 << 600.0;
    }
    void dividerDrag()
    {
        QFETCH(double, proposed);
        QFETCH(double, expected);
        QCOMPARE(constrainedTablePaneHeight(proposed, 600), expected);
    }

    void startHeight_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<double>("expected");
        // A window 700 high on a screen of 96 dots per inch: 200 points are 267 pixels.
        QTest::newRow("none") << qint64(0) << 267.0;
        QTest::newRow("negative") << qint64(-5) << 267.0;
        QTest::newRow("kept") << qint64(320) << 320.0;
        // A stored height counts only below 700 - 150 = 550: 549 is kept, 550 falls back to the
        // default.
        QTest::newRow("just below the margin") << qint64(549) << 549.0;
        QTest::newRow("at the margin") << qint64(550) << 267.0;
        QTest::newRow("beyond the window") << qint64(900) << 267.0;
    }
    void startHeight()
    {
        QFETCH(qint64, stored);
        QFETCH(double, expected);
        // The divisor is 72.0 because 96 / 72 in integers would be 1; 200 * 96 / 72 is 266.67,
        // rounded to 267.
        QCOMPARE(startTablePaneHeight(stored, 700, 96 / 72.0), expected);
    }

    void tabs_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("tab");
        QTest::newRow("none") << QString() << int(LowerTab::Tasks);
        QTest::newRow("tasks") << "QABTaskForContactController" << int(LowerTab::Tasks);
        QTest::newRow("communications") << "ComCenter" << int(LowerTab::Communications);
        QTest::newRow("attachments") << "QABContactAttachmentController" << int(LowerTab::Attachments);
        QTest::newRow("map") << "Map" << int(LowerTab::Map);
        QTest::newRow("unknown") << "Nonsense" << int(LowerTab::Attachments);
    }
    void tabs()
    {
        QFETCH(QString, identifier);
        QFETCH(int, tab);
        QCOMPARE(int(tabForIdentifier(identifier)), tab);
        // Not checked for the empty and the unknown identifier: they share a tab with a real one,
        // whose identifier comes back instead.
        if (!identifier.isEmpty() && identifier != QLatin1String("Nonsense"))
            QCOMPARE(tabIdentifier(LowerTab(tab)), identifier);
    }

    void sortOrderReadBackFromItsIndicator()
    {
        QCOMPARE(sortingOrderForIndicator(indicatorForSortingOrder(1)), 1);
        QCOMPARE(sortingOrderForIndicator(indicatorForSortingOrder(-1)), -1);
        QCOMPARE(indicatorForSortingOrder(1), QTKImage::arrowDownImage());
        // An empty indicator reads as -1.
        QCOMPARE(sortingOrderForIndicator(QString()), -1);
        QCOMPARE(sortingOrderForIndicator(QStringLiteral("NSDescendingSortIndicator")), 1);
    }
};

CW_TEST_MAIN(tst_ContactModeLayout)
#include "tst_ContactModeLayout.moc"
