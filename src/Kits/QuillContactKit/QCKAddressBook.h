#pragma once

#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKRecord.h"
#include "Kits/QuillContactKit/QCKRecordIndex.h"
#include "Kits/QuillContactKit/QCKSearchElement.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"
#include "Platform/Expected.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <optional>
#include <vector>

class AddressBookDatabase;
struct AddressBookChanges;
struct AddressBookRow;
struct AddressBookContents;
struct AddressBookRowSink;

// The address book: every person and group, kept in memory and stored in the SQLite database
// "AddressBook/AddressBook.sqlite" of the data folder. Reads are safe from any thread;
// edits are made on one thread (the main one) while save() may run on another. Changes other
// processes make to the file are merged in (records with unsaved edits here keep those edits)
// and announced with kQCKDatabaseChangedExternallyNotification, user info kABUpdatedRecords.
class QCKAddressBook : public QObject
{
    Q_OBJECT

public:
    // The one store of the program, on the default database; made on first use, never destroyed.
    static QCKAddressBook *sharedAddressBook();
    static QString defaultDatabasePath();

    // A store on another database file (a second instance, tests, benchmarks).
    explicit QCKAddressBook(const QString &databasePath, QObject *parent = nullptr);
    ~QCKAddressBook() override;

    // What went wrong when the database was opened (a damaged file moved aside, a file that
    // cannot be opened at all), empty when nothing did. When the file cannot be opened the book
    // is empty and save() fails.
    QString openProblem() const;
    // The persons, and the groups, whose rows could not be read when the book was last read
    // whole (at open, at a revert): they are left out of the book and their rows stay as they are
    // in the file.
    qsizetype unreadablePersons() const;
    qsizetype unreadableGroups() const;
    // The records of a kind this version does not know, left out and kept alike.
    qsizetype unreadableOthers() const;

    QList<QCKPersonPtr> people() const; // in store order
    QList<QCKGroupPtr> groups() const;  // smart groups included, in store order

    QCKPersonPtr me() const;
    bool setMe(const QCKPersonPtr &person); // a person of this store, or null to clear

    // The person or group with that unique id, null when none. An id without a record suffix is
    // taken as a person's: ":ABPerson" is added.
    QCKRecordPtr recordForUniqueId(const QString &uniqueId) const;

    // Refused (false) for a record that is in a store already or whose id is taken.
    bool addRecord(const QCKRecordPtr &record);
    // The record leaves the store and every group; false when it was not in this store.
    bool removeRecord(const QCKRecordPtr &record);
    // Whether persons who leave are told as personNamesChanging: withheld by a caller that itself
    // writes again, before anything is saved, whatever names them.
    enum class LeavingNotice { Told, Withheld };
    // The same for many records at once, in one pass over the store's lists and each group;
    // those not in this store are passed over. Answers how many left.
    qsizetype removeRecords(const QList<QCKRecordPtr> &records, LeavingNotice notice = LeavingNotice::Told);

    // Writes what changed since the last save, in one transaction. Saves are serialised and may
    // run on any thread. A failed save keeps the changes for the next one, and on the disk in the
    // journal beside the database ("<database>.unsaved") when it can: the next open applies the
    // journal to the book read, and the first save that succeeds removes it.
    Status save();
    // Whether every change not yet saved is in the journal (a save failed, nothing changed since):
    // a stop loses none of them.
    bool unsavedChangesAreJournaled() const;
    // Whether changes a stop left in the journal were applied when the book was opened; they stay
    // pending until a save writes them.
    bool openedWithJournaledChanges() const { return m_openedWithJournal; }
    QString journalPath() const { return m_journalPath; }
    // A journal found at open that was not applied because it could not be read, or was written
    // for another book or for an earlier state of this one that later changes overtook: why, and
    // where it is kept for the user. None when every change it held is in the book.
    struct UnappliedJournal
    {
        QString reason;
        QString keptAt;
    };
    std::optional<UnappliedJournal> unappliedJournal() const { return m_unappliedJournal; }
    // The journal the unsaved changes are kept in on the disk: one name from the first save that
    // fails to the next one that succeeds, each rewrite holding every change of the ones before.
    // Empty while none is kept.
    QString journalName() const;
    // Whether the book holds every change of the journal of that name: applied at open, kept
    // since, or saved by a save whose stop came before the journal was removed.
    bool holdsJournal(const QString &name) const;

