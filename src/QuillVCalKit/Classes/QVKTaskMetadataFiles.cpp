#include "QuillVCalKit/Classes/QVKTaskMetadataFiles.h"

#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PosixIO.h"
#include "Platform/PropertyList.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKFileNames.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString QVKTaskMetadataFiles::Extension = QStringLiteral(".cw7task");

namespace {

// Where an earlier version kept the mark: beside the folder, so that its removal dropped it.
QString earlierMarkPath()
{
    return Paths::taskMetadataFolder() + QStringLiteral(".pending");
}

// The files written so far on the disk: the whole file system of the folder, synced once for
// thousands of files rather than each file on its own.
bool syncMetadataFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return true; // nothing was left in it
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int reason = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        Log::line(QStringLiteral("QVKCalendarTodoManager: cannot sync %@: %@"), folder,
                  QString::fromLocal8Bit(std::strerror(reason)));
    return synced;
}

// Marks made by this run: one made again after its removal is synced again.
std::atomic<quint64> marksMade = 0;

// Whether the mark is on the disk: its folder, which holds its creation, synced once per mark
// (one made here, or another file in its place). Only then may a file it covers be changed where
// it lies. Writer threads.
bool markOnDisk()
{
    struct Synced
    {
        quint64 made;
        dev_t device;
        ino_t inode;
        bool operator==(const Synced &) const = default;
    };
    static QMutex mutex;
    static std::optional<Synced> synced;
    const QString mark = QVKTaskMetadataFiles::markPath();
    QMutexLocker lock(&mutex);
    const quint64 made = marksMade.load();
    struct stat info;
    if (::stat(QFile::encodeName(mark).constData(), &info) != 0)
        return false;
    const Synced now{made, info.st_dev, info.st_ino};
    if (synced == now)
        return true;
    const int fd = ::open(QFile::encodeName(QFileInfo(mark).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool done = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (done)
        synced = now;
    return done;
}

enum class InPlace { Written, Failed, NotThere };

// The bytes of an existing file replaced where they lie, its length set after them: a new file
// renamed over the old one costs the file system several times more, and thousands of them keep
// the writers waiting. A kill midway leaves the file torn, which only a mark on the disk makes
// harmless.
InPlace overwrite(const QString &path, const QByteArray &bytes, int *error)
{
    // Not blocking: a stray pipe of that name is passed to the whole-file write, which fails.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return InPlace::NotThere;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return InPlace::NotThere;
    }
    bool written = PosixIO::writeAll(fd, bytes.constData(), bytes.size()) && ::ftruncate(fd, bytes.size()) == 0;
    *error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        *error = errno;
        written = false;
    }
    return written ? InPlace::Written : InPlace::Failed;
}

} // namespace

QVKTaskMetadataFiles::QVKTaskMetadataFiles() : m_checkOwed(markFound())
{
    m_batchFinished = QObject::connect(QVKTaskFileBatch::sharedInstance(), &QVKTaskFileBatch::finished,
                                       QVKTaskFileBatch::sharedInstance(), [this] { settle(); });
}

QVKTaskMetadataFiles::~QVKTaskMetadataFiles()
{
    QObject::disconnect(m_batchFinished);
}

QString QVKTaskMetadataFiles::markPath()
{
    return Paths::dataFile(QStringLiteral("TaskMetadata.unchecked"));
}

bool QVKTaskMetadataFiles::markFound()
{
    return QFileInfo::exists(markPath()) || QFileInfo::exists(earlierMarkPath());
}

Status QVKTaskMetadataFiles::setMark()
{
    const QString path = markPath();
    if (QFileInfo::exists(path))
        return Status::success();
    if (const Status made = AtomicFile::makeFolder(QFileInfo(path).absolutePath()); !made)
        return made;
    // In the file system before anything it covers is; not synced here, on the window's thread:
    // the writers sync its folder before the first file they change where it lies, which the
    // journal alone would not keep behind it.
    const Status made = AtomicFile::write(path, QByteArray(), AtomicFile::Access::Private, AtomicFile::Durability::Cache);
    if (made)
        ++marksMade;
    return made;
}

void QVKTaskMetadataFiles::removeMark()
{
    for (const QString &path : {markPath(), earlierMarkPath()}) {
        if (QFile mark(path); mark.exists() && !mark.remove())
            Log::line(QStringLiteral("QVKCalendarTodoManager: cannot remove %@: %@"), path, mark.errorString());
    }
}

