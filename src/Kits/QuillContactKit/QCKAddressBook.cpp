/*
 * Holds the persons and groups of an address book database in memory and writes their edits back.
 * A read turns each row into a record through the sink of loader(), load() installs them under
 * m_mutex, and at opening applyJournal() lays over them what an earlier run could not save. Edits
 * only mark ids in m_changed and m_removed (or m_meChanged) and raise m_editSerial; save() takes
 * these marks, writes them, and on failure puts them back and into a journal file. Where both
 * locks are needed, m_saveMutex is taken before m_mutex, and records are detached only after
 * m_mutex is released. Changes made outside go through merge(), where edits still pending here
 * win.
 */
#include "Kits/QuillContactKit/QCKAddressBook.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordArena.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Platform/AddressBook/AddressBookDatabase.h"
#include "Platform/Archive.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UnfinishedWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <latch>

namespace {

// The kind of a record can be read off the end of its unique id, which is how recordForUniqueId()
// and checkForOutsideChanges() tell persons from groups without a lookup.
const QString PersonSuffix = QStringLiteral(":ABPerson");
const QString GroupSuffix = QStringLiteral(":ABGroup");
// Below this many persons a search stays on the caller's thread.
constexpr qsizetype ParallelSearchThreshold = 20000;
constexpr int SearchThreads = 4; // besides the caller's
constexpr qsizetype PrefaultRun = 16384; // persons

// The room reserved for the persons of a book is made in runs as they are read: the count
// reserved is an estimate, which may be far above the persons there are.
template <typename Records>
void prefaultAhead(Records *records)
{
    // Runs before the next person is appended, so `read` is the index about to be filled. With a
    // capacity of 40000, runs start at 0, 16384 and 32768, and the last is cut to 7232 persons.
    const qsizetype read = records->people.size();
    if (read % PrefaultRun != 0)
        return;
    const qsizetype run = std::min(PrefaultRun, records->people.capacity() - read);
    // Both containers need room for the whole run, because the addresses below lie past their
    // current size and must stay inside what each has reserved.
    if (run <= 0 || qsizetype(records->personHashes.capacity()) < read + run)
        return;
    QCKRecordArena::prefault(records->people.data() + read, size_t(run) * sizeof(QCKPersonPtr));
    QCKRecordArena::prefault(records->personHashes.data() + read, size_t(run) * sizeof(size_t));
}

} // namespace

// The initialisation of a local static runs once, even when several threads ask at the same time;
// the others wait for it.
QCKAddressBook *QCKAddressBook::sharedAddressBook()
{
    static QCKAddressBook *const instance = [] {
        auto *book = new QCKAddressBook(defaultDatabasePath());
        // Outside changes are watched from the program's main thread, whoever asks first.
        if (QCoreApplication *app = QCoreApplication::instance(); app && book->thread() != app->thread())
            book->moveToThread(app->thread());
        return book;
    }();
    return instance;
}

QString QCKAddressBook::defaultDatabasePath()
{
    return Paths::addressBookFolder() + u'/' + AddressBookDatabase::FileName;
}

// The order matters. A database that cannot be opened leaves an empty book with its reason in
// m_openProblem, and no journal is looked for. The journal goes over the loaded records, so it
// comes after load(), and outside changes are connected last, when the journal's changes are
// already marked as pending and merge() will respect them.
QCKAddressBook::QCKAddressBook(const QString &databasePath, QObject *parent)
    : QObject(parent), m_database(new AddressBookDatabase(this))
{
    m_searchPool.setMaxThreadCount(SearchThreads);
    Records records;
    const Expected<AddressBookContents> contents = m_database->open(databasePath, loader(&records));
    if (!contents) {
        m_openProblem = contents.error();
        return;
    }
    // Opening can succeed and still have a problem to report.
    m_openProblem = m_database->openProblem();
    load(std::move(records), contents.value());
    m_journalPath = databasePath + QStringLiteral(".unsaved");
    applyJournal(contents.value());
    connect(m_database, &AddressBookDatabase::changedOutside, this, &QCKAddressBook::checkForOutsideChanges);
}

QCKAddressBook::~QCKAddressBook()
{
    // Records are shared and may outlive the book, so their pointer back to it is cleared first.
    detachAll(takeAllRecords());
}

QString QCKAddressBook::openProblem() const
{
    // Read without m_mutex: the constructor sets it and save() only reads it.
    return m_openProblem;
}

qsizetype QCKAddressBook::unreadablePersons() const
{
    // Locked, unlike openProblem(), because load() sets the counts again after a revert.
    QMutexLocker lock(&m_mutex);
    return m_unreadablePersons;
}

qsizetype QCKAddressBook::unreadableGroups() const
{
    QMutexLocker lock(&m_mutex);
    return m_unreadableGroups;
}

