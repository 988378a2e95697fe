/*
 * Answers which stored persons a given person duplicates from two hash tables filled once in the
 * constructor. Both tables are keyed by the names and organisation read at that moment, so a later
 * change to a stored person is not seen. A lookup takes its answer from one table and does not
 * combine the two.
 */
#include "Plugins/AddressBook/Controllers/ContactDuplicateIndex.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"

namespace {

QString textOf(const QCKPerson &person, const QString &property)
{
    return person.valueForProperty(property).toString();
}

} // namespace

ContactDuplicateIndex::ContactDuplicateIndex(const QList<QCKPersonPtr> &stored)
{
    m_byNames.reserve(stored.size());
    for (const QCKPersonPtr &person : stored) {
        if (!person)
            continue;
        // Filed by names whatever its flags, so a stored company can also be found by last and
        // first name.
        m_byNames[namesOf(*person)].append(person);
        const QString organization = textOf(*person, kABOrganizationProperty);
        if (!organization.isEmpty())
            m_byOrganization[organization].append(person);
    }
}

ContactDuplicateIndex::Names ContactDuplicateIndex::namesOf(const QCKPerson &person)
{
    return {textOf(person, kABLastNameProperty), textOf(person, kABFirstNameProperty)};
}

QList<QCKPersonPtr> ContactDuplicateIndex::duplicatesOf(const QCKPerson &person) const
{
    const bool company = person.valueForProperty(kABPersonFlags).toLongLong() != 0;
    if (company) {
        const QString organization = textOf(person, kABOrganizationProperty);
        if (!organization.isEmpty())
            return m_byOrganization.value(organization);
        const Names names = namesOf(person);
        if (names.first.isEmpty() && names.second.isEmpty())
            return {};
        return m_byNames.value(names);
    }
    return m_byNames.value(namesOf(person));
}
