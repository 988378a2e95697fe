/*
 * Wraps a payload in a checked binary envelope, unwraps it again, and reads QVariants from a
 * payload without reserving memory by the counts it states. Writing goes from the writer's stream
 * through encode() to an atomic file write. On the way back decode(), locate(), readPayload() and
 * checkEnvelope() all pass through locatePayload(), which checks the envelope before the payload
 * is interpreted. The layout is signature, 16-bit kind length, kind, 32-bit version, 64-bit
 * payload length, payload and CRC, with big-endian numbers; encode(), locatePayload() and
 * checkEnvelope() must agree on it.
 */
#include "Platform/Archive.h"

#include "Platform/AtomicFile.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

// The last byte is the container's form: 2 has a CRC-32 where 1 had a SHA-256, and an archive
// of another form is refused.
constexpr char Signature[] = {'C', 'W', 'A', 'R', '\0', '\2'};
// Six bytes: the array is built from single characters, so no terminating zero is counted.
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

// Checks the envelope from the front and answers offsets into the given bytes, without copying the
// payload. For a kind of 5 bytes and a payload of 100, the header is 6 + 2 + 5 + 4 + 8 = 25 bytes,
// so the offset is 25, the size 100 and the whole archive 129 bytes.
Expected<PayloadPlace> locatePayload(const QByteArray &bytes, const QByteArray &kind, quint32 maxVersion)
{
    using Result = Expected<PayloadPlace>;
    const QByteArrayView ours(Signature, SignatureSize);
    // Only the last signature byte differs here, so the archive is of another form and gets its
    // own message.
    if (bytes.size() >= SignatureSize && bytes.startsWith(ours.chopped(1)) && !bytes.startsWith(ours))
        return Result::failure(QStringLiteral("archive of form %1, which this version does not read")
                                   .arg(int(quint8(bytes.at(SignatureSize - 1)))));
    // 24 bytes is the least possible, with an empty kind and payload; below that the fixed fields
    // could not all be read.
    if (bytes.size() < SignatureSize + 2 + 4 + 8 + ChecksumSize || !bytes.startsWith(ours))
        return Result::failure(QStringLiteral("not a Cardwell archive"));
    QDataStream in(bytes);
    in.setVersion(Archive::StreamVersion);
    in.skipRawData(int(SignatureSize));
    quint16 kindSize = 0;
    in >> kindSize;
    // Tested again now that the kind's length is known. This also keeps the subtraction in the
    // payload length check below from going negative.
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
    // The checksum covers the header too. It comes before the version test, so a damaged version
    // number is reported as damage rather than as an unsupported format.
    if (checksum(QByteArrayView(bytes).first(bytes.size() - ChecksumSize)) != bytes.right(ChecksumSize))
        return Result::failure(QStringLiteral("archive is damaged (checksum mismatch)"));
    if (version == 0 || version > maxVersion)
        return Result::failure(QStringLiteral("archive format version %1 is not supported (at most %2)")
                                   .arg(version)
                                   .arg(maxVersion));
    return PayloadPlace{version, headerSize, qsizetype(size)};
}

// Types whose QDataStream readers take no more memory than the archive holds.
bool isPlainValue(int type)
{
    // canEncode() and readValue() share this list, so a type added here is both accepted for
    // writing and read back; its reader must keep to the rule above.
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
        return true;
    default:
        return false;
    }
}

// Marks the stream as corrupt unless it already has an error, such as ReadPastEnd, which is kept.
// The answer is always false, so that a reader can fail with a single return.
bool corrupt(QDataStream &in)
{
    if (in.status() == QDataStream::Ok)
        in.setStatus(QDataStream::ReadCorruptData);
    return false;
}

// The count QDataStream writes before a container's entries.
bool readCount(QDataStream &in, quint32 &count)
{
    in >> count;
    // Larger counts are the extended form, which no archive of ours holds.
    return (in.status() == QDataStream::Ok && count < 0xfffffffeU) || corrupt(in);
}

// Reads a count and then that many items. The list grows only as items are really read, so a false
// count of four billion fails at the end of the data instead of reserving room. The caller's list
// is replaced only on success.
template <typename List, typename ReadItem>
bool readItems(QDataStream &in, List &list, ReadItem readItem)
{
    quint32 count = 0;
    if (!readCount(in, count))
        return false;
    List items;
    for (quint32 i = 0; i < count; ++i) {
        typename List::value_type item;
        if (!readItem(in, item))
            return corrupt(in);
        items.append(item);
    }
    list = std::move(items);
    return true;
}

