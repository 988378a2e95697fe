#pragma once

#include "Contracts/ContractTypes.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineViewTreeDelegate.h"

#include <QList>

// The data source of a contact window's summary outline: its roots are section nodes whose
// children are the entries. A section row shows its "DESCRIPTION"; an entry shows its data under
// the column's identifier and its "IMAGE" (a QImage, QPixmap or QIcon). Subclasses decide which
// entries a section shows.
class QABKSLOutlineViewTreeDelegate : public QTKOutlineViewTreeDelegate
{
    Q_OBJECT

public:
    explicit QABKSLOutlineViewTreeDelegate(QObject *parent = nullptr);

    // The sections shown, in order; the outline shows them afresh.
    virtual void setNodesArray(const QList<QFKNodePtr> &nodes);
    const QList<QFKNodePtr> &nodesArray() const { return m_nodes; }

    int outlineViewNumberOfChildrenOfItem(void *item) const override;
    void *outlineViewChildOfItem(int index, void *item) const override;
    void *outlineViewParentOfItem(void *item) const override;
    QVariant outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier, void *item) const override;
    QIcon outlineViewImageForItem(void *item) const override;

private:
    bool isSection(const QFKNode *node) const;

    QList<QFKNodePtr> m_nodes;
};