qsizetype QCKAddressBook::unreadableOthers() const
{
    QMutexLocker lock(&m_mutex);
    return m_unreadableOthers;
}

// Records are made as their rows are read, so that the rows of a large book are never all held.
// Each is given its place among the rows read, which load() then makes its place in the store.
AddressBookRowSink QCKAddressBook::loader(Records *records)
{
    // The codec and the counter are shared by the callbacks, which outlive this call. `records` is
    // a plain pointer: it must stay valid until the read is over.
    const auto codec = std::make_shared<QCKRecordCodec>();
    const auto read = std::make_shared<quint64>(0);
    // Called with the expected number of persons before the rows; it drops whatever an earlier
    // start had gathered, so counts, hashes and places begin at zero together.
    return AddressBookRowSink{[records, read](qsizetype expected) {
                                  *records = Records();
                                  records->people.reserve(expected);
                                  records->personHashes.reserve(size_t(expected));
                                  *read = 0;
                              },
                              [records, codec, read](AddressBookRow &&row) {
                                  Expected<QCKRecordPtr> record = codec->record(row);
                                  if (!record) { // left untouched in the file: only changed records are ever written
                                      Log::line(QStringLiteral("QCKAddressBook: %@; it is left out"), record.error());
                                      if (row.kind == AddressBookRow::Person)
                                          ++records->unreadablePersons;
                                      else
                                          ++records->unreadableGroups;
                                      return;
                                  }
                                  QCKRecordPtr &made = record.value();
                                  // A row left out has returned before this and uses up no number.
                                  // Places therefore run without gaps over persons and groups
                                  // together, which load() relies on when it advances m_nextOrder
                                  // by the number of records.
                                  made->m_order = (*read)++;
                                  if (made->isPerson()) {
                                      prefaultAhead(records);
                                      // Pushed in step with the person, so that entry i of both
                                      // lists belongs to the same record when load() hands them to
                                      // insertAll(). The id has to be read before `made` is moved
                                      // from.
                                      records->personHashes.push_back(QCKRecordIndex::hashOf(made->m_uniqueId));
                                      records->people.append(std::static_pointer_cast<QCKPerson>(std::move(made)));
                                  } else {
                                      records->groups.append(std::static_pointer_cast<QCKGroup>(std::move(made)));
                                  }
                              }};
}

// The store must be empty: the constructor calls this on a new book, and a revert calls
// takeAllRecords() first.
void QCKAddressBook::load(Records records, const AddressBookContents &contents)
{
    QMutexLocker lock(&m_mutex);
    Q_ASSERT(m_records.size() == 0);
    const auto take = [this](QCKRecord &record) {
        record.m_book = this; // not shared yet
        // Turns the place among the rows into a place in the store. With m_nextOrder at 10, rows
        // 0, 1 and 2 get 10, 11 and 12, and the next record added gets 13.
        record.m_order += m_nextOrder;
    };
    for (const QCKPersonPtr &person : std::as_const(records.people))
        take(*person);
    for (const QCKGroupPtr &group : std::as_const(records.groups))
        take(*group);
    m_nextOrder += quint64(records.people.size() + records.groups.size());
    m_records.reserve(records.people.size() + records.groups.size());
    m_records.insertAll(records.people, records.personHashes);
    for (const QCKGroupPtr &group : std::as_const(records.groups))
        m_records.insert(group.get());
    // These lists own the records; the index gives back plain pointers, so a record must leave
    // both together.
    m_people = std::move(records.people);
    m_groups = std::move(records.groups);
    m_meId = contents.me;
    m_unreadablePersons = records.unreadablePersons;
    m_unreadableGroups = records.unreadableGroups;
    m_unreadableOthers = contents.unknownKinds;
}

// Empties the store and drops the edits pending in it. The records are returned rather than
// detached here, so that detachAll() can take their own mutexes once m_mutex is free. m_nextOrder
// keeps counting.
QCKAddressBook::Records QCKAddressBook::takeAllRecords()
{
    QMutexLocker lock(&m_mutex);
    Records records{std::exchange(m_people, {}), std::exchange(m_groups, {}), {}};
    m_records.clear();
    m_changed.clear();
    m_removed.clear();
    m_meId.clear();
    m_meChanged = false;
    return records;
}

void QCKAddressBook::detachAll(const Records &records)
{
    for (const QCKPersonPtr &person : records.people)
        attach(person, nullptr);
    for (const QCKGroupPtr &group : records.groups)
        attach(group, nullptr);
}

