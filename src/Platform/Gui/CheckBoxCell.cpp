/*
 * Draws a bare check box in the middle of a cell without text, and flips the check state on a
 * click or key. paint() leaves cells with text to the base class. editorEvent() keeps no state of
 * its own: it asks the model for the change, and the next paint reads the state back from there.
 */
#include "Platform/Gui/CheckBoxCell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

void CheckBoxCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (!opt.text.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The background and selection go first, as the indicator is drawn over them.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    QStyleOptionViewItem box(opt);
    // The style supplies the indicator's size; only its position is then changed.
    box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    box.rect.moveCenter(opt.rect.center());
    box.state &= ~QStyle::State_HasFocus;
    box.state |= opt.checkState == Qt::Checked ? QStyle::State_On
        : opt.checkState == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

bool CheckBoxCell::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsEnabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        return true; // no editor opens; the double click toggles once
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // A partly checked item counts as not checked, so it goes to Checked, and Checked goes to
    // Unchecked. When the model refuses, false is returned and the event stays unhandled.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
