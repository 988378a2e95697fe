#include "Platform/Network/HttpClient.h"

#include "Platform/Log.h"
#include "Platform/Network/CurlSession.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

struct Download
{
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooBig = false;
};

size_t receive(char *data, size_t size, size_t count, void *context)
{
    auto *download = static_cast<Download *>(context);
    const size_t bytes = size * count;
    if (download->body.size() + qint64(bytes) > download->maxBytes) {
        download->tooBig = true;
        return CURL_WRITEFUNC_ERROR;
    }
    download->body.append(data, qsizetype(bytes));
    return bytes;
}

QMutex extraAuthoritiesMutex;
QByteArray extraAuthorities; // PEM text

QByteArray currentExtraAuthorities()
{
    QMutexLocker lock(&extraAuthoritiesMutex);
    return extraAuthorities;
}

// Adds the extra authorities to the store of the connection's TLS context.
CURLcode addAuthorities(CURL *, void *sslContext, void *pem)
{
    const auto *text = static_cast<const QByteArray *>(pem);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    BIO *bio = BIO_new_mem_buf(text->constData(), int(text->size()));
    if (!bio)
        return CURLE_OUT_OF_MEMORY;
    int added = 0;
    while (X509 *certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1)
            ++added;
        X509_free(certificate);
    }
    BIO_free(bio);
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

Expected<HttpResponse> fail(const QUrl &url, const QString &reason)
{
    Log::line("HttpClient: GET %@ failed: %@", url.toDisplayString(QUrl::RemoveUserInfo), reason);
    return Expected<HttpResponse>::failure(reason);
}

} // namespace

Expected<HttpResponse> HttpClient::get(const QUrl &url, const HttpOptions &options)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return fail(url, QStringLiteral("“%1” is not a web address.").arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    if (scheme != u"http" && scheme != u"https")
        return fail(url, QStringLiteral("Only http and https addresses can be fetched, not “%1”.").arg(scheme));
    if (options.httpsOnly && scheme != u"https")
        return fail(url, QStringLiteral("Only secure (https) addresses can be fetched here, not “%1”.").arg(scheme));

    CurlSession session(options.httpsOnly ? "https" : "http,https");
    if (!session.isValid())
        return fail(url, QStringLiteral("The network library could not be started."));
    CURL *curl = session.handle();
    const QByteArray address = url.toEncoded();
    const QByteArray agent = QByteArrayLiteral("Cardwell/" CARDWELL_VERSION);
    Download download;
    download.maxBytes = options.maxBytes;

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(options.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    session.setTimeouts(options.connectTimeoutMs, options.timeoutMs);
    const QByteArray authorities = currentExtraAuthorities();
    if (!authorities.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addAuthorities);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &authorities);
    }

    const CURLcode code = session.perform();
    if (download.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
        return fail(url, QStringLiteral("The answer from “%1” is larger than the limit of %2 bytes.")
                             .arg(url.host())
                             .arg(options.maxBytes));
    }
    if (code != CURLE_OK)
        return fail(url, session.describe(code, url.host()));

    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    if (status < 200 || status > 299)
        return fail(url, QStringLiteral("“%1” answered with the HTTP status %2.").arg(url.host()).arg(status));
    const char *type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.contentType = QByteArray(type);
    const char *effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.url = QUrl::fromEncoded(QByteArray(effective));
    response.body = std::move(download.body);
    return response;
}

void HttpClient::setExtraCertificateAuthorities(const QString &pemFile)
{
    QByteArray pem;
    if (!pemFile.isEmpty()) {
        QFile file(pemFile);
        if (file.open(QIODevice::ReadOnly))
            pem = file.readAll();
        else
            Log::line("HttpClient: cannot read the certificate authorities %@: %@", pemFile, file.errorString());
    }
    QMutexLocker lock(&extraAuthoritiesMutex);
    extraAuthorities = pem;
}