// The caller holds m_mutex. The result shares ownership, so the record stays alive after the lock
// is released even if it is removed from the store.
QCKRecordPtr QCKAddressBook::findLocked(QStringView uniqueId) const
{
    QCKRecord *record = m_records.find(uniqueId);
    return record ? record->shared_from_this() : nullptr;
}

// A null book detaches the record. This takes the record's own mutex, so it is called with m_mutex
// free.
void QCKAddressBook::attach(const QCKRecordPtr &record, QCKAddressBook *book)
{
    QMutexLocker lock(&record->m_mutex);
    record->m_book = book;
}

// The caller holds m_mutex and has made sure that the id is not in the store. Appending with an
// ever larger m_order keeps both lists sorted, which removeInOrder() needs for its binary search.
void QCKAddressBook::insertLocked(QCKRecordPtr record)
{
    record->m_order = m_nextOrder++;
    m_records.insert(record.get());
    if (record->isPerson())
        m_people.append(std::static_pointer_cast<QCKPerson>(std::move(record)));
    else
        m_groups.append(std::static_pointer_cast<QCKGroup>(std::move(record)));
}

namespace {

// Lists of the store's records are in the store's order: a record is found there by its place, not
// by walking the list (deleting many persons from a large book would walk it once per person).
template <typename T>
void removeInOrder(QList<std::shared_ptr<T>> &records, const QCKRecord *record, quint64 order,
                   quint64 (*orderOf)(const T &))
{
    // With places 3, 8 and 12, removing the record at 8 lands on index 1 at once. If another
    // record stands there, the list is walked and compared by pointer instead.
    const auto at = std::lower_bound(records.begin(), records.end(), order,
                                     [orderOf](const std::shared_ptr<T> &r, quint64 o) { return orderOf(*r) < o; });
    if (at != records.end() && at->get() == record)
        records.erase(at);
    else
        records.removeIf([record](const std::shared_ptr<T> &r) { return r.get() == record; });
}

} // namespace

// The caller holds m_mutex and its own reference to the record, since erasing it from the list may
// drop the store's last one. m_changed, m_removed and m_meId are left for the caller to settle.
void QCKAddressBook::removeLocked(const QCKRecordPtr &record)
{
    m_records.remove(record->m_uniqueId);
    if (record->isPerson())
        removeInOrder<QCKPerson>(m_people, record.get(), record->m_order, [](const QCKPerson &p) { return p.m_order; });
    else
        removeInOrder<QCKGroup>(m_groups, record.get(), record->m_order, [](const QCKGroup &g) { return g.m_order; });
}

// The list is implicitly shared: the caller keeps the persons as they were at this moment, while
// later additions and removals give the store a list of its own. The records themselves are the
// same objects.
QList<QCKPersonPtr> QCKAddressBook::people() const
{
    QMutexLocker lock(&m_mutex);
    return m_people;
}

QList<QCKGroupPtr> QCKAddressBook::groups() const
{
    QMutexLocker lock(&m_mutex);
    return m_groups;
}

// Null when m_meId names no record in the store, or names a group.
QCKPersonPtr QCKAddressBook::me() const
{
    QMutexLocker lock(&m_mutex);
    const QCKRecordPtr record = findLocked(m_meId);
    return record && record->isPerson() ? std::static_pointer_cast<QCKPerson>(record) : nullptr;
}

// A null person clears the choice. Otherwise it must be the very object in the store: another
// record with the same id is refused.
bool QCKAddressBook::setMe(const QCKPersonPtr &person)
{
    QMutexLocker lock(&m_mutex);
    if (person && m_records.find(person->m_uniqueId) != person.get())
        return false;
    const QString id = person ? person->uniqueId() : QString();
    // Choosing the same person again is no edit, so it neither needs a save nor outdates the
    // journal.
    if (id != m_meId) {
        m_meId = id;
        m_meChanged = true;
        ++m_editSerial;
    }
    return true;
}

QCKRecordPtr QCKAddressBook::recordForUniqueId(const QString &uniqueId) const
{
    // An id without a suffix is taken for a person's: "X" is looked up as "X:ABPerson". Groups are
    // found only by their full id.
    const bool bare = !uniqueId.endsWith(PersonSuffix) && !uniqueId.endsWith(GroupSuffix);
    const QString key = bare ? uniqueId + PersonSuffix : uniqueId;
    QMutexLocker lock(&m_mutex);
    return findLocked(key);
}

bool QCKAddressBook::addRecord(const QCKRecordPtr &record)
{
    if (!record)
        return false;
    {
        QMutexLocker lock(&record->m_mutex);
        // Setting m_book claims the record under its own mutex. If two threads or two books add it
        // at once, one of them sees the claim and gives up.
        if (record->m_book)
            return false;
        record->m_book = this;
    }
    {
        QMutexLocker lock(&m_mutex);
        const QString id = record->uniqueId();
        if (!m_records.contains(id)) {
            insertLocked(record);
            m_changed.insert(id);
            // An id removed and added again before a save is written as changed and no longer
            // deleted.
            m_removed.remove(id);
            ++m_editSerial;
            return true;
        }
    }
    // Another record has this id, so the claim is given back and the record can still be added
    // elsewhere.
    attach(record, nullptr);
    return false;
}

