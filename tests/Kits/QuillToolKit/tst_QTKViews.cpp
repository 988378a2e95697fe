/*
 * Feeds synthetic mouse clicks and key presses to a navigation bar, a border view and a big-text
 * window, and checks what each reports or paints. The bar tests build a bar whose actions append
 * to a list, so that calls, their sender and the highlighted index can be compared after each
 * click. The layout and border tests are driven by data rows that pair a mode with the expected
 * style or margins. The window test follows objects that delete themselves, so it watches them
 * through guarded pointers.
 */
#include "Kits/QuillToolKit/QTKBigStringStatusWindow.h"
#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "TestMain.h"

#include <QPointer>
#include <QScreen>
#include <QToolButton>

namespace {

// One recorded run of an action. The equality operator lets QCOMPARE compare whole lists, so
// order, count and sender are checked in one step.
struct Click
{
    int button;
    QObject *sender;
    bool operator==(const Click &other) const { return button == other.button && sender == other.sender; }
};

// The mode selector of the main window: three image buttons, each with its own action.
struct Selector
{
    QTKNavigationBar bar;
    QObject target;
    QList<Click> clicks;

    // The actions capture this and write to clicks, so a Selector has to stay where it was built
    // for as long as its buttons can be clicked.
    Selector()
    {
        for (int i = 0; i < 3; ++i) {
            QPixmap image(16, 16);
            image.fill(Qt::blue);
            const int index = bar.addButtonWithTitleWithImageWithTargetWithAction(
                QString(), QIcon(image), &target, [this, i](QObject *sender) { clicks.append({i, sender}); });
            // Indexes are handed out from 0 in the order of adding. On a mismatch QCOMPARE leaves
            // the constructor early, before the bar is shown.
            QCOMPARE(index, i);
        }
        bar.show();
    }
};

} // namespace

