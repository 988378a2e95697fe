/*
 * Keeps communication records in memory, grouped by kind, and answers queries by category,
 * direction and person in date order. A kind is read from its main file and then its journal on
 * first use. Records loaded this way stay as ranges of the file's bytes until a query hands them
 * out. Storing or removing a record updates the in-memory indexes first and then reaches the disk,
 * either as an appended journal change or as a whole rewrite. The entries are shared by pointer
 * between the indexes of a kind, so an entry has to leave them before its date or people change.
 */
#include "Kits/QuillComKit/QCMKRecordManager.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKMetadataFiles.h"
#include "Kits/QuillComKit/QCMKRecordArchive.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Platform/Archive.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Classes/QCMKMeeting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSet>

#include <algorithm>
#include <future>
#include <limits>
#include <system_error>

CW_REGISTER_SHARED_CLASS(QCMKRecordManager, RecordStore);

// Named, not anonymous: every kind of the manager holds one.
namespace QCMKRecordManagerDetail {

// Fixed facts about one kind, copied by value into its Kind. The constructor tests only
// metadataFolder, so countKey has to be set whenever metadataFolder is.
struct KindDescription
{
    QLatin1String className;
    const char *fileName;      // in the "Communications" folder
    bool backedUp;             // false: in "Emails", which backups leave out
    const char *metadataFolder; // null: no search-metadata files
    const char *countKey;
};

} // namespace QCMKRecordManagerDetail

using QCMKRecordManagerDetail::KindDescription;

namespace {

// The order of this table becomes the order of m_kinds, and with it the order in which kinds are
// loaded, saved and reloaded. File names are relative to the communications folder, so the email
// file lies in a subfolder of it.
const KindDescription Kinds[] = {
    {QCMKCall::ClassName, "Calls.data", true, "Calls", "2.5_MetadataFiles_QCMKCallManager_Count"},
    {QCMKChat::ClassName, "Chats.data", true, "Chats", "2.5_MetadataFiles_QCMKChatManager_Count"},
    {QCMKDocument::ClassName, "Documents.data", true, "Documents", "2.5_MetadataFiles_QCMKDocManager_Count"},
    {QCMKFax::ClassName, "Faxes.data", true, "Faxes", "2.5_MetadataFiles_QCMKFaxManager_Count"},
    {QCMKMeeting::ClassName, "Meetings.data", true, nullptr, nullptr},
    {QCMKEmail::ClassName, "Emails/Emails.data", false, nullptr, nullptr},
};

// A free name beside `path` for a file set aside.
QString asidePath(const QString &path, const QString &suffix)
{
    // With "Calls.data" and ".damaged" this tries "Calls.data.damaged", then
    // "Calls.data.damaged-2", "-3" and so on. The symbolic link test is needed because exists()
    // follows links and answers false for a link whose target is gone, though the name is taken.
    QString candidate = path + suffix;
    for (int number = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++number)
        candidate = path + suffix + u'-' + QString::number(number);
    return candidate;
}

// The order in which the store takes a file's records: empty when the file holds them as the
// store writes them (ascending by date then unique id, so each unique id once); otherwise the
// last record of each unique id, in that order.
std::vector<qsizetype> takingOrder(const QList<QCMKRecordArchive::Item> &records)
{
    // A strict comparison: two neighbours with the same date and unique id count as out of order
    // and send the file through the slower path below.
    const auto ascending = [](const QCMKRecordArchive::IndexValues &first, const QCMKRecordArchive::IndexValues &second) {
        return first.date != second.date ? first.date < second.date : first.uniqueId < second.uniqueId;
    };
    bool inOrder = true;
    for (qsizetype index = 1; inOrder && index < records.size(); ++index)
        inOrder = ascending(records.at(index - 1).index, records.at(index).index);
    // An empty result can only mean "take them as they are": the path below runs with two or more
    // records and keeps at least one.
    std::vector<qsizetype> order;
    if (!inOrder) {
        // Not as the store writes them: the last of each unique id stays, then in order.
        QHash<QString, qsizetype> last;
        last.reserve(records.size());
        // A later insert overwrites an earlier one, so the hash ends with the highest position of
        // each unique id. For (date 5, "b"), (9, "a"), (5, "c"), (5, "a") it holds b at 0, c at 2
        // and a at 3, and position 1 is dropped.
        for (qsizetype index = 0; index < records.size(); ++index)
            last.insert(records.at(index).index.uniqueId, index);
        order.reserve(size_t(last.size()));
        for (qsizetype index = 0; index < records.size(); ++index) {
            if (last.value(records.at(index).index.uniqueId) == index)
                order.push_back(index);
        }
        // By date alone first, away from the records, then runs of one date by unique id.
        std::vector<std::pair<qint64, qsizetype>> dated;
        dated.reserve(order.size());
        for (const qsizetype index : order)
            dated.emplace_back(records.at(index).index.date, index);
        // Pairs compare by date and then by position, so most comparisons touch only this compact
        // vector. In the example above all three dates are 5, and the run is then sorted by unique
        // id into a, b, c, giving the order 3, 0, 2.
        std::sort(dated.begin(), dated.end());
        for (auto run = dated.begin(); run != dated.end();) {
            const auto end = std::find_if(run, dated.end(), [&](const auto &item) { return item.first != run->first; });
            if (end - run > 1) {
                std::sort(run, end, [&](const auto &first, const auto &second) {
                    return records.at(first.second).index.uniqueId < records.at(second.second).index.uniqueId;
                });
            }
            run = end;
        }
        // order and dated have the same length, so the positions can be written back in place.
        for (size_t index = 0; index < dated.size(); ++index)
            order[index] = dated[index].second;
    }
    return order;
}

} // namespace

