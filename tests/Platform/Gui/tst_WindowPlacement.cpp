// Windows kept inside the screen's available area: the fitting rule, and windows and sheets as
// the application shows them on the offscreen screen (800 by 800, frames 2 points wide).
#include "Platform/Gui/Sheet.h"
#include "Platform/Gui/WindowPlacement.h"
#include "TestMain.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Stands in for a desktop that moves a window while taking it in and tells the widget only
// afterwards: at the window's first exposure its native window stands at `place`, the widget
// still where the program put it. Seen before the placement's own filter, installed earlier.
class MovedWhileTakenIn : public QObject
{
public:
    MovedWhileTakenIn(QWidget *window, const QPoint &place) : m_window(window), m_place(place)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_moved && event->type() == QEvent::Expose && watched == m_window->windowHandle()) {
            m_moved = true;
            m_window->windowHandle()->setPosition(m_place);
        }
        return false;
    }

private:
    QWidget *m_window;
    QPoint m_place;
    bool m_moved = false;
};

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void initTestCase()
    {
        QCOMPARE(available(), QRect(0, 0, 800, 800));
        WindowPlacement::install(qobject_cast<QApplication *>(QCoreApplication::instance()));
    }

    // Before the desktop has drawn any window (this comes first), a window's title bar is
    // estimated at least as high as its title's font.
    void decorationsBeforeAnythingIsDrawn()
    {
        QWidget window;
        QFont font = window.font();
        font.setPointSize(40);
        window.setFont(font);
        const QMargins estimate = WindowPlacement::decorations(&window);
        QVERIFY2(estimate.top() >= QFontMetrics(font).height(), qPrintable(QDebug::toString(estimate)));
        QVERIFY(estimate.left() > 0 && estimate.bottom() > 0);
    }

    // A dialog the program places partly off the screen is inside it as it is shown, before
    // the desktop has drawn it.
    void dialogPlacedPartlyOffTheScreenShowsInside()
    {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Placed dialog"));
        dialog.setGeometry(650, 700, 300, 200);
        dialog.show();
        QVERIFY2(available().contains(dialog.frameGeometry()), qPrintable(QDebug::toString(dialog.frameGeometry())));
        QCOMPARE(dialog.size(), QSize(300, 200));
    }

    void fitted_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        // A panel 30 points high at the top of a 1000 by 730 screen.
        QTest::newRow("inside") << QRect(100, 100, 400, 300) << QSize() << QRect(100, 100, 400, 300);
        QTest::newRow("past the bottom") << QRect(100, 600, 400, 300) << QSize() << QRect(100, 430, 400, 300);
        QTest::newRow("past the right") << QRect(800, 100, 400, 300) << QSize() << QRect(600, 100, 400, 300);
        QTest::newRow("under the panel") << QRect(100, 0, 400, 300) << QSize() << QRect(100, 30, 400, 300);
        QTest::newRow("left of the screen") << QRect(-50, 100, 400, 300) << QSize() << QRect(0, 100, 400, 300);
        QTest::newRow("taller") << QRect(100, 100, 400, 900) << QSize() << QRect(100, 30, 400, 700);
        QTest::newRow("larger") << QRect(-20, -20, 1200, 900) << QSize() << QRect(0, 30, 1000, 700);
        QTest::newRow("minimum taller") << QRect(100, 100, 400, 900) << QSize(300, 800) << QRect(100, 30, 400, 800);
    }
    void fitted()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::fitted(frame, QRect(0, 30, 1000, 700), minimum), expected);
    }

    // A window placed past the edges comes inside as it is shown, as large; one taller than the
    // screen is made as tall as the screen allows. A window brought back after being hidden
    // out of the screen comes back inside.
    void windowsOpenInside()
    {
        QWidget placed;
        placed.setWindowTitle(QStringLiteral("Placed"));
        placed.setGeometry(500, 700, 400, 300);
        placed.show();
        QCOMPARE(placed.size(), QSize(400, 300));
        QVERIFY2(available().contains(placed.frameGeometry()), qPrintable(QDebug::toString(placed.frameGeometry())));
        QCOMPARE(placed.frameGeometry().bottomRight(), available().bottomRight());

        placed.hide();
        placed.move(-300, -200);
        placed.show();
        QCOMPARE(placed.frameGeometry().topLeft(), available().topLeft());

        QWidget tall;
        tall.setWindowTitle(QStringLiteral("Tall"));
        tall.resize(300, 1200);
        tall.show();
        QVERIFY2(available().contains(tall.frameGeometry()), qPrintable(QDebug::toString(tall.frameGeometry())));
        QCOMPARE(tall.frameGeometry().height(), available().height());
    }

    // Once drawn, a window is fitted from where its native window stands, not from a place its
    // widget still holds: put partly off the screen by the desktop, it comes inside.
    void fittedOnceDrawnWhereTheNativeWindowIs()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Moved"));
        window.setGeometry(100, 100, 300, 200);
        const MovedWhileTakenIn desktop(&window, QPoint(650, 700));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.geometry(), window.windowHandle()->geometry()); // the widget told
        QVERIFY2(available().contains(WindowPlacement::frame(&window)), qPrintable(QDebug::toString(window.geometry())));
        QCOMPARE(window.size(), QSize(300, 200));
    }

    // A window without a place of its own opens centred over the main window, a dialog without
    // a parent too; with no main window on show, on the centre of the screen. Shown again, a
    // window stays where it was left, a dialog centres again.
    void unplacedWindowsOpenOverTheMainWindow()
    {
        const auto near = [](const QPoint &a, const QPoint &b) { return (a - b).manhattanLength() <= 2; };
        QWidget main;
        main.setWindowTitle(QStringLiteral("Main"));
        main.setGeometry(400, 300, 300, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        WindowPlacement::setMainWindow(&main);

        QWidget window;
        window.setWindowTitle(QStringLiteral("Window"));
        window.resize(200, 100);
        window.show();
        QVERIFY2(near(window.frameGeometry().center(), main.frameGeometry().center()),
                 qPrintable(QDebug::toString(window.frameGeometry())));
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Dialog"));
        dialog.resize(120, 80);
        dialog.show();
        QVERIFY2(near(dialog.frameGeometry().center(), main.frameGeometry().center()),
                 qPrintable(QDebug::toString(dialog.frameGeometry())));

        window.hide();
        dialog.hide();
        main.move(100, 100);
        window.show();
        dialog.show();
        QVERIFY(!near(window.frameGeometry().center(), main.frameGeometry().center()));
        QVERIFY(near(dialog.frameGeometry().center(), main.frameGeometry().center()));

        main.hide();
        QWidget lone;
        lone.setWindowTitle(QStringLiteral("Lone"));
        lone.resize(200, 100);
        lone.show();
        QVERIFY2(near(lone.frameGeometry().center(), available().center()), qPrintable(QDebug::toString(lone.frameGeometry())));
        WindowPlacement::setMainWindow(nullptr);
    }

    // A sheet taller than the screen over a window near its bottom: shorter, inside.
    void sheetsOpenInside()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Window"));
        window.setGeometry(100, 500, 600, 290);
        window.show();
        QDialog *panel = new QDialog;
        panel->setWindowTitle(QStringLiteral("Panel"));
        panel->resize(400, 900);
        QVERIFY(Sheet::begin(panel, &window));
        // Centred over its window by its own showing, and moved inside once on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTRY_VERIFY2(available().contains(panel->frameGeometry()), qPrintable(QDebug::toString(panel->frameGeometry())));
        QVERIFY(panel->height() < 800);
        Sheet::end(panel, 0);
        delete panel;
    }
};

CW_TEST_MAIN(TestWindowPlacement)
#include "tst_WindowPlacement.moc"
