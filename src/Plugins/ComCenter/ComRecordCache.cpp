/*
 * Remembers the folded search text and the duration of records, so that repeated searches and sums
 * need not derive them again while a record's revision stands. The table m_slots maps a record's
 * address to an index in m_entries, and the texts lie in m_blocks, which entries merely view.
 * Lookups go through entry(), which adds or renews an entry; text() and duration() then fill in
 * what it lacks. Adding may move m_entries, so an Entry reference must not be held across another
 * entry() or reserve(). Replaced texts stay in their blocks until prune() rebuilds the storage.
 */
#include "Plugins/ComCenter/ComRecordCache.h"

#include "QuillComKit/Classes/QCMKRecord.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Texts of many records share blocks of this many code units; a longer text has its own.
constexpr qsizetype BlockSize = 64 * 1024;

// Folds `size` code units of `from` into `to` (the same length: simple folding keeps each code
// point in its plane).
void foldInto(const char16_t *from, qsizetype size, char16_t *to)
{
    // Most texts are ASCII: two passes without branches, which the compiler vectorises.
    char16_t high = 0;
    // The OR of all units stays below 0x80 only if each one is ASCII.
    for (qsizetype i = 0; i < size; ++i)
        high |= from[i];
    if (high < 0x80) {
        // One unsigned comparison tests both ends of A to Z: "Q" gives 16 and gains 32, while "1"
        // lies below "A", wraps to a huge number and stays.
        for (qsizetype i = 0; i < size; ++i)
            to[i] = char16_t(from[i] + (unsigned(from[i] - u'A') < 26u ? u'a' - u'A' : 0));
        return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = from[i];
        if (c < 0x80) {
            to[i] = char16_t(c + (unsigned(c - u'A') < 26u ? u'a' - u'A' : 0));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(from[i + 1])) {
            // Both halves are read before either is written, as `to` may be `from` itself.
            const char32_t point = QChar::toCaseFolded(QChar::surrogateToUcs4(c, from[i + 1]));
            to[i] = QChar::highSurrogate(point);
            to[++i] = QChar::lowSurrogate(point);
        } else {
            to[i] = QChar(c).toCaseFolded().unicode();
        }
    }
}

size_t slotHash(const QCMKRecord *record)
{
    // The low address bits hardly vary because of alignment, so they are dropped before the
    // multiplication spreads the rest.
    return size_t((quintptr(record) >> 4) * 0x9E3779B97F4A7C15ull);
}

} // namespace

ComRecordCache::Entry::Entry(const QCMKRecordPtr &of)
    : record(of)
    , revision(of->revision())
{
}

ComRecordCache::ComRecordCache() = default;
ComRecordCache::~ComRecordCache() = default;

QString ComRecordCache::folded(QString text)
{
    // In place: the searchable texts are made for this alone.
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    foldInto(units, text.size(), units);
    return text;
}

qsizetype ComRecordCache::slotOf(const QCMKRecord *record) const
{
    const size_t mask = m_slots.size() - 1;
    // Linear probing ends at the record's slot or at the free one where it belongs. The mask needs
    // a power-of-two table, and the loop needs a free slot to stop; reserve() sees to both.
    for (size_t at = slotHash(record) >> 16 & mask;; at = (at + 1) & mask) {
        if (m_slots[at].record == record || !m_slots[at].record)
            return qsizetype(at);
    }
}

void ComRecordCache::rehash(qsizetype slotCount)
{
    // Keyed by the address each entry was made for: a gone record's stays until prune.
    const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size_t(slotCount)));
    for (const Slot &slot : old) {
        if (slot.record)
            m_slots[size_t(slotOf(slot.record))] = slot;
    }
}

void ComRecordCache::reserve(qsizetype count)
{
    m_entries.reserve(size_t(count));
    // At least twice as many slots as entries: 5 gives 16, and 100 gives 256. The table only grows
    // here.
    const qsizetype wanted = qsizetype(std::bit_ceil(size_t(std::max<qsizetype>(count, 8)) * 2));
    if (wanted > qsizetype(m_slots.size()))
        rehash(wanted);
}

ComRecordCache::Entry &ComRecordCache::entry(const QCMKRecordPtr &record)
{
    // Room is made before the slot is looked up, because a rehash replaces the slots.
    if (2 * (m_entries.size() + 1) > m_slots.size())
        reserve(qsizetype(m_entries.size()) + 1);
    Slot &slot = m_slots[size_t(slotOf(record.get()))];
    if (!slot.record) {
        slot = Slot{record.get(), qsizetype(m_entries.size())};
        m_entries.push_back(Entry(record));
        return m_entries.back();
    }
    Entry &found = m_entries[size_t(slot.index)];
    // Another record at a freed address has another owner; a changed record a new revision.
    const bool sameRecord = !found.record.owner_before(record) && !record.owner_before(found.record);
    if (!sameRecord || found.revision != record->revision()) {
        // One text cannot be freed out of a shared block, so its size moves from the live count to
        // the wasted one.
        m_textSize -= found.text.size();
        m_wasted += found.text.size();
        found = Entry(record);
    }
    return found;
}

