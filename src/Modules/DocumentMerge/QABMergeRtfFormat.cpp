/*
 * Replaces placeholders in an RTF document without rebuilding it. The document is first read into
 * the characters a reader would see, each with the range of bytes that wrote it. The matcher
 * searches those characters as one plain string, and its positions lead back to the byte ranges,
 * which are edited in a copy of the document. Formatting inside a placeholder can stay because
 * control words and braces between its characters belong to no range.
 */
#include "Modules/DocumentMerge/QABMergeRtfFormat.h"

#include "Modules/DocumentMerge/QABMergeMatcher.h"
#include "Platform/TextEncoding.h"

#include <algorithm>
#include <vector>

namespace {

// Stands between paragraphs in the reader's text, so no placeholder matches across them.
constexpr char16_t Break = u'\uFFFF';

// One character of the reader's text and the bytes of the document that wrote it.
struct Character
{
    // The bytes run from `begin` up to but not including `end`. One character may take several:
    // "\{" takes two and "\'e9" four.
    QChar c;
    qsizetype begin;
    qsizetype end;
    bool afterWord = false; // right after a control word with no space to end it
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHiddenDestination(const QByteArray &word)
{
    static const QList<QByteArray> hidden{"fonttbl", "colortbl", "stylesheet", "info", "pict", "listtable",
                                          "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl",
                                          "themedata", "colorschememapping", "latentstyles", "datastore", "object"};
    return hidden.contains(word);
}

bool isBreak(const QByteArray &word)
{
    static const QList<QByteArray> breaks{"par", "line", "sect", "page", "cell", "row", "tab", "column"};
    return breaks.contains(word);
}

// Always gives exactly one character, with "?" for a byte that does not decode.
QChar windows1252(char byte)
{
    const Expected<QString> decoded = TextEncoding::decode(QByteArray(1, byte), TextEncoding::WindowsLatin1);
    return decoded && !decoded.value().isEmpty() ? decoded.value().at(0) : QChar(u'?');
}

// The reader's text of the whole document.
std::vector<Character> readerText(const QByteArray &rtf)
{
    struct Group
    {
        bool hidden = false;
        int unicodeSkip = 1;
    };
    std::vector<Group> groups{Group{}};
    std::vector<Character> text;
    int skip = 0;               // fallback characters still to skip after a \u
    qsizetype lastUnicode = -1; // the \u character that owns them: they leave with it
    // Skips one fallback character that ended at `at`; true when there was one to skip.
    const auto skipped = [&](qsizetype at) {
        if (skip <= 0)
            return false;
        --skip;
        if (lastUnicode >= 0)
            text[size_t(lastUnicode)].end = at;
        return true;
    };
    qsizetype wordEnd = -1; // where the last control word ended without its space
    // A space that ends a control word is consumed with it, so the next character then begins one
    // past wordEnd and is not marked.
    const auto push = [&](QChar c, qsizetype begin, qsizetype end) { text.push_back({c, begin, end, begin == wordEnd}); };
    bool groupStart = false;
    const qsizetype size = rtf.size();
    for (qsizetype at = 0; at < size;) {
        const char c = rtf.at(at);
        if (c == '{') {
            // The new group starts with a copy of its parent's state, so everything nested in a
            // hidden group is hidden too. A brace also ends any fallback still being skipped.
            groups.push_back(groups.back());
            groupStart = true;
            skip = 0;
            ++at;
            continue;
        }
        if (c == '}') {
            // The bottom entry is kept even when the document has too many closing braces, because
            // groups.back() is used below.
            if (groups.size() > 1)
                groups.pop_back();
            groupStart = false;
            skip = 0;
            ++at;
            continue;
        }
        // Only what comes directly after the opening brace sees this as true, since a destination
        // is named at the start of its group.
        const bool firstInGroup = groupStart;
        groupStart = false;
        Group &group = groups.back();
        if (c == '\\' && at + 1 < size) {
            const char next = rtf.at(at + 1);
            const qsizetype begin = at;
            if (isLetter(next)) {
                qsizetype end = at + 1;
                while (end < size && isLetter(rtf.at(end)))
                    ++end;
                const QByteArray word = rtf.mid(at + 1, end - at - 1);
                qsizetype numberEnd = end;
                if (numberEnd < size && rtf.at(numberEnd) == '-')
                    ++numberEnd;
                while (numberEnd < size && rtf.at(numberEnd) >= '0' && rtf.at(numberEnd) <= '9')
                    ++numberEnd;
                // A hyphen without digits is no parameter: in "\b-" the word is "b" and the hyphen
                // is left to be read as text.
                const bool hasNumber = numberEnd > end && rtf.at(numberEnd - 1) != '-';
                if (!hasNumber)
                    numberEnd = end;
                const int number = hasNumber ? rtf.mid(end, numberEnd - end).toInt() : 0;
                at = numberEnd;
                wordEnd = at;
                if (at < size && rtf.at(at) == ' ')
                    ++at;
                if (firstInGroup && isHiddenDestination(word))
                    group.hidden = true;
                else if (word == "uc" && hasNumber)
                    group.unicodeSkip = number;
                else if (word == "u" && hasNumber) {
                    lastUnicode = -1;
                    if (!group.hidden) {
                        lastUnicode = qsizetype(text.size());
                        // RTF writes the parameter as a signed 16-bit number: -10179 + 65536 =
                        // 55357, which is 0xD83D, the first half of a surrogate pair.
                        push(QChar(char16_t(number < 0 ? number + 65536 : number)), begin, at);
                    }
                    skip = group.unicodeSkip;
                } else if (isBreak(word) && !group.hidden)
                    push(QChar(Break), begin, at);
                continue;
            }
            // "\*" opens a destination that readers may ignore when they do not know it, so its
            // whole group counts as hidden.
            if (next == '*') {
                if (firstInGroup)
                    group.hidden = true;
                at += 2;
                continue;
            }
            if (next == '\'' && at + 3 < size) {
                bool ok = false;
                const char byte = char(rtf.mid(at + 2, 2).toInt(&ok, 16));
                at += 4;
                if (skipped(at))
                    continue;
                if (ok && !group.hidden)
                    push(windows1252(byte), begin, at);
                continue;
            }
            // Of the other control symbols, only an escaped backslash or brace yields a character.
            at += 2;
            if (skipped(at))
                continue;
            if ((next == '\\' || next == '{' || next == '}') && !group.hidden)
                push(QChar(QLatin1Char(next)), begin, at);
            continue;
        }
        ++at;
        // Raw line ends in the file are not text in RTF, so a placeholder wrapped over two lines
        // of the file is still found.
        if (c == '\r' || c == '\n')
            continue;
        if (skipped(at))
            continue;
        if (!group.hidden)
            push(windows1252(c), at - 1, at);
    }
    return text;
}

} // namespace

bool QABMergeRtfFormat::isRtf(const QByteArray &document)
{
    return document.startsWith("{\\rtf");
}

QByteArray QABMergeRtfFormat::escaped(const QString &value)
{
    QString normalized = value;
    // Pairs are joined before lone carriage returns, or each "\r\n" would become two line breaks.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    QByteArray out;
    for (const QChar c : normalized) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += "\\line ";
        else if (u == u'\\' || u == u'{' || u == u'}')
            out += '\\' + QByteArray(1, char(u));
        else if (u >= 0x20 && u < 0x7F)
            out += char(u);
        else if (u == u'\t')
            out += "\\tab ";
        else
            out += "{\\uc1\\u" + QByteArray::number(int(qint16(u))) + "?}";
    }
    return out;
}

