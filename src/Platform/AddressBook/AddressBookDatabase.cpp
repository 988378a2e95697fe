#include "Platform/AddressBook/AddressBookDatabase.h"

#include "Platform/AtomicFile.h"
#include "Platform/EmptyStores.h"
#include "Platform/DamagedFile.h"
#include "Platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

const QString AddressBookDatabase::FileName = QStringLiteral("AddressBook.sqlite");

namespace {

constexpr int BusyTimeoutMs = 5000;
constexpr qint64 TombstoneLifetimeMs = qint64(30) * 24 * 3600 * 1000;
constexpr int OutsideCheckDelayMs = 100;
constexpr qint64 MostRowsExpected = 1 << 22; // what a sink is told at most, whatever the ids say

QString revertCopyPath(const QString &path)
{
    return path + QStringLiteral(".revert");
}

// The address book is private: its folder 0700, the file 0600 before SQLite makes it (SQLite
// gives its journals the mode of the database file). A folder others share (one with the sticky
// bit, such as /tmp, or the root folder) is left as it is: the file alone is made private there.
Status makePrivateFile(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray encodedFolder = QFile::encodeName(folder);
    if (!AtomicFile::makeFolder(QFileInfo(folder).absolutePath()) || (::mkdir(encodedFolder.constData(), 0700) != 0 && errno != EEXIST))
        return Status::failure(QStringLiteral("The address book folder \"%1\" cannot be created: %2.")
                                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (::stat(encodedFolder.constData(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0
        && (st.st_mode & S_ISVTX) == 0 && QFileInfo(folder).canonicalFilePath() != QLatin1String("/"))
        ::chmod(encodedFolder.constData(), 0700);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
    return Status::success();
}

// Each step brings the schema from the version before it to its own. Later versions add steps;
// every version keeps the `person_names` view with its six columns (outside readers use it).
struct Migration
{
    int version;
    const char *sql;
};

const Migration Migrations[] = {
    {1, R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY NOT NULL, value);
CREATE TABLE change_counter (value INTEGER NOT NULL);
INSERT INTO change_counter (value) VALUES (0);
CREATE TABLE records (
    id INTEGER PRIMARY KEY,
    unique_id TEXT NOT NULL UNIQUE,
    kind INTEGER NOT NULL,
    modified INTEGER NOT NULL,
    first_name TEXT,
    middle_name TEXT,
    last_name TEXT,
    organization TEXT,
    person_flags INTEGER,
    properties BLOB NOT NULL,
    relations BLOB,
    change_seq INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX records_change_seq ON records (change_seq);
CREATE TABLE removed_records (unique_id TEXT NOT NULL, change_seq INTEGER NOT NULL, removed_at INTEGER NOT NULL);
CREATE INDEX removed_records_change_seq ON removed_records (change_seq);
CREATE TRIGGER records_inserted AFTER INSERT ON records BEGIN
    UPDATE change_counter SET value = value + 1;
    UPDATE records SET change_seq = (SELECT value FROM change_counter) WHERE id = NEW.id;
END;
CREATE TRIGGER records_updated AFTER UPDATE OF unique_id, kind, modified, first_name, middle_name, last_name,
    organization, person_flags, properties, relations ON records BEGIN
    UPDATE change_counter SET value = value + 1;
    UPDATE records SET change_seq = (SELECT value FROM change_counter) WHERE id = NEW.id;
END;
CREATE TRIGGER records_deleted AFTER DELETE ON records BEGIN
    UPDATE change_counter SET value = value + 1;
    INSERT INTO removed_records (unique_id, change_seq, removed_at)
        VALUES (OLD.unique_id, (SELECT value FROM change_counter),
                CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER));
END;
CREATE VIEW person_names AS
    SELECT unique_id, first_name, middle_name, last_name, organization, person_flags
    FROM records WHERE kind = 0;
)sql"},
};

const char MakeIdentity[] = "INSERT OR IGNORE INTO meta (key, value) VALUES ('identity', lower(hex(randomblob(16))))";

const char *const RequiredObjects[] = {"meta", "change_counter", "records", "removed_records", "person_names"};

bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

QString errorText(sqlite3 *db, int rc)
{
    if (db && sqlite3_errcode(db) == rc)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// Runs constant SQL (schema and pragmas), one statement after another.
int execute(sqlite3 *db, const char *sql)
{
    const char *tail = sql;
    while (tail && *tail) {
        sqlite3_stmt *statement = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, -1, &statement, &tail);
        if (rc != SQLITE_OK)
            return rc;
        if (!statement)
            continue; // only white space was left
        do
            rc = sqlite3_step(statement);
        while (rc == SQLITE_ROW);
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            return rc;
    }
    return SQLITE_OK;
}

// The first column of the first row of a constant query.
std::optional<qint64> queryInteger(sqlite3 *db, const char *sql, int *rc)
{
    SqliteStatement statement(db, sql);
    if (!statement.isValid()) {
        *rc = statement.prepareResult();
        return std::nullopt;
    }
    *rc = statement.step();
    if (*rc != SQLITE_ROW)
        return std::nullopt;
    *rc = SQLITE_OK;
    return statement.columnInteger(0);
}

QString queryText(sqlite3 *db, const char *sql, int *rc)
{
    SqliteStatement statement(db, sql);
    if (!statement.isValid()) {
        *rc = statement.prepareResult();
        return QString();
    }
    *rc = statement.step();
    if (*rc != SQLITE_ROW)
        return QString();
    *rc = SQLITE_OK;
    return statement.columnText(0);
}

// The page cache at another size while one piece of work runs, then back to its own size (its
// memory goes with it).
class PageCacheWhile
{
public:
    PageCacheWhile(sqlite3 *db, int kib) : m_db(db)
    {
        int rc = SQLITE_OK;
        m_size = queryInteger(db, "PRAGMA cache_size", &rc);
        if (m_size)
            execute(db, (QByteArrayLiteral("PRAGMA cache_size = -") + QByteArray::number(kib)).constData());
    }
    ~PageCacheWhile()
    {
        if (m_size)
            execute(m_db, (QByteArrayLiteral("PRAGMA cache_size = ") + QByteArray::number(*m_size)).constData());
    }
    PageCacheWhile(const PageCacheWhile &) = delete;
    PageCacheWhile &operator=(const PageCacheWhile &) = delete;

private:
    sqlite3 *m_db;
    std::optional<qint64> m_size;
};

// A write of many rows (a deletion of thousands, an import) reaches pages all over the file, the
// unique-id index in no order at all: with the usual small page cache each row would read again
// and spill again pages that the rows before it had just changed. Such a write runs with a cache
// that holds every page it touches.
constexpr qsizetype LargeWriteRows = 256;
constexpr int LargeWriteCacheKiB = 64 * 1024;
// Reading every row once walks the file in order: a small page cache does as well as the usual
// one and touches far less memory.
constexpr int WholeReadCacheKiB = 256;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a), second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

void closeConnection(sqlite3 *db)
{
    if (db)
        sqlite3_close_v2(db);
}

// Brings `db` to the current schema inside one write transaction. Another process may have done
// it meanwhile, so the version is read again once the lock is held.
Status migrate(sqlite3 *db)
{
    int rc = execute(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return Status::failure(QStringLiteral("cannot lock the database: %1").arg(errorText(db, rc)));
    const auto fail = [db](const QString &what, int code) {
        const QString text = what + QStringLiteral(": ") + errorText(db, code);
        execute(db, "ROLLBACK");
        return Status::failure(text);
    };
    const std::optional<qint64> version = queryInteger(db, "PRAGMA user_version", &rc);
    if (!version)
        return fail(QStringLiteral("cannot read the schema version"), rc);
    for (const Migration &migration : Migrations) {
        if (migration.version <= *version)
            continue;
        rc = execute(db, migration.sql);
        if (rc != SQLITE_OK)
            return fail(QStringLiteral("cannot bring the schema to version %1").arg(migration.version), rc);
    }
    const QByteArray stamp = QByteArrayLiteral("PRAGMA application_id = ") + QByteArray::number(AddressBookDatabase::ApplicationId)
                             + QByteArrayLiteral("; PRAGMA user_version = ") + QByteArray::number(AddressBookDatabase::SchemaVersion);
    rc = execute(db, stamp.constData());
    if (rc == SQLITE_OK)
        rc = execute(db, "COMMIT");
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("cannot record the schema version"), rc);
    return Status::success();
}

// Is this a database of ours that we can use? Sets *damaged when the answer is no because of
// the file itself rather than because it could not be read at this moment.
Status checkSchema(sqlite3 *db, bool *damaged, bool *needsMigration)
{
    *damaged = false;
    *needsMigration = false;
    int rc = SQLITE_OK;
    const std::optional<qint64> applicationId = queryInteger(db, "PRAGMA application_id", &rc);
    const std::optional<qint64> version = applicationId ? queryInteger(db, "PRAGMA user_version", &rc) : std::nullopt;
    const std::optional<qint64> objects = version ? queryInteger(db, "SELECT count(*) FROM sqlite_master", &rc) : std::nullopt;
    if (!objects) {
        *damaged = isDamage(rc);
        return Status::failure(errorText(db, rc));
    }
    if (*applicationId == 0 && *version == 0 && *objects == 0) {
        *needsMigration = true; // a new, empty file
        return Status::success();
    }
    // From here on a refusal is about what the file holds.
    *damaged = true;
    if (*applicationId != AddressBookDatabase::ApplicationId)
        return Status::failure(QStringLiteral("it is not a Cardwell address book"));
    if (*version > AddressBookDatabase::SchemaVersion)
        return Status::failure(QStringLiteral("it was written by a newer version (schema %1, this version reads up to %2)")
                                   .arg(*version)
                                   .arg(AddressBookDatabase::SchemaVersion));
    if (*version < 1)
        return Status::failure(QStringLiteral("its schema version %1 is unknown").arg(*version));
    *needsMigration = *version < AddressBookDatabase::SchemaVersion;
    if (*needsMigration) {
        *damaged = false;
        return Status::success();
    }
    for (const char *name : RequiredObjects) {
        SqliteStatement statement(db, "SELECT 1 FROM sqlite_master WHERE name = ?1");
        statement.bindText(1, QString::fromLatin1(name));
        rc = statement.step();
        if (rc != SQLITE_ROW)
            return Status::failure(rc == SQLITE_DONE ? QStringLiteral("its schema lacks \"%1\"").arg(QString::fromLatin1(name))
                                                     : errorText(db, rc));
    }
    *damaged = false;
    return Status::success();
}

Status checkIntegrity(sqlite3 *db)
{
    SqliteStatement statement(db, "PRAGMA integrity_check");
    if (!statement.isValid())
        return Status::failure(errorText(db, statement.prepareResult()));
    const int rc = statement.step();
    if (rc != SQLITE_ROW)
        return Status::failure(errorText(db, rc));
    const QString verdict = statement.columnText(0);
    if (verdict != QLatin1String("ok"))
        return Status::failure(QStringLiteral("it is damaged (%1)").arg(verdict));
    return Status::success();
}

// A backup must be whole and ours, and not newer than us.
Status checkBackupConnection(sqlite3 *db)
{
    const Status integrity = checkIntegrity(db);
    if (!integrity)
        return integrity;
    bool damaged = false;
    bool needsMigration = false;
    const Status schema = checkSchema(db, &damaged, &needsMigration);
    if (!schema)
        return schema;
    int rc = SQLITE_OK;
    if (queryInteger(db, "PRAGMA application_id", &rc).value_or(0) != AddressBookDatabase::ApplicationId)
        return Status::failure(QStringLiteral("it is not a Cardwell address book"));
    return Status::success();
}

// Each connection is used under the database's own lock or by one function alone: SQLite's lock
// around every call (a whole book read is a million of them) would only repeat it.
Expected<sqlite3 *> openConnection(const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString error = errorText(db, rc);
        closeConnection(db);
        return Expected<sqlite3 *>::failure(error);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    return db;
}

// Texts read for every record live as long as the records do: rather than one allocation each,
// they are placed side by side in larger blocks, each text holding a reference to its block (a
// block goes with its last text; a text left alone in its block may grow into the room of the
// others, as any string that is not shared may).
class PlacedTexts
{
public:
    // Null when the text is not placed (empty, long or not ASCII): the caller decodes it itself.
    QString place(QByteArrayView utf8)
    {
        if (utf8.isEmpty() || utf8.size() > LongestPlaced)
            return QString();
        const qsizetype room = utf8.size() + 1; // and the terminating null
        if (m_block.isNull() || m_free < room) {
            // Small books take small blocks; a large one, larger blocks whose pages are all
            // made at once rather than one fault at a time as texts are placed.
            m_blockSize = m_blockSize ? std::min(m_blockSize * 2, LargestBlock) : FirstBlock;
            m_block = QStringPrivate(QTypedArrayData<char16_t>::allocate(m_blockSize));
            if (m_block.isNull())
                return QString();
            m_next = m_block.data();
            m_free = m_blockSize;
            const auto start = (reinterpret_cast<std::uintptr_t>(m_next) + PageSize - 1) & ~(PageSize - 1);
            const auto end = reinterpret_cast<std::uintptr_t>(m_next + m_free) & ~(PageSize - 1);
            if (end > start)
                madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
        }
        // Checked whole, then widened whole: both loops run over many characters at once.
        const auto *bytes = reinterpret_cast<const uchar *>(utf8.data());
        const qsizetype size = utf8.size();
        uchar high = 0;
        for (qsizetype i = 0; i < size; ++i)
            high |= bytes[i];
        if (high >= 0x80)
            return QString();
        char16_t *at = m_next;
        for (qsizetype i = 0; i < size; ++i)
            at[i] = char16_t(bytes[i]);
        at[size] = u'\0';
        m_block.d_ptr()->ref();
        QString text(QStringPrivate(m_block.d_ptr(), m_next, utf8.size()));
        m_next += room;
        m_free -= room;
        return text;
    }

private:
    static constexpr qsizetype FirstBlock = 16 * 1024;  // in UTF-16 units
    static constexpr qsizetype LargestBlock = 512 * 1024; // 1 MiB
    static constexpr std::uintptr_t PageSize = 4096;
    static constexpr qsizetype LongestPlaced = 256;
    QStringPrivate m_block;
    qsizetype m_blockSize = 0;
    char16_t *m_next = nullptr;
    qsizetype m_free = 0;
};

// Names and organisations come back in many records. One copy is shared by the records that
// follow each other closely enough: a small table, each slot keeping the last text whose bytes
// hash to it (a large table of every text would be reached at random, far slower than placing).
class SharedTexts
{
public:
    explicit SharedTexts(PlacedTexts &placed) : m_placed(placed), m_slots(SlotCount) {}

    QString text(const SqliteStatement &statement, int column)
    {
        const QByteArrayView utf8 = statement.columnUtf8(column);
        if (utf8.isNull())
            return QString();
        if (utf8.size() > LongestShared)
            return statement.columnText(column);
        const auto hash = quint32(qHashBits(utf8.data(), size_t(utf8.size()), m_seed));
        Slot &slot = m_slots[hash & (SlotCount - 1)];
        if (!slot.text.isNull() && slot.hash == hash && slot.size == quint32(utf8.size())
            && std::memcmp(slot.bytes, utf8.data(), size_t(utf8.size())) == 0)
            return slot.text;
        QString text = m_placed.place(utf8);
        if (text.isNull())
            text = statement.columnText(column);
        slot.hash = hash;
        slot.size = quint32(utf8.size());
        std::memcpy(slot.bytes, utf8.data(), size_t(utf8.size()));
        slot.text = text;
        return text;
    }

private:
    static constexpr qsizetype LongestShared = 48;
    static constexpr size_t SlotCount = 1024; // a power of two

    struct Slot
    {
        quint32 hash = 0;
        quint32 size = 0;
        char bytes[LongestShared];
        QString text; // null: free
    };

    PlacedTexts &m_placed;
    const size_t m_seed = QHashSeed::globalSeed();
    std::vector<Slot> m_slots;
};

// `inPlace`: the blobs refer to SQLite's memory, valid until the next step (rows handed to a sink).
void readRow(const SqliteStatement &statement, AddressBookRow *row, SharedTexts *texts = nullptr, bool inPlace = false,
             PlacedTexts *ids = nullptr)
{
    const auto text = [&](int column) { return texts ? texts->text(statement, column) : statement.columnText(column); };
    row->uniqueId = ids ? ids->place(statement.columnUtf8(0)) : QString();
    if (row->uniqueId.isNull())
        row->uniqueId = statement.columnText(0);
    row->kind = AddressBookRow::Kind(statement.columnInteger(1));
    row->modified = statement.columnInteger(2);
    row->firstName = text(3);
    row->middleName = text(4);
    row->lastName = text(5);
    row->organization = text(6);
    row->personFlags = statement.columnIsNull(7) ? std::nullopt : std::optional<qint64>(statement.columnInteger(7));
    row->properties = inPlace ? statement.columnBlobInPlace(8) : statement.columnBlob(8);
    row->relations = inPlace ? statement.columnBlobInPlace(9) : statement.columnBlob(9);
}

bool validKind(qint64 kind)
{
    return kind >= AddressBookRow::Person && kind <= AddressBookRow::SmartGroup;
}

} // namespace

struct AddressBookDatabase::Statements
{
    explicit Statements(sqlite3 *db)
        : upsert(db, "INSERT INTO records (unique_id, kind, modified, first_name, middle_name, last_name, organization, "
                     "person_flags, properties, relations) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
                     "ON CONFLICT (unique_id) DO UPDATE SET kind = excluded.kind, modified = excluded.modified, "
                     "first_name = excluded.first_name, middle_name = excluded.middle_name, last_name = excluded.last_name, "
                     "organization = excluded.organization, person_flags = excluded.person_flags, "
                     "properties = excluded.properties, relations = excluded.relations"),
          remove(db, "DELETE FROM records WHERE unique_id = ?1"),
          setMe(db, "INSERT INTO meta (key, value) VALUES ('me', ?1) ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
          clearMe(db, "DELETE FROM meta WHERE key = 'me'"),
          me(db, "SELECT value FROM meta WHERE key = 'me'"),
          identity(db, "SELECT value FROM meta WHERE key = 'identity'"),
          settled(db, "SELECT value FROM meta WHERE key = 'settled'"),
          setSettled(db, "INSERT INTO meta (key, value) VALUES ('settled', ?1) ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
          counter(db, "SELECT value FROM change_counter"),
          dataVersion(db, "PRAGMA data_version"),
          lastId(db, "SELECT max(id) FROM records"),
          all(db, "SELECT unique_id, kind, modified, first_name, middle_name, last_name, organization, person_flags, "
                  "properties, relations FROM records ORDER BY id"),
          changed(db, "SELECT unique_id, kind, modified, first_name, middle_name, last_name, organization, person_flags, "
                      "properties, relations, change_seq FROM records WHERE change_seq > ?1 ORDER BY id"),
          removed(db, "SELECT r.unique_id, r.change_seq FROM removed_records r WHERE r.change_seq > ?1 "
                      "AND NOT EXISTS (SELECT 1 FROM records WHERE unique_id = r.unique_id)"),
          begin(db, "BEGIN"),
          beginWrite(db, "BEGIN IMMEDIATE"),
          commit(db, "COMMIT"),
          rollback(db, "ROLLBACK")
    {
    }

    bool valid() const
    {
        for (const SqliteStatement *s : {&upsert, &remove, &setMe, &clearMe, &me, &identity, &settled, &setSettled, &counter, &dataVersion, &lastId, &all, &changed,
                                         &removed, &begin, &beginWrite, &commit, &rollback}) {
            if (!s->isValid())
                return false;
        }
        return true;
    }

    SqliteStatement upsert, remove, setMe, clearMe, me, identity, settled, setSettled, counter, dataVersion, lastId, all, changed, removed;
    SqliteStatement begin, beginWrite, commit, rollback;
};

AddressBookDatabase::AddressBookDatabase(QObject *parent) : QObject(parent) {}

AddressBookDatabase::~AddressBookDatabase()
{
    close();
}

QString AddressBookDatabase::path() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

QString AddressBookDatabase::openProblem() const
{
    QMutexLocker lock(&m_mutex);
    return m_openProblem;
}

bool AddressBookDatabase::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_db != nullptr;
}

void AddressBookDatabase::close()
{
    QMutexLocker lock(&m_mutex);
    closeLocked();
}

void AddressBookDatabase::closeLocked()
{
    m_statements.reset();
    closeConnection(m_db);
    m_db = nullptr;
}

Expected<AddressBookContents> AddressBookDatabase::open(const QString &path)
{
    return open(path, AddressBookRowSink{});
}

Expected<AddressBookContents> AddressBookDatabase::open(const QString &path, const AddressBookRowSink &sink)
{
    const AddressBookRowSink *rows = sink.take ? &sink : nullptr;
    QMutexLocker lock(&m_mutex);
    closeLocked();
    m_path = path;
    m_openProblem.clear();
    const Status privateFile = makePrivateFile(path);
    if (!privateFile)
        return Expected<AddressBookContents>::failure(privateFile.error());

    AddressBookContents contents;
    QString error;
    OpenOutcome outcome = openLocked(path, &contents, rows, &error);
    if (outcome == OpenOutcome::Unusable) {
        const Status moved = moveAsideLocked(error);
        if (!moved)
            return Expected<AddressBookContents>::failure(moved.error());
        outcome = openLocked(path, &contents, rows, &error);
    }
    if (outcome != OpenOutcome::Opened) {
        closeLocked();
        Log::line(QStringLiteral("AddressBookDatabase: cannot open %@: %@"), path, error);
        return Expected<AddressBookContents>::failure(
            QStringLiteral("The address book \"%1\" cannot be opened: %2.").arg(path, error));
    }
    lock.unlock();
    if (QThread::currentThread() == thread())
        startWatching();
    else
        QMetaObject::invokeMethod(this, &AddressBookDatabase::startWatching, Qt::QueuedConnection);
    return contents;
}

AddressBookDatabase::OpenOutcome AddressBookDatabase::openLocked(const QString &path, AddressBookContents *contents,
                                                                 const AddressBookRowSink *sink, QString *error)
{
    Expected<sqlite3 *> connection = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection) {
        *error = connection.error();
        return OpenOutcome::Failed;
    }
    m_db = connection.value();
    const auto fail = [&](const QString &text, bool damaged) {
        *error = text;
        closeLocked();
        return damaged ? OpenOutcome::Unusable : OpenOutcome::Failed;
    };

