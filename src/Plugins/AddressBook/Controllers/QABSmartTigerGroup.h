#pragma once

#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"

// A group node for a smart group of the address book (its "UID" is the group's unique id).
class QABSmartTigerGroup : public QABSmartGroup
{
public:
    using QABSmartGroup::QABSmartGroup;

    bool isRemovable() const override { return true; }
    // The persons, in the order given, that are members of the store's group with this node's
    // "UID"; none when no group has it.
    QList<QCKPersonPtr> queryWithObject(const QList<QCKPersonPtr> &persons) const override;
};
