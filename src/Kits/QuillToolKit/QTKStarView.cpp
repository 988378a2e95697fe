/*
 * Draws a row of stars and turns clicks and keys into a count from 0 to StarCount. Both kinds of
 * input end in setValue, which clamps, repaints and signals, so the handlers may pass on a number
 * out of range. Drawing and hit testing both go through QTKMultiEditableImageCell and have to be
 * given the same rectangle for clicks to match the stars.
 */
#include "Kits/QuillToolKit/QTKStarView.h"

#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

QTKStarView::QTKStarView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QTKStarView::setValue(int stars)
{
    stars = std::clamp(stars, 0, StarCount);
    // Ends here for a key pressed at either limit: plus at 5 asks for 6, which is clamped to 5,
    // and no signal goes out.
    if (stars == m_value)
        return;
    m_value = stars;
    update();
    emit valueChanged(stars);
}

QSize QTKStarView::sizeHint() const
{
    // Room for the focus frame around the stars.
    return QTKMultiEditableImageCell::starsSize().grownBy(QMargins(0, 2, 0, 2));
}

QSize QTKStarView::minimumSizeHint() const
{
    return sizeHint();
}

void QTKStarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QTKMultiEditableImageCell::drawStars(&painter, rect(), m_value, palette().color(QPalette::Mid),
                                         isEnabled() ? QColor(0xf0, 0xb0, 0x20) : QColor(0x90, 0x90, 0x90));
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void QTKStarView::mouseReleaseEvent(QMouseEvent *event)
{
    const int star = event->button() == Qt::LeftButton ? QTKMultiEditableImageCell::starAtPosition(rect(), event->position().toPoint()) : 0;
    if (!star) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    setValue(star == m_value ? star - 1 : star);
}

void QTKStarView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Plus:
        setValue(m_value + 1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Minus:
        setValue(m_value - 1);
        return;
    case Qt::Key_Home:
        setValue(0);
        return;
    case Qt::Key_End:
        setValue(StarCount);
        return;
    default:
        break;
    }
    // Qt's digit key codes are consecutive, so Key_4 gives 4; 6 to 9 go on to the base class.
    if (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_0 + StarCount) {
        setValue(event->key() - Qt::Key_0);
        return;
    }
    QWidget::keyPressEvent(event);
}
