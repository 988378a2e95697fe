#pragma once

#include "Modules/ImportContacts/CsvContactMapping.h"
#include "Modules/ImportContacts/CsvRecordSet.h"

#include "Contracts/ContractTypes.h"

// What the contact mapping sheet works on: the records, the country code of each record's
// new addresses and each column's property and label or date pattern.
class CsvContactImportSession : public CsvRecordSet
{
public:
    // "DefaultAddressCountryCode", or the country of the user's locale while it is unset.
    static QString defaultCountryCode();

    // Every column not imported; every record with `countryCode`.
    void load(CsvText text, const QString &countryCode);

    const QList<CsvContactColumn> &columns() const { return m_columns; }
    // The position chosen for a column, with the label or pattern it starts with.
    void choosePropertyForColumn(int column, int position);
    void chooseLabelForColumn(int column, const QString &label);

    QString currentCountryCode() const;
    void setCurrentCountryCode(const QString &code);

    // The current record's person as the preview shows it.
    QCKPersonPtr previewPerson() const;
    // The person of a record as it is imported.
    QCKPersonPtr importedPerson(int index) const;
    // The persons of the records not skipped, in order, as they are imported.
    QList<QCKPersonPtr> importedPersons() const;

private:
    QList<CsvContactColumn> m_columns;
    QStringList m_countryCodes;
};
