/*
 * Fills the model's store from the first file pair with anything on disk, refreshes the other half
 * of the pair, moves unreadable files out of the way and gathers what the user should know. run
 * does the disk work and only returns the texts; tellUser shows them later. A file that cannot be
 * moved is handed to the model, which then does not save over it. The same table of names
 * registers two functions with EmptyStores during static initialisation, one to recognise a task
 * file without tasks and one to describe its contents.
 */
#include "Plugins/TaskLocal/Models/TaskStartupLoad.h"

#include "Platform/AtomicFile.h"
#include "Platform/EmptyStores.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Platform/StringTables.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Bare file names, joined in run to the folder it is given; the message is looked up through
// tasksText when shown.
struct StoreFile
{
    const char *file;
    const char *backup;
    const char *backupMessage; // the alert when the file was missing and its backup was loaded
};

// The order is the order of preference. The archive must stay first, since holdsNoTask and
// taskFileContents take the name in entry 0 as the mark of an archive.
constexpr StoreFile StoreFiles[] = {
    {"CardwellTodo.data", "CardwellTodo.data.backup",
     "CardwellTodo cannot be found, so tasks have been loaded from CardwellTodo.data.backup file."},
    {"CardwellTodo.ics", "CardwellTodo.backup.ics",
     "CardwellTodo.ics cannot be found, so tasks have been loaded from CardwellTodo.backup.ics file."},
    {"CardwellTodo.vcs", "CardwellTodo.backup.vcs",
     "CardwellTodo.vcs cannot be found, so tasks have been loaded from CardwellTodo.backup.vcs file."},
};

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// A task file without a task, as a start that found none writes it.
bool holdsNoTask(const QString &path)
{
    // A prefix test, so "CardwellTodo.data.backup" is read as an archive too; the other names are
    // read as calendar text.
    const Expected<QVKCalendarTodoManager::Ptr> store = fileName(path).startsWith(QLatin1String(StoreFiles[0].file))
                                                            ? QVKCalendarTodoManager::initWithArchiveFile(path)
                                                            : QVKCalendarTodoManager::initWithContentsOfFile(path);
    // A file that cannot be read answers false: it may hold tasks, so it does not pass for empty.
    return store && store.value()->todoArray().isEmpty();
}

// "20 tasks", told when a task file stands in the way of another.
QString taskFileContents(const QString &path)
{
    const Expected<QVKCalendarTodoManager::Ptr> store = fileName(path).startsWith(QLatin1String(StoreFiles[0].file))
                                                            ? QVKCalendarTodoManager::initWithArchiveFile(path)
                                                            : QVKCalendarTodoManager::initWithContentsOfFile(path);
    if (!store)
        return {};
    const qsizetype tasks = store.value()->todoArray().size();
    return tasks == 1 ? QStringLiteral("1 task") : QStringLiteral("%1 tasks").arg(tasks);
}

// The constant exists so that its initialiser runs before main. StoreFiles is constexpr and
// therefore ready by then, whatever the order of initialisation.
const bool emptyTaskFilesRegistered = [] {
    for (const StoreFile &store : StoreFiles) {
        EmptyStores::add(QLatin1String(store.file), &holdsNoTask);
        EmptyStores::add(QLatin1String(store.backup), &holdsNoTask);
        EmptyStores::addDescription(QLatin1String(store.file), &taskFileContents);
        EmptyStores::addDescription(QLatin1String(store.backup), &taskFileContents);
    }
    return true;
}();

// Copies a file that was just read whole over `to`, atomically; the old copy stays on failure.
void copyOver(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        Log::line(QStringLiteral("QABTaskController: cannot read %@ to copy it: %@"), from, source.errorString());
        return;
    }
    // A failed copy is only logged: the tasks are already loaded, and the start goes on with them.
    if (const Status written = AtomicFile::write(to, source.readAll()); !written)
        Log::line(QStringLiteral("QABTaskController: cannot copy %@: %@"), from, written.error());
}

// Sets an unreadable file aside, after which its path takes the store's saves again. Answers
// the sentence for the user; `blocked` is set when the file had to stay in place.
QString setAside(const QString &path, QString *blocked)
{
    const Expected<QString> moved = QVKCalendarTodoManager::setUnreadFileAside(path);
    if (!moved) {
        Log::line(QStringLiteral("QABTaskController: %@ cannot be read nor set aside: %@"), path, moved.error());
        *blocked = path;
        return Strings::format(tasksText("%@ cannot be read and could not be moved aside (%@); your tasks will not be saved over it."),
                               fileName(path), moved.error());
    }
    Log::line(QStringLiteral("QABTaskController: %@ cannot be read and has been moved to %@"), path, moved.value());
    return Strings::format(tasksText("%@ cannot be read, so it has been moved to %@."), fileName(path),
                           fileName(moved.value()));
}

} // namespace

TaskStartupLoad::Result TaskStartupLoad::run(QABTaskLocalModel &model, const QString &folder)
{
    Result result;
    for (const StoreFile &store : StoreFiles) {
        const QString file = folder + u'/' + QLatin1String(store.file);
        const QString backup = folder + u'/' + QLatin1String(store.backup);
        const bool hasFile = QFileInfo::exists(file);
        // Only a pair with neither file is passed over. From here on each path returns, so an
        // unreadable "CardwellTodo.data" without a backup ends the search even if
        // "CardwellTodo.ics" exists.
        if (!hasFile && !QFileInfo::exists(backup))
            continue;

        QStringList told;
        QString blocked;
        if (hasFile) {
            if (model.loadTodoManagerWithContentsOfFile(file)) {
                // The backup is replaced only after the file has been read, so a damaged file
                // cannot overwrite a good backup.
                copyOver(file, backup);
                result.loadedPath = file;
                return result;
            }
            // Must come before the backup is copied back, because that copy goes to this very
            // path.
            told << setAside(file, &blocked);
        }
        if (QFileInfo::exists(backup)) {
            if (model.loadTodoManagerWithContentsOfFile(backup)) {
                // A blocked path still holds the unreadable file, and copying the backup there
                // would destroy it.
                if (blocked.isEmpty())
                    copyOver(backup, file);
                result.loadedPath = backup;
                result.alertTitle = tasksText("Loading Tasks from Backup File");
                // Nothing told so far means the file was simply missing, which is what the pair's
                // own message says; otherwise the sentence from setAside comes first.
                if (told.isEmpty()) {
                    result.alertMessage = tasksText(store.backupMessage);
                } else {
                    told << Strings::format(tasksText("Tasks have been loaded from %@ file."),
                                          QString::fromLatin1(store.backup));
                    result.alertMessage = told.join(u' ');
                }
                // With nothing blocked the path is empty, which lifts any earlier block.
                model.blockSavingOver(blocked);
                return result;
            }
            QString backupBlocked;
            told << setAside(backup, &backupBlocked);
        }
        // Reached when neither half could be loaded; loadedPath stays empty and the model keeps
        // the store it had.
        told << tasksText("No task could be loaded.");
        result.alertTitle = tasksText("Loading Tasks");
        result.alertMessage = told.join(u' ');
        model.blockSavingOver(blocked);
        return result;
    }
    // No pair has a file, as in a new folder: the empty result makes tellUser show nothing.
    return result;
}

void TaskStartupLoad::tellUser(const Result &result)
{
    if (result.alertTitle.isEmpty())
        return;
    Alert alert;
    alert.title = result.alertTitle;
    alert.message = result.alertMessage;
    alert.defaultButton = tasksText("OK");
    alert.begin(nullptr);
}
