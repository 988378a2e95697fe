#pragma once

#include <QSplitter>

#include <functional>

class QTKSplitViewDelegate;

// Panes with dividers the user drags, within limits its delegate sets. Dividers move by
// dragging only (a click does nothing). A locked split view ignores the pointer on its
// dividers, as while its window is being resized.
class QTKSplitView : public QSplitter
{
    Q_OBJECT

public:
    explicit QTKSplitView(QWidget *parent = nullptr);

    // Vertical: the panes side by side, the dividers upright. Not vertical: one above the other.
    void setVertical(bool vertical);
    bool isVertical() const;

    void setDelegate(QTKSplitViewDelegate *delegate) { m_delegate = delegate; } // not owned
    QTKSplitViewDelegate *delegate() const { return m_delegate; }

    // Which pane keeps its size when the split view grows or shrinks: the one at the edge the
    // code names (0 top, 1 bottom, 2 right, 3 left; top and left are the first pane, bottom and
    // right the second). Any other code shares the change between the panes.
    void setDirection(int direction);
    int direction() const { return m_direction; }

    // A thin divider.
    void setSmallMetalSplitter(bool small);

    void lockSplitter();
    void unlockSplitter();
    bool isSplitterLocked() const { return m_locked; }

    // Sizes the first two panes; -1 for one of them gives it the rest, which never leaves the
    // other below its minimum. Applied again at each resize until the window is on the screen,
    // so that the sizes hold in the window as restored or maximised.
    void adjustTwoSubviewsWithFirstAndSecond(double first, double second);
    // The same with the first pane's size asked of `first` each time, the second taking the rest.
    void adjustFirstSubviewWith(std::function<double()> first);

    // The size of a pane along the split (width of a vertical split view), counting a size
    // given above that is not applied yet.
    double sizeOfSubviewAt(int index) const;

    // Moves a divider as the user's drag to `proposedPosition` would: through the delegate's
    // limits, within the two panes it separates.
    void dragDividerTo(int dividerIndex, double proposedPosition);
    // Whether the user has moved a divider since the split view was made: a size kept for the
    // next start is replaced only then, so that a start whose window could not show it (a
    // smaller screen) does not lose it.
    bool movedByUser() const { return m_movedByUser; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyDirection();
    // Applies the pending sizes; they stay pending until the window is on the screen. Asked
    // while it is, they hold from now on; applied as the view is shown or resized, they hold
    // once the layouts queued meanwhile have run (settlePendingSizes): a pane shown in a
    // container that lays it out afterwards (a page shown for the first time) gets its real
    // size only then.
    enum class Settle { Now, AfterLayouts };
    void applyPendingSizes(Settle settle = Settle::AfterLayouts);
    void settlePendingSizes();
    QList<int> pendingSizes() const;
    bool windowIsOnScreen() const;
    // Applies the pending sizes again once the window reaches the screen.
    void awaitScreen();
    int paneStart(int index) const;

    QTKSplitViewDelegate *m_delegate = nullptr;
    int m_direction = -1;
    bool m_locked = false;
    double m_pendingFirst = -2; // -2: nothing pending
    double m_pendingSecond = -1;
    std::function<double()> m_pendingFirstRule;
    bool m_settling = false;
    bool m_movedByUser = false;
};