    bool damaged = false;
    bool needsMigration = false;
    const Status schema = checkSchema(m_db, &damaged, &needsMigration);
    if (!schema)
        return fail(schema.error(), damaged);
    // Nothing is written to a file before we know we can read it whole.
    if (needsMigration) {
        int rc = SQLITE_OK;
        const bool fresh = queryInteger(m_db, "SELECT count(*) FROM sqlite_master", &rc).value_or(-1) == 0;
        if (!fresh) {
            const Status whole = checkIntegrity(m_db);
            if (!whole)
                return fail(whole.error(), true);
        }
        const Status migrated = migrate(m_db);
        if (!migrated)
            return fail(migrated.error(), false);
    }
    m_statements = std::make_unique<Statements>(m_db);
    if (!m_statements->valid())
        return fail(QStringLiteral("its schema does not match this version"), true);
    bool readDamage = false;
    Expected<AddressBookContents> read = [&] {
        const PageCacheWhile cache(m_db, WholeReadCacheKiB);
        return readAllLocked(sink, &readDamage);
    }();
    if (!read)
        return fail(read.error(), readDamage);

    int rc = SQLITE_OK;
    const QString mode = queryText(m_db, "PRAGMA journal_mode = WAL", &rc);
    if (rc != SQLITE_OK)
        return fail(errorText(m_db, rc), isDamage(rc));
    if (mode != QLatin1String("wal"))
        Log::line(QStringLiteral("AddressBookDatabase: %@ keeps the journal mode \"%@\""), path, mode);
    execute(m_db, "PRAGMA synchronous = FULL");
    // Made once, in a book that has none yet; one that cannot be written now gets it later.
    if (read.value().identity.isEmpty()) {
        if (execute(m_db, MakeIdentity) != SQLITE_OK)
            Log::line(QStringLiteral("AddressBookDatabase: %@ has no identity yet: %@"), path, errorText(m_db, sqlite3_errcode(m_db)));
        m_identity = queryText(m_db, "SELECT value FROM meta WHERE key = 'identity'", &rc);
    }
    SqliteStatement prune(m_db, "DELETE FROM removed_records WHERE removed_at < ?1");
    prune.bindInteger(1, nowMs() - TombstoneLifetimeMs);
    prune.run();
    *contents = std::move(read).value();
    return OpenOutcome::Opened;
}

Status AddressBookDatabase::moveAsideLocked(const QString &reason)
{
    closeLocked();
    // The journal files belong to the old file: they go with it.
    const Expected<QString> movedTo = DamagedFile::moveAside(m_path, {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")});
    if (!movedTo) {
        Log::line(QStringLiteral("AddressBookDatabase: %@ is unusable (%@) and cannot be moved aside: %@"), m_path, reason, movedTo.error());
        return Status::failure(QStringLiteral("The address book \"%1\" is unusable (%2) and cannot be moved aside.").arg(m_path, reason));
    }
    const QString aside = movedTo.value();
    Log::line(QStringLiteral("AddressBookDatabase: %@ is unusable (%@); moved aside to %@"), m_path, reason, aside);
    m_openProblem = QStringLiteral("The address book could not be read (%1). It was moved aside to \"%2\" and a new, empty address book was started.")
                        .arg(reason, aside);
    return Status::success();
}

Expected<AddressBookContents> AddressBookDatabase::readAll()
{
    return readAll(AddressBookRowSink{});
}

Expected<AddressBookContents> AddressBookDatabase::readAll(const AddressBookRowSink &sink)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return Expected<AddressBookContents>::failure(QStringLiteral("the address book is not open"));
    return readAllLocked(sink.take ? &sink : nullptr);
}

// Reads everything in one read transaction and takes it as seen.
Expected<AddressBookContents> AddressBookDatabase::readAllLocked(const AddressBookRowSink *sink, bool *damaged)
{
    const auto failure = [this, damaged](int rc) {
        const QString error = errorText(m_db, rc);
        m_statements->all.reset();
        m_statements->rollback.run();
        if (damaged)
            *damaged = isDamage(rc);
        return Expected<AddressBookContents>::failure(error);
    };
    qint64 counter = 0;
    int rc = beginReadLocked(&counter);
    if (rc != SQLITE_DONE)
        return failure(rc);
    AddressBookContents contents;
    if (sink && sink->restart) {
        // Ids are given in rising order from 1: the last one bounds the count without a scan.
        SqliteStatement &lastId = m_statements->lastId;
        rc = lastId.step();
        const qint64 bound = rc == SQLITE_ROW ? lastId.columnInteger(0) : 0;
        lastId.reset();
        if (rc != SQLITE_ROW)
            return failure(rc);
        sink->restart(qsizetype(qBound<qint64>(0, bound, MostRowsExpected)));
    }
    PlacedTexts placed;
    SharedTexts texts(placed);
    SqliteStatement &all = m_statements->all;
    while ((rc = all.step()) == SQLITE_ROW) {
        if (!validKind(all.columnInteger(1))) {
            Log::line(QStringLiteral("AddressBookDatabase: record %@ has the unknown kind %d and was skipped"), all.columnText(0),
                      all.columnInteger(1));
            ++contents.unknownKinds;
            continue;
        }
        AddressBookRow row;
        readRow(all, &row, &texts, sink != nullptr, &placed);
        if (sink)
            sink->take(std::move(row));
        else
            contents.rows.append(std::move(row));
    }
    all.reset();
    if (rc != SQLITE_DONE)
        return failure(rc);
    SqliteStatement &me = m_statements->me;
    rc = me.step();
    contents.me = rc == SQLITE_ROW ? me.columnText(0) : QString();
    me.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return failure(rc);
    for (auto [statement, value] : {std::pair{&m_statements->identity, &contents.identity}, {&m_statements->settled, &contents.settledRecord}}) {
        rc = statement->step();
        *value = rc == SQLITE_ROW ? statement->columnText(0) : QString();
        statement->reset();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return failure(rc);
    }
    contents.generation = counter;
    rc = m_statements->commit.run();
    if (rc != SQLITE_DONE)
        return failure(rc);
    m_seenChange = counter;
    m_generation = counter;
    m_identity = contents.identity;
    m_ownChanges.clear();
    m_seenMe = contents.me;
    m_dataVersion = dataVersionLocked();
    return contents;
}

// Opens a read transaction and reads the change counter in it: SQLITE_DONE when both went well.
int AddressBookDatabase::beginReadLocked(qint64 *counter)
{
    const int rc = m_statements->begin.run();
    if (rc != SQLITE_DONE)
        return rc;
    bool ok = false;
    *counter = changeCounterLocked(&ok);
    return ok ? SQLITE_DONE : (sqlite3_errcode(m_db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(m_db));
}

qint64 AddressBookDatabase::changeCounterLocked(bool *ok)
{
    SqliteStatement &counter = m_statements->counter;
    *ok = counter.step() == SQLITE_ROW;
    const qint64 value = *ok ? counter.columnInteger(0) : 0;
    counter.reset();
    return value;
}

qint64 AddressBookDatabase::dataVersionLocked()
{
    SqliteStatement &version = m_statements->dataVersion;
    const qint64 value = version.step() == SQLITE_ROW ? version.columnInteger(0) : -1;
    version.reset();
    return value;
}

QString AddressBookDatabase::identity() const
{
    QMutexLocker lock(&m_mutex);
    return m_identity;
}

qint64 AddressBookDatabase::generation() const
{
    QMutexLocker lock(&m_mutex);
    return m_generation;
}

Status AddressBookDatabase::write(const QList<AddressBookRow> &rows, const QStringList &removed, const std::optional<QString> &me,
                                  const QString &settles)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return Status::failure(QStringLiteral("the address book is not open"));
    Statements &s = *m_statements;
    std::optional<PageCacheWhile> cache;
    if (rows.size() + removed.size() >= LargeWriteRows)
        cache.emplace(m_db, LargeWriteCacheKiB);
    int rc = s.beginWrite.run();
    if (rc != SQLITE_DONE)
        return Status::failure(QStringLiteral("cannot lock the address book: %1").arg(errorText(m_db, rc)));
    const auto failure = [&](int code) {
        const QString text = errorText(m_db, code);
        s.rollback.run();
        return Status::failure(QStringLiteral("cannot write the address book: %1").arg(text));
    };
    bool ok = false;
    const qint64 before = changeCounterLocked(&ok);
    if (!ok)
        return failure(sqlite3_errcode(m_db));
    for (const QString &uniqueId : removed) {
        s.remove.bindText(1, uniqueId);
        if ((rc = s.remove.run()) != SQLITE_DONE)
            return failure(rc);
    }
    for (const AddressBookRow &row : rows) {
        s.upsert.bindText(1, row.uniqueId);
        s.upsert.bindInteger(2, row.kind);
        s.upsert.bindInteger(3, row.modified);
        s.upsert.bindText(4, row.firstName);
        s.upsert.bindText(5, row.middleName);
        s.upsert.bindText(6, row.lastName);
        s.upsert.bindText(7, row.organization);
        s.upsert.bindOptionalInteger(8, row.personFlags);
        s.upsert.bindBlob(9, row.properties.isNull() ? QByteArray("") : row.properties);
        s.upsert.bindBlob(10, row.relations);
        if ((rc = s.upsert.run()) != SQLITE_DONE)
            return failure(rc);
    }
    if (me) {
        SqliteStatement &statement = me->isEmpty() ? s.clearMe : s.setMe;
        if (!me->isEmpty())
            statement.bindText(1, *me);
        if ((rc = statement.run()) != SQLITE_DONE)
            return failure(rc);
    }
    // A book that could not be given its identity at open gets it with its first write.
    if (m_identity.isEmpty()) {
        if ((rc = execute(m_db, MakeIdentity)) != SQLITE_OK)
            return failure(rc);
        m_identity = queryText(m_db, "SELECT value FROM meta WHERE key = 'identity'", &rc);
    }
    if (!settles.isEmpty()) {
        s.setSettled.bindText(1, settles);
        if ((rc = s.setSettled.run()) != SQLITE_DONE)
            return failure(rc);
    }
    const qint64 after = changeCounterLocked(&ok);
    if (!ok)
        return failure(sqlite3_errcode(m_db));
    if ((rc = s.commit.run()) != SQLITE_DONE)
        return failure(rc);
    m_generation = after;

    if (after > before) {
        if (before == m_seenChange && m_ownChanges.isEmpty())
            m_seenChange = after;
        else
            m_ownChanges.append({before, after});
    }
    if (me)
        m_seenMe = *me;
    return Status::success();
}

Expected<AddressBookChanges> AddressBookDatabase::takeOutsideChanges()
{
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return Expected<AddressBookChanges>::failure(QStringLiteral("the address book is not open"));
    const qint64 version = dataVersionLocked();
    if (version == m_dataVersion)
        return AddressBookChanges();

    Statements &s = *m_statements;
    const auto failure = [&](int rc) {
        s.changed.reset();
        s.removed.reset();
        s.rollback.run();
        return Expected<AddressBookChanges>::failure(QStringLiteral("cannot read outside changes: %1").arg(errorText(m_db, rc)));
    };
    const auto ours = [this](qint64 change) {
        for (const auto &[first, last] : m_ownChanges) {
            if (change > first && change <= last)
                return true;
        }
        return false;
    };
    qint64 counter = 0;
    int rc = beginReadLocked(&counter);
    if (rc != SQLITE_DONE)
        return failure(rc);

    AddressBookChanges changes;
    s.changed.bindInteger(1, m_seenChange);
    while ((rc = s.changed.step()) == SQLITE_ROW) {
        if (ours(s.changed.columnInteger(10)) || !validKind(s.changed.columnInteger(1)))
            continue;
        AddressBookRow row;
        readRow(s.changed, &row);
        changes.changed.append(std::move(row));
    }
    s.changed.reset();
    if (rc != SQLITE_DONE)
        return failure(rc);
    s.removed.bindInteger(1, m_seenChange);
    QSet<QString> removed;
    while ((rc = s.removed.step()) == SQLITE_ROW) {
        if (!ours(s.removed.columnInteger(1)))
            removed.insert(s.removed.columnText(0));
    }
    s.removed.reset();
    if (rc != SQLITE_DONE)
        return failure(rc);
    rc = s.me.step();
    const QString me = rc == SQLITE_ROW ? s.me.columnText(0) : QString();
    s.me.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return failure(rc);
    if ((rc = s.commit.run()) != SQLITE_DONE)
        return failure(rc);

    changes.removed = QStringList(removed.cbegin(), removed.cend());
    changes.removed.sort();
    changes.meChanged = me != m_seenMe;
    changes.me = me;
    m_seenMe = me;
    m_seenChange = counter;
    m_generation = counter;
    m_ownChanges.clear();
    m_dataVersion = version;
    return changes;
}

Status AddressBookDatabase::backupToFile(const QString &file)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return Status::failure(QStringLiteral("the address book is not open"));
    if (sameFile(file, m_path))
        return Status::failure(QStringLiteral("the backup %1 would replace the address book itself").arg(file));
    const QString partial = file + QStringLiteral(".partial");
    QFile::remove(partial);
    // Made private before SQLite makes it with the umask's mode.
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Status::failure(QStringLiteral("cannot create %1: %2").arg(partial, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    Expected<sqlite3 *> connection = openConnection(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection)
        return Status::failure(QStringLiteral("cannot create %1: %2").arg(partial, connection.error()));
    sqlite3 *destination = connection.value();
    int rc = SQLITE_OK;
    if (sqlite3_backup *backup = sqlite3_backup_init(destination, "main", m_db, "main")) {
        rc = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (rc == SQLITE_DONE)
            rc = finished;
    } else {
        rc = sqlite3_errcode(destination);
    }
    // The copy stands alone: no WAL file must be needed to read it.
    if (rc == SQLITE_OK)
        rc = execute(destination, "PRAGMA journal_mode = DELETE");
    const QString error = errorText(destination, rc);
    closeConnection(destination);
    if (rc != SQLITE_OK) {
        QFile::remove(partial);
        return Status::failure(QStringLiteral("cannot write the backup %1: %2").arg(file, error));
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(partial);
        return Status::failure(QStringLiteral("cannot put the backup in place at %1").arg(file));
    }
    return Status::success();
}

Status AddressBookDatabase::checkBackupFile(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return Status::failure(QStringLiteral("there is no backup at %1").arg(file));
    // Read it as it is, without journal files and without changing it.
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded() + QByteArrayLiteral("?immutable=1");
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Status status = rc == SQLITE_OK ? checkBackupConnection(db) : Status::failure(errorText(db, rc));
    closeConnection(db);
    if (!status)
        return Status::failure(QStringLiteral("the backup %1 cannot be used: %2").arg(file, status.error()));
    return Status::success();
}

void AddressBookDatabase::removeInterruptedRevert(const QString &path)
{
    const QString copy = revertCopyPath(path);
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(copy + QLatin1String(suffix));
}

Status AddressBookDatabase::revertToBackupFile(const QString &file)
{
    QMutexLocker lock(&m_mutex);
    if (!m_db)
        return Status::failure(QStringLiteral("the address book is not open"));
    if (!QFileInfo(file).isFile())
        return Status::failure(QStringLiteral("there is no backup at %1").arg(file));
    if (sameFile(file, m_path))
        return Status::failure(QStringLiteral("%1 is the address book itself, not a backup").arg(file));

    // Work on a copy: the backup itself is never changed.
    const QString copy = revertCopyPath(m_path);
    const auto removeCopy = [this] { removeInterruptedRevert(m_path); };
    removeCopy();
    if (!QFile::copy(file, copy))
        return Status::failure(QStringLiteral("cannot copy the backup %1").arg(file));
    Expected<sqlite3 *> connection = openConnection(copy, SQLITE_OPEN_READWRITE);
    if (!connection) {
        removeCopy();
        return Status::failure(QStringLiteral("the backup %1 cannot be opened: %2").arg(file, connection.error()));
    }
    sqlite3 *source = connection.value();
    const auto fail = [&](const QString &why) {
        closeConnection(source);
        removeCopy();
        return Status::failure(QStringLiteral("the backup %1 cannot be used: %2").arg(file, why));
    };
    int rc = execute(source, "PRAGMA journal_mode = DELETE");
    if (rc != SQLITE_OK)
        return fail(errorText(source, rc));
    const Status usable = checkBackupConnection(source);
    if (!usable)
        return fail(usable.error());
    const Status migrated = migrate(source);
    if (!migrated)
        return fail(migrated.error());
    const qint64 pageSize = queryInteger(m_db, "PRAGMA page_size", &rc).value_or(0);
    if (queryInteger(source, "PRAGMA page_size", &rc).value_or(0) != pageSize) {
        const QByteArray resize = QByteArrayLiteral("PRAGMA page_size = ") + QByteArray::number(pageSize) + QByteArrayLiteral("; VACUUM");
        if ((rc = execute(source, resize.constData())) != SQLITE_OK)
            return fail(errorText(source, rc));
    }

    // Other instances must see every record as changed and every record missing from the backup
    // as removed: the copy's marks start above everything they may have seen.
    bool ok = false;
    const qint64 mark = changeCounterLocked(&ok) + 1;
    if (!ok)
        return fail(errorText(m_db, sqlite3_errcode(m_db)));
    if ((rc = execute(source, "BEGIN IMMEDIATE")) != SQLITE_OK)
        return fail(errorText(source, rc));
    {
        SqliteStatement counter(source, "UPDATE change_counter SET value = ?1");
        SqliteStatement stamp(source, "UPDATE records SET change_seq = ?1");
        SqliteStatement tombstone(source, "INSERT INTO removed_records (unique_id, change_seq, removed_at) SELECT ?1, ?2, ?3 "
                                          "WHERE NOT EXISTS (SELECT 1 FROM records WHERE unique_id = ?1)");
        SqliteStatement current(m_db, "SELECT unique_id FROM records");
        counter.bindInteger(1, mark);
        stamp.bindInteger(1, mark);
        rc = counter.run();
        if (rc == SQLITE_DONE)
            rc = stamp.run();
        while (rc == SQLITE_DONE && (rc = current.step()) == SQLITE_ROW) {
            tombstone.bindText(1, current.columnText(0));
            tombstone.bindInteger(2, mark);
            tombstone.bindInteger(3, nowMs());
            rc = tombstone.run();
        }
    }
    if (rc != SQLITE_DONE) {
        const QString error = errorText(source, rc);
        execute(source, "ROLLBACK");
        return fail(error);
    }
    if ((rc = execute(source, "COMMIT")) != SQLITE_OK)
        return fail(errorText(source, rc));

    // One transaction on our file: on any failure it rolls back and nothing has changed.
    sqlite3_backup *backup = sqlite3_backup_init(m_db, "main", source, "main");
    if (!backup)
        return fail(errorText(m_db, sqlite3_errcode(m_db)));
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return fail(errorText(m_db, rc == SQLITE_OK ? finished : rc));
    closeConnection(source);
    removeCopy();
    execute(m_db, "PRAGMA journal_mode = WAL");

    m_seenChange = mark;
    m_ownChanges.clear();
    m_dataVersion = dataVersionLocked();
    m_seenMe = queryText(m_db, "SELECT value FROM meta WHERE key = 'me'", &rc);
    return Status::success();
}

void AddressBookDatabase::startWatching()
{
    const QString path = this->path();
    if (path.isEmpty())
        return;
    m_watchedPath = path;
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        m_checkTimer = new QTimer(this);
        m_checkTimer->setSingleShot(true);
        m_checkTimer->setInterval(OutsideCheckDelayMs);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &AddressBookDatabase::fileChanged);
        connect(m_checkTimer, &QTimer::timeout, this, &AddressBookDatabase::checkOutside);
    }
    const QStringList watched = m_watcher->files();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    fileChanged();
}

// Commits of any connection touch the WAL file (or the database file itself); the data version
// then tells whether they were someone else's.
void AddressBookDatabase::fileChanged()
{
    // Not path(): a write on another thread holds the lock while another program holds the book.
    const QString &path = m_watchedPath;
    const QStringList watched = m_watcher->files();
    for (const QString &file : {path, path + QStringLiteral("-wal")}) {
        if (!watched.contains(file) && QFileInfo::exists(file))
            m_watcher->addPath(file);
    }
    m_checkTimer->start();
}

void AddressBookDatabase::checkOutside()
{
    // A write under way on another thread may wait for another program's lock up to the busy
    // timeout: the window does not wait with it, it looks again later.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        m_checkTimer->start();
        return;
    }
    if (!m_db || dataVersionLocked() == m_dataVersion)
        return;
    lock.unlock();
    emit changedOutside();
}