    // The persons matching the element, in store order.
    QList<QCKPersonPtr> recordsMatchingSearchElement(const QCKSearchElementPtr &element) const;

    // Saves, then writes the whole database into the folder `path` (made when missing).
    bool backupDatabaseToPath(const QString &path);
    // Puts the database written by backupDatabaseToPath into `path` in place of the current one,
    // after checking it, and reloads every record (unsaved edits and their journal are dropped; records held from
    // before are left standing alone). Then, on the store's thread at the next turn of its event
    // loop, posts kABSuicideReloadNotification once. On failure nothing changes and the answer is
    // false.
    bool revertToBackupFromPath(const QString &path);
    // Whether revertToBackupFromPath would accept the backup in `path`.
    static Status checkBackupAtPath(const QString &path);

public slots:
    // Merges and announces what other processes changed; runs when the file changes.
    void checkForOutsideChanges();

signals:
    // Persons of the store whose display name is about to change (QCKPerson::isNameProperty)
    // or who are about to leave the store, told on the editing thread before the change, so that
    // what names them elsewhere is marked stale before the change can reach any file; and persons
    // changed or removed by another program, told once they are merged. Each id once per call.
    void personNamesChanging(const QStringList &personIds);

private:
    friend class QCKRecord;

    struct Records
    {
        QList<QCKPersonPtr> people;
        QList<QCKGroupPtr> groups;
        std::vector<size_t> personHashes; // of the persons' ids (QCKRecordIndex::hashOf), hashed as they were read
        qsizetype unreadablePersons = 0;
        qsizetype unreadableGroups = 0; // smart groups included
    };
    static AddressBookRowSink loader(Records *records);
    // Into an empty store.
    void load(Records records, const AddressBookContents &contents);
    Records takeAllRecords();
    static void detachAll(const Records &records);
    QCKRecordPtr findLocked(QStringView uniqueId) const;
    void insertLocked(QCKRecordPtr record);
    void removeLocked(const QCKRecordPtr &record);
    void recordChanged(const QCKRecord &record);
    void personsWillBeRenamed(const QStringList &personIds) { emit personNamesChanging(personIds); }
    QStringList merge(const AddressBookChanges &changes, QList<QCKRecordPtr> *detached);
    static void attach(const QCKRecordPtr &record, QCKAddressBook *book);
    Status writeJournal(const QString &token, const QList<AddressBookRow> &rows, const QStringList &removed,
                        const std::optional<QString> &me) const;
    void applyJournal(const AddressBookContents &contents);
    bool holds(const AddressBookChanges &changes) const;
    Status removeJournal();

    AddressBookDatabase *m_database; // a child, so that it moves with the store between threads
    QString m_openProblem;

    mutable QMutex m_mutex; // what follows
    QCKRecordIndex m_records; // by unique id; the two lists own the records
    QList<QCKPersonPtr> m_people;
    QList<QCKGroupPtr> m_groups;
    QString m_meId;
    qsizetype m_unreadablePersons = 0;
    qsizetype m_unreadableGroups = 0;
    qsizetype m_unreadableOthers = 0;
    QSet<QString> m_changed;
    QSet<QString> m_removed;
    bool m_meChanged = false;
    quint64 m_nextOrder = 0;
    quint64 m_editSerial = 0;                // one more at each change made here
    std::optional<quint64> m_journaledSerial; // the journal holds every change up to it
    QString m_journalPath;
    QString m_journalToken; // of the journal on the disk, which the next save that succeeds settles
    QString m_settledAtOpen; // the journal the book on the disk says its last save held
    bool m_openedWithJournal = false;
    std::optional<UnappliedJournal> m_unappliedJournal;

    QMutex m_saveMutex; // one save, merge or revert at a time
    mutable QThreadPool m_searchPool; // only ever used by one search at a time
};
