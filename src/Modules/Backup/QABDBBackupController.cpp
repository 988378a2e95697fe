/*
 * Saves the user's data into a package folder and brings it back from one, one operation at a
 * time. A backup is built in a private folder and renamed into place at its end. A restore copies
 * and checks the package, sets the current data aside, records that in a journal, then swaps files
 * in and reloads the subsystems. Long jobs run on a worker and hand their status to a continuation
 * on this object's thread; shorter restore steps wait for a later turn of the event loop. A failed
 * restore puts the old data back, and a restore cut short is undone from its journal at the next
 * start.
 */
#include "Modules/Backup/QABDBBackupController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Contracts/Import.h"
#include "Contracts/SourceProviders.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Backup/BackupPackage.h"
#include "Modules/Backup/BackupProgressDialog.h"
#include "Modules/Backup/RestoreJournal.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/BusyCursor.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "Platform/Strings.h"
#include "Platform/Threads.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "Widgets/QABMainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QTimer>
#include <QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

CW_REGISTER_SHARED_CLASS(QABDBBackupController, BackupService);

namespace {

const QString IdentificationResource = QStringLiteral(":/Cardwell/QuillIdentifier.plist");

// Some keys hold characters outside ASCII, such as the ellipsis of the progress steps, so they are
// read as UTF-8.
QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromUtf8(key));
}

// For notices alone: no handler is passed, so nothing waits for the answer.
void showAlert(const QString &title, const QString &message)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.defaultButton = cw7("OK");
    alert.begin(nullptr);
}

// A rename in one file system; false with one log line when it fails.
bool renameEntry(const QString &from, const QString &to)
{
    // Unlike QFile::rename, this replaces an existing file without asking and does not fall back
    // to copying: it fails across file systems. The private folders are therefore made beside what
    // they stand in for.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    Log::line(QStringLiteral("QABDBBackupController: cannot move %@ to %@: %@"), from, to,
              QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool exists(const QString &path)
{
    // QFileInfo::exists follows a link and answers false when its target is gone. The second test
    // counts such a link as present, so that it is moved or removed like other entries.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The search-metadata count keys the keepers record.
const char *const MetadataCountKeys[] = {
    "2.5_MetadataFiles_TaskManager_Count",     "2.5_MetadataFiles_QCMKCallManager_Count",
    "2.5_MetadataFiles_QCMKChatManager_Count", "2.5_MetadataFiles_QCMKFaxManager_Count",
    "2.5_MetadataFiles_QCMKDocManager_Count",
};

// The record managers of the kinds a package holds, in the order they are asked.
QList<RecordKindManager *> recordManagers()
{
    // The first manager in this list also checks a package's communications before a restore, see
    // validationReturnCode.
    return ClassRegistry::all<RecordKindManager>(
        {ClassName::QCMKCallManager, ClassName::QCMKChatManager, ClassName::QCMKFaxManager, ClassName::QCMKDocManager});
}

QString kindName(BackupPackage::Kind kind)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (kind) {
    case BackupPackage::Kind::Contacts:
        return cw7("contacts");
    case BackupPackage::Kind::Categories:
        return cw7("categories");
    case BackupPackage::Kind::CompanyCards:
        return cw7("company cards");
    case BackupPackage::Kind::Ratings:
        return cw7("contact ratings");
    case BackupPackage::Kind::CardTemplates:
        return cw7("card templates");
    case BackupPackage::Kind::Tasks:
        return cw7("tasks");
    case BackupPackage::Kind::Communications:
        return cw7("communications");
    }
    return {};
}

// What the restore replaces, and what it keeps because the package lacks it.
// The package named as the user knows its path, and what it holds.
QString restoreConfirmation(const QString &package, const QList<BackupPackage::Kind> &held)
{
    // The kinds are walked in the order of AllKinds, whatever the order of `held`. A package with
    // tasks and contacts gives "contacts, tasks" as replaced and "categories, company cards,
    // contact ratings, card templates, communications" as kept.
    QStringList replaced;
    QStringList kept;
    for (const BackupPackage::Kind kind : BackupPackage::AllKinds)
        (held.contains(kind) ? replaced : kept) << kindName(kind);
    QString message = Strings::format(cw7("Your actual data will be overwritten: the backup \"%@\" holds %@."),
                                      ProfileMove::shown(package), replaced.join(QStringLiteral(", ")));
    if (!kept.isEmpty())
        message += u' ' + Strings::format(cw7("It holds no %@: your current ones are kept."), kept.join(QStringLiteral(", ")));
    return message;
}

} // namespace

// The state of one backup, from the accepted path until finishBackup takes it out of m_backup. The
// worker holds a pointer to `cancelled`, so this object has to outlive the copying.
struct QABDBBackupController::Backup
{
    QString packagePath;
    // Where the package is built; at the end this whole folder is renamed to packagePath.
    QString staging;
    QStringList failed;              // members, in the order tried
    QHash<QString, QString> reasons; // of the failed members, when known
    // Atomic because the worker polls it while this object's thread sets it.
    std::atomic_bool cancelled{false};
};

// The state of one restore, from the confirmed question until endRestore takes it out of
// m_restore. `staged` and `aside` both lie inside `work`, so a member changes places by renames
// alone. The flags record how far the restore came, and rollBack undoes only what they tell.
struct QABDBBackupController::Restore
{
    QString package;
    QString work;   // private, beside the data folder
    QString staged; // the copy of the package, then what is left of it
    QString aside;  // what the restore replaces
    std::atomic_bool cancelled{false};
    bool changing = false; // past the point where cancelling is offered
    QList<BackupPackage::Kind> held; // what the package holds; the current data of the other kinds stays
    bool packageHasCommunications = false;
    QString swapping; // the member being swapped in, or the last one
    RestoreJournal journal;
    bool journalWritten = false; // from here on a stop leaves the start to put everything back
    // This flag and the next two are set as the restore advances: rollBack puts back the
    // categories and the contacts, and reloads the subsystems, only where they are set.
    bool categoriesRestored = false;
    bool bookReverted = false;
    bool reloaded = false;
    bool awaitingBook = false; // listening for the address book's reload notice
    bool bookNoticed = false;  // the notice came while the revert's end was still on its way
    QTimer *reloadTimer = nullptr;
    std::function<void()> pending; // the step for the next turn of the event loop
    QList<std::function<bool()>> reloads; // those still to come, one a turn
    // Filled once the changes begin and destroyed with this object, so success and failure need no
    // code of their own to end it.
    std::optional<BusyCursor> busy;
};

// The mutex makes two threads that ask at the same time get the same object. It belongs to the
// thread of the first caller, and its timers and watchers need an event loop there.
QABDBBackupController *QABDBBackupController::sharedInstance()
{
    static QRecursiveMutex mutex;
    static QABDBBackupController *instance = nullptr;
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABDBBackupController; // never destroyed
    return instance;
}

// For a volume that cannot be examined the answer is -1, which CopyLimits takes as room not known:
// the copy then goes on without that check.
QABDBBackupController::QABDBBackupController()
    : freeBytesAt([](const QString &path) {
          const QStorageInfo volume(path);
          return volume.isValid() ? volume.bytesAvailable() : qint64(-1);
      })
{
}
QABDBBackupController::~QABDBBackupController() = default;

