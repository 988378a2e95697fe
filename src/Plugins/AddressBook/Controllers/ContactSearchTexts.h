#pragma once

#include "Contracts/ContractTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ContactSearch;
class QThread;

// The search texts of the persons (QCKPerson::flatStringRepresentation), kept here side by side
// as UTF-8 rather than in each person, so that a keystroke reads them in a row without taking each
// person's lock. A text is made again once its person changed. Those of a whole book can be made
// on a thread of their own while the user has not searched yet. Main thread only.
// The texts fill blocks of a quarter megabyte; a full block is held compressed (LZ4), and a walk
// unpacks the blocks it reads, one at a time, for its own time only.
class ContactSearchTexts
{
public:
    ContactSearchTexts();
    ~ContactSearchTexts();
    ContactSearchTexts(const ContactSearchTexts &) = delete;
    ContactSearchTexts &operator=(const ContactSearchTexts &) = delete;

    // Starts making the texts of `persons` not kept yet on a thread of its own, at the lowest
    // priority; what it has not made when the texts are next needed is made then. Texts of
    // persons no longer among `persons` are dropped when they would outnumber them.
    void prepareInBackground(const QList<QCKPersonPtr> &persons);
    // Waits until the texts being made in the background are all made.
    void waitForPreparation();
    // Stops making them: what is left is made when needed.
    void stopPreparation();

    // A walk of `candidates` for the persons whose text a search matches; it may stop and go
    // on later, from where it stopped. It reads them by the block their text lies in, so that
    // each packed block is unpacked once: first it learns the block of each candidate (making
    // the texts not made yet), then it reads the candidates in that order.
    struct Walk
    {
        QList<QCKPersonPtr> candidates;
        std::vector<qsizetype> found;  // those matched so far, in their order once at the end
        bool everyOne = false;         // a search without words matches every one
        qsizetype placed = 0;          // the candidates whose block is known
        std::vector<qint32> blockOf;   // by candidate
        std::vector<qsizetype> order;  // the candidates by block, once all are placed
        qsizetype next = 0;            // the next one of `order` to read
        quint64 unpackedBlock = 0;     // the id of the packed block last unpacked, 0 for none
        std::unique_ptr<char[]> unpacked;
        qsizetype unpackedSize = 0;
    };
    // Goes on with `walk` under `search`: true once it is at its end. `keepGoing` is asked after
    // each thousand or so persons; when it answers false the walk stops there and false is
    // answered. The texts may change before the next call: it reads them as they are then.
    bool advance(Walk &walk, const ContactSearch &search, const std::function<bool()> &keepGoing);
    // The persons a walk at its end found, in their order.
    static QList<QCKPersonPtr> found(const Walk &walk);

    qsizetype textCount() const { return qsizetype(m_entries.size()); }
    // The memory the texts, as held, and their index take.
    qsizetype byteSize() const;

private:
    struct Entry
    {
        const QCKPerson *person; // only compared, never read: it may be gone
        quint64 stamp;           // the person's changeStamp() the text was made at
        quint32 verifiedIn;      // the generation when the text was last known current
        qint32 block;            // the text, as UTF-8, in m_blocks
        qint32 offset;           // in the block's unpacked bytes
        quint32 length : 31;     // a person's text is far shorter; a book's entries are many
        quint32 validUtf16 : 1;  // when not, no word matches it
    };
    struct Block
    {
        std::unique_ptr<char[]> bytes; // the texts while open, compressed once packed
        qsizetype size = 0;            // of bytes
        qsizetype used = 0;            // bytes of texts
        quint64 id = 0;                // never given to another block
        bool packed = false;
    };

    static void stopEveryPreparation();
    void clear();
    // The generation of `latest`, a latest change stamp (QCKRecord::latestChangeStamp()): a new
    // one whenever it differs from the one before, so that an entry verified in the generation
    // of the stamp read now needs no look at its person.
    quint32 generationOf(quint64 latest);
    // The entry of `person`, its text made or made again when needed; `generation` that of the
    // latest change stamp read before.
    qsizetype entryFor(const QCKPerson &person, quint32 generation);
    void makeText(Entry &entry, const QCKPerson &person);
    // Places `text` in the open block, the full one packed first.
    void place(Entry &entry, QByteArrayView text);
    void packOpenBlock();
    static void unpack(const Block &block, char *to);
    const char *textOf(const Entry &entry, Walk &walk) const;
    bool placeCandidates(Walk &walk, quint32 generation, const std::function<bool()> &keepGoing);
    qsizetype findSlot(const QCKPerson *person) const;
    void growIndex();
    void compactWhenWasteful();

    std::vector<Block> m_blocks;     // the texts, one after another; the last one may be open
    quint64 m_blockIds = 0;
    bool m_packThoroughly = false;   // while the texts are made in the background
    quint64 m_generationStamp = 0;   // the latest change stamp of m_generation
    quint32 m_generation = 0;
    qsizetype m_wasted = 0;          // bytes of texts made again since
    QString m_made;                  // the text being made
    QByteArray m_madeUtf8;
    std::vector<Entry> m_entries;
    std::vector<qint32> m_index;     // open addressing by person: an entry, or -1
    std::unique_ptr<QThread> m_preparation;
    std::atomic<bool> m_stop{false};
};
