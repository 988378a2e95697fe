#pragma once

#include "Platform/AddressBook/SqliteStatement.h"
#include "Platform/Expected.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
class QFileSystemWatcher;
class QTimer;

// One stored record of the address book. The name columns are kept apart so that outside readers
// (the `person_names` view) find them without our value format; everything else of the record is
// in the two blobs, whose layout belongs to the contact kit.
struct AddressBookRow
{
    enum Kind { Person = 0, Group = 1, SmartGroup = 2 };

    QString uniqueId;
    Kind kind = Person;
    qint64 modified = 0; // milliseconds since the epoch, UTC
    QString firstName;   // null: absent
    QString middleName;
    QString lastName;
    QString organization;
    std::optional<qint64> personFlags;
    QByteArray properties; // the other properties
    QByteArray relations;  // group members and subgroups, or a smart group's query
};

struct AddressBookContents
{
    QList<AddressBookRow> rows; // in store order
    QString me;                 // unique id of the user's own card, empty when none
    // Rows of a kind this version does not know: left out, and left as they are in the file.
    qsizetype unknownKinds = 0;
    // Which book this is (kept in the file, made once; empty in a book that had none yet), its
    // change counter, and the record of unsaved changes the last save settled (see write()).
    QString identity;
    qint64 generation = 0;
    QString settledRecord;
};

// Takes the records of a read one by one, so that a large book is never held twice: `restart`
// comes before every attempt to read (the rows given before it are to be forgotten; `expected`
// is how many rows may follow, an estimate to make room by), then `take` once per row. A row's
// blobs refer to the database's memory until `take` returns: what is kept of them is copied.
struct AddressBookRowSink
{
    std::function<void(qsizetype expected)> restart;
    std::function<void(AddressBookRow &&row)> take;
};

// What other connections committed since we last looked.
struct AddressBookChanges
{
    QList<AddressBookRow> changed; // added or modified records
    QStringList removed;
    bool meChanged = false;
    QString me;

    bool isEmpty() const { return changed.isEmpty() && removed.isEmpty() && !meChanged; }
};

// The address book's SQLite database: WAL journal, a busy timeout, a versioned schema with
// migrations and prepared statements only. One connection, used from any thread, one call at a
// time. Changes committed by other connections (another instance, a sync tool) are noticed
// through the file and announced with changedOutside(); our own commits never are.
class AddressBookDatabase : public QObject
{
    Q_OBJECT

public:
    static constexpr int SchemaVersion = 1;
    static constexpr qint32 ApplicationId = 0x43574142; // "CWAB"
    static const QString FileName;                       // "AddressBook.sqlite"

    explicit AddressBookDatabase(QObject *parent = nullptr);
    ~AddressBookDatabase() override;

    // Opens the database file (made when missing) and reads every record. A file that is not an
    // address book of ours, is damaged or was written by a newer version is renamed aside, never
    // overwritten, and an empty book is started; openProblem() then says what happened. A file
    // that cannot be opened at all (no access, locked) answers a failure and changes nothing.
    Expected<AddressBookContents> open(const QString &path);
    // The same, handing the rows to `sink` rather than answering them in the contents.
    Expected<AddressBookContents> open(const QString &path, const AddressBookRowSink &sink);
    void close();
    bool isOpen() const;
    QString path() const;
    QString openProblem() const;

    // Writes records, removals and the user's own card (when given; empty clears it) in one
    // transaction; `settles`, when given, is kept in it as the record of unsaved changes whose
    // content this write holds, so that a stop before that record is removed cannot apply it again.
    Status write(const QList<AddressBookRow> &rows, const QStringList &removed, const std::optional<QString> &me,
                 const QString &settles = {});

    // Which book this is (made at the first open that could write it) and its change counter as
    // last read or written here.
    QString identity() const;
    qint64 generation() const;

    // Every record as it is now in the file.
    Expected<AddressBookContents> readAll();
    Expected<AddressBookContents> readAll(const AddressBookRowSink &sink);

    // What other connections committed since the last call (or the opening); empty when nothing.
    Expected<AddressBookChanges> takeOutsideChanges();

    // Writes the whole database to `file` (a standalone copy, replaced atomically).
    Status backupToFile(const QString &file);
    // Checks the copy in `file` (a database of ours, whole, not newer than this program) and puts
    // it in place of the current contents in one transaction. Any failure leaves the current
    // contents exactly as they were.
    Status revertToBackupFile(const QString &file);
    // The checks of revertToBackupFile, without changing anything: lets a caller make sure a
    // backup is usable before it empties the current book.
    static Status checkBackupFile(const QString &file);
    // Removes the working copy a revert of the address book at `path` left when it was killed.
    // Call it at start, before the address book is opened.
    static void removeInterruptedRevert(const QString &path);

signals:
    // Another connection committed something; takeOutsideChanges() tells what.
    void changedOutside();

private:
    struct Statements;
    enum class OpenOutcome { Opened, Unusable, Failed };

    OpenOutcome openLocked(const QString &path, AddressBookContents *contents, const AddressBookRowSink *sink, QString *error);
    Status moveAsideLocked(const QString &reason);
    void closeLocked();
    Expected<AddressBookContents> readAllLocked(const AddressBookRowSink *sink, bool *damaged = nullptr);
    int beginReadLocked(qint64 *counter);
    qint64 changeCounterLocked(bool *ok);
    qint64 dataVersionLocked();
    void startWatching();
    void fileChanged();
    void checkOutside();

    mutable QMutex m_mutex;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Statements> m_statements;
    QString m_path;
    QString m_openProblem;

    // Change tracking: every commit raises a counter stored in the file and stamps the rows it
    // touched with it. We have seen everything up to m_seenChange, and our own commits above it.
    qint64 m_seenChange = 0;
    QList<std::pair<qint64, qint64>> m_ownChanges; // (first, last], ours
    qint64 m_dataVersion = -1;
    QString m_seenMe;
    QString m_identity;
    qint64 m_generation = 0;

    QString m_watchedPath; // the main thread's copy of m_path, for the watcher
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_checkTimer = nullptr;
};
