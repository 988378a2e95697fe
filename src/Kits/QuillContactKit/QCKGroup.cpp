/*
 * A group stores the ids of its members and subgroups, not the records, and looks them up in its
 * store each time they are asked for. Without a store the lookups therefore give empty lists. The
 * editing methods change the ids under the group's mutex, mark the group as touched, and tell the
 * store through didChange only once the mutex is released and only if something changed. They
 * refuse smart groups.
 */
#include "Kits/QuillContactKit/QCKGroup.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"

#include <QSet>

QCKGroup::QCKGroup(Kind kind, QString uniqueId) : QCKRecord(kind, std::move(uniqueId)) {}

QCKGroupPtr QCKGroup::create()
{
    QCKGroupPtr group = makeRecord<QCKGroup>(Kind::Group, newUniqueId(Kind::Group));
    group->m_modified = currentTime();
    return group;
}

QList<QCKPersonPtr> QCKGroup::members() const
{
    QCKAddressBook *book = nullptr;
    QStringList ids;
    {
        // The store and the ids are copied under one lock so that they belong together, and the
        // lookups then run without it. Ids that lead to no person are passed over, so the result
        // can be shorter than the stored list.
        QMutexLocker lock(&m_mutex);
        book = m_book;
        ids = m_memberIds;
    }
    QList<QCKPersonPtr> persons;
    if (!book)
        return persons;
    for (const QString &id : ids) {
        if (QCKRecordPtr record = book->recordForUniqueId(id); record && record->isPerson())
            persons.append(std::static_pointer_cast<QCKPerson>(record));
    }
    return persons;
}

QList<QCKGroupPtr> QCKGroup::subgroups() const
{
    QCKAddressBook *book = addressBook();
    QList<QCKGroupPtr> groups;
    if (!book)
        return groups;
    for (const QString &id : subgroupIds()) {
        if (QCKRecordPtr record = book->recordForUniqueId(id); record && record->isGroup())
            groups.append(std::static_pointer_cast<QCKGroup>(record));
    }
    return groups;
}

QStringList QCKGroup::subgroupIds() const
{
    QMutexLocker lock(&m_mutex);
    return m_subgroupIds;
}

bool QCKGroup::changeIds(QStringList QCKGroup::*list, const QString &id, bool add)
{
    if (kind() == Kind::SmartGroup)
        return false;
    QCKAddressBook *book = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        QStringList &ids = this->*list;
        // Refuses an edit that would do nothing: adding an id already there (true == true) or
        // removing one that is absent (false == false). This also keeps duplicates out.
        if (add == ids.contains(id))
            return false;
        if (add)
            ids.append(id);
        else
            ids.removeAll(id);
        touchLocked();
        book = m_book;
    }
    didChange(book);
    return true;
}

bool QCKGroup::addMember(const QCKPersonPtr &person)
{
    return person && changeIds(&QCKGroup::m_memberIds, person->uniqueId(), true);
}

bool QCKGroup::removeMember(const QCKPersonPtr &person)
{
    return person && changeIds(&QCKGroup::m_memberIds, person->uniqueId(), false);
}

bool QCKGroup::removeMembers(const QList<QCKPersonPtr> &persons)
{
    // Collecting the ids first makes the removal one change, announced once, however many persons
    // leave.
    QSet<QString> ids;
    for (const QCKPersonPtr &person : persons) {
        if (person)
            ids.insert(person->uniqueId());
    }
    return forgetRecords(ids); // a person's id never names a subgroup
}

bool QCKGroup::removeAllMembers()
{
    if (kind() == Kind::SmartGroup)
        return false;
    QCKAddressBook *book = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (m_memberIds.isEmpty())
            return false;
        m_memberIds.clear();
        touchLocked();
        book = m_book;
    }
    didChange(book);
    return true;
}

bool QCKGroup::addSubgroup(const QCKGroupPtr &group)
{
    if (!group || group.get() == this || group->kind() == Kind::SmartGroup)
        return false;
    // A cycle would come from a group that already holds this one, at any depth.
    if (group->containsGroupId(uniqueId()))
        return false;
    return changeIds(&QCKGroup::m_subgroupIds, group->uniqueId(), true);
}

bool QCKGroup::removeSubgroup(const QCKGroupPtr &group)
{
    return group && changeIds(&QCKGroup::m_subgroupIds, group->uniqueId(), false);
}

// Walks down through the subgroups with a list of pending ids. If A holds B and B holds C, asking
// A for C takes B, appends C, then finds it. The seen set ends the walk even if the stored groups
// form a loop.
bool QCKGroup::containsGroupId(const QString &id) const
{
    QCKAddressBook *book = addressBook();
    QSet<QString> seen;
    QStringList pending = subgroupIds();
    while (!pending.isEmpty()) {
        const QString next = pending.takeLast();
        if (next == id)
            return true;
        if (seen.contains(next) || !book)
            continue;
        seen.insert(next);
        if (QCKRecordPtr record = book->recordForUniqueId(next); record && record->isGroup())
            pending.append(std::static_pointer_cast<QCKGroup>(record)->subgroupIds());
    }
    return false;
}

bool QCKGroup::forgetRecords(const QSet<QString> &ids)
{
    if (kind() == Kind::SmartGroup || ids.isEmpty())
        return false;
    QCKAddressBook *book = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        const auto forgotten = [&ids](const QString &id) { return ids.contains(id); };
        // The sum makes both removals run; a logical "or" would skip the subgroups once a member
        // had been removed.
        if (m_memberIds.removeIf(forgotten) + m_subgroupIds.removeIf(forgotten) == 0)
            return false;
        touchLocked();
        book = m_book;
    }
    didChange(book);
    return true;
}

// The cast is unchecked, so the other record must be a group. Its lists are moved out while only
// this group's mutex is held, so no other thread may be using it.
void QCKGroup::takeContentsFrom(QCKRecord &other)
{
    QCKRecord::takeContentsFrom(other);
    auto &group = static_cast<QCKGroup &>(other);
    QMutexLocker lock(&m_mutex);
    m_memberIds = std::move(group.m_memberIds);
    m_subgroupIds = std::move(group.m_subgroupIds);
}
