#include "Kits/QuillContactKit/QCKRecordIndex.h"

#include "Kits/QuillContactKit/QCKRecord.h"
#include "Kits/QuillContactKit/QCKRecordArena.h"

#include <QHash>

#include <bit>

namespace {

constexpr size_t FewestSlots = 16;

// At most four slots in five taken: probes stay short (hashes are compared before ids), and the
// table of a large book stays small.
size_t slotsFor(size_t count)
{
    return std::bit_ceil(std::max(FewestSlots, count + count / 4 + 1));
}

} // namespace

size_t QCKRecordIndex::hashOf(QStringView uniqueId)
{
    return qHash(uniqueId, size_t(0));
}

QStringView QCKRecordIndex::idOf(const QCKRecord *record)
{
    return record->m_uniqueId;
}

void QCKRecordIndex::reserve(qsizetype count)
{
    const size_t wanted = slotsFor(size_t(count));
    if (wanted > m_slots.size())
        rehash(wanted);
}

void QCKRecordIndex::clear()
{
    std::vector<Slot>().swap(m_slots);
    m_size = 0;
}

size_t QCKRecordIndex::slotOf(QStringView uniqueId, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (!slot.record || (slot.hash == hash && idOf(slot.record) == uniqueId))
            return i;
    }
}

QCKRecord *QCKRecordIndex::find(QStringView uniqueId) const
{
    if (m_size == 0)
        return nullptr;
    return m_slots[slotOf(uniqueId, hashOf(uniqueId))].record;
}

void QCKRecordIndex::insert(QCKRecord *record)
{
    if (slotsFor(size_t(m_size) + 1) > m_slots.size())
        rehash(slotsFor(size_t(m_size) + 1));
    place(record, hashOf(idOf(record)));
}

void QCKRecordIndex::fetch(size_t hash) const
{
    __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)], 1);
}

void QCKRecordIndex::place(QCKRecord *record, size_t hash)
{
    // The record's id is read only when a slot holds the same hash: reading it for each record of
    // a whole book would fetch every record from memory once more.
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].record && !(m_slots[i].hash == hash && idOf(m_slots[i].record) == idOf(record)))
        i = (i + 1) & mask;
    Slot &slot = m_slots[i];
    if (!slot.record)
        ++m_size;
    slot = Slot{hash, record};
}

bool QCKRecordIndex::remove(QStringView uniqueId)
{
    if (m_size == 0)
        return false;
    const size_t mask = m_slots.size() - 1;
    size_t hole = slotOf(uniqueId, hashOf(uniqueId));
    if (!m_slots[hole].record)
        return false;
    // Moves back the records after the hole that would otherwise no longer be found.
    for (size_t i = (hole + 1) & mask; m_slots[i].record; i = (i + 1) & mask) {
        const size_t home = m_slots[i].hash & mask;
        const bool reachable = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!reachable) {
            m_slots[hole] = m_slots[i];
            hole = i;
        }
    }
    m_slots[hole] = Slot{};
    --m_size;
    return true;
}

void QCKRecordIndex::rehash(size_t size)
{
    std::vector<Slot> old;
    old.reserve(size);
    QCKRecordArena::prefault(old.data(), size * sizeof(Slot));
    old.resize(size);
    old.swap(m_slots);
    const size_t mask = size - 1;
    for (const Slot &slot : old) {
        if (!slot.record)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].record)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}