QString QVKTaskMetadataFiles::metadataPath(const QVKCalendarTodo &todo, const QString &folder)
{
    return metadataPathForUID(todo.uid(), folder);
}

QString QVKTaskMetadataFiles::metadataPathForUID(const QString &uid, const QString &folder)
{
    return folder + u'/' + QVK::fileNameForUID(uid) + Extension;
}

bool QVKTaskMetadataFiles::hasUID(const QVKCalendarTodo &todo)
{
    return !todo.uid().isEmpty();
}

std::optional<QByteArray> QVKTaskMetadataFiles::metadataBytes(const QString &uid, const QVariantMap &metadata)
{
    const Expected<QByteArray> data = PropertyList::toData(metadata);
    if (!data) {
        Log::line(QStringLiteral("QVKCalendarTodoManager: the search metadata of task %@ cannot be serialised: %@"), uid,
                  data.error());
        return std::nullopt;
    }
    return data.value();
}

bool QVKTaskMetadataFiles::writeMetadataBytes(const QString &path, const QByteArray &bytes)
{
    if (markOnDisk()) {
        int error = 0;
        switch (overwrite(path, bytes, &error)) {
        case InPlace::Written:
            return true;
        case InPlace::Failed:
            Log::line(QStringLiteral("Failed to write task metadata to %@: %@"), QFileInfo(path).fileName(),
                      QString::fromLocal8Bit(std::strerror(error)));
            return false;
        case InPlace::NotThere:
            break;
        }
    }
    const Status written = AtomicFile::write(path, bytes, AtomicFile::Access::Private, AtomicFile::Durability::Cache);
    if (!written)
        Log::line(QStringLiteral("Failed to write task metadata to %@: %@"), QFileInfo(path).fileName(), written.error());
    return bool(written);
}

bool QVKTaskMetadataFiles::removeMetadataFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    Log::line(QStringLiteral("QVKCalendarTodoManager: cannot remove %@: %@"), path, file.errorString());
    return false;
}

void QVKTaskMetadataFiles::record(const QVKCalendarTodoPtr &todo, bool removed, const QString &folder)
{
    const QString uid = todo->uid();
    if (uid.isEmpty())
        return;
    // Set before anything can reach the disk: the store's write, then the files. A mark that
    // cannot be made leaves the change to the writes, whose failure keeps the next mark.
    if (m_unsaved.isEmpty()) {
        if (const Status marked = setMark(); !marked) {
            Log::line(QStringLiteral("QVKCalendarTodoManager: %@"), marked.error());
            m_shared->writeFailed = true;
        }
    }
    const QString path = metadataPathForUID(uid, folder);
    m_unsaved.insert(path, {removed ? std::weak_ptr<QVKCalendarTodo>() : todo, uid});
    if (m_checking)
        m_touched.insert(path);
}

bool QVKTaskMetadataFiles::isUnsaved(const QVKCalendarTodo &todo, const QString &folder) const
{
    return m_unsaved.contains(metadataPath(todo, folder));
}

void QVKTaskMetadataFiles::todosAdded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos)
{
    const QString folder = Paths::taskMetadataFolder();
    m_unsaved.reserve(m_unsaved.size() + todos.size());
    for (const QVKCalendarTodoPtr &todo : todos)
        record(todo, false, folder);
}

void QVKTaskMetadataFiles::todoChanged(const QVKCalendarTodoManager &, const QVKCalendarTodoPtr &todo)
{
    record(todo, false, Paths::taskMetadataFolder());
}

void QVKTaskMetadataFiles::todosChanged(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos)
{
    const QString folder = Paths::taskMetadataFolder();
    m_unsaved.reserve(m_unsaved.size() + todos.size());
    for (const QVKCalendarTodoPtr &todo : todos)
        record(todo, false, folder);
}

void QVKTaskMetadataFiles::todosRemoved(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &todos)
{
    const QString folder = Paths::taskMetadataFolder();
    m_unsaved.reserve(m_unsaved.size() + todos.size());
    for (const QVKCalendarTodoPtr &todo : todos)
        record(todo, true, folder);
}

