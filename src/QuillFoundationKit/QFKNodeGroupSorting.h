#pragma once

#include "QuillFoundationKit/QFKNode.h"

#include <QString>

// Group trees over nodes whose data carries "Name" and "UID".
namespace QFKNodeGroupSorting {

// Case-insensitive order of the two nodes' "Name"; the order of every group list.
int compareGroupByName(const QFKNode &a, const QFKNode &b);

// Depth first, the node itself first: the first node whose "UID" equals `uid`; null when none.
std::shared_ptr<QFKNode> nodeForUid(const std::shared_ptr<QFKNode> &node, const QString &uid);

} // namespace QFKNodeGroupSorting
