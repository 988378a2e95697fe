/*
 * Checks how a split view shares its length between two panes: under a delegate's limits while
 * dragged, while locked, before it has its final size, and when resized. Drags are made from
 * synthetic mouse events sent to the real splitter handle, so they take the same path as a user's.
 * Sizes are compared with the sum of both panes, which leaves out the handle's width. A size of -1
 * asks for whatever the other pane leaves.
 */
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Kits/QuillToolKit/QTKSplitViewDelegate.h"
#include "TestMain.h"

#include <QMouseEvent>

namespace {

// The limits of the contacts mode's frame: the left column closes under 80 and stops at 250;
// the source list is at least 180 high and at most the window's height less 480.
class FrameLimits : public QTKSplitViewDelegate
{
public:
    // These two tell the delegate which role a view plays. A view that is neither gets its
    // proposed positions back unchanged.
    QTKSplitView *columns = nullptr;
    QTKSplitView *sourceList = nullptr;
    int windowHeight = 800;

    double splitViewConstrainMinCoordinateOfSubviewAt(QTKSplitView *view, double proposed, int) override
    {
        return view == sourceList ? 180 : proposed;
    }
    double splitViewConstrainMaxCoordinateOfSubviewAt(QTKSplitView *view, double proposed, int) override
    {
        // At a window height of 800 the limit is 320. At 600 it is 120, below the minimum of 180,
        // so the two limits cross.
        return view == sourceList ? windowHeight - 480 : proposed;
    }
    double splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *view, double proposed, int) override
    {
        if (view != columns)
            return proposed;
        // 60 gives 0, 300 gives 250 and 120 stays; 80 itself is still open.
        return proposed < 80 ? 0 : proposed > 250 ? 250 : proposed;
    }
};

void send(QWidget *target, QEvent::Type type, const QPoint &local, const QPoint &global)
{
    // On release the button that changed is the left one, but no button is held any more, so the
    // set of held buttons is empty.
    const bool release = type == QEvent::MouseButtonRelease;
    QMouseEvent event(type, local, global, Qt::LeftButton, release ? Qt::NoButton : Qt::LeftButton, {});
    // sendEvent() delivers at once, so the caller can read the new sizes as soon as it returns.
    QApplication::sendEvent(target, &event);
}

// Drags divider 0 with the pointer so that it would land at `position`.
void dragDivider(QTKSplitView &view, int position)
{
    // Handle 0 of a QSplitter is hidden and has no pane before it; the divider between panes 0 and
    // 1 is handle 1.
    QSplitterHandle *handle = view.handle(1);
    const QPoint grip = handle->rect().center();
    send(handle, QEvent::MouseButtonPress, grip, handle->mapToGlobal(grip));
    const QPoint offset = grip;
    // The splitter takes off the distance between the handle's edge and the point gripped, so it
    // is added here. Gripped 2 pixels in, a divider meant for 200 needs the pointer at 202.
    const QPoint inView = view.isVertical() ? QPoint(position + offset.x(), 10) : QPoint(10, position + offset.y());
    const QPoint global = view.mapToGlobal(inView);
    send(handle, QEvent::MouseMove, handle->mapFromGlobal(global), global);
    // The local point is worked out anew, because the move before has already shifted the handle.
    send(handle, QEvent::MouseButtonRelease, handle->mapFromGlobal(global), global);
}

// A shown split view with two empty panes, wired to its own limits. The view owns the panes once
// they are added. A vertical view has a vertical divider with its panes side by side, and plays
// the columns; otherwise it plays the source list.
struct TwoPanes
{
    QTKSplitView view;
    FrameLimits limits;

    TwoPanes(bool vertical, QSize size)
    {
        view.setVertical(vertical);
        view.addWidget(new QWidget);
        view.addWidget(new QWidget);
        view.setDelegate(&limits);
        (vertical ? limits.columns : limits.sourceList) = &view;
        view.resize(size);
        view.show();
    }
};

} // namespace