QList<QVKTaskMetadataFiles::Taken> QVKTaskMetadataFiles::takeWaiting(const QVKCalendarTodoManager &store,
                                                                     const SavedCopy &savedCopy)
{
    QList<Taken> taken;
    taken.reserve(m_unsaved.size());
    const QString folder = Paths::taskMetadataFolder();
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        const QVKCalendarTodoPtr live = it->todo.lock();
        // A task that left the store, or whose UID changed, loses the file of that path. The path
        // was made from its id and folder then: those are compared, not a path made again per task.
        const bool kept = live && store.containsTodo(live) && live->uid() == it->uid
                          && it.key().lastIndexOf(u'/') == folder.size() && it.key().startsWith(folder);
        taken.append({it.key(), it->uid, it->todo, kept ? savedCopy(live) : nullptr});
    }
    m_unsaved.clear();
    ++m_savesUnderWay;
    return taken;
}

void QVKTaskMetadataFiles::scheduleWrite(const QString &path, std::function<bool()> write)
{
    QVKTaskFileBatch::sharedInstance()->schedule(
        path,
        [write = std::move(write), shared = m_shared] {
            if (!write())
                shared->writeFailed = true;
        },
        QVKTaskFileBatch::Lifetime::Lasting);
}

void QVKTaskMetadataFiles::saved(const QList<Taken> &taken)
{
    --m_savesUnderWay;
    if (!taken.isEmpty()) {
        // Gone with the data folder's files only when a restore set it again meanwhile.
        if (const Status marked = setMark(); !marked)
            Log::line(QStringLiteral("QVKCalendarTodoManager: %@"), marked.error());
        ++m_scheduledWrites;
    }
    for (const Taken &file : taken) {
        if (m_checking)
            m_touched.insert(file.path);
        if (file.saved) {
            // The task as saved, made into its file by the writer.
            scheduleWrite(file.path, [path = file.path, source = file.saved->metaDataSource()] {
                const QString uid = source.properties.value(kQVKUIDProperty).toString();
                const std::optional<QByteArray> bytes = metadataBytes(uid, QVKCalendarTodo::metaDataRepresentation(source));
                return bytes && writeMetadataBytes(path, *bytes);
            });
        } else {
            scheduleWrite(file.path, [path = file.path] { return removeMetadataFile(path); });
        }
    }
    settle();
}

void QVKTaskMetadataFiles::notSaved(const QList<Taken> &taken)
{
    --m_savesUnderWay;
    for (const Taken &file : taken) {
        if (!m_unsaved.contains(file.path))
            m_unsaved.insert(file.path, {file.saved ? file.live : std::weak_ptr<QVKCalendarTodo>(), file.uid});
    }
    settle();
}

void QVKTaskMetadataFiles::checkBegins()
{
    m_checking = true;
    m_touched.clear();
}

void QVKTaskMetadataFiles::schedule(const QList<std::pair<QString, QByteArray>> &writes, const QStringList &removals,
                                    const std::shared_ptr<std::atomic<qint64>> &failures)
{
    if (writes.isEmpty() && removals.isEmpty())
        return;
    ++m_scheduledWrites;
    for (const auto &[path, bytes] : writes) {
        scheduleWrite(path, [path = path, bytes = bytes, failures] {
            if (writeMetadataBytes(path, bytes))
                return true;
            ++*failures;
            return false;
        });
    }
    for (const QString &path : removals)
        scheduleWrite(path, [path] { return removeMetadataFile(path); });
}

void QVKTaskMetadataFiles::checkEnded(bool everyFile)
{
    m_checking = false;
    m_touched.clear();
    if (everyFile) {
        m_checkOwed = false;
        // What a quit or a cancel dropped earlier in this run is checked now.
        QVKTaskFileBatch::sharedInstance()->forgetDroppedWrites();
    }
    settle();
}

void QVKTaskMetadataFiles::settle()
{
    if (!m_unsaved.isEmpty() || m_savesUnderWay > 0 || m_checking || m_checkOwed || m_shared->writeFailed.load()
        || QVKTaskFileBatch::sharedInstance()->hasLastingWrites())
        return;
    // The files written are on the disk before the mark that covers them goes.
    if (m_shared->syncedUpTo.load() < m_scheduledWrites) {
        const QString folder = Paths::taskMetadataFolder();
        QVKTaskFileBatch::sharedInstance()->schedule(
            folder + QStringLiteral("/.sync"),
            [folder, upTo = m_scheduledWrites, shared = m_shared] {
                if (syncMetadataFolder(folder))
                    shared->syncedUpTo = upTo;
                else
                    shared->writeFailed = true;
            },
            QVKTaskFileBatch::Lifetime::Lasting);
        return;
    }
    removeMark();
}
