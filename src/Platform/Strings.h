#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// String tables and the printf-style texts of the program.
class Strings
{
public:
    // The localised text of `key` in `table`; the key itself when the table has no entry.
    static QString localized(const char *table, const QString &key);

    // Fills %@, %d, %i, %u, %x, %f, %e, %g, %s, %c and %% (with flags, width, precision and
    // positional "%2$@") from `args`. Arguments are inserted as literal text and never rescanned;
    // a missing argument fills in empty; an unknown directive is copied as written.
    static QString format(const QString &format, const QVariantList &args);
    // The integer a text starts with, as stored numbers have always been read: leading white
    // space, an optional sign, then digits up to the first other character; 0 when there are
    // none. Values beyond the range of int are clamped to it.
    static int leadingInteger(const QString &text);

    template <typename... Args>
    static QString format(const QString &fmt, const Args &...args)
    {
        return format(fmt, QVariantList{toVariant(args)...});
    }

private:
    static QVariant toVariant(const QVariant &v) { return v; }
    static QVariant toVariant(const QString &s) { return s; }
    static QVariant toVariant(const char *s) { return QString::fromUtf8(s); }
    template <typename T>
    static QVariant toVariant(const T &v) { return QVariant::fromValue(v); }
};
