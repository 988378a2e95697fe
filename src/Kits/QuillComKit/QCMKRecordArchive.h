#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Expected.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <memory>

// The file of one record kind: an archive ("QCMKRecords") of the kind's records, and beside it a
// journal ("<file>.journal") of the records stored and removed since the file was written.
//
// Version 3 (written now): a number telling which journal extends the file, a table of texts
// (keys, persons, class names), the count, then each record compactly: what the store indexes it
// by, then its dictionary, texts found in the table standing as their numbers there. Records
// decode their dictionaries only when first used. Versions 1 (QCMKRecord::encodeWithCoder forms)
// and 2 (indexed forms) are still read.
//
// The journal: a header naming the file's number, then changes, each with its size and checksum,
// appended as records are stored and removed, so that storing one record does not write the whole
// kind. Changes cut short by a crash are left out when read; a journal of another file than the
// one beside it (left over from a write interrupted before the journal was removed) is ignored.
class QCMKRecordArchive
{
public:
    // The persons of a record: most have one or two.
    using People = QVarLengthArray<QString, 2>;
    // What the store indexes a record by.
    struct IndexValues
    {
        QString uniqueId;
        qint64 date = 0; // milliseconds; the lowest value when the record has no main date
        bool incoming = true;
        People people; // without repeats
    };
    static IndexValues indexValues(const QCMKRecord &record);

    // Texts that records of a version 3 file refer to by number. Only ever added to, so that
    // records not yet decoded keep reading theirs while later writes add more.
    struct StringTable
    {
        QList<QString> texts;

        quint32 add(const QString &text);
        qint64 find(const QString &text) const;

    private:
        // The numbers of the texts, made when first looked up: reading needs none.
        mutable QHash<QString, quint32> m_numbers;
        mutable qsizetype m_numbered = 0;
    };

    struct Item
    {
        // Null for the records of a version 3 file: makeRecord makes them when they are needed.
        QCMKRecordPtr record;
        IndexValues index;
        // Where the record lies in the file's bytes (-1: of no use to a writer).
        qsizetype offset = -1;
        qsizetype size = 0;
        bool removed = false; // in a journal: the record of index.uniqueId was removed
    };
    struct Contents
    {
        QList<Item> records;
        std::shared_ptr<const QByteArray> bytes; // the offsets of the records are in these
        std::shared_ptr<StringTable> strings;    // version 3 only
        quint64 generation = 0;                  // version 3 only: the number a journal names
        // Records left out: another kind than the file's, a value of the wrong type, no unique id.
        int skipped = 0;
    };

    // Reads the records of `className` kept at `path`; a missing file holds none. A damaged,
    // foreign or newer file is an error. Records left out are logged, one line each.
    static Expected<Contents> read(const QString &path, const QString &className);
    // A record of a version 3 file, lying at `offset` in the bytes read or written, decoding the
    // rest of itself when first used.
    static QCMKRecordPtr makeRecord(const QString &className, const QString &uniqueId,
                                    const std::shared_ptr<const QByteArray> &bytes,
                                    const std::shared_ptr<StringTable> &strings, qsizetype offset, qsizetype size);
    // Writes the records atomically, replacing the file as a whole (and forgetting its journal).
    static Status write(const QString &path, const QList<QCMKRecordPtr> &records);

    // For a store writing a kind whole: a record as a version 3 file holds it, adding the texts
    // it refers to to `strings`; then the file, from encoded records (some kept from the bytes
    // read or written before), under a new generation. `written` receives the bytes the
    // records' offsets are in, the first record at `firstRecordOffset`.
    static QByteArray encode(const QCMKRecord &record, StringTable &strings);
    struct Written
    {
        quint64 generation = 0;
        std::shared_ptr<const QByteArray> bytes;
        qsizetype firstRecordOffset = 0;
    };
    static Expected<Written> writeEncoded(const QString &path, const StringTable &strings,
                                          const QList<QByteArrayView> &encodedRecords);

    static QString journalPath(const QString &path) { return path + QStringLiteral(".journal"); }
    struct Journal
    {
        QList<Item> changes; // in the order they were made
        qint64 size = 0;     // bytes of whole changes; 0: no journal of this file
        bool cutShort = false; // bytes after the last whole change
    };
    // The changes of the journal at `path` extending the file of `generation`; none when there is
    // no journal or it extends another file. A journal that is not one is an error.
    static Expected<Journal> readJournal(const QString &path, const QString &className, quint64 generation);
    // A change to append: the record stored, or removed.
    static QByteArray journalStore(const QCMKRecord &record);
    static QByteArray journalRemoval(const QString &uniqueId);
    // Appends changes to the journal holding `journalSize` bytes of the file of `generation`
    // (0: none yet, made anew) and waits until they are on the disk; answers the journal's size.
    static Expected<qint64> appendToJournal(const QString &path, quint64 generation, qint64 journalSize,
                                            const QList<QByteArray> &changes);
};
