#pragma once

#include "Contracts/Communications.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class RecordKindManager;

// Turns the transcripts saved in "~/Documents/iChats" (".ichat" and ".chat" files) into chat
// records: at start those that came since the last run, while running those written into the
// folder, and on request all of them. The names of the folder's entries already seen are kept in
// "ichatFilesPath.plist" (binary, written atomically) in the data folder. Main thread only.
class QABIChatScannerModel : public QObject, public ChatScannerModel
{
    Q_OBJECT

public:
    static inline const QString ScanningKey = QStringLiteral("PO_ichatScannerActivated");

    QABIChatScannerModel();
    static QABIChatScannerModel *sharedInstance();

    // A QObject implementing QABIChatScannerDelegate; anything else is told nothing.
    void setDelegate(QObject *delegate) override;
    QObject *delegate() const { return m_delegate; }
    void applicationIsStarting() override;

    // Applies the stored setting: on, the folder is watched and what is new (everything when the
    // list file is missing) is imported; off, nothing is watched.
    void prefsForScanChanged();
    void getNewLogsSinceLastLaunch();
    void newScanOfLogsDirectory();
    // A change seen in the folder: what is new is imported and stored at once.
    void somethingChangedTreatment();

    bool isScanning() const { return m_isScanning; }
    QSet<QString> fileNamesSet() const { return m_fileNamesSet; }

    static QString transcriptsFolder();
    static QString listFile();
    static bool isTranscriptName(const QString &name);

private:
    QStringList listedNames() const;
    RecordKindManager *chatManager() const;
    void watch();
    // Reads the list file into fileNamesSet; false when the file is missing. An unreadable one
    // is logged and set aside and the list is rebuilt from the stored chats.
    bool readList();
    void writeList(const char *operation);
    void importNames(const QStringList &names, bool withProgress, const char *operation);
    void scanNames(const QStringList &names, bool withProgress, const char *operation);
    void postNewRecords();

    bool m_isScanning = false;
    bool m_importing = false;
    bool m_changedWhileImporting = false;
    QSet<QString> m_fileNamesSet;
    QFileSystemWatcher m_watcher;
    QPointer<QObject> m_delegate;
};
