/*
 * Answers a query by keeping those of the given persons that a stored group, looked up by unique
 * id, has as members.
 */
#include "Plugins/AddressBook/Controllers/QABSmartTigerGroup.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"

#include <QSet>

QList<QCKPersonPtr> QABSmartTigerGroup::queryWithObject(const QList<QCKPersonPtr> &persons) const
{
    const QString uid = nodeData().value(QStringLiteral("UID")).toString();
    const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
    if (!group)
        return {};
    // Membership goes by object, not by id: another object made for the same record would not
    // match.
    QSet<const QCKPerson *> members;
    for (const QCKPersonPtr &member : group->members())
        members.insert(member.get());
    QList<QCKPersonPtr> found;
    for (const QCKPersonPtr &person : persons) {
        if (members.contains(person.get()))
            found.append(person);
    }
    return found;
}