template <typename Map>
bool readEntries(QDataStream &in, Map &map)
{
    quint32 count = 0;
    if (!readCount(in, count))
        return false;
    Map entries;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        QVariant value;
        if (!Archive::readName(in, key) || !Archive::readValue(in, value))
            return corrupt(in);
        // A key that occurs twice keeps its later value.
        entries.insert(key, value);
    }
    map = std::move(entries);
    return true;
}


} // namespace

QByteArray Archive::encode(const QByteArray &kind, quint32 version, const QByteArray &payload)
{
    QByteArray bytes;
    bytes.reserve(SignatureSize + 2 + kind.size() + 4 + 8 + payload.size() + 4);
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out.writeRawData(Signature, SignatureSize);
    out << quint16(kind.size());
    out.writeRawData(kind.constData(), int(kind.size()));
    out << version << quint64(payload.size());
    out.writeRawData(payload.constData(), int(payload.size()));
    // Computed over all bytes so far and only then appended, which is the same range
    // locatePayload() checks.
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

Expected<Archive::Place> Archive::locate(const QByteArray &bytes, const QByteArray &kind, quint32 maxVersion)
{
    const Expected<PayloadPlace> place = locatePayload(bytes, kind, maxVersion);
    if (!place)
        return Expected<Place>::failure(place.error());
    return Place{place.value().version, place.value().offset, place.value().size};
}

bool Archive::canEncode(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return true; // written as nil
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // The function calls itself for each entry, so one unsuitable value at any depth refuses
        // the whole list; an empty list passes.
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
        return isPlainValue(value.metaType().id());
    }
}

// Reads the type number and picks the reader by it: containers go through readItems() or
// readEntries(), which come back here for nested values, and plain types go through Qt's own
// loader. The caller's value is set only once reading has succeeded.
bool Archive::readValue(QDataStream &in, QVariant &value)
{
    // A QVariant is its type's number, whether it is null, then the value.
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type >> isNull;
    if (in.status() != QDataStream::Ok)
        return corrupt(in);
    switch (type) {
    // Nothing follows the null flag of an invalid QVariant, so the next value starts right here.
    case QMetaType::UnknownType:
        value = QVariant();
        return true;
    case QMetaType::QStringList: {
        QStringList texts;
        if (!readItems(in, texts, [](QDataStream &stream, QString &text) {
                stream >> text;
                return stream.status() == QDataStream::Ok;
            }))
            return false;
        value = texts;
        return true;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        if (!readItems(in, list, Archive::readValue))
            return false;
        value = list;
        return true;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        if (!readEntries(in, map))
            return false;
        value = map;
        return true;
    }
    case QMetaType::QVariantHash: {
        QVariantHash hash;
        if (!readEntries(in, hash))
            return false;
        value = hash;
        return true;
    }
    default:
        break;
    }
    // A number outside the list is refused before a QVariant of that type is built or loaded.
    if (!isPlainValue(int(type)))
        return corrupt(in);
    QVariant read{QMetaType(int(type))};
    if (!read.metaType().load(in, read.data()) || in.status() != QDataStream::Ok)
        return corrupt(in);
    value = std::move(read);
    return true;
}

// Names of up to 64 UTF-16 units are read into a stack buffer and looked up among those already
// seen; longer ones get an allocation of their own. For "name" the stored size is 8 bytes, which
// gives 4 units.
bool Archive::readName(QDataStream &in, QString &name)
{
    // A QString is its size in bytes (all ones: a null string), then its UTF-16 code units.
    quint32 bytes = 0;
    in >> bytes;
    if (in.status() != QDataStream::Ok)
        return false;
    if (bytes == 0xffffffffU) {
        name = QString();
        return true;
    }
    // An odd size cannot be whole UTF-16 units, and one beyond the bytes left is refused before
    // any room is made for it.
    if (bytes % 2 != 0 || qint64(bytes) > in.device()->bytesAvailable())
        return corrupt(in);
    constexpr quint32 ShortName = 128;
    if (bytes > ShortName) {
        QString text(qsizetype(bytes / 2), Qt::Uninitialized);
        if (in.readRawData(reinterpret_cast<char *>(text.data()), int(bytes)) != int(bytes))
            return corrupt(in);
        // The units arrive in the stream's byte order and are turned in place into the machine's
        // own.
        if (in.byteOrder() == QDataStream::BigEndian)
            qFromBigEndian<char16_t>(text.data(), text.size(), text.data());
        else
            qFromLittleEndian<char16_t>(text.data(), text.size(), text.data());
        name = std::move(text);
        return true;
    }
    char16_t units[ShortName / 2];
    if (in.readRawData(reinterpret_cast<char *>(units), int(bytes)) != int(bytes))
        return corrupt(in);
    const qsizetype length = bytes / 2;
    if (in.byteOrder() == QDataStream::BigEndian)
        qFromBigEndian<char16_t>(units, length, units);
    else
        qFromLittleEndian<char16_t>(units, length, units);
    const QStringView read(units, length);
    // Keys and class names recur in every record: the texts already read are shared, saving an
    // allocation per key.
    thread_local QList<QString> seen;
    for (const QString &known : std::as_const(seen)) {
        if (known.size() == length && QStringView(known) == read) {
            name = known;
            return true;
        }
    }
    name = read.toString();
    // The list stops at 64 names, which bounds the search above; names met after that are still
    // read, but allocated each time.
    if (seen.size() < 64)
        seen.append(name);
    return true;
}

