#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Property lists (XML and binary) as QVariant trees. Types stay apart: boolean (bool),
// integer (qint64), real (double), string (QString), date (QDateTime, UTC), data (QByteArray),
// array (QVariantList) and dictionary (QVariantMap).
class PropertyList
{
public:
    enum class Format { Xml, Binary };
    static constexpr qint64 DefaultMaxSize = 64 * 1024 * 1024;

    static Expected<QVariant> fromData(const QByteArray &data);
    static Expected<QByteArray> toData(const QVariant &value, Format format = Format::Xml);

    // The value as it would read back from a file (QStringList becomes a list of strings, int
    // becomes qint64 …); an error when part of it cannot be stored in a property list.
    static Expected<QVariant> normalized(const QVariant &value);

    // What a value holds in property-list words ("a string", "an integer" …), for errors.
    static QString typeName(const QVariant &value);

    static Expected<QVariant> readFile(const QString &path, qint64 maxSize = DefaultMaxSize);
    static Expected<QVariantMap> readDictionary(const QString &path, qint64 maxSize = DefaultMaxSize);
    static Expected<QVariantList> readArray(const QString &path, qint64 maxSize = DefaultMaxSize);

    // Writes the whole file atomically: the old file stays intact until the new one is complete.
    static Status writeFile(const QString &path, const QVariant &value, Format format = Format::Xml);
};
