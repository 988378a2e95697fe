#include "Plugins/AddressBook/Controllers/ContactSearchTexts.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Plugins/AddressBook/Controllers/ContactSearch.h"
#include "Platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QThread>

#include <lz4.h>
#include <lz4hc.h>

#include <bit>

namespace {

// Small enough for a walk's unpacked block to cost little, large enough to pack as well as larger.
constexpr qsizetype BlockSize = 1 << 18;

size_t slotHash(const QCKPerson *person, size_t mask)
{
    // Persons lie a few hundred bytes apart: the bits above the alignment, well spread.
    return size_t((quintptr(person) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

std::vector<ContactSearchTexts *> &liveTexts()
{
    static std::vector<ContactSearchTexts *> live; // main thread only
    return live;
}

} // namespace

ContactSearchTexts::ContactSearchTexts()
{
    liveTexts().push_back(this);
}

ContactSearchTexts::~ContactSearchTexts()
{
    stopPreparation();
    std::erase(liveTexts(), this);
}

void ContactSearchTexts::stopEveryPreparation()
{
    for (ContactSearchTexts *texts : liveTexts())
        texts->stopPreparation();
}

void ContactSearchTexts::prepareInBackground(const QList<QCKPersonPtr> &persons)
{
    stopPreparation();
    if (qsizetype(m_entries.size()) > 2 * persons.size() + 1024)
        clear(); // mostly persons gone
    // Room for every person at once: grown by doubling, up to half of it would stay unused.
    m_entries.reserve(std::max(m_entries.size(), size_t(persons.size())));
    if (!QCoreApplication::instance())
        return;
    // No thread outlives the application: what it reads is torn down after.
    static const bool stoppedAtTheEnd = (qAddPostRoutine(stopEveryPreparation), true);
    Q_UNUSED(stoppedAtTheEnd);
    m_stop = false;
    m_preparation.reset(QThread::create([this, list = persons]() mutable {
        m_packThoroughly = true;
        const quint32 generation = generationOf(QCKRecord::latestChangeStamp());
        bool stopped = false;
        for (const QCKPersonPtr &person : std::as_const(list)) {
            if ((stopped = m_stop.load(std::memory_order_relaxed)))
                break;
            entryFor(*person, generation);
        }
        list.clear(); // persons deleted meanwhile go now rather than with the thread object
        if (!stopped)
            packOpenBlock(); // the book's last texts are held as the others
        m_packThoroughly = false;
        // What making the texts, and the start before them, freed would stay with the process;
        // not while a search waits for this thread. On the window's thread: the hand-back locks
        // every heap, which this thread, at the lowest priority, could hold for long on a busy core.
        if (!stopped)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &MemoryRelease::handBackFreeMemory, Qt::QueuedConnection);
    }));
    m_preparation->start(QThread::IdlePriority);
}

void ContactSearchTexts::waitForPreparation()
{
    if (m_preparation) {
        m_preparation->wait();
        m_preparation.reset();
    }
}

void ContactSearchTexts::stopPreparation()
{
    // What is left is made when needed, rather than waited for at the thread's priority.
    m_stop = true;
    waitForPreparation();
}

void ContactSearchTexts::clear()
{
    m_blocks.clear();
    m_wasted = 0;
    m_entries = {};
    m_index = {};
}

qsizetype ContactSearchTexts::byteSize() const
{
    qsizetype size = qsizetype(m_entries.capacity() * sizeof(Entry) + m_index.capacity() * sizeof(qint32));
    for (const Block &block : m_blocks)
        size += block.size;
    return size;
}

qsizetype ContactSearchTexts::findSlot(const QCKPerson *person) const
{
    const size_t mask = m_index.size() - 1;
    for (size_t slot = slotHash(person, mask);; slot = (slot + 1) & mask) {
        const qint32 entry = m_index[slot];
        if (entry < 0 || m_entries[size_t(entry)].person == person)
            return qsizetype(slot);
    }
}

void ContactSearchTexts::growIndex()
{
    // At most half full.
    const size_t size = std::bit_ceil(std::max<size_t>(1024, 2 * (m_entries.size() + 1)));
    if (size <= m_index.size())
        return;
    m_index.assign(size, -1);
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index[size_t(findSlot(m_entries[i].person))] = qint32(i);
}

void ContactSearchTexts::place(Entry &entry, QByteArrayView text)
{
    if (m_blocks.empty() || m_blocks.back().packed || m_blocks.back().size - m_blocks.back().used < text.size()) {
        packOpenBlock();
        const qsizetype size = std::max(BlockSize, text.size());
        m_blocks.push_back(Block{std::make_unique_for_overwrite<char[]>(size_t(size)), size, 0, ++m_blockIds, false});
    }
    Block &block = m_blocks.back();
    std::copy(text.begin(), text.end(), block.bytes.get() + block.used);
    entry.block = qint32(m_blocks.size() - 1);
    entry.offset = qint32(block.used);
    entry.length = quint32(text.size());
    block.used += text.size();
}

void ContactSearchTexts::packOpenBlock()
{
    if (m_blocks.empty() || m_blocks.back().packed || m_blocks.back().used == 0)
        return;
    Block &block = m_blocks.back();
    const int bound = LZ4_compressBound(int(block.used));
    const std::unique_ptr<char[]> packed = std::make_unique_for_overwrite<char[]>(size_t(bound));
    // Away from the window, the slower packing: a fifth smaller, a few milliseconds a block rather
    // than a fraction of one; unpacked as fast.
    constexpr int ThoroughLevel = 4;
    const int size = m_packThoroughly ? LZ4_compress_HC(block.bytes.get(), packed.get(), int(block.used), bound, ThoroughLevel)
                                      : LZ4_compress_default(block.bytes.get(), packed.get(), int(block.used), bound);
    if (size <= 0)
        return; // kept unpacked, read as an open block
    block.bytes = std::make_unique_for_overwrite<char[]>(size_t(size));
    std::copy_n(packed.get(), size, block.bytes.get());
    block.size = size;
    block.packed = true;
}

void ContactSearchTexts::unpack(const Block &block, char *to)
{
    const int unpacked = LZ4_decompress_safe(block.bytes.get(), to, int(block.size), int(block.used));
    Q_ASSERT(unpacked == block.used);
    Q_UNUSED(unpacked);
}

const char *ContactSearchTexts::textOf(const Entry &entry, Walk &walk) const
{
    const Block &block = m_blocks[size_t(entry.block)];
    if (!block.packed)
        return block.bytes.get() + entry.offset;
    if (walk.unpackedBlock != block.id) {
        if (walk.unpackedSize < block.used) {
            walk.unpacked = std::make_unique_for_overwrite<char[]>(size_t(block.used));
            walk.unpackedSize = block.used;
        }
        unpack(block, walk.unpacked.get());
        walk.unpackedBlock = block.id;
    }
    return walk.unpacked.get() + entry.offset;
}

void ContactSearchTexts::makeText(Entry &entry, const QCKPerson &person)
{
    m_made.resize(0);
    entry.stamp = person.appendFlatStringRepresentation(&m_made);
    entry.validUtf16 = QStringView(m_made).isValidUtf16();
    m_madeUtf8 = entry.validUtf16 ? m_made.toUtf8() : QByteArray();
    place(entry, m_madeUtf8);
}

quint32 ContactSearchTexts::generationOf(quint64 latest)
{
    if (latest != m_generationStamp) {
        m_generationStamp = latest;
        if (++m_generation == 0) {
            // Counted in 32 bits: at the wrap every entry is looked at again.
            for (Entry &entry : m_entries)
                entry.verifiedIn = 0;
            m_generation = 1;
        }
    }
    return m_generation;
}

qsizetype ContactSearchTexts::entryFor(const QCKPerson &person, quint32 generation)
{
    if (2 * (m_entries.size() + 1) > m_index.size())
        growIndex();
    const qsizetype slot = findSlot(&person);
    const qint32 found = m_index[size_t(slot)];
    if (found >= 0) {
        Entry &entry = m_entries[size_t(found)];
        if (entry.verifiedIn != generation) {
            // Some record changed since: this person's text is made again if it was it.
            if (person.changeStamp() != entry.stamp) {
                m_wasted += entry.length;
                makeText(entry, person);
            }
            entry.verifiedIn = generation;
        }
        return found;
    }
    Entry entry{&person, 0, generation, 0, 0, 0, false};
    makeText(entry, person);
    m_entries.push_back(entry);
    m_index[size_t(slot)] = qint32(m_entries.size() - 1);
    return qsizetype(m_entries.size()) - 1;
}

void ContactSearchTexts::compactWhenWasteful()
{
    qsizetype used = 0;
    for (const Block &block : m_blocks)
        used += block.used;
    if (m_wasted < 1024 * 1024 || 2 * m_wasted < used)
        return;
    const std::vector<Block> blocks = std::move(m_blocks);
    m_blocks.clear();
    std::vector<qint32> from(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        from[i] = m_entries[i].block;
    // One old block unpacked at a time.
    std::unique_ptr<char[]> unpacked;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const char *bytes = blocks[b].bytes.get();
        if (blocks[b].packed) {
            unpacked = std::make_unique_for_overwrite<char[]>(size_t(blocks[b].used));
            unpack(blocks[b], unpacked.get());
            bytes = unpacked.get();
        }
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (from[i] == qint32(b))
                place(m_entries[i], QByteArrayView(bytes + m_entries[i].offset, m_entries[i].length));
        }
    }
    packOpenBlock();
    m_wasted = 0;
}

bool ContactSearchTexts::placeCandidates(Walk &walk, quint32 generation, const std::function<bool()> &keepGoing)
{
    const qsizetype count = walk.candidates.size();
    walk.blockOf.resize(size_t(count));
    while (walk.placed < count) {
        const qsizetype i = walk.placed++;
        walk.blockOf[size_t(i)] = m_entries[size_t(entryFor(*walk.candidates.at(i), generation))].block;
        if ((i & 1023) == 1023 && walk.placed < count && !keepGoing())
            return false;
    }
    // By block, in their order within each; the blocks as they were when each was placed.
    std::vector<qsizetype> starts(size_t(*std::max_element(walk.blockOf.begin(), walk.blockOf.end())) + 2, 0);
    for (const qint32 block : walk.blockOf)
        ++starts[size_t(block) + 1];
    for (size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    walk.order.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        walk.order[size_t(starts[size_t(walk.blockOf[size_t(i)])]++)] = i;
    walk.blockOf = {};
    return true;
}

bool ContactSearchTexts::advance(Walk &walk, const ContactSearch &search, const std::function<bool()> &keepGoing)
{
    if (search.wordCount() == 0) {
        walk.everyOne = true;
        return true;
    }
    // Anything may have changed since the walk last stopped, the texts too: each candidate's
    // text is read as it is when the walk comes to it, wherever it lies then.
    stopPreparation();
    compactWhenWasteful();
    // Persons are read only for the answer, and not at all when every one matches.
    const quint32 generation = generationOf(QCKRecord::latestChangeStamp());
    const qsizetype count = walk.candidates.size();
    if (walk.order.empty() && count > 0 && !placeCandidates(walk, generation, keepGoing))
        return false;
    while (walk.next < count) {
        const qsizetype i = walk.order[size_t(walk.next++)];
        const Entry &entry = m_entries[size_t(entryFor(*walk.candidates.at(i), generation))];
        if (entry.validUtf16 && search.matchesUtf8(QByteArrayView(textOf(entry, walk), entry.length)))
            walk.found.push_back(i);
        if ((walk.next & 1023) == 0 && walk.next < count && !keepGoing())
            return false;
    }
    std::sort(walk.found.begin(), walk.found.end());
    walk.order = {};
    walk.unpacked.reset();
    walk.unpackedBlock = 0;
    walk.unpackedSize = 0;
    return true;
}

QList<QCKPersonPtr> ContactSearchTexts::found(const Walk &walk)
{
    if (walk.everyOne || qsizetype(walk.found.size()) == walk.candidates.size())
        return walk.candidates;
    QList<QCKPersonPtr> persons;
    persons.reserve(qsizetype(walk.found.size()));
    for (const qsizetype i : walk.found)
        persons.append(walk.candidates.at(i));
    return persons;
}
