#pragma once

#include "Contracts/Shell.h"
#include "Platform/Expected.h"

#include <QObject>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class BackupProgressDialog;
struct RestoreJournal;
class QTimer;

// Backup and restore of everything Cardwell keeps about the user's contacts, the address book
// included, as one package: a folder "<name>.cw7backup".
//
// A backup is written into a private folder beside the destination and renamed into place at
// the end, so that a cancelled or failed backup leaves an earlier package of that name as it
// was. A member that could not be written whole is left out of the package and named in one
// alert at the end; the package restores with the others.
//
// A restore replaces only the kinds of data the package holds: the current data of a kind it
// lacks (a member that failed at the backup) stays as it is. It first refuses a member larger
// than its kind can be, then copies the package into a
// private folder beside the data folder (regular files and folders only, within a size limit)
// and checks every member there before anything is touched.
// Then it sets aside what it replaces (the members' files, the categories, the address book),
// restores the categories and the address book, swaps each member in by rename and has the
// subsystems reload. A failure from there on puts back everything set aside: a failed restore
// leaves the user's data as it was. The file work (copies, checks, the address book's set-aside
// and revert, the removal of what was replaced) runs on worker threads; the main thread turns its
// event loop between the steps, so that the window answers and the progress window follows. What
// a restore replaced is moved out of the way in one rename and removed in the background; a quit
// stops that removal and the next start goes on with it.
class QABDBBackupController : public QObject, public BackupService
{
    Q_OBJECT

public:
    // How a restore ended (the negative codes are those of the alerts).
    enum RestoreResult {
        Restored = 0,
        Cancelled = 1,
        Refused = 2, // the package or one of its members cannot be used; nothing changed
        EditedWindowsOpen = -1,
        CategoriesError = -2,
        ContactsError = -3,
        OtherError = -4,
        CommunicationsError = -5,
    };

    // A package is at most this large.
    static constexpr qint64 MaxPackageBytes = 16LL * 1024 * 1024 * 1024;

    static QABDBBackupController *sharedInstance();

    // Menu commands: ask for a destination and write a package; ask for a package and restore it.
    Q_INVOKABLE void backupDB() override;
    Q_INVOKABLE void restoreDB() override;
    // Asks the user to confirm, then restores from the package; an empty path does nothing.
    void restoreDBFromFile(const QString &path) override;
    void stopForQuit() override;
    bool isRestoring() const override { return m_restore != nullptr; }
    void undoInterruptedRestore() override;

    // After the save panel: asks before replacing an existing package at the path the backup
    // will really have, then writes it.
    void backupDBToChosenPath(const QString &chosen);
    // Writes the package (the path ends in ".cw7backup"); ends with backupFinished.
    void writeBackupToPath(const QString &packagePath);
    void cancelBackup();
    // The end of the confirmation: only the default button restores.
    void validationReturnCode(int returnCode);
    void cancelRestore();
    // Shows the alert of a restore's error code.
    static void treatRestoreError(int code);

    bool isBusy() const;
    // Returns once the removals in the background have ended.
    void waitForRemovals();

    // The package being restored, kept until the next restore.
    QString restoredFile;
    // How long the address book may take to announce its reload after a revert.
    int suicideReloadTimeoutMs = 60000;
    // The bytes free on the file system that holds `path` (a restore's copy goes beside the
    // data folder); -1 when unknown.
    std::function<qint64(const QString &path)> freeBytesAt;
    // The progress window of the work under way; null when idle.
    QPointer<BackupProgressDialog> progress;

signals:
    // written: a package is in place (some members may have failed, as told); false when the
    // backup was cancelled or nothing could be written.
    void backupFinished(bool written);
    void restoreFinished(int result);

private:
    struct Backup;
    struct Restore;
    struct Work;

    QABDBBackupController();
    ~QABDBBackupController() override;

    // Runs `work` on a worker thread, then `then` with its result on this thread.
    void runOnWorker(std::function<Status()> work, std::function<void(const Status &)> then);
    // Hands the finished worker's result to its continuation, once.
    void workerFinished();
    void showProgress(const QString &step, bool cancellable);
    void closeProgress();

    void finishBackup();

    // A task import under way would add its tasks to the store a restore replaces: the restore
    // is refused, and the user told why.
    bool refusedForImport();
    void stagedAndChecked(const Status &checked);
    void asideAndJournaled(const Status &written);
    void restoreCategoriesAndContacts();
    void bookReverted(const Status &reverted);
    void restoreABFinished();
    void stopAwaitingBook();
    void filesNext();
    // Runs `step` of the restore at the next turn of the event loop (at once within a quit).
    void nextTurn(std::function<void()> step);
    void runPendingStep();
    void restoreFiles();
    void reloadStep();
    void metadataStep();
    Status swapMembers();
    // The subsystems' reloads after the swap, in order; each answers false when it failed.
    static QList<std::function<bool()>> reloads(bool tasksRestored, bool communicationsRestored);
    void nextReload();
    void resetMetadata();
    void failRestore(int code, const QString &reason);
    bool rollBack();
    // Puts back what the journal's restore set aside, from what is on the disk; true when all
    // of it is back. The mass edits' record apart: a reload of the contacts forgets it.
    static bool putBackFiles(const RestoreJournal &journal);
    static bool putBackMassEdits(const RestoreJournal &journal);
    void endRestore(int result);
    // Moves `path` out of the way beside `owner` (the folder whose leftovers a start looks for)
    // and removes it on a worker; at once when it cannot move.
    void removeInBackground(const QString &path, const QString &owner);
    void removeSetAside(const QString &folder);

    std::unique_ptr<Backup> m_backup;
    std::unique_ptr<Restore> m_restore;
    std::unique_ptr<Work> m_work; // the worker under way, if any
    QList<QFuture<void>> m_removals;
    std::atomic_bool m_stopRemovals{false};
};