bool QCKAddressBook::removeRecord(const QCKRecordPtr &record)
{
    return record && removeRecords({record}) == 1;
}

qsizetype QCKAddressBook::removeRecords(const QList<QCKRecordPtr> &records, LeavingNotice notice)
{
    // The notice goes out before the lock is taken and while the persons are still in the store.
    if (notice == LeavingNotice::Told) {
        QSet<QString> leavingPersons;
        for (const QCKRecordPtr &record : records) {
            if (record && record->isPerson() && record->addressBook() == this)
                leavingPersons.insert(record->uniqueId());
        }
        if (!leavingPersons.isEmpty())
            personsWillBeRenamed(QStringList(leavingPersons.cbegin(), leavingPersons.cend()));
    }
    QList<QCKRecordPtr> gone;
    QSet<const QCKRecord *> leaving;
    QSet<QString> ids;
    QList<QCKGroupPtr> groups;
    {
        QMutexLocker lock(&m_mutex);
        for (const QCKRecordPtr &record : records) {
            // Passes over null entries, records listed twice and records that are not this store's
            // own object for their id, so the result counts only what was really removed.
            if (!record || leaving.contains(record.get()) || m_records.find(record->m_uniqueId) != record.get())
                continue;
            const QString &id = record->m_uniqueId;
            m_changed.remove(id);
            m_removed.insert(id);
            // The chosen person is leaving: the choice is cleared and marked, so that the save
            // records this too.
            if (m_meId == id) {
                m_meId.clear();
                m_meChanged = true;
            }
            leaving.insert(record.get());
            ids.insert(id);
            gone.append(record);
        }
        if (gone.isEmpty())
            return 0;
        ++m_editSerial;
        // One record is found by its place. Several go in a single pass over each list, which
        // costs the same however many are leaving.
        if (gone.size() == 1) {
            removeLocked(gone.first());
        } else {
            for (const QCKRecordPtr &record : std::as_const(gone))
                m_records.remove(record->m_uniqueId);
            const auto isLeaving = [&leaving](const auto &listed) { return leaving.contains(listed.get()); };
            m_people.removeIf(isLeaving);
            m_groups.removeIf(isLeaving);
        }
        // A copy of the groups that remain, so that they can be edited below with m_mutex free; a
        // group reporting a change comes back through recordChanged(), which takes that mutex.
        groups = m_groups;
    }
    for (const QCKRecordPtr &record : std::as_const(gone))
        attach(record, nullptr);
    for (const QCKGroupPtr &group : std::as_const(groups))
        group->forgetRecords(ids);
    return gone.size();
}

void QCKAddressBook::recordChanged(const QCKRecord &record)
{
    QMutexLocker lock(&m_mutex);
    // Compared by object, not only by id: a record that was removed, or is claimed by addRecord()
    // but not yet inserted, leaves no mark.
    if (m_records.find(record.m_uniqueId) == &record) {
        m_changed.insert(record.m_uniqueId);
        ++m_editSerial;
    }
}

