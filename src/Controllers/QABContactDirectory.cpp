#include "Controllers/QABContactDirectory.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"

namespace {

QCKPersonPtr personWithId(const QString &uniqueId)
{
    return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uniqueId));
}

} // namespace

std::optional<QString> QABContactDirectory::displayName(const QString &uniqueId) const
{
    const QCKPersonPtr person = personWithId(uniqueId);
    if (!person)
        return std::nullopt;
    return person->displayName();
}

std::optional<QString> QABContactDirectory::nameWithOrganization(const QString &uniqueId) const
{
    const QCKPersonPtr person = personWithId(uniqueId);
    if (!person)
        return std::nullopt;
    return person->isCompany() ? person->displayOrgNameWithFullName() : person->displayFullNameWithOrgName();
}
