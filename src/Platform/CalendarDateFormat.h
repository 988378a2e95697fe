#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The calendar-date formats of the program's settings and texts ("%Y-%m-%d", "%1I:%M %p",
// "%A %e %B %Y" …), written and read back strictly.
//
// Directives: %Y year (4 digits), %y year without century (2 digits; read back as 1969–2068),
// %m month, %d day, %e day without a leading zero, %H hour 00–23, %I hour 01–12, %M minutes,
// %S seconds, %j day of the year (3 digits), %p the locale's AM or PM, %A %a the full and short
// day name, %B %b the full and short month name, %Z the time zone's name or abbreviation,
// %z the offset from UTC as +HHMM, %% a percent sign. A "1" after the percent sign (%1I, %1d,
// %1m, %1H, %1M, %1S, %1j) drops the leading zeros. Anything else, an unknown directive
// included, is literal text that stands for itself in both directions.
//
// Digits are always ASCII, whatever the locale; only the names and AM/PM come from it. The
// plain forms use English names (QLocale::c()); pass QLocale() for the user's own language.
class CalendarDateFormat
{
public:
    // The default text form of a date: "2006-04-05 14:30:00 +0200".
    static const QString DescriptionFormat;

    // The date written in its own time zone (convert it first to show another one). An invalid
    // date gives an empty text.
    static QString format(const QDateTime &date, const QString &format, const QLocale &locale = QLocale::c());

    // The date the whole of `text` writes in `format`, or an invalid QDateTime when the text does
    // not match: every literal must stand as written, numbers within their ranges, names among
    // the locale's (case aside), and fields given twice (a day name beside the date, %H beside
    // %I and %p, %Z beside %z) must agree. %I needs %p. Missing fields default to 1 January 2000,
    // 00:00:00, in local time unless %z or %Z names the zone; a time that the local clock skips
    // is refused. A format without any field matches nothing.
    static QDateTime parse(const QString &text, const QString &format, const QLocale &locale = QLocale::c());

    static QString description(const QDateTime &date) { return format(date, DescriptionFormat); }
    static QDateTime dateFromDescription(const QString &text) { return parse(text, DescriptionFormat); }
};