// An open file panel or question does not count as busy, since neither pointer is set yet. That is
// why the methods that receive an answer ask again before they start.
bool QABDBBackupController::isBusy() const
{
    return m_backup || m_restore;
}

// A job on the worker and what follows it. `result` is shared with the job and stays empty until
// the job has stored its status.
struct QABDBBackupController::Work
{
    QFuture<void> future;
    std::shared_ptr<std::optional<Status>> result;
    std::function<void(const Status &)> then;
};

// Runs `work` on the pool for long jobs, then `then` on this object's thread. There is one slot,
// m_work: starting a job while another is in it would drop the continuation of the first. `work`
// runs beside this thread, so what it captures has to be copied, shared or sure to outlive it.
void QABDBBackupController::runOnWorker(std::function<Status()> work, std::function<void(const Status &)> then)
{
    auto result = std::make_shared<std::optional<Status>>();
    m_work = std::make_unique<Work>();
    m_work->result = result;
    m_work->then = std::move(then);
    // The status is stored before the future counts as finished and read only afterwards, so it
    // needs no lock.
    m_work->future = QtConcurrent::run(Threads::longJobs(), [result, work = std::move(work)] { *result = work(); });
    const Work *expected = m_work.get();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, expected] {
        watcher->deleteLater();
        if (m_work.get() == expected) // not handed over already by a quit
            workerFinished();
    });
    // Set after the connection is made, so that a job that ends at once still has its signal
    // heard.
    watcher->setFuture(m_work->future);
}

// Takes the job out of m_work before calling its continuation, because that may start the next job
// at once: the end of the package check, for one, leads through stagedAndChecked to the job that
// sets the address book aside.
void QABDBBackupController::workerFinished()
{
    if (!m_work)
        return;
    const std::unique_ptr<Work> work = std::move(m_work);
    // A job that stored no status counts as failed, so it cannot pass for a success.
    work->then(work->result->value_or(Status::failure(QStringLiteral("the work did not finish"))));
}

// Brings the work under way to its end without an event loop, blocking the caller. A backup, or a
// restore that has changed nothing yet, is asked to stop and cleans up in its continuation. Each
// round of the loop deals with one thing, the running job, the waiting step or the wait for the
// address book, and this may set up the next; the loop ends when none of the three is left.
void QABDBBackupController::stopForQuit()
{
    if (m_backup)
        m_backup->cancelled = true;
    if (m_restore && !m_restore->changing)
        m_restore->cancelled = true;
    // A restore past the point of cancelling is carried to its end here, step by step: the
    // quit turns no event loop, so the address book's reload notice is not waited for.
    for (;;) {
        if (m_work) {
            m_work->future.waitForFinished(); // the copies look at the cancel flag between files
            // Called directly, because the watcher's signal would need the event loop.
            workerFinished();
        } else if (m_restore && m_restore->pending) {
            runPendingStep();
        } else if (m_restore && m_restore->awaitingBook) {
            // Reached only with no job running, so this call goes on to the files instead of just
            // noting the notice.
            restoreABFinished();
        } else {
            break;
        }
    }
    closeProgress();
    // What is left of the removals is for the next start.
    m_stopRemovals = true;
    waitForRemovals();
    // Lowered only after the wait: a removal that missed the raised flag would run on to its end
    // and hold up the quit.
    m_stopRemovals = false;
}

void QABDBBackupController::waitForRemovals()
{
    for (QFuture<void> &removal : m_removals)
        removal.waitForFinished();
    m_removals.clear();
}

// Frees the place of `path` at once, by a rename, and leaves the slow emptying to a worker. If the
// rename fails the removal is done here and the caller waits for it. `owner` decides where the
// folder awaiting removal lies: undoInterruptedRestore looks for leftovers only beside the data
// folder and the metadata folder, so it should be one of these.
void QABDBBackupController::removeInBackground(const QString &path, const QString &owner)
{
    if (!exists(path))
        return;
    const QString folder = BackupPackage::setAsideForRemoval(path, owner);
    if (folder.isEmpty()) {
        Log::line(QStringLiteral("QABDBBackupController: cannot move %@ out of the way: %@; it is removed now"), path,
                  QString::fromLocal8Bit(std::strerror(errno)));
        if (!BackupPackage::removeAll(path))
            Log::line(QStringLiteral("QABDBBackupController: cannot remove %@"), path);
        return;
    }
    removeSetAside(folder);
}

void QABDBBackupController::removeSetAside(const QString &folder)
{
    // The futures of ended removals are dropped here, which keeps the list from growing over a
    // long session.
    m_removals.removeIf([](const QFuture<void> &removal) { return removal.isFinished(); });
    // The job holds a pointer to m_stopRemovals, so this object has to outlive it; stopForQuit
    // waits for the removals for that reason too.
    m_removals.append(QtConcurrent::run(Threads::longJobs(), [folder, stop = &m_stopRemovals] {
        // A stop makes removeAll answer false as well, so the flag is looked at before a failure
        // is logged.
        if (!BackupPackage::removeAll(folder, *stop) && !stop->load())
            Log::line(QStringLiteral("QABDBBackupController: cannot remove %@"), folder);
    }));
}

// Creates the window at the first step and reuses it for later ones. The handler looks up which
// operation is under way when Cancel is pressed, not when the window is made.
void QABDBBackupController::showProgress(const QString &step, bool cancellable)
{
    if (!progress) {
        progress = new BackupProgressDialog;
        progress->setAttribute(Qt::WA_DeleteOnClose);
        connect(progress, &BackupProgressDialog::cancelRequested, this, [this] {
            if (m_backup)
                cancelBackup();
            else if (m_restore)
                cancelRestore();
            else
                closeProgress(); // the work has ended
        });
    }
    progress->setStep(step);
    progress->setCancellable(cancellable);
    progress->show();
    progress->raise();
}

