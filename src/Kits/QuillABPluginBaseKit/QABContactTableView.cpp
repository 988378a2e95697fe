#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>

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
