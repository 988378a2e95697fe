#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Web pages for the lookup engines. Only https is fetched, for every address and every
// redirect; plain http only from a loopback host (127.0.0.0/8, ::1, localhost), which is where
// tests serve recorded pages, and then without following redirects.
class QWKHTMLString
{
public:
    static bool isFetchable(const QUrl &url);

    // The page's text, decoded by the answer's charset, else the page's own meta charset, else
    // as Windows-1252. Any failure (an address that may not be fetched, no answer, bytes that
    // are not text in that encoding) gives the empty text.
    static QString htmlStringFromURL(const QUrl &url);
    // The bytes at an address, by the same rule.
    static Expected<QByteArray> dataFromURL(const QUrl &url);

    // `bytes` decoded as above; `contentType` is the answer's header (may be empty).
    static QString decode(const QByteArray &bytes, const QByteArray &contentType);
};
