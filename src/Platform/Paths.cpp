/*
 * Builds the per-user paths by joining names onto base folders, and prepares, empties and hands
 * out the private temporary folder. The methods that only name a folder create nothing on disk.
 * prepareTemporaryFolder() makes or checks the folder under a mutex and records it in
 * preparedTemporaryFolder(), from which temporaryFolder() answers later calls. Emptying works
 * through directory descriptors and not full paths, so a folder moved or swapped meanwhile does
 * not lead it elsewhere.
 */
#include "Platform/Paths.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString Paths::home()
{
    const QByteArray env = qgetenv("HOME");
    return env.isEmpty() ? QDir::homePath() : QString::fromLocal8Bit(env);
}

namespace {

// The XDG base folder named by `variable`; relative values are ignored, as the convention asks.
QString baseFolder(const char *variable, const QString &defaultBelowHome)
{
    const QString value = QFile::decodeName(qgetenv(variable));
    // "/srv/data/" is used as "/srv/data"; "data" is relative and gives the default below home.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return Paths::home() + u'/' + defaultBelowHome;
}

// Begins with a slash, so it is appended directly to a base folder.
const QString ProgramFolder = QStringLiteral("/Cardwell");

} // namespace

QString Paths::dataHome()
{
    return baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString Paths::configHome()
{
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString Paths::cacheHome()
{
    return baseFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString Paths::stateHome()
{
    return baseFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QString Paths::dataFolder()
{
    return dataHome() + ProgramFolder;
}

QString Paths::dataFile(const QString &name)
{
    return dataFolder() + u'/' + name;
}

QString Paths::communicationsFolder()
{
    return dataFile(QStringLiteral("Communications"));
}

QString Paths::addressBookFolder()
{
    return dataFile(QStringLiteral("AddressBook"));
}

QString Paths::calendarsFolder()
{
    return dataFile(QStringLiteral("Calendars"));
}

QString Paths::calendarSourcesFolder()
{
    return calendarsFolder() + QStringLiteral("/Sources");
}

QString Paths::cacheFolder()
{
    return cacheHome() + ProgramFolder;
}

QString Paths::metadataFolder()
{
    return cacheFolder() + QStringLiteral("/Metadata");
}

QString Paths::taskMetadataFolder()
{
    return metadataFolder() + QStringLiteral("/Tasks");
}

QString Paths::communicationsMetadataFolder()
{
    return metadataFolder() + QStringLiteral("/Communications");
}

QString Paths::mapCacheFolder()
{
    return cacheFolder() + QStringLiteral("/MapCache");
}

QString Paths::preferencesFolder()
{
    return configHome() + ProgramFolder;
}

QString Paths::preferencesFile(const QString &domain)
{
    return preferencesFolder() + u'/' + domain + QStringLiteral(".plist");
}

QString Paths::logsFolder()
{
    return stateHome() + ProgramFolder;
}

QString Paths::desktopFolder()
{
    return folderOrHome(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString Paths::folderOrHome(const QString &folder)
{
    // QFileInfo follows links, so a link to a folder is accepted and returned as it stands.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : home();
}

QString Paths::pluginsFolder()
{
    // cleanPath resolves the "..": a program in /opt/bin gets /opt/lib/cardwell/plugins.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/cardwell/plugins"));
}

QString Paths::userName()
{
    // The account database comes before USER, which anyone starting the program can set. The
    // numeric user id is the last resort, so the result is never empty.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QByteArray env = qgetenv("USER");
    return env.isEmpty() ? QString::number(::geteuid()) : QString::fromLocal8Bit(env);
}

QString Paths::processName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QString::fromLocal8Bit(program_invocation_short_name) : name;
}

QString Paths::nominalTemporaryFolder()
{
    return QStringLiteral("/tmp/%1-%2").arg(userName(), processName());
}

namespace {

QMutex &tempMutex()
{
    static QMutex mutex;
    return mutex;
}

// Empty until a folder has been prepared. Hold tempMutex() for as long as the returned reference
// is used.
QString &preparedTemporaryFolder()
{
    static QString path;
    return path;
}

// Reads errno, so call it before anything else can overwrite the value.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Each level keeps its own descriptor open while the levels below are emptied, so this bounds open
// descriptors as well as recursion. Depths 0 to 256 are worked on; 257 is refused.
constexpr int MaxFolderDepth = 256;

// Deletes what it can and goes on after a failure; the result is then false and `error` holds the
// latest failure. The caller keeps ownership of dirFd.
bool emptyDirectoryAt(int dirFd, int depth, QString &error)
{
    if (depth > MaxFolderDepth) {
        error = QStringLiteral("folders nested too deeply");
        return false;
    }
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate; dirFd is still needed for the calls below.
    const int listFd = ::dup(dirFd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        error = errnoText();
        return false;
    }
    // All names are collected before anything is deleted, because removing entries during readdir
    // can disturb the listing.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);

    bool ok = true;
    for (const QByteArray &name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // already gone
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry was replaced by a symbolic link after
            // fstatat looked at it, so nothing outside the tree is emptied.
            const int sub = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                error = errnoText();
                ok = false;
                continue;
            }
            // The recursive call stands left of && so that it runs even when an earlier entry has
            // already failed.
            ok = emptyDirectoryAt(sub, depth + 1, error) && ok;
            ::close(sub);
            if (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) != 0) {
                error = errnoText();
                ok = false;
            }
        } else if (::unlinkat(dirFd, name.constData(), 0) != 0) {
            error = errnoText();
            ok = false;
        }
    }
    return ok;
}

// Why an existing path cannot be our private folder; empty when it can.
QString refusalReason(const QByteArray &path)
{
    struct stat st;
    // lstat examines the path itself; stat would follow a link and hide it from the next test.
    if (::lstat(path.constData(), &st) != 0)
        return QStringLiteral("cannot be examined: %1").arg(errnoText());
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("is not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    // 077 covers the rights of group and others: mode 0755 leaves 055, so the folder is set to
    // 0700, while 0700 leaves 0 and needs no change.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return QStringLiteral("cannot be made private: %1").arg(errnoText());
    return {};
}

} // namespace

Status Paths::emptyFolder(const QString &path)
{
    // O_NOFOLLOW refuses a link as the last part of the path, and O_DIRECTORY anything that is no
    // folder.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Status::failure(QStringLiteral("cannot open folder %1: %2").arg(path, errnoText()));
    QString error;
    const bool ok = emptyDirectoryAt(fd, 0, error);
    ::close(fd);
    if (!ok)
        return Status::failure(QStringLiteral("cannot empty folder %1: %2").arg(path, error));
    return Status::success();
}

void Paths::removeFolder(const QString &path)
{
    // isDir() follows links, hence the separate link test. rmdir takes only an empty folder, so it
    // runs only after emptyFolder() succeeded.
    if (!path.isEmpty() && QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() && emptyFolder(path))
        QDir().rmdir(path);
}

Expected<QString> Paths::prepareTemporaryFolder()
{
    QMutexLocker lock(&tempMutex());
    const QString nominal = nominalTemporaryFolder();
    const QByteArray encoded = QFile::encodeName(nominal);

    QString refusal;
    // EEXIST is no failure here: the folder may remain from an earlier run, and refusalReason()
    // decides whether it can be used again.
    if (::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST) {
        refusal = refusalReason(encoded);
        if (refusal.isEmpty()) {
            // A failed emptying is only logged; the folder is still used, so files from an earlier
            // run may remain in it.
            const Status emptied = emptyFolder(nominal);
            if (!emptied)
                Log::line(QStringLiteral("Paths: %1").arg(emptied.error()));
            preparedTemporaryFolder() = nominal;
            return nominal;
        }
    } else {
        return Expected<QString>::failure(
            QStringLiteral("cannot create temporary folder %1: %2").arg(nominal, errnoText()));
    }

    // Reached only when the nominal path was refused. mkdtemp replaces the six X in the buffer
    // itself and creates the folder with mode 0700, so `pattern` holds the real name afterwards.
    QByteArray pattern = encoded + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        return Expected<QString>::failure(
            QStringLiteral("cannot create a private temporary folder beside %1: %2").arg(nominal, errnoText()));
    }
    const QString fresh = QFile::decodeName(pattern);
    Log::line(QStringLiteral("Paths: temporary folder %1 %2; using %3").arg(nominal, refusal, fresh));
    preparedTemporaryFolder() = fresh;
    return fresh;
}

QString Paths::temporaryFolder()
{
    {
        // The inner block releases the mutex before prepareTemporaryFolder() locks it again;
        // holding it would deadlock. A failure is not recorded, so the next call tries again.
        QMutexLocker lock(&tempMutex());
        if (!preparedTemporaryFolder().isEmpty())
            return preparedTemporaryFolder();
    }
    return prepareTemporaryFolder().valueOr(QString());
}
