/*
 * Writes and strictly reads dates by percent-directive formats. Both directions split the format
 * with the same tokenizer; writing turns each token into text, while reading moves one cursor
 * through the text and gathers the values in a Fields. No date is built until the whole text has
 * matched: then day and time are resolved separately, joined in a zone, and the result is compared
 * with what the text said. A failure at any of these steps gives an invalid QDateTime. No state is
 * kept between calls.
 */
#include "Platform/CalendarDateFormat.h"

#include <QList>
#include <QTimeZone>

#include <optional>

const QString CalendarDateFormat::DescriptionFormat = QStringLiteral("%Y-%m-%d %H:%M:%S %z");

namespace {

struct Token
{
    QChar field;        // null for literal text
    // Set by the "%1" form. It matters for writing only: readField takes "5" and "05" alike.
    bool unpadded = false;
    QString literal;
};

bool isField(QChar c)
{
    return QStringLiteral("YymdeHIMSjpAaBbZz").contains(c);
}

// The directives that may follow "%1". For others the "%1" is no directive, so "%1Y" is the
// literal text "%1Y".
bool takesUnpadded(QChar c)
{
    return QStringLiteral("dmeHIMSj").contains(c);
}

QList<Token> tokenize(const QString &format)
{
    QList<Token> tokens;
    // Joins neighbouring literals, so that "100%%" is a single token "100%" and not four.
    auto addLiteral = [&tokens](const QString &text) {
        if (!tokens.isEmpty() && tokens.last().field.isNull())
            tokens.last().literal += text;
        else
            tokens.append(Token{QChar(), false, text});
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A percent sign at the very end has nothing after it to look at, so it counts as text;
        // this test also keeps format[i + 1] within range.
        if (format[i] != u'%' || i + 1 == format.size()) {
            addLiteral(format[i]);
            continue;
        }
        const QChar next = format[i + 1];
        if (next == u'%') {
            addLiteral(QStringLiteral("%"));
            ++i;
        } else if (isField(next)) {
            tokens.append(Token{next, false, {}});
            ++i;
        } else if (next == u'1' && i + 2 < format.size() && takesUnpadded(format[i + 2])) {
            tokens.append(Token{format[i + 2], true, {}});
            // Together with the loop's own step this passes all three characters of "%1d".
            i += 2;
        } else {
            addLiteral(format[i]); // an unknown directive stands for itself
        }
    }
    return tokens;
}

// The width is a minimum: longer numbers are not cut. "%1" without an L keeps the digits ASCII in
// every locale.
QString number(int value, int width, bool unpadded)
{
    return unpadded ? QString::number(value) : QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The sign comes from the seconds because the minutes are taken as absolute: 19800 gives 330
// minutes and "+0530", -1800 gives "-0030". Odd seconds are dropped.
QString offsetText(int seconds)
{
    const int minutes = qAbs(seconds) / 60;
    return QStringLiteral("%1%2%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString formatField(const QDateTime &dt, const Token &t, const QLocale &locale)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    switch (t.field.unicode()) {
    case 'Y':
        // The sign is put before the padding, so year -44 reads "-0044".
        return date.year() < 0 ? u'-' + number(-date.year(), 4, false) : number(date.year(), 4, false);
    case 'y':
        // The remainder of a negative year is negative in C++; adding 100 and taking it again
        // brings it into 0 to 99, so -44 gives 56 and 2006 still gives 6.
        return number((date.year() % 100 + 100) % 100, 2, false);
    case 'm':
        return number(date.month(), 2, t.unpadded);
    case 'd':
        return number(date.day(), 2, t.unpadded);
    case 'e':
        return QString::number(date.day());
    case 'H':
        return number(time.hour(), 2, t.unpadded);
    case 'I':
        // Hours 0 and 12 both show as 12, and 13 as 1; %p tells the halves of the day apart.
        return number(time.hour() % 12 == 0 ? 12 : time.hour() % 12, 2, t.unpadded);
    case 'M':
        return number(time.minute(), 2, t.unpadded);
    case 'S':
        return number(time.second(), 2, t.unpadded);
    case 'j':
        return number(date.dayOfYear(), 3, t.unpadded);
    case 'p':
        return time.hour() < 12 ? locale.amText() : locale.pmText();
    case 'A':
        return locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    case 'a':
        return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
    case 'B':
        return locale.monthName(date.month(), QLocale::LongFormat);
    case 'b':
        return locale.monthName(date.month(), QLocale::ShortFormat);
    case 'Z':
        return dt.timeZoneAbbreviation();
    case 'z':
        return offsetText(dt.offsetFromUtc());
    }
    return {};
}

// What the text said, field by field; a field said twice must say the same.
struct Fields
{
    // An empty optional means the text did not say, which a plain 0 could not tell from midnight
    // or from offset +0000.
    std::optional<int> year, shortYear, month, day, dayOfYear, hour, hour12, minute, second, weekday, offset;
    std::optional<bool> pm;
    std::optional<QTimeZone> zone;
    QString zoneAbbreviation; // a name that is no zone id: the local zone's abbreviation
    bool anyField = false;
};

// Fills an empty slot or checks a filled one. With %d and %e in one format, "05" then "5" agree,
// "05" then "6" fail and the first value stays.
bool assign(std::optional<int> &slot, int value)
{
    if (slot && *slot != value)
        return false;
    slot = value;
    return true;
}

// A cursor over the text. It keeps references, so the text and the locale must outlive it. A
// failed digits() or offset() may already have moved the cursor, so the caller must give up at the
// first failure instead of trying another reading.
class Reader
{
public:
    Reader(const QString &text, const QLocale &locale) : m_text(text), m_locale(locale) {}

    bool atEnd() const { return m_pos == m_text.size(); }

    bool literal(const QString &expected)
    {
        if (!QStringView(m_text).mid(m_pos).startsWith(expected))
            return false;
        m_pos += expected.size();
        return true;
    }

    // From `least` to `most` ASCII digits, their value within [low, high].
    std::optional<int> digits(int least, int most, int low, int high)
    {
        int value = 0;
        int count = 0;
        // Takes as many digits as allowed before the range is checked: with %m%d, "0405" gives 4
        // and 5, but "45" fails as month 45 and is not split into 4 and 5.
        while (count < most && m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            value = value * 10 + (m_text[m_pos].unicode() - '0');
            ++m_pos;
            ++count;
        }
        if (count < least || value < low || value > high)
            return std::nullopt;
        return value;
    }

    // The longest of the names found here, ignoring case; answers its number.
    std::optional<int> name(const QList<std::pair<QString, int>> &names)
    {
        qsizetype best = 0;
        std::optional<int> found;
        for (const auto &[candidate, value] : names) {
            // Names can begin with one another, so the longest must win or its tail would be left
            // unread. Being strictly longer also rules out empty names and lets the first of equal
            // ones stand.
            if (candidate.size() > best
                && QStringView(m_text).mid(m_pos, candidate.size()).compare(candidate, Qt::CaseInsensitive) == 0) {
                best = candidate.size();
                found = value;
            }
        }
        m_pos += best;
        return found;
    }

    // A sign and exactly four digits, in seconds: "+0530" gives 5 * 3600 + 30 * 60 = 19800. A
    // colon between hours and minutes is refused.
    std::optional<int> offset()
    {
        if (m_pos >= m_text.size() || (m_text[m_pos] != u'+' && m_text[m_pos] != u'-'))
            return std::nullopt;
        const int sign = m_text[m_pos++] == u'-' ? -1 : 1;
        const auto hours = digits(2, 2, 0, 23);
        const auto minutes = hours ? digits(2, 2, 0, 59) : std::nullopt;
        if (!minutes)
            return std::nullopt;
        return sign * (*hours * 3600 + *minutes * 60);
    }

    // Takes signs and digits too, as zone ids hold them; "CET+0100" is therefore one name, and a
    // %z after %Z needs a separator such as a space.
    QString zoneName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()
               && (m_text[m_pos].isLetterOrNumber() || QStringLiteral("/_+-:").contains(m_text[m_pos])))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    const QLocale &locale() const { return m_locale; }

private:
    const QString &m_text;
    const QLocale &m_locale;
    qsizetype m_pos = 0;
};

// Some languages inflect a month's name beside a day, so both forms are accepted. Where they are
// equal, the repeat changes nothing in name().
QList<std::pair<QString, int>> monthNames(const QLocale &locale, QLocale::FormatType type)
{
    QList<std::pair<QString, int>> names;
    for (int m = 1; m <= 12; ++m) {
        names.append({locale.monthName(m, type), m});
        names.append({locale.standaloneMonthName(m, type), m});
    }
    return names;
}

// Numbered 1 for Monday to 7 for Sunday, as QDate::dayOfWeek() counts, which resolveDate compares
// with.
QList<std::pair<QString, int>> dayNames(const QLocale &locale, QLocale::FormatType type)
{
    QList<std::pair<QString, int>> names;
    for (int d = 1; d <= 7; ++d) {
        names.append({locale.dayName(d, type), d});
        names.append({locale.standaloneDayName(d, type), d});
    }
    return names;
}

// Reads one directive at the cursor and stores it. False means that the text does not match, that
// the value is out of range, or that it contradicts an earlier field; parse then stops.
bool readField(Reader &in, const Token &t, Fields &f)
{
    f.anyField = true;
    std::optional<int> v;
    switch (t.field.unicode()) {
    case 'Y':
        return (v = in.digits(4, 4, 1, 9999)) && assign(f.year, *v);
    case 'y':
        return (v = in.digits(2, 2, 0, 99)) && assign(f.shortYear, *v);
    case 'm':
        return (v = in.digits(1, 2, 1, 12)) && assign(f.month, *v);
    case 'd':
    case 'e':
        return (v = in.digits(1, 2, 1, 31)) && assign(f.day, *v);
    case 'H':
        return (v = in.digits(1, 2, 0, 23)) && assign(f.hour, *v);
    case 'I':
        return (v = in.digits(1, 2, 1, 12)) && assign(f.hour12, *v);
    case 'M':
        return (v = in.digits(1, 2, 0, 59)) && assign(f.minute, *v);
    case 'S':
        return (v = in.digits(1, 2, 0, 59)) && assign(f.second, *v);
    case 'j':
        return (v = in.digits(1, 3, 1, 366)) && assign(f.dayOfYear, *v);
    case 'p': {
        v = in.name({{in.locale().amText(), 0}, {in.locale().pmText(), 1}});
        if (!v || (f.pm && *f.pm != (*v == 1)))
            return false;
        f.pm = *v == 1;
        return true;
    }
    case 'A':
    case 'a':
        return (v = in.name(dayNames(in.locale(), t.field == u'A' ? QLocale::LongFormat : QLocale::ShortFormat)))
            && assign(f.weekday, *v);
    case 'B':
    case 'b':
        return (v = in.name(monthNames(in.locale(), t.field == u'B' ? QLocale::LongFormat : QLocale::ShortFormat)))
            && assign(f.month, *v);
    case 'z':
        return (v = in.offset()) && assign(f.offset, *v);
    case 'Z': {
        const QString name = in.zoneName();
        if (name.isEmpty())
            return false;
        // Only known zone ids name a zone (Qt would read any other word as a rule of its own);
        // anything else must be the local zone's abbreviation at that date.
        QTimeZone zone;
        // Both names lead to the same zone object, so a text that says both does not contradict
        // itself.
        if (name == QLatin1String("GMT") || name == QLatin1String("UTC"))
            zone = QTimeZone::utc();
        else if (QTimeZone::isTimeZoneIdAvailable(name.toLatin1()))
            zone = QTimeZone(name.toLatin1());
        if (zone.isValid()) {
            if (f.zone && *f.zone != zone)
                return false;
            f.zone = zone;
        } else if (f.zoneAbbreviation.isEmpty() || f.zoneAbbreviation == name) {
            f.zoneAbbreviation = name;
        } else {
            return false;
        }
        return true;
    }
    }
    return false;
}

// The month, day and year build the date; the day of the year may replace it, and the weekday only
// checks it.
std::optional<QDate> resolveDate(const Fields &f)
{
    int year = 2000;
    if (f.shortYear) {
        // 68 becomes 2068 and 69 becomes 1969. A %Y beside it decides the century, but its last
        // two digits must agree.
        year = *f.shortYear < 69 ? 2000 + *f.shortYear : 1900 + *f.shortYear;
        if (f.year && *f.year % 100 != *f.shortYear)
            return std::nullopt;
    }
    if (f.year)
        year = *f.year;
    // Refuses days the month lacks, such as 30 February. Without a year, 29 February passes, since
    // 2000 is a leap year.
    QDate date(year, f.month.value_or(1), f.day.value_or(1));
    if (!date.isValid())
        return std::nullopt;
    if (f.dayOfYear) {
        // Day 95 of 2006 is 5 April, which agrees with month 4 and day 5. Day 366 of 2006 would
        // run into 2007, hence the check of the year.
        const QDate fromDayOfYear = QDate(year, 1, 1).addDays(*f.dayOfYear - 1);
        if (fromDayOfYear.year() != year || ((f.month || f.day) && fromDayOfYear != date))
            return std::nullopt;
        date = fromDayOfYear;
    }
    if (f.weekday && date.dayOfWeek() != *f.weekday)
        return std::nullopt;
    return date;
}

std::optional<QTime> resolveTime(const Fields &f)
{
    std::optional<int> hour = f.hour;
    if (f.hour12) {
        if (!f.pm)
            return std::nullopt; // 1 to 12 without AM or PM could be either half of the day
        // 12 AM gives 0, 12 PM gives 12 and 2 PM gives 14. An %H already in the slot must be the
        // same hour.
        if (!assign(hour, *f.hour12 % 12 + (*f.pm ? 12 : 0)))
            return std::nullopt;
    } else if (f.pm && (!hour || (*hour >= 12) != *f.pm)) {
        return std::nullopt;
    }
    return QTime(hour.value_or(0), f.minute.value_or(0), f.second.value_or(0));
}

} // namespace

