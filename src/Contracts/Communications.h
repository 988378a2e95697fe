#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/ContractTypes.h"
#include "Contracts/ItemWindowManager.h"

#include <QString>
#include <QStringList>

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
};

// The chat-log watcher ("QABIChatScannerModel").
class ChatScannerModel : public virtual ApplicationLifecycle
{
public:
    // The scanner's pane ("QABIChatScannerController"), told of new transcripts.
    virtual void setDelegate(QObject *delegate) = 0;
};
