#pragma once

#include "Contracts/ContractTypes.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// Which stored persons a person read from a vCard duplicates, built once over the stored persons
// and then asked for each person read. A company with an organisation name matches the persons
// of that exact organisation name; a company without one matches by exact last and first names,
// and never when it has neither; any other person matches by exact last and first names. An
// absent name counts as an empty one, as in the store's own exact search.
class ContactDuplicateIndex
{
public:
    explicit ContactDuplicateIndex(const QList<QCKPersonPtr> &stored);

    // The stored persons it duplicates, in the order given to the index; empty when none.
    QList<QCKPersonPtr> duplicatesOf(const QCKPerson &person) const;

private:
    using Names = QPair<QString, QString>; // last, first
    static Names namesOf(const QCKPerson &person);

    QHash<Names, QList<QCKPersonPtr>> m_byNames;
    QHash<QString, QList<QCKPersonPtr>> m_byOrganization;
};
