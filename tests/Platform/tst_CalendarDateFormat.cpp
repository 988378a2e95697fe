/*
 * Checks CalendarDateFormat in both directions with tables: a date and a format give a text; a
 * text and a format give a date, or an invalid QDateTime when they do not match. Many expected
 * values need the process to run in Paris time, since sample() and local() build local times while
 * the rows name CEST, CET, +0200 and +0100. The later tests send dates through format and back
 * through parse, in English and French, and check which locale applies when none is passed.
 */
#include "Platform/CalendarDateFormat.h"
#include "TestMain.h"

#include <QTimeZone>

namespace {

// Wednesday 5 April 2006, 14:30:07 in Paris (summer time, +0200).
QDateTime sample()
{
    return QDateTime(QDate(2006, 4, 5), QTime(14, 30, 7), Qt::LocalTime);
}

// The time defaults to midnight, which is also what parse gives for a format without time fields,
// so date-only rows can leave it out.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

} // namespace

class TestCalendarDateFormat : public QObject
{
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("description") << sample() << CalendarDateFormat::DescriptionFormat << "2006-04-05 14:30:07 +0200";
        QTest::newRow("short year") << sample() << "%d/%m/%y" << "05/04/06";
        // A 1 after the percent sign drops the leading zeros: 5 April is day 31 + 28 + 31 + 5 =
        // 95, written 95 here and 095 by a plain %j.
        QTest::newRow("without zeros") << sample() << "%e %1d %1m %1H %1M %1j" << "5 5 4 14 30 95";
        QTest::newRow("12-hour clock") << sample() << "%I %1I:%M %p" << "02 2:30 PM";
        // Hour 0 is written as 12 on the 12-hour clock, and so is hour 12; only AM or PM tells
        // midnight from noon.
        QTest::newRow("midnight") << local(2006, 4, 5) << "%1I:%M %p" << "12:00 AM";
        QTest::newRow("noon") << local(2006, 4, 5, 12) << "%1I:%M %p" << "12:00 PM";
        QTest::newRow("names") << sample() << "%A %a %B %b" << "Wednesday Wed April Apr";
        QTest::newRow("day of year") << sample() << "%j" << "095";
        QTest::newRow("zone") << sample() << "%Z %z" << "CEST +0200";
        // The zone's name and offset must follow the date being formatted, not the present day:
        // January gives CET where April gives CEST.
        QTest::newRow("winter zone") << local(2006, 1, 5) << "%Z %z" << "CET +0100";
        QTest::newRow("utc") << QDateTime(QDate(2006, 4, 5), QTime(1, 2, 3), Qt::UTC) << "%H:%M:%S %z" << "01:02:03 +0000";
        // The offset is -19800 seconds. The sign is written once and the rest split as 5 hours and
        // 30 minutes, giving -0530.
        QTest::newRow("negative offset") << QDateTime(QDate(2006, 4, 5), QTime(9, 0), Qt::OffsetFromUTC, -(5 * 3600 + 1800))
                                         << "%H:%M %z" << "09:00 -0530";
        // A doubled percent sign gives one, while the unknown %q is copied whole, percent sign
        // included.
        QTest::newRow("literal text and percent") << sample() << "Le %d, 100%% %q" << "Le 05, 100% %q";
        QTest::newRow("trailing percent") << sample() << "%Y%" << "2006%";
        QTest::newRow("time stamp of a merge run") << sample() << "%m-%d-%y-%I-%M" << "04-05-06-02-30";
        QTest::newRow("day key") << sample() << "%Y%m%d" << "20060405";
        QTest::newRow("invalid date") << QDateTime() << "%Y" << "";
    }

    void format()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(CalendarDateFormat::format(date, format), expected);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("day first") << "31/12/2007" << "%d/%m/%Y" << local(2007, 12, 31);
        QTest::newRow("month first, short year") << "12/31/07" << "%m/%d/%y" << local(2007, 12, 31);
        QTest::newRow("digits only") << "20071231" << "%Y%m%d" << local(2007, 12, 31);
        QTest::newRow("without zeros") << "1/2/1999" << "%d/%m/%Y" << local(1999, 2, 1);
        // Two-digit years split between 68 and 69: 68 is read as 2068, 69 as 1969.
        QTest::newRow("century, last year of the 2000s") << "01 02 68" << "%d %m %y" << local(2068, 2, 1);
        QTest::newRow("century, first year of the 1900s") << "01 02 69" << "%d %m %y" << local(1969, 2, 1);
        // With no date field in the format, the day falls back to 1 January 2000.
        QTest::newRow("12-hour afternoon") << "2:05 PM" << "%1I:%M %p" << local(2000, 1, 1, 14, 5);
        QTest::newRow("12-hour midnight") << "12:00 am" << "%1I:%M %p" << local(2000, 1, 1);
        QTest::newRow("names, any case") << "wednesday, APRIL 5, 2006" << "%A, %B %e, %Y" << local(2006, 4, 5);
        QTest::newRow("short names") << "Wed 05 Apr 2006" << "%a %d %b %Y" << local(2006, 4, 5);
        // Day of year and year are enough to fix the date: 90 days precede April in 2006, so day
        // 95 is 5 April.
        QTest::newRow("day of year") << "095/2006" << "%j/%Y" << local(2006, 4, 5);
        QTest::newRow("local abbreviation") << "2006-04-05 14:30 CEST" << "%Y-%m-%d %H:%M %Z" << local(2006, 4, 5, 14, 30);
        // QDateTime compares moments, not clock readings, so a UTC value can be expected: 21:30 in
        // Tokyo, nine hours ahead, is 12:30 UTC.
        QTest::newRow("zone id") << "2006-04-05 21:30 Asia/Tokyo" << "%Y-%m-%d %H:%M %Z"
                                 << QDateTime(QDate(2006, 4, 5), QTime(12, 30), Qt::UTC);
        // Offset and zone stand before the date here, yet whether CEST means +0200 applies depends
        // on that date, so they can be checked against each other only once the date is known.
        QTest::newRow("offset and zone agree") << "14:30 +0200 CEST 2006-04-05" << "%H:%M %z %Z %Y-%m-%d" << local(2006, 4, 5, 14, 30);
        QTest::newRow("description") << "2006-04-05 14:30:00 +0200" << CalendarDateFormat::DescriptionFormat
                                     << QDateTime(QDate(2006, 4, 5), QTime(12, 30), Qt::UTC);
        // A negative offset is added back to reach UTC: 14:30 plus 3 hours 30 minutes is 18:00.
        QTest::newRow("description, other zone") << "2006-04-05 14:30:00 -0330" << CalendarDateFormat::DescriptionFormat
                                                 << QDateTime(QDate(2006, 4, 5), QTime(18, 0), Qt::UTC);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QDateTime, expected);
        const QDateTime parsed = CalendarDateFormat::parse(text, format);
        // Checked before the comparison so that a failure shows the text that was refused.
        QVERIFY2(parsed.isValid(), qPrintable(text));
        QCOMPARE(parsed, expected);
    }

    void textThatDoesNotMatchGivesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::newRow("no such day") << "31/02/2006" << "%d/%m/%Y";
        QTest::newRow("no such month") << "13/13/2006" << "%d/%m/%Y";
        QTest::newRow("29 February of a common year") << "29/02/2007" << "%d/%m/%Y";
        QTest::newRow("year without century for %Y") << "5/4/06" << "%d/%m/%Y";
        QTest::newRow("three-digit short year") << "5/4/206" << "%d/%m/%y";
        QTest::newRow("other separator") << "05-04-2006" << "%d/%m/%Y";
        QTest::newRow("trailing text") << "05/04/2006 " << "%d/%m/%Y";
        QTest::newRow("leading text") << " 05/04/2006" << "%d/%m/%Y";
        // One digit more than the fields can take; the surplus must fail the match, not be
        // dropped.
        QTest::newRow("too many digits") << "200604055" << "%Y%m%d";
        QTest::newRow("missing field") << "05/04" << "%d/%m/%Y";
        QTest::newRow("empty text") << "" << "%d/%m/%Y";
        // These are digits to Unicode, but a date field takes ASCII digits only.
        QTest::newRow("other digits") << QString::fromUtf8("٠٥/٠٤/٢٠٠٦") << "%d/%m/%Y";
        // The text is well formed, but 5 April 2006 was a Wednesday. A redundant field must agree
        // with the others, as the later rows for day of year, AM and offset also require.
        QTest::newRow("day name disagrees") << "Tuesday 5 April 2006" << "%A %e %B %Y";
        QTest::newRow("unknown month name") << "5 Aprl 2006" << "%e %B %Y";
        QTest::newRow("short name for a full-name field") << "5 Apr 2006" << "%e %B %Y";
        QTest::newRow("hour 24") << "24:00" << "%H:%M";
        QTest::newRow("minute 60") << "10:60" << "%H:%M";
        QTest::newRow("12-hour clock without AM or PM") << "2:30" << "%1I:%M";
        QTest::newRow("AM beside an afternoon hour") << "14:30 AM" << "%H:%M %p";
        QTest::newRow("hour 0 on the 12-hour clock") << "0:30 PM" << "%1I:%M %p";
        // Day 96 of 2006 is 6 April, one day past the date given beside it.
        QTest::newRow("day of year disagrees") << "096 2006-04-05" << "%j %Y-%m-%d";
        QTest::newRow("day 366 of a common year") << "366/2006" << "%j/%Y";
        QTest::newRow("same field twice, two values") << "05 06" << "%d %d";
        // Paris clocks went from 02:00 straight to 03:00 that night, so 02:30 did not exist. It
        // must be refused, not moved to a neighbouring hour.
        QTest::newRow("skipped by summer time") << "2006-03-26 02:30" << "%Y-%m-%d %H:%M";
        QTest::newRow("winter abbreviation in summer") << "2006-04-05 14:30 CET" << "%Y-%m-%d %H:%M %Z";
        QTest::newRow("unknown zone") << "2006-04-05 14:30 XYZT" << "%Y-%m-%d %H:%M %Z";
        QTest::newRow("offset disagrees with zone") << "14:30 +0100 CEST 2006-04-05" << "%H:%M %z %Z %Y-%m-%d";
        QTest::newRow("short offset") << "2006-04-05 14:30:00 +2" << CalendarDateFormat::DescriptionFormat;
        QTest::newRow("offset with colon") << "2006-04-05 14:30:00 +02:00" << CalendarDateFormat::DescriptionFormat;
        // As %w is not a directive, the text would have to contain "%w" itself; the 7 does not
        // match it.
        QTest::newRow("unknown directive is literal") << "2006 7" << "%Y %w";
        // The text matches, but no field was read, so the default date of 1 January 2000 must not
        // be returned.
        QTest::newRow("format without fields") << "abc" << "abc";
        QTest::newRow("empty format") << "" << "";
    }

    void textThatDoesNotMatchGivesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QVERIFY(!CalendarDateFormat::parse(text, format).isValid());
    }

    void descriptionRoundTrip()
    {
        QCOMPARE(CalendarDateFormat::description(sample()), QStringLiteral("2006-04-05 14:30:07 +0200"));
        const QDateTime back = CalendarDateFormat::dateFromDescription(CalendarDateFormat::description(sample()));
        QCOMPARE(back, sample());
        // The comparison above ignores the offset, so it is checked separately: +0200 is 7200
        // seconds.
        QCOMPARE(back.offsetFromUtc(), 7200);
        QCOMPARE(CalendarDateFormat::description(back), QStringLiteral("2006-04-05 14:30:07 +0200"));
    }

    // Every month and day name of each locale, written and read back; French writes its
    // decimals with a comma, which must not reach any number of a date.
    void localizedRoundTrip_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("april");
        QTest::addColumn<QString>("wednesday");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "April" << "Wednesday";
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << "avril" << "mercredi";
    }

    void localizedRoundTrip()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, april);
        QFETCH(QString, wednesday);
        const QString full = QStringLiteral("%A %e %B %Y %1I:%M:%S %p %z");
        QCOMPARE(CalendarDateFormat::format(sample(), QStringLiteral("%A %B"), locale), wednesday + u' ' + april);
        // Each format holds the date, the time down to the second and a zone or offset, so nothing
        // is lost on the way back. The two-digit year works because 06 is read as 2006.
        const QStringList formats{full, QStringLiteral("%a %d %b %y %H:%M:%S %Z"), CalendarDateFormat::DescriptionFormat};
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 7; ++day) {
                // Days 11 to 17 cover each weekday once per month and stay clear of the clock
                // changes in late March and late October. The hours fall on both sides of noon, to
                // try AM and PM. Month 12 with day 7 gives 17 December, hour 60 % 24 = 12, minute
                // 49, second 19.
                const QDateTime date = local(2006, month, day + 10, (month * 5) % 24, day * 7, month + day);
                for (const QString &format : formats) {
                    const QString text = CalendarDateFormat::format(date, format, locale);
                    QVERIFY2(!text.contains(u','), qPrintable(text));
                    QCOMPARE(CalendarDateFormat::parse(text, format, locale), date);
                }
            }
        }
    }

    void plainFormIsEnglishWhateverTheDefaultLocale()
    {
        // The default locale holds for the whole process, so it is set back at the end for
        // whatever runs next.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(CalendarDateFormat::format(sample(), QStringLiteral("%A %B %p")), QStringLiteral("Wednesday April PM"));
        // QLocale() copies the current default, so this line proves that French is in force; the
        // English result above is then no accident.
        QCOMPARE(CalendarDateFormat::format(sample(), QStringLiteral("%A %B"), QLocale()), QStringLiteral("mercredi avril"));
        QVERIFY(CalendarDateFormat::parse(QStringLiteral("5 April 2006"), QStringLiteral("%e %B %Y")).isValid());
        QLocale::setDefault(QLocale::c());
    }
};

CW_TEST_MAIN(TestCalendarDateFormat)
#include "tst_CalendarDateFormat.moc"
