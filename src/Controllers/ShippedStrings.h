#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

// The string tables the program ships in its main bundle (":/Cardwell/<table>.plist", a
// dictionary from key to text), answering Strings::localized for their keys. The texts are the
// English ones; a key a table lacks is shown as written.
class ShippedStrings : public QTranslator
{
    Q_OBJECT

public:
    // Reads the tables named; one that cannot be read is logged and left out.
    explicit ShippedStrings(const QStringList &tables, QObject *parent = nullptr);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_tables.isEmpty(); }

private:
    QHash<QString, QHash<QString, QString>> m_tables; // table, then key to text
};
