/*
 * Searches and replaces text with one-star wildcards, capitalizes words, decodes letter entities
 * and shortens text to a width. The wildcard operations split a pattern around its star and step
 * through the text with nextMatch, each search starting where the last match ended. The two
 * shortening operations work out a width and font metrics in their own way, then share one search
 * for the cut. The replace operations change the caller's text in place.
 */
#include "QuillFoundationKit/QFKString.h"

#include <QFont>
#include <QHash>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace {

// Just the first star is special: "a*b*c" splits into "a" and "b*c", whose star is plain text.
// Without a star the whole pattern is the head and the tail is empty.
struct Wildcard
{
    QString head; // the text before the "*"
    QString tail; // the text after it

    explicit Wildcard(const QString &pattern)
    {
        const qsizetype star = pattern.indexOf(u'*');
        head = star < 0 ? pattern : pattern.left(star);
        tail = star < 0 ? QString() : pattern.mid(star + 1);
    }
};

// Half-open positions in the text: `start` to `end` is the whole match, the capture what the star
// stood for. In "x[b]y" with "[*]" they are 1 to 4 and 2 to 3.
struct Match
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype captureStart = 0;
    qsizetype captureEnd = 0;
    QString capture(const QString &text) const { return text.mid(captureStart, captureEnd - captureStart); }
};

std::optional<Match> nextMatch(const QString &text, const Wildcard &w, qsizetype from)
{
    // A match must cover at least one character, or the loops that go on from its end would never
    // advance.
    if (w.head.isEmpty() && w.tail.isEmpty())
        return std::nullopt;
    Match m;
    // Without a head the match begins right at `from`, so the capture takes everything up to the
    // tail.
    m.start = w.head.isEmpty() ? from : text.indexOf(w.head, from);
    if (m.start < 0)
        return std::nullopt;
    m.captureStart = m.start + w.head.size();
    // The nearest tail wins, which keeps the capture short. An empty tail captures nothing: "ab*"
    // matches just "ab".
    m.captureEnd = w.tail.isEmpty() ? m.captureStart : text.indexOf(w.tail, m.captureStart);
    // With no tail after this head there is none after a later head either, so the search can end.
    if (m.captureEnd < 0)
        return std::nullopt;
    m.end = m.captureEnd + w.tail.size();
    return m;
}

} // namespace

namespace QFK {

QString uniqueString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool hasString(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseSensitive);
}

std::optional<QString> findRegexFirstString(const QString &text, const QString &pattern)
{
    const std::optional<Match> m = nextMatch(text, Wildcard(pattern), 0);
    // An empty capture is still a match and comes back as an empty text, apart from nullopt.
    return m ? std::optional<QString>(m->capture(text)) : std::nullopt;
}

QStringList findRegexString(const QString &text, const QString &pattern)
{
    const Wildcard w(pattern);
    QStringList found;
    for (auto m = nextMatch(text, w, 0); m; m = nextMatch(text, w, m->end))
        found.append(m->capture(text));
    return found;
}

QString capitalizedString(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        // Only these two spaces start a new word, so "mary-ann o'neil" becomes "Mary-ann O'neil".
        if (c == u' ' || c == QChar(0x00A0)) {
            result += c;
            wordStart = true;
        } else {
            result += wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        }
    }
    return result;
}

namespace {

// Entity names of the letters of Latin-1 and Latin-9, from U+00C0.
const QHash<QString, QChar> &letterEntities()
{
    static const QHash<QString, QChar> entities = [] {
        const char *names[] = {"Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
                               "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
                               "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   nullptr,
                               "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
                               "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
                               "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
                               "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   nullptr,
                               "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
        QHash<QString, QChar> table;
        // The place in the list is the offset from U+00C0, so the order and both null entries must
        // stay: "Eacute" at 9 gives U+00C9, and the nulls at 23 and 55 skip the multiplication and
        // division signs.
        for (int i = 0; i < 64; ++i)
            if (names[i])
                table.insert(QString::fromLatin1(names[i]), QChar(0xC0 + i));
        table.insert(QStringLiteral("OElig"), QChar(0x0152));
        table.insert(QStringLiteral("oelig"), QChar(0x0153));
        table.insert(QStringLiteral("Scaron"), QChar(0x0160));
        table.insert(QStringLiteral("scaron"), QChar(0x0161));
        table.insert(QStringLiteral("Yuml"), QChar(0x0178));
        return table;
    }();
    return entities;
}

// Takes the text between "&" and ";", as a decimal or hexadecimal number after "#" or as a name,
// which is case-sensitive.
std::optional<QChar> letterOfEntity(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
        // A code above 0xFFFF does not fit one QChar. Only letters pass: "#233" and "#xE9" both
        // give U+00E9, while "#38", the ampersand, is turned down.
        if (!ok || code > 0xFFFF || !QChar(char16_t(code)).isLetter())
            return std::nullopt;
        return QChar(char16_t(code));
    }
    const auto found = letterEntities().constFind(name.toString());
    return found == letterEntities().cend() ? std::nullopt : std::optional<QChar>(*found);
}

} // namespace

