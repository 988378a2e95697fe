/*
 * Lays out panes whose dividers move within a delegate's limits, and holds requested sizes back
 * until the window can show them. A drag runs from the handle to dragDividerTo, which asks the
 * delegate, shifts room between two neighbouring panes and drops any pending size. A requested
 * size is kept as pending state and applied again as the view is resized. Resizing, showing and
 * the window's expose event lead to applyPendingSizes, which queues settlePendingSizes to apply
 * the sizes a last time and forget them.
 */
#include "Kits/QuillToolKit/QTKSplitView.h"

#include "Kits/QuillToolKit/QTKSplitViewDelegate.h"

#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace {

// Lies below -1, which already means that a pane takes the rest. The starting value of
// m_pendingFirst in the header has to stay equal to it.
constexpr double NothingPending = -2;

// Forwards drags to the split view, so that its delegate's limits apply.
class QTKSplitViewHandle : public QSplitterHandle
{
public:
    QTKSplitViewHandle(Qt::Orientation orientation, QTKSplitView *parent)
        : QSplitterHandle(orientation, parent)
        , m_view(parent)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || m_view->isSplitterLocked())
            return;
        m_dragging = true;
        // Where in the divider the pointer took hold; drag subtracts it so that the divider does
        // not jump to put its edge under the pointer.
        m_offset = along(event->position().toPoint());
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragging && !m_view->isSplitterLocked())
            drag(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_dragging && event->button() == Qt::LeftButton && !m_view->isSplitterLocked())
            drag(event);
        m_dragging = false;
    }

private:
    int along(const QPoint &point) const
    {
        return orientation() == Qt::Horizontal ? point.x() : point.y();
    }

    void drag(QMouseEvent *event)
    {
        // The divider moves along with the pointer, so positions are taken in the split view,
        // which stays put. Held 2 pixels in and with the pointer at 152, the divider is proposed
        // at 150.
        const QPoint inView = m_view->mapFromGlobal(event->globalPosition().toPoint());
        // QSplitter counts a hidden handle before the first pane, so the handle with index 1 is
        // divider 0.
        m_view->dragDividerTo(m_view->indexOf(this) - 1, along(inView) - m_offset);
    }

    QTKSplitView *m_view;
    bool m_dragging = false;
    int m_offset = 0;
};

} // namespace

QTKSplitView::QTKSplitView(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
{
    // Lets setSizes take a pane down to 0, which dragDividerTo permits unless the delegate's
    // limits forbid it.
    setChildrenCollapsible(true);
}

void QTKSplitView::setVertical(bool vertical)
{
    setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
}

bool QTKSplitView::isVertical() const
{
    return orientation() == Qt::Horizontal;
}

void QTKSplitView::setDirection(int direction)
{
    m_direction = direction;
    applyDirection();
}

void QTKSplitView::setSmallMetalSplitter(bool small)
{
    setHandleWidth(small ? 3 : -1); // -1: the style's own width
}

void QTKSplitView::lockSplitter()
{
    m_locked = true;
}

void QTKSplitView::unlockSplitter()
{
    m_locked = false;
}

void QTKSplitView::adjustTwoSubviewsWithFirstAndSecond(double first, double second)
{
    m_pendingFirst = first;
    m_pendingSecond = second;
    m_pendingFirstRule = nullptr;
    if (isVisible())
        applyPendingSizes(Settle::Now);
    awaitScreen();
}

void QTKSplitView::adjustFirstSubviewWith(std::function<double()> first)
{
    m_pendingFirst = -1;
    m_pendingSecond = -1;
    m_pendingFirstRule = std::move(first);
    if (isVisible())
        applyPendingSizes(Settle::Now);
    awaitScreen();
}

double QTKSplitView::sizeOfSubviewAt(int index) const
{
    // A rule is asked afresh here, so it must not itself call sizeOfSubviewAt(0), which would
    // recurse. A pending -1 falls through to the current size.
    if (m_pendingFirst != NothingPending && index < 2) {
        const double pending = index == 0 ? (m_pendingFirstRule ? m_pendingFirstRule() : m_pendingFirst) : m_pendingSecond;
        if (pending >= 0)
            return pending;
    }
    const QList<int> current = sizes();
    return index >= 0 && index < current.size() ? current.at(index) : 0;
}

void QTKSplitView::dragDividerTo(int dividerIndex, double proposedPosition)
{
    QList<int> current = sizes();
    if (dividerIndex < 0 || dividerIndex + 1 >= current.size())
        return;
    // For panes of 100, 200 and 300 with dividers of 5, divider 1 has start 105 and both 500; a
    // position of 250 gives its panes 145 and 355.
    const int start = paneStart(dividerIndex);
    const int both = current.at(dividerIndex) + current.at(dividerIndex + 1);
    double position = proposedPosition;
    double least = start;
    double most = start + both;
    if (m_delegate) {
        position = m_delegate->splitViewConstrainSplitPositionOfSubviewAt(this, position, dividerIndex);
        least = m_delegate->splitViewConstrainMinCoordinateOfSubviewAt(this, least, dividerIndex);
        most = m_delegate->splitViewConstrainMaxCoordinateOfSubviewAt(this, most, dividerIndex);
    }
    // When the two limits cross, the least one wins.
    position = std::max(std::min(position, most), least);
    // Clamped again because the delegate's answers may lie outside the two panes; their sum stays
    // the same, so the other panes keep their sizes.
    const int first = std::clamp(int(position) - start, 0, both);
    current[dividerIndex] = first;
    current[dividerIndex + 1] = both - first;
    m_pendingFirst = NothingPending; // the user's divider from now on
    m_pendingFirstRule = nullptr;
    m_movedByUser = true;
    setSizes(current);
}

QSplitterHandle *QTKSplitView::createHandle()
{
    return new QTKSplitViewHandle(orientation(), this);
}

void QTKSplitView::resizeEvent(QResizeEvent *event)
{
    // Comes before the base class, which shares out the new room by the stretch factors.
    applyDirection();
    QSplitter::resizeEvent(event);
    applyPendingSizes();
}

void QTKSplitView::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    if (windowIsOnScreen())
        applyPendingSizes();
    awaitScreen();
}