class TestQTKViews : public QObject
{
    Q_OBJECT

private slots:
    void clickCallsTheButtonsActionAndHighlightsIt_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("contacts") << 0;
        QTest::newRow("tasks") << 1;
        QTest::newRow("communications") << 2;
    }

    void clickCallsTheButtonsActionAndHighlightsIt()
    {
        QFETCH(int, index);
        Selector selector;
        // -1 stands for no highlighted button, the state of a new bar.
        QCOMPARE(selector.bar.highligthedButtonIndex(), -1);
        QTest::mouseClick(selector.bar.buttonAtIndex(index), Qt::LeftButton);
        // The action receives the bar as its sender, not the tool button that was clicked.
        const QList<Click> expected{Click{index, &selector.bar}};
        QCOMPARE(selector.clicks, expected);
        QCOMPARE(selector.bar.highligthedButtonIndex(), index);

        // A click on the highlighted button runs its action again and keeps it highlighted.
        QTest::mouseClick(selector.bar.buttonAtIndex(index), Qt::LeftButton);
        QCOMPARE(selector.clicks.size(), 2);
        QCOMPARE(selector.bar.highligthedButtonIndex(), index);
    }

    // Highlighting from code moves the checked state but must stay silent. Otherwise code that
    // sets the highlight to match a view would run that view's action again.
    void highlightingRunsNoAction()
    {
        Selector selector;
        selector.bar.highlightButtonAtIndex(2);
        QCOMPARE(selector.bar.highligthedButtonIndex(), 2);
        selector.bar.highlightButtonAtIndex(0);
        QCOMPARE(selector.bar.highligthedButtonIndex(), 0);
        QVERIFY(!selector.bar.buttonAtIndex(2)->isChecked());
        // With three buttons the last index is 2, so 5 names none. The highlight is then cleared
        // to -1 instead of staying at 0.
        selector.bar.highlightButtonAtIndex(5);
        QCOMPARE(selector.bar.highligthedButtonIndex(), -1);
        QVERIFY(selector.clicks.isEmpty());
    }

    void disabledBarDoesNothing()
    {
        Selector selector;
        selector.bar.highlightButtonAtIndex(0);
        selector.bar.setEnabled(false);
        // Button 1 is clicked while 0 is highlighted, so both a wrongly run action and a wrongly
        // moved highlight would show.
        QTest::mouseClick(selector.bar.buttonAtIndex(1), Qt::LeftButton);
        QVERIFY(selector.clicks.isEmpty());
        QCOMPARE(selector.bar.highligthedButtonIndex(), 0);
        selector.bar.setEnabled(true);
        QTest::mouseClick(selector.bar.buttonAtIndex(1), Qt::LeftButton);
        // Exactly one call: the click made while the bar was disabled was dropped, not kept for
        // later.
        QCOMPARE(selector.clicks.size(), 1);
    }

    void goneTargetIsNotCalled()
    {
        QTKNavigationBar bar;
        int calls = 0;
        auto *target = new QObject;
        bar.addButtonWithTitleWithImageWithTargetWithAction(QStringLiteral("Overview"), QIcon(), target,
                                                            [&calls](QObject *) { ++calls; });
        bar.show();
        // The target dies before the click, so the bar has to notice that it is gone and skip the
        // action. The highlight still moves to the clicked button.
        delete target;
        QTest::mouseClick(bar.buttonAtIndex(0), Qt::LeftButton);
        QCOMPARE(calls, 0);
        QCOMPARE(bar.highligthedButtonIndex(), 0);
    }

    void imagePositionAppliesToEveryButton_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("style");
        QTest::newRow("image left") << int(QTKNavigationBar::ImageLeft) << int(Qt::ToolButtonTextBesideIcon);
        QTest::newRow("image only") << int(QTKNavigationBar::ImageOnly) << int(Qt::ToolButtonIconOnly);
        QTest::newRow("image above") << int(QTKNavigationBar::ImageAbove) << int(Qt::ToolButtonTextUnderIcon);
        QTest::newRow("no image") << int(QTKNavigationBar::NoImage) << int(Qt::ToolButtonTextOnly);
    }

    // One button is added before the position is set and one after it, which shows that the
    // setting reaches existing buttons and is kept for later ones.
    void imagePositionAppliesToEveryButton()
    {
        QFETCH(int, position);
        QFETCH(int, style);
        QTKNavigationBar bar;
        bar.addButtonWithTitleWithImageWithTargetWithAction(QStringLiteral("Tasks"), QIcon(), &bar, {});
        bar.setImagePosition(QTKNavigationBar::ImagePosition(position));
        bar.setSegmentedMode(true);
        bar.addButtonWithTitleWithImageWithTargetWithAction(QStringLiteral("Map"), QIcon(), &bar, {});
        for (int i = 0; i < bar.numberOfButtons(); ++i) {
            QCOMPARE(int(bar.buttonAtIndex(i)->toolButtonStyle()), style);
            QVERIFY(!bar.buttonAtIndex(i)->autoRaise()); // segmented: framed buttons
        }
    }

    // ImageLeft gives a titled button the text-beside-icon style; an empty title makes the same
    // position fall back to icon only.
    void untitledButtonKeepsNoRoomForATitle()
    {
        QTKNavigationBar bar;
        bar.setImagePosition(QTKNavigationBar::ImageLeft);
        bar.addButtonWithTitleWithImageWithTargetWithAction(QString(), QIcon(), &bar, {});
        QCOMPARE(bar.buttonAtIndex(0)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    // The mode is a sum of bits: 1 is the top edge, 2 the bottom, and 4 and 8 the two sides. So 13
    // = 8 + 4 + 1 lacks only the bottom. QMargins lists left, top, right, bottom.
    void borderModeDrawsTheEdgesItNames_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QMargins>("margins");
        QTest::newRow("bar: above and below") << 3 << QMargins(0, 1, 0, 1);
        QTest::newRow("frame") << 15 << QMargins(1, 1, 1, 1);
        QTest::newRow("top, left and right") << 13 << QMargins(1, 1, 1, 0);
        QTest::newRow("none") << 0 << QMargins(0, 0, 0, 0);
    }

    void borderModeDrawsTheEdgesItNames()
    {
        QFETCH(int, mode);
        QFETCH(QMargins, margins);
        QTKBorderView view;
        // At 40 by 20 the last column is 39 and the last row 19. The pixels read below lie in the
        // middle of each edge, away from the corners where two lines could meet.
        view.resize(40, 20);
        view.setBorderMode(mode);
        QCOMPARE(view.borderMode(), mode);
        QCOMPARE(view.contentsMargins(), margins);
        const QImage image = view.grab().toImage();
        const QRgb line = view.palette().color(QPalette::Mid).rgb();
        // Two truth values are compared, so an edge that is not named must also be free of the
        // line colour.
        QCOMPARE((image.pixel(20, 0) == line), (margins.top() == 1));
        QCOMPARE((image.pixel(20, 19) == line), (margins.bottom() == 1));
        QCOMPARE((image.pixel(0, 10) == line), (margins.left() == 1));
        QCOMPARE((image.pixel(39, 10) == line), (margins.right() == 1));
    }

    void bigStringIsCentredAndGoesAtAKeyOrAClick()
    {
        // The window deletes itself when dismissed and the test never does. QPointer turns null at
        // that moment, and QTRY_VERIFY runs the event loop until then.
        QPointer<QTKBigStringStatusWindow> window = new QTKBigStringStatusWindow(QStringLiteral("+33 1 23 45 67 89"));
        window->showCentered();
        QVERIFY(window->isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of tolerance, since QRect::center() rounds when a width is even.
        QVERIFY(qAbs(window->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(window->width() <= screen.width() * 9 / 10);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(window.isNull());

        // 500 wide letters put the width limit under strain: on a screen 1920 wide the window may
        // take at most 1920 * 9 / 10 = 1728.
        QPointer<QTKBigStringStatusWindow> longer = new QTKBigStringStatusWindow(QString(500, u'W'));
        longer->showCentered();
        QVERIFY(longer->width() <= screen.width() * 9 / 10);
        QTest::mouseClick(longer, Qt::LeftButton);
        QTRY_VERIFY(longer.isNull());
    }
};

CW_TEST_MAIN(TestQTKViews)
#include "tst_QTKViews.moc"
