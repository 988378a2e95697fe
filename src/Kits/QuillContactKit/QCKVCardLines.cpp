#include "Kits/QuillContactKit/QCKVCardLines.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace QCKVCard {

namespace {

// A plain loop the compiler sees through (std::all_of over a function pointer is a call per byte).
template <typename Predicate>
bool every(QByteArrayView text, Predicate predicate)
{
    const char *const end = text.data() + text.size();
    for (const char *c = text.data(); c < end; ++c) {
        if (!predicate(*c))
            return false;
    }
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// QByteArrayView::trimmed, inline: it runs several times on every line.
QByteArrayView trimmed(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}

qsizetype indexOf(QByteArrayView text, char c)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

bool isBlank(QByteArrayView line)
{
    return every(line, [](char c) { return c == ' ' || c == '\t'; });
}

bool startsWithBlank(QByteArrayView line)
{
    return !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
}

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isName(QByteArrayView text)
{
    return !text.isEmpty() && every(text, [](char c) { return isNameCharacter(c); });
}

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// A line that goes on an unindented base64 value of a 2.1 card.
bool isBase64Line(QByteArrayView line)
{
    return !line.isEmpty() && every(line, [](char c) { return isBase64Character(c); });
}

// The bytes of the data, not copied: a line's texts refer to the data it was read from.
QByteArray shared(QByteArrayView text)
{
    return text.isEmpty() ? text.toByteArray() : QByteArray::fromRawData(text.data(), text.size());
}

bool equalsIgnoringCase(QByteArrayView text, QByteArrayView upperCase)
{
    return text.size() == upperCase.size() && std::equal(text.begin(), text.end(), upperCase.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
           });
}

// Names are upper case already in most cards, and the usual parameters' names and types (which
// 3.0 writers put in lower case) are kept once: neither is copied.
QByteArray upper(QByteArrayView text)
{
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return shared(text);
    static const QByteArray usual[] = {QByteArrayLiteral("TYPE"),     QByteArrayLiteral("VALUE"), QByteArrayLiteral("ENCODING"),
                                       QByteArrayLiteral("CHARSET"),  QByteArrayLiteral("PREF"),  QByteArrayLiteral("LABEL"),
                                       QByteArrayLiteral("HOME"),     QByteArrayLiteral("WORK"),  QByteArrayLiteral("CELL"),
                                       QByteArrayLiteral("INTERNET"), QByteArrayLiteral("VOICE"), QByteArrayLiteral("FAX")};
    for (const QByteArray &name : usual) {
        if (equalsIgnoringCase(text, name))
            return name;
    }
    return text.toByteArray().toUpper();
}

// "BEGIN:VCARD" or "END:VCARD", also with blanks around or a stray dot after it.
bool isMarker(QByteArrayView line, QByteArrayView keyword)
{
    line = trimmed(line);
    if (line.size() < keyword.size() + 6 || !equalsIgnoringCase(line.first(keyword.size()), keyword))
        return false;
    QByteArrayView rest = trimmed(line.sliced(keyword.size()));
    if (!rest.startsWith(':'))
        return false;
    rest = trimmed(rest.sliced(1));
    if (rest.size() < 5 || !equalsIgnoringCase(rest.first(5), "VCARD"))
        return false;
    return std::none_of(rest.begin() + 5, rest.end(), isNameCharacter);
}

// Calls `take` with each part of `text` between `separator`s that stand outside double quotes.
template <typename Take>
void forEachOutsideQuotes(QByteArrayView text, char separator, Take take)
{
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            take(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    take(text.sliced(start));
}

QByteArrayView unquoted(QByteArrayView text)
{
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.sliced(1, text.size() - 2);
    return text;
}

// The values of a TYPE list, "work,cell" however it is quoted; `copied` when `list` is not in
// the data (the values would refer to it otherwise).
void appendTypes(QVarLengthArray<QByteArray, 2> &values, QByteArrayView list, bool copied = false)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != ',')
            continue;
        const QByteArrayView type = trimmed(list.sliced(start, i - start));
        if (!type.isEmpty())
            values.append(copied ? type.toByteArray() : shared(type));
        start = i + 1;
    }
}

// Fills `param`, new and empty, in its place among the line's (they are large to move); false
// for a parameter whose name is not a name.
bool readParameter(QByteArrayView token, Parameter &param)
{
    const qsizetype equals = indexOf(token, '=');
    if (equals < 0) {
        // 2.1 writes bare values: "TEL;WORK;FAX", "NOTE;QUOTED-PRINTABLE".
        const QByteArray value = upper(token);
        if (value == "QUOTED-PRINTABLE" || value == "BASE64" || value == "B" || value == "8BIT" || value == "7BIT") {
            param.name = QByteArrayLiteral("ENCODING");
            param.values.append(value);
            return true;
        }
        param.name = QByteArrayLiteral("TYPE");
        appendTypes(param.values, value, true);
        return true;
    }
    param.name = upper(trimmed(token.first(equals)));
    if (!isName(param.name))
        return false;
    const bool type = hasName(param.name, "TYPE");
    forEachOutsideQuotes(token.sliced(equals + 1), ',', [&](QByteArrayView part) {
        const QByteArrayView value = unquoted(part);
        if (type)
            appendTypes(param.values, value);
        else
            param.values.append(shared(value));
    });
    return true;
}

