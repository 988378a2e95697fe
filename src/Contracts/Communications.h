#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/ContractTypes.h"
#include "Contracts/ItemWindowManager.h"

#include "Platform/Expected.h"

#include <QImage>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The communications table of the selected contacts ("QABComCenterForContactController"); the
// contacts mode keeps one, and a fresh one is made for a single new-record command.
class ContactComTable
{
public:
    virtual ~ContactComTable() = default;

    // The page of the communications tab.
    virtual QWidget *resultView() = 0;
    virtual void loadColumns() = 0;
    virtual void saveColumns() = 0;
    // Shows the records of those persons (possibly none) of the kind chosen in the table.
    virtual void displayRecordsForContactUIDs(const QStringList &uniqueIds) = 0;
    // A new record of each kind for the selected contacts, opened in an edit window.
    virtual void addChatRecord(QObject *sender) = 0;
    virtual void addFaxRecord(QObject *sender) = 0;
    virtual void addMailingRecord(QObject *sender) = 0;
    virtual void addCallRecord(QObject *sender) = 0;
};

// The separate record windows ("QABComCenterWindowController").
class ComWindowManager : public virtual ItemWindowManager
{
public:
    // A window for each record, read-only when the record is not editable.
    virtual void openInSeparateWindow(const QList<QCMKRecordPtr> &records) = 0;
    // Each record in edit mode (e-mails and plain records open nothing).
    virtual void editInSeparateWindow(const QList<QCMKRecordPtr> &records) = 0;
    // The record in edit mode, marked edited when `edited` and the record is editable.
    virtual void editInSeparateWindowIsEdited(const QCMKRecordPtr &record, bool edited) = 0;
    // Closes the records' open windows without asking (before the records are deleted).
    virtual void forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &records) = 0;
    // Shows the record's category again in its open window.
    virtual void reloadRecordLabel(const QCMKRecordPtr &record) = 0;
};

// Instant-messaging presence ("QABBuddyStatus"); making it starts watching.
class PresenceService
{
public:
    struct Account
    {
        QString name;    // the screen name; empty when not connected
        QString service; // such as "AIM"; empty when not connected
    };

    virtual ~PresenceService() = default;

    virtual bool isConnected(const QCKPersonPtr &person) = 0;
    virtual Account connectedBuddyAccount(const QCKPersonPtr &person) = 0;
    // Whether the person has an account in a chat service, online or not.
    virtual bool hasChatAccount(const QCKPersonPtr &person) = 0;
};

// The chat-log watcher ("QABIChatScannerModel").
class ChatScannerModel : public virtual ApplicationLifecycle
{
public:
    // The scanner's pane ("QABIChatScannerController"), told of new transcripts.
    virtual void setDelegate(QObject *delegate) = 0;
};

// The record store of the record framework ("QCMKRecordManager"). Persons and categories are
// lists of unique ids and keys; std::nullopt stands for "everybody" and "every category".
class RecordStore
{
public:
    virtual ~RecordStore() = default;

    // Record class name ("QCMKRecord" for every kind) to the matching records of that kind,
    // ascending by main date, equal dates by unique id. The person id "OTHERS" stands for the
    // records linked to no person the address book knows; an empty person list matches nothing.
    virtual QHash<QString, QList<QCMKRecordPtr>> recordsForClassLabelsPersonsUID(
        const QString &recordClass, const std::optional<QStringList> &labels,
        const std::optional<QStringList> &personIds) = 0;
    // "ALL", "INCOMING", "OUTGOING", then the record categories in list order.
    virtual QStringList labelsForSource(const QString &recordClass) = 0;
    // The persons of the address book having records of that kind in those categories.
    virtual QList<QCKPersonPtr> personsForSourceForLabels(const QString &recordClass,
                                                          const std::optional<QStringList> &labels) = 0;
    // A key of the table "ComStrings" naming the category.
    virtual QString nicerLabelForSourceForLabel(const QString &recordClass, const QString &label) = 0;
    virtual QImage imageForSourceForLabel(const QString &recordClass, const QString &label) = 0;
    // Empties the page cache.
    virtual void cleanHtmlCache() = 0;
};

// The record manager of one kind: "QCMKCallManager", "QCMKChatManager", "QCMKDocManager",
// "QCMKFaxManager", "QCMKEmailManager".
class RecordKindManager
{
public:
    virtual ~RecordKindManager() = default;

    virtual QString lastResearch() = 0;
    virtual void setLastResearch(const QString &text) = 0;
    virtual QString searchTextFieldPlaceHolderString() = 0;
    virtual bool isSearchable() = 0;
    // The kind's records, as RecordStore answers them.
    virtual QList<QCMKRecordPtr> recordsForLabelPersonsUID(const std::optional<QStringList> &labels,
                                                           const std::optional<QStringList> &personIds) = 0;
    // 0 incoming, 1 outgoing.
    virtual QImage imageForDirection(int direction) = 0;
    // Opens an openable record by the framework's own means.
    virtual void openRecord(const QCMKRecordPtr &record) = 0;

    // Adds the record (replacing the one with its unique id) and writes its kind.
    virtual Status storeRecord(const QCMKRecordPtr &record) = 0;
    // With save false the record is added and written by a later saveDatasToDisk.
    virtual Status storeRecordSaveDatas(const QCMKRecordPtr &record, bool save) = 0;
    // Writes every kind with unsaved changes.
    virtual Status saveDatasToDisk() = 0;
    // Removes the record and writes its kind.
    virtual Status unstoreRecord(const QCMKRecordPtr &record) = 0;

    // Before the data folder's "Communications" folder is copied into a backup: writes what is
    // unsaved. After a restore replaced that folder: forgets what is held and reads it again
    // (e-mails excepted). Each answers whether it worked.
    virtual bool backupData() = 0;
    virtual bool restoreData() = 0;
    // Whether the record files of a "Communications" folder can be read, installing nothing.
    virtual Status checkBackupAtPath(const QString &communicationsFolder) = 0;
};

// A keeper of search-metadata files, asked by the metadata checker: the record managers of
// calls, chats, documents and faxes.
class MetadataKeeper
{
public:
    virtual ~MetadataKeeper() = default;

    // How many files are missing; writes nothing.
    virtual unsigned checkMetadataFiles() = 0;
    // Writes the missing files and records how many there are.
    virtual bool createLackingMetadataFiles() = 0;
};

// The e-mail record manager's part of the "Emails" preference pane.
class MailRecordPreferences
{
public:
    virtual ~MailRecordPreferences() = default;

    virtual void setupPreferences() = 0;
    virtual void savePreferences() = 0;
    virtual void defaultsActivated(QObject *sender) = 0;
    // The pages to add as tabs, each titled by its window title.
    virtual QList<QWidget *> prefTabViewItems() = 0;
};

// The mailbox chooser of the e-mail records ("QCMKEmailPrefController"), made per use by whoever
// shows it: the mail program's mailboxes whose messages become e-mail records.
class MailboxChooser
{
public:
    virtual ~MailboxChooser() = default;

    // The chooser's view, made on first call; whoever places it in a window owns it from then.
    virtual QWidget *view() = 0;
    // The mailboxes chosen in the view; empty when none is.
    virtual QStringList observedMailboxes() = 0;
    // Stores the choice.
    virtual void savePreferences() = 0;
};
