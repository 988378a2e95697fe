#include "Kits/QuillComKit/QCMKRecordArchive.h"

#include "Platform/Archive.h"
#include "Platform/Log.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include <QFileInfo>

namespace {

const QByteArray ArchiveKind = QByteArrayLiteral("QCMKRecords");
constexpr quint32 ArchiveVersion = 1;

} // namespace

Expected<QCMKRecordArchive::Contents> QCMKRecordArchive::read(const QString &path, const QString &className)
{
    Contents contents;
    if (!QFileInfo::exists(path))
        return contents;
    const Status status = Archive::read(path, ArchiveKind, ArchiveVersion, [&](QDataStream &in, quint32) {
        quint32 count = 0;
        in >> count;
        for (quint32 index = 0; index < count && in.status() == QDataStream::Ok; ++index) {
            QString recordClass;
            QVariantMap dictionary;
            in >> recordClass;
            if (in.status() != QDataStream::Ok || !Archive::readValueMap(in, dictionary))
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
            contents.records.append(QCMKRecordPtr(QCMKRecordFactory::makeRecord(recordClass, dictionary)));
        }
        return in.status() == QDataStream::Ok;
    });
    if (!status)
        return Expected<Contents>::failure(status.error());
    return contents;
}

Status QCMKRecordArchive::write(const QString &path, const QList<QCMKRecordPtr> &records)
{
    return Archive::write(path, ArchiveKind, ArchiveVersion, [&](QDataStream &out) {
        out << quint32(records.size());
        for (const QCMKRecordPtr &record : records)
            record->encodeWithCoder(out);
    });
}
