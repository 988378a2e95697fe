/*
 * Lists the date patterns a column can be read with, finds the title of a pattern and reads a cell
 * by one. The patterns use strftime-like fields, and the default one is taken from the user's
 * settings at each call.
 */
#include "Modules/ImportContacts/CsvDateFormats.h"

#include "Platform/CalendarDateFormat.h"
#include "Platform/UserDefaults.h"

// The order is fixed by the constants DoNotFormat, Separator and Default, which are indexes into
// this list. It is built anew each time so that "Default" follows a changed setting.
QList<CsvDateFormats::Item> CsvDateFormats::items()
{
    return {
        {QStringLiteral("Do not format"), QString()},
        {QString(), QString()},
        {QStringLiteral("Default"), shortDateFormat()},
        {QStringLiteral("MM/DD/YY"), QStringLiteral("%m/%d/%y")},
        {QStringLiteral("DD/MM/YY"), QStringLiteral("%d/%m/%y")},
        {QStringLiteral("MM-DD-YY"), QStringLiteral("%m-%d-%y")},
        {QStringLiteral("DD-MM-YY"), QStringLiteral("%d-%m-%y")},
        {QStringLiteral("MM DD YY"), QStringLiteral("%m %d %y")},
        {QStringLiteral("DD MM YY"), QStringLiteral("%d %m %y")},
        {QStringLiteral("MM/DD/YYYY"), QStringLiteral("%m/%d/%Y")},
        {QStringLiteral("DD/MM/YYYY"), QStringLiteral("%d/%m/%Y")},
        {QStringLiteral("MM-DD-YYYY"), QStringLiteral("%m-%d-%Y")},
        {QStringLiteral("DD-MM-YYYY"), QStringLiteral("%d-%m-%Y")},
        {QStringLiteral("MM DD YYYY"), QStringLiteral("%m %d %Y")},
        {QStringLiteral("DD MM YYYY"), QStringLiteral("%d %m %Y")},
        {QStringLiteral("YYYYMMDD"), QStringLiteral("%Y%m%d")},
    };
}

QString CsvDateFormats::shortDateFormat()
{
    const QString format = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("NSShortDateFormatString"));
    return format.isEmpty() ? QStringLiteral("%Y-%m-%d") : format;
}

QString CsvDateFormats::titleForPattern(const QString &pattern)
{
    if (pattern.isEmpty())
        return QString();
    const QList<Item> all = items();
    // The search starts at "Default", so if the short format is "%m/%d/%y", that title wins over
    // "MM/DD/YY".
    for (int i = Default; i < all.size(); ++i) {
        if (all.at(i).pattern == pattern)
            return all.at(i).title;
    }
    return QString();
}

QDateTime CsvDateFormats::parse(const QString &cell, const QString &pattern)
{
    // "Do not format" has no pattern, so its cells give an invalid date.
    if (pattern.isEmpty())
        return QDateTime();
    return CalendarDateFormat::parse(cell, pattern);
}
