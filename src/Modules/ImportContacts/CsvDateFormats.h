#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The date formats a date column of tab-separated text can be read in. Index 0 is "Do not
// format" (no pattern), 1 a separator, 2 "Default" (the user's short date format), 3 to 15 the
// fixed patterns from "MM/DD/YY" to "YYYYMMDD".
class CsvDateFormats
{
public:
    struct Item
    {
        QString title;   // a key of the caller's string table; empty for the separator
        QString pattern; // empty for "Do not format" and the separator
    };

    static constexpr int DoNotFormat = 0;
    static constexpr int Separator = 1;
    static constexpr int Default = 2;

    // The sixteen items, "Default" carrying the short date format of the moment.
    static QList<Item> items();
    // "NSShortDateFormatString", or "%Y-%m-%d" while it is unset.
    static QString shortDateFormat();
    // The title of an item's pattern (the first of rows 2 to 15 that has it), empty for none.
    static QString titleForPattern(const QString &pattern);
    // The date the whole cell writes in the pattern, invalid when it does not match or there
    // is no pattern. Years without century read as 1969–2068.
    static QDateTime parse(const QString &cell, const QString &pattern);
};