// One record as the indexes see it. The date, people and direction are copies taken when the
// record was loaded or stored, so editing the record does not move it in the indexes until it is
// stored again.
struct QCMKRecordManager::Entry
{
    // Null until first handed out (see recordOf) while the kind's bytes hold it at storedOffset.
    mutable QCMKRecordPtr record;
    const Kind *kind = nullptr;
    qint64 date = 0; // milliseconds; the lowest value when the record has no main date
    QString uniqueId;
    QCMKRecordArchive::People people;
    bool incoming = true;
    // Where the record's form lies in its kind's bytes as last read or written (-1: nowhere or
    // outdated), so that a kind is written whole without encoding again what did not change.
    mutable qsizetype storedOffset = -1;
    mutable qsizetype storedSize = 0;
    // Whether the files (the kind's file and its journal) hold the record at this revision.
    mutable bool persisted = false;
    // Stays 0 while no record object exists. A record made later from the stored bytes therefore
    // counts as unchanged only as long as its own revision is 0.
    mutable quint64 persistedRevision = 0;

    // Without a record object nothing can have been edited, so the flag alone decides. With one,
    // the revisions must agree: written at revision 4 and now at 5, the record counts as
    // unwritten, and the next persist or save of its kind picks it up.
    bool isPersisted() const { return persisted && (!record || persistedRevision == record->revision()); }

    // The unique id breaks ties between equal dates, which gives entries of one date a fixed order
    // and lets unlink find one by binary search.
    bool operator<(const Entry &other) const
    {
        return date != other.date ? date < other.date : uniqueId < other.uniqueId;
    }
};

// Everything held for one kind. The blocks own the entries; sorted, byPerson, withoutPeople,
// byUniqueId and freeEntries hold plain pointers into them, so clearing the blocks invalidates all
// of these at once.
struct QCMKRecordManager::Kind
{
    KindDescription description;
    // Null for a kind without a metadata folder; callers test it before use.
    std::unique_ptr<QCMKMetadataFiles> metadata;
    bool loaded = false;
    // Set when memory holds changes that neither the file nor the journal has. It is cleared only
    // after a successful write, so a failed one is tried again by the next save.
    bool dirty = false;
    bool writable = true;           // false: a bad file that could not be set aside
    bool copyAsideBeforeWrite = false; // records were left out of the file as read
    // Stored offsets of the entries count from the start of these bytes, so bytes and offsets have
    // to be replaced together, as save does.
    std::shared_ptr<const QByteArray> bytes; // as last read or written; records not yet used share it
    std::shared_ptr<QCMKRecordArchive::StringTable> strings; // of the file as last read or written
    quint64 generation = 0; // of the file as last read or written; 0: the next write is whole
    qint64 journalSize = 0; // bytes of changes in the journal of that file
    // A removed record leaves nothing behind in sorted, so its unique id is kept here for the
    // journal. A whole write needs no such list, since it simply lacks the record.
    QSet<QString> unsavedRemovals;
    // Entries are made in blocks (a block for all that a file holds) and stay where they are
    // made; those of removed records are used again.
    std::vector<std::unique_ptr<Entry[]>> blocks;
    qsizetype lastBlockSize = 0;
    qsizetype lastBlockUsed = 0;
    // Blank entries left by remove; newEntry hands these out before it touches a block.
    std::vector<Entry *> freeEntries;
    QHash<QString, Entry *> byUniqueId;
    bool uniqueIdsIndexed = true; // false: byUniqueId is still to be made from `sorted`
    // Ascending by Entry::operator<. Binary searches in insert and unlink depend on it, and save
    // writes the file in this order.
    std::vector<const Entry *> sorted;
    // From person id to the entries naming that person. An entry with two people stands in two
    // lists, and the lists are not kept in date order, so query collects into a set and sorts.
    QHash<QString, QList<const Entry *>> byPerson;
    QList<const Entry *> withoutPeople;

    QString className() const { return description.className; }
};

namespace {

// Which records a list of category keys (with the three fixed keys) lets through.
class LabelFilter
{
public:
    // No list at all lets every record through, while an empty list sets nothing and lets none
    // through.
    LabelFilter(const std::optional<QStringList> &labels, CategoryService *categories) : m_categories(categories)
    {
        if (!labels) {
            m_all = true;
            return;
        }
        for (const QString &label : *labels) {
            if (label == QCMKRecordManager::AllLabel)
                m_all = true;
            else if (label == QCMKRecordManager::IncomingLabel)
                m_incoming = true;
            else if (label == QCMKRecordManager::OutgoingLabel)
                m_outgoing = true;
            else
                m_keys.insert(label);
        }
        if (!m_categories)
            m_keys.clear(); // no categories service: no category has records
    }

    bool matches(const QString &uniqueId, bool incoming) const
    {
        // With the incoming key and one category key given, an incoming record passes here at
        // once, and an outgoing one passes only if it is linked to that category.
        if (m_all || (incoming ? m_incoming : m_outgoing))
            return true;
        // The test for an empty set comes first for a reason: m_keys is emptied when there is no
        // service, so m_categories is not used while null.
        return !m_keys.isEmpty() && m_keys.contains(m_categories->linkForKey(uniqueId));
    }

private:
    CategoryService *m_categories;
    bool m_all = false;
    bool m_incoming = false;
    bool m_outgoing = false;
    QSet<QString> m_keys;
};

} // namespace

QCMKRecordManager *QCMKRecordManager::sharedInstance()
{
    // A local static is initialized once even if several threads arrive together, and later calls
    // return the same pointer.
    static QCMKRecordManager *const instance =
        new QCMKRecordManager(Paths::communicationsFolder(), QCKAddressBook::sharedAddressBook()); // never destroyed
    return instance;
}