// m_saveMutex is held throughout, so saves, merges of outside changes and reverts never overlap.
// m_mutex is held only to take the pending marks and to settle them afterwards, so the book can be
// read and edited while the database is being written.
Status QCKAddressBook::save()
{
    QMutexLocker saveLock(&m_saveMutex);
    if (!m_database->isOpen())
        return Status::failure(QStringLiteral("The address book is not open. %1").arg(m_openProblem));

    QList<QCKRecordPtr> changed;
    QStringList removed;
    std::optional<QString> me;
    quint64 serial = 0;
    {
        QMutexLocker lock(&m_mutex);
        for (const QString &id : std::as_const(m_changed)) {
            if (QCKRecordPtr record = findLocked(id))
                changed.append(std::move(record));
        }
        removed = QStringList(m_removed.cbegin(), m_removed.cend());
        // Without a value the choice is untouched; an empty id means it was cleared.
        if (m_meChanged)
            me = m_meId;
        // Cleared in the same locked section that copied them: an edit made during the write sets
        // a new mark and belongs to the next save.
        m_changed.clear();
        m_removed.clear();
        m_meChanged = false;
        // The state of the book that the copied changes stand for, compared later by
        // unsavedChangesAreJournaled().
        serial = m_editSerial;
    }
    if (changed.isEmpty() && removed.isEmpty() && !me)
        return Status::success();
    // New records get their rows in the order they were added, which is the store order.
    std::sort(changed.begin(), changed.end(), [](const QCKRecordPtr &a, const QCKRecordPtr &b) { return a->m_order < b->m_order; });

    QCKRecordCodec codec;
    QList<AddressBookRow> rows;
    rows.reserve(changed.size());
    for (const QCKRecordPtr &record : std::as_const(changed))
        rows.append(codec.row(*record));
    // This save holds everything the journal on the disk holds: it settles it in the same
    // transaction, so that a stop before the journal is removed never applies it again.
    const Status written = m_database->write(rows, removed, me, m_journalToken);
    if (written) {
        {
            QMutexLocker lock(&m_mutex);
            m_journaledSerial.reset();
        }
        if (!m_journalToken.isEmpty()) {
            // A failure is only logged: the database has the token as settled, so at the next
            // opening applyJournal() drops the file without applying it.
            if (const Status removedJournal = removeJournal(); !removedJournal)
                Log::line(QStringLiteral("QCKAddressBook: %@, whose changes are saved"), removedJournal.error());
        }
        return written;
    }
    // Everything pending before this save is in `rows`, `removed` and `me`: the journal takes
    // them whole, so that a stop before the next save loses none. It keeps its name until a save
    // succeeds: each rewrite holds all the earlier ones held.
    const QString token = m_journalToken.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : m_journalToken;
    const Status journaled = writeJournal(token, rows, removed, me);
    // Keep everything pending for the next save, unless it was undone meanwhile.
    QMutexLocker lock(&m_mutex);
    // The marks are added to those made during the write. A record removed meanwhile is not marked
    // as changed again, and an id added again meanwhile is not marked as removed.
    for (const QCKRecordPtr &record : std::as_const(changed)) {
        if (m_records.find(record->m_uniqueId) == record.get())
            m_changed.insert(record->m_uniqueId);
    }
    for (const QString &id : std::as_const(removed)) {
        if (!m_records.contains(id))
            m_removed.insert(id);
    }
    // Only the mark is restored: the next save reads m_meId afresh and so writes the latest
    // choice.
    m_meChanged = m_meChanged || me.has_value();
    if (journaled) {
        m_journalToken = token;
        // The serial of the copied state, not the current one. If the copy was made at 7 and an
        // edit during the write raised m_editSerial to 8, the journal does not hold that edit and
        // unsavedChangesAreJournaled() answers false.
        m_journaledSerial = serial;
    } else {
        // The token stays as it was; only the claim that the disk holds the pending changes is
        // withdrawn.
        m_journaledSerial.reset();
    }
    lock.unlock();
    Log::line(QStringLiteral("QCKAddressBook: %@"), written.error());
    if (!journaled)
        Log::line(QStringLiteral("QCKAddressBook: the unsaved changes are not kept on the disk: %@"), journaled.error());
    return written;
}

bool QCKAddressBook::unsavedChangesAreJournaled() const
{
    QMutexLocker lock(&m_mutex);
    return m_journaledSerial && *m_journaledSerial == m_editSerial;
}

namespace {

// 2: stamped with the book's identity and generation, and named by a token a save settles.
constexpr quint32 JournalVersion = 2;
const QByteArray JournalKind = QByteArrayLiteral("AddressBookUnsaved");

// readJournalPayload() reads these fields back in the same order and widths, so both change
// together, with a new JournalVersion. Optional values are a flag followed by a value: absent
// person flags are written as false and 0, flags of zero as true and 0.
QByteArray journalPayload(const QString &token, const QList<AddressBookRow> &rows, const QStringList &removed,
                          const std::optional<QString> &me)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // A fixed stream version keeps the encoding the same whichever Qt version writes or reads it.
    out.setVersion(Archive::StreamVersion);
    out << token << quint32(rows.size());
    for (const AddressBookRow &row : rows) {
        out << row.uniqueId << qint32(row.kind) << row.modified << row.firstName << row.middleName << row.lastName
            << row.organization << bool(row.personFlags) << qint64(row.personFlags.value_or(0)) << row.properties
            << row.relations;
    }
    out << removed << bool(me) << me.value_or(QString());
    return payload;
}

