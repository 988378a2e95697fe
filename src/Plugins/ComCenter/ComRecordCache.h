#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

// What the result list reads of every record again and again: its duration and its searchable
// text. Each is read once per record and change (the record's revision), so that a keystroke or
// a count line neither decodes records the store keeps archived nor flattens them again. An
// entry holds its record weakly and goes when the record is gone.
//
// The entries lie in one array found through a table of record addresses, and their texts in
// large shared blocks: a first search over a new answer makes a few allocations, not a few per
// record.
class ComRecordCache
{
public:
    ComRecordCache();
    ~ComRecordCache();
    ComRecordCache(const ComRecordCache &) = delete;
    ComRecordCache &operator=(const ComRecordCache &) = delete;

    // The searchable text folded for a search ignoring case; valid until the record changes or
    // the cache is pruned.
    QStringView searchText(const QCMKRecordPtr &record);
    quint32 duration(const QCMKRecordPtr &record);
    // The durations summed in unsigned 32-bit arithmetic (wrapping past 2^32 seconds).
    quint32 sumDurations(const QList<QCMKRecordPtr> &records);
    // The records of `source` whose searchable text holds `text`, case aside, in their order.
    QList<QCMKRecordPtr> search(const QList<QCMKRecordPtr> &source, const QString &text);

    // Forgets the entries of records that are gone once they outnumber `kept` (the records
    // shown) by far, and the texts of changed records once they fill more than the rest.
    void prune(qsizetype kept);
    qsizetype size() const { return qsizetype(m_entries.size()); }

    // Folded per code point, as a search ignoring case compares.
    static QString folded(QString text);

private:
    struct Entry
    {
        explicit Entry(const QCMKRecordPtr &of);

        std::weak_ptr<const QCMKRecord> record;
        quint64 revision = 0;
        QStringView text;
        quint32 duration = 0;
        bool hasDuration = false;
        bool hasText = false;
    };
    struct Slot
    {
        const QCMKRecord *record = nullptr;
        qsizetype index = 0;
    };

    Entry &entry(const QCMKRecordPtr &record);
    QStringView text(Entry &entry, const QCMKRecord &record, const QStringList &keys);
    // Room for `count` entries without growing the table of addresses.
    void reserve(qsizetype count);
    void rehash(qsizetype slotCount);
    qsizetype slotOf(const QCMKRecord *record) const;
    // `text` copied into the blocks, folded or as it is.
    QStringView keep(QStringView text, bool fold);

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots; // open addressing, a power of two at most half full
    std::vector<std::unique_ptr<char16_t[]>> m_blocks; // the current one last
    qsizetype m_blockFree = 0;
    qsizetype m_textSize = 0; // in the entries' texts
    qsizetype m_wasted = 0; // in texts replaced since
    QString m_scratch;
};
