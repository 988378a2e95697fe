#include "Platform/ProfileMove.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxMoveDepth = 256;
constexpr qsizetype ChunkSize = 64 * 1024;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Status failure(const QString &what, const QByteArray &path, int error)
{
    return Status::failure(QStringLiteral("%1 %2: %3").arg(what, QFile::decodeName(path), systemReason(error)));
}

bool pathExists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray child(const QByteArray &folder, const QByteArray &name)
{
    return folder + '/' + name;
}

// The names in a folder, without "." and "..".
Expected<QList<QByteArray>> namesIn(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return Expected<QList<QByteArray>>::failure(
            QStringLiteral("cannot read %1: %2").arg(QFile::decodeName(folder), systemReason(errno)));
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

bool readAll(int fd, char *buffer, qsizetype size, qsizetype &got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size_t(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    return true;
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

Status copyFile(const QByteArray &from, const QByteArray &to, const struct stat &st)
{
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return failure(QStringLiteral("cannot read"), from, errno);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failure(QStringLiteral("cannot create"), to, error);
    }
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    bool ok = true;
    int error = 0;
    for (qsizetype got = 0; ok;) {
        if (!readAll(in, buffer.data(), buffer.size(), got)) {
            ok = false;
            error = errno;
        } else if (got == 0) {
            break;
        } else if (!writeAll(out, buffer.constData(), got)) {
            ok = false;
            error = errno;
        }
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (ok && (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0)) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok ? Status::success() : failure(QStringLiteral("cannot copy to"), to, error);
}

Status copyTree(const QByteArray &from, const QByteArray &to, int depth)
{
    if (depth > MaxMoveDepth)
        return Status::failure(QStringLiteral("%1: folders nested too deeply").arg(QFile::decodeName(from)));
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return failure(QStringLiteral("cannot examine"), from, errno);
    if (S_ISREG(st.st_mode))
        return copyFile(from, to, st);
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return failure(QStringLiteral("cannot read the link"), from, errno);
        target.truncate(n);
        if (::symlink(target.constData(), to.constData()) != 0)
            return failure(QStringLiteral("cannot create the link"), to, errno);
        return Status::success();
    }
    if (!S_ISDIR(st.st_mode))
        return Status::success(); // a socket or a pipe holds nothing to keep
    if (::mkdir(to.constData(), 0700) != 0)
        return failure(QStringLiteral("cannot create"), to, errno);
    const Expected<QList<QByteArray>> names = namesIn(from);
    if (!names)
        return Status::failure(names.error());
    for (const QByteArray &name : names.value()) {
        if (const Status copied = copyTree(child(from, name), child(to, name), depth + 1); !copied)
            return copied;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::chmod(to.constData(), st.st_mode & 07777) != 0 || ::utimensat(AT_FDCWD, to.constData(), times, 0) != 0)
        return failure(QStringLiteral("cannot set the mode of"), to, errno);
    return Status::success();
}

Status sameContent(const QByteArray &from, const QByteArray &to)
{
    const int a = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int b = ::open(to.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    QByteArray left(ChunkSize, Qt::Uninitialized);
    QByteArray right(ChunkSize, Qt::Uninitialized);
    bool same = a >= 0 && b >= 0;
    for (qsizetype gotLeft = 0, gotRight = 0; same;) {
        same = readAll(a, left.data(), left.size(), gotLeft) && readAll(b, right.data(), right.size(), gotRight)
            && gotLeft == gotRight && std::memcmp(left.constData(), right.constData(), size_t(gotLeft)) == 0;
        if (same && gotLeft == 0)
            break;
    }
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    if (a < 0 || b < 0)
        return failure(QStringLiteral("cannot compare"), a < 0 ? from : to, error);
    return same ? Status::success()
                : Status::failure(QStringLiteral("the copy %1 differs from the original").arg(QFile::decodeName(to)));
}

Status compareTree(const QByteArray &from, const QByteArray &to, int depth)
{
    if (depth > MaxMoveDepth)
        return Status::failure(QStringLiteral("%1: folders nested too deeply").arg(QFile::decodeName(from)));
    struct stat original;
    struct stat copy;
    if (::lstat(from.constData(), &original) != 0)
        return failure(QStringLiteral("cannot examine"), from, errno);
    const bool special = !S_ISREG(original.st_mode) && !S_ISDIR(original.st_mode) && !S_ISLNK(original.st_mode);
    if (special)
        return Status::success();
    if (::lstat(to.constData(), &copy) != 0)
        return failure(QStringLiteral("the copy is missing"), to, errno);
    if ((original.st_mode & S_IFMT) != (copy.st_mode & S_IFMT))
        return Status::failure(QStringLiteral("the copy %1 is not of the original's kind").arg(QFile::decodeName(to)));
    if (S_ISREG(original.st_mode)) {
        if (original.st_size != copy.st_size)
            return Status::failure(QStringLiteral("the copy %1 differs in size").arg(QFile::decodeName(to)));
        return sameContent(from, to);
    }
    if (S_ISLNK(original.st_mode)) {
        QByteArray a(PATH_MAX, '\0');
        QByteArray b(PATH_MAX, '\0');
        const ssize_t na = ::readlink(from.constData(), a.data(), size_t(a.size()));
        const ssize_t nb = ::readlink(to.constData(), b.data(), size_t(b.size()));
        if (na < 0 || nb < 0 || a.left(na) != b.left(nb))
            return Status::failure(QStringLiteral("the link %1 differs from the original").arg(QFile::decodeName(to)));
        return Status::success();
    }
    const Expected<QList<QByteArray>> names = namesIn(from);
    if (!names)
        return Status::failure(names.error());
    for (const QByteArray &name : names.value()) {
        if (const Status same = compareTree(child(from, name), child(to, name), depth + 1); !same)
            return same;
    }
    return Status::success();
}

// Removes a copied tree: a link as a link, a folder with what it holds.
Status removeTree(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0)
        return Status::success();
    if (!S_ISDIR(st.st_mode))
        return ::unlink(encoded.constData()) == 0 ? Status::success() : failure(QStringLiteral("cannot remove"), encoded, errno);
    if (const Status emptied = Paths::emptyFolder(path); !emptied)
        return emptied;
    return ::rmdir(encoded.constData()) == 0 ? Status::success() : failure(QStringLiteral("cannot remove"), encoded, errno);
}

// A rename that never replaces what stands at `to`; false with errno set when it cannot.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without the flag: look first, then rename.
    if (pathExists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

QList<ProfileMove::Folder> ProfileMove::folders()
{
    const QString library = Paths::home() + QStringLiteral("/Library");
    const QString support = library + QStringLiteral("/Application Support");
    const QString calendarCopy = QStringLiteral("/com_cobalt_wren_cardwell.calendar");
    return {
        {support + QStringLiteral("/Cardwell"), Paths::dataFolder()},
        {support + QStringLiteral("/AddressBook"), Paths::addressBookFolder()},
        {support + QStringLiteral("/iCal/Sources") + calendarCopy, Paths::calendarSourcesFolder() + calendarCopy},
        {library + QStringLiteral("/Preferences"), Paths::preferencesFolder()},
        {library + QStringLiteral("/Caches/Cardwell"), Paths::cacheFolder()},
        {library + QStringLiteral("/Caches/Metadata/Cardwell"), Paths::metadataFolder()},
        {library + QStringLiteral("/Logs/Cardwell"), Paths::logsFolder()},
    };
}

void ProfileMove::run()
{
    run(folders());
}

void ProfileMove::run(const QList<Folder> &folders)
{
    for (const Folder &folder : folders) {
        const QString from = QDir::cleanPath(folder.from);
        const QString to = QDir::cleanPath(folder.to);
        // The base folders may be set to the old places themselves: nothing to move then.
        if (!pathExists(QFile::encodeName(from)) || from == to || to.startsWith(from + u'/'))
            continue;
        if (pathExists(QFile::encodeName(to))) {
            Log::line(QStringLiteral("ProfileMove: %@ is left in place: %@ already exists"), from, to);
            continue;
        }
        if (const Status moved = moveFolder(from, to); !moved)
            Log::line(QStringLiteral("ProfileMove: cannot move %@ to %@: %@"), from, to, moved.error());
        else
            Log::line(QStringLiteral("ProfileMove: moved %@ to %@"), from, to);
    }
}

Status ProfileMove::moveFolder(const QString &from, const QString &to)
{
    const QString parent = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(parent))
        return Status::failure(QStringLiteral("cannot create %1").arg(parent));
    if (renameWithoutReplacing(QFile::encodeName(from), QFile::encodeName(to)))
        return Status::success();
    if (errno == EXDEV)
        return copyThenRemove(from, to);
    return failure(QStringLiteral("cannot rename"), QFile::encodeName(from), errno);
}

Status ProfileMove::copyThenRemove(const QString &from, const QString &to)
{
    const QByteArray target = QFile::encodeName(to);
    if (pathExists(target))
        return failure(QStringLiteral("cannot copy to"), target, EEXIST);
    const QString parent = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(parent))
        return Status::failure(QStringLiteral("cannot create %1").arg(parent));
    // Copied beside its place first, so that a half copy is never taken for the profile.
    QByteArray staging = QFile::encodeName(parent) + "/.cardwell-move-XXXXXX";
    if (!::mkdtemp(staging.data()))
        return failure(QStringLiteral("cannot create a folder in"), QFile::encodeName(parent), errno);
    const QByteArray copy = staging + "/copy";
    const QByteArray original = QFile::encodeName(from);
    Status status = copyTree(original, copy, 0);
    if (status)
        status = compareTree(original, copy, 0);
    if (status && !renameWithoutReplacing(copy, target))
        status = failure(QStringLiteral("cannot put the copy in place at"), target, errno);
    if (const Status cleaned = removeTree(QFile::decodeName(staging)); status && !cleaned)
        Log::line(QStringLiteral("ProfileMove: %@"), cleaned.error());
    if (!status)
        return status;
    if (const Status removed = removeTree(from); !removed)
        return Status::failure(QStringLiteral("copied, but the original stays: %1").arg(removed.error()));
    return Status::success();
}
