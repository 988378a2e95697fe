/*
 * Fills the placeholders of a template text with one recipient's values. One table pairs each key
 * with a field of QMEKTemplateValues, and both fill() and placeholders() work from it, so their
 * keys and order agree. fill() takes the fields as they are, so the caller sets them first, the
 * six date fields through setDates().
 */
#include "Kits/QuillMessageKit/QMEKTemplateFiller.h"

#include "QuillFoundationKit/QFKCalendarDate.h"
#include "Platform/TextEscaping.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <type_traits>

namespace {

using Field = QString QMEKTemplateValues::*;

// Holds a pointer to a member rather than a value, so that one constant table serves the values of
// each recipient.
struct Placeholder
{
    QLatin1String key;
    Field field;
};

// The array size is part of the return type, and fill() derives the sizes of its own arrays from
// it. It must equal the number of rows: a missing row would leave a null field pointer for fill()
// to follow.
const std::array<Placeholder, 15> &table()
{
    static const std::array<Placeholder, 15> placeholders{{
        {kQCMKEmailTemplateCompanyKey, &QMEKTemplateValues::organization},
        {kQCMKEmailTemplateTitleKey, &QMEKTemplateValues::title},
        {kQCMKEmailTemplateFirstnameKey, &QMEKTemplateValues::firstname},
        {kQCMKEmailTemplateNameKey, &QMEKTemplateValues::lastname},
        {kQCMKEmailTemplateFullnameKey, &QMEKTemplateValues::fullname},
        {kQCMKEmailTemplateEmailKey, &QMEKTemplateValues::email},
        {kQCMKEmailTemplateDateKey, &QMEKTemplateValues::date},
        {kQCMKEmailTemplateShortDateKey, &QMEKTemplateValues::shortDate},
        {kQCMKEmailTemplateTimeKey, &QMEKTemplateValues::time},
        {kQCMKEmailTemplateShortTimeKey, &QMEKTemplateValues::shortTime},
        {kQCMKEmailTemplateTodayKey, &QMEKTemplateValues::today},
        {kQCMKEmailTemplateThisMonthKey, &QMEKTemplateValues::thisMonth},
        {kQCMKEmailTemplateSubjectKey, &QMEKTemplateValues::subject},
        {kQCMKEmailTemplateFromAddressKey, &QMEKTemplateValues::fromAddress},
        {kQCMKEmailTemplateFromNameKey, &QMEKTemplateValues::fromName},
    }};
    return placeholders;
}

// A format stored as an empty string counts as unset.
QString userFormat(const char *key, const char *fallback)
{
    const QString format = UserDefaults::standardUserDefaults()->stringForKey(QLatin1String(key));
    return format.isEmpty() ? QLatin1String(fallback) : format;
}

} // namespace

void QMEKTemplateValues::setDates(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const auto format = [&](const QString &pattern) { return QFK::descriptionWithLocalizedCalendarFormat(local, pattern); };
    date = format(userFormat("NSDateFormatString", "%A, %B %e, %Y"));
    shortDate = format(userFormat("NSShortDateFormatString", "%Y-%m-%d"));
    time = format(userFormat("NSTimeFormatString", "%H:%M:%S"));
    shortTime = format(userFormat("NSShortTimeDateFormatString", "%H:%M"));
    today = format(QStringLiteral("%A"));
    thisMonth = format(QStringLiteral("%B"));
}

QString QMEKTemplateFiller::fill(const QString &text, const QMEKTemplateValues &values, bool html)
{
    const QStringView source(text);
    // The next "${" from `at`, or -1.
    const auto next = [&source](qsizetype at) {
        // A "$" without "{" after it is passed over, so "$${Name}" is found at 1. The size check
        // keeps a "$" at the very end from reading past the text.
        for (at = source.indexOf(u'$', at); at >= 0; at = source.indexOf(u'$', at + 1)) {
            if (at + 1 < source.size() && source[at + 1] == u'{')
                return at;
        }
        return qsizetype(-1);
    };
    qsizetype at = next(0);
    if (at < 0)
        return text;
    // Each value escaped once, not at every occurrence.
    std::array<QString, std::tuple_size_v<std::decay_t<decltype(table())>>> replacements;
    // replacements, names and table() share one index.
    for (size_t i = 0; i < replacements.size(); ++i) {
        const QString &value = values.*table()[i].field;
        replacements[i] = html ? TextEscaping::html(value) : value;
    }
    // The names between "${" and "}", as UTF-16, so that a match is a length and a memory compare.
    static const std::array<QString, std::tuple_size_v<std::decay_t<decltype(table())>>> names = [] {
        std::array<QString, std::tuple_size_v<std::decay_t<decltype(table())>>> list;
        // Cuts "${Name}" down to "Name".
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = QString(table()[i].key).mid(2).chopped(1);
        return list;
    }();
    // Must be at least the length of the longest name in the table, or that name would never
    // match. It also keeps the search for "}" short after an unclosed "${".
    constexpr qsizetype LongestName = 16;
    QString filled;
    filled.reserve(text.size() + text.size() / 4);
    qsizetype from = 0;
    for (; at >= 0; at = next(at)) {
        const qsizetype nameStart = at + 2;
        const qsizetype limit = std::min(text.size(), nameStart + LongestName + 1);
        qsizetype close = nameStart;
        while (close < limit && source[close] != u'}')
            ++close;
        size_t found = replacements.size();
        if (close < limit) {
            const QStringView name = source.mid(nameStart, close - nameStart);
            // The sizes are compared first, so front() is not reached for the empty name in "${}".
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i].size() == name.size() && names[i].front() == name.front()
                    && std::equal(name.begin(), name.end(), names[i].cbegin())) {
                    found = i;
                    break;
                }
            }
        }
        // Unknown name: `from` stays put, so the text is copied later with the next piece. The
        // search resumes just after the "${", so "${a${Name}" still gets its inner placeholder
        // filled.
        if (found == replacements.size()) {
            at = nameStart;
            continue;
        }
        // In "Hi ${Name}!", at is 3 and close is 9: "Hi " and the value are appended, and from
        // becomes 10, where the "!" waits for the next piece or the tail.
        filled.append(source.mid(from, at - from));
        filled.append(replacements[found]);
        from = close + 1;
        at = from;
    }
    filled.append(source.mid(from));
    return filled;
}

QStringList QMEKTemplateFiller::placeholders()
{
    QStringList keys;
    for (const Placeholder &placeholder : table())
        keys.append(placeholder.key);
    return keys;
}
