#include "Kits/QuillComKit/QCMKRecordArchive.h"

#include "Platform/Archive.h"
#include "Platform/Log.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include <QFileInfo>
#include <QtEndian>

namespace {

const QByteArray ArchiveKind = QByteArrayLiteral("QCMKRecords");
constexpr quint32 ArchiveVersion = 1;

} // namespace

Expected<QCMKRecordArchive::Contents> QCMKRecordArchive::read(const QString &path, const QString &className)
{
    Contents contents;
    if (!QFileInfo::exists(path))
        return contents;
    Expected<Archive::Payload> payload = Archive::readPayload(path, ArchiveKind, ArchiveVersion);
    if (!payload)
        return Expected<Contents>::failure(payload.error());
    const Status status = Archive::readFrom(payload.value(), [&](QDataStream &in, quint32) {
        quint32 count = 0;
        in >> count;
        QIODevice *device = in.device();
        for (quint32 index = 0; index < count && in.status() == QDataStream::Ok; ++index) {
            const qint64 start = device->pos();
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
            contents.records.append({QCMKRecordPtr(QCMKRecordFactory::makeRecord(recordClass, dictionary)), start,
                                     device->pos() - start});
        }
        return in.status() == QDataStream::Ok;
    }, path);
    if (!status)
        return Expected<Contents>::failure(status.error());
    contents.payload = std::move(payload.value().data);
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
    const quint32 count = qToBigEndian(quint32(encodedRecords.size()));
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
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(Archive::StreamVersion);
    record.encodeWithCoder(out);
    return bytes;
}
