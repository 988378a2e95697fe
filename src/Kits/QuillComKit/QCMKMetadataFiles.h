#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Expected.h"

#include <QString>

// The search-metadata files of one record kind: one record file per record, as the search
// importer reads them, in a folder of Paths::communicationsMetadataFolder(), with a count of the
// files under a user-defaults key.
class QCMKMetadataFiles
{
public:
    // `folderName`: "Calls", "Chats" …; `countKey`: where createLackingFiles records its count.
    QCMKMetadataFiles(const QString &folderName, const QString &countKey);

    QString folder() const;
    // The file of the record: its unique id with "/", "%" and control characters percent-encoded,
    // then the kind's extension, so that no id names a file outside the folder.
    QString pathForRecord(const QCMKRecord &record) const;
    static QString fileNameForUID(const QString &uniqueId);

    // Written in place of an older one; a failure is logged (the files are a cache).
    bool writeFile(const QCMKRecord &record) const;
    void removeFile(const QCMKRecord &record) const;

    // Files missing against the count last recorded (all `recordCount` when none was recorded).
    unsigned missingFiles(qsizetype recordCount) const;
    // Writes the file of every record that lacks one and records how many records have one.
    void createLackingFiles(const QList<QCMKRecordPtr> &records) const;

private:
    QString m_folderName;
    QString m_countKey;
};
