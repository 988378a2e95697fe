#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QStyledItemDelegate>

namespace {

// The table's images are 16 points; rows of the small sizes are lower than that once the grid
// line is drawn. An image then shrinks to fit its cell, whole, rather than being cut.
class FittingImageDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The room an image has in a cell of that height: a point above and below.
    static int imageSide(int cellHeight) { return cellHeight - 2; }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int side = imageSide(option->rect.height());
        if ((option->features & QStyleOptionViewItem::HasDecoration) && side > 0 && option->decorationSize.height() > side)
            option->decorationSize = option->decorationSize.scaled(side, side, Qt::KeepAspectRatio);
    }
};

} // namespace

QABContactTableView::QABContactTableView(QWidget *parent)
    : QTKTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalHeader()->setStretchLastSection(true);
    // Rows of one height: the view never asks every row for its size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new FittingImageDelegate(this));
}

void QABContactTableView::setStripeColor(const QColor &color)
{
    setAlternatingRowColors(color.isValid());
    if (color.isValid()) {
        QPalette colors = palette();
        colors.setColor(QPalette::AlternateBase, color);
        setPalette(colors);
    }
}

void QABContactTableView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selectionModel() && selectionModel()->hasSelection()) {
            emit returnKeyPressed();
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        emit deleteKeyPressed();
        return;
    default:
        break;
    }
    QTKTableView::keyPressEvent(event);
}
