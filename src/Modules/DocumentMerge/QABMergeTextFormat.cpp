/*
 * Fills plain-text letters. merge() decodes the document, lets the matcher find the placeholders,
 * builds a new text from the stretches between them and the values, and encodes that in the
 * encoding the document was read in. isText() and encodingOf() use the same decode(), so their
 * answers agree with what merge() accepts.
 */
#include "Modules/DocumentMerge/QABMergeTextFormat.h"

#include "Modules/DocumentMerge/QABMergeMatcher.h"

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");

struct Decoded
{
    QString text;
    TextEncoding::Encoding encoding = TextEncoding::UTF8;
};

Expected<Decoded> decode(const QByteArray &document)
{
    if (document.contains('\0'))
        return Expected<Decoded>::failure(QStringLiteral("the letter is not text"));
    // UTF-8 has to be tried first, because its bytes mostly read as Windows-1252 too: C3 A9 is one
    // "é" here but would be two characters there. A lone E9 is not valid UTF-8 and falls through
    // to Windows-1252. A plain ASCII letter counts as UTF-8.
    if (Expected<QString> utf8 = TextEncoding::decode(document, TextEncoding::UTF8))
        return Decoded{utf8.value(), TextEncoding::UTF8};
    Expected<QString> latin = TextEncoding::decode(document, TextEncoding::WindowsLatin1);
    if (!latin)
        return Expected<Decoded>::failure(latin.error());
    return Decoded{latin.value(), TextEncoding::WindowsLatin1};
}

Expected<QByteArray> encoded(const QString &text, TextEncoding::Encoding encoding)
{
    Expected<QByteArray> bytes = TextEncoding::encode(text, encoding);
    if (!bytes)
        return Expected<QByteArray>::failure(
            QStringLiteral("a value cannot be written in %1: %2").arg(TextEncoding::name(encoding), bytes.error()));
    return bytes;
}

QString withLineBreaks(QString value, const QString &lineBreak)
{
    // The pair goes first; the other way round "a\r\nb" would end up with two line breaks.
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(u'\r', u'\n');
    if (lineBreak != QStringLiteral("\n"))
        value.replace(QStringLiteral("\n"), lineBreak);
    return value;
}

} // namespace

bool QABMergeTextFormat::isText(const QByteArray &document)
{
    return decode(document).ok();
}

std::optional<TextEncoding::Encoding> QABMergeTextFormat::encodingOf(const QByteArray &document)
{
    const Expected<Decoded> decoded = decode(document);
    return decoded ? std::optional(decoded.value().encoding) : std::nullopt;
}

Expected<QByteArray> QABMergeTextFormat::encodedLine(const QString &line, TextEncoding::Encoding encoding)
{
    return encoded(line, encoding);
}

Expected<QByteArray> QABMergeTextFormat::merge(const QByteArray &document, const QList<QABMergeField> &replacements)
{
    Expected<Decoded> decoded = decode(document);
    if (!decoded)
        return Expected<QByteArray>::failure(decoded.error());
    const QString &text = decoded.value().text;
    // A single "\r\n" anywhere in the letter decides for all values.
    const QString lineBreak = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QList<QString> values;
    for (const QABMergeField &field : replacements)
        values.append(withLineBreaks(field.value, lineBreak));
    QString merged;
    merged.reserve(text.size());
    qsizetype from = 0;
    // Matches must come in ascending order without overlap, since `from` is the end of the last
    // one. In "Dear NAME," a match at 5 of length 4 copies "Dear ", adds the value and moves
    // `from` to 9, which leaves "," for the tail.
    for (const QABMergeMatcher::Match &match : QABMergeMatcher(replacements).find(text)) {
        merged += QStringView(text).mid(from, match.at - from);
        merged += values.at(match.field);
        from = match.at + match.length;
    }
    merged += QStringView(text).mid(from);
    Expected<QByteArray> bytes = encoded(merged, decoded.value().encoding);
    if (!bytes)
        return bytes;
    return document.startsWith(Utf8Mark) ? Utf8Mark + bytes.value() : bytes.value();
}
