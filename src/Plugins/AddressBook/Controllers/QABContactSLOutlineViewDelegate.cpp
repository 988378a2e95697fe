/*
 * Presents the sections of a contact's summary as a tree whose roots can be folded to a few
 * entries. The nodes themselves do not change on folding: a hash from section to "shown in full"
 * decides how many children are reported and which node stands at the last visible position. The
 * same hash tells sections, entries and link rows apart, and text, icon, font and colours follow
 * from that. Sections must be set through setNodesArray before rows are asked for, because a node
 * missing from the hash is treated as an ordinary one.
 */
#include "Plugins/AddressBook/Controllers/QABContactSLOutlineViewDelegate.h"

#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/Strings.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {

constexpr int PointSize = 11;

} // namespace

QABContactSLOutlineViewDelegate::QABContactSLOutlineViewDelegate(QObject *parent) : QABKSLOutlineViewTreeDelegate(parent)
{
}

void QABContactSLOutlineViewDelegate::setNodesArray(const QList<QFKNodePtr> &nodes)
{
    // The keys are bare pointers. Clearing them first matters because a new node could be
    // allocated at the address of a freed one and inherit its state.
    m_nodesToShowAllStatus.clear();
    for (const QFKNodePtr &node : nodes)
        m_nodesToShowAllStatus.insert(node.get(), false);
    QABKSLOutlineViewTreeDelegate::setNodesArray(nodes);
}

const QFKNode *QABContactSLOutlineViewDelegate::sectionOf(const QFKNode *node) const
{
    // A section is itself a root and so belongs to no section; null also comes back for a node
    // whose parent is not among the roots shown.
    if (!node || m_nodesToShowAllStatus.contains(node))
        return nullptr;
    const QFKNode *parent = node->nodeParent();
    return parent && m_nodesToShowAllStatus.contains(parent) ? parent : nullptr;
}

bool QABContactSLOutlineViewDelegate::isLinkRow(const QFKNode *node) const
{
    const QFKNode *section = sectionOf(node);
    // The link row is known only by being the last child. The section has at least this node as a
    // child, so the index cannot be negative.
    return section && section->childAtIndex(section->numberOfChildren() - 1).get() == node;
}

void QABContactSLOutlineViewDelegate::flipLinkRow(const QFKNode *node)
{
    if (!isLinkRow(node))
        return;
    // isLinkRow has just shown that the parent is a known section, so the lookup below adds no new
    // key.
    const QFKNode *section = node->nodeParent();
    m_nodesToShowAllStatus[section] = !m_nodesToShowAllStatus.value(section);
    if (outlineView())
        outlineView()->reloadData();
}

int QABContactSLOutlineViewDelegate::outlineViewNumberOfChildrenOfItem(void *item) const
{
    const auto *node = static_cast<const QFKNode *>(item);
    if (!node || !m_nodesToShowAllStatus.contains(node))
        return QABKSLOutlineViewTreeDelegate::outlineViewNumberOfChildrenOfItem(item);
    // This count includes the link row, which the folded case takes off again. With 4 entries
    // there are 5 children and 4 rows are shown; with 9 entries there are 10 children, and 9 is
    // cut to 6, which is five entries and the link row.
    const int children = node->numberOfChildren();
    if (m_nodesToShowAllStatus.value(node))
        return children;
    // Five entries, then the link row when entries are left out.
    return std::clamp(children - 1, 0, FoldedEntries + 1);
}

void *QABContactSLOutlineViewDelegate::outlineViewChildOfItem(int index, void *item) const
{
    const auto *node = static_cast<const QFKNode *>(item);
    // In a folded section, position 5 exists only with six or more entries and must give the link
    // row, not the sixth entry. With 9 entries it jumps to child 9.
    if (node && m_nodesToShowAllStatus.contains(node) && !m_nodesToShowAllStatus.value(node) && index == FoldedEntries)
        return node->childAtIndex(node->numberOfChildren() - 1).get();
    return QABKSLOutlineViewTreeDelegate::outlineViewChildOfItem(index, item);
}

QVariant QABContactSLOutlineViewDelegate::outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier,
                                                                                   void *item) const
{
    const auto *node = static_cast<const QFKNode *>(item);
    if (!isLinkRow(node))
        return QABKSLOutlineViewTreeDelegate::outlineViewObjectValueForTableColumnByItem(columnIdentifier, item);
    const QFKNode *section = node->nodeParent();
    if (m_nodesToShowAllStatus.value(section))
        return Strings::format(Strings::localized("ABStrings", QStringLiteral("Show top %d")), FoldedEntries);
    // Takes off the link row and the entries already visible: 9 entries make 10 children, and 10 -
    // 1 - 5 gives "4 more...".
    return Strings::format(Strings::localized("ABStrings", QStringLiteral("%d more...")),
                           section->numberOfChildren() - 1 - FoldedEntries);
}

QIcon QABContactSLOutlineViewDelegate::outlineViewImageForItem(void *item) const
{
    return isLinkRow(static_cast<const QFKNode *>(item)) ? QIcon()
                                                          : QABKSLOutlineViewTreeDelegate::outlineViewImageForItem(item);
}

QFont QABContactSLOutlineViewDelegate::outlineViewFontForItem(void *item) const
{
    const auto *node = static_cast<const QFKNode *>(item);
    // Starts from the view's own font so that its family is kept; only size, weight and underline
    // are set here.
    QFont font = outlineView() ? outlineView()->font() : QFont();
    font.setPointSize(PointSize);
    font.setBold(node && m_nodesToShowAllStatus.contains(node));
    font.setUnderline(isLinkRow(node));
    return font;
}

QVariant QABContactSLOutlineViewDelegate::data(const QModelIndex &index, int role) const
{
    const auto *node = static_cast<const QFKNode *>(itemForIndex(index));
    const bool section = node && m_nodesToShowAllStatus.contains(node);
    switch (role) {
    case Qt::ForegroundRole:
        if (section)
            return QBrush(Qt::white);
        if (isLinkRow(node))
            return QBrush(Qt::blue);
        // Only a real colour value is used; a node without one, or with another type under the
        // key, falls through to black.
        if (const QVariant color = node ? node->nodeData().value(QStringLiteral("COLOR")) : QVariant();
            color.typeId() == QMetaType::QColor)
            return QBrush(color.value<QColor>());
        return QBrush(Qt::black);
    case Qt::BackgroundRole:
        return section ? QVariant(QBrush(QColor(0x7f, 0x92, 0xad))) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return QABKSLOutlineViewTreeDelegate::data(index, role);
    }
}