bool Archive::readValueMap(QDataStream &in, QVariantMap &map)
{
    return readEntries(in, map);
}

Status Archive::write(const QString &path, const QByteArray &kind, quint32 version, const Writer &writer)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(StreamVersion);
        writer(out);
        // A failed writer leaves the file at path untouched, since nothing has been written to it
        // yet.
        if (out.status() != QDataStream::Ok)
            return Status::failure(QStringLiteral("cannot encode archive %1").arg(path));
    }
    return writePayload(path, kind, version, payload);
}

Status Archive::writePayload(const QString &path, const QByteArray &kind, quint32 version, const QByteArray &payload)
{
    return AtomicFile::write(path, encode(kind, version, payload));
}

Expected<Archive::Payload> Archive::readPayload(const QString &path, const QByteArray &kind, quint32 maxVersion,
                                                qint64 maxSize)
{
    using Result = Expected<Payload>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Tested before readAll(), so that a file already over the limit is not loaded into memory.
    if (file.size() > maxSize)
        return Result::failure(QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(file.size()));
    QByteArray bytes = file.readAll();
    const Expected<PayloadPlace> place = locatePayload(bytes, kind, maxVersion);
    if (!place)
        return Result::failure(QStringLiteral("%1: %2").arg(path, place.error()));
    // Cut down where it lies rather than copied.
    bytes.truncate(place.value().offset + place.value().size);
    // The checksum had to go first, while the offset still counted from the start of the file.
    // With a header of 25 bytes and a payload of 100, the 129 bytes become 125 and then 100.
    bytes.remove(0, place.value().offset);
    return Payload{place.value().version, std::move(bytes)};
}

Status Archive::readFrom(const Payload &payload, const Reader &reader, const QString &path)
{
    QDataStream in(payload.data);
    in.setVersion(StreamVersion);
    const bool accepted = reader(in, payload.version);
    if (!accepted || in.status() != QDataStream::Ok || !in.atEnd())
        return Status::failure(QStringLiteral("%1: archive content is damaged").arg(path));
    return Status::success();
}

Status Archive::read(const QString &path, const QByteArray &kind, quint32 maxVersion, const Reader &reader,
                     qint64 maxSize)
{
    const Expected<Payload> payload = readPayload(path, kind, maxVersion, maxSize);
    if (!payload)
        return Status::failure(payload.error());
    return readFrom(payload.value(), reader, path);
}

// Takes the kind from the file itself and allows the largest version number, so that
// locatePayload() refuses neither for being unexpected. Version 0 is still refused.
Expected<QByteArray> Archive::checkEnvelope(const QString &path, qint64 maxSize)
{
    using Result = Expected<QByteArray>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (file.size() > maxSize)
        return Result::failure(QStringLiteral("%1 is too large (%2 bytes)").arg(path).arg(file.size()));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < SignatureSize + 2)
        return Result::failure(QStringLiteral("%1: not a Cardwell archive").arg(path));
    const quint16 kindSize = qFromBigEndian<quint16>(bytes.constData() + SignatureSize);
    // mid() gives fewer bytes when the stated length runs past the end; locatePayload() then
    // refuses the archive.
    const QByteArray kind = bytes.mid(SignatureSize + 2, kindSize);
    const Expected<PayloadPlace> place = locatePayload(bytes, kind, std::numeric_limits<quint32>::max());
    if (!place)
        return Result::failure(QStringLiteral("%1: %2").arg(path, place.error()));
    return kind;
}