QString CalendarDateFormat::format(const QDateTime &date, const QString &format, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    QString out;
    for (const Token &t : tokenize(format))
        out += t.field.isNull() ? t.literal : formatField(date, t, locale);
    return out;
}

// The tokens must use up the whole text, so trailing characters fail as well.
QDateTime CalendarDateFormat::parse(const QString &text, const QString &format, const QLocale &locale)
{
    Reader in(text, locale);
    Fields f;
    for (const Token &t : tokenize(format)) {
        if (t.field.isNull() ? !in.literal(t.literal) : !readField(in, t, f))
            return {};
    }
    if (!in.atEnd() || !f.anyField)
        return {};
    const std::optional<QDate> date = resolveDate(f);
    const std::optional<QTime> time = resolveTime(f);
    if (!date || !time)
        return {};

    QDateTime result;
    // A zone id comes before an offset because the zone has its own offset at that date, checked
    // below. An abbreviation alone does not fix a zone, so the time is then taken as local, even
    // beside an offset.
    if (f.zone)
        result = QDateTime(*date, *time, *f.zone);
    else if (f.offset && f.zoneAbbreviation.isEmpty())
        result = QDateTime(*date, *time, Qt::OffsetFromUTC, *f.offset);
    else
        result = QDateTime(*date, *time, Qt::LocalTime);
    if (!result.isValid())
        return {};
    // A wall-clock time the zone skips is shifted by Qt; a time the text gave must stand.
    const bool timeGiven = f.hour || f.hour12 || f.minute || f.second;
    // Without a time in the text, midnight is only a default: where the clock skips it, the
    // shifted time is accepted as long as the day stays the same.
    if (result.date() != *date || (timeGiven && result.time() != *time))
        return {};
    // Matters when a zone or the local time built the result: "+0200" is refused if the zone
    // stands at +0100 on that date.
    if (f.offset && result.offsetFromUtc() != *f.offset)
        return {};
    // A zone id and an unknown abbreviation together are refused; otherwise the local zone must
    // use that abbreviation on that very date, so a summer name fails in winter.
    if (!f.zoneAbbreviation.isEmpty() && (f.zone || result.timeZoneAbbreviation() != f.zoneAbbreviation))
        return {};
    return result;
}
