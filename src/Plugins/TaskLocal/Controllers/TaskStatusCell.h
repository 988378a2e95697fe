#pragma once

#include "Platform/Gui/CheckBoxCell.h"

// The status column's check box: the item's image (Qt::DecorationRole), the box in the task's
// category colour, centred; the plain check box when there is none. Clicks as CheckBoxCell.
class TaskStatusCell : public CheckBoxCell
{
    Q_OBJECT

public:
    using CheckBoxCell::CheckBoxCell;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