void QTKSplitView::awaitScreen()
{
    // The last size before the window reaches the screen is the one the desktop gave it.
    if (m_pendingFirst == NothingPending || !isVisible() || windowIsOnScreen())
        return;
    if (QWindow *handle = window()->windowHandle()) {
        handle->removeEventFilter(this); // once
        handle->installEventFilter(this);
    }
}

bool QTKSplitView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched == window()->windowHandle() && windowIsOnScreen()) {
        watched->removeEventFilter(this);
        if (isVisible())
            applyPendingSizes();
    }
    return QSplitter::eventFilter(watched, event);
}

bool QTKSplitView::windowIsOnScreen() const
{
    const QWindow *handle = window()->windowHandle();
    return handle && handle->isExposed();
}

void QTKSplitView::applyDirection()
{
    if (count() < 2)
        return;
    // A factor of 0 keeps a pane's size while the other, at 1, takes the change; a code outside 0
    // to 3 leaves both at 1.
    const bool firstKeeps = m_direction == 0 || m_direction == 3;
    const bool secondKeeps = m_direction == 1 || m_direction == 2;
    setStretchFactor(0, firstKeeps ? 0 : 1);
    setStretchFactor(1, secondKeeps ? 0 : 1);
}

void QTKSplitView::applyPendingSizes(Settle settle)
{
    if (m_pendingFirst == NothingPending || count() < 2)
        return;
    setSizes(pendingSizes());
    if (!windowIsOnScreen() || !isVisible())
        return;
    if (settle == Settle::Now) {
        m_pendingFirst = NothingPending;
        m_pendingFirstRule = nullptr;
    } else if (!m_settling) {
        // Several shows and resizes before the event loop runs share one queued call.
        m_settling = true;
        QMetaObject::invokeMethod(this, &QTKSplitView::settlePendingSizes, Qt::QueuedConnection);
    }
}

void QTKSplitView::settlePendingSizes()
{
    m_settling = false;
    // Hidden again meanwhile: they wait for the next showing.
    if (m_pendingFirst == NothingPending || count() < 2 || !isVisible() || !windowIsOnScreen())
        return;
    setSizes(pendingSizes());
    m_pendingFirst = NothingPending;
    m_pendingFirstRule = nullptr;
}

QList<int> QTKSplitView::pendingSizes() const
{
    QList<int> current = sizes();
    // What the two panes share: the split view's own extent, less its dividers and other panes.
    int extent = (isVertical() ? width() : height()) - handleWidth() * (count() - 1);
    for (int i = 2; i < current.size(); ++i)
        extent -= current.at(i);
    // The second pane is never left below its minimum.
    const auto least = [this](int index) {
        const QWidget *pane = widget(index);
        const QSize minimum = pane->minimumSize().expandedTo(pane->minimumSizeHint());
        return std::max(1, isVertical() ? minimum.width() : minimum.height());
    };
    double first = m_pendingFirstRule ? m_pendingFirstRule() : m_pendingFirst;
    const double second = m_pendingSecond;
    // With an extent of 600, -1 and 200 give 400 and 200, and -1 twice gives 300 each. The second
    // size counts only when the first is negative.
    if (first < 0)
        first = second < 0 ? extent / 2.0 : extent - second;
    // The inner max keeps the clamp's upper bound from falling below 0 when the extent is smaller
    // than the second pane's minimum; the second pane then gets the whole extent.
    current[0] = std::clamp(int(first), 0, std::max(0, extent - least(1)));
    current[1] = std::max(0, extent - current[0]);
    return current;
}

int QTKSplitView::paneStart(int index) const
{
    const QList<int> current = sizes();
    int start = 0;
    for (int i = 0; i < index && i < current.size(); ++i)
        start += current.at(i) + handleWidth();
    return start;
}
