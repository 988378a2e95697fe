/*
 * Fetches web pages and raw bytes under one address rule and turns pages into text. Both public
 * fetches go through fetch, which asks isFetchable before a request is sent and picks the redirect
 * options by scheme. htmlStringFromURL hands the body and content type to decode, while
 * dataFromURL passes on the body as it came, or the error.
 */
#include "Kits/QuillWebKit/QWKHTMLString.h"

#include "Platform/Log.h"
#include "Platform/Network/HttpClient.h"
#include "Platform/TextEncoding.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // No name is looked up: a host that is not a literal IP address gives a null address here, so
    // localhost is the one name accepted.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The charset named by a Content-Type value or a meta element.
QString charsetIn(const QString &text)
{
    // The quote is optional, so a header's charset=utf-8 and a meta element's charset="utf-8" both
    // give utf-8.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9._:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString metaCharset(const QByteArray &bytes)
{
    // The declaration stands in the head, in ASCII whatever the page's encoding.
    const QString head = QString::fromLatin1(bytes.left(4096));
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Elements that name no charset, such as a viewport declaration, are passed over; the first
    // that names one decides.
    for (auto it = meta.globalMatch(head); it.hasNext();) {
        const QString found = charsetIn(it.next().captured(0));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

bool QWKHTMLString::isFetchable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

namespace {

Expected<HttpResponse> fetch(const QUrl &url)
{
    if (!QWKHTMLString::isFetchable(url)) {
        const QString reason = QStringLiteral("%1 is not fetched: only https addresses are").arg(url.toDisplayString());
        Log::line("QWKHTMLString: %@", reason);
        return Expected<HttpResponse>::failure(reason);
    }
    HttpOptions options;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        options.httpsOnly = true;
    else
        options.maxRedirects = 0; // a loopback page may not send us elsewhere over plain http
    return HttpClient::get(url, options);
}

} // namespace

Expected<QByteArray> QWKHTMLString::dataFromURL(const QUrl &url)
{
    Expected<HttpResponse> answer = fetch(url);
    if (!answer)
        return Expected<QByteArray>::failure(answer.error());
    return Expected<QByteArray>(std::move(answer.value().body));
}

QString QWKHTMLString::htmlStringFromURL(const QUrl &url)
{
    // Failures are logged where they happen.
    const Expected<HttpResponse> answer = fetch(url);
    return answer ? decode(answer.value().body, answer.value().contentType) : QString();
}

QString QWKHTMLString::decode(const QByteArray &bytes, const QByteArray &contentType)
{
    // The header wins: when it says utf-8 and the page's meta says iso-8859-1, the page is read as
    // utf-8 and the meta is not looked at.
    QString charset = charsetIn(QString::fromLatin1(contentType));
    if (charset.isEmpty())
        charset = metaCharset(bytes);
    // Windows-1252 is used when no charset is named, not as a second try: bytes that do not fit a
    // named charset end in the empty text.
    const Expected<QString> text = charset.isEmpty() ? TextEncoding::decode(bytes, TextEncoding::WindowsLatin1)
                                                     : TextEncoding::decodeCharset(bytes, charset);
    if (!text) {
        Log::line("QWKHTMLString: a page cannot be read as %@: %@",
                  charset.isEmpty() ? QStringLiteral("Windows-1252") : charset, text.error());
        return {};
    }
    return text.value();
}
