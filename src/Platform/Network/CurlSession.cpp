/*
 * Owns one libcurl easy handle and applies the settings shared by transfers. Callers check
 * isValid() after construction, add their own options through handle(), run perform(), and pass a
 * failing code to describe() on the same session, which still holds libcurl's error text.
 */
#include "Platform/Network/CurlSession.h"

#include <mutex>

CurlSession::CurlSession(const char *protocols)
{
    static std::once_flag initialised;
    // Global setup must run once before handles are used; call_once makes threads that arrive
    // together wait for it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_curl = curl_easy_init();
    if (!m_curl)
        return;
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer and writes to it during transfers, so the buffer must live as
    // long as the handle. That is one reason the class cannot be copied.
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects get the same list as the first address, so a server cannot lead the transfer to
    // another protocol.
    curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
}

CurlSession::~CurlSession()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

void CurlSession::setTimeouts(int connectTimeoutMs, int timeoutMs)
{
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
}

CURLcode CurlSession::perform()
{
    // Clears the text of an earlier transfer, which describe() would otherwise report for this
    // one.
    m_errorBuffer[0] = '\0';
    return curl_easy_perform(m_curl);
}

QString CurlSession::describe(CURLcode code, const QString &host) const
{
    // Not every failure fills the buffer; the general text for the code then stands in.
    const QString detail = QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(code)).trimmed();
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("The server “%1” could not be found.").arg(host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Could not connect to “%1” (%2).").arg(host, detail);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("“%1” did not answer in time (%2).").arg(host, detail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return QStringLiteral("No secure connection could be made with “%1” (%2).").arg(host, detail);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("“%1” sent the transfer to an address that is not allowed (%2).").arg(host, detail);
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("“%1” redirected too many times.").arg(host);
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
        return QStringLiteral("The transfer with “%1” could not be started (%2).").arg(host, detail);
    default:
        return QStringLiteral("The transfer with “%1” failed (%2).").arg(host, detail);
    }
}
