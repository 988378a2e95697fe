#include "Kits/QuillToolKit/QTKSLOutlineView.h"

#include <QKeyEvent>

QTKSLOutlineView::QTKSLOutlineView(QWidget *parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.flags() & Qt::ItemIsSelectable)
            emit activateRequested();
    });
}

QModelIndex QTKSLOutlineView::indexAtRow(int row) const
{
    if (!model() || row < 0)
        return {};
    QModelIndex index = model()->index(0, 0);
    for (int i = 0; i < row && index.isValid(); ++i)
        index = indexBelow(index);
    return index;
}

int QTKSLOutlineView::numberOfRows() const
{
    int rows = 0;
    for (QModelIndex index = model() ? model()->index(0, 0) : QModelIndex(); index.isValid(); index = indexBelow(index))
        ++rows;
    return rows;
}

int QTKSLOutlineView::selectedRow() const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (selected.isEmpty())
        return -1;
    int row = 0;
    for (QModelIndex index = model()->index(0, 0); index.isValid(); index = indexBelow(index), ++row) {
        if (index == selected.first())
            return row;
    }
    return -1;
}

void QTKSLOutlineView::selectRow(int row)
{
    const QModelIndex index = indexAtRow(row);
    if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable))
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QItemSelectionModel::SelectionFlags QTKSLOutlineView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    if (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
        return QItemSelectionModel::NoUpdate;
    return QTreeView::selectionCommand(index, event);
}

void QTKSLOutlineView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        emit deleteRequested();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit activateRequested();
        return;
    case Qt::Key_Menu: {
        // At the selected row, where a right click would have been.
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        const QRect row = selected.isEmpty() ? QRect() : visualRect(selected.first());
        emit customContextMenuRequested(row.isValid() ? row.center() : viewport()->rect().center());
        return;
    }
    default:
        QTreeView::keyPressEvent(event);
    }
}
