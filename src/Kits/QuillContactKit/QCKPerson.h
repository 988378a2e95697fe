#pragma once

#include "Kits/QuillContactKit/QCKRecord.h"
#include "Kits/QuillContactKit/QCKSearchElement.h"

#include <QStringList>

// A person of the address book.
class QCKPerson : public QCKRecord
{
public:
    // A new empty person, not yet in a store.
    static QCKPersonPtr create();
    // A new person, not yet in a store, with a copy of every property of `other`.
    static QCKPersonPtr createWithQCKPerson(const QCKPerson &other);

    // An element matching persons whose `property` (its `label` entries of a multi-value, the
    // `key` of a dictionary; empty for none) compares with `value` (QCKSearchElement says how).
    static QCKSearchElementPtr searchElementForProperty(const QString &property, const QString &label, const QString &key,
                                                        const QVariant &value, QCKSearchComparison comparison);

    // The unique ids of parentGroups().
    QStringList parentGroupUids() const;

    // One text of all the person's text values (names, entries of lists, address parts), for
    // searches; kept until the person changes.
    QString flatStringRepresentation() const;

protected:
    explicit QCKPerson(QString uniqueId);

private:
    void propertiesChangedLocked() override;
    friend class QCKRecordCodec;

    mutable QString m_flat;
    mutable bool m_flatValid = false;
};

Q_DECLARE_METATYPE(QCKPersonPtr)