// On false, `changes` may already hold some of the rows and must not be used.
bool readJournalPayload(const QByteArray &payload, QString *token, AddressBookChanges *changes)
{
    QDataStream in(payload);
    in.setVersion(Archive::StreamVersion);
    quint32 count = 0;
    in >> *token >> count;
    // The stream status ends the loop, so a count larger than the data does not keep it going.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        AddressBookRow row;
        qint32 kind = 0;
        bool hasFlags = false;
        qint64 flags = 0;
        in >> row.uniqueId >> kind >> row.modified >> row.firstName >> row.middleName >> row.lastName >> row.organization
            >> hasFlags >> flags >> row.properties >> row.relations;
        // Checked before the cast, so that no value outside the enumeration gets into a row.
        if (kind < AddressBookRow::Person || kind > AddressBookRow::SmartGroup)
            return false;
        row.kind = AddressBookRow::Kind(kind);
        if (hasFlags)
            row.personFlags = flags;
        changes->changed.append(std::move(row));
    }
    in >> changes->removed >> changes->meChanged >> changes->me;
    // Bytes left over mean another layout and are refused like missing ones. An empty token is
    // refused because an empty m_journalToken stands for having no journal.
    return in.status() == QDataStream::Ok && in.atEnd() && !token->isEmpty();
}

// Compares every field the journal stores, the modification time included. Absent person flags
// differ from flags of zero.
bool sameRow(const AddressBookRow &a, const AddressBookRow &b)
{
    return a.uniqueId == b.uniqueId && a.kind == b.kind && a.modified == b.modified && a.firstName == b.firstName
        && a.middleName == b.middleName && a.lastName == b.lastName && a.organization == b.organization
        && a.personFlags == b.personFlags && a.properties == b.properties && a.relations == b.relations;
}

UnfinishedWork journalRecord(const QString &path)
{
    return UnfinishedWork(path, JournalKind, JournalVersion);
}

} // namespace

// The stamp is the book's identity and generation at this moment; applyJournal() applies the
// changes only to a book that still has both.
Status QCKAddressBook::writeJournal(const QString &token, const QList<AddressBookRow> &rows, const QStringList &removed,
                                    const std::optional<QString> &me) const
{
    const UnfinishedWork::Stamp stamp{m_database->identity(), m_database->generation()};
    return journalRecord(m_journalPath).write(stamp, journalPayload(token, rows, removed, me));
}

QString QCKAddressBook::journalName() const
{
    QMutexLocker lock(&m_mutex);
    return m_journalToken;
}

bool QCKAddressBook::holdsJournal(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    // An empty name is refused first, since either member may be empty and would match it.
    return !name.isEmpty() && (name == m_journalToken || name == m_settledAtOpen);
}

// The token is cleared even if the file cannot be removed. After a save it counts as settled, and
// a later journal written under it would be dropped at opening as saved already; the next failed
// save therefore makes a new one.
Status QCKAddressBook::removeJournal()
{
    {
        QMutexLocker lock(&m_mutex);
        m_journalToken.clear();
    }
    return journalRecord(m_journalPath).remove();
}

// Whether the book as read holds every change of `changes` already.
bool QCKAddressBook::holds(const AddressBookChanges &changes) const
{
    // recordForUniqueId() takes m_mutex itself, so the lock is taken only after both loops.
    QCKRecordCodec codec;
    for (const AddressBookRow &row : changes.changed) {
        const QCKRecordPtr record = recordForUniqueId(row.uniqueId);
        if (!record || !sameRow(codec.row(*record), row))
            return false;
    }
    for (const QString &id : changes.removed) {
        if (recordForUniqueId(id))
            return false;
    }
    QMutexLocker lock(&m_mutex);
    return !changes.meChanged || changes.me == m_meId;
}

