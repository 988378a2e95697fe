#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QUrl>

struct HttpOptions
{
    int connectTimeoutMs = 15000;
    int timeoutMs = 60000;                   // the whole transfer, redirects included
    qint64 maxBytes = 16 * 1024 * 1024;      // an answer larger than this is refused
    int maxRedirects = 5;
    bool httpsOnly = false;                  // refuse http for the address and every redirect
};

struct HttpResponse
{
    int status = 0;          // always 2xx: other statuses are failures
    QByteArray body;
    QByteArray contentType;  // as the server sent it, may be empty
    QUrl url;                // where the answer came from, after redirects
};

// Blocking HTTP GET over libcurl, safe to call from any thread (never from the main thread for
// a fetch that may take long). Only http and https, for the first address and every redirect;
// certificates are verified; proxies come from the usual environment variables. An unreachable
// host, a timeout, an answer over the size cap or a status other than 2xx is a failure with a
// readable reason and one log line. With `httpsOnly`, an address that is not https is refused
// before any connection, and so is a redirect to one.
class HttpClient
{
public:
    static Expected<HttpResponse> get(const QUrl &url, const HttpOptions &options = {});

    // For tests only: certificate authorities (a PEM file) trusted beside the system's own, so
    // that a loopback server's self-signed certificate is verified like any other. An empty
    // path goes back to the system's authorities alone. The program never calls it.
    static void setExtraCertificateAuthorities(const QString &pemFile);
};
