// The task store's check of its search-metadata files against its tasks.

#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Threads.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrentRun>

#include <algorithm>

namespace {

const QString MetadataCountKey = QStringLiteral("2.5_MetadataFiles_TaskManager_Count");

// The files of the metadata folder, its own and any other (a stray, a file of a task gone).
QStringList metadataFolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A task's file as the check sees it: the task as it was when the check began.
struct CheckedFile
{
    QString path;
    QString uid;
    QVKCalendarTodo::MetadataSource source;
};

struct CheckFindings
{
    QList<std::pair<QString, QByteArray>> writes;
    QStringList removals;
    qint64 present = 0; // tasks that have their file once the writes are done
    bool complete = true;
};

// Off the window's thread: reads every file against its task (or, `everyFile` false, only looks
// for the missing ones), and finds the files no task has.
CheckFindings checkFiles(const QList<CheckedFile> &files, const QStringList &waitingPaths, const QString &folder,
                         bool everyFile, const std::atomic<bool> &dropped)
{
    CheckFindings found;
    QSet<QString> expected;
    for (const CheckedFile &file : files) {
        if (dropped.load())
            return found;
        expected.insert(QFileInfo(file.path).fileName());
        bool present = QFileInfo::exists(file.path);
        if (present && !everyFile) {
            ++found.present;
            continue;
        }
        const std::optional<QByteArray> bytes =
            QVKTaskMetadataFiles::metadataBytes(file.uid, QVKCalendarTodo::metaDataRepresentation(file.source));
        if (!bytes) {
            found.complete = false;
            continue;
        }
        if (present) {
            QFile stored(file.path);
            present = stored.open(QIODevice::ReadOnly) && stored.readAll() == *bytes;
        }
        if (!present)
            found.writes.append({file.path, *bytes});
        ++found.present;
    }
    // A file waiting for the store's next write stays as it is until then.
    for (const QString &path : waitingPaths) {
        expected.insert(QFileInfo(path).fileName());
        found.present += QFileInfo::exists(path) ? 1 : 0;
    }
    if (everyFile) {
        for (const QString &name : metadataFolderEntries(folder)) {
            // A temporary is a write under way, or what a kill left, which the start removes.
            if (!expected.contains(name) && !AtomicFile::isTemporaryName(name))
                found.removals.append(folder + u'/' + name);
        }
    }
    return found;
}

} // namespace

unsigned QVKCalendarTodoManager::checkMetadataFiles() const
{
    const QVariant recorded = UserDefaults::standardUserDefaults()->objectForKey(MetadataCountKey);
    // Left by a run that stopped before its files were all written: every file is checked, and
    // the folder too, which may hold files of tasks gone.
    if (QVKTaskMetadataFiles::markFound())
        return unsigned(std::max<qsizetype>(m_todoArray.size(), 1));
    if (!recorded.isValid())
        return unsigned(m_todoArray.size());
    const QString folder = Paths::taskMetadataFolder();
    QFile::remove(folder + QStringLiteral("/.DS_Store"));
    const QStringList entries = metadataFolderEntries(folder);
    const qint64 present = std::count_if(entries.cbegin(), entries.cend(), [](const QString &name) {
        return name.endsWith(QVKTaskMetadataFiles::Extension);
    });
    const qint64 expected = UserDefaults::integerValue(recorded);
    return present >= expected ? 0 : unsigned(expected - present);
}

void QVKCalendarTodoManager::createLackingMetadataFiles(std::function<void()> done)
{
    const QString folder = Paths::taskMetadataFolder();
    if (const Status made = AtomicFile::makeFolder(folder); !made)
        Log::line(QStringLiteral("QVKCalendarTodoManager: %@"), made.error());
    const bool everyFile = QVKTaskMetadataFiles::markFound();
    // The tasks as they are now; their contacts' names are read here, the rest on the worker.
    QList<CheckedFile> files;
    QStringList waiting;
    files.reserve(m_todoArray.size());
    for (const QVKCalendarTodoPtr &todo : std::as_const(m_todoArray)) {
        if (!QVKTaskMetadataFiles::hasUID(*todo))
            continue;
        const QString path = QVKTaskMetadataFiles::metadataPath(*todo, folder);
        if (m_metadataFiles && m_metadataFiles->isUnsaved(*todo, folder))
            waiting.append(path);
        else
            files.append({path, todo->uid(), todo->metaDataSource()});
    }
    if (m_checkDropped)
        *m_checkDropped = true; // a newer check takes over
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    m_checkDropped = dropped;
    if (m_metadataFiles)
        m_metadataFiles->checkBegins();
    // A quit does not wait for the check: the mark it leaves brings the next start's.
    const QMetaObject::Connection quitting =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [dropped] { *dropped = true; });

    auto *watcher = new QFutureWatcher<CheckFindings>(this);
    QObject::connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, dropped, everyFile, done, quitting] {
        watcher->deleteLater();
        QObject::disconnect(quitting);
        if (dropped->load())
            return;
        m_checkDropped.reset();
        CheckFindings found = watcher->result();
        QVKTaskFileBatch *batch = QVKTaskFileBatch::sharedInstance();
        const auto failures = std::make_shared<std::atomic<qint64>>(0);
        if (m_metadataFiles) {
            // What was recorded since the check began is newer than what it compared with.
            const auto touched = [this](const QString &path) { return m_metadataFiles->touchedSinceCheckBegan(path); };
            found.writes.removeIf([&touched](const auto &write) { return touched(write.first); });
            found.removals.removeIf(touched);
            m_metadataFiles->schedule(found.writes, found.removals, failures);
        } else {
            for (const auto &[path, bytes] : std::as_const(found.writes)) {
                batch->schedule(path, [path = path, bytes = bytes, failures] {
                    if (!QVKTaskMetadataFiles::writeMetadataBytes(path, bytes))
                        ++*failures;
                }, QVKTaskFileBatch::Lifetime::Lasting);
            }
            for (const QString &path : std::as_const(found.removals))
                batch->schedule(path, [path] { QVKTaskMetadataFiles::removeMetadataFile(path); },
                                QVKTaskFileBatch::Lifetime::Lasting);
        }
        // Counted once the files are written: one that could not be is not counted.
        const auto recordCount = [present = found.present, failures] {
            UserDefaults::standardUserDefaults()->setIntegerForKey(present - failures->load(), MetadataCountKey);
        };
        if (batch->pendingCount() == 0)
            recordCount();
        else
            QObject::connect(batch, &QVKTaskFileBatch::finished, this, recordCount, Qt::SingleShotConnection);
        if (m_metadataFiles)
            m_metadataFiles->checkEnded(everyFile && found.complete);
        emit metadataFilesChecked();
        if (done)
            done();
    });
    watcher->setFuture(QtConcurrent::run(Threads::longJobs(), [files = std::move(files), waiting = std::move(waiting), folder, everyFile, dropped] {
        return checkFiles(files, waiting, folder, everyFile, *dropped);
    }));
}

Status QVKCalendarTodoManager::setMetadataUnchecked()
{
    if (m_metadataFiles)
        m_metadataFiles->oweCheck();
    return QVKTaskMetadataFiles::setMark();
}
