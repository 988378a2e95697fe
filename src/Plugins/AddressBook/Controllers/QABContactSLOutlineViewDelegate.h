#pragma once

#include "Kits/QuillAddressBookKit/QABKSLOutlineViewTreeDelegate.h"

#include <QHash>

// The summary outline of a contact window: its roots are the sections shown (tasks, file
// attachments, communications), each holding its entries and, last, a link row. A folded section
// shows its first five entries and, when it has more, the link row ("%d more..."); one shown in
// full shows every entry and the link row ("Show top %d"). The link row flips its section. No
// row can be selected; the keyboard moves over entries and link rows.
class QABContactSLOutlineViewDelegate : public QABKSLOutlineViewTreeDelegate
{
    Q_OBJECT

public:
    // The entries a folded section shows.
    static constexpr int FoldedEntries = 5;

    explicit QABContactSLOutlineViewDelegate(QObject *parent = nullptr);

    // Every given section is folded.
    void setNodesArray(const QList<QFKNodePtr> &nodes) override;

    // Whether the node is the link row of a shown section.
    bool isLinkRow(const QFKNode *node) const;
    // Flips the section of that link row between folded and shown in full, then reloads the
    // outline; nothing for any other node.
    void flipLinkRow(const QFKNode *node);
    bool showsAll(const QFKNode *section) const { return m_nodesToShowAllStatus.value(section); }

    int outlineViewNumberOfChildrenOfItem(void *item) const override;
    void *outlineViewChildOfItem(int index, void *item) const override;
    QVariant outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier, void *item) const override;
    QIcon outlineViewImageForItem(void *item) const override;
    QFont outlineViewFontForItem(void *item) const override;
    bool outlineViewShouldSelectItem(void *) const override { return false; }

    // The colours of the rows: sections white on the section background, link rows blue,
    // entries black or their "COLOR".
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const QFKNode *sectionOf(const QFKNode *node) const;

    QHash<const QFKNode *, bool> m_nodesToShowAllStatus; // section to "shown in full"
};
