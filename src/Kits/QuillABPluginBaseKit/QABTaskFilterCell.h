#pragma once

#include "Kits/QuillToolKit/QTKImageTextCell.h"

// The cell of a task criteria table: a separator row is a thin line across the cell.
class QABTaskFilterCell : public QTKImageTextCell
{
    Q_OBJECT

public:
    using QTKImageTextCell::QTKImageTextCell;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