QString stringFromAccentuatedHTMLString(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype amp = text.indexOf(u'&', at);
        const qsizetype semicolon = amp < 0 ? -1 : text.indexOf(u';', amp + 1);
        // A name longer than eight characters is not taken for an entity. An ampersand inside
        // means that a nearer one may start the real entity, as in "a&b&eacute;".
        if (semicolon < 0 || semicolon - amp > 9 || QStringView(text).mid(amp + 1, semicolon - amp - 1).contains(u'&')) {
            // Copying just past the ampersand lets the next round find an entity that follows
            // closely. With no ampersand left, the rest is copied and the loop ends.
            const qsizetype next = amp < 0 ? text.size() : amp + 1;
            result += QStringView(text).mid(at, next - at);
            at = next;
            continue;
        }
        result += QStringView(text).mid(at, amp - at);
        // An entity that stands for no letter stays as written, with its ampersand and semicolon,
        // so markup escapes are not undone.
        if (const std::optional<QChar> letter = letterOfEntity(QStringView(text).mid(amp + 1, semicolon - amp - 1)))
            result += *letter;
        else
            result += QStringView(text).mid(amp, semicolon + 1 - amp);
        at = semicolon + 1;
    }
    return result;
}

void replaceStringWithString(QString &text, const QString &target, const QString &replacement)
{
    // QString::replace would insert the replacement around every character for an empty target.
    if (!target.isEmpty())
        text.replace(target, replacement, Qt::CaseSensitive);
}

void replaceRegexStringWithRegexString(QString &text, const QString &pattern, const QString &replacement)
{
    const Wildcard w(pattern);
    // The replacement is split like a pattern, its first star receiving the capture: "[*]" to
    // "(*)" turns "a[b]c" into "a(b)c". Without a star the captured text is dropped.
    const Wildcard with(replacement);
    const bool receives = replacement.contains(u'*');
    QString out;
    qsizetype done = 0;
    bool matched = false;
    // The result grows in `out` while matching runs on the untouched text, so positions stay valid
    // and replaced text is not matched again.
    for (auto m = nextMatch(text, w, 0); m; m = nextMatch(text, w, m->end)) {
        matched = true;
        out += QStringView(text).mid(done, m->start - done);
        out += with.head;
        if (receives)
            out += QStringView(text).mid(m->captureStart, m->captureEnd - m->captureStart);
        out += with.tail;
        done = m->end;
    }
    if (!matched)
        return;
    out += QStringView(text).mid(done);
    text = out;
}

namespace {

// The longest head of `text` that fits `length` with `indicator` after it, cut between whole
// characters; the text itself when it fits.
QString truncatedToFit(const QString &text, const QString &indicator, double length, const QFontMetricsF &metrics)
{
    if (metrics.horizontalAdvance(text) <= length)
        return text;

    QList<qsizetype> cuts; // the ends of whole characters, shortest first
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The end of the text is no cut, as the whole text is already known not to fit. The finder
    // answers -1 when it has no further boundary.
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        cuts.append(at);
    // The longest head that fits with the indicator; widths grow with the head.
    qsizetype low = 0;
    // `low` and `high` count the characters kept, so a head of k characters ends at cuts[k - 1]
    // and 0 keeps none.
    qsizetype high = cuts.size();
    while (low < high) {
        // Rounding up makes each round shrink the range: with 2 and 3 it tries 3, where rounding
        // down would try 2 again without end.
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(cuts.at(mid - 1)) + indicator) <= length)
            low = mid;
        else
            high = mid - 1;
    }
    // When not even one character fits, the indicator comes back alone, even if it is itself wider
    // than `length`.
    return (low == 0 ? QString() : text.left(cuts.at(low - 1))) + indicator;
}

} // namespace

QString truncatedStringWithStringIndicatorStringFittingLengthFontSize(const QString &text, const QString &indicator,
                                                                      double length, double fontSize)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(fontSize);
    // Measured on a 72-dpi device, where a point is a pixel.
    QImage device(1, 1, QImage::Format_ARGB32);
    // 72 dots per inch is 72 / 0.0254, about 2834.6 dots per metre, rounded up. It must be set
    // before the metrics are made from the device.
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    return truncatedToFit(text, indicator, length, QFontMetricsF(font, &device));
}

QString truncatedStringWithStringIndicatorStringFittingTableViewTableColumnWithImage(const QString &text,
                                                                                      const QString &indicator,
                                                                                      const QTableView *tableView,
                                                                                      int column, const QImage &image)
{
    if (!tableView || column < 0)
        return text;
    // A cell keeps a small margin on each side, and room for its image.
    constexpr double CellMargins = 6;
    // A column of 100 with an image 16 wide leaves 100 - 6 - 16 = 78 for the text. In a very
    // narrow column this turns negative, and the indicator alone comes back.
    const double length = tableView->columnWidth(column) - CellMargins - (image.isNull() ? 0 : image.width());
    return truncatedToFit(text, indicator, length, QFontMetricsF(tableView->font()));
}

} // namespace QFK