QStringView ComRecordCache::keep(QStringView text, bool fold)
{
    const qsizetype size = text.size();
    if (size == 0)
        return u"";
    char16_t *to = nullptr;
    if (size > BlockSize / 4) {
        // Its own block, placed before the current one.
        auto own = std::make_unique<char16_t[]>(size_t(size));
        to = own.get();
        // The last block is the one being filled, so it must stay last. If there was none,
        // m_blockFree is 0 and the next short text opens a new block.
        m_blocks.insert(m_blocks.empty() ? m_blocks.end() : m_blocks.end() - 1, std::move(own));
    } else {
        if (m_blockFree < size) {
            m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(BlockSize)));
            m_blockFree = BlockSize;
        }
        to = m_blocks.back().get() + (BlockSize - m_blockFree);
        m_blockFree -= size;
    }
    if (fold)
        foldInto(text.utf16(), size, to);
    else
        std::copy_n(text.utf16(), size, to);
    m_textSize += size;
    return QStringView(to, size);
}

QStringView ComRecordCache::text(Entry &entry, const QCMKRecord &record, const QStringList &keys)
{
    if (!entry.hasText) {
        // Resizing to 0 lets the scratch buffer be reused from record to record.
        m_scratch.resize(0);
        record.appendFlatStringRepresentation(m_scratch, keys);
        entry.text = keep(m_scratch, true);
        entry.hasText = true;
    }
    return entry.text;
}

QStringView ComRecordCache::searchText(const QCMKRecordPtr &record)
{
    Entry &cached = entry(record);
    return cached.hasText ? cached.text : text(cached, *record, QCMKRecord::flatStringKeys());
}

quint32 ComRecordCache::duration(const QCMKRecordPtr &record)
{
    Entry &cached = entry(record);
    if (!cached.hasDuration) {
        cached.duration = quint32(record->valueForProperty(kQCMKDurationProperty).toLongLong());
        cached.hasDuration = true;
    }
    return cached.duration;
}

quint32 ComRecordCache::sumDurations(const QList<QCMKRecordPtr> &records)
{
    quint32 total = 0;
    for (const QCMKRecordPtr &record : records)
        total += duration(record);
    return total;
}

QList<QCMKRecordPtr> ComRecordCache::search(const QList<QCMKRecordPtr> &source, const QString &text)
{
    // The needle is folded like the cached texts, so a plain comparison ignores case.
    const QString needle = folded(text);
    const QCMKRecord::LocalTimeScope localTimes; // for the texts made now
    const QStringList keys = QCMKRecord::flatStringKeys();
    reserve(std::max(size(), source.size())); // most are the records held already
    QList<QCMKRecordPtr> matches;
    for (const QCMKRecordPtr &record : source) {
        Entry &cached = entry(record);
        if ((cached.hasText ? cached.text : this->text(cached, *record, keys)).contains(needle))
            matches.append(record);
    }
    return matches;
}

void ComRecordCache::prune(qsizetype kept)
{
    // With 500 records kept, a rebuild for this reason needs more than 2024 entries.
    const bool manyGone = size() > 2 * kept + 1024;
    const bool muchWasted = m_wasted > std::max<qsizetype>(m_textSize, BlockSize);
    if (!manyGone && !muchWasted)
        return;
    std::vector<Entry> entries = std::move(m_entries);
    // The old blocks must outlive the loop, since the old entries still view them. Views handed
    // out earlier by searchText end with this call.
    std::vector<std::unique_ptr<char16_t[]>> blocks = std::move(m_blocks);
    m_entries.clear();
    m_blocks.clear();
    m_blockFree = 0;
    m_textSize = 0;
    m_wasted = 0;
    m_slots.clear();
    reserve(qsizetype(entries.size()));
    for (Entry &old : entries) {
        const std::shared_ptr<const QCMKRecord> record = old.record.lock();
        // Only entries whose record no longer exists are dropped; `kept` merely decides whether to
        // rebuild.
        if (!record)
            continue;
        // The text is already folded, so it is copied as it is.
        if (old.hasText)
            old.text = keep(old.text, false);
        m_slots[size_t(slotOf(record.get()))] = Slot{record.get(), qsizetype(m_entries.size())};
        m_entries.push_back(std::move(old));
    }
}