namespace {

// Runs `query` on a copy of the book at `path`: opening a database writes its journal, and the
// book may be the user's own, half moved. A book larger than `largest` is not copied.
template <typename Query>
std::optional<qint64> askCopy(const QString &path, qint64 largest, Query query)
{
    const QString journal = path + QStringLiteral("-wal");
    if (QFileInfo(path).size() + QFileInfo(journal).size() > largest)
        return std::nullopt;
    const QTemporaryDir scratch;
    const QString copy = scratch.filePath(AddressBookDatabase::FileName);
    if (!scratch.isValid() || !QFile::copy(path, copy) || (QFileInfo::exists(journal) && !QFile::copy(journal, copy + QStringLiteral("-wal"))))
        return std::nullopt;
    const Expected<sqlite3 *> db = openConnection(copy, SQLITE_OPEN_READWRITE);
    if (!db)
        return std::nullopt;
    const std::optional<qint64> answer = query(db.value());
    closeConnection(db.value());
    return answer;
}

// An address book of ours without a single record, or a database without tables (a start
// killed while making one): what a start makes when it finds no book. A book of a size no empty
// one reaches is not looked at.
bool bookHoldsNothing(const QString &path)
{
    constexpr qint64 LargestEmptyBook = 1 << 20;
    const std::optional<qint64> records = askCopy(path, LargestEmptyBook, [](sqlite3 *db) -> std::optional<qint64> {
        int rc = SQLITE_OK;
        if (queryInteger(db, "SELECT count(*) FROM sqlite_master", &rc) == 0)
            return 0;
        if (queryInteger(db, "PRAGMA application_id", &rc) != AddressBookDatabase::ApplicationId)
            return std::nullopt;
        return queryInteger(db, "SELECT count(*) FROM records", &rc);
    });
    return records == 0;
}

const QStringList BookCompanions = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

// "30 contacts", told when a book (or a journal of it: the records may be there alone) stands in
// the way of another.
QString bookContents(const QString &path)
{
    constexpr qint64 LargestCounted = qint64(1) << 32;
    QString book = path;
    for (const QString &companion : BookCompanions) {
        if (path.endsWith(companion))
            book.chop(companion.size());
    }
    const std::optional<qint64> persons = askCopy(book, LargestCounted, [](sqlite3 *db) -> std::optional<qint64> {
        int rc = SQLITE_OK;
        if (queryInteger(db, "PRAGMA application_id", &rc) != AddressBookDatabase::ApplicationId)
            return std::nullopt;
        return queryInteger(db, "SELECT count(*) FROM records WHERE kind = 0", &rc);
    });
    if (!persons)
        return {};
    const QString count = *persons == 1 ? QStringLiteral("1 contact") : QStringLiteral("%1 contacts").arg(*persons);
    return book == path ? count : QStringLiteral("part of a book of %1").arg(count);
}

const bool emptyBookRegistered = [] {
    EmptyStores::add(AddressBookDatabase::FileName, &bookHoldsNothing, BookCompanions);
    EmptyStores::addDescription(AddressBookDatabase::FileName, &bookContents);
    for (const QString &companion : BookCompanions)
        EmptyStores::addDescription(AddressBookDatabase::FileName + companion, &bookContents);
    return true;
}();

} // namespace
