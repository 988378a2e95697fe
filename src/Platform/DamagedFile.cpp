/*
 * Renames a file, then its companions, to an unused name stamped with the UTC second, trying
 * numbered names until one is free. The companions' new names are checked before anything moves,
 * so the whole set can share one stem. The rename itself also refuses to replace, which covers a
 * name taken between the check and the move.
 */
#include "Platform/DamagedFile.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxAttempts = 1000;

bool exists(const QString &path)
{
    // lstat does not follow links, so a dangling symbolic link still counts as taking the name.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A rename that fails with EEXIST instead of replacing the target.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link cannot replace either.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    if (::unlink(source.constData()) != 0) {
        // The clean-up below may change errno, and moveAside reads it to report why the rename
        // failed.
        const int error = errno;
        ::unlink(target.constData());
        errno = error;
        return false;
    }
    return true;
}

} // namespace

Expected<QString> DamagedFile::moveAside(const QString &path, const QStringList &companionSuffixes)
{
    const QString base = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss"));
    int error = 0;
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const QString aside = attempt == 1 ? base : base + u'-' + QString::number(attempt);
        bool taken = false;
        for (const QString &suffix : companionSuffixes)
            taken = taken || exists(aside + suffix);
        if (taken)
            continue;
        if (!renameNoReplace(path, aside)) {
            // Only a name already taken leads to the next number; another error ends the search
            // and is reported below.
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // A companion left behind would be taken for the new file's own: that is a failure too.
        for (const QString &suffix : companionSuffixes) {
            if (exists(path + suffix) && !renameNoReplace(path + suffix, aside + suffix)) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                return Expected<QString>::failure(QStringLiteral("moved %1 aside to %2, but not %3: %4").arg(path, aside, path + suffix, why));
            }
        }
        return aside;
    }
    // Still zero when companions' names were taken at each attempt, so that no rename was tried
    // and errno was never read.
    if (error == 0)
        error = EEXIST;
    return Expected<QString>::failure(QStringLiteral("cannot move %1 aside: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}
