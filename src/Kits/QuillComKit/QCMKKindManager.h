#pragma once

#include "Contracts/Communications.h"

#include <QImage>
#include <QObject>
#include <QString>

class QCMKRecordManager;

// The record manager of one kind ("QCMKRecord" for every kind), made and owned by its store; a
// facade over the store for that kind, keeping the search text last applied to it. The managers
// of the shared store are reached by name ("QCMKCallManager" …) or by QCMKRecordManager::manager.
class QCMKKindManager : public QObject, public RecordKindManager
{
    Q_OBJECT

public:
    QCMKKindManager(QCMKRecordManager *store, const QString &recordClass);

    QString recordClass() const { return m_recordClass; }
    QCMKRecordManager *store() const { return m_store; }

    QString lastResearch() override { return m_lastResearch; }
    void setLastResearch(const QString &text) override { m_lastResearch = text; }
    QString searchTextFieldPlaceHolderString() override;
    bool isSearchable() override { return true; }
    QList<QCMKRecordPtr> recordsForLabelPersonsUID(const std::optional<QStringList> &labels,
                                                   const std::optional<QStringList> &personIds) override;
    QImage imageForDirection(int direction) override { return directionImage(direction); }
    // A document's files, a call's recording, a chat's transcript, each opened by the desktop; an
    // e-mail in a read-only record window ("QABComCenterWindowController"; absent: nothing).
    void openRecord(const QCMKRecordPtr &record) override;

    Status storeRecord(const QCMKRecordPtr &record) override;
    Status storeRecordSaveDatas(const QCMKRecordPtr &record, bool save) override;
    Status saveDatasToDisk() override;
    Status unstoreRecord(const QCMKRecordPtr &record) override;

    bool backupData() override;
    bool restoreData() override;
    Status checkBackupAtPath(const QString &communicationsFolder) override;

    // 0 incoming, anything else outgoing: the theme's arrow, or one drawn when it has none.
    static QImage directionImage(int direction);
    // A 16-pixel image of the theme's icon, or a drawn square when the theme has none.
    static QImage namedImage(const QString &themeName);

private:
    QCMKRecordManager *m_store;
    QString m_recordClass;
    QString m_lastResearch;
};

// The managers of the kinds that keep search-metadata files.
class QCMKMetadataKindManager : public QCMKKindManager, public MetadataKeeper
{
    Q_OBJECT

public:
    using QCMKKindManager::QCMKKindManager;

    unsigned checkMetadataFiles() override;
    bool createLackingMetadataFiles() override;
};

class QCMKCallManager : public QCMKMetadataKindManager
{
    Q_OBJECT

public:
    explicit QCMKCallManager(QCMKRecordManager *store);
    static QCMKCallManager *sharedInstance();
};

class QCMKChatManager : public QCMKMetadataKindManager
{
    Q_OBJECT

public:
    explicit QCMKChatManager(QCMKRecordManager *store);
    static QCMKChatManager *sharedInstance();
};

class QCMKDocManager : public QCMKMetadataKindManager
{
    Q_OBJECT

public:
    explicit QCMKDocManager(QCMKRecordManager *store);
    static QCMKDocManager *sharedInstance();
};

class QCMKFaxManager : public QCMKMetadataKindManager
{
    Q_OBJECT

public:
    explicit QCMKFaxManager(QCMKRecordManager *store);
    static QCMKFaxManager *sharedInstance();
};

// The e-mail manager has no settings of its own: its part of the "Emails" pane is empty.
class QCMKEmailManager : public QCMKKindManager, public MailRecordPreferences
{
    Q_OBJECT

public:
    explicit QCMKEmailManager(QCMKRecordManager *store);
    static QCMKEmailManager *sharedInstance();

    void setupPreferences() override {}
    void savePreferences() override {}
    void defaultsActivated(QObject *) override {}
    QList<QWidget *> prefTabViewItems() override { return {}; }
};
