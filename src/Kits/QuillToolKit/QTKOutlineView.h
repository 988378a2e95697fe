#pragma once

#include <QSet>
#include <QStringList>
#include <QTreeView>

class QTKOutlineViewTreeDelegate;

// A one-column outline over the items of its tree delegate, as the source lists use it: one
// row selected at a time, and never none once the user has picked one; a reload keeps the
// selected and the expanded items (found again by address) without announcing a change; drops
// of the registered types go to the delegate. Rows are counted over what is shown, from 0.
class QTKOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit QTKOutlineView(QWidget *parent = nullptr);

    void setTreeDelegate(QTKOutlineViewTreeDelegate *delegate); // not owned
    QTKOutlineViewTreeDelegate *treeDelegate() const { return m_delegate; }

    // The identifier the delegate is asked for the column's values.
    void setTableColumnIdentifier(const QString &identifier) { m_columnIdentifier = identifier; }
    QString tableColumnIdentifier() const { return m_columnIdentifier; }

    void setRowHeight(int height); // 0: the cell's own height
    int rowHeight() const { return m_rowHeight; }
    void setIndentationPerLevel(int indentation) { setIndentation(indentation); }

    void registerForDraggedTypes(const QStringList &types);
    QStringList registeredDraggedTypes() const { return m_draggedTypes; }

    void reloadData();
    void reloadItem(void *item); // redraws its row
    void expandItem(void *item);
    bool isItemExpanded(void *item) const;

    int numberOfRows() const;
    void *itemAtRow(int row) const;  // nullptr out of range
    int rowForItem(void *item) const; // -1 when the item is not shown
    int selectedRow() const;          // -1 when none
    void *selectedItem() const { return m_selectedItem; }
    // Selects that row alone; a row out of range changes nothing.
    void selectRow(int row);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    // The up and down keys pass over the rows the user cannot select (open headings, separators);
    // a closed heading is stopped at, so that the right key can open it.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    QModelIndex indexAtRow(int row) const;
    void restoreExpansion(const QModelIndex &parent);

    QTKOutlineViewTreeDelegate *m_delegate = nullptr;
    QString m_columnIdentifier;
    QStringList m_draggedTypes;
    QSet<void *> m_expandedItems;
    void *m_selectedItem = nullptr;
    int m_rowHeight = 0;
    bool m_reloading = false;
};