// Changes a stop left unsaved go over the book as read, when the journal was written against
// this book as it is: the next save writes them, and the journal stays until one does. A journal
// a save settled already leaves; one written for another book, or for a state of this one that
// later changes overtook, is never applied: it is kept aside for the user unless the book holds
// everything in it.
void QCKAddressBook::applyJournal(const AddressBookContents &contents)
{
    // Kept before any return, so that holdsJournal() also recognises a journal that a save of an
    // earlier run settled.
    m_settledAtOpen = contents.settledRecord;
    const UnfinishedWork journal = journalRecord(m_journalPath);
    const UnfinishedWork::Read read = journal.read();
    const auto unapplied = [this](const UnfinishedWork::Unusable &unusable) {
        m_unappliedJournal = UnappliedJournal{unusable.reason, unusable.keptAt};
    };
    if (read.unusable) {
        unapplied(*read.unusable);
        return;
    }
    // Neither unusable nor with contents: there is no journal to apply.
    if (!read.contents)
        return;
    QString token;
    AddressBookChanges changes;
    if (!readJournalPayload(read.contents->payload, &token, &changes)) {
        unapplied(journal.setAside(QStringLiteral("it is damaged")));
        return;
    }
    const auto retire = [&] {
        if (const Status removed = journal.remove(); !removed)
            Log::line(QStringLiteral("QCKAddressBook: %@"), removed.error());
    };
    // Asked before the stamp is compared: a settled journal is dropped whatever generation it
    // carries.
    if (token == contents.settledRecord) {
        Log::line(QStringLiteral("QCKAddressBook: the unsaved changes of %@ were saved already"), m_journalPath);
        retire();
        return;
    }
    const UnfinishedWork::Stamp &stamp = read.contents->stamp;
    if (stamp.store != contents.identity || stamp.generation != contents.generation) {
        if (holds(changes)) {
            retire();
            return;
        }
        unapplied(journal.setAside(stamp.store != contents.identity ? QStringLiteral("it was written for another address book")
                                                                   : QStringLiteral("the address book has changed since it was written")));
        return;
    }
    // Nothing is pending yet, so merge() passes over none of these rows on account of local edits.
    // It sets no marks itself; they follow below.
    QList<QCKRecordPtr> detached;
    merge(changes, &detached);
    for (const QCKRecordPtr &record : std::as_const(detached))
        attach(record, nullptr);
    QMutexLocker lock(&m_mutex);
    for (const AddressBookRow &row : std::as_const(changes.changed)) {
        // A row that could not be decoded may have left no record, and such an id is not marked.
        if (m_records.contains(row.uniqueId))
            m_changed.insert(row.uniqueId);
    }
    for (const QString &id : std::as_const(changes.removed))
        m_removed.insert(id);
    m_meChanged = changes.meChanged;
    // The file on the disk holds exactly what is pending now, so the book starts out as journaled.
    // Keeping its token lets the next save settle this journal, or rewrite it under the same name.
    m_journaledSerial = m_editSerial;
    m_journalToken = token;
    m_openedWithJournal = true;
    Log::line(QStringLiteral("QCKAddressBook: %@ changes and %@ removals a stop left unsaved are applied"),
              QString::number(changes.changed.size()), QString::number(changes.removed.size()));
}

QList<QCKPersonPtr> QCKAddressBook::recordsMatchingSearchElement(const QCKSearchElementPtr &element) const
{
    if (!element)
        return {};
    // The other threads read m_people under this lock without taking it. The element's matching
    // must therefore not call anything here that locks m_mutex: it would wait for a lock that is
    // released only when it has finished.
    QMutexLocker lock(&m_mutex);
    // A walk through a large book waits on memory rather than on the processor: slices of it
    // go to other threads meanwhile. The lock keeps the list as it is until all are done.
    const qsizetype count = m_people.size();
    // The caller takes a slice too, so there are at most 5 with 4 pool threads; a machine with 2
    // processors gets 2.
    const int slices = count < ParallelSearchThreshold ? 1 : qBound(1, QThread::idealThreadCount(), m_searchPool.maxThreadCount() + 1);
    QList<QList<QCKPersonPtr>> found(slices);
    const auto search = [&](int slice) {
        // Multiplying before dividing makes the slices meet without gap or overlap: 20003 persons
        // in 4 slices split at 5000, 10001 and 15002.
        for (qsizetype i = count * slice / slices, end = count * (slice + 1) / slices; i < end; ++i) {
            if (element->matchesRecord(*m_people.at(i)))
                found[slice].append(m_people.at(i));
        }
    };
    // Counts the caller's slice as well. The tasks refer to locals of this call, so it must not
    // return before all have counted down.
    std::latch done(slices);
    for (int slice = 1; slice < slices; ++slice) {
        m_searchPool.start([&, slice] {
            search(slice);
            done.count_down();
        });
    }
    search(0);
    done.arrive_and_wait();
    // Joined in slice order, which gives the matches in the order of the store.
    QList<QCKPersonPtr> matches = std::move(found[0]);
    for (int slice = 1; slice < slices; ++slice)
        matches.append(found.at(slice));
    return matches;
}

void QCKAddressBook::checkForOutsideChanges()
{
    QList<QCKRecordPtr> detached;
    QStringList announced;
    bool meChanged = false;
    {
        // Held from taking the changes until they are merged, so that no save comes between. It is
        // released before anyone is told, so a listener may save.
        QMutexLocker saveLock(&m_saveMutex);
        const Expected<AddressBookChanges> changes = m_database->takeOutsideChanges();
        if (!changes) {
            Log::line(QStringLiteral("QCKAddressBook: %@"), changes.error());
            return;
        }
        if (changes.value().isEmpty())
            return;
        announced = merge(changes.value(), &detached);
        meChanged = changes.value().meChanged;
    }
    for (const QCKRecordPtr &record : std::as_const(detached))
        attach(record, nullptr);
    QStringList persons;
    // Groups are left out here, while the notification below carries the ids of both.
    for (const QString &id : std::as_const(announced)) {
        if (id.endsWith(PersonSuffix))
            persons.append(id);
    }
    if (!persons.isEmpty())
        personsWillBeRenamed(persons);
    if (!announced.isEmpty() || meChanged)
        NotificationCenter::defaultCenter()->postNotification(kQCKDatabaseChangedExternallyNotification, this,
                                                              {{kABUpdatedRecords, announced}});
}

