#pragma once

#include "Modules/ImportContacts/CsvContactMapping.h"

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

// Builds a new person, in no store, from one record of tab-separated text and the columns'
// choices.
class CsvPersonBuilder
{
public:
    // The person as the preview shows it: the street lines of its addresses still apart.
    // Empty cells and columns without a property set nothing; a date that does not read in
    // the column's pattern sets nothing; new addresses carry `countryCode`.
    static QCKPersonPtr person(const QStringList &record, const QList<CsvContactColumn> &columns,
                               const QString &countryCode);
    // The person as it is imported: the same, with each address's street lines joined.
    static QCKPersonPtr importedPerson(const QStringList &record, const QList<CsvContactColumn> &columns,
                                       const QString &countryCode);
    // Street, street 2 and street 3 joined by ", " into the street; street 2 and 3 removed.
    static void rearrangeAddress(QVariantMap &address);
};
