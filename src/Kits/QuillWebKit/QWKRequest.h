#pragma once

#include "Platform/TextEncoding.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// A request to a web service kept as parts: fixed text of our own, and values (from a contact or
// a page). Its plain text is the parts as they are; its address escapes each value on its own,
// so that no value can add a parameter or change the request's shape.
struct QWKRequestPart
{
    QString text;
    bool isValue = false;
};

class QWKRequest
{
public:
    QWKRequest() = default;
    QWKRequest(std::initializer_list<QWKRequestPart> parts) : m_parts(parts) {}

    QWKRequest &fixed(const QString &text);
    QWKRequest &value(const QString &text);
    QWKRequest &append(const QWKRequest &other);
    // Inserts `parts` before the first fixed part that is `text`; false when there is none.
    bool insertBeforeFixed(const QString &text, const QWKRequest &parts);

    QString plainText() const;
    // `service` followed by the parts, each value escaped on its own as a query value in
    // `encoding`: letters, digits and "-._~!$'()*,;:@/" stay, every other byte ("&", "=", "#",
    // "?", "+" and "%" included) becomes %XX. Fixed parts are taken as they stand. None when a
    // value has a character the encoding cannot write.
    std::optional<QUrl> url(const QUrl &service, TextEncoding::Encoding encoding) const;

    // One value escaped as above.
    static std::optional<QByteArray> escapedValue(const QString &value, TextEncoding::Encoding encoding);

private:
    QList<QWKRequestPart> m_parts;
};
