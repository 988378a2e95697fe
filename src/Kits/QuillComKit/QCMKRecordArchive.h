#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Expected.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QList>
#include <QString>

// The file of one record kind: an archive ("QCMKRecords", version 1) holding the count, then each
// record's archived form (QCMKRecord::encodeWithCoder).
class QCMKRecordArchive
{
public:
    struct Contents
    {
        QList<QCMKRecordPtr> records;
        // Records left out: another kind than the file's, a value of the wrong type, no unique id.
        int skipped = 0;
    };

    // Reads the records of `className` kept at `path`; a missing file holds none. A damaged,
    // foreign or newer file is an error. Records left out are logged, one line each.
    static Expected<Contents> read(const QString &path, const QString &className);
    // Writes the records atomically, replacing the file as a whole.
    static Status write(const QString &path, const QList<QCMKRecordPtr> &records);
};
