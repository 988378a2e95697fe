/*
 * Paints a separator row as a line at mid-height, four pixels in from each side, and leaves other
 * rows to QTKImageTextCell.
 */
#include "Kits/QuillABPluginBaseKit/QABTaskFilterCell.h"

#include "Kits/QuillABPluginBaseKit/QABTaskFilterController.h"

#include <QPainter>

void QABTaskFilterCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.data(QABTaskFilterController::SeparatorRole).toBool()) {
        QTKImageTextCell::paint(painter, option, index);
        return;
    }
    const int y = option.rect.center().y();
    // The painter is shared with the other cells, so its pen is put back.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
    painter->restore();
}
