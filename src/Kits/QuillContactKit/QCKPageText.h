#pragma once

#include "Platform/TextEscaping.h"

#include <QString>

// What the contact and company pages write alike: text as HTML with its line breaks, and a unique
// id as it names a file of the page cache.
inline QString htmlWithLineBreaks(const QString &text)
{
    QString html = TextEscaping::html(text);
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(u'\n', QLatin1String("<br>"));
    return html;
}

inline QString idInFileName(QString id)
{
    for (QChar &c : id) {
        if (c == u':' || c == u'/' || c == QChar(0))
            c = u'-';
    }
    return id;
}