void QABDBBackupController::closeProgress()
{
    // Not close(): a dialog's close is its reject, which stands for Cancel here.
    if (progress) {
        progress->hide();
        // Deleted later and not here, because this may be running inside a signal of that very
        // window.
        progress->deleteLater();
        progress = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Backup

void QABDBBackupController::backupDB()
{
    if (isBusy())
        return;
    auto *panel = new QFileDialog(nullptr, cw7("Choose the destination"), QDir::homePath());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // We ask ourselves, about the path the package will really have.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::ApplicationModal);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &chosen) { backupDBToChosenPath(chosen); });
    // Returns at once: the backup goes on from fileSelected, which is not sent when the panel is
    // dismissed.
    panel->open();
}

// The question is about the name with its suffix: choosing "Home" looks for "Home.cw7backup", and
// only an entry of that name is asked about.
void QABDBBackupController::backupDBToChosenPath(const QString &chosen)
{
    if (chosen.isEmpty() || isBusy())
        return;
    const QString packagePath = BackupPackage::packagePathForChosenPath(chosen);
    if (!exists(packagePath)) {
        writeBackupToPath(packagePath);
        return;
    }
    Alert question;
    question.title = Strings::format(cw7("\"%@\" already exists. Do you want to replace it?"), packagePath);
    question.message = cw7("Replacing it overwrites its current contents once the new backup is written.");
    question.defaultButton = cw7("Replace");
    question.alternateButton = cw7("Cancel");
    question.begin(nullptr, [this, packagePath](int returnCode) {
        if (returnCode == Alert::DefaultReturn && !isBusy())
            writeBackupToPath(packagePath);
    });
}

// Builds the package in the staging folder: what the subsystems save themselves is written on this
// thread, then the worker copies the members of the data folder, then finishBackup puts the result
// in place. An earlier package at the path stays untouched until then. A member that fails is
// noted and the others go on.
void QABDBBackupController::writeBackupToPath(const QString &packagePath)
{
    if (isBusy())
        return;
    m_backup = std::make_unique<Backup>();
    Backup &backup = *m_backup;
    backup.packagePath = QFileInfo(packagePath).absoluteFilePath();
    backup.staging = BackupPackage::makePrivateFolderBeside(backup.packagePath, QStringLiteral("partial"));
    if (backup.staging.isEmpty()) {
        Log::line(QStringLiteral("QABDBBackupController: cannot create a folder beside %@: %@"), backup.packagePath,
                  QString::fromLocal8Bit(std::strerror(errno)));
        // Reset before the alert and the signal, so that whoever hears them finds isBusy() false.
        m_backup.reset();
        showAlert(cw7("The backup could not be written"),
                  Strings::format(cw7("No folder can be created in \"%@\"."), QFileInfo(packagePath).absolutePath()));
        emit backupFinished(false);
        return;
    }
    showProgress(cw7("Saving contacts and categories…"), true);
    const QString staging = backup.staging;
    // A member that fails is left out whole: the package holds only members a restore can use.
    const auto leaveOut = [&backup, &staging](const QStringList &names, const QString &reason = {}) {
        // Two record managers that fail both bring "Communications" here: it is removed again, but
        // listed only once. A later reason replaces an earlier one.
        for (const QString &name : names) {
            if (!BackupPackage::removeAll(staging + u'/' + name))
                Log::line(QStringLiteral("QABDBBackupController: cannot remove the partial %@ of %@"), name, staging);
            if (!backup.failed.contains(name))
                backup.failed << name;
            if (!reason.isEmpty())
                backup.reasons.insert(name, reason);
        }
    };

    QFile identification(IdentificationResource);
    QFile version(staging + QStringLiteral("/version.plist"));
    // flush() belongs to the test because write() may only fill a buffer: a full disk can show up
    // first when the bytes go out.
    const bool versionWritten = identification.open(QIODevice::ReadOnly) &&
                                version.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                                version.write(identification.readAll()) >= 0 && version.flush();
    version.close();
    if (!versionWritten) {
        Log::line(QStringLiteral("QABDBBackupController: cannot write version.plist"));
        leaveOut({QStringLiteral("version.plist")});
    }

    // With no category service registered the package simply has no categories, and nothing is
    // noted as failed.
    if (auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController)) {
        const bool written = categories->backupDBToPath(staging);
        Log::line(written ? QStringLiteral("Labels OK") : QStringLiteral("Labels NOK"));
        // The links name the categories of the other file: the two go together.
        if (!written)
            leaveOut({QStringLiteral("labels.plist"), QStringLiteral("labelsProperties.plist")});
    }
    const bool bookWritten = QCKAddressBook::sharedAddressBook()->backupDatabaseToPath(staging + u'/' + BackupPackage::AddressBook);
    Log::line(bookWritten ? QStringLiteral("AddressBook OK") : QStringLiteral("AddressBook NOK"));
    if (!bookWritten)
        leaveOut({BackupPackage::AddressBook});
    // Records a manager could not write are not in its files as they stand: the folder of the
    // communications goes only whole.
    for (RecordKindManager *manager : recordManagers()) {
        if (!manager->backupData()) {
            Log::line(QStringLiteral("QABDBBackupController: a record manager could not save its records"));
            leaveOut({BackupPackage::Communications}, cw7("its records could not all be saved"));
        }
    }
    // A copy for the worker, which must not read `failed` while this thread owns it. It keeps a
    // member already given up, such as communications with unsaved records, from being copied
    // after all.
    const QStringList leftOut = backup.failed;

    showProgress(cw7("Copying files…"), true);
    // Stays valid while the worker runs: the Backup is destroyed by finishBackup, which is called
    // from the job's continuation.
    const std::atomic_bool *cancelled = &backup.cancelled;
    auto copyResults = std::make_shared<QList<QPair<QString, QString>>>(); // member, failure ("" for copied)
    runOnWorker(
        [staging, cancelled, copyResults, leftOut] {
            for (const QString &name : BackupPackage::dataFolderMembers()) {
                const QString source = Paths::dataFile(name);
                if (!exists(source) || leftOut.contains(name))
                    continue; // the profile has none, or it is left out already
                BackupPackage::CopyLimits limits;
                limits.skippedNames = {BackupPackage::Emails};
                limits.cancelled = cancelled;
                // A copy that fails leaves nothing in the package.
                const Status copied = BackupPackage::copy(source, staging + u'/' + name, limits, nullptr);
                // Looked at before the outcome is recorded, since a copy that was interrupted
                // would otherwise be listed as a member that failed.
                if (cancelled->load())
                    return Status::failure(QStringLiteral("cancelled"));
                copyResults->append({name, copied ? QString() : copied.error()});
            }
            return Status::success();
        },
        [this, copyResults](const Status &) {
            // The status of the job is not used: the outcome of each member is in copyResults, and
            // finishBackup looks at the cancel flag itself.
            static const QHash<QString, QString> logNames{
                {QStringLiteral("EnterpriseGroup.data"), QStringLiteral("Egroup")},
                {QStringLiteral("contactRating.plist"), QStringLiteral("Contact Rating")},
                {QStringLiteral("contactTemplate.plist"), QStringLiteral("Contact Template")},
                {QStringLiteral("CardwellTodo.data"), QStringLiteral("Tasks")},
                {BackupPackage::Communications, QStringLiteral("Communications")},
            };
            for (const auto &[name, failure] : std::as_const(*copyResults)) {
                Log::line(logNames.value(name) + (failure.isEmpty() ? QStringLiteral(" OK") : QStringLiteral(" NOK")));
                if (!failure.isEmpty()) {
                    Log::line(QStringLiteral("QABDBBackupController: %@"), failure);
                    if (!m_backup->failed.contains(name))
                        m_backup->failed << name;
                    // Told where the member would have been.
                    m_backup->reasons.insert(name, QString(failure).replace(m_backup->staging, m_backup->packagePath));
                }
            }
            finishBackup();
        });
}

// Only raises the flag. The staging folder is removed by finishBackup once the worker has stopped;
// a request that comes after the last copy but before finishBackup still cancels.
void QABDBBackupController::cancelBackup()
{
    if (m_backup)
        m_backup->cancelled = true;
}

// Renames the staging folder into place, or removes it when the backup was cancelled or cannot be
// placed. The state leaves m_backup first, so that isBusy() is false when backupFinished is heard.
// That signal says true for an incomplete package too: the missing parts are told in an alert.
void QABDBBackupController::finishBackup()
{
    const std::unique_ptr<Backup> backup = std::move(m_backup);
    closeProgress();
    if (backup->cancelled) {
        BackupPackage::removeAll(backup->staging);
        emit backupFinished(false);
        return;
    }
    // An earlier package of that name goes aside only now, and comes back if ours cannot take
    // its place.
    QString replaced;
    // Replacing takes two renames: the earlier package goes to "old" in a private folder, then the
    // staging folder takes its name. If the second one fails, the first is reversed.
    bool placed = false;
    if (exists(backup->packagePath)) {
        replaced = BackupPackage::makePrivateFolderBeside(backup->packagePath, QStringLiteral("replaced"));
        if (!replaced.isEmpty() && renameEntry(backup->packagePath, replaced + QStringLiteral("/old"))) {
            placed = renameEntry(backup->staging, backup->packagePath);
            if (!placed)
                (void)renameEntry(replaced + QStringLiteral("/old"), backup->packagePath);
        }
    } else {
        placed = renameEntry(backup->staging, backup->packagePath);
    }
    // When ours was not placed, the private folder goes by rmdir, which refuses a folder that is
    // not empty: an earlier package that could not return to its name stays in there and is not
    // deleted.
    if (placed && !replaced.isEmpty())
        BackupPackage::removeAll(replaced);
    else if (!replaced.isEmpty())
        QDir().rmdir(replaced);
    if (!placed) {
        BackupPackage::removeAll(backup->staging);
        showAlert(cw7("The backup could not be written"),
                  Strings::format(cw7("The backup could not be put in place at \"%@\"."), backup->packagePath));
        emit backupFinished(false);
        return;
    }
    if (!backup->failed.isEmpty()) {
        QStringList lines{Strings::format(cw7("These parts could not be saved into \"%@\": %@."), backup->packagePath,
                                          backup->failed.join(QStringLiteral(", ")))};
        for (const QString &name : std::as_const(backup->failed)) {
            if (backup->reasons.contains(name))
                lines << name + QStringLiteral(": ") + backup->reasons.value(name);
        }
        showAlert(cw7("The backup is incomplete"), lines.join(QStringLiteral("\n")));
    }
    emit backupFinished(true);
}

// ---------------------------------------------------------------------------------------------
// Restore

void QABDBBackupController::restoreDB()
{
    if (isBusy())
        return;
    auto *panel = new QFileDialog(nullptr, cw7("Choose a backup"), QDir::homePath());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    // A package is a folder.
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::ApplicationModal);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &path) { restoreDBFromFile(path); });
    panel->open();
}

