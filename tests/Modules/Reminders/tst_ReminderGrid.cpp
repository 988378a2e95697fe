/*
 * Checks how reminder windows are spread over a screen: first the size of the grid and its cells,
 * then the place each new window gets. The placement tests go through placeWindows(), which asks a
 * grid for an offset, turns it into a frame with the reminder controller and gives the frames so
 * far to the next grid. A change to either class can therefore move the expected points.
 */
#include "Kits/QuillCalendarKit/QCLKReminderController.h"
#include "Modules/Reminders/ReminderGrid.h"
#include "TestMain.h"

// Places `count` windows one after the other, as the reminders do, and answers their frames.
static QList<QRect> placeWindows(const QRect &screen, const QSize &size, int corner, int count)
{
    QList<QRect> frames;
    for (int i = 0; i < count; ++i) {
        // The grid is built anew on each pass because it gets the frames at construction. `size`
        // is not handed to it, so a window counts for the grid only once it is in `frames`.
        const QSize delta = ReminderGrid(screen, frames, corner).nextDelta();
        frames.append(QCLKReminderController::frameForCorner(screen, size, corner, delta));
    }
    return frames;
}

class tst_ReminderGrid : public QObject
{
    Q_OBJECT

private slots:
    void gridSize_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QList<QRect>>("windows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSize>("cell");

        // With no window the cell is 260 by 210 here: 1040 / 260 gives 4 columns and 700 / 210
        // gives 3 rows.
        QTest::newRow("no window") << QRect(0, 0, 1040, 700) << QList<QRect>() << 4 << 3 << QSize(260, 210);
        // 900 / 210 gives 4 rows of 225, too short for a cell and its margin: 3 rows of 230.
        QTest::newRow("900-point screen") << QRect(0, 0, 1440, 900) << QList<QRect>() << 5 << 3 << QSize(260, 230);
        // A 400-point window widens the cell to 410, and 1040 / 410 leaves 2 columns.
        QTest::newRow("wider window") << QRect(0, 0, 1040, 700) << QList<QRect>{QRect(0, 0, 400, 100)} << 2 << 3
                                      << QSize(410, 210);
        // A cell of 730 does not fit in 600 points, yet one row remains, as one row and one column
        // do in the case below.
        QTest::newRow("window taller than the screen")
            << QRect(0, 0, 800, 600) << QList<QRect>{QRect(0, 0, 300, 700)} << 2 << 1 << QSize(310, 730);
        QTest::newRow("screen smaller than a cell") << QRect(0, 0, 100, 100) << QList<QRect>() << 1 << 1
                                                    << QSize(260, 230);
    }
    void gridSize()
    {
        QFETCH(QRect, screen);
        QFETCH(QList<QRect>, windows);
        const ReminderGrid grid(screen, windows, ReminderGrid::TopLeft);
        QTEST(grid.columns(), "columns");
        QTEST(grid.rows(), "rows");
        QTEST(grid.cellSize(), "cell");
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<int>("corner");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QPoint>>("expected");

        const QRect three(0, 0, 1040, 700); // 4 columns of 260, 3 rows of 210
        // Down the left edge from the top, then the second column from the top.
        QTest::newRow("top left") << three << 0 << 5
                                  << QList<QPoint>{{0, 0}, {0, 210}, {0, 420}, {260, 0}, {260, 210}};
        // From the right, x starts at 1040 - 240 = 800 and the next column is one cell further
        // left, at 540. From the bottom, y starts at 700 - 200 = 500 and goes up by 210 to 290 and
        // 80.
        QTest::newRow("top right") << three << 1 << 4 << QList<QPoint>{{800, 0}, {800, 210}, {800, 420}, {540, 0}};
        QTest::newRow("bottom left") << three << 2 << 4 << QList<QPoint>{{0, 500}, {0, 290}, {0, 80}, {260, 500}};
        // The rightmost column full, the next one holding one: the next goes above that one.
        QTest::newRow("bottom right") << three << 3 << 5
                                      << QList<QPoint>{{800, 500}, {800, 290}, {800, 80}, {540, 500}, {540, 290}};
        // Rows of 230 leave a strip at the top: windows placed from the top still never overlap.
        const QRect strip(0, 0, 1440, 900);
        QTest::newRow("900 points, top left") << strip << 0 << 4 << QList<QPoint>{{0, 0}, {0, 230}, {0, 460}, {260, 0}};
        QTest::newRow("900 points, top right")
            << strip << 1 << 4 << QList<QPoint>{{1200, 0}, {1200, 230}, {1200, 460}, {940, 0}};
        QTest::newRow("900 points, bottom left")
            << strip << 2 << 4 << QList<QPoint>{{0, 700}, {0, 470}, {0, 240}, {260, 700}};
        // Frames include the origin of the screen: the second window is at 50 + 210 = 260.
        QTest::newRow("screen with an origin") << QRect(100, 50, 1040, 700) << 0 << 2
                                               << QList<QPoint>{{100, 50}, {100, 260}};
        // An unknown corner gives both windows the top left place.
        QTest::newRow("no such corner") << three << 7 << 2 << QList<QPoint>{{0, 0}, {0, 0}};
    }
    void placement()
    {
        QFETCH(QRect, screen);
        QFETCH(int, corner);
        QFETCH(int, count);
        QFETCH(QList<QPoint>, expected);
        const QList<QRect> frames = placeWindows(screen, QSize(240, 200), corner, count);
        QList<QPoint> origins;
        for (const QRect &frame : frames)
            origins.append(frame.topLeft());
        QCOMPARE(origins, expected);
        // The unknown corner is left out, since its two windows lie on each other by design of the
        // case above.
        if (corner >= 0 && corner <= 3)
            for (int i = 0; i < frames.size(); ++i)
                for (int j = i + 1; j < frames.size(); ++j)
                    QVERIFY2(!frames[i].intersects(frames[j]), qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
    }

    void fullScreenGoesOnPastTheLastColumn()
    {
        // A window taller than the screen: one row, so each next window takes the next column.
        const QRect screen(0, 0, 800, 600);
        // The second grid sees a window 300 wide, so its cell is 310 wide and the next column
        // starts at x = 310.
        const QList<QRect> frames = placeWindows(screen, QSize(300, 700), ReminderGrid::TopLeft, 2);
        QCOMPARE(frames.at(1).topLeft(), QPoint(310, 0));
    }

    void windowsOutsideTheGridAreNotCounted()
    {
        const QRect screen(0, 0, 1040, 700);
        // One window lies beyond the top left of the screen and the other beyond its right edge,
        // so the first place is still free.
        const ReminderGrid grid(screen, {QRect(-500, -500, 240, 200), QRect(2000, 10, 240, 200)}, ReminderGrid::TopLeft);
        QCOMPARE(grid.nextDelta(), QSize(0, 0));
        // Both windows belong to the top left cell although the second is shifted by 5 and 3
        // points. That cell is column 0, row 2: with three rows, the top one has the highest
        // index.
        const ReminderGrid counted(screen, {QRect(0, 0, 240, 200), QRect(5, 3, 240, 200)}, ReminderGrid::TopLeft);
        QCOMPARE(counted.occupancy(0, 2), 2);
    }
};

CW_TEST_MAIN(tst_ReminderGrid)
#include "tst_ReminderGrid.moc"
