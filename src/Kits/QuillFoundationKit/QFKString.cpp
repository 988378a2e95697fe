/*
 * Text helpers for unique ids, search and replace, and shortening to a width. The patterns are not
 * regular expressions: the first "*" stands for the shortest text that fits, and all else is
 * literal. A pattern is split into a Wildcard and searched with nextMatch; the functions that
 * handle all matches resume at the end of the last one, so matches never overlap.
 */
#include "Kits/QuillFoundationKit/QFKString.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace {

struct Wildcard
{
    QString head; // the text before the "*"
    QString tail; // the text after it

    explicit Wildcard(const QString &pattern)
    {
        // Only the first star is special; a later one stays in the tail as plain text. Without a
        // star the whole pattern is the head, and captures are empty.
        const qsizetype star = pattern.indexOf(u'*');
        head = star < 0 ? pattern : pattern.left(star);
        tail = star < 0 ? QString() : pattern.mid(star + 1);
    }
};

struct Match
{
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype captureStart = 0;
    qsizetype captureEnd = 0;
    QString capture(const QString &text) const { return text.mid(captureStart, captureEnd - captureStart); }
};

// Finds the next match at or after `from`. For "[*]" in "a[x]b" the match runs from 1 to 4 and the
// capture from 2 to 3.
std::optional<Match> nextMatch(const QString &text, const Wildcard &w, qsizetype from)
{
    // With no literal text a match would have zero length, and callers that resume at its end
    // would loop forever.
    if (w.head.isEmpty() && w.tail.isEmpty())
        return std::nullopt;
    Match m;
    m.start = w.head.isEmpty() ? from : text.indexOf(w.head, from);
    if (m.start < 0)
        return std::nullopt;
    m.captureStart = m.start + w.head.size();
    // An empty tail captures nothing rather than the rest of the text. When the tail is not found,
    // a later head could not find it either, so the search ends.
    m.captureEnd = w.tail.isEmpty() ? m.captureStart : text.indexOf(w.tail, m.captureStart);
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
    // An empty capture is still a match; only nullopt means that none was found.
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

void replaceStringWithString(QString &text, const QString &target, const QString &replacement)
{
    // Qt finds an empty text between all characters and would insert the replacement there.
    if (!target.isEmpty())
        text.replace(target, replacement, Qt::CaseSensitive);
}

void replaceRegexStringWithRegexString(QString &text, const QString &pattern, const QString &replacement)
{
    const Wildcard w(pattern);
    const Wildcard with(replacement);
    // Tells "(*)", which turns "a[x]b" into "a(x)b" for the pattern "[*]", from a replacement
    // without a star, which drops the captured text.
    const bool receives = replacement.contains(u'*');
    QString out;
    qsizetype done = 0;
    bool matched = false;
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

QString truncatedStringWithStringIndicatorStringFittingLengthFontSize(const QString &text, const QString &indicator,
                                                                      double length, double fontSize)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(fontSize);
    // Measured on a 72-dpi device, where a point is a pixel.
    QImage device(1, 1, QImage::Format_ARGB32);
    // 72 dots per inch divided by 0.0254 metres is about 2835 dots per metre.
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    const QFontMetricsF metrics(font, &device);
    if (metrics.horizontalAdvance(text) <= length)
        return text;

    QList<qsizetype> cuts; // the ends of whole characters, shortest first
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        cuts.append(at);
    // The longest head that fits with the indicator; widths grow with the head.
    qsizetype low = 0;
    qsizetype high = cuts.size();
    while (low < high) {
        // `low` counts the cuts known to fit. Rounding up keeps `mid` at 1 or more, as cuts.at(mid
        // - 1) needs, and lets the search end when low and high are neighbours.
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(cuts.at(mid - 1)) + indicator) <= length)
            low = mid;
        else
            high = mid - 1;
    }
    // When no head fits, the indicator is returned alone, even if it is itself too wide.
    return (low == 0 ? QString() : text.left(cuts.at(low - 1))) + indicator;
}

} // namespace QFK
