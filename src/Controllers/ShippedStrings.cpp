/*
 * Loads property lists into a hash of hashes at construction and answers Qt's translation lookups
 * from it, with the translation context serving as the table name.
 */
#include "Controllers/ShippedStrings.h"

#include "Platform/Log.h"
#include "Platform/PropertyList.h"

ShippedStrings::ShippedStrings(const QStringList &tables, QObject *parent)
    : QTranslator(parent)
{
    for (const QString &table : tables) {
        const Expected<QVariantMap> read = PropertyList::readDictionary(QStringLiteral(":/Cardwell/%1.plist").arg(table));
        if (!read) {
            Log::line(QStringLiteral("ShippedStrings: no table %@: %@"), table, read.error());
            continue;
        }
        // The entry is made only after a successful read, so isEmpty stays true when no table
        // could be read. An entry whose value is not a string is skipped and counts as a missing
        // key.
        QHash<QString, QString> &texts = m_tables[table];
        for (auto entry = read.value().cbegin(); entry != read.value().cend(); ++entry) {
            if (entry.value().typeId() == QMetaType::QString)
                texts.insert(entry.key(), entry.value().toString());
        }
    }
}

QString ShippedStrings::translate(const char *context, const char *sourceText, const char *, int) const
{
    // A null string tells Qt that this translator has no text, both for an unknown table and for
    // an unknown key. The disambiguation and the plural number play no part.
    const auto table = m_tables.constFind(QString::fromUtf8(context));
    if (table == m_tables.cend())
        return {};
    return table->value(QString::fromUtf8(sourceText)); // empty: the caller shows the key
}
