#include "Kits/QuillComKit/QCMKRecordArchive.h"

#include "Platform/Archive.h"
#include "Platform/Log.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

const QByteArray ArchiveKind = QByteArrayLiteral("QCMKRecords");
constexpr quint32 ArchiveVersion = 2;

// A version 2 record: u32 size of what follows; i64 date; u8 incoming; the unique id; u32 count
// of people, each an id; the archived form to the end. Ids are a u32 length then UTF-8; numbers
// little-endian.
class Writer
{
public:
    void number(auto value)
    {
        const auto little = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
    }
    void text(const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        number(quint32(utf8.size()));
        m_bytes.append(utf8);
    }
    QByteArray &bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    template <typename T>
    bool number(T &value)
    {
        if (m_bytes.size() - m_at < qsizetype(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_bytes.data() + m_at);
        m_at += sizeof(T);
        return true;
    }
    bool text(QString &value)
    {
        quint32 length = 0;
        if (!number(length) || m_bytes.size() - m_at < qsizetype(length))
            return false;
        value = QString::fromUtf8(m_bytes.data() + m_at, qsizetype(length));
        m_at += qsizetype(length);
        return true;
    }
    qsizetype at() const { return m_at; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// The class name and dictionary of an archived form.
Expected<std::pair<QString, QVariantMap>> readForm(QByteArrayView bytes)
{
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    QDataStream in(raw);
    in.setVersion(Archive::StreamVersion);
    std::pair<QString, QVariantMap> form;
    if (!Archive::readName(in, form.first) || !Archive::readValueMap(in, form.second) || !in.atEnd())
        return Expected<std::pair<QString, QVariantMap>>::failure(QStringLiteral("its archived form is damaged"));
    return form;
}

// How an archived form of `className` starts (QDataStream's string: byte length, UTF-16BE).
QByteArray formStart(const QString &className)
{
    QByteArray start;
    QDataStream out(&start, QIODevice::WriteOnly);
    out.setVersion(Archive::StreamVersion);
    out << className;
    return start;
}

Expected<QCMKRecordArchive::Contents> readVersion1(const QString &path, const QString &className,
                                                   Archive::Payload payload)
{
    QCMKRecordArchive::Contents contents;
    const Status status = Archive::readFrom(payload, [&](QDataStream &in, quint32) {
        quint32 count = 0;
        in >> count;
        for (quint32 index = 0; index < count && in.status() == QDataStream::Ok; ++index) {
            QString recordClass;
            QVariantMap dictionary;
            if (!Archive::readName(in, recordClass) || !Archive::readValueMap(in, dictionary))
                return false;
            QString problem;
            if (recordClass != className)
                problem = QStringLiteral("a record of the kind \"%1\"").arg(recordClass);
            else if (const Status values = QCMKRecord::checkValues(dictionary); !values)
                problem = values.error();
            else if (dictionary.value(kQCMKUIDProperty).toString().isEmpty())
                problem = QStringLiteral("a record without unique id");
            if (!problem.isEmpty()) {
                Log::line("QCMKRecordManager: %@: record %d left out: %@", path, int(index), problem);
                ++contents.skipped;
                continue;
            }
            QCMKRecordPtr record(QCMKRecordFactory::makeRecord(recordClass, dictionary));
            QCMKRecordArchive::IndexValues values = QCMKRecordArchive::indexValues(*record);
            // Its place in a version 1 payload is of no use to a version 2 writer.
            contents.records.append({std::move(record), std::move(values), -1, 0});
        }
        return in.status() == QDataStream::Ok;
    }, path);
    if (!status)
        return Expected<QCMKRecordArchive::Contents>::failure(status.error());
    return contents;
}

} // namespace

QCMKRecordArchive::IndexValues QCMKRecordArchive::indexValues(const QCMKRecord &record)
{
    IndexValues index;
    index.uniqueId = record.uniqueId();
    const QDateTime date = record.valueForProperty(kQCMKDateProperty).toDateTime();
    index.date = date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    index.people = record.valueForProperty(kQCMKRelatedPeopleProperty).toStringList();
    index.people.removeDuplicates();
    index.incoming = record.valueForProperty(kQCMKDirectionProperty).toLongLong() == 0;
    return index;
}

Expected<QCMKRecordArchive::Contents> QCMKRecordArchive::read(const QString &path, const QString &className)
{
    Contents contents;
    if (!QFileInfo::exists(path))
        return contents;
    Expected<Archive::Payload> payload = Archive::readPayload(path, ArchiveKind, ArchiveVersion);
    if (!payload)
        return Expected<Contents>::failure(payload.error());
    if (payload.value().version < 2)
        return readVersion1(path, className, std::move(payload.value()));

    auto bytes = std::make_shared<const QByteArray>(std::move(payload.value().data));
    const auto damaged = [&path] {
        return Expected<Contents>::failure(QStringLiteral("%1: archive content is damaged").arg(path));
    };
    const QByteArray expectedStart = formStart(className);
    const QByteArrayView all(*bytes);
    Reader header(all);
    quint32 count = 0;
    if (!header.number(count))
        return damaged();
    qsizetype at = header.at();
    contents.records.reserve(std::min<qsizetype>(count, all.size() / 16));
    for (quint32 index = 0; index < count; ++index) {
        Reader sizeReader(all.sliced(at));
        quint32 size = 0;
        if (!sizeReader.number(size) || all.size() - at - 4 < qsizetype(size))
            return damaged();
        const qsizetype start = at;
        const QByteArrayView entry = all.sliced(at + 4, size);
        at += 4 + qsizetype(size);
        Reader reader(entry);
        Item item;
        quint8 incoming = 0;
        quint32 people = 0;
        if (!reader.number(item.index.date) || !reader.number(incoming) || !reader.text(item.index.uniqueId) ||
            !reader.number(people) || people > quint32(entry.size()))
            return damaged();
        item.index.incoming = incoming != 0;
        item.index.people.reserve(people);
        for (quint32 person = 0; person < people; ++person) {
            QString id;
            if (!reader.text(id))
                return damaged();
            item.index.people.append(std::move(id));
        }
        const QByteArrayView form = entry.sliced(reader.at());
        QString problem;
        if (!form.startsWith(expectedStart)) {
            const Expected<std::pair<QString, QVariantMap>> other = readForm(form);
            problem = other ? QStringLiteral("a record of the kind \"%1\"").arg(other.value().first) : other.error();
        }
        else if (item.index.uniqueId.isEmpty())
            problem = QStringLiteral("a record without unique id");
        if (!problem.isEmpty()) {
            Log::line("QCMKRecordManager: %@: record %d left out: %@", path, int(index), problem);
            ++contents.skipped;
            continue;
        }
        item.record = QCMKRecordPtr(QCMKRecordFactory::makeRecord(className, {}));
        item.record->keepArchivedForm(item.index.uniqueId,
                                      {bytes, start + 4 + reader.at(), form.size(), &readForm});
        item.offset = start;
        item.size = at - start;
        contents.records.append(std::move(item));
    }
    if (at != all.size())
        return damaged();
    contents.payload = std::move(bytes);
    return contents;
}

Status QCMKRecordArchive::write(const QString &path, const QList<QCMKRecordPtr> &records)
{
    QList<QByteArray> encoded;
    encoded.reserve(records.size());
    for (const QCMKRecordPtr &record : records)
        encoded.append(encode(*record));
    return writeEncoded(path, QList<QByteArrayView>(encoded.cbegin(), encoded.cend()));
}

Status QCMKRecordArchive::writeEncoded(const QString &path, const QList<QByteArrayView> &encodedRecords,
                                       QByteArray *written)
{
    // Laid out by hand: streaming the records one by one into a growing buffer costs more than
    // the whole rest of a write.
    qsizetype size = FirstRecordOffset;
    for (QByteArrayView encoded : encodedRecords)
        size += encoded.size();
    QByteArray payload;
    payload.reserve(size);
    const quint32 count = qToLittleEndian(quint32(encodedRecords.size()));
    payload.append(reinterpret_cast<const char *>(&count), sizeof count);
    for (QByteArrayView encoded : encodedRecords)
        payload.append(encoded);
    const Status status = Archive::writePayload(path, ArchiveKind, ArchiveVersion, payload);
    if (status && written)
        *written = std::move(payload);
    return status;
}

QByteArray QCMKRecordArchive::encode(const QCMKRecord &record)
{
    QByteArray form;
    QDataStream out(&form, QIODevice::WriteOnly);
    out.setVersion(Archive::StreamVersion);
    record.encodeWithCoder(out);

    const IndexValues index = indexValues(record);
    Writer entry;
    entry.number(quint32(0)); // the size, set below
    entry.number(index.date);
    entry.number(quint8(index.incoming ? 1 : 0));
    entry.text(index.uniqueId);
    entry.number(quint32(index.people.size()));
    for (const QString &person : index.people)
        entry.text(person);
    entry.bytes().append(form);
    const quint32 size = qToLittleEndian(quint32(entry.bytes().size() - 4));
    std::memcpy(entry.bytes().data(), &size, sizeof size);
    return entry.bytes();
}
