/*
 * Builds service addresses from an ordered list of parts, each marked as fixed text or value. The
 * appending methods return the request itself so that calls can be chained. The mark is read when
 * the address is made: url escapes the values and copies the rest, while plainText ignores it.
 */
#include "Kits/QuillWebKit/QWKRequest.h"

namespace {

bool keptInValue(unsigned char byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
        return true;
    return QByteArrayView("-._~!$'()*,;:@/").contains(char(byte));
}

} // namespace

QWKRequest &QWKRequest::fixed(const QString &text)
{
    m_parts.append({text, false});
    return *this;
}

QWKRequest &QWKRequest::value(const QString &text)
{
    m_parts.append({text, true});
    return *this;
}

QWKRequest &QWKRequest::append(const QWKRequest &other)
{
    m_parts.append(other.m_parts);
    return *this;
}

// Whole parts are compared, and a value with the same text does not count as a match.
bool QWKRequest::insertBeforeFixed(const QString &text, const QWKRequest &parts)
{
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        if (!m_parts.at(i).isValue && m_parts.at(i).text == text) {
            // Opens a gap of empty parts at i and fills it, so the matched part follows the
            // inserted ones.
            m_parts.insert(i, parts.m_parts.size(), QWKRequestPart());
            std::copy(parts.m_parts.cbegin(), parts.m_parts.cend(), m_parts.begin() + i);
            return true;
        }
    }
    return false;
}

QString QWKRequest::plainText() const
{
    QString text;
    for (const QWKRequestPart &part : m_parts)
        text += part.text;
    return text;
}

std::optional<QByteArray> QWKRequest::escapedValue(const QString &value, TextEncoding::Encoding encoding)
{
    const Expected<QByteArray> bytes = TextEncoding::encode(value, encoding);
    if (!bytes)
        return std::nullopt;
    QByteArray escaped;
    for (const char c : bytes.value()) {
        // A char may be signed; unsigned, the bytes from 128 up stay positive in the hexadecimal
        // number.
        const auto byte = static_cast<unsigned char>(c);
        if (keptInValue(byte))
            escaped += c;
        else
            escaped += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
    }
    return escaped;
}

std::optional<QUrl> QWKRequest::url(const QUrl &service, TextEncoding::Encoding encoding) const
{
    // The slash is dropped because a fixed part may begin with its own.
    QByteArray address = service.toEncoded(QUrl::StripTrailingSlash);
    for (const QWKRequestPart &part : m_parts) {
        if (!part.isValue) {
            address += part.text.toLatin1(); // our own text, already as an address wants it
            continue;
        }
        const std::optional<QByteArray> escaped = escapedValue(part.text, encoding);
        if (!escaped)
            return std::nullopt;
        address += *escaped;
    }
    // Strict parsing refuses a malformed address where tolerant parsing would repair it and so
    // alter the escapes made above.
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}
