/*
 * Reads the shipped table of country codes and names and looks up codes in it. The map sorts by
 * code, and both the pop-up's order and the choice among equal names rest on that.
 */
#include "Modules/Assistant/CountryCodes.h"

#include "Platform/PropertyList.h"

#include <QFile>

const QString CountryCodes::Resource = QStringLiteral(":/Cardwell/QABKCountryCodes.plist");

Expected<CountryCodes> CountryCodes::load()
{
    const Expected<QVariantMap> file = PropertyList::readDictionary(Resource);
    if (!file)
        return Expected<CountryCodes>::failure(file.error());
    QMap<QString, QString> table;
    for (auto it = file.value().cbegin(); it != file.value().cend(); ++it) {
        // One value that is not text fails the whole load, so no partial table is returned.
        if (it.value().typeId() != QMetaType::QString)
            return Expected<CountryCodes>::failure(
                QStringLiteral("The country table holds %1 under \"%2\".").arg(PropertyList::typeName(it.value()), it.key()));
        table.insert(it.key(), it.value().toString());
    }
    return CountryCodes(std::move(table));
}

QString CountryCodes::codeForName(const QString &name) const
{
    QString found;
    // Runs to the end on purpose of the result: if "aa" and "bb" had the same name, "bb" would be
    // returned.
    for (auto it = m_table.cbegin(); it != m_table.cend(); ++it) {
        if (it.value() == name)
            found = it.key();
    }
    return found;
}

QString CountryCodes::preferredCode(const QLocale &locale) const
{
    // Qt gives the code in capitals, such as "DE", while the table's keys are lower-case.
    const QString code = QLocale::territoryToCode(locale.territory()).toLower();
    return m_table.contains(code) ? code : QStringLiteral("us");
}
