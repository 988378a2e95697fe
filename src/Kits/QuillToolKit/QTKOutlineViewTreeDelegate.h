#pragma once

#include <QAbstractItemModel>
#include <QIcon>

class QMimeData;
class QTKOutlineView;

// The data source and delegate of a QTKOutlineView. A subclass describes its tree with opaque
// item pointers (nullptr stands for the root) and answers the outline's questions; this class
// turns them into the item model the outline shows. Items stay owned by the subclass, and an
// item is found again after a reload by its address, so a subclass answers the same pointer
// for the same node every time.
//
// By default a node with children is a heading: drawn in bold, and the user cannot select it.
class QTKOutlineViewTreeDelegate : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QTKOutlineViewTreeDelegate(QObject *parent = nullptr);

    // The tree.
    virtual int outlineViewNumberOfChildrenOfItem(void *item) const = 0;
    virtual void *outlineViewChildOfItem(int index, void *item) const = 0;
    virtual void *outlineViewParentOfItem(void *item) const = 0; // nullptr for a top-level item
    virtual bool outlineViewIsItemExpandable(void *item) const { return outlineViewNumberOfChildrenOfItem(item) > 0; }

    // What a row shows: its text in the column of that identifier (which may carry the
    // "<!--NB-->" marker for the cell), its image and its font.
    virtual QVariant outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier, void *item) const = 0;
    virtual QIcon outlineViewImageForItem(void *) const { return {}; }
    virtual QFont outlineViewFontForItem(void *item) const;

    // Asked when the user picks a row (not when the program selects one).
    virtual bool outlineViewShouldSelectItem(void *item) const { return !outlineViewIsItemExpandable(item); }
    // The selected row changed (the user's or the program's doing, not a reload's).
    virtual void outlineViewSelectionDidChange() {}

    // A drag of one of the types the outline registered: over `item` itself when `childIndex` is
    // -1, else between its children. Validation answers the operation to show
    // (Qt::IgnoreAction refuses); acceptance answers whether the drop was taken.
    virtual Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *, const QMimeData *,
                                                                                 void *, int) const
    {
        return Qt::IgnoreAction;
    }
    virtual bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, void *, int) { return false; }

    QTKOutlineView *outlineView() const { return m_view; }

    // The item model.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // The index of `item` wherever it stands in the tree. The item is only compared, never
    // read, so it may be one that no longer exists.
    QModelIndex indexForItem(void *item) const;
    static void *itemForIndex(const QModelIndex &index) { return index.isValid() ? index.internalPointer() : nullptr; }

private:
    friend class QTKOutlineView;
    void attach(QTKOutlineView *view) { m_view = view; }
    void reloadAll();
    void reloadItem(void *item);

    QTKOutlineView *m_view = nullptr;
    mutable Qt::DropAction m_lastDropAction = Qt::IgnoreAction;
};
