#pragma once

#include <QString>
#include <QStringView>

#include <vector>

class QCKRecord;

// The records of a store by unique id: one flat table, probed linearly, pointing at records that
// the store's lists own. The keys are the records' own ids, so the table holds no strings and a
// whole book goes in without an allocation per record.
class QCKRecordIndex
{
public:
    // Room for `count` records without growing.
    void reserve(qsizetype count);
    void clear();
    qsizetype size() const { return m_size; }

    QCKRecord *find(QStringView uniqueId) const;
    bool contains(QStringView uniqueId) const { return find(uniqueId) != nullptr; }
    // Takes the place of any record with the same id.
    void insert(QCKRecord *record);
    // False when no record has that id.
    bool remove(QStringView uniqueId);

private:
    struct Slot
    {
        size_t hash = 0;
        QCKRecord *record = nullptr; // null: free
    };

    static size_t hashOf(QStringView uniqueId);
    static QStringView idOf(const QCKRecord *record);
    size_t slotOf(QStringView uniqueId, size_t hash) const; // where it is, or the free slot for it
    void rehash(size_t size);

    std::vector<Slot> m_slots; // a power of two, with free slots
    qsizetype m_size = 0;
};
