#pragma once

#include <QList>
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
    // The same for every record of `records`, whose ids hash to `hashes` (hashOf): the table of a
    // large book is reached at random, so the slot of each is fetched from memory while those
    // before it are placed.
    template <typename Pointer>
    void insertAll(const QList<Pointer> &records, const std::vector<size_t> &hashes)
    {
        Q_ASSERT(hashes.size() == size_t(records.size()));
        reserve(m_size + records.size());
        constexpr size_t Ahead = 8;
        for (size_t i = 0; i < hashes.size(); ++i) {
            if (i + Ahead < hashes.size())
                fetch(hashes[i + Ahead]);
            place(records[qsizetype(i)].get(), hashes[i]);
        }
    }
    // The hash an id is filed under.
    static size_t hashOf(QStringView uniqueId);
    // False when no record has that id.
    bool remove(QStringView uniqueId);

private:
    struct Slot
    {
        size_t hash = 0;
        QCKRecord *record = nullptr; // null: free
    };

    void fetch(size_t hash) const;
    // Files the record under its hash, with room for it.
    void place(QCKRecord *record, size_t hash);
    static QStringView idOf(const QCKRecord *record);
    size_t slotOf(QStringView uniqueId, size_t hash) const; // where it is, or the free slot for it
    void rehash(size_t size);

    std::vector<Slot> m_slots; // a power of two, with free slots
    qsizetype m_size = 0;
};
