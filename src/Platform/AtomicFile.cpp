/*
 * Replaces a file in one step: the data goes to a new temporary in the target's own folder, which
 * is then renamed over the target. A failure before the rename leaves the old file as it was. A
 * process that dies midway can leave its temporary behind; isTemporaryName() recognises such names
 * and removeStaleTemporaries() clears them from a folder.
 */
#include "Platform/AtomicFile.h"

#include "Platform/Log.h"
#include "Platform/PosixIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary is ".cwsave-" and 12 random letters, whatever the target's name, so that a
// target whose name fills the file system's limit can still be written. Older versions put
// the target's name before the mark and 6 letters after it; those are still recognised.
const QString TemporaryMark = QStringLiteral(".cwsave-");
constexpr int RandomLength = 12;
constexpr int OldRandomLength = 6;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Status failed(const QString &path, int error)
{
    return Status::failure(QStringLiteral("cannot write %1: %2").arg(path, reason(error)));
}

QString randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    // sizeof counts the closing zero too: 63 - 1 = 62, so the index runs from 0 to 61.
    for (int i = 0; i < RandomLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

// Creates the missing folders of `folder`; private ones are made 0700.
bool makeFolders(const QString &folder, AtomicFile::Access access, int *error)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    // Parents are made first: with only /a present, /a/b/c makes /a/b and then /a/b/c. The root is
    // its own parent, which ends the climb.
    if (parent != folder && !makeFolders(parent, access, error))
        return false;
    const mode_t mode = access == AtomicFile::Access::Private ? 0700 : 0777;
    // EEXIST is accepted because another process may have made the folder since the test above.
    if (::mkdir(QFile::encodeName(folder).constData(), mode) != 0 && errno != EEXIST) {
        *error = errno;
        return false;
    }
    return true;
}

// The file a path names: a symbolic link's target is replaced, never the link itself.
QString resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

} // namespace

Status AtomicFile::write(const QString &requestedPath, const QByteArray &data, Access access, Durability durability)
{
    const QString path = resolvedTarget(requestedPath);
    if (QFileInfo(path).isDir())
        return failed(requestedPath, EISDIR);
    // A file the user made read-only stays as it is.
    if (QFileInfo::exists(path) && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return failed(requestedPath, errno);
    const QString folder = QFileInfo(path).absolutePath();
    if (const Status made = makeFolder(folder, access); !made)
        return made;
    int error = 0;

    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QFile::encodeName(folder + u'/' + TemporaryMark + randomSuffix());
        // O_EXCL makes open fail on a name already taken, so another writer's temporary is not
        // reused and the loop tries a new name. Private data has mode 0600 from the start, not
        // only after the rename.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    access == Access::Private ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(path, errno);
    }
    if (fd < 0)
        return failed(path, EEXIST);

    // A shared file keeps the mode the user gave the file it replaces.
    struct stat existing;
    bool ok = true;
    // The mode given to open is cut by the umask, so the old file's mode is set explicitly. The
    // mask drops the file type bits: 0100640 becomes 0640.
    if (access == Access::Shared && ::stat(target.constData(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        error = errno;
        ok = false;
    }
    if (ok && !PosixIO::writeAll(fd, data.constData(), data.size())) {
        // Saved at once, because the close and unlink below may change errno.
        error = errno;
        ok = false;
    }
    // Synced before the rename, so that a crash does not leave the target's name on data that
    // never reached the disk.
    if (ok && durability == Durability::Synced && ::fdatasync(fd) != 0) {
        error = errno;
        ok = false;
    }
    // close runs whether or not an earlier step failed; its own error counts only if it is the
    // first.
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return failed(path, error);
    }
    return Status::success();
}

Status AtomicFile::makeFolder(const QString &folder, Access access)
{
    int error = 0;
    if (!makeFolders(QFileInfo(folder).absoluteFilePath(), access, &error))
        return Status::failure(QStringLiteral("cannot create folder %1: %2").arg(folder, reason(error)));
    return Status::success();
}

bool AtomicFile::isTemporaryName(const QString &fileName)
{
    // The old form needs text before the mark: "a.txt.cwsave-aB3xY9" matches, ".cwsave-aB3xY9"
    // does not.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\.cwsave-[A-Za-z0-9]{%1}|.+\\.cwsave-[A-Za-z0-9]{%2})$").arg(RandomLength).arg(OldRandomLength));
    return pattern.match(fileName).hasMatch();
}

// Age is not looked at, so call this only while no write is under way in the folder: a write whose
// temporary is gone fails at its rename.
int AtomicFile::removeStaleTemporaries(const QString &folder)
{
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !isTemporaryName(entry.fileName()))
            continue;
        if (QFile::remove(entry.filePath()))
            ++removed;
        else
            Log::line(QStringLiteral("AtomicFile: cannot remove the leftover %@"), entry.filePath());
    }
    if (removed > 0)
        Log::line(QStringLiteral("AtomicFile: removed %@ leftover temporary files in %@"), removed, folder);
    return removed;
}
