#pragma once

#include "Contracts/ContractTypes.h"
#include "Controllers/SourceNodes.h"
#include "Kits/QuillToolKit/QTKOutlineViewTreeDelegate.h"

#include <QList>

#include <functional>

// What the delegates of the three source lists share: the tree of source nodes (the top-level
// nodes held here, their children held by their parents), the label, image, font and tool tip
// of each row, and the selection. A row's item is its node's address, so a node is found again
// after a rebuild as long as its provider answers the same node.
class QABSourceListDelegate : public QTKOutlineViewTreeDelegate
{
    Q_OBJECT

public:
    explicit QABSourceListDelegate(SourceNodes::CountStyle countStyle, QObject *parent = nullptr);

    // Replaces the top-level nodes, in their order; the outline is reloaded by the caller.
    void setPluginsArray(const QList<QFKNodePtr> &nodes) { m_pluginsArray = nodes; }
    const QList<QFKNodePtr> &pluginsArray() const { return m_pluginsArray; }
    // The node selected last; kept until another is selected.
    QFKNodePtr selectedItem() const { return m_selectedItem; }
    // The node of a row's item; null for an item not in the tree shown.
    QFKNodePtr nodeForItem(void *item) const;
    // The node of the outline's selected row; null when none.
    QFKNodePtr selectedNode() const;

    // Shows `nodes` and keeps the selected node selected: indentation 16 when any node has
    // children (else 0); the old node's parent expanded again when `reopensParent` says so;
    // the old node's row selected, or row 0 when it has none. The selection step runs only
    // when the selected node changed.
    void rebuild(const QList<QFKNodePtr> &nodes, const std::function<bool(const QFKNodePtr &)> &reopensParent);
    // Shows `nodes` as the list loaded anew, with a row selected, as the list allows no empty
    // selection: the row of the node that `sameSource` finds the same as the one selected before,
    // else row 0. The selection step does not run: the list is loaded as its mode starts, and
    // the mode reads the selected node when it is shown.
    void load(const QList<QFKNodePtr> &nodes,
              const std::function<bool(const QFKNodePtr &before, const QFKNodePtr &node)> &sameSource);
    // Selects the node's row alone, unless it is selected already; nothing when it has no row.
    void selectNode(const QFKNodePtr &node);

    int outlineViewNumberOfChildrenOfItem(void *item) const override;
    void *outlineViewChildOfItem(int index, void *item) const override;
    void *outlineViewParentOfItem(void *item) const override;
    QVariant outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier, void *item) const override;
    QIcon outlineViewImageForItem(void *item) const override;
    void outlineViewSelectionDidChange() override;
    // The node's controller judges and takes the drops on its row.
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView,
                                                                         const QMimeData *info, void *item,
                                                                         int index) const override;
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info, void *item,
                                             int index) override;
    QVariant data(const QModelIndex &index, int role) const override;

    static constexpr const char ColumnIdentifier[] = "PLUGINS_NAME";

protected:
    // What the list does once the user or the program selected another node.
    virtual void selectionStep(const QFKNodePtr &node) = 0;

private:
    QFKNode *node(void *item) const { return static_cast<QFKNode *>(item); }

    SourceNodes::CountStyle m_countStyle;
    QList<QFKNodePtr> m_pluginsArray;
    QFKNodePtr m_selectedItem;
    QFKNodePtr m_rebuildingFrom; // during a rebuild: the node selected before it
    bool m_rebuilding = false;
    bool m_loading = false;
};
