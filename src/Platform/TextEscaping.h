#pragma once

#include <QString>

// Text made safe for the formats the program writes for others to read.
class TextEscaping
{
public:
    // `text` with &, <, >, " and ' as character references: safe as element content and inside
    // an attribute delimited by either quote.
    static QString html(const QString &text);

    // One field of a separated-text row: a field holding the separator, CR, LF or a double quote
    // is quoted, its quotes doubled (RFC 4180), so that a row never splits.
    static QString separatedField(const QString &field, const QString &separator);
};
