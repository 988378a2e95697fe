/*
 * Draws one-pixel lines along the chosen edges. setBorderMode() keeps the margins and the painted
 * lines in step, both following m_borderMode.
 */
#include "Kits/QuillToolKit/QTKBorderView.h"

#include <QPainter>

QTKBorderView::QTKBorderView(QWidget *parent)
    : QWidget(parent)
{
}

void QTKBorderView::setBorderMode(int mode)
{
    // Bits beyond the four edges are dropped, so 19 becomes 3.
    m_borderMode = mode & (TopEdge | BottomEdge | LeftEdge | RightEdge);
    // One pixel is reserved only where a line is drawn, so a layout does not cover it.
    setContentsMargins(m_borderMode & LeftEdge ? 1 : 0, m_borderMode & TopEdge ? 1 : 0,
                       m_borderMode & RightEdge ? 1 : 0, m_borderMode & BottomEdge ? 1 : 0);
    update();
}

void QTKBorderView::paintEvent(QPaintEvent *)
{
    if (!m_borderMode)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    const QRect r = rect();
    if (m_borderMode & TopEdge)
        painter.drawLine(r.topLeft(), r.topRight());
    if (m_borderMode & BottomEdge)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (m_borderMode & LeftEdge)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (m_borderMode & RightEdge)
        painter.drawLine(r.topRight(), r.bottomRight());
}
