/*
 * Keeps a tree with owning links downwards and plain pointers upwards, and writes and rebuilds it
 * through an archiver. appendChild and removeChild change both directions together, and the walks
 * up to the root rely on that and on there being no loops. encodeWithCoder hands each child to the
 * archiver; initWithCoder takes them back in the same order and attaches them with appendChild.
 * Node classes enter a name and a factory in one table guarded by a mutex.
 */
#include "QuillFoundationKit/QFKNode.h"

#include "QuillFoundationKit/QFKArchiver.h"
#include "QuillFoundationKit/QFKUnarchiver.h"
#include "Platform/Archive.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <typeindex>
#include <unordered_map>

namespace {

// Reading goes from name to factory and writing from dynamic type to name; one mutex covers both
// maps so that they change together.
struct NodeClasses
{
    QMutex mutex;
    QHash<QString, QFKNode::Factory> factories;
    std::unordered_map<std::type_index, QString> names;
};

// Function-local, so that libraries registering during their static initialisation find it ready.
NodeClasses &nodeClasses()
{
    static NodeClasses classes;
    return classes;
}

} // namespace

QFK_REGISTER_NODE_CLASS(QFKNode);

QFKNode::QFKNode(QVariantMap data)
    : m_data(std::move(data))
{
}

QFKNode::~QFKNode()
{
    // A child also held elsewhere outlives this node, and its parent pointer would dangle without
    // this.
    for (const auto &child : std::as_const(m_children)) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
}

std::shared_ptr<QFKNode> QFKNode::childAtIndex(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

bool QFKNode::appendChild(std::shared_ptr<QFKNode> child)
{
    if (!child)
        return false;
    // A loop can arise only when the child is already this node or above it, so climbing the
    // parents is enough; the child's own subtree need not be searched.
    for (const QFKNode *n = this; n; n = n->m_parent) {
        if (n == child.get())
            return false;
    }
    // The by-value pointer keeps the child alive while its old parent lets go. A child already in
    // this node moves to the end: appending A to [A, B] gives [B, A].
    if (QFKNode *old = child->m_parent)
        old->m_children.removeOne(child);
    child->m_parent = this;
    m_children.append(std::move(child));
    return true;
}

bool QFKNode::removeChild(const QFKNode *child)
{
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [child](const std::shared_ptr<QFKNode> &n) { return n.get() == child; });
    if (!child || found == m_children.end())
        return false;
    (*found)->m_parent = nullptr;
    // This may destroy the node, so its parent pointer is cleared beforehand.
    m_children.erase(found);
    return true;
}

bool QFKNode::isDescendantOfNodeInArray(const QList<std::shared_ptr<QFKNode>> &nodes) const
{
    for (const QFKNode *n = this; n; n = n->m_parent) {
        for (const auto &candidate : nodes) {
            if (candidate.get() == n)
                return true;
        }
    }
    return false;
}

QFKNode *QFKNode::rootNode()
{
    QFKNode *node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

void QFKNode::recursiveSortChildrenWithSelector(Comparator compare)
{
    std::stable_sort(m_children.begin(), m_children.end(),
                     [compare](const std::shared_ptr<QFKNode> &a, const std::shared_ptr<QFKNode> &b) {
                         return compare(*a, *b) < 0;
                     });
    for (const std::shared_ptr<QFKNode> &child : m_children)
        child->recursiveSortChildrenWithSelector(compare);
}

void QFKNode::encodeWithCoder(QFKArchiver &coder) const
{
    if (!Archive::canEncode(m_data)) {
        coder.stream().setStatus(QDataStream::WriteFailed); // a controller or a picture, say
        return;
    }
    coder.stream() << m_data << quint32(m_children.size());
    for (const auto &child : m_children)
        coder.encodeNode(child.get());
}

bool QFKNode::initWithCoder(QFKUnarchiver &coder)
{
    // Read into a local, so that m_data is replaced only once both the dictionary and the count
    // have arrived intact.
    QVariantMap data;
    quint32 count = 0;
    if (!Archive::readValueMap(coder.stream(), data))
        return false;
    coder.stream() >> count;
    if (coder.status() != QDataStream::Ok)
        return false;
    m_data = std::move(data);
    for (quint32 i = 0; i < count; ++i) {
        // Children are never nil, and a node has one parent.
        std::shared_ptr<QFKNode> child = coder.decodeNode();
        // The parent is tested before appendChild, which would otherwise quietly take the child
        // from its earlier parent. On failure the children read so far stay attached.
        if (!child || child->m_parent || !appendChild(std::move(child)))
            return false;
    }
    return true;
}

void QFKNode::registerNodeClass(const std::type_info &type, const QString &name, Factory factory)
{
    NodeClasses &classes = nodeClasses();
    QMutexLocker lock(&classes.mutex);
    classes.factories.insert(name, factory);
    // Two types registered under one name would both be written with it, but read back through the
    // factory registered last.
    classes.names.insert_or_assign(std::type_index(type), name);
}

QString QFKNode::nodeClassName(const QFKNode &node)
{
    NodeClasses &classes = nodeClasses();
    QMutexLocker lock(&classes.mutex);
    // typeid on a polymorphic reference gives the dynamic class, so an unregistered subclass is
    // not found under its base's name.
    const auto it = classes.names.find(std::type_index(typeid(node)));
    return it == classes.names.end() ? QString() : it->second;
}

QFKNode::Factory QFKNode::nodeFactory(const QString &className)
{
    NodeClasses &classes = nodeClasses();
    QMutexLocker lock(&classes.mutex);
    return classes.factories.value(className);
}
