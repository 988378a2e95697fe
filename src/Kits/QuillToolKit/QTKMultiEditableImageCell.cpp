/*
 * Draws a rating as a row of stars and turns a click into a new value. Painting and hit testing
 * both take their squares from starRect(), so a click lands on the star the user sees; a change to
 * the geometry belongs there. The cell keeps no state: the rating is read from the model at each
 * paint and written back through setData().
 */
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int Padding = 2;
constexpr int PreferredStar = 18;

// The square of each star in a cell.
QRect starRect(const QRect &cell, int star)
{
    // The tighter direction sets the side, and at least 1 keeps the squares valid in a tiny cell.
    // A 100 x 20 cell at (0, 0) allows 96 / 5 = 19 across and 16 down, so the side is 16, the top
    // 2, and star 3 spans x 34 to 49.
    const int side = std::max(1, std::min((cell.width() - 2 * Padding) / QTKMultiEditableImageCell::StarCount,
                                          cell.height() - 2 * Padding));
    const int top = cell.top() + (cell.height() - side) / 2;
    return QRect(cell.left() + Padding + (star - 1) * side, top, side, side);
}

QPainterPath starPath(const QRectF &square)
{
    QPainterPath path;
    const QPointF centre = square.center();
    // The half pixel keeps the outline's stroke inside the square.
    const double outer = square.width() / 2 - 0.5;
    const double inner = outer * 0.45;
    // Ten points 36 degrees apart alternate between tip and notch. As y grows downwards, -90
    // degrees is the top tip; the next point, at -54, lies on the inner radius.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? inner : outer;
        const double angle = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace

int QTKMultiEditableImageCell::starAtPosition(const QRect &cellRect, const QPoint &position)
{
    for (int star = 1; star <= StarCount; ++star) {
        const QRect square = starRect(cellRect, star);
        // The squares adjoin, so there are no gaps between stars, and the whole height of the cell
        // counts: a click just above a star still hits it.
        if (position.x() >= square.left() && position.x() <= square.right() && position.y() >= cellRect.top()
            && position.y() <= cellRect.bottom())
            return star;
    }
    return 0;
}

void QTKMultiEditableImageCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // Text that is no whole number becomes 0, and values beyond the range are cut: "7" fills five
    // stars, "-1" none.
    const int rating = std::clamp(index.data(Qt::DisplayRole).toString().toInt(), 0, StarCount);
    const bool selected = opt.state & QStyle::State_Selected;
    const QVariant colorMode = index.data(WithColorRole);
    // A model that does not know the role returns an invalid value, which counts as coloured.
    const bool withColor = !colorMode.isValid() || colorMode.toBool();
    const QColor outline = selected ? opt.palette.color(QPalette::HighlightedText) : opt.palette.color(QPalette::Mid);
    drawStars(painter, opt.rect, rating, outline,
              selected ? outline : (withColor ? QColor(0xf0, 0xb0, 0x20) : QColor(0x90, 0x90, 0x90)));
}

void QTKMultiEditableImageCell::drawStars(QPainter *painter, const QRect &cellRect, int rating, const QColor &outline,
                                          const QColor &fill)
{
    // The view goes on painting other cells with the same painter, so the pen and hint set here
    // must not leak.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (int star = 1; star <= StarCount; ++star) {
        const QPainterPath path = starPath(starRect(cellRect, star));
        if (star <= rating)
            painter->fillPath(path, fill);
        painter->setPen(outline);
        painter->drawPath(path);
    }
    painter->restore();
}

QSize QTKMultiEditableImageCell::starsSize()
{
    return QSize(StarCount * PreferredStar + 2 * Padding, PreferredStar);
}

QSize QTKMultiEditableImageCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return starsSize();
}

bool QTKMultiEditableImageCell::editorEvent(QEvent *event, QAbstractItemModel *model,
                                            const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        return true; // no editor opens on a rating
    // A press returns false here, leaving the view to select the row.
    if (event->type() != QEvent::MouseButtonRelease || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Another mouse button gives 0, the same answer as a click beside the stars.
    const int star = mouse->button() == Qt::LeftButton ? starAtPosition(option.rect, mouse->position().toPoint()) : 0;
    if (!star)
        return false;
    // The click counts as handled even if the model refuses the value.
    model->setData(index, QString::number(star), Qt::EditRole);
    return true;
}
