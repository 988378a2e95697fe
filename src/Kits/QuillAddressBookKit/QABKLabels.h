#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QString>

// The kit's own labels for the entries of each list, its country table and its images.
class QABKLabels
{
public:
    enum class Kind { Phone, Email, Address, Instant, Url, Date, RelatedName };

    // The labels offered for new entries of a list, the first being the default one.
    static QList<QString> labelsForKind(Kind kind);
    // Country code (lower case, "fr") to country name, read once from "QABKCountryCodes";
    // empty, with one line logged, when the table cannot be read.
    static const QMap<QString, QString> &countryCodes();
    // A freedesktop icon, or the kit's bundled image of that name.
    static QIcon icon(const QString &themeName);
    // A text of the kit's string table "QABKStrings".
    static QString text(const char *key);
};
