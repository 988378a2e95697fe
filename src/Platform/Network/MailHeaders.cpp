#include "Platform/Network/MailHeaders.h"

#include <QStringList>

namespace {

// Header text without line breaks or other control characters.
QString flattened(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(u' ') : c;
    return out;
}

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return !text.contains(QLatin1String("=?"));
}

// Longest header line we write as it stands; longer plain text is encoded, which folds it.
constexpr qsizetype MaxPlainLength = 900;
// Bytes of UTF-8 per encoded word: 45 bytes are 60 base64 characters, 72 with the markers.
constexpr qsizetype WordBytes = 45;

QByteArray encodedWords(const QString &text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Keep a surrogate pair, and so every UTF-8 sequence, inside one word.
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + bytes.size() > WordBytes) {
            words.append(chunk);
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words.append(chunk);
    QByteArray out;
    for (const QByteArray &word : words) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return out;
}

} // namespace

namespace MailHeaders {

QByteArray encodeText(const QString &text)
{
    const QString flat = flattened(text);
    if (isPlainAscii(flat) && flat.size() <= MaxPlainLength)
        return flat.toLatin1();
    return encodedWords(flat);
}

QByteArray mailbox(const MailAddress &address)
{
    const QByteArray bare = flattened(address.address).toLatin1();
    const QString name = flattened(address.name).trimmed();
    if (name.isEmpty())
        return bare;
    if (isPlainAscii(name) && name.size() <= MaxPlainLength) {
        QString quoted = name;
        quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
        return '"' + quoted.toLatin1() + "\" <" + bare + '>';
    }
    return encodedWords(name) + " <" + bare + '>';
}

QByteArray mailboxList(const QList<MailAddress> &addresses)
{
    QList<QByteArray> parts;
    for (const MailAddress &address : addresses)
        parts.append(mailbox(address));
    return parts.join(",\r\n ");
}

QByteArray attachmentDisposition(const QString &fileName)
{
    const QString flat = flattened(fileName);
    QString ascii = flat;
    for (QChar &c : ascii) {
        if (c.unicode() > 0x7e || c == u'"' || c == u'\\')
            c = u'_';
    }
    QByteArray header = "Content-Disposition: attachment";
    // The full name first: readers that take the first file name then get the right one.
    if (ascii != flat)
        header += "; filename*=UTF-8''" + flat.toUtf8().toPercentEncoding();
    return header + "; filename=\"" + ascii.toLatin1() + '"';
}

} // namespace MailHeaders
