/*
 * Paints the cell's decoration image as its check box and leaves cells without an image to
 * CheckBoxCell.
 */
#include "Plugins/TaskLocal/Controllers/TaskStatusCell.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

void TaskStatusCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QImage box = index.data(Qt::DecorationRole).value<QImage>();
    if (box.isNull()) {
        CheckBoxCell::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Text, icon and indicator are removed so that the style draws only the background and
    // selection.
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    // Fits the image into the cell less 4 pixels, without enlarging it: in a 40 by 20 cell, 32 by
    // 32 becomes 16 by 16, while 12 by 12 stays.
    QRect target(QPoint(), box.size().scaled(opt.rect.size() - QSize(4, 4), Qt::KeepAspectRatio).boundedTo(box.size()));
    target.moveCenter(opt.rect.center());
    painter->save();
    if (!(opt.state & QStyle::State_Enabled))
        painter->setOpacity(0.4);
    painter->drawImage(target, box);
    painter->restore();
}
