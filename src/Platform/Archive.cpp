#include "Platform/Archive.h"

#include "Platform/AtomicFile.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {

// The last byte is the container's form: 2 has a CRC-32 where 1 had a SHA-256, and an archive
// of another form is refused.
constexpr char Signature[] = {'C', 'W', 'A', 'R', '\0', '\2'};
constexpr qsizetype SignatureSize = sizeof(Signature);
constexpr qsizetype ChecksumSize = 4;

// Finds accidental damage (a cut or changed file); an archive is no secret, so a cryptographic
// hash would only cost time.
QByteArray checksum(QByteArrayView bytes)
{
    const auto crc = quint32(crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.data()),
                                     size_t(bytes.size())));
    QByteArray stored(ChecksumSize, '\0');
    qToBigEndian(crc, stored.data());
    return stored;
}

// Where the payload of an archive lies in its bytes.
struct PayloadPlace
{
    quint32 version;
    qsizetype offset;
    qsizetype size;
};

Expected<PayloadPlace> locatePayload(const QByteArray &bytes, const QByteArray &kind, quint32 maxVersion)
{
    using Result = Expected<PayloadPlace>;
    const QByteArrayView ours(Signature, SignatureSize);
    if (bytes.size() >= SignatureSize && bytes.startsWith(ours.chopped(1)) && !bytes.startsWith(ours))
        return Result::failure(QStringLiteral("archive of form %1, which this version does not read")
                                   .arg(int(quint8(bytes.at(SignatureSize - 1)))));
    if (bytes.size() < SignatureSize + 2 + 4 + 8 + ChecksumSize || !bytes.startsWith(ours))
        return Result::failure(QStringLiteral("not a Cardwell archive"));
    QDataStream in(bytes);
    in.setVersion(Archive::StreamVersion);
    in.skipRawData(int(SignatureSize));
    quint16 kindSize = 0;
    in >> kindSize;
    if (bytes.size() < SignatureSize + 2 + kindSize + 4 + 8 + ChecksumSize)
        return Result::failure(QStringLiteral("archive is truncated"));
    QByteArray storedKind(kindSize, '\0');
    in.readRawData(storedKind.data(), kindSize);
    if (storedKind != kind)
        return Result::failure(QStringLiteral("archive holds \"%1\", not \"%2\"")
                                   .arg(QString::fromUtf8(storedKind), QString::fromUtf8(kind)));
    quint32 version = 0;
    quint64 size = 0;
    in >> version >> size;
    const qsizetype headerSize = SignatureSize + 2 + kindSize + 4 + 8;
    if (size != quint64(bytes.size() - headerSize - ChecksumSize))
        return Result::failure(QStringLiteral("archive is truncated or has trailing bytes"));
    if (checksum(QByteArrayView(bytes).first(bytes.size() - ChecksumSize)) != bytes.right(ChecksumSize))
        return Result::failure(QStringLiteral("archive is damaged (checksum mismatch)"));
    if (version == 0 || version > maxVersion)
        return Result::failure(QStringLiteral("archive format version %1 is not supported (at most %2)")
                                   .arg(version)
                                   .arg(maxVersion));
    return PayloadPlace{version, headerSize, qsizetype(size)};
}

} // namespace

QByteArray Archive::encode(const QByteArray &kind, quint32 version, const QByteArray &payload)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out.writeRawData(Signature, SignatureSize);
    out << quint16(kind.size());
    out.writeRawData(kind.constData(), int(kind.size()));
    out << version << quint64(payload.size());
    out.writeRawData(payload.constData(), int(payload.size()));
    bytes.append(checksum(bytes));
    return bytes;
}

Expected<Archive::Payload> Archive::decode(const QByteArray &bytes, const QByteArray &kind, quint32 maxVersion)
{
    const Expected<PayloadPlace> place = locatePayload(bytes, kind, maxVersion);
    if (!place)
        return Expected<Payload>::failure(place.error());
    return Payload{place.value().version, bytes.mid(place.value().offset, place.value().size)};
}

bool Archive::canEncode(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return true; // written as nil
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), canEncode);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), canEncode);
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        return std::all_of(hash.cbegin(), hash.cend(), canEncode);
    }
    default:
        return value.metaType().hasRegisteredDataStreamOperators();
    }
}

Status Archive::write(const QString &path, const QByteArray &kind, quint32 version, const Writer &writer)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(StreamVersion);
        writer(out);
        if (out.status() != QDataStream::Ok)
            return Status::failure(QStringLiteral("cannot encode archive %1").arg(path));
    }
    return AtomicFile::write(path, encode(kind, version, payload));
}

Status Archive::read(const QString &path, const QByteArray &kind, quint32 maxVersion, const Reader &reader,
                     qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (file.size() > maxSize)
        return Status::failure(QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(file.size()));
    const QByteArray bytes = file.readAll();
    const Expected<PayloadPlace> place = locatePayload(bytes, kind, maxVersion);
    if (!place)
        return Status::failure(QStringLiteral("%1: %2").arg(path, place.error()));
    // The payload read where it lies, not copied.
    const QByteArray payload = QByteArray::fromRawData(bytes.constData() + place.value().offset, place.value().size);
    QDataStream in(payload);
    in.setVersion(StreamVersion);
    const bool accepted = reader(in, place.value().version);
    if (!accepted || in.status() != QDataStream::Ok || !in.atEnd())
        return Status::failure(QStringLiteral("%1: archive content is damaged").arg(path));
    return Status::success();
}
