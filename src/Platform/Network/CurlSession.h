#pragma once

#include <QString>

#include <curl/curl.h>

// One libcurl transfer with what every transfer of the program shares: the library set up once,
// no signals (so it is safe on any thread), timeouts, only the protocols the caller allows, and
// readable reasons for the failures that every protocol meets. Not part of the public interface.
class CurlSession
{
public:
    explicit CurlSession(const char *protocols);
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    bool isValid() const { return m_curl != nullptr; }
    CURL *handle() const { return m_curl; }
    void setTimeouts(int connectTimeoutMs, int timeoutMs);
    CURLcode perform();

    // Why the transfer with `host` failed, in one sentence.
    QString describe(CURLcode code, const QString &host) const;

private:
    CURL *m_curl = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};