// Records with edits not yet saved here keep them: the next save writes them over.
QStringList QCKAddressBook::merge(const AddressBookChanges &changes, QList<QCKRecordPtr> *detached)
{
    QCKRecordCodec codec;
    QStringList announced;
    for (const AddressBookRow &row : changes.changed) {
        Expected<QCKRecordPtr> decoded = codec.record(row);
        if (!decoded) {
            Log::line(QStringLiteral("QCKAddressBook: %@; it is left out"), decoded.error());
            continue;
        }
        const QCKRecordPtr &fresh = decoded.value();
        QCKRecordPtr existing;
        {
            QMutexLocker lock(&m_mutex);
            // Keeps the local edit or removal; the id is not announced either, as nothing changed
            // here.
            if (m_changed.contains(row.uniqueId) || m_removed.contains(row.uniqueId))
                continue;
            existing = findLocked(row.uniqueId);
            // A record of the same kind is updated in place below, so pointers held elsewhere stay
            // good. One whose kind differs is replaced and handed back in `detached`, for the
            // caller to detach once m_mutex is free.
            if (!existing || existing->kind() != fresh->kind()) {
                if (existing) {
                    removeLocked(existing);
                    detached->append(existing);
                }
                fresh->m_book = this; // not shared yet
                insertLocked(fresh);
                // Null from here on means the fresh record went in whole and has nothing left to
                // take over.
                existing.reset();
            }
        }
        if (existing)
            existing->takeContentsFrom(*fresh);
        announced.append(row.uniqueId);
    }
    QMutexLocker lock(&m_mutex);
    for (const QString &id : changes.removed) {
        const QCKRecordPtr existing = findLocked(id);
        // A record edited here outlives its removal outside, and the next save writes it again.
        if (!existing || m_changed.contains(id))
            continue;
        removeLocked(existing);
        detached->append(existing);
        announced.append(id);
    }
    // A choice made here and not yet saved wins over the one from outside.
    if (changes.meChanged && !m_meChanged)
        m_meId = changes.me;
    return announced;
}

bool QCKAddressBook::backupDatabaseToPath(const QString &path)
{
    // The copy is made from the database, so pending edits have to be in it first; if they cannot
    // be saved, no backup is made.
    if (!save())
        return false;
    if (const Status made = AtomicFile::makeFolder(path); !made) {
        Log::line(QStringLiteral("QCKAddressBook: cannot create the backup folder: %@"), made.error());
        return false;
    }
    const Status written = m_database->backupToFile(path + u'/' + AddressBookDatabase::FileName);
    if (!written)
        Log::line(QStringLiteral("QCKAddressBook: %@"), written.error());
    return written.ok();
}

Status QCKAddressBook::checkBackupAtPath(const QString &path)
{
    return AddressBookDatabase::checkBackupFile(path + u'/' + AddressBookDatabase::FileName);
}

bool QCKAddressBook::revertToBackupFromPath(const QString &path)
{
    Records previous;
    {
        // Held until the new records are in, so that no save can write edits of the old book into
        // the reverted one.
        QMutexLocker saveLock(&m_saveMutex);
        const Status reverted = m_database->revertToBackupFile(path + u'/' + AddressBookDatabase::FileName);
        if (!reverted) {
            Log::line(QStringLiteral("QCKAddressBook: cannot revert: %@"), reverted.error());
            return false;
        }
        // Read into a local first: the records held are given up only once the whole book has been
        // read.
        Records records;
        const Expected<AddressBookContents> contents = m_database->readAll(loader(&records));
        if (!contents) {
            Log::line(QStringLiteral("QCKAddressBook: cannot read the reverted address book: %@"), contents.error());
            return false;
        }
        // Drops the pending edits with the records and leaves the store empty, as load() requires.
        previous = takeAllRecords();
        load(std::move(records), contents.value());
        // The changes owed to the book left are dropped with it.
        m_journaledSerial.reset();
        if (!m_journalToken.isEmpty()) {
            if (const Status removed = removeJournal(); !removed)
                Log::line(QStringLiteral("QCKAddressBook: %@ after the revert"), removed.error());
        }
    }
    // Old records still held elsewhere belong to no book from here on, so their later edits do not
    // reach this one.
    detachAll(previous);
    // The caller starts listening once it has our answer.
    QMetaObject::invokeMethod(
        this, [this] { NotificationCenter::defaultCenter()->postNotification(kABSuicideReloadNotification, this); }, Qt::QueuedConnection);
    return true;
}
