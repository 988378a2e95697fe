/*
 * Orders group nodes by name and searches a tree by identifier, reading both from the nodes' data
 * dictionaries.
 */
#include "QuillFoundationKit/QFKNodeGroupSorting.h"

namespace QFKNodeGroupSorting {

int compareGroupByName(const QFKNode &a, const QFKNode &b)
{
    static const QString NameKey = QStringLiteral("Name");
    // A missing name reads as an empty text and so sorts first.
    return QString::compare(a.nodeData().value(NameKey).toString(), b.nodeData().value(NameKey).toString(),
                            Qt::CaseInsensitive);
}

std::shared_ptr<QFKNode> nodeForUid(const std::shared_ptr<QFKNode> &node, const QString &uid)
{
    static const QString UIDKey = QStringLiteral("UID");
    if (!node)
        return nullptr;
    const auto found = node->nodeData().constFind(UIDKey);
    // The key must be present, so a node without a UID does not match an empty `uid`.
    if (found != node->nodeData().cend() && found->toString() == uid)
        return node;
    for (int i = 0; i < node->numberOfChildren(); ++i) {
        if (std::shared_ptr<QFKNode> match = nodeForUid(node->childAtIndex(i), uid))
            return match;
    }
    return nullptr;
}

} // namespace QFKNodeGroupSorting
