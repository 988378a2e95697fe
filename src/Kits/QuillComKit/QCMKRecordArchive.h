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
    // Records' archived forms follow the count in a payload.
    static constexpr qsizetype FirstRecordOffset = sizeof(quint32);

    struct Item
    {
        QCMKRecordPtr record;
        // Where its archived form lies in the payload.
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    struct Contents
    {
        QList<Item> records;
        QByteArray payload;
        // Records left out: another kind than the file's, a value of the wrong type, no unique id.
        int skipped = 0;
    };

    // Reads the records of `className` kept at `path`; a missing file holds none. A damaged,
    // foreign or newer file is an error. Records left out are logged, one line each.
    static Expected<Contents> read(const QString &path, const QString &className);
    // Writes the records atomically, replacing the file as a whole.
    static Status write(const QString &path, const QList<QCMKRecordPtr> &records);
    // The same from the records' archived forms, so that a store writing one changed record
    // among many does not encode the others again; `written` receives the payload written.
    static Status writeEncoded(const QString &path, const QList<QByteArrayView> &encodedRecords,
                               QByteArray *written = nullptr);
    static QByteArray encode(const QCMKRecord &record);
};