Expected<QByteArray> QABMergeRtfFormat::merge(const QByteArray &document, const QList<QABMergeField> &replacements)
{
    if (!isRtf(document))
        return Expected<QByteArray>::failure(QStringLiteral("the letter is not RTF"));
    QList<QByteArray> values;
    for (const QABMergeField &field : replacements)
        values.append(escaped(field.value));
    // One entry per UTF-16 unit, so an index into `plain` is also an index into `text`.
    // "$\{me.name\}" takes 12 bytes but 10 entries: the first receives the value and the other
    // nine are taken out.
    const std::vector<Character> text = readerText(document);
    QString plain;
    plain.reserve(qsizetype(text.size()));
    for (const Character &character : text)
        plain += character.c;
    // Edits from the end, so the offsets of earlier matches stay right.
    QByteArray rtf = document;
    const std::vector<QABMergeMatcher::Match> matches = QABMergeMatcher(replacements).find(plain);
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const qsizetype first = match->at;
        // Text right after a control word with nothing to end it would be read as part of the
        // word ("\b" then "Ann" as "\bAnn", "\b" then "2026" as its parameter): a space ends it.
        for (qsizetype i = first + match->length - 1; i > first; --i) {
            const Character &gone = text[size_t(i)];
            rtf.replace(gone.begin, gone.end - gone.begin, gone.afterWord ? " " : "");
        }
        const Character &start = text[size_t(first)];
        const QByteArray &value = values.at(match->field);
        rtf.replace(start.begin, start.end - start.begin, start.afterWord ? ' ' + value : value);
    }
    return rtf;
}
