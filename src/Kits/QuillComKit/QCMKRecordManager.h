#pragma once

#include "Contracts/Communications.h"
#include "Kits/QuillComKit/QCMKRecordArchive.h"
#include "Platform/Expected.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class CategoryService;
class QCKAddressBook;
class QCMKKindManager;

// The communication record store: every record kind in an archive of its own in the
// "Communications" folder ("Calls.data", "Chats.data", "Documents.data", "Faxes.data",
// "Meetings.data", and "Emails/Emails.data", which backups leave out), each read on first use
// and written atomically; a record stored or removed on its own is appended to the kind's journal
// instead, which the next save of the kinds (and a backup) folds into the file. Records are kept by unique id (a record stored twice is there once),
// in ascending main date then unique id, and indexed by the persons they concern. Reading does
// nothing but read: a damaged or foreign file is renamed aside (one log line) and its kind
// starts empty; a record inside of the wrong kind or types is left out and logged, and the file
// is copied aside before this kind is first written over it.
//
// A record changed in place is indexed again when it is stored again. Categories come from
// "QABLabelController" (absent: there are none); persons from the address book. Main thread only.
class QCMKRecordManager : public QObject, public RecordStore
{
    Q_OBJECT

public:
    static inline const QString AllLabel = QStringLiteral("ALL");
    static inline const QString IncomingLabel = QStringLiteral("INCOMING");
    static inline const QString OutgoingLabel = QStringLiteral("OUTGOING");
    static inline const QString OthersPerson = QStringLiteral("OTHERS");

    // The program's store, over Paths::communicationsFolder() and the shared address book.
    static QCMKRecordManager *sharedInstance();
    // A store over another folder (tests, benchmarks); `addressBook` must outlive it.
    QCMKRecordManager(const QString &communicationsFolder, QCKAddressBook *addressBook, QObject *parent = nullptr);
    ~QCMKRecordManager() override;

    // The kind managers of the shared store: of a class name ("QCMKRecord" for every kind; null
    // for a name of no kind), or of a record's kind.
    static QCMKKindManager *manager(const QString &className);
    static QCMKKindManager *manager(const QCMKRecord &record);
    // The same in this store.
    QCMKKindManager *managerForClass(const QString &className);

    QString communicationsFolder() const { return m_folder; }
    // The folder of the record pages; emptied by cleanHtmlCache.
    static QString htmlCacheFolder();

    // RecordStore
    QHash<QString, QList<QCMKRecordPtr>> recordsForClassLabelsPersonsUID(
        const QString &recordClass, const std::optional<QStringList> &labels,
        const std::optional<QStringList> &personIds) override;
    QStringList labelsForSource(const QString &recordClass) override;
    QList<QCKPersonPtr> personsForSourceForLabels(const QString &recordClass,
                                                  const std::optional<QStringList> &labels) override;
    QString nicerLabelForSourceForLabel(const QString &recordClass, const QString &label) override;
    QImage imageForSourceForLabel(const QString &recordClass, const QString &label) override;
    void cleanHtmlCache() override;

    // The records of one kind (not "QCMKRecord"), as the query answers them.
    QList<QCMKRecordPtr> recordsOfKind(const QString &className, const std::optional<QStringList> &labels,
                                       const std::optional<QStringList> &personIds);

    // Adds (or replaces, by unique id) and, when `save`, writes the record's kind. Refused: a
    // record of no stored kind, a record without unique id, a kind whose file could not be set
    // aside.
    Status storeRecord(const QCMKRecordPtr &record, bool save);
    // Removes the record with that record's unique id and writes its kind.
    Status unstoreRecord(const QCMKRecordPtr &record);
    // Writes every kind with unsaved changes.
    Status saveDatasToDisk();
    // The same for the kinds a backup copies (outside "Emails").
    Status saveBackedUpKinds();
    // Forgets what is held of every kind outside "Emails" and reads it again; false when a kind
    // could not be read.
    bool reloadBackedUpKinds();
    // Whether the kind files of a "Communications" folder (outside "Emails") can be read.
    static Status checkCommunicationsFolder(const QString &folder);

    // Search-metadata files of a kind, when it keeps them.
    unsigned checkMetadataFiles(const QString &className);
    void createLackingMetadataFiles(const QString &className);

private:
    struct Entry;
    struct Kind;

    Kind *kindNamed(const QString &className);
    QList<Kind *> kindsOfSource(const QString &recordClass);
    void ensureLoaded(Kind &kind);
    void ensureLoaded(const QList<Kind *> &kinds);
    void load(Kind &kind);
    // `order`: the records taken, in order (empty: all, in the file's order).
    void install(Kind &kind, Expected<QCMKRecordArchive::Contents> contents, const std::vector<qsizetype> &order);
    QString filePath(const Kind &kind) const;
    // Adds or replaces; `persisted`: as the kind's files hold it.
    void insert(Kind &kind, const QCMKRecordPtr &record, QCMKRecordArchive::IndexValues index, bool persisted,
                qsizetype storedOffset = -1, qsizetype storedSize = 0);
    bool remove(Kind &kind, const QString &uniqueId);
    Entry *newEntry(Kind &kind);
    static void fill(Kind &kind, Entry *entry, const QCMKRecordPtr &record, QCMKRecordArchive::IndexValues index,
                     bool persisted, qsizetype storedOffset, qsizetype storedSize);
    static void indexUniqueIds(Kind &kind);
    // The entry's record, made when first asked for.
    static QCMKRecordPtr recordOf(const Entry *entry);
    // Takes the entry out of the sorted list and the person index.
    void unlink(Kind &kind, const Entry *entry);
    // Writes the kind whole (folding its journal in).
    Status save(Kind &kind);
    // Writes what changed in the kind: appended to its journal when it has one to extend.
    Status persist(Kind &kind);
    Status saveChangedKinds(bool withEmails);
    std::vector<const Entry *> query(Kind &kind, const std::optional<QStringList> &labels,
                                     const std::optional<QStringList> &personIds);
    static QList<QCMKRecordPtr> recordsOf(const std::vector<const Entry *> &entries);
    bool isKnownPerson(const QString &personId) const;
    CategoryService *categories() const;

    QString m_folder;
    QCKAddressBook *m_addressBook;
    std::vector<std::unique_ptr<Kind>> m_kinds;
    QHash<QString, QCMKKindManager *> m_managers; // children, by class name
};
