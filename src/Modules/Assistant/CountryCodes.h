#pragma once

#include "Platform/Expected.h"

#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

// The table "QABKCountryCodes": lower-case ISO 3166 codes to English country names, made from
// Qt's territory list and shipped with the assistant.
class CountryCodes
{
public:
    static const QString Resource;

    // The shipped table, or why it cannot be read.
    static Expected<CountryCodes> load();
    explicit CountryCodes(QMap<QString, QString> table) : m_table(std::move(table)) {}

    // The names in the order of their sorted codes, as the country pop-up lists them.
    QStringList allOrderedValues() const { return m_table.values(); }
    QString nameForCode(const QString &code) const { return m_table.value(code); }
    // The last code (in code order) whose name is `name`; empty when none is.
    QString codeForName(const QString &name) const;
    // The code of the locale's country when the table has it, else "us".
    QString preferredCode(const QLocale &locale) const;

private:
    QMap<QString, QString> m_table;
};
