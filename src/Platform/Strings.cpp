/*
 * Looks up translated texts, fills printf-like formats from QVariant arguments and reads integers
 * from the start of a text. format() walks the text and has parseDirective() split each directive
 * into a Directive; the conversion then decides whether the argument is turned into text and
 * padded here or goes to snprintf through formatNumber(). What does not parse as a directive stays
 * in the result as it was written.
 */
#include "Platform/Strings.h"

#include <limits>

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

QString Strings::localized(const char *table, const QString &key)
{
    // translate() answers the key itself when the table has no translation, so an untranslated key
    // is shown as its own text.
    return QCoreApplication::translate(table, key.toUtf8().constData());
}

namespace {

constexpr int MaxWidth = 4096; // a width or precision beyond this is certainly not meant

// One parsed directive. A width or precision of -1 means not given, which differs from 0: "%.0f"
// asks for no decimals, "%f" for the default number.
struct Directive
{
    int position = 0; // 1-based when "%n$" was given
    QByteArray flags;
    int width = -1;
    int precision = -1;
    QChar conversion;
    qsizetype length = 0; // characters consumed after the '%'
};

bool isLengthModifier(QChar c)
{
    return c == u'h' || c == u'l' || c == u'q' || c == u'L' || c == u'z' || c == u't' || c == u'j';
}

// Moves `i` past the digits and answers 0 when there are none. All digits are consumed even once
// the value is capped, so 99999 gives 4096 and parsing goes on after it. The check below 128 keeps
// out other scripts' digits, which isDigit() accepts.
int readNumber(const QString &text, qsizetype &i)
{
    int n = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        n = n * 10 + (text[i].unicode() - '0');
        if (n > MaxWidth)
            n = MaxWidth;
        ++i;
    }
    return n;
}

// Parses the directive after the '%' at `start`; answers false when it is not one we know.
bool parseDirective(const QString &text, qsizetype start, Directive &d)
{
    qsizetype i = start;
    qsizetype digitsStart = i;
    // Leading digits may be a position or a width; only a following '$' tells. "%2$@" takes
    // argument 2, while "%05d" is rewound and read again as flag 0 and width 5.
    int n = readNumber(text, i);
    if (i > digitsStart && i < text.size() && text[i] == u'$' && n > 0) {
        d.position = n;
        ++i;
    } else {
        i = digitsStart;
    }
    while (i < text.size() && QStringLiteral("-+ 0#").contains(text[i]))
        d.flags.append(char(text[i++].unicode()));
    if (i < text.size() && text[i].isDigit())
        d.width = readNumber(text, i);
    if (i < text.size() && text[i] == u'.') {
        ++i;
        d.precision = readNumber(text, i);
    }
    // Length modifiers are skipped and not kept, since formatNumber() puts in its own for the
    // 64-bit values it passes.
    while (i < text.size() && isLengthModifier(text[i]))
        ++i;
    if (i >= text.size())
        return false;
    d.conversion = text[i];
    if (!QStringLiteral("@diuxXofFeEgGsc%").contains(d.conversion))
        return false;
    d.length = i + 1 - start;
    return true;
}

// The text for "%@": an invalid value reads "(null)" and a date takes its ISO form.
QString describe(const QVariant &arg)
{
    if (!arg.isValid())
        return QStringLiteral("(null)");
    if (arg.metaType().id() == QMetaType::QDateTime)
        return arg.toDateTime().toString(Qt::ISODate);
    return arg.toString();
}

// The width is a minimum: longer text is never cut. "ab" with "%-4@" becomes "ab" and two spaces;
// without the '-' the spaces come first.
QString pad(QString text, const Directive &d)
{
    if (d.width > text.size()) {
        if (d.flags.contains('-'))
            text = text.leftJustified(d.width);
        else
            text = text.rightJustified(d.width);
    }
    return text;
}

// Numbers go through snprintf with a format rebuilt from checked parts only.
QString formatNumber(const QVariant &arg, const Directive &d)
{
    QByteArray spec = "%" + d.flags;
    if (d.width >= 0)
        spec += QByteArray::number(d.width);
    if (d.precision >= 0)
        spec += "." + QByteArray::number(d.precision);
    const char conv = char(d.conversion.unicode());
    // Room for the longest result: a double has at most 309 digits before the point, and width and
    // precision are capped at 4096 each.
    QByteArray out(MaxWidth * 2 + 64, '\0');
    int written = 0;
    switch (conv) {
    case 'd':
    case 'i':
        spec += "lld";
        written = std::snprintf(out.data(), out.size(), spec.constData(), arg.toLongLong());
        break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        spec += "ll";
        spec += conv;
        written = std::snprintf(out.data(), out.size(), spec.constData(), arg.toULongLong());
        break;
    default:
        spec += conv;
        written = std::snprintf(out.data(), out.size(), spec.constData(), arg.toDouble());
        break;
    }
    // snprintf answers the length it wanted, or a negative number on failure; the bounds turn the
    // latter into an empty text.
    out.truncate(qBound(0, written, int(out.size()) - 1));
    return QString::fromLatin1(out);
}

} // namespace

QString Strings::format(const QString &format, const QVariantList &args)
{
    QString result;
    result.reserve(format.size());
    int nextArg = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        Directive d;
        if (c != u'%' || !parseDirective(format, i + 1, d)) {
            result += c;
            continue;
        }
        // Lands on the conversion character, and the loop's own step moves past it. For "%5d" at
        // index 0 the length is 2.
        i += d.length;
        if (d.conversion == u'%') {
            result += u'%';
            continue;
        }
        // Only directives without a position advance nextArg: in "%2$@ %@" the second one takes
        // the first argument.
        const int index = d.position > 0 ? d.position - 1 : nextArg++;
        const QVariant arg = index < args.size() ? args.at(index) : QVariant();
        switch (d.conversion.unicode()) {
        case '@':
            // A missing argument gives empty text, unlike an invalid one that was passed, which
            // reads "(null)".
            result += pad(index < args.size() ? describe(arg) : QString(), d);
            break;
        case 's': {
            QString text = arg.toString();
            if (d.precision >= 0)
                text.truncate(d.precision);
            result += pad(text, d);
            break;
        }
        case 'c': {
            // A string gives its first character, any other value is taken as a character code: 65
            // gives "A".
            const QString text = arg.metaType().id() == QMetaType::QString ? arg.toString().left(1)
                                                                           : QString(QChar(char16_t(arg.toUInt())));
            result += pad(text, d);
            break;
        }
        default:
            result += formatNumber(arg, d);
            break;
        }
    }
    return result;
}

int Strings::leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    // One more than the largest int, the magnitude of the smallest. Capping at each digit keeps
    // the sum from overflowing however long the text is: "99999999999" gives 2147483647 and
    // "-99999999999" gives -2147483648. Text without leading digits gives 0, and "12abc" gives 12.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = qMin(limit, value * 10 + (text.at(i).unicode() - '0'));
    if (negative)
        return int(-value);
    return int(qMin(value, qint64(std::numeric_limits<int>::max())));
}
