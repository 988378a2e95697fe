/*
 * Chooses a person's display name: flags masked with 7 must equal 1 for the organization, so 9
 * gives the organization and 3 the full name.
 */
#include "QuillComKit/Importer/AddressBookPerson.h"

#include <QStringList>

QString AddressBookPerson::displayName() const
{
    if ((flags & ShowAsMask) == ShowAsCompany)
        return displayOrganizationName();
    return displayFullName();
}

QString AddressBookPerson::displayFullNameStartingWithFirstName() const
{
    QStringList parts;
    for (const QString &part : {firstName, middleName, lastName}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u' ');
}
