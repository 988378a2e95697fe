#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Expected.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The file of one record kind: an archive ("QCMKRecords") holding the count, then each record.
// Version 2 puts before each record's archived form (QCMKRecord::encodeWithCoder) what the store
// indexes it by, so that a read makes records that decode the rest only when first used.
// Version 1 files (the archived forms alone) are still read.
class QCMKRecordArchive
{
public:
    // Records follow the count in a payload.
    static constexpr qsizetype FirstRecordOffset = sizeof(quint32);

    // What the store indexes a record by.
    struct IndexValues
    {
        QString uniqueId;
        qint64 date = 0; // milliseconds; the lowest value when the record has no main date
        bool incoming = true;
        QStringList people; // without repeats
    };
    static IndexValues indexValues(const QCMKRecord &record);

    struct Item
    {
        QCMKRecordPtr record;
        IndexValues index;
        // Where the record lies in the payload.
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    struct Contents
    {
        QList<Item> records;
        std::shared_ptr<const QByteArray> payload;
        // Records left out: another kind than the file's, a value of the wrong type, no unique id.
        int skipped = 0;
    };

    // Reads the records of `className` kept at `path`; a missing file holds none. A damaged,
    // foreign or newer file is an error. Records left out are logged, one line each.
    static Expected<Contents> read(const QString &path, const QString &className);
    // Writes the records atomically, replacing the file as a whole.
    static Status write(const QString &path, const QList<QCMKRecordPtr> &records);
    // The same from the records' encoded forms, so that a store writing one changed record
    // among many does not encode the others again; `written` receives the payload written.
    static Status writeEncoded(const QString &path, const QList<QByteArrayView> &encodedRecords,
                               QByteArray *written = nullptr);
    // A record as the file holds it.
    static QByteArray encode(const QCMKRecord &record);
};