// Asked before the question to the user and again when the package has been checked, since an
// import can begin in between. It tells the user itself, so a caller only has to stop. With no
// import controller registered nothing is refused.
bool QABDBBackupController::refusedForImport()
{
    auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController);
    if (!import || !import->isImporting())
        return false;
    Log::line(QStringLiteral("QABDBBackupController: a task import is under way, so nothing is restored"));
    showAlert(cw7("The backup cannot be restored now"),
              cw7("Tasks are being imported. Nothing was restored: restore the backup once the import has ended."));
    return true;
}

// Checks the package and asks the user; nothing is copied or changed here. The path waits in
// restoredFile for validationReturnCode.
void QABDBBackupController::restoreDBFromFile(const QString &given)
{
    if (given.isEmpty() || isBusy() || refusedForImport())
        return;
    // Drops a trailing slash, among others: "/data/Home.cw7backup/" becomes
    // "/data/Home.cw7backup", whose last part is the name with the suffix.
    const QString path = QDir::cleanPath(given);
    const Status package = BackupPackage::checkPackageFolder(path);
    if (!package) {
        Log::line(QStringLiteral("QABDBBackupController: %@"), package.error());
        showAlert(cw7("This is not a Cardwell backup"),
                  Strings::format(cw7("\"%@\" is not a backup folder ending in \".cw7backup\" and holding contacts, "
                                      "categories, tasks or other data of Cardwell. Nothing was restored."),
                                  path));
        return;
    }
    restoredFile = path;
    Alert confirm;
    confirm.title = cw7("Are you sure you want to restore data from file.");
    confirm.message = restoreConfirmation(path, BackupPackage::heldKinds(path));
    confirm.defaultButton = cw7("OK");
    confirm.alternateButton = cw7("Cancel");
    QWidget *window = nullptr;
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        window = shell->mainWindow();
    confirm.begin(window, [this](int returnCode) { validationReturnCode(returnCode); });
}

// Starts the restore once the user agreed: the worker checks the sizes, copies the package into a
// private folder and checks that copy. The user's data is not touched in this phase, so Cancel is
// offered. The private folder lies beside the data folder, which lets the later swaps be plain
// renames.
void QABDBBackupController::validationReturnCode(int returnCode)
{
    if (returnCode != Alert::DefaultReturn || restoredFile.isEmpty() || isBusy())
        return;
    m_restore = std::make_unique<Restore>();
    Restore &restore = *m_restore;
    restore.package = restoredFile;
    restore.work = BackupPackage::makePrivateFolderBeside(Paths::dataFolder(), QStringLiteral("restore"));
    if (restore.work.isEmpty()) {
        Log::line(QStringLiteral("QABDBBackupController: cannot create a folder beside %@: %@"), Paths::dataFolder(),
                  QString::fromLocal8Bit(std::strerror(errno)));
        failRestore(OtherError, {});
        return;
    }
    // putBackFiles gets these two folders from the journal's staged() and aside(), so both ways
    // have to lead to the same places.
    restore.staged = restore.work + QStringLiteral("/package");
    restore.aside = restore.work + QStringLiteral("/aside");
    showProgress(cw7("Copying and checking the backup…"), true);

    // Null when no record manager is registered; the communications are then not checked.
    RecordKindManager *checker = recordManagers().value(0);
    const QString package = restore.package;
    const QString staged = restore.staged;
    const std::atomic_bool *cancelled = &restore.cancelled;
    // Filled by the worker to choose the message: a member too large, a member damaged, or no
    // member at all, where the text of the error has to do.
    struct Refusal
    {
        QString member;
        bool tooLarge = false;
    };
    auto refusal = std::make_shared<Refusal>();
    // A copy, so that the worker does not reach into this object.
    const std::function<qint64(const QString &)> freeBytes = freeBytesAt;
    const QString work = restore.work;
    runOnWorker(
        [package, staged, cancelled, checker, refusal, freeBytes, work] {
            // A member larger than its kind can be is refused before anything is copied.
            if (const Status sized = BackupPackage::checkMemberSizes(package, &refusal->member); !sized) {
                refusal->tooLarge = true;
                return sized;
            }
            BackupPackage::CopyLimits limits;
            limits.refuseOtherThanFilesAndFolders = true;
            limits.maxBytes = MaxPackageBytes;
            // Summed before anything is copied: a package that cannot fit never fills the disk.
            limits.freeBytes = freeBytes(work);
            limits.cancelled = cancelled;
            // The checks that follow read this private copy and not the package, so what was
            // checked is what gets swapped in, even if the package changes meanwhile.
            const Status copied = BackupPackage::copy(package, staged, limits, nullptr);
            if (!copied)
                return copied;
            std::function<Status(const QString &)> checkCommunications;
            if (checker)
                checkCommunications = [checker](const QString &folder) { return checker->checkBackupAtPath(folder); };
            return BackupPackage::checkMembers(staged, checkCommunications, &refusal->member);
        },
        [this, refusal](const Status &checked) {
            // Tested first because a member is named in the other case too.
            if (!checked && refusal->tooLarge) {
                Log::line(QStringLiteral("QABDBBackupController: %@"), checked.error());
                failRestore(Refused, Strings::format(cw7("\"%@\" in the backup is larger than Cardwell can restore. "
                                                         "Nothing was restored."),
                                                     refusal->member));
                return;
            }
            if (!checked && !refusal->member.isEmpty()) {
                Log::line(QStringLiteral("QABDBBackupController: %@"), checked.error());
                failRestore(Refused, Strings::format(cw7("\"%@\" in the backup is damaged or cannot be read. Nothing "
                                                         "was restored."),
                                                     refusal->member));
                return;
            }
            // A cancelled copy also ends here: it is a failure that names no member, and the next
            // method looks at the cancel flag before the error.
            stagedAndChecked(checked);
        });
}

