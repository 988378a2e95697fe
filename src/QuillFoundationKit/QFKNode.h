#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <type_traits>
#include <typeinfo>

class QFKArchiver;
class QFKUnarchiver;

// The tag of a constructor that makes a node for an archive to fill (initWithCoder), sparing
// what the default constructor would set up only to be replaced (a task's fresh UID).
// QFK_REGISTER_NODE_CLASS makes nodes with it when the class has one.
struct QFKDecoding
{
};

// A node of a tree: a data dictionary that callers change in place, ordered children and a
// parent. Nodes are shared through std::shared_ptr: a parent keeps its children alive, a child
// only points back at its parent, and a node may be kept elsewhere too (a task sits in the
// store's list and under its parent task). Used on one thread, the main one.
//
// Archived form (QFKArchiver): the node's own state, that is the data dictionary and then the
// children, each child as a node of the archive. A subclass writes this first and then its own
// fields, reads them back in the same order, and registers itself with QFK_REGISTER_NODE_CLASS
// so that an archive can make it again.
class QFKNode
{
public:
    explicit QFKNode(QVariantMap data = {});
    virtual ~QFKNode();
    QFKNode(const QFKNode &) = delete;
    QFKNode &operator=(const QFKNode &) = delete;

    QVariantMap &nodeData() { return m_data; }
    const QVariantMap &nodeData() const { return m_data; }

    QFKNode *nodeParent() const { return m_parent; } // null for a root
    int numberOfChildren() const { return int(m_children.size()); }
    std::shared_ptr<QFKNode> childAtIndex(int index) const; // null out of range

    // Adds `child` as the last child and makes this node its parent; a child that had another
    // parent leaves it. Refuses (false) a null child and any child that would close a loop:
    // the node itself or one of its ancestors.
    bool appendChild(std::shared_ptr<QFKNode> child);
    // Takes `child` out of this node's children; false when it is not one of them.
    bool removeChild(const QFKNode *child);
    // Whether this node is one of `nodes` or lies below one of them.
    bool isDescendantOfNodeInArray(const QList<std::shared_ptr<QFKNode>> &nodes) const;

    // The topmost ancestor; the node itself for a root.
    QFKNode *rootNode();
    // Sorts the children of this node and of every node below it, stably, by `compare` (negative:
    // the first goes before the second).
    using Comparator = int (*)(const QFKNode &, const QFKNode &);
    void recursiveSortChildrenWithSelector(Comparator compare);

    // Writes the node's own state: the data dictionary, then the children.
    virtual void encodeWithCoder(QFKArchiver &coder) const;
    // Reads what encodeWithCoder wrote into a node freshly made; false when the archive is damaged.
    virtual bool initWithCoder(QFKUnarchiver &coder);

    // Node classes by name, for archives. QFKNode itself is registered.
    using Factory = std::shared_ptr<QFKNode> (*)();
    static void registerNodeClass(const std::type_info &type, const QString &name, Factory factory);
    static QString nodeClassName(const QFKNode &node); // empty when its class is not registered
    static Factory nodeFactory(const QString &className); // null when unknown

private:
    QVariantMap m_data;
    QList<std::shared_ptr<QFKNode>> m_children;
    QFKNode *m_parent = nullptr;
};

// Registers `Class` (derived from QFKNode, constructible from QFKDecoding or by default) under its
// own name.
#define QFK_REGISTER_NODE_CLASS(Class)                                                               \
    static const bool qfk_registered_##Class = (QFKNode::registerNodeClass(                      \
        typeid(Class), QStringLiteral(#Class),                                                    \
        [] {                                                                                      \
            if constexpr (std::is_constructible_v<Class, QFKDecoding>)                            \
                return std::shared_ptr<QFKNode>(std::make_shared<Class>(QFKDecoding{}));          \
            else                                                                                  \
                return std::shared_ptr<QFKNode>(std::make_shared<Class>());                       \
        }),                                                                                       \
        true)
