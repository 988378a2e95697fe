#include "Kits/QuillToolKit/QTKOutlineViewTreeDelegate.h"

#include "Kits/QuillToolKit/QTKOutlineView.h"

#include <QFont>
#include <QMimeData>
#include <QSize>

QTKOutlineViewTreeDelegate::QTKOutlineViewTreeDelegate(QObject *parent)
    : QAbstractItemModel(parent)
{
}

QFont QTKOutlineViewTreeDelegate::outlineViewFontForItem(void *item) const
{
    QFont font = m_view ? m_view->font() : QFont();
    font.setBold(outlineViewIsItemExpandable(item));
    return font;
}

QModelIndex QTKOutlineViewTreeDelegate::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || parent.column() > 0)
        return {};
    void *parentItem = itemForIndex(parent);
    if (row < 0 || row >= outlineViewNumberOfChildrenOfItem(parentItem))
        return {};
    return createIndex(row, 0, outlineViewChildOfItem(row, parentItem));
}

QModelIndex QTKOutlineViewTreeDelegate::parent(const QModelIndex &child) const
{
    void *parentItem = child.isValid() ? outlineViewParentOfItem(itemForIndex(child)) : nullptr;
    if (!parentItem)
        return {};
    void *grandParent = outlineViewParentOfItem(parentItem);
    const int siblings = outlineViewNumberOfChildrenOfItem(grandParent);
    for (int row = 0; row < siblings; ++row) {
        if (outlineViewChildOfItem(row, grandParent) == parentItem)
            return createIndex(row, 0, parentItem);
    }
    return {};
}

int QTKOutlineViewTreeDelegate::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return outlineViewNumberOfChildrenOfItem(itemForIndex(parent));
}

int QTKOutlineViewTreeDelegate::columnCount(const QModelIndex &) const
{
    return 1;
}

bool QTKOutlineViewTreeDelegate::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount(parent) > 0;
    return parent.column() == 0 && outlineViewIsItemExpandable(itemForIndex(parent));
}

QVariant QTKOutlineViewTreeDelegate::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    void *item = itemForIndex(index);
    switch (role) {
    case Qt::DisplayRole:
        return outlineViewObjectValueForTableColumnByItem(m_view ? m_view->tableColumnIdentifier() : QString(),
                                                                 item);
    case Qt::DecorationRole: {
        const QIcon image = outlineViewImageForItem(item);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    case Qt::FontRole:
        return outlineViewFontForItem(item);
    case Qt::SizeHintRole:
        if (m_view && m_view->rowHeight() > 0)
            return QSize(-1, m_view->rowHeight());
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags QTKOutlineViewTreeDelegate::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

QStringList QTKOutlineViewTreeDelegate::mimeTypes() const
{
    return m_view ? m_view->registeredDraggedTypes() : QStringList();
}

Qt::DropActions QTKOutlineViewTreeDelegate::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

bool QTKOutlineViewTreeDelegate::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                                 const QModelIndex &parent) const
{
    m_lastDropAction = Qt::IgnoreAction;
    if (!m_view || !data)
        return false;
    bool typed = false;
    for (const QString &type : m_view->registeredDraggedTypes())
        typed = typed || data->hasFormat(type);
    if (!typed)
        return false;
    m_lastDropAction =
        outlineViewValidateDropProposedItemProposedChildIndex(m_view, data, itemForIndex(parent), row);
    return m_lastDropAction != Qt::IgnoreAction;
}

bool QTKOutlineViewTreeDelegate::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                              const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    return outlineViewAcceptDropItemChildIndex(m_view, data, itemForIndex(parent), row);
}

QModelIndex QTKOutlineViewTreeDelegate::indexForItem(void *item) const
{
    if (!item)
        return {};
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parentIndex = pending.takeFirst();
        const int rows = rowCount(parentIndex);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = index(row, 0, parentIndex);
            if (itemForIndex(child) == item)
                return child;
            pending.append(child);
        }
    }
    return {};
}

void QTKOutlineViewTreeDelegate::reloadAll()
{
    beginResetModel();
    endResetModel();
}

void QTKOutlineViewTreeDelegate::reloadItem(void *item)
{
    const QModelIndex index = indexForItem(item);
    if (index.isValid())
        emit dataChanged(index, index);
}
