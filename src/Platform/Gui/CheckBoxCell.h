#pragma once

#include <QStyledItemDelegate>

// The check box of a table or list column, drawn from the item's check state
// (Qt::CheckStateRole) with its title (the display text) beside it, or centred when it has
// none. A click in the cell, or the space bar, hands the other state to the model through
// setData(Qt::CheckStateRole); the model decides what it means. The press still selects the
// row, so the model may act on the selected row.
class CheckBoxCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