// Makes the kinds and their managers but reads no file; a kind is loaded when a query, a store or
// a removal first needs it.
QCMKRecordManager::QCMKRecordManager(const QString &communicationsFolder, QCKAddressBook *addressBook, QObject *parent)
    : QObject(parent), m_folder(communicationsFolder), m_addressBook(addressBook)
{
    for (const KindDescription &description : Kinds) {
        auto kind = std::make_unique<Kind>();
        kind->description = description;
        if (description.metadataFolder)
            kind->metadata = std::make_unique<QCMKMetadataFiles>(QString::fromLatin1(description.metadataFolder),
                                                                 QString::fromLatin1(description.countKey));
        m_kinds.push_back(std::move(kind));
    }
    const auto add = [this](QCMKKindManager *manager) { m_managers.insert(manager->recordClass(), manager); };
    // This manager stands for all kinds together. Its class has no entry in Kinds, so it can be
    // queried through kindsOfSource, but kindNamed does not find it and nothing can be stored
    // under it.
    add(new QCMKKindManager(this, QCMKRecord::ClassName));
    add(new QCMKCallManager(this));
    add(new QCMKChatManager(this));
    add(new QCMKDocManager(this));
    add(new QCMKFaxManager(this));
    add(new QCMKEmailManager(this));
    add(new QCMKKindManager(this, QCMKMeeting::ClassName));
}

// Defined here because Kind is a complete type only in this file, and destroying the unique_ptrs
// in m_kinds needs that.
QCMKRecordManager::~QCMKRecordManager() = default;

QCMKKindManager *QCMKRecordManager::manager(const QString &className)
{
    return sharedInstance()->managerForClass(className);
}

QCMKKindManager *QCMKRecordManager::manager(const QCMKRecord &record)
{
    return manager(record.className());
}

QCMKKindManager *QCMKRecordManager::managerForClass(const QString &className)
{
    // Gives null for a class without a manager, so callers have to be ready for that.
    return m_managers.value(className);
}

QString QCMKRecordManager::htmlCacheFolder()
{
    const QString temporary = Paths::temporaryFolder();
    // The empty case has to stay empty. Otherwise the path would become "/QCMKRecordPages" at the
    // root of the file system, and cleanHtmlCache would remove that folder.
    return temporary.isEmpty() ? QString() : temporary + QStringLiteral("/QCMKRecordPages");
}

void QCMKRecordManager::cleanHtmlCache()
{
    const QString folder = htmlCacheFolder();
    if (!folder.isEmpty())
        Paths::removeFolder(folder);
}

