#include "Plugins/AddressBook/Controllers/ContactSearchTexts.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Plugins/AddressBook/Controllers/ContactSearch.h"
#include "Platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QThread>

#include <bit>

namespace {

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
        const quint64 latest = QCKRecord::latestChangeStamp();
        bool stopped = false;
        for (const QCKPersonPtr &person : std::as_const(list)) {
            if ((stopped = m_stop.load(std::memory_order_relaxed)))
                break;
            entryFor(*person, latest);
        }
        list.clear(); // persons deleted meanwhile go now rather than with the thread object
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

const char *ContactSearchTexts::place(QByteArrayView text)
{
    constexpr qsizetype BlockSize = 1 << 21;
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < text.size()) {
        const qsizetype size = std::max(BlockSize, text.size());
        m_blocks.push_back(Block{std::make_unique_for_overwrite<char[]>(size_t(size)), size, 0});
    }
    Block &block = m_blocks.back();
    char *at = block.bytes.get() + block.used;
    std::copy(text.begin(), text.end(), at);
    block.used += text.size();
    return at;
}

void ContactSearchTexts::makeText(Entry &entry, const QCKPerson &person)
{
    m_made.resize(0);
    entry.stamp = person.appendFlatStringRepresentation(&m_made);
    entry.validUtf16 = QStringView(m_made).isValidUtf16();
    m_madeUtf8 = entry.validUtf16 ? m_made.toUtf8() : QByteArray();
    entry.text = place(m_madeUtf8);
    entry.length = qint32(m_madeUtf8.size());
}

qsizetype ContactSearchTexts::entryFor(const QCKPerson &person, quint64 latest)
{
    if (2 * (m_entries.size() + 1) > m_index.size())
        growIndex();
    const qsizetype slot = findSlot(&person);
    const qint32 found = m_index[size_t(slot)];
    if (found >= 0) {
        Entry &entry = m_entries[size_t(found)];
        if (entry.verifiedAt != latest) {
            // Some record changed since: this person's text is made again if it was it.
            if (person.changeStamp() != entry.stamp) {
                m_wasted += entry.length;
                makeText(entry, person);
            }
            entry.verifiedAt = latest;
        }
        return found;
    }
    Entry entry{&person, 0, latest, 0, 0, false};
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
    std::vector<Block> blocks = std::move(m_blocks);
    m_blocks.clear();
    for (Entry &entry : m_entries)
        entry.text = place(QByteArrayView(entry.text, entry.length));
    m_wasted = 0;
}

bool ContactSearchTexts::advance(Walk &walk, const ContactSearch &search, const std::function<bool()> &keepGoing)
{
    if (search.wordCount() == 0) {
        walk.everyOne = true;
        walk.next = walk.candidates.size();
        return true;
    }
    // Anything may have changed since the walk last stopped, the texts too.
    stopPreparation();
    compactWhenWasteful();
    // Persons are read only for the answer, and not at all when every one matches.
    const quint64 latest = QCKRecord::latestChangeStamp();
    while (walk.next < walk.candidates.size()) {
        const qsizetype i = walk.next++;
        const Entry &entry = m_entries[size_t(entryFor(*walk.candidates.at(i), latest))];
        if (entry.validUtf16 && search.matchesUtf8(QByteArrayView(entry.text, entry.length)))
            walk.found.push_back(i);
        if ((i & 1023) == 1023 && walk.next < walk.candidates.size() && !keepGoing())
            return false;
    }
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