Encoding encodingOf(const ContentLine &line)
{
    const QByteArray encoding = line.param("ENCODING");
    if (encoding.isEmpty())
        return Encoding::Plain;
    if (equalsIgnoringCase(encoding, "QUOTED-PRINTABLE"))
        return Encoding::QuotedPrintable;
    if (equalsIgnoringCase(encoding, "BASE64") || equalsIgnoringCase(encoding, "B"))
        return Encoding::Base64;
    return Encoding::Plain;
}

// Whether a line read so far is a quoted-printable property whose value ends in a soft break.
bool endsInSoftBreak(QByteArrayView text)
{
    if (!text.endsWith('='))
        return false;
    ContentLine line;
    return parseContentLine(text, line) && line.encoding == Encoding::QuotedPrintable;
}

} // namespace

QByteArray ContentLine::param(QByteArrayView name) const
{
    for (const Parameter &p : params) {
        if (hasName(p.name, name) && !p.values.isEmpty())
            return p.values.first();
    }
    return {};
}

Types ContentLine::types() const
{
    Types types;
    for (const Parameter &p : params) {
        if (hasName(p.name, "TYPE")) {
            for (const QByteArray &value : p.values)
                types.append(upper(value));
        }
    }
    return types;
}

int ContentLine::preference() const
{
    int rank = INT_MAX;
    for (const Parameter &p : params) {
        if (hasName(p.name, "PREF")) {
            bool ok = false;
            const int value = p.values.value(0).toInt(&ok);
            rank = qMin(rank, ok && value > 0 ? value : 1);
        } else if (hasName(p.name, "TYPE")) {
            for (const QByteArray &value : p.values) {
                if (equalsIgnoringCase(value, "PREF"))
                    rank = 1;
            }
        }
    }
    return rank;
}

bool parseContentLine(QByteArrayView text, ContentLine &line)
{
    // The header ends at the first colon outside double quotes; its parts are cut at the
    // semicolons outside them, in the same pass.
    const char *const data = text.data();
    const qsizetype size = text.size();
    QVarLengthArray<qsizetype, 8> semicolons;
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == ':') {
                colon = i;
                break;
            }
            if (c == ';')
                semicolons.append(i);
        }
    }
    if (colon < 0) {
        // An unbalanced quote in the parameters: the first colon ends the header, and its parts
        // are cut as they were before.
        colon = indexOf(text, ':');
        if (colon <= 0)
            return false;
        semicolons.clear();
        bool inQuotes = false;
        for (qsizetype i = 0; i < colon; ++i) {
            if (data[i] == '"')
                inQuotes = !inQuotes;
            else if (data[i] == ';' && !inQuotes)
                semicolons.append(i);
        }
    }
    if (colon <= 0)
        return false;
    semicolons.append(colon);

    const QByteArrayView first = trimmed(QByteArrayView(data, semicolons[0]));
    qsizetype dot = first.size() - 1;
    while (dot >= 0 && first[dot] != '.')
        --dot;
    const QByteArrayView group = dot >= 0 ? first.first(dot) : QByteArrayView();
    const QByteArrayView name = first.sliced(dot + 1);
    if (!isName(name) || (dot >= 0 && !isName(group)))
        return false;
    line.group = shared(group);
    line.name = upper(name);
    line.params.clear();
    if (semicolons.size() > 1)
        line.params.reserve(semicolons.size() - 1);
    for (qsizetype k = 1; k < semicolons.size(); ++k) {
        const QByteArrayView token = trimmed(QByteArrayView(data + semicolons[k - 1] + 1, semicolons[k] - semicolons[k - 1] - 1));
        if (token.isEmpty())
            continue;
        if (!readParameter(token, line.params.emplace_back()))
            line.params.removeLast();
    }
    line.value = shared(text.sliced(colon + 1));
    line.encoding = encodingOf(line);
    return true;
}

ContentLineReader::Lines::Lines(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size())
{
    advance();
}

void ContentLineReader::Lines::advance()
{
    if (m_at >= m_end) {
        m_atEnd = true;
        m_current = QByteArrayView();
        return;
    }
    ++m_index;
    // Line ends are found with memchr: the next LF, and a CR before it (CRLF, or a lone CR).
    if (m_lfLeft && m_lf < m_at) {
        m_lf = static_cast<const char *>(std::memchr(m_at, '\n', size_t(m_end - m_at)));
        m_lfLeft = m_lf != nullptr;
    }
    const char *const lf = m_lfLeft ? m_lf : nullptr;
    const char *const limit = lf ? lf : m_end;
    const char *const cr = static_cast<const char *>(std::memchr(m_at, '\r', size_t(limit - m_at)));
    if (cr) {
        m_current = QByteArrayView(m_at, cr - m_at);
        m_at = cr + 1 == lf ? lf + 1 : cr + 1;
    } else if (lf) {
        m_current = QByteArrayView(m_at, lf - m_at);
        m_at = lf + 1;
    } else {
        m_current = QByteArrayView(m_at, m_end - m_at);
        m_at = m_end;
    }
}