// Has no effect once `changing` is set: from there the restore ends by itself or is rolled back.
void QABDBBackupController::cancelRestore()
{
    if (m_restore && !m_restore->changing)
        m_restore->cancelled = true;
}

// Decides whether the restore goes ahead and, if so, prepares the way back. The cancel flag comes
// before the error, because cancelling makes the copy fail. After `changing` is set, windows are
// closed, pending saves are waited for, and the current categories, contacts and mass edits are
// copied aside. Only when the journal has been written may the first store be replaced.
void QABDBBackupController::stagedAndChecked(const Status &checked)
{
    Restore &restore = *m_restore;
    if (restore.cancelled) {
        endRestore(Cancelled);
        return;
    }
    if (!checked) {
        Log::line(QStringLiteral("QABDBBackupController: %@"), checked.error());
        failRestore(Refused, Strings::format(cw7("The backup \"%@\" cannot be read: %@. Nothing was restored."),
                                             restore.package, checked.error()));
        return;
    }
    // Files handed over since the question may have begun an import.
    if (refusedForImport()) {
        endRestore(Refused);
        return;
    }
    restore.changing = true;
    // The window answers from here on, but nothing may change the stores being replaced.
    restore.busy.emplace();
    if (progress && !progress->isModal()) {
        // Qt ignores a change of modality while a window is visible, so it is hidden first;
        // showProgress brings it back.
        progress->hide();
        progress->setWindowModality(Qt::ApplicationModal);
    }
    showProgress(cw7("Closing windows…"), false);
    for (ItemWindowManager *windows : ClassRegistry::all<ItemWindowManager>(
             {ClassName::QABComCenterWindowController, ClassName::QABContactWindowController,
              ClassName::QABGroupWindowController, ClassName::QABTaskWindowController})) {
        // Windows closed before the one that refuses stay closed, but no store has changed yet, so
        // there is nothing to roll back.
        if (!windows->closeAllWindows()) {
            failRestore(EditedWindowsOpen, {});
            return;
        }
    }
    // Read from the checked copy and not from the package or the earlier question: this list
    // decides what is replaced and reloaded from here on.
    restore.held = BackupPackage::heldKinds(restore.staged);
    restore.packageHasCommunications = restore.held.contains(BackupPackage::Kind::Communications);
    const bool hasCategories = restore.held.contains(BackupPackage::Kind::Categories);
    const bool hasContacts = restore.held.contains(BackupPackage::Kind::Contacts);

    // Nothing written for the current tasks lands over what comes in, and the search metadata is
    // marked as unchecked before the first file changes: a restore stopped anywhere from here
    // leaves the next start to check it whole.
    if (auto *tasks = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel)) {
        tasks->waitForSaves();
        if (QVKCalendarTodoManager *store = tasks->todoManager()) {
            if (const Status marked = store->setMetadataUnchecked(); !marked)
                Log::line(QStringLiteral("QABDBBackupController: %@"), marked.error());
        }
    }

    showProgress(cw7("Setting the current data aside…"), false);
    if (!AtomicFile::makeFolder(restore.aside + QStringLiteral("/categories"))) {
        failRestore(OtherError, QStringLiteral("cannot create %1").arg(restore.aside));
        return;
    }
    // Null when the package holds no categories or no service is registered. The journal then says
    // so, and neither the restore nor the way back touches the current categories.
    auto *categories = hasCategories ? ClassRegistry::find<CategoryService>(ClassName::QABLabelController) : nullptr;
    if (categories) {
        if (!categories->backupDBToPath(restore.aside + QStringLiteral("/categories"))) {
            failRestore(OtherError, QStringLiteral("the categories could not be set aside"));
            return;
        }
    }

    // Before the first change: the record from which a start puts everything back, and the mass
    // edits' record set aside with the stores it was made on.
    restore.journal.work = restore.work;
    restore.journal.categories = categories != nullptr;
    restore.journal.contacts = hasContacts;
    // Only members found in the copy are named. If it holds just "contactRating.plist" and
    // "CardwellTodo.data", the journal lists these two, and undoing leaves the other files of the
    // data folder alone.
    for (const QString &name : BackupPackage::dataFolderMembers()) {
        if (exists(restore.staged + u'/' + name))
            restore.journal.members.append(name);
    }
    // The worker completes its own copy of the journal; the continuation takes it back into the
    // restore, so that rollBack knows whether a mass edits' record was set aside.
    auto journal = std::make_shared<RestoreJournal>(restore.journal);
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    runOnWorker(
        [journal, book, hasContacts] {
            if (hasContacts && !book->backupDatabaseToPath(journal->aside() + u'/' + BackupPackage::AddressBook))
                return Status::failure(QStringLiteral("the address book could not be set aside"));
            const QString massEdits = Paths::dataFile(unfinishedMassEditsFileName());
            if (exists(massEdits)) {
                if (!QFile::copy(massEdits, journal->aside() + u'/' + unfinishedMassEditsFileName()))
                    return Status::failure(QStringLiteral("the mass edits' record could not be set aside"));
                journal->massEdits = true;
            }
            // Written last, so a journal on disk means that the copies it relies on are already in
            // the folder set aside.
            return journal->write();
        },
        [this, journal](const Status &written) {
            m_restore->journal = *journal;
            asideAndJournaled(written);
        });
}

// The turning point of a restore: from here a failure has to be undone by rollBack, and a stop by
// undoInterruptedRestore.
void QABDBBackupController::asideAndJournaled(const Status &written)
{
    if (!written) {
        failRestore(OtherError, written.error());
        return;
    }
    m_restore->journalWritten = true;
    showProgress(cw7("Restoring categories and contacts…"), false);
    nextTurn([this] { restoreCategoriesAndContacts(); });
}

