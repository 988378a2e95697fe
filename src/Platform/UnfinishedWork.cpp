/*
 * Keeps one record in one file. write() streams the stamp and the payload, wraps them with Archive
 * under the record's kind and version, replaces the file through AtomicFile and syncs the folder.
 * read() takes the same steps backwards and checks each one; the first that fails ends in
 * setAside(), which moves the file away and returns the reason. The object holds just the path,
 * kind and version, so the state lies on the disk and each call looks at it afresh.
 */
#include "Platform/UnfinishedWork.h"

#include "Platform/Archive.h"
#include "Platform/AtomicFile.h"
#include "Platform/DamagedFile.h"
#include "Platform/Log.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No record of ours comes near this: anything larger is not one.
constexpr qint64 MaxRecordSize = Archive::DefaultMaxSize;

// Takes the error as an argument, because a call made in between could change errno.
QString recordReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file's bytes, read without following a link in its place; `error` says why not.
std::optional<QByteArray> readPlainFile(const QString &path, QString *error)
{
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps a named pipe in the record's
    // place from blocking the open until somebody writes to it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno == ELOOP ? QStringLiteral("it is a link") : recordReason(errno);
        return std::nullopt;
    }
    // The open descriptor is examined, not the path, so the file checked is the file read. The
    // zeroed struct also gives a failed fstat() a defined mode for the message below.
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxRecordSize) {
        *error = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a record");
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    // The size was checked against MaxRecordSize above, which bounds this allocation.
    bytes.resize(st.st_size);
    qint64 done = 0;
    while (done < st.st_size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(st.st_size - done));
        if (got < 0 && errno == EINTR)
            continue;
        // An error, or the end of a file that became shorter since fstat(); the comparison after
        // the loop reports both.
        if (got <= 0)
            break;
        done += got;
    }
    ::close(fd);
    if (done != st.st_size) {
        *error = QStringLiteral("it cannot be read whole");
        return std::nullopt;
    }
    return bytes;
}

} // namespace

UnfinishedWork::UnfinishedWork(const QString &path, const QByteArray &kind, quint32 version)
    : m_path(path), m_kind(kind), m_version(version)
{
}

Status UnfinishedWork::write(const Stamp &stamp, const QByteArray &payload) const
{
    // Something else in the record's place (a link, a folder) is never written through nor
    // replaced: the next read sets it aside and tells.
    struct stat st;
    // lstat() sees a link itself and not its target. Where nothing exists yet it fails, and the
    // write goes on.
    if (::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return Status::failure(QStringLiteral("cannot write %1: something else is in its place").arg(m_path));
    QByteArray content;
    {
        // The inner block ends the stream before `content` is used.
        QDataStream out(&content, QIODevice::WriteOnly);
        out.setVersion(Archive::StreamVersion);
        // read() takes the fields in this order and with the same stream version; a change here
        // needs a new record version.
        out << stamp.store << stamp.generation << payload;
    }
    if (const Status written = AtomicFile::write(m_path, Archive::encode(m_kind, m_version, content)); !written)
        return written;
    // The rename is durable only once the folder is synced. A failure here is reported although
    // the new record may already be in place.
    return syncFolder(QFileInfo(m_path).absolutePath());
}

Status UnfinishedWork::remove() const
{
    if (::unlink(QFile::encodeName(m_path).constData()) != 0) {
        if (errno == ENOENT)
            return Status::success();
        return Status::failure(QStringLiteral("cannot remove %1: %2").arg(m_path, recordReason(errno)));
    }
    return syncFolder(QFileInfo(m_path).absolutePath());
}

UnfinishedWork::Read UnfinishedWork::read() const
{
    struct stat st;
    // No file is the normal case and gives neither contents nor an unusable record. Other errors
    // go on to readPlainFile(), which finds the reason.
    if (::lstat(QFile::encodeName(m_path).constData(), &st) != 0 && errno == ENOENT)
        return {};
    QString error;
    const std::optional<QByteArray> bytes = readPlainFile(m_path, &error);
    if (!bytes)
        return {std::nullopt, setAside(error)};
    const Expected<Archive::Payload> payload = Archive::decode(*bytes, m_kind, m_version);
    if (!payload)
        return {std::nullopt, setAside(bytes->isEmpty() ? QStringLiteral("it is empty") : payload.error())};
    // An older format is not guessed at either: what it meant may not be what it would mean now.
    if (payload.value().version != m_version)
        return {std::nullopt, setAside(QStringLiteral("it was written in another format (version %1)").arg(payload.value().version))};
    Contents contents;
    QDataStream in(payload.value().data);
    in.setVersion(Archive::StreamVersion);
    in >> contents.stamp.store >> contents.stamp.generation >> contents.payload;
    // The three fields must use up the content exactly; bytes left over count as damage too.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return {std::nullopt, setAside(QStringLiteral("it is damaged"))};
    return {std::move(contents), std::nullopt};
}

UnfinishedWork::Unusable UnfinishedWork::setAside(const QString &why) const
{
    const Expected<QString> aside = DamagedFile::moveAside(m_path);
    if (!aside) {
        Log::line(QStringLiteral("UnfinishedWork: %@ cannot be used (%@) and stays in place: %@"), m_path, why, aside.error());
        return {why, m_path, false};
    }
    // A failed sync is just logged, since the file has been moved and the caller needs its new
    // path.
    if (const Status synced = syncFolder(QFileInfo(m_path).absolutePath()); !synced)
        Log::line(QStringLiteral("UnfinishedWork: %@"), synced.error());
    Log::line(QStringLiteral("UnfinishedWork: %@ cannot be used (%@); it is kept as %@"), m_path, why, aside.value());
    return {why, aside.value(), true};
}

Expected<QString> UnfinishedWork::realFolderIn(const QString &folder, const QString &parent)
{
    const auto refused = [&](const QString &why) {
        return Expected<QString>::failure(QStringLiteral("%1 is not a folder of %2: %3").arg(folder, parent, why));
    };
    if (!QDir::isAbsolutePath(folder))
        return refused(QStringLiteral("its path is relative"));
    // Compares whole path components, so a name such as "a..b" passes.
    if (folder.split(u'/').contains(QStringLiteral("..")))
        return refused(QStringLiteral("its path goes up"));
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return refused(recordReason(errno));
    if (S_ISLNK(st.st_mode))
        return refused(QStringLiteral("it is a link"));
    if (!S_ISDIR(st.st_mode))
        return refused(QStringLiteral("it is not a folder"));
    // Resolves the parent but not the last component, which was just found to be no link. If /home
    // links to /data/home, then /home/u/x with the parent /data/home/u is accepted and answered as
    // /data/home/u/x.
    const QString resolvedParent = QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath();
    const QString expected = QFileInfo(parent).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist; without the first test two
    // missing parents would count as equal.
    if (resolvedParent.isEmpty() || resolvedParent != expected)
        return refused(QStringLiteral("it is elsewhere"));
    return resolvedParent + u'/' + QFileInfo(folder).fileName();
}

Status UnfinishedWork::syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Status::failure(QStringLiteral("cannot sync the folder %1: %2").arg(folder, recordReason(errno)));
    const bool synced = ::fsync(fd) == 0;
    // Saved before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    if (!synced)
        return Status::failure(QStringLiteral("cannot sync the folder %1: %2").arg(folder, recordReason(error)));
    return Status::success();
}
