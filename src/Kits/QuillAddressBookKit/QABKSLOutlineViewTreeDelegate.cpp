/*
 * Feeds an outline from a list of section nodes and their descendants. Items travel as void
 * pointers to QFKNode, with null standing for the invisible root; m_nodes keeps the sections alive
 * while the outline holds such pointers. Whether a node is a section depends only on its being in
 * that list.
 */
#include "Kits/QuillAddressBookKit/QABKSLOutlineViewTreeDelegate.h"

#include <QImage>
#include <QPixmap>

QABKSLOutlineViewTreeDelegate::QABKSLOutlineViewTreeDelegate(QObject *parent) : QTKOutlineViewTreeDelegate(parent) {}

void QABKSLOutlineViewTreeDelegate::setNodesArray(const QList<QFKNodePtr> &nodes)
{
    // The list is swapped between the two reset calls, so views drop their indexes before the old
    // nodes can go.
    beginResetModel();
    m_nodes = nodes;
    endResetModel();
}

bool QABKSLOutlineViewTreeDelegate::isSection(const QFKNode *node) const
{
    for (const QFKNodePtr &section : m_nodes) {
        if (section.get() == node)
            return true;
    }
    return false;
}

int QABKSLOutlineViewTreeDelegate::outlineViewNumberOfChildrenOfItem(void *item) const
{
    if (!item)
        return int(m_nodes.size());
    return static_cast<QFKNode *>(item)->numberOfChildren();
}

void *QABKSLOutlineViewTreeDelegate::outlineViewChildOfItem(int index, void *item) const
{
    if (!item)
        return index >= 0 && index < m_nodes.size() ? m_nodes[index].get() : nullptr;
    return static_cast<QFKNode *>(item)->childAtIndex(index).get();
}

void *QABKSLOutlineViewTreeDelegate::outlineViewParentOfItem(void *item) const
{
    auto *node = static_cast<QFKNode *>(item);
    // A section answers null even if its node has a parent of its own, so the shown tree stops
    // there.
    if (!node || isSection(node))
        return nullptr;
    return node->nodeParent();
}

QVariant QABKSLOutlineViewTreeDelegate::outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier,
                                                                                 void *item) const
{
    const auto *node = static_cast<QFKNode *>(item);
    if (!node)
        return {};
    if (isSection(node))
        return node->nodeData().value(QStringLiteral("DESCRIPTION"));
    return node->nodeData().value(columnIdentifier);
}

QIcon QABKSLOutlineViewTreeDelegate::outlineViewImageForItem(void *item) const
{
    const auto *node = static_cast<QFKNode *>(item);
    if (!node || isSection(node))
        return {};
    const QVariant image = node->nodeData().value(QStringLiteral("IMAGE"));
    // A missing "IMAGE" is an invalid variant and ends in the default, an empty icon.
    switch (image.typeId()) {
    case QMetaType::QIcon:
        return image.value<QIcon>();
    case QMetaType::QPixmap:
        return QIcon(image.value<QPixmap>());
    case QMetaType::QImage:
        return QIcon(QPixmap::fromImage(image.value<QImage>()));
    default:
        return {};
    }
}