// Replaces the categories on this thread, then lets the worker revert the address book. Two events
// follow in either order, the end of that job and the book's reload notice, and the files come
// after both. Without contacts in the package the files are next at once.
void QABDBBackupController::restoreCategoriesAndContacts()
{
    Restore &restore = *m_restore;
    if (restore.journal.categories) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        if (!categories || !categories->restoreDBFromPath(restore.staged)) {
            failRestore(CategoriesError, QStringLiteral("the categories could not be restored"));
            return;
        }
        restore.categoriesRestored = true;
    }
    // A package without the address book keeps the current contacts.
    if (!restore.journal.contacts) {
        filesNext();
        return;
    }
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    // The notice is queued while the revert runs: it is listened for before.
    restore.awaitingBook = true;
    NotificationCenter::defaultCenter()->addObserver(this, kABSuicideReloadNotification, book,
                                                     [this](const Notification &) { restoreABFinished(); });
    const QString archive = restore.staged + u'/' + BackupPackage::AddressBook;
    runOnWorker(
        [book, archive] {
            return book->revertToBackupFromPath(archive) ? Status::success()
                                                         : Status::failure(QStringLiteral("the address book could not be reverted"));
        },
        [this](const Status &reverted) { bookReverted(reverted); });
}

// Called when the revert job has ended. A notice that came during the job was only noted, so the
// restore goes on from here; otherwise the notice is still awaited.
void QABDBBackupController::bookReverted(const Status &reverted)
{
    Restore &restore = *m_restore;
    if (!reverted) {
        stopAwaitingBook();
        failRestore(ContactsError, reverted.error());
        return;
    }
    // Set before going on, so that a failure in a later step brings the old contacts back.
    restore.bookReverted = true;
    if (restore.bookNoticed) {
        stopAwaitingBook();
        filesNext();
        return;
    }
    // Limits the wait: the book is already reverted at this point, so a notice that stays out is
    // logged and does not fail the restore.
    restore.reloadTimer = new QTimer(this);
    restore.reloadTimer->setSingleShot(true);
    restore.reloadTimer->setTimerType(Qt::PreciseTimer);
    connect(restore.reloadTimer, &QTimer::timeout, this, [this] {
        Log::line(QStringLiteral("QABDBBackupController: the address book did not announce its reload within %@ ms; "
                                 "going on"),
                  suicideReloadTimeoutMs);
        restoreABFinished();
    });
    restore.reloadTimer->start(suicideReloadTimeoutMs);
}

// Reached from the notice, the timer or a quit. The first to get past the checks ends the wait;
// stopAwaitingBook clears the flag, so a call after that does nothing and the files are not
// started twice.
void QABDBBackupController::restoreABFinished()
{
    if (!m_restore || !m_restore->awaitingBook)
        return;
    // A job still in the slot means the revert has not ended: touching the files now would run
    // beside it.
    if (m_work) { // the revert's end carries on
        m_restore->bookNoticed = true;
        return;
    }
    stopAwaitingBook();
    filesNext();
}

void QABDBBackupController::filesNext()
{
    showProgress(cw7("Restoring files…"), false);
    nextTurn([this] { restoreFiles(); });
}

// May be called when nothing is awaited: rollBack calls it whatever step failed.
void QABDBBackupController::stopAwaitingBook()
{
    Restore &restore = *m_restore;
    if (restore.awaitingBook)
        NotificationCenter::defaultCenter()->removeObserver(this, kABSuicideReloadNotification);
    restore.awaitingBook = false;
    restore.bookNoticed = false;
    if (restore.reloadTimer) {
        restore.reloadTimer->stop();
        // Deleted later because this can run inside the timer's own timeout signal.
        restore.reloadTimer->deleteLater();
        restore.reloadTimer = nullptr;
    }
}

// Keeps the step in the restore and not in the timer, so that stopForQuit can run it without an
// event loop; a timer that fires afterwards finds nothing waiting. There is room for one step: a
// second call before the first has run would replace it.
void QABDBBackupController::nextTurn(std::function<void()> step)
{
    m_restore->pending = std::move(step);
    // A turn of the event loop first: the window paints the step and answers. Not a zero delay,
    // which is a posted event run in the same pass as the step that posted it, before any timer or
    // window event.
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this, restore = m_restore.get()] {
        if (m_restore.get() == restore)
            runPendingStep();
    });
}

void QABDBBackupController::runPendingStep()
{
    // The slot is emptied before the step runs, because the step often fills it with the next one,
    // and clearing it afterwards would lose that. The step may also end the restore and destroy
    // the object that held it.
    if (m_restore && m_restore->pending)
        std::exchange(m_restore->pending, {})();
}

// Swaps the files in and leaves the reload to the next turn. `swapping` holds the last member
// tried, which lets a failure be told as one of the communications or as a general one.
void QABDBBackupController::restoreFiles()
{
    Restore &restore = *m_restore;
    const Status swapped = swapMembers();
    if (!swapped) {
        const bool communications = restore.swapping == BackupPackage::Communications;
        failRestore(communications ? CommunicationsError : OtherError, swapped.error());
        return;
    }
    showProgress(cw7("Reloading…"), false);
    nextTurn([this] { reloadStep(); });
}

void QABDBBackupController::reloadStep()
{
    Restore &restore = *m_restore;
    restore.reloads = reloads(restore.held.contains(BackupPackage::Kind::Tasks), restore.packageHasCommunications);
    // Set before the first reload runs: if one of them fails, some subsystems already show the new
    // data, and rollBack has to reload them from the old files.
    restore.reloaded = true;
    nextReload();
}

// Runs the first reload left and queues itself for the rest. With all services registered and both
// tasks and communications restored there are six reloads: six calls run one each, and the seventh
// finds the list empty and moves on to the metadata.
void QABDBBackupController::nextReload()
{
    Restore &restore = *m_restore;
    if (restore.reloads.isEmpty()) {
        showProgress(cw7("Updating search metadata…"), false);
        nextTurn([this] { metadataStep(); });
        return;
    }
    // One subsystem a turn: the window answers between them.
    if (!restore.reloads.takeFirst()()) {
        // Of the reloads only the one for the communications can answer false, hence this code.
        failRestore(CommunicationsError, QStringLiteral("the communications could not be reloaded"));
        return;
    }
    nextTurn([this] { nextReload(); });
}

// The last step. The trashes are emptied only here, so a restore that fails and is rolled back
// does not empty them.
void QABDBBackupController::metadataStep()
{
    resetMetadata();
    for (TrashService *trash :
         ClassRegistry::all<TrashService>({ClassName::QABTrashController, ClassName::QABTrashTaskController}))
        trash->emptyTrash();
    endRestore(Restored);
}

