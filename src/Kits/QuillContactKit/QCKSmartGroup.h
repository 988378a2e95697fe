#pragma once

#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKSearchElement.h"

// A group whose members are the persons of the store matching its search element, evaluated
// at every call, in the store's order. It has no subgroups and takes no members by hand.
class QCKSmartGroup : public QCKGroup
{
public:
    // A new smart group, not yet in a store, without a search element (no members).
    static QCKSmartGroupPtr create();

    QCKSearchElementPtr searchElement() const;
    void setSearchElement(const QCKSearchElementPtr &element);

    QList<QCKPersonPtr> members() const override;

protected:
    explicit QCKSmartGroup(QString uniqueId);

private:
    friend class QCKRecordCodec;

    void takeContentsFrom(QCKRecord &other) override;

    QCKSearchElementPtr m_searchElement;
};

Q_DECLARE_METATYPE(QCKSmartGroupPtr)
