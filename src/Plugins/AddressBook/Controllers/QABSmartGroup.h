#pragma once

#include "Contracts/ContractTypes.h"
#include "QuillFoundationKit/QFKNode.h"

#include <QList>

// A group node whose persons are found by a query rather than listed: a category of contacts
// (its "UID" is the category key), and the one separator row of the group tree.
class QABSmartGroup : public QFKNode
{
public:
    using QFKNode::QFKNode;

    // The one separator node, made on first use: only "UID" "<?$Separator$?>".
    static std::shared_ptr<QABSmartGroup> separator();

    virtual bool isRemovable() const { return false; }
    // "Number" becomes a number: its value plus `delta`.
    void incrementCountBy(int delta);
    void incrementCount() { incrementCountBy(1); }
    void decrementCount() { incrementCountBy(-1); }

    // The persons, in the order given, linked to the category of this node's "UID"; none while
    // the categories are absent.
    virtual QList<QCKPersonPtr> queryWithObject(const QList<QCKPersonPtr> &persons) const;
};
