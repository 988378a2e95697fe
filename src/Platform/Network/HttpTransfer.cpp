// The GET of HttpClient::get over libcurl, in the library the program loads for its first
// transfer (NetworkTransfers). The address is checked already; failures come back unlogged.
#include "Platform/Network/CurlSession.h"
#include "Platform/Network/HttpClient.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

// Collects the body for receive() and records whether the size limit stopped the transfer.
struct Download
{
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooBig = false;
};

// Called by libcurl for each piece of the body, after any content decoding, so the limit applies
// to the decoded size.
size_t receive(char *data, size_t size, size_t count, void *context)
{
    auto *download = static_cast<Download *>(context);
    const size_t bytes = size * count;
    // Checked before appending, so the body never exceeds the limit. With a limit of 10 and 8
    // bytes held, 2 more are accepted, while 3 more would make 11 and stop the transfer.
    if (download->body.size() + qint64(bytes) > download->maxBytes) {
        download->tooBig = true;
        return CURL_WRITEFUNC_ERROR;
    }
    download->body.append(data, qsizetype(bytes));
    return bytes;
}

// Adds the extra authorities to the store of the connection's TLS context.
CURLcode addAuthorities(CURL *, void *sslContext, void *pem)
{
    const auto *text = static_cast<const QByteArray *>(pem);
    // The store still belongs to the TLS context, so it is not freed here.
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    // The BIO reads the text in place without copying it.
    BIO *bio = BIO_new_mem_buf(text->constData(), int(text->size()));
    if (!bio)
        return CURLE_OUT_OF_MEMORY;
    int added = 0;
    // Reads one certificate after another until none can be read, so a file may hold several.
    while (X509 *certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1)
            ++added;
        // The store holds its own reference to an added certificate; this releases ours.
        X509_free(certificate);
    }
    BIO_free(bio);
    // Text that yields no certificate fails the connection instead of quietly going on with the
    // system's authorities alone.
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// `authorities`: PEM text of certificate authorities trusted beside the system's own.
Expected<HttpResponse> transfer(const QUrl &url, const HttpOptions &options, const QByteArray &authorities)
{
    // The list applies to redirects too, so with httpsOnly a redirect to http fails.
    CurlSession session(options.httpsOnly ? "https" : "http,https");
    if (!session.isValid())
        return Expected<HttpResponse>::failure(QStringLiteral("The network library could not be started."));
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
    // Lets libcurl refuse early when the server announces a larger size. An answer without an
    // announced size is caught by receive().
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    session.setTimeouts(options.connectTimeoutMs, options.timeoutMs);
    if (!authorities.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addAuthorities);
        // Only the pointer is stored, so the authorities must outlive perform().
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &authorities);
    }

    const CURLcode code = session.perform();
    // Tested before the general code check: when receive() stops the transfer, libcurl reports
    // only a write error, which would hide the real cause.
    if (download.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
        return Expected<HttpResponse>::failure(
            QStringLiteral("The answer from “%1” is larger than the limit of %2 bytes.").arg(url.host()).arg(options.maxBytes));
    }
    if (code != CURLE_OK)
        return Expected<HttpResponse>::failure(session.describe(code, url.host()));

    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    // This is the status of the last answer, after redirects. A 404 is a completed transfer for
    // libcurl, so it has to be turned into a failure here.
    if (status < 200 || status > 299)
        return Expected<HttpResponse>::failure(
            QStringLiteral("“%1” answered with the HTTP status %2.").arg(url.host()).arg(status));
    const char *type = nullptr;
    // The call can succeed and still give null when the server sent no content type. The string
    // belongs to the handle, so it is copied before the session ends.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.contentType = QByteArray(type);
    const char *effective = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.url = QUrl::fromEncoded(QByteArray(effective));
    response.body = std::move(download.body);
    return response;
}

} // namespace

// C linkage keeps the exported name unmangled, so it can be resolved as "cardwellHttpGet". A
// change to the parameters must be made in the Get type of HttpClient::get as well; result must
// not be null.
extern "C" Q_DECL_EXPORT void cardwellHttpGet(const QUrl &url, const HttpOptions &options, const QByteArray &authorities,
                                              Expected<HttpResponse> *result)
{
    *result = transfer(url, options, authorities);
}