// Swaps each member of the copy by two renames: "CardwellTodo.data" goes from the data folder to
// `aside`, then the one in `staged` takes its place. The first failure stops the loop and leaves
// the members already swapped to rollBack. A member missing from `staged` afterwards is the sign
// that it was swapped in, on which putBackFiles relies.
Status QABDBBackupController::swapMembers()
{
    Restore &restore = *m_restore;
    for (const QString &name : BackupPackage::dataFolderMembers()) {
        const QString current = Paths::dataFile(name);
        const QString incoming = restore.staged + u'/' + name;
        // What the package lacks stays as it is: a backup that could not save a member never
        // empties the current data of its kind.
        if (!exists(incoming))
            continue;
        restore.swapping = name;
        if (exists(current) && !renameEntry(current, restore.aside + u'/' + name))
            return Status::failure(QStringLiteral("cannot set %1 aside").arg(current));
        if (!renameEntry(incoming, current))
            return Status::failure(QStringLiteral("cannot put %1 in place").arg(current));
    }
    // No package holds e-mails: the current ones stay.
    const QString oldEmails = restore.aside + u'/' + BackupPackage::Communications + u'/' + BackupPackage::Emails;
    // If the package held no communications, the old folder was not moved, so nothing is found
    // here and the e-mails never left their place.
    if (exists(oldEmails)) {
        // The package's communications are in place: e-mails were set aside with the old ones.
        const QString communications = Paths::communicationsFolder();
        if (!renameEntry(oldEmails, communications + u'/' + BackupPackage::Emails))
            return Status::failure(QStringLiteral("cannot keep the e-mails of %1").arg(communications));
    }
    return Status::success();
}

// Builds the list of reloads without running any; a service that is not registered is left out.
// The first three are included whatever was restored, the others only for their kind. A restore
// runs them one a turn, rollBack all in a row.
QList<std::function<bool()>> QABDBBackupController::reloads(bool tasksRestored, bool communicationsRestored)
{
    QList<std::function<bool()>> steps;
    if (auto *templates = ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController))
        steps << [templates] {
            templates->suicideReload();
            return true;
        };
    if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController))
        steps << [contacts] {
            contacts->suicideReload();
            return true;
        };
    if (auto *groups = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController))
        steps << [groups] {
            groups->suicideReload();
            return true;
        };
    if (tasksRestored) {
        if (auto *tasks = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel))
            steps << [tasks] {
                tasks->restoreFromFile(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
                return true;
            };
        // Comes after the task model, so that the list is rebuilt from the tasks just read from
        // the file.
        if (auto *taskList = ClassRegistry::find<TaskListController>(ClassName::QABTaskLocalController))
            steps << [taskList] {
                taskList->fullReload();
                return true;
            };
    }
    if (communicationsRestored) {
        steps << [] {
            // In the loop restoreData() stands before the &&, so each manager is called even after
            // another one failed. The notices are posted in both cases.
            bool reloaded = true;
            for (RecordKindManager *manager : recordManagers())
                reloaded = manager->restoreData() && reloaded;
            NotificationCenter::defaultCenter()->postNotification(QStringLiteral("ReloadBrowser"));
            NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"));
            return reloaded;
        };
    }
    return steps;
}

// Throws the search metadata away and has it built again, since it describes the data just
// replaced. Pending writes are cancelled, the old folder is moved off, the stored counts are
// dropped and empty folders are made before the checker starts.
void QABDBBackupController::resetMetadata()
{
    // Files written for the tasks before the reset must not land after it; the check below
    // writes them all again.
    QVKTaskFileBatch::sharedInstance()->cancelAll();
    // Out of the way in one rename: the files go in the background.
    removeInBackground(Paths::metadataFolder(), Paths::metadataFolder());
    // The counts belong to the files just moved away; kept, they would describe files that no
    // longer exist.
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    for (const char *key : MetadataCountKeys)
        defaults->removeObjectForKey(QString::fromLatin1(key));
    const QString communications = Paths::communicationsMetadataFolder();
    for (const QString &path : {Paths::taskMetadataFolder(), communications + QStringLiteral("/Calls"),
                                communications + QStringLiteral("/Chats"), communications + QStringLiteral("/Faxes"),
                                communications + QStringLiteral("/Documents")}) {
        // A folder that cannot be made is only logged: the user's data is already in place, and
        // the restore still counts as done.
        if (const Status made = AtomicFile::makeFolder(path); !made)
            Log::line(QStringLiteral("QABDBBackupController: %@"), made.error());
    }
    if (const std::unique_ptr<MetadataChecker> checker =
            ClassRegistry::create<MetadataChecker>(ClassName::QABMetadataCheckerController))
        checker->startCheckingMetadataFiles();
}

// Ends a failed restore: puts the old data back, tells the user, then cleans up. Refused and
// EditedWindowsOpen skip the rollback because they arise before any store is replaced. For Refused
// the reason is shown to the user; for the other codes it goes to the log and the alert depends on
// the code.
void QABDBBackupController::failRestore(int code, const QString &reason)
{
    bool restored = true;
    if (code != Refused && code != EditedWindowsOpen) {
        if (!reason.isEmpty())
            Log::line(QStringLiteral("QABDBBackupController: %@"), reason);
        restored = rollBack();
    }
    if (code == Refused)
        showAlert(cw7("This backup cannot be restored"), reason);
    else
        treatRestoreError(code);
    // Something could not be put back, so the folder set aside may hold the only copy of it.
    // Clearing the path makes endRestore leave that folder and the journal in place.
    if (!restored) {
        showAlert(cw7("Your data could not all be put back"),
                  Strings::format(cw7("What the restore had set aside is kept in \"%@\"."), m_restore->work));
        m_restore->work.clear(); // kept for the user
    }
    endRestore(code);
}

// Undoes a restore of this run. Each part is tried even when an earlier one failed, and the answer
// is true only if all of them succeeded.
bool QABDBBackupController::rollBack()
{
    Restore &restore = *m_restore;
    stopAwaitingBook();
    restore.pending = {};
    if (!restore.journalWritten)
        return true; // nothing of the user's data has changed
    // The journal names what the restore meant to change; here that is narrowed to what it did
    // change. If the address book failed, only the categories are put back. After a stop these
    // flags are lost, so undoInterruptedRestore takes the journal as it stands.
    RestoreJournal changed = restore.journal;
    changed.categories = restore.categoriesRestored;
    changed.contacts = restore.bookReverted;
    bool ok = putBackFiles(changed);
    // Needed only once reloading had begun: the services in this list then hold data from files
    // that have just been taken away.
    if (restore.reloaded) {
        for (const std::function<bool()> &reload :
             reloads(restore.held.contains(BackupPackage::Kind::Tasks), restore.packageHasCommunications))
            ok = reload() && ok;
    }
    // After the reload, which forgets the mass edits held for the restored stores.
    ok = putBackMassEdits(restore.journal) && ok;
    if (!ok)
        Log::line(QStringLiteral("QABDBBackupController: the data set aside could not all be put back; it is kept in %@"),
                  restore.work);
    return ok;
}

