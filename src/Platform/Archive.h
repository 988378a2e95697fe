#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QVariant>

#include <functional>

// Archives of objects: a QDataStream payload behind a signature, the kind of archive, a format
// version and a CRC-32 checksum, written atomically. Reading never changes the file; anything
// truncated, foreign, damaged or newer than the reader knows is an error.
class Archive
{
public:
    static constexpr qint64 DefaultMaxSize = 512LL * 1024 * 1024;
    static constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

    struct Payload
    {
        quint32 version = 0;
        QByteArray data;
    };

    static QByteArray encode(const QByteArray &kind, quint32 version, const QByteArray &payload);
    static Expected<Payload> decode(const QByteArray &bytes, const QByteArray &kind, quint32 maxVersion);

    // The writer streams the content; the reader streams it back and answers false when it
    // meets something it cannot accept. A reader that leaves bytes unread or runs past the end
    // makes the archive damaged.
    using Writer = std::function<void(QDataStream &out)>;
    using Reader = std::function<bool(QDataStream &in, quint32 version)>;

    // Whether a QVariant can go into an archive, lists and dictionaries searched through: texts,
    // data, numbers, dates, URLs and lists and dictionaries of them. Check values of unknown type
    // first: QDataStream writes a type it cannot stream without any error, leaving an archive
    // that cannot be read back.
    static bool canEncode(const QVariant &value);

    // Read a QVariant (or a QVariantMap) as QDataStream writes it, for the values canEncode
    // accepts only. Lists and dictionaries are read entry by entry: QDataStream's own reader
    // reserves room for the count a damaged archive states before reading anything. False, with
    // the stream's status set, for anything else.
    static bool readValue(QDataStream &in, QVariant &value);
    static bool readValueMap(QDataStream &in, QVariantMap &map);
    // A text as QDataStream writes a QString, for names that recur (keys, class names): one
    // already read on this thread is shared rather than allocated again.
    static bool readName(QDataStream &in, QString &name);

    static Status write(const QString &path, const QByteArray &kind, quint32 version, const Writer &writer);
    // The same with the content already streamed (QDataStream at StreamVersion, big-endian).
    static Status writePayload(const QString &path, const QByteArray &kind, quint32 version, const QByteArray &payload);
    static Status read(const QString &path, const QByteArray &kind, quint32 maxVersion, const Reader &reader,
                       qint64 maxSize = DefaultMaxSize);
    // The same in two steps, for readers that keep the payload's bytes: the checked payload of
    // the file, then the payload streamed through the reader (`path` names it in errors).
    static Expected<Payload> readPayload(const QString &path, const QByteArray &kind, quint32 maxVersion,
                                         qint64 maxSize = DefaultMaxSize);
    static Status readFrom(const Payload &payload, const Reader &reader, const QString &path);
    // Where the checked payload lies in an archive's bytes, for readers that keep the bytes as
    // read rather than a copy of the payload.
    struct Place
    {
        quint32 version = 0;
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    static Expected<Place> locate(const QByteArray &bytes, const QByteArray &kind, quint32 maxVersion);
    // Whether the file is a whole archive of any kind (signature, length and checksum), for
    // checking a copy whose reader is not at hand; answers its kind. Reads no content.
    static Expected<QByteArray> checkEnvelope(const QString &path, qint64 maxSize = DefaultMaxSize);
};
