/*
 * Feeds an outline view from a tree of source nodes and turns the view's selection changes and
 * drops back into calls on those nodes. The view's queries about children, labels and images cast
 * the raw item address straight to a node, while selection and drops go through nodeForItem, which
 * searches the tree and yields an owning pointer. rebuild and load swap the nodes first and reload
 * the view after, under flags that outlineViewSelectionDidChange reads to decide whether
 * selectionStep runs.
 */
#include "Controllers/QABSourceListDelegate.h"

#include "Contracts/SourceProviders.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"

#include <QScopedValueRollback>

namespace {

// The node's data holds its controller by name, and the class registry turns that name into the
// object. Null for a null node, which both drop methods take as a refusal.
SourceDropTarget *dropTarget(const QFKNodePtr &node)
{
    if (!node)
        return nullptr;
    return ClassRegistry::find<SourceDropTarget>(node->nodeData().value(QLatin1String(SourceNodeKey::Controller)).toString());
}

} // namespace

QABSourceListDelegate::QABSourceListDelegate(SourceNodes::CountStyle countStyle, QObject *parent)
    : QTKOutlineViewTreeDelegate(parent)
    , m_countStyle(countStyle)
{
}

QFKNodePtr QABSourceListDelegate::nodeForItem(void *item) const
{
    if (!item)
        return nullptr;
    for (const QFKNodePtr &top : m_pluginsArray) {
        if (top.get() == item)
            return top;
    }
    // A child: its parent holds it. The address is compared before anything is read, so a
    // stale item is never touched.
    QList<QFKNode *> pending;
    // Breadth-first walk below the top level. Raw pointers are enough in the queue, since
    // m_pluginsArray holds the top nodes and each parent holds its children.
    for (const QFKNodePtr &top : m_pluginsArray)
        pending.append(top.get());
    while (!pending.isEmpty()) {
        const QFKNode *parent = pending.takeFirst();
        for (int index = 0; index < parent->numberOfChildren(); ++index) {
            QFKNodePtr child = parent->childAtIndex(index);
            if (child.get() == item)
                return child;
            pending.append(child.get());
        }
    }
    return nullptr;
}

QFKNodePtr QABSourceListDelegate::selectedNode() const
{
    return outlineView() ? nodeForItem(outlineView()->selectedItem()) : nullptr;
}

void QABSourceListDelegate::rebuild(const QList<QFKNodePtr> &nodes,
                                    const std::function<bool(const QFKNodePtr &)> &reopensParent)
{
    QTKOutlineView *view = outlineView();
    if (!view)
        return;
    const QFKNodePtr old = selectedNode(); // held, so its address cannot be taken by another node
    bool nested = false;
    for (const QFKNodePtr &top : nodes)
        nested = nested || top->numberOfChildren() > 0;
    // One top node with children is enough to indent the whole list by 16; a flat list gets 0.
    view->setIndentationPerLevel(nested ? 16 : 0);

    // Both values must be set before the reload and the row selection, since a selection change
    // reported meanwhile is compared with the old node. They are restored on return.
    QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    QScopedValueRollback<QFKNodePtr> from(m_rebuildingFrom, old);
    setPluginsArray(nodes);
    view->reloadData();
    // Done before the row is looked up, because a child under a collapsed parent has no row and
    // the selection would fall back to row 0.
    if (old && old->nodeParent() && reopensParent(old))
        view->expandItem(old->nodeParent());
    const int row = view->rowForItem(old.get());
    if (row < 0)
        view->selectRow(0);
    else if (row != view->selectedRow())
        view->selectRow(row);
}

