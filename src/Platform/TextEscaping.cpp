/*
 * Escapes text for HTML and for separated-text rows, each method building a new string from its
 * arguments alone.
 */
#include "Platform/TextEscaping.h"

QString TextEscaping::html(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // Each character is looked at once, so the & of a reference just written is not escaped
        // again.
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        case '\'': escaped += QLatin1String("&#39;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString TextEscaping::separatedField(const QString &field, const QString &separator)
{
    const bool quoted = (!separator.isEmpty() && field.contains(separator)) || field.contains(u'\n')
        || field.contains(u'\r') || field.contains(u'"');
    if (!quoted)
        return field;
    // Inner quotes are doubled before the outer ones are added, which must stay single: a"b
    // becomes "a""b".
    QString escaped = field;
    escaped.replace(u'"', QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}