class TestQTKSplitView : public QObject
{
    Q_OBJECT

private slots:
    void draggingFollowsTheDelegatesLimits_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("proposed");
        QTest::addColumn<int>("expected");
        QTest::newRow("left column closes under 80") << true << 800 << 60 << 0;
        QTest::newRow("left column stops at 250") << true << 800 << 300 << 250;
        QTest::newRow("left column at 120") << true << 800 << 120 << 120;
        QTest::newRow("source list at least 180") << false << 800 << 100 << 180;
        QTest::newRow("source list at most window less 480") << false << 800 << 500 << 320;
        QTest::newRow("source list at 200") << false << 800 << 200 << 200;
        // The maximum is 600 - 480 = 120 and the minimum 180, so the proposed 150 ends at 180.
        QTest::newRow("crossed limits: the least wins") << false << 600 << 150 << 180;
    }

    void draggingFollowsTheDelegatesLimits()
    {
        QFETCH(bool, vertical);
        QFETCH(int, windowHeight);
        QFETCH(int, proposed);
        QFETCH(int, expected);
        TwoPanes panes(vertical, QSize(700, 700));
        panes.limits.windowHeight = windowHeight;
        // Taken before the drag: moving the divider shifts length from one pane to the other but
        // must not change the sum.
        const int both = panes.view.sizes().at(0) + panes.view.sizes().at(1);
        dragDivider(panes.view, proposed);
        QCOMPARE(panes.view.sizes().at(0), expected);
        QCOMPARE(panes.view.sizes().at(1), both - expected);
    }

    void lockedDividerIgnoresThePointer()
    {
        TwoPanes panes(true, QSize(700, 400));
        QVERIFY(!panes.view.movedByUser());
        dragDivider(panes.view, 200);
        QVERIFY(panes.view.movedByUser());
        QCOMPARE(panes.view.sizes().at(0), 200);
        panes.view.lockSplitter();
        QVERIFY(panes.view.isSplitterLocked());
        // The same drag is tried locked and then unlocked, so the second one shows that it was the
        // lock that held the divider at 200.
        dragDivider(panes.view, 120);
        QCOMPARE(panes.view.sizes().at(0), 200);
        panes.view.unlockSplitter();
        dragDivider(panes.view, 120);
        QCOMPARE(panes.view.sizes().at(0), 120);
    }

    void twoSubviewsAdjustedBeforeTheViewHasItsSize_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<int>("expectedFirst");
        QTest::newRow("first given, second the rest") << 210.0 << -1.0 << 210;
        // A negative expected size counts back from the sum of both panes: -300 means that the
        // first gets all but 300.
        QTest::newRow("second given, first the rest") << -1.0 << 300.0 << -300;
        QTest::newRow("nothing stored yet") << 0.0 << -1.0 << 0;
    }

    void twoSubviewsAdjustedBeforeTheViewHasItsSize()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(int, expectedFirst);
        QTKSplitView view;
        view.setVertical(true);
        view.addWidget(new QWidget);
        view.addWidget(new QWidget);
        view.adjustTwoSubviewsWithFirstAndSecond(first, second);
        if (first >= 0)
            QCOMPARE(view.sizeOfSubviewAt(0), first); // what the program stores if it quits now
        view.resize(800, 300);
        view.show();
        const int both = view.sizes().at(0) + view.sizes().at(1);
        // The panes fill the view apart from the handle, so a size asked early was neither lost
        // nor added on top.
        QCOMPARE(both, 800 - view.handleWidth());
        QCOMPARE(view.sizes().at(0), expectedFirst >= 0 ? expectedFirst : both + expectedFirst);
        QCOMPARE(view.sizeOfSubviewAt(0), double(view.sizes().at(0)));
    }

    // Sizes asked before the window is on the screen hold through every resize until then (the
    // window restored, then maximised), a rule asked each time; the second pane keeps its
    // minimum whatever is asked.
    void sizesHoldUntilTheWindowIsOnTheScreen()
    {
        QTKSplitView view;
        view.setVertical(false);
        view.setDirection(0);
        auto *lower = new QWidget;
        lower->setMinimumHeight(100);
        view.addWidget(new QWidget);
        view.addWidget(lower);
        // The rule reads the view's height each time it is asked: 500 high gives 200, 900 high
        // gives 500. The lambda holds a reference to the view, so it must not be called after the
        // view is gone.
        view.adjustFirstSubviewWith([&view] { return view.height() > 600 ? 500.0 : 200.0; });
        view.resize(400, 500);
        view.show();
        QCOMPARE(view.sizes().at(0), 200);
        view.resize(400, 900);
        QCOMPARE(view.sizes().at(0), 500);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.sizes().at(0), 500);
        view.resize(400, 700); // the rule no longer applies: the top pane keeps its size
        QCOMPARE(view.sizes().at(0), 500);
        QCOMPARE(view.sizeOfSubviewAt(0), 500.0);

        // 5000 is far more than the view has. The lower pane's minimum of 100 wins, and the first
        // gets what is left after it and the handle.
        view.adjustTwoSubviewsWithFirstAndSecond(5000, -1);
        QCOMPARE(view.sizes().at(1), 100);
        QCOMPARE(view.sizes().at(0), 700 - view.handleWidth() - 100);
    }

    // A split view shown for the first time in a window already on the screen, inside a
    // container that gives it its size only afterwards (a page shown later), keeps its sizes
    // for that size.
    void sizesHoldUntilAViewShownLaterIsLaidOut()
    {
        QSplitter window;
        window.setOrientation(Qt::Vertical);
        window.addWidget(new QWidget);
        window.resize(400, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *view = new QTKSplitView;
        view->setVertical(false);
        view->addWidget(new QWidget);
        view->addWidget(new QWidget);
        view->adjustTwoSubviewsWithFirstAndSecond(500, -1);
        // At 300 high the view cannot hold the 500 asked for, so a size applied just once, now,
        // would be cut down for good.
        view->resize(400, 300); // its size until the container lays it out
        // Adding the view hands it to the window's splitter, which deletes it; hence no delete
        // here.
        window.addWidget(view);
        window.setSizes({100, 800});
        // The container lays out its new child through the event loop, so the height is polled
        // for.
        QTRY_VERIFY(view->height() > 700);
        QCOMPARE(view->sizes().at(0), 500);
        QCOMPARE(view->sizeOfSubviewAt(0), 500.0);
        // Being laid out by the container does not count as a move by the user.
        QVERIFY(!view->movedByUser());
    }

    void directionNamesThePaneThatKeepsItsSize_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("keeper");
        // Directions 3 and 2 keep the left and right pane of a vertical view, 0 and 1 the top and
        // bottom pane of a horizontal one.
        QTest::newRow("left") << true << 3 << 0;
        QTest::newRow("right") << true << 2 << 1;
        QTest::newRow("top") << false << 0 << 0;
        QTest::newRow("bottom") << false << 1 << 1;
    }

    void directionNamesThePaneThatKeepsItsSize()
    {
        QFETCH(bool, vertical);
        QFETCH(int, direction);
        QFETCH(int, keeper);
        QTKSplitView view;
        view.setVertical(vertical);
        view.setDirection(direction);
        view.addWidget(new QWidget);
        view.addWidget(new QWidget);
        view.resize(500, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view)); // sizes asked before are applied until then
        view.adjustTwoSubviewsWithFirstAndSecond(200, -1);
        // The size is read back instead of assumed, because the second pane gets 500 less 200 less
        // the handle, whose width depends on the style.
        const int kept = view.sizes().at(keeper);
        view.resize(900, 900);
        QCOMPARE(view.sizes().at(keeper), kept);
        // Shrinking below the starting size makes the other pane give way as well, not just take
        // up extra room.
        view.resize(400, 400);
        QCOMPARE(view.sizes().at(keeper), kept);
    }

    void smallMetalSplitterIsThin()
    {
        QTKSplitView view;
        // The usual width comes from the style, so it is remembered and compared rather than
        // written as a number.
        const int usual = view.handleWidth();
        view.setSmallMetalSplitter(true);
        QCOMPARE(view.handleWidth(), 3);
        view.setSmallMetalSplitter(false);
        QCOMPARE(view.handleWidth(), usual);
    }
};

CW_TEST_MAIN(TestQTKSplitView)
#include "tst_QTKSplitView.moc"
