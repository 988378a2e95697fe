#pragma once

#include "Contracts/ContractTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

// What the result list reads of every record again and again: its duration and its searchable
// text. Each is read once per record and change (the record's revision), so that a keystroke or
// a count line neither decodes records the store keeps archived nor flattens them again. An
// entry holds its record weakly and goes when the record is gone.
class ComRecordCache
{
public:
    // The searchable text folded for a search ignoring case.
    QStringView searchText(const QCMKRecordPtr &record);
    quint32 duration(const QCMKRecordPtr &record);
    // The durations summed in unsigned 32-bit arithmetic (wrapping past 2^32 seconds).
    quint32 sumDurations(const QList<QCMKRecordPtr> &records);
    // The records of `source` whose searchable text holds `text`, case aside, in their order.
    QList<QCMKRecordPtr> search(const QList<QCMKRecordPtr> &source, const QString &text);

    // Forgets the entries of records that are gone once they outnumber `kept` (the records
    // shown) by far.
    void prune(qsizetype kept);
    qsizetype size() const { return m_entries.size(); }

    // Folded per code point, as a search ignoring case compares.
    static QString folded(QString text);

private:
    struct Entry
    {
        std::weak_ptr<const QCMKRecord> record;
        quint64 revision = 0;
        bool hasDuration = false;
        bool hasText = false;
        quint32 duration = 0;
        QString text;
    };
    Entry &entry(const QCMKRecordPtr &record);

    QHash<const QCMKRecord *, Entry> m_entries;
};
