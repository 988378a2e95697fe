/*
 * Checks an address, then runs the GET through a function resolved from the network library on
 * demand. Failures, whether found here or returned by the transfer, pass through fail(), which
 * logs them once and returns the same reason. The extra certificate authorities are shared state
 * behind a mutex, and each request works on its own copy.
 */
#include "Platform/Network/HttpClient.h"

#include "Platform/Log.h"
#include "Platform/Network/NetworkTransfers.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex extraAuthoritiesMutex;
QByteArray extraAuthorities; // PEM text

QByteArray currentExtraAuthorities()
{
    QMutexLocker lock(&extraAuthoritiesMutex);
    return extraAuthorities;
}

Expected<HttpResponse> fail(const QUrl &url, const QString &reason)
{
    // User name and password are removed from the address before it reaches the log.
    Log::line("HttpClient: GET %@ failed: %@", url.toDisplayString(QUrl::RemoveUserInfo), reason);
    return Expected<HttpResponse>::failure(reason);
}

} // namespace

Expected<HttpResponse> HttpClient::get(const QUrl &url, const HttpOptions &options)
{
    const QString scheme = url.scheme().toLower();
    // Text such as "example.org" without a scheme parses as a path, so its host is empty and it is
    // refused here.
    if (!url.isValid() || url.host().isEmpty())
        return fail(url, QStringLiteral("“%1” is not a web address.").arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    if (scheme != u"http" && scheme != u"https")
        return fail(url, QStringLiteral("Only http and https addresses can be fetched, not “%1”.").arg(scheme));
    // This covers the first address only; redirects are held to https by the protocol list of the
    // transfer.
    if (options.httpsOnly && scheme != u"https")
        return fail(url, QStringLiteral("Only secure (https) addresses can be fetched here, not “%1”.").arg(scheme));

    using Get = void (*)(const QUrl &, const HttpOptions &, const QByteArray &, Expected<HttpResponse> *);
    // The symbol is found by name, so the compiler cannot compare the two signatures. Get must
    // match the definition of cardwellHttpGet exactly.
    const Expected<QFunctionPointer> entry = NetworkTransfers::entry("cardwellHttpGet");
    if (!entry)
        return fail(url, QStringLiteral("The network library could not be started: %1").arg(entry.error()));
    // A placeholder that the call below overwrites through the pointer.
    Expected<HttpResponse> response = Expected<HttpResponse>::failure(QString());
    reinterpret_cast<Get>(entry.value())(url, options, currentExtraAuthorities(), &response);
    if (!response)
        return fail(url, response.error());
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
    // An unreadable file also ends here with empty text, which drops the authorities set before.
    extraAuthorities = pem;
}
