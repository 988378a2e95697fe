#pragma once

#include "Kits/QuillContactKit/QCKRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// Separated text of persons, for spreadsheets and for the program's own text import: a header
// row with the display names of the properties, then one row per person, one column per
// property. Texts and numbers as they are, days as "1980-03-22", each entry of a list on a line
// of its own (an address on one line, its parts joined by ", "), pictures left out. A field
// holding the separator, a line break or a double quote is quoted, so that a row never splits.
// UTF-8 without a byte-order mark, CRLF after each row, written atomically.
class QCKContactExport
{
public:
    static bool writeSeparatedText(const QList<QCKPersonPtr> &people, const QStringList &keys, const QString &separator,
                                   const QString &path);
    static QString separatedText(const QList<QCKPersonPtr> &people, const QStringList &keys, const QString &separator);
};