ContentLineReader::ContentLineReader(QByteArrayView text, std::function<void(const QString &)> report)
    : m_lines(text), m_report(std::move(report))
{
}

void ContentLineReader::flushJunk()
{
    if (m_junkFirst == 0)
        return;
    m_report(m_junkFirst == m_junkLast
                 ? QStringLiteral("line %1 is outside any card and is skipped").arg(m_junkFirst)
                 : QStringLiteral("lines %1 to %2 are outside any card and are skipped").arg(m_junkFirst).arg(m_junkLast));
    m_junkFirst = m_junkLast = 0;
}

bool ContentLineReader::nextCard(Card &card)
{
    // The card's lists keep their room from the card before: most cards have as many lines.
    card.lines.clear();
    card.joined.clear();
    card.v21 = false;
    bool open = false;
    while (!m_lines.atEnd()) {
        const QByteArrayView raw = m_lines.current();
        const int lineNumber = int(qMin<qsizetype>(m_lines.index() + 1, INT_MAX));
        if (isBlank(raw)) {
            m_lines.advance();
            continue;
        }
        if (!open) {
            if (isMarker(raw, "BEGIN")) {
                flushJunk();
                open = true;
                card.index = ++m_cards;
                card.line = lineNumber;
            } else {
                if (m_junkFirst == 0)
                    m_junkFirst = lineNumber;
                m_junkLast = lineNumber;
            }
            m_lines.advance();
            continue;
        }
        if (isMarker(raw, "END")) {
            m_lines.advance();
            return true;
        }
        if (isMarker(raw, "BEGIN")) {
            // Left for the next call, which begins the next card with it.
            m_report(QStringLiteral("card %1, line %2: the card has no END:VCARD and ends where the next begins")
                         .arg(card.index)
                         .arg(card.line));
            return true;
        }
        // One property: its line and the lines that continue it, up to a soft break of a
        // quoted-printable value, which the loop below applies first. Most lines go on on no
        // other line, and are read where they stand.
        m_lines.advance();
        QByteArray joined;
        while (!m_lines.atEnd() && startsWithBlank(m_lines.current())
               && !endsInSoftBreak(joined.isNull() ? raw : QByteArrayView(joined))) {
            if (joined.isNull())
                joined = raw.toByteArray();
            joined += m_lines.take().sliced(1);
        }
        // Read in its place among the card's lines (they are large to move).
        ContentLine &line = card.lines.emplace_back();
        line.line = lineNumber;
        const bool parsed = parseContentLine(joined.isNull() ? raw : QByteArrayView(joined), line);
        if (!joined.isNull())
            card.joined.append(std::move(joined)); // what the line's texts refer to
        // BEGIN and END in any other form (folded, with parameters, of another object) open or
        // close nothing here, and must not come back as a card's edge once written.
        if (!parsed || hasName(line.name, "BEGIN") || hasName(line.name, "END")) {
            card.lines.removeLast();
            m_report(QStringLiteral("card %1, line %2: the line is not a vCard property and is skipped").arg(card.index).arg(lineNumber));
            continue;
        }
        // A quoted-printable value goes on after a "=" at the end of its line (2.1), whatever
        // starts the next one, an empty line included: a blank there is part of the value
        // (phones move a trailing blank to the next line), not a fold.
        while (line.encoding == Encoding::QuotedPrintable) {
            if (line.value.endsWith('=')) {
                line.value.chop(1);
                if (m_lines.atEnd() || isMarker(m_lines.current(), "END") || isMarker(m_lines.current(), "BEGIN")) {
                    m_report(QStringLiteral("card %1, line %2: the quoted-printable value goes on past the end of the card; "
                                            "it ends there")
                                 .arg(card.index)
                                 .arg(lineNumber));
                    break;
                }
                line.value += m_lines.take();
            } else if (!m_lines.atEnd() && startsWithBlank(m_lines.current())) {
                line.value += m_lines.take().sliced(1);
            } else {
                break;
            }
        }
        // 2.1 writers may go on with base64 data on lines that do not start with a blank (2.1
        // cards say their version before their picture).
        if (hasName(line.name, "VERSION"))
            card.v21 = line.value.trimmed().startsWith("2.");
        while (line.encoding == Encoding::Base64 && card.v21 && !m_lines.atEnd() && isBase64Line(m_lines.current()))
            line.value += m_lines.take();
    }
    if (open) {
        m_report(QStringLiteral("card %1, line %2: the card has no END:VCARD and ends with the data").arg(card.index).arg(card.line));
        return true;
    }
    flushJunk();
    return false;
}

} // namespace QCKVCard
