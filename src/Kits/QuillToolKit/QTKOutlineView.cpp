#include "Kits/QuillToolKit/QTKOutlineView.h"

#include "Kits/QuillToolKit/QTKOutlineViewTreeDelegate.h"

#include <QDragMoveEvent>
#include <QHeaderView>

QTKOutlineView::QTKOutlineView(QWidget *parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setUniformRowHeights(true);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        m_expandedItems.insert(QTKOutlineViewTreeDelegate::itemForIndex(index));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        m_expandedItems.remove(QTKOutlineViewTreeDelegate::itemForIndex(index));
    });
}

void QTKOutlineView::setTreeDelegate(QTKOutlineViewTreeDelegate *delegate)
{
    m_delegate = delegate;
    m_expandedItems.clear();
    m_selectedItem = nullptr;
    delegate->attach(this);
    setModel(delegate);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Kept by address: the selection model finds its rows again through the delegate,
        // which may already describe another tree before it asks for a reload.
        const QModelIndexList rows = selectionModel()->selectedRows();
        m_selectedItem = rows.isEmpty() ? nullptr : QTKOutlineViewTreeDelegate::itemForIndex(rows.first());
        if (!m_reloading && m_delegate)
            m_delegate->outlineViewSelectionDidChange();
    });
}

void QTKOutlineView::setRowHeight(int height)
{
    m_rowHeight = height;
    reloadData();
}

void QTKOutlineView::registerForDraggedTypes(const QStringList &types)
{
    m_draggedTypes = types;
    setAcceptDrops(!types.isEmpty());
    setDropIndicatorShown(!types.isEmpty());
    setDragDropMode(types.isEmpty() ? QAbstractItemView::NoDragDrop : QAbstractItemView::DropOnly);
}

void QTKOutlineView::reloadData()
{
    if (!m_delegate)
        return;
    void *selected = m_selectedItem;
    m_reloading = true;
    m_delegate->reloadAll();
    m_selectedItem = nullptr;
    restoreExpansion(QModelIndex());
    const QModelIndex index = m_delegate->indexForItem(selected);
    if (index.isValid() && rowForItem(selected) >= 0)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_reloading = false;
}

void QTKOutlineView::reloadItem(void *item)
{
    if (m_delegate)
        m_delegate->reloadItem(item);
}

void QTKOutlineView::expandItem(void *item)
{
    if (m_delegate)
        expand(m_delegate->indexForItem(item));
}

bool QTKOutlineView::isItemExpanded(void *item) const
{
    return m_delegate && isExpanded(m_delegate->indexForItem(item));
}

int QTKOutlineView::numberOfRows() const
{
    int rows = 0;
    for (QModelIndex index = indexAtRow(0); index.isValid(); index = indexBelow(index))
        ++rows;
    return rows;
}

void *QTKOutlineView::itemAtRow(int row) const
{
    return QTKOutlineViewTreeDelegate::itemForIndex(indexAtRow(row));
}

int QTKOutlineView::rowForItem(void *item) const
{
    if (!item)
        return -1;
    int row = 0;
    for (QModelIndex index = indexAtRow(0); index.isValid(); index = indexBelow(index), ++row) {
        if (QTKOutlineViewTreeDelegate::itemForIndex(index) == item)
            return row;
    }
    return -1;
}

int QTKOutlineView::selectedRow() const
{
    return rowForItem(selectedItem());
}

void QTKOutlineView::selectRow(int row)
{
    const QModelIndex index = indexAtRow(row);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QItemSelectionModel::SelectionFlags QTKOutlineView::selectionCommand(const QModelIndex &index,
                                                                     const QEvent *event) const
{
    const QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    if (!event)
        return command; // the program's own selection
    if (!index.isValid() || (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::NoUpdate; // the user never empties the selection
    if (m_delegate && !m_delegate->outlineViewShouldSelectItem(QTKOutlineViewTreeDelegate::itemForIndex(index)))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void QTKOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeView::dragMoveEvent(event);
    if (event->isAccepted() && m_delegate)
        event->setDropAction(m_delegate->m_lastDropAction);
}

QModelIndex QTKOutlineView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex index = QTreeView::moveCursor(cursorAction, modifiers);
    if (!m_delegate || (cursorAction != MoveUp && cursorAction != MoveDown))
        return index;
    const auto passedOver = [this](const QModelIndex &row) {
        void *item = QTKOutlineViewTreeDelegate::itemForIndex(row);
        // Open headings and rows that are never selected (separators); a closed heading stops.
        return row.isValid() && !m_delegate->outlineViewShouldSelectItem(item) &&
               (isExpanded(row) || !m_delegate->outlineViewIsItemExpandable(item));
    };
    const QModelIndex start = currentIndex();
    while (passedOver(index)) {
        const QModelIndex next = cursorAction == MoveDown ? indexBelow(index) : indexAbove(index);
        if (!next.isValid())
            return start; // nothing selectable that way
        index = next;
    }
    return index;
}

QModelIndex QTKOutlineView::indexAtRow(int row) const
{
    if (!model() || row < 0)
        return {};
    QModelIndex index = model()->index(0, 0);
    for (int i = 0; i < row && index.isValid(); ++i)
        index = indexBelow(index);
    return index;
}

void QTKOutlineView::restoreExpansion(const QModelIndex &parent)
{
    const int rows = model()->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model()->index(row, 0, parent);
        if (m_expandedItems.contains(QTKOutlineViewTreeDelegate::itemForIndex(child))) {
            expand(child);
            restoreExpansion(child);
        }
    }
}
