#pragma once

#include "Kits/QuillContactKit/QCKRecord.h"

#include <QSet>
#include <QStringList>

// A group of the address book: persons as members, in order, and groups as subgroups. A group
// may be the subgroup of several groups; a subgroup that would make a cycle is refused. Members
// and subgroups are resolved through the store: one that is not (or no longer) in it is not
// answered. The name is kABGroupNameProperty.
class QCKGroup : public QCKRecord
{
public:
    // A new empty group, not yet in a store.
    static QCKGroupPtr create();

    virtual QList<QCKPersonPtr> members() const;
    QList<QCKGroupPtr> subgroups() const;

    // Each answers false, changing nothing, when refused: already a member (not a member), a
    // null record, or a smart group, whose members follow its query.
    bool addMember(const QCKPersonPtr &person);
    bool removeMember(const QCKPersonPtr &person);
    // Those of the persons that are members, in one pass; false when none was.
    bool removeMembers(const QList<QCKPersonPtr> &persons);
    bool removeAllMembers();
    // Also refused: the group itself, a smart group as subgroup, and a group that holds this
    // one already, at any depth.
    bool addSubgroup(const QCKGroupPtr &group);
    bool removeSubgroup(const QCKGroupPtr &group);

protected:
    QCKGroup(Kind kind, QString uniqueId);
    void takeContentsFrom(QCKRecord &other) override;

private:
    friend class QCKAddressBook;
    friend class QCKRecordCodec;
    friend class QCKRecord;

    bool changeIds(QStringList QCKGroup::*list, const QString &id, bool add);
    bool containsGroupId(const QString &id) const; // at any depth below this group
    QStringList subgroupIds() const;
    // Drops records removed from the store from the members and subgroups; false when none was.
    bool forgetRecords(const QSet<QString> &ids);

    QStringList m_memberIds;
    QStringList m_subgroupIds;
};

Q_DECLARE_METATYPE(QCKGroupPtr)