CategoryService *QCMKRecordManager::categories() const
{
    // Looked up anew on each call and null when no such service is found; the callers here all
    // test for that.
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

// Finds only the stored kinds. The general record class yields null, which is how storeRecord and
// unstoreRecord come to refuse it.
QCMKRecordManager::Kind *QCMKRecordManager::kindNamed(const QString &className)
{
    for (const std::unique_ptr<Kind> &kind : m_kinds) {
        if (kind->className() == className)
            return kind.get();
    }
    return nullptr;
}

// The general record class stands for all kinds, a stored class for itself, and an unknown name
// gives an empty list, so that queries on it come back empty.
QList<QCMKRecordManager::Kind *> QCMKRecordManager::kindsOfSource(const QString &recordClass)
{
    QList<Kind *> kinds;
    if (recordClass == QCMKRecord::ClassName) {
        for (const std::unique_ptr<Kind> &kind : m_kinds)
            kinds.append(kind.get());
    } else if (Kind *kind = kindNamed(recordClass)) {
        kinds.append(kind);
    }
    return kinds;
}

void QCMKRecordManager::ensureLoaded(Kind &kind)
{
    if (!kind.loaded)
        load(kind);
}

QString QCMKRecordManager::filePath(const Kind &kind) const
{
    return m_folder + u'/' + QLatin1String(kind.description.fileName);
}

bool QCMKRecordManager::isKnownPerson(const QString &personId) const
{
    // A record of the address book that is not a person counts as unknown, and without an address
    // book everybody does. In that case OthersPerson matches all records in query.
    return m_addressBook && std::dynamic_pointer_cast<QCKPerson>(m_addressBook->recordForUniqueId(personId));
}

// ---------------------------------------------------------------------------------------------
// Files

void QCMKRecordManager::load(Kind &kind)
{
    Expected<QCMKRecordArchive::Contents> contents = QCMKRecordArchive::read(filePath(kind), kind.className());
    // The order has to be worked out before the contents are moved into install. It holds
    // positions, not pointers, so it stays valid after the move.
    const std::vector<qsizetype> order = contents ? takingOrder(contents.value().records) : std::vector<qsizetype>();
    install(kind, std::move(contents), order);
}

void QCMKRecordManager::ensureLoaded(const QList<Kind *> &kinds)
{
    // Reading a file does nothing but read: the files of several kinds are read side by side,
    // and installed here one after the other, in order.
    using Read = std::pair<Expected<QCMKRecordArchive::Contents>, std::vector<qsizetype>>;
    std::vector<std::pair<Kind *, std::future<Read>>> reads;
    for (Kind *kind : kinds) {
        if (kind->loaded)
            continue;
        try {
            // The path and class name are copied into the task, so the thread touches neither the
            // kind nor the manager. Sorting out the order is done there too, since it needs
            // nothing but the records just read.
            reads.emplace_back(kind, std::async(std::launch::async, [path = filePath(*kind), name = kind->className()] {
                                   Read read{QCMKRecordArchive::read(path, name), {}};
                                   if (read.first)
                                       read.second = takingOrder(read.first.value().records);
                                   return read;
                               }));
        } catch (const std::system_error &) {
            load(*kind); // no thread to be had: read here
        }
    }
    for (auto &[kind, reading] : reads) {
        // get() waits for that read to end. All changes to the kinds happen here, in the calling
        // thread, so the indexes need no lock against the readers.
        Read read = reading.get();
        install(*kind, std::move(read.first), read.second);
    }
}

// Fills an empty kind in two steps: the records of the main file in bulk, then the journal's
// changes one by one. The order is that of takingOrder, empty meaning the records as they stand.
void QCMKRecordManager::install(Kind &kind, Expected<QCMKRecordArchive::Contents> contents,
                                const std::vector<qsizetype> &order)
{
    // Set before anything can fail, so that a bad file is handled once and not read again on each
    // query.
    kind.loaded = true;
    const QString path = filePath(kind);
    if (!contents) {
        const QString aside = asidePath(path, QStringLiteral(".damaged"));
        // After the rename the generation is still 0, so the first store writes a new whole file.
        // If the rename fails, the bad file is still in place, and clearing writable keeps save
        // from replacing it.
        if (QFile::rename(path, aside)) {
            Log::line("QCMKRecordManager: %@ cannot be read (%@); it was renamed %@ and its records start empty",
                      path, contents.error(), QFileInfo(aside).fileName());
        } else {
            kind.writable = false;
            Log::line("QCMKRecordManager: %@ cannot be read (%@) nor set aside; it will not be written", path,
                      contents.error());
        }
        return;
    }
    // A rewrite would drop the skipped records for good, so save first copies the file as it is.
    kind.copyAsideBeforeWrite = contents.value().skipped > 0;
    kind.bytes = std::move(contents.value().bytes);
    kind.strings = std::move(contents.value().strings);
    kind.generation = contents.value().generation;
    QList<QCMKRecordArchive::Item> &records = contents.value().records;
    kind.sorted.reserve(size_t(records.size()));
    // One block sized for all records of the file. When duplicates are dropped, the rest of it
    // serves later inserts: of 100 slots with 97 taken, the next 3 new entries come from here.
    kind.blocks.push_back(std::make_unique<Entry[]>(size_t(records.size())));
    kind.lastBlockSize = records.size();
    kind.lastBlockUsed = 0;
    {
        // In order, so each unique id once. The unique ids are indexed when first needed;
        // persons by the texts they share with the file's table, then by name once each.
        kind.uniqueIdsIndexed = false;
        // Each person's list made at its full size: the groups and their sizes first.
        QHash<const void *, qsizetype> groupOfText;
        std::vector<std::pair<QString, qsizetype>> groups; // person, size
        // For a first record with people p and q and a second with q, links becomes 0, 1, 1 and
        // the sizes are 1 for p and 2 for q. The second pass below reads the links back in step.
        std::vector<qsizetype> links; // the group of each person of each record, in order
        links.reserve(size_t(records.size()) * 2);
        qsizetype withoutPeople = 0;
        const bool inOrder = order.empty();
        const qsizetype count = inOrder ? records.size() : qsizetype(order.size());
        for (qsizetype taken = 0; taken < count; ++taken) {
            QCMKRecordArchive::Item &item = records[inOrder ? taken : order[size_t(taken)]];
            Entry *entry = newEntry(kind);
            // The file already holds this record, hence persisted is true and its place in the
            // bytes is passed on, from which recordOf can make the object later.
            fill(kind, entry, item.record, std::move(item.index), true, item.offset, item.size);
            // The records arrive in ascending order, so appending keeps sorted valid without the
            // search that insert would do.
            kind.sorted.push_back(entry);
            if (entry->people.isEmpty())
                ++withoutPeople;
            for (const QString &person : entry->people) {
                // The address of the text serves as key, which spares hashing the person id for
                // each record. Equal ids that do not share their text get separate groups here and
                // are joined by name further down.
                auto group = groupOfText.constFind(person.constData());
                if (group == groupOfText.cend()) {
                    group = groupOfText.insert(person.constData(), qsizetype(groups.size()));
                    groups.emplace_back(person, 0);
                }
                ++groups[size_t(*group)].second;
                links.push_back(*group);
            }
        }
        std::vector<QList<const Entry *>> lists(groups.size());
        for (size_t group = 0; group < groups.size(); ++group)
            lists[group].reserve(groups[group].second);
        kind.withoutPeople.reserve(withoutPeople);
        auto link = links.cbegin();
        // Has to visit entries and people in exactly the order of the first pass, because link
        // moves forward one step for each person.
        for (const Entry *entry : kind.sorted) {
            if (entry->people.isEmpty())
                kind.withoutPeople.append(entry);
            for (qsizetype person = 0; person < entry->people.size(); ++person)
                lists[size_t(*link++)].append(entry);
        }
        kind.byPerson.reserve(qsizetype(groups.size()));
        for (size_t group = 0; group < groups.size(); ++group) {
            // Finds or makes the list under the person's text. If a second group has the same
            // text, its entries are added behind the first, which can break the date order; query
            // sorts anyway.
            QList<const Entry *> &list = kind.byPerson[groups[group].first];
            if (list.isEmpty())
                list = std::move(lists[group]);
            else
                list += lists[group]; // a person written out in more than one record
        }
    }

    const QString journal = QCMKRecordArchive::journalPath(path);
    // The generation ties the journal to the file just read, so the changes of a journal that
    // belongs to a replaced file are not applied to this one.
    Expected<QCMKRecordArchive::Journal> changes =
        QCMKRecordArchive::readJournal(journal, kind.className(), kind.generation);
    if (!changes) {
        // The changes since the file was written are lost to this run but kept aside.
        const QString aside = asidePath(journal, QStringLiteral(".damaged"));
        QFile::rename(journal, aside);
        Log::line("QCMKRecordManager: %@ cannot be read (%@); it was renamed %@", journal, changes.error(),
                  QFileInfo(aside).fileName());
        // Generation 0 sends the next persist to save, and the dirty mark makes saveChangedKinds
        // pick the kind up even if no record changes.
        kind.dirty = true; // the file is written whole before any journal follows it
        kind.generation = 0;
        return;
    }
    kind.journalSize = changes.value().size;
    // Changes are replayed in the order of the journal, so the last one for a unique id wins.
    // Stored records count as persisted but have no place in the main file's bytes, so the next
    // whole write encodes them again.
    for (QCMKRecordArchive::Item &change : changes.value().changes) {
        if (change.removed)
            remove(kind, change.index.uniqueId);
        else
            insert(kind, change.record, std::move(change.index), true);
    }
}

// Writes the kind whole. On failure the entries keep their marks and the kind stays dirty, so a
// later call can try again.
Status QCMKRecordManager::save(Kind &kind)
{
    const QString path = filePath(kind);
    if (!kind.writable)
        return Status::failure(QStringLiteral("%1 could not be read nor set aside, so it is not written over").arg(path));
    if (kind.copyAsideBeforeWrite && QFileInfo::exists(path)) {
        const QString aside = asidePath(path, QStringLiteral(".left-out"));
        if (!QFile::copy(path, aside))
            return Status::failure(QStringLiteral("%1 holds records that were left out and cannot be copied aside").arg(path));
        Log::line("QCMKRecordManager: %@ held records that were left out; the file as it was is kept as %@", path,
                  QFileInfo(aside).fileName());
    }
    // Cleared as soon as the copy exists; should the write below fail, the next attempt does not
    // make a second copy.
    kind.copyAsideBeforeWrite = false;
    // There is no table yet when the file could not be read, and encode and writeEncoded both need
    // the same one.
    if (!kind.strings)
        kind.strings = std::make_shared<QCMKRecordArchive::StringTable>();
    QList<QByteArray> encoded; // of the records changed since the bytes were read or written
    QList<QByteArrayView> records;
    records.reserve(qsizetype(kind.sorted.size()));
    for (const Entry *entry : kind.sorted) {
        // Both tests are needed: a journaled record is persisted but has no valid offset, and an
        // edited record has an offset to bytes that are out of date.
        if (entry->storedOffset >= 0 && entry->isPersisted()) {
            records.append(QByteArrayView(*kind.bytes).sliced(entry->storedOffset, entry->storedSize));
        } else {
            // An entry whose object was not made yet takes the branch above, so the record is set
            // here. Encoding has to be finished for all entries before the string table is passed
            // to writeEncoded.
            encoded.append(QCMKRecordArchive::encode(*entry->record, *kind.strings));
            // The view points at the byte array's heap data, which stays where it is even if the
            // list grows and moves its elements.
            records.append(encoded.constLast());
        }
    }
    const Expected<QCMKRecordArchive::Written> written = QCMKRecordArchive::writeEncoded(path, *kind.strings, records);
    if (!written) {
        Log::line("QCMKRecordManager: %@ cannot be written: %@", path, written.error());
        return Status::failure(written.error());
    }
    // The journal extends the file replaced; should removing it fail, it names the old file
    // and is ignored from now on.
    QFile::remove(QCMKRecordArchive::journalPath(path));
    kind.journalSize = 0;
    kind.generation = written.value().generation;
    kind.dirty = false;
    kind.unsavedRemovals.clear();
    // The old bytes may be released here, so the views in records must not be read afterwards; the
    // loop below takes only their sizes.
    kind.bytes = written.value().bytes;
    qsizetype offset = written.value().firstRecordOffset;
    // The records were written in the order of sorted, one directly after the other. With the
    // first at offset 100 and sizes 40 and 25, the entries get offsets 100 and 140, and the next
    // would start at 165.
    for (qsizetype index = 0; index < records.size(); ++index) {
        const Entry *entry = kind.sorted[size_t(index)];
        entry->storedOffset = offset;
        entry->storedSize = records.at(index).size();
        entry->persisted = true;
        entry->persistedRevision = entry->record ? entry->record->revision() : 0;
        offset += entry->storedSize;
    }
    return Status::success();
}

// Writes only what changed, by appending to the journal, and falls back to save when there is no
// file to extend or the journal has become too long.
Status QCMKRecordManager::persist(Kind &kind)
{
    // The journal grows until it is worth writing the kind whole again.
    const qint64 journalLimit = 4 * 1024 * 1024 + (kind.bytes ? kind.bytes->size() / 4 : 0);
    // With 8 MiB of file bytes the limit is 4 + 2 = 6 MiB, and without bytes it is 4 MiB. An
    // unwritable kind goes to save as well, which returns the error for it.
    if (kind.generation == 0 || !kind.writable || kind.copyAsideBeforeWrite || kind.journalSize > journalLimit)
        return save(kind);
    QList<QByteArray> changes;
    // Removals go in before the stores. A record removed and then stored again is in both groups,
    // and replaying in this order leaves it in place.
    for (const QString &uniqueId : std::as_const(kind.unsavedRemovals))
        changes.append(QCMKRecordArchive::journalRemoval(uniqueId));
    std::vector<const Entry *> changed;
    // Covers all entries of the kind, so records stored earlier without saving are written along
    // with the current one.
    for (const Entry *entry : kind.sorted) {
        if (!entry->isPersisted()) {
            changes.append(QCMKRecordArchive::journalStore(*entry->record));
            changed.push_back(entry);
        }
    }
    if (changes.isEmpty()) {
        kind.dirty = false;
        return Status::success();
    }
    const QString path = QCMKRecordArchive::journalPath(filePath(kind));
    const Expected<qint64> appended =
        QCMKRecordArchive::appendToJournal(path, kind.generation, kind.journalSize, changes);
    if (!appended) {
        Log::line("QCMKRecordManager: %@ cannot be written (%@); the kind is written whole", path, appended.error());
        // A whole write does not need the journal, and it deals with the same changes, since no
        // mark has been cleared yet.
        return save(kind);
    }
    kind.journalSize = appended.value();
    kind.dirty = false;
    kind.unsavedRemovals.clear();
    for (const Entry *entry : changed) {
        // The kind's bytes still hold the old form of this record. Dropping the offset makes the
        // next save encode it instead of copying that form.
        entry->storedOffset = -1;
        entry->persisted = true;
        entry->persistedRevision = entry->record->revision();
    }
    return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Records

QCMKRecordPtr QCMKRecordManager::recordOf(const Entry *entry)
{
    // The object is made once and kept, so later queries hand out the same one and edits to it are
    // seen by all holders. It shares the file's bytes and string table.
    if (!entry->record)
        entry->record = QCMKRecordArchive::makeRecord(entry->kind->className(), entry->uniqueId, entry->kind->bytes,
                                                      entry->kind->strings, entry->storedOffset, entry->storedSize);
    return entry->record;
}

// Returns an entry that belongs to no index yet; the caller has to fill and link it. Reused
// entries were blanked by remove.
QCMKRecordManager::Entry *QCMKRecordManager::newEntry(Kind &kind)
{
    if (!kind.freeEntries.empty()) {
        Entry *entry = kind.freeEntries.back();
        kind.freeEntries.pop_back();
        return entry;
    }
    // Also true for a kind that has no block at all, as both counts are then 0. A new block leaves
    // the older ones where they are, so pointers to entries stay valid.
    if (kind.lastBlockUsed == kind.lastBlockSize) {
        constexpr qsizetype BlockSize = 64;
        kind.blocks.push_back(std::make_unique<Entry[]>(size_t(BlockSize)));
        kind.lastBlockSize = BlockSize;
        kind.lastBlockUsed = 0;
    }
    return &kind.blocks.back()[size_t(kind.lastBlockUsed++)];
}

// Takes an entry out of sorted and the person lists, but not out of byUniqueId. The entry must be
// linked and still have the date, unique id and people it was linked with, since those are used to
// find it.
void QCMKRecordManager::unlink(Kind &kind, const Entry *entry)
{
    const auto range = std::equal_range(kind.sorted.begin(), kind.sorted.end(), entry,
                                        [](const Entry *first, const Entry *second) { return *first < *second; });
    kind.sorted.erase(std::find(range.first, range.second, entry));
    if (entry->people.isEmpty())
        kind.withoutPeople.removeOne(entry);
    for (const QString &person : entry->people) {
        auto list = kind.byPerson.find(person);
        list->removeOne(entry);
        // An emptied list is dropped, so the persons in byPerson are those that some entry names.
        if (list->isEmpty())
            kind.byPerson.erase(list);
    }
}

// Sets the values of an entry without touching the indexes. An entry in use has to be unlinked
// first.
void QCMKRecordManager::fill(Kind &kind, Entry *entry, const QCMKRecordPtr &record,
                             QCMKRecordArchive::IndexValues index, bool persisted, qsizetype storedOffset,
                             qsizetype storedSize)
{
    entry->record = record;
    entry->kind = &kind;
    entry->storedOffset = storedOffset;
    entry->storedSize = storedSize;
    entry->persisted = persisted;
    entry->persistedRevision = record ? record->revision() : 0;
    entry->uniqueId = std::move(index.uniqueId);
    entry->date = index.date;
    entry->people = std::move(index.people);
    entry->incoming = index.incoming;
}

void QCMKRecordManager::indexUniqueIds(Kind &kind)
{
    if (kind.uniqueIdsIndexed)
        return;
    kind.byUniqueId.reserve(qsizetype(kind.sorted.size()));
    for (const Entry *entry : kind.sorted)
        kind.byUniqueId.insert(entry->uniqueId, const_cast<Entry *>(entry));
    kind.uniqueIdsIndexed = true;
}

// Adds a record or replaces the one with the same unique id, keeping all indexes in step. The kind
// has to be loaded already.
void QCMKRecordManager::insert(Kind &kind, const QCMKRecordPtr &record, QCMKRecordArchive::IndexValues index,
                               bool persisted, qsizetype storedOffset, qsizetype storedSize)
{
    indexUniqueIds(kind);
    Entry *&slot = kind.byUniqueId[index.uniqueId];
    // Has to come before fill: if the date changes from 5 to 9, the entry can only be found in
    // sorted by the old 5.
    if (slot)
        unlink(kind, slot); // replaced where it is
    else
        slot = newEntry(kind);
    Entry *entry = slot;
    fill(kind, entry, record, std::move(index), persisted, storedOffset, storedSize);

    const Entry *added = entry;
    const auto before = [](const Entry *first, const Entry *second) { return *first < *second; };
    // Files hold their records in order: most land at the end.
    if (kind.sorted.empty() || before(kind.sorted.back(), added))
        kind.sorted.push_back(added);
    else
        kind.sorted.insert(std::lower_bound(kind.sorted.begin(), kind.sorted.end(), added, before), added);
    if (added->people.isEmpty())
        kind.withoutPeople.append(added);
    for (const QString &person : added->people)
        kind.byPerson[person].append(added);
}

// Answers false, with nothing changed, when the kind does not hold the unique id.
bool QCMKRecordManager::remove(Kind &kind, const QString &uniqueId)
{
    indexUniqueIds(kind);
    const auto found = kind.byUniqueId.find(uniqueId);
    if (found == kind.byUniqueId.end())
        return false;
    Entry *entry = *found;
    kind.byUniqueId.erase(found);
    // Runs before the entry is blanked, because unlink needs its date and people.
    unlink(kind, entry);
    *entry = Entry();
    kind.freeEntries.push_back(entry);
    return true;
}

// Checks the record, puts it into memory and, if asked, on disk. Without saving, the kind stays
// dirty until a later write. If the write fails, the error is returned but the record stays in
// memory for the next attempt.
Status QCMKRecordManager::storeRecord(const QCMKRecordPtr &record, bool save)
{
    if (!record)
        return Status::failure(QStringLiteral("no record to store"));
    Kind *kind = kindNamed(record->className());
    if (!kind)
        return Status::failure(QStringLiteral("records of the kind \"%1\" are not stored").arg(record->className()));
    if (record->uniqueId().isEmpty())
        return Status::failure(QStringLiteral("a record without unique id cannot be stored"));
    // What the file could not hold, or would not read back, is refused now rather than lost later.
    const QVariantMap dictionary = record->dictionaryRepresentation();
    if (const Status values = QCMKRecord::checkValues(dictionary); !values)
        return values;
    if (!Archive::canEncode(dictionary))
        return Status::failure(QStringLiteral("record %1 holds a value that cannot be archived").arg(record->uniqueId()));
    ensureLoaded(*kind);
    // Tested before insert, so memory does not take in a record that could not be written.
    if (!kind->writable)
        return Status::failure(QStringLiteral("the file of %1 records could not be read nor set aside").arg(kind->className()));
    // The index values are read from the record at this moment. Passing persisted as false is what
    // makes persist write it.
    insert(*kind, record, QCMKRecordArchive::indexValues(*record), false);
    kind->dirty = true;
    if (kind->metadata)
        kind->metadata->writeFile(*record);
    return save ? persist(*kind) : Status::success();
}

// Removes by unique id, so the object given need not be the one that is held. Removing a record
// the kind does not hold succeeds and writes nothing.
Status QCMKRecordManager::unstoreRecord(const QCMKRecordPtr &record)
{
    if (!record)
        return Status::failure(QStringLiteral("no record to remove"));
    Kind *kind = kindNamed(record->className());
    if (!kind)
        return Status::failure(QStringLiteral("records of the kind \"%1\" are not stored").arg(record->className()));
    ensureLoaded(*kind);
    if (!kind->writable)
        return Status::failure(QStringLiteral("the file of %1 records could not be read nor set aside").arg(kind->className()));
    if (!remove(*kind, record->uniqueId()))
        return Status::success();
    kind->dirty = true;
    kind->unsavedRemovals.insert(record->uniqueId());
    if (kind->metadata)
        kind->metadata->removeFile(*record);
    return persist(*kind);
}

Status QCMKRecordManager::saveDatasToDisk()
{
    return saveChangedKinds(true);
}

Status QCMKRecordManager::saveBackedUpKinds()
{
    return saveChangedKinds(false);
}

// Saves the kinds one after the other and goes on after a failure, so one bad file does not keep
// the others from being written. The first error is the one returned.
Status QCMKRecordManager::saveChangedKinds(bool withEmails)
{
    Status result = Status::success();
    for (const std::unique_ptr<Kind> &kind : m_kinds) {
        // Written whole, also to fold the journal into the file.
        if ((!kind->dirty && kind->journalSize == 0) || (!withEmails && !kind->description.backedUp))
            continue;
        const Status saved = save(*kind);
        if (!saved && result)
            result = saved;
    }
    return result;
}

// Throws away what memory holds of the backed-up kinds, unsaved changes included, and reads their
// files at once. Emails are left as they are.
bool QCMKRecordManager::reloadBackedUpKinds()
{
    bool ok = true;
    for (const std::unique_ptr<Kind> &kind : m_kinds) {
        if (!kind->description.backedUp)
            continue;
        kind->sorted.clear();
        kind->byPerson.clear();
        kind->withoutPeople.clear();
        kind->byUniqueId.clear();
        kind->uniqueIdsIndexed = true;
        // Frees the entries, so the indexes pointing to them are emptied first, and no entry
        // pointer from before may be used afterwards.
        kind->blocks.clear();
        kind->lastBlockSize = 0;
        kind->lastBlockUsed = 0;
        kind->freeEntries.clear();
        kind->bytes.reset();
        kind->strings.reset();
        kind->generation = 0;
        kind->journalSize = 0;
        kind->unsavedRemovals.clear();
        kind->dirty = false;
        // Given a new chance, since the file in place now may be readable although the earlier one
        // was not.
        kind->writable = true;
        kind->copyAsideBeforeWrite = false;
        const QString path = filePath(*kind);
        // Noted before loading because install renames an unreadable file: one that was there
        // before and is gone after was set aside. If even the rename failed, the writable flag
        // shows it.
        const bool existed = QFileInfo::exists(path);
        load(*kind);
        if (existed && !QFileInfo::exists(path))
            ok = false; // set aside as damaged
        ok = ok && kind->writable;
    }
    return ok;
}

// Reads the files and journals of a folder without renaming, loading or changing anything, and
// stops at the first that cannot be read. Emails are not checked, as backups leave them out.
Status QCMKRecordManager::checkCommunicationsFolder(const QString &folder)
{
    for (const KindDescription &description : Kinds) {
        if (!description.backedUp)
            continue;
        const QString path = folder + u'/' + QLatin1String(description.fileName);
        const Expected<QCMKRecordArchive::Contents> contents = QCMKRecordArchive::read(path, description.className);
        if (!contents)
            return Status::failure(QStringLiteral("%1 cannot be read: %2").arg(path, contents.error()));
        const QString journal = QCMKRecordArchive::journalPath(path);
        const Expected<QCMKRecordArchive::Journal> changes =
            QCMKRecordArchive::readJournal(journal, description.className, contents.value().generation);
        if (!changes)
            return Status::failure(QStringLiteral("%1 cannot be read: %2").arg(journal, changes.error()));
    }
    return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Queries

std::vector<const QCMKRecordManager::Entry *> QCMKRecordManager::query(Kind &kind, const std::optional<QStringList> &labels,
                                                                      const std::optional<QStringList> &personIds)
{
    // No labels or no persons means no restriction of that sort, while an empty list of persons
    // picks nothing. The answer is ascending by date and then unique id.
    ensureLoaded(kind);
    const LabelFilter filter(labels, categories());
    std::vector<const Entry *> answer;
    if (!personIds) {
        for (const Entry *entry : kind.sorted) {
            if (filter.matches(entry->uniqueId, entry->incoming))
                answer.push_back(entry);
        }
        return answer;
    }
    // A set, because a record linked to two of the persons asked for would otherwise be answered
    // twice.
    QSet<const Entry *> picked;
    for (const QString &person : *personIds) {
        if (person != OthersPerson) {
            for (const Entry *entry : kind.byPerson.value(person))
                picked.insert(entry);
            continue;
        }
        // OthersPerson gathers records without people and records whose people are all unknown to
        // the address book.
        for (const Entry *entry : kind.withoutPeople)
            picked.insert(entry);
        // Remembers the answers for this query, so the address book is asked once for each person
        // id even if many records name it.
        QHash<QString, bool> known;
        const auto isKnown = [&](const QString &id) {
            auto found = known.find(id);
            if (found == known.end())
                found = known.insert(id, isKnownPerson(id));
            return *found;
        };
        for (auto list = kind.byPerson.cbegin(); list != kind.byPerson.cend(); ++list) {
            if (isKnown(list.key()))
                continue;
            for (const Entry *entry : *list) {
                // A record with one known and one unknown person is left out here, since it
                // already appears under the known one.
                if (std::none_of(entry->people.cbegin(), entry->people.cend(), isKnown))
                    picked.insert(entry);
            }
        }
    }
    // The set has no order of its own, so the picked entries are sorted before filtering.
    std::vector<const Entry *> ordered(picked.cbegin(), picked.cend());
    std::sort(ordered.begin(), ordered.end(), [](const Entry *first, const Entry *second) { return *first < *second; });
    for (const Entry *entry : ordered) {
        if (filter.matches(entry->uniqueId, entry->incoming))
            answer.push_back(entry);
    }
    return answer;
}

// Objects are made only for the entries passed in, so a narrow query leaves the other records as
// bytes.
QList<QCMKRecordPtr> QCMKRecordManager::recordsOf(const std::vector<const Entry *> &entries)
{
    QList<QCMKRecordPtr> records;
    records.reserve(qsizetype(entries.size()));
    for (const Entry *entry : entries)
        records.append(recordOf(entry));
    return records;
}

QList<QCMKRecordPtr> QCMKRecordManager::recordsOfKind(const QString &className, const std::optional<QStringList> &labels,
                                                      const std::optional<QStringList> &personIds)
{
    Kind *kind = kindNamed(className);
    return kind ? recordsOf(query(*kind, labels, personIds)) : QList<QCMKRecordPtr>();
}

// Answers one list for each kind asked for, even an empty one. For the general record class, a
// further list under its own name holds all of them together.
QHash<QString, QList<QCMKRecordPtr>> QCMKRecordManager::recordsForClassLabelsPersonsUID(
    const QString &recordClass, const std::optional<QStringList> &labels, const std::optional<QStringList> &personIds)
{
    QHash<QString, QList<QCMKRecordPtr>> answer;
    std::vector<const Entry *> all;
    const QList<Kind *> kinds = kindsOfSource(recordClass);
    // Loads all kinds together, so that query does not read their files one by one.
    ensureLoaded(kinds);
    for (Kind *kind : kinds) {
        const std::vector<const Entry *> entries = query(*kind, labels, personIds);
        answer.insert(kind->className(), recordsOf(entries));
        all.insert(all.end(), entries.cbegin(), entries.cend());
    }
    if (recordClass == QCMKRecord::ClassName) {
        // The kinds are each in order, but their lists were only joined end to end. The merged
        // list holds the same record objects as the lists by kind.
        std::sort(all.begin(), all.end(), [](const Entry *first, const Entry *second) { return *first < *second; });
        answer.insert(QCMKRecord::ClassName, recordsOf(all));
    }
    return answer;
}

// The source makes no difference: the three fixed keys come first, then the keys of the categories
// service if there is one.
QStringList QCMKRecordManager::labelsForSource(const QString &)
{
    QStringList labels{AllLabel, IncomingLabel, OutgoingLabel};
    if (CategoryService *service = categories())
        labels += service->getRecordKeys();
    return labels;
}

QList<QCKPersonPtr> QCMKRecordManager::personsForSourceForLabels(const QString &recordClass,
                                                                 const std::optional<QStringList> &labels)
{
    const LabelFilter filter(labels, categories());
    QList<QCKPersonPtr> persons;
    QSet<QString> seen;
    const QList<Kind *> kinds = kindsOfSource(recordClass);
    ensureLoaded(kinds);
    for (Kind *kind : kinds) {
        ensureLoaded(*kind);
        for (auto list = kind->byPerson.cbegin(); list != kind->byPerson.cend(); ++list) {
            if (seen.contains(list.key()))
                continue;
            // Stops at the first matching record, which is enough to list the person.
            const bool matching = std::any_of(list->cbegin(), list->cend(), [&](const Entry *entry) {
                return filter.matches(entry->uniqueId, entry->incoming);
            });
            if (!matching)
                continue;
            // Marked only after a match, so a person whose calls do not match is still tried among
            // the records of the next kind.
            seen.insert(list.key());
            if (!m_addressBook)
                continue;
            // Ids that the address book does not resolve to a person are left out. The contains
            // test covers two different ids that lead to the same person, which the set of seen
            // ids cannot catch.
            if (QCKPersonPtr person = std::dynamic_pointer_cast<QCKPerson>(m_addressBook->recordForUniqueId(list.key()));
                person && !persons.contains(person))
                persons.append(person);
        }
    }
    return persons;
}

QString QCMKRecordManager::nicerLabelForSourceForLabel(const QString &, const QString &label)
{
    if (label == AllLabel)
        return QStringLiteral("All");
    if (label == IncomingLabel)
        return QStringLiteral("Incoming");
    if (label == OutgoingLabel)
        return QStringLiteral("Outgoing");
    CategoryService *service = categories();
    const QString name = service ? service->nameForKey(label) : QString();
    // A key without a name is shown as it is, so the label is not blank.
    return name.isEmpty() ? label : name;
}

QImage QCMKRecordManager::imageForSourceForLabel(const QString &, const QString &label)
{
    if (label == AllLabel)
        return QCMKKindManager::namedImage(QStringLiteral("view-list-details"));
    if (label == IncomingLabel)
        return QCMKKindManager::directionImage(0);
    if (label == OutgoingLabel)
        return QCMKKindManager::directionImage(1);
    CategoryService *service = categories();
    // Without a categories service the answer is a null image.
    return service ? service->imageForKey(label) : QImage();
}

// ---------------------------------------------------------------------------------------------
// Search metadata

unsigned QCMKRecordManager::checkMetadataFiles(const QString &className)
{
    Kind *kind = kindNamed(className);
    // Answers 0 both for an unknown class and for a kind that keeps no metadata files.
    if (!kind || !kind->metadata)
        return 0;
    ensureLoaded(*kind);
    // Only the number of records is needed here, so no record object is made.
    return kind->metadata->missingFiles(qsizetype(kind->sorted.size()));
}

void QCMKRecordManager::createLackingMetadataFiles(const QString &className)
{
    Kind *kind = kindNamed(className);
    if (!kind || !kind->metadata)
        return;
    ensureLoaded(*kind);
    QList<QCMKRecordPtr> records;
    // Unlike the check above, this makes an object for each record of the kind, which on a large
    // file costs time and memory.
    for (const Entry *entry : kind->sorted)
        records.append(recordOf(entry));
    kind->metadata->createLackingFiles(records);
}
