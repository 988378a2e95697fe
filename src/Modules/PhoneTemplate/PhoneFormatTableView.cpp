/*
 * Sets up a row-selecting, drag-and-drop table whose owner can veto edits. An edit attempt that
 * matches the current triggers first goes to the m_shouldEdit callback, and a refusal stops it
 * before the base class opens an editor; with no callback set, the base class decides. Drags are
 * built from the model's mime data.
 */
#include "Modules/PhoneTemplate/PhoneFormatTableView.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>

PhoneFormatTableView::PhoneFormatTableView(QWidget *parent)
    : QTKTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropOverwriteMode(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setShowGrid(true);
    setAlternatingRowColors(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabKeyNavigation(false);
    // Patterns are shown whole; the samples take what is left.
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
}

bool PhoneFormatTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Only real attempts to edit ask the pane; selection changes pass through here too.
    const bool attempt = trigger != NoEditTriggers && (editTriggers() & trigger) && index.isValid();
    if (attempt && m_shouldEdit && !m_shouldEdit(index))
        return false;
    return QTKTableView::edit(index, trigger, event);
}

void PhoneFormatTableView::startDrag(Qt::DropActions supportedActions)
{
    // selectedRows gives one index for each fully selected row, not one for each cell.
    const QModelIndexList indexes = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (indexes.isEmpty() || !model())
        return;
    QMimeData *data = model()->mimeData(indexes);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // Move is the default whenever it is offered. The result is ignored, whereas Qt's own
    // startDrag would remove the selected rows after a move.
    drag->exec(supportedActions, supportedActions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
}