// Undoes the swaps by looking at where the files lie, so it works from any point of swapMembers
// and can be repeated after a partial failure. Stopped between the two renames, a member is in
// `staged` and the old one in `aside`, with nothing in the data folder: only the old one moves.
// Stopped after both, the new one first returns to `staged`.
bool QABDBBackupController::putBackFiles(const RestoreJournal &journal)
{
    bool ok = true;
    const QString aside = journal.aside();
    const QString staged = journal.staged();
    // A member no longer in the copy of the package was swapped in.
    const auto swappedIn = [&](const QString &name) {
        return journal.members.contains(name) && !exists(staged + u'/' + name);
    };
    const QString asideEmails = aside + u'/' + BackupPackage::Communications + u'/' + BackupPackage::Emails;
    const QString keptEmails = Paths::communicationsFolder() + u'/' + BackupPackage::Emails;
    // The e-mails were carried from the old folder into the restored one. They return to the old
    // folder before the loop moves both, or they would leave with the package's communications.
    if (swappedIn(BackupPackage::Communications) && exists(keptEmails) && exists(aside + u'/' + BackupPackage::Communications)
        && !exists(asideEmails))
        ok = renameEntry(keptEmails, asideEmails) && ok;
    // Members are put back in the reverse of the order in which they were swapped in.
    for (auto name = journal.members.crbegin(); name != journal.members.crend(); ++name) {
        const QString current = Paths::dataFile(*name);
        if (swappedIn(*name) && exists(current))
            ok = renameEntry(current, staged + u'/' + *name) && ok;
        // Set aside only when it left its place: a current one that stayed is the old one.
        const QString old = aside + u'/' + *name;
        if (exists(old) && !exists(current))
            ok = renameEntry(old, current) && ok;
    }
    if (journal.categories) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        ok = categories && categories->restoreDBFromPath(aside + QStringLiteral("/categories")) && ok;
    }
    // Runs on the calling thread, and the reload notice is not waited for.
    if (journal.contacts)
        ok = QCKAddressBook::sharedAddressBook()->revertToBackupFromPath(aside + u'/' + BackupPackage::AddressBook) && ok;
    return ok;
}

// Makes the record of unfinished mass edits what it was when the journal was written: rewritten
// from the copy, or removed when there was none. The copy itself stays in the folder set aside, so
// a later try can use it again.
bool QABDBBackupController::putBackMassEdits(const RestoreJournal &journal)
{
    const QString current = Paths::dataFile(unfinishedMassEditsFileName());
    if (!journal.massEdits) // none was made on the stores put back
        return !exists(current) || BackupPackage::removeAll(current);
    QFile kept(journal.aside() + u'/' + unfinishedMassEditsFileName());
    if (!kept.open(QIODevice::ReadOnly))
        return false;
    const Status written = AtomicFile::write(current, kept.readAll());
    if (!written)
        Log::line(QStringLiteral("QABDBBackupController: %@"), written.error());
    return bool(written);
}

// For the start of the program: resumes removals that were cut short and undoes a restore that did
// not reach its end. An unusable record stops it early, no journal means only leftovers to remove,
// and a usable one has its data put back. It must not run during a restore, whose private folder
// is named by no journal at first and would be removed as a leftover.
void QABDBBackupController::undoInterruptedRestore()
{
    // What a stop left of earlier removals goes on in the background.
    const QString removing = QStringLiteral("removing");
    for (const QString &path : {Paths::dataFolder(), Paths::metadataFolder()}) {
        for (const QString &folder : BackupPackage::privateFoldersBeside(path, removing))
            removeSetAside(folder);
    }
    const RestoreJournal::Found read = RestoreJournal::read();
    if (read.unusable) {
        // Written whole by this program: what cannot be used is kept, not guessed at, and the
        // restore's folders with it, which may hold the user's own data set aside.
        showAlert(cw7("A restore that was stopped could not be undone."),
                  Strings::format(cw7("Its record could not be used: %@. It is kept in \"%@\", and what the restore had "
                                      "set aside is kept in the folders beside your data folder."),
                                  read.unusable->reason, read.unusable->keptAt));
        return;
    }
    // A restore's folder that no journal names holds nothing anybody needs: a copy of a package
    // that a stop cut before any change, or what a restore that ended had replaced. Not while a
    // record that could not be used is kept: it may name one.
    const QString named = read.journal ? read.journal->work : QString();
    if (!RestoreJournal::unusableRecordKept()) {
        for (const QString &folder : BackupPackage::privateFoldersBeside(Paths::dataFolder(), QStringLiteral("restore"))) {
            // Canonical paths are compared because the same folder can be written in two ways, for
            // instance through a link. Mistaking the named folder for a leftover would remove the
            // old data that is about to be put back.
            if (named.isEmpty() || QFileInfo(folder).canonicalFilePath() != QFileInfo(named).canonicalFilePath())
                removeInBackground(folder, Paths::dataFolder());
        }
    }
    if (!read.journal)
        return;
    const RestoreJournal &journal = *read.journal;
    Log::line(QStringLiteral("QABDBBackupController: a restore was stopped before its end; the data it replaced is put "
                             "back from %@"),
              journal.work);
    // With the folder set aside gone, another start could do no better, so the journal is dropped
    // and not tried again at each start.
    const bool gone = !exists(journal.aside()); // nothing left to put back from
    const bool ok = !gone && putBackFiles(journal) && putBackMassEdits(journal);
    if (gone)
        Log::line(QStringLiteral("QABDBBackupController: %@ is gone; nothing could be put back"), journal.aside());
    if (ok || gone) {
        // The journal goes before its folder: a stop between the two leaves a folder that no
        // journal names, which the next start removes. The other order would leave a journal
        // without its data.
        if (const Status removed = RestoreJournal::remove(); !removed)
            Log::line(QStringLiteral("QABDBBackupController: %@"), removed.error());
        else
            removeInBackground(journal.work, Paths::dataFolder());
        return;
    }
    // The next start tries again.
    showAlert(cw7("Your data could not all be put back"),
              Strings::format(cw7("What the restore had set aside is kept in \"%@\"."), journal.work));
}

// The end of a restore, whatever its result. The state leaves m_restore first, so that isBusy() is
// false when restoreFinished is heard.
void QABDBBackupController::endRestore(int result)
{
    const std::unique_ptr<Restore> restore = std::move(m_restore);
    // Kept for the user, the journal stays too, so that the next start tries again.
    if (!restore->work.isEmpty()) {
        // Removing the journal makes the result final: as long as it exists, the next start puts
        // the old data back. Its folder is therefore removed only after it, and stays if the
        // journal does.
        const Status removed = restore->journalWritten ? RestoreJournal::remove() : Status::success();
        if (removed)
            removeInBackground(restore->work, Paths::dataFolder());
        else
            Log::line(QStringLiteral("QABDBBackupController: %@"), removed.error());
    }
    closeProgress();
    emit restoreFinished(result);
}

// Refused has no case here because failRestore shows its reason directly. OtherError gets the
// general text of the default case, and its cause is found in the log.
void QABDBBackupController::treatRestoreError(int code)
{
    switch (code) {
    case EditedWindowsOpen:
        showAlert(cw7("Edited windows open"), cw7("Some edition windows could not be closed because they have not been "
                                                  "saved. The restore operation was cancelled."));
        return;
    case CategoriesError:
        showAlert(cw7("Error while restoring categories"),
                  cw7("An error occured while restoring categories. The restore operation could not be completed."));
        return;
    case ContactsError:
        showAlert(cw7("Error while restoring contacts"),
                  cw7("An error occured while restoring contacts. The restore operation could not be completed."));
        return;
    case CommunicationsError:
        showAlert(cw7("Error while restoring communications"),
                  cw7("An filesystem error occured while restoring communications. The restore operation could not be "
                      "completed."));
        return;
    default:
        showAlert(cw7("An error occured"), cw7("The operation could not be completed."));
        return;
    }
}
