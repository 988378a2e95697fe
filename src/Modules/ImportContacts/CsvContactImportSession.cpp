/*
 * Joins the records of a tab-separated text with the choices made for them and turns both into
 * contact persons. Loading fills the base class and then two lists beside it: one choice per
 * column and one country code per record. The choose methods change the columns, which the preview
 * and the import then both hand to CsvPersonBuilder.
 */
#include "Modules/ImportContacts/CsvContactImportSession.h"

#include "Modules/ImportContacts/CsvPersonBuilder.h"

#include "Platform/UserDefaults.h"

#include <QLocale>

QString CsvContactImportSession::defaultCountryCode()
{
    const QString code = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("DefaultAddressCountryCode"));
    if (!code.isEmpty())
        return code;
    // Qt returns the code in capitals, so a locale set to Germany gives "de".
    return QLocale::territoryToCode(QLocale().territory()).toLower();
}

void CsvContactImportSession::load(CsvText text, const QString &countryCode)
{
    // The base comes first, because both counts below are read from it.
    CsvRecordSet::load(std::move(text));
    m_columns = QList<CsvContactColumn>(columnCount());
    m_countryCodes = QStringList(recordCount(), countryCode);
}

void CsvContactImportSession::choosePropertyForColumn(int column, int position)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // The old label is replaced too: a date pattern would mean nothing to a phone number.
    m_columns[column] = {position, CsvContactMapping::initialLabel(position)};
}

void CsvContactImportSession::chooseLabelForColumn(int column, const QString &label)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].label = label;
}

QString CsvContactImportSession::currentCountryCode() const
{
    return currentIndex() < 0 ? QString() : m_countryCodes.at(currentIndex());
}

void CsvContactImportSession::setCurrentCountryCode(const QString &code)
{
    if (currentIndex() >= 0)
        m_countryCodes[currentIndex()] = code;
}

QCKPersonPtr CsvContactImportSession::previewPerson() const
{
    if (currentIndex() < 0)
        return nullptr;
    return CsvPersonBuilder::person(record(currentIndex()), m_columns, currentCountryCode());
}

QCKPersonPtr CsvContactImportSession::importedPerson(int index) const
{
    // index must be from 0 to recordCount() - 1.
    return CsvPersonBuilder::importedPerson(record(index), m_columns, m_countryCodes.at(index));
}

QList<QCKPersonPtr> CsvContactImportSession::importedPersons() const
{
    QList<QCKPersonPtr> persons;
    for (int index : importedIndexes())
        persons.append(importedPerson(index));
    return persons;
}