void QABSourceListDelegate::load(const QList<QFKNodePtr> &nodes,
                                 const std::function<bool(const QFKNodePtr &, const QFKNodePtr &)> &sameSource)
{
    QTKOutlineView *view = outlineView();
    if (!view)
        return;
    // Taken from the last recorded selection, not from the view's current row, so it is still
    // there when the view has nothing selected.
    const QFKNodePtr old = m_selectedItem;
    QScopedValueRollback<bool> loading(m_loading, true);
    setPluginsArray(nodes);
    view->reloadData();
    int row = 0;
    // The first matching row wins: with matches at rows 3 and 5, row 3 is selected. Without an
    // earlier selection the loop never runs and row stays 0.
    for (int candidate = 0; old && candidate < view->numberOfRows(); ++candidate) {
        if (const QFKNodePtr node = nodeForItem(view->itemAtRow(candidate)); node && sameSource(old, node)) {
            row = candidate;
            break;
        }
    }
    // Fails only for an outline without rows, where there is nothing to select.
    if (row < view->numberOfRows())
        view->selectRow(row);
}

void QABSourceListDelegate::selectNode(const QFKNodePtr &node)
{
    QTKOutlineView *view = outlineView();
    if (!view || !node)
        return;
    const int row = view->rowForItem(node.get());
    if (row >= 0 && row != view->selectedRow())
        view->selectRow(row);
}

int QABSourceListDelegate::outlineViewNumberOfChildrenOfItem(void *item) const
{
    return item ? node(item)->numberOfChildren() : int(m_pluginsArray.size());
}

void *QABSourceListDelegate::outlineViewChildOfItem(int index, void *item) const
{
    if (!item)
        return index >= 0 && index < m_pluginsArray.size() ? m_pluginsArray.at(index).get() : nullptr;
    // The raw address outlives the temporary pointer because the parent keeps holding the child.
    return node(item)->childAtIndex(index).get();
}

void *QABSourceListDelegate::outlineViewParentOfItem(void *item) const
{
    // Top-level nodes are recognised by address, before the item is read, and are answered with no
    // parent.
    for (const QFKNodePtr &top : m_pluginsArray) {
        if (top.get() == item)
            return nullptr;
    }
    return item ? node(item)->nodeParent() : nullptr;
}

QVariant QABSourceListDelegate::outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier,
                                                                          void *item) const
{
    if (!item || columnIdentifier != QLatin1String(ColumnIdentifier))
        return {};
    // Read at every redraw, so a change in the General pane shows at the next one.
    const bool showItems = UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("ShowItems"));
    return SourceNodes::label(node(item)->nodeData(), m_countStyle, showItems);
}

QIcon QABSourceListDelegate::outlineViewImageForItem(void *item) const
{
    return item ? SourceNodes::image(node(item)->nodeData().value(QLatin1String(SourceNodeKey::Image))) : QIcon();
}

QVariant QABSourceListDelegate::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole && index.isValid()) {
        const QString tip = node(itemForIndex(index))->nodeData().value(QLatin1String(SourceNodeKey::Tooltip)).toString();
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return QTKOutlineViewTreeDelegate::data(index, role);
}

void QABSourceListDelegate::outlineViewSelectionDidChange()
{
    const QFKNodePtr selected = selectedNode();
    // An emptied selection leaves m_selectedItem as it was, which load relies on to find the
    // earlier source again.
    if (!selected)
        return;
    // Reselecting the old node during a rebuild is no change for the list, but landing on another
    // one, such as row 0 after the old node vanished, still runs the step.
    const bool same = m_rebuilding && selected == m_rebuildingFrom;
    // Recorded even while loading, and before the step, so selectionStep already sees the new node
    // through selectedItem().
    m_selectedItem = selected;
    if (!same && !m_loading)
        selectionStep(selected);
}

Qt::DropAction QABSourceListDelegate::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView,
                                                                                          const QMimeData *info,
                                                                                          void *item, int index) const
{
    // An item that is null or not in the tree gives no node, hence no controller, and the drop is
    // ignored.
    const QFKNodePtr target = nodeForItem(item);
    SourceDropTarget *controller = dropTarget(target);
    return controller ? controller->outlineViewValidateDropProposedItemProposedChildIndex(outlineView, info, target, index)
                      : Qt::IgnoreAction;
}

bool QABSourceListDelegate::outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                               void *item, int index)
{
    const QFKNodePtr target = nodeForItem(item);
    SourceDropTarget *controller = dropTarget(target);
    return controller && controller->outlineViewAcceptDropItemChildIndex(outlineView, info, target, index);
}
