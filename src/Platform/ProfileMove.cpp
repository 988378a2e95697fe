#include "Platform/ProfileMove.h"

#include "Platform/AtomicFile.h"
#include "Platform/DamagedFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PosixIO.h"
#include "Platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr int MaxMoveDepth = 256;
constexpr qsizetype ChunkSize = 64 * 1024;
constexpr qint64 RoomUnit = 4096;
const QByteArray StagingPrefix = QByteArrayLiteral(".cardwell-move-");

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

QByteArray parentOf(const QByteArray &path)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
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

Expected<QByteArray> linkTarget(const QByteArray &path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
    if (n < 0)
        return Expected<QByteArray>::failure(QStringLiteral("cannot read the link %1: %2").arg(QFile::decodeName(path), systemReason(errno)));
    target.truncate(n);
    return target;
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

// Whether two files hold the same bytes.
Expected<bool> sameContent(const QByteArray &source, const QByteArray &target)
{
    const int left = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (left < 0)
        return Expected<bool>::failure(failure(QStringLiteral("cannot read"), source, errno).error());
    const int right = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (right < 0) {
        const int error = errno;
        ::close(left);
        return Expected<bool>::failure(failure(QStringLiteral("cannot read"), target, error).error());
    }
    QByteArray x(ChunkSize, Qt::Uninitialized);
    QByteArray y(ChunkSize, Qt::Uninitialized);
    bool same = true;
    bool readable = true;
    for (qsizetype gotX = 0, gotY = 0; same;) {
        readable = readAll(left, x.data(), x.size(), gotX) && readAll(right, y.data(), y.size(), gotY);
        same = readable && gotX == gotY && std::memcmp(x.constData(), y.constData(), size_t(gotX)) == 0;
        if (same && gotX == 0)
            break;
    }
    const int error = errno;
    ::close(left);
    ::close(right);
    if (!readable)
        return Expected<bool>::failure(failure(QStringLiteral("cannot compare"), source, error).error());
    return same;
}

// Whether the copy holds everything the original holds: every folder, file content and link.
Status compareTree(const QByteArray &from, const QByteArray &to, int depth)
{
    if (depth > MaxMoveDepth)
        return Status::failure(QStringLiteral("%1: folders nested too deeply").arg(QFile::decodeName(from)));
    struct stat original;
    struct stat copy;
    if (::lstat(from.constData(), &original) != 0)
        return failure(QStringLiteral("cannot examine"), from, errno);
    if (!S_ISREG(original.st_mode) && !S_ISDIR(original.st_mode) && !S_ISLNK(original.st_mode))
        return Status::success();
    if (::lstat(to.constData(), &copy) != 0)
        return failure(QStringLiteral("the copy is missing"), to, errno);
    if ((original.st_mode & S_IFMT) != (copy.st_mode & S_IFMT))
        return Status::failure(QStringLiteral("the copy %1 is not of the original's kind").arg(QFile::decodeName(to)));
    if (S_ISREG(original.st_mode)) {
        const Expected<bool> same = original.st_size == copy.st_size ? sameContent(from, to) : Expected<bool>(false);
        if (!same)
            return Status::failure(same.error());
        return same.value() ? Status::success()
                            : Status::failure(QStringLiteral("the copy %1 differs from the original").arg(QFile::decodeName(to)));
    }
    if (S_ISLNK(original.st_mode)) {
        const Expected<QByteArray> a = linkTarget(from);
        const Expected<QByteArray> b = linkTarget(to);
        if (!a || !b || a.value() != b.value())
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

bool matchesEntry(const QStringList &entries, const QString &name)
{
    for (const QString &entry : entries) {
        if (entry.endsWith(u'*') ? name.startsWith(QStringView(entry).chopped(1)) : name == entry)
            return true;
    }
    return false;
}

// The home folder written "~", as the user knows the paths below it.
QString shownPath(const QByteArray &path)
{
    return ProfileMove::shown(QFile::decodeName(path));
}

// The nearest folder at or above `path` that exists: where a folder still to be made will be.
QByteArray existingFolderAbove(QByteArray path)
{
    struct stat st;
    while (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const QByteArray parent = parentOf(path);
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

// One folder's move: where copies are made, and the caller's seams. Planned and checked first
// (prepare), carried out later (carryOut), once every folder's move is known to be possible.
class FolderMove
{
public:
    FolderMove(const ProfileMove::Folder &folder, const ProfileMove::Options &options)
        : m_from(QFile::encodeName(QDir::cleanPath(folder.from)))
        , m_to(QFile::encodeName(QDir::cleanPath(folder.to)))
        , m_entries(folder.entries)
        , m_merged(folder.merged)
        , m_options(options)
    {
    }

    // Plans the whole move and checks that each step can be done: what stands in both places,
    // what must be read and removed, and what the copies need. Changes nothing but partial
    // copies a killed move left. A failure's remedy() says what the user can do.
    Status prepare();
    // The file system the copies go to and the room they take there (0: nothing is copied).
    dev_t device() const { return m_device; }
    qint64 needed() const { return m_needed; }
    // The folder the room is measured in: the place of the copies, or the nearest one above it
    // that exists yet.
    QByteArray roomFolder() const { return m_roomFolder; }
    qint64 freeBytes(const QByteArray &folder) const;
    QString remedy() const { return m_remedy; }
    // Carries out what prepare planned. Answers whether anything was moved; changedAnything()
    // tells, after a failure, whether some of it was.
    Expected<bool> carryOut();
    bool changedAnything() const { return m_done > 0; }

private:
    struct Unit
    {
        // SetAside: the damaged settings at `source` renamed aside where they stand, then, when
        // that is the old place, moved beside `target`.
        enum class Action { Move, Drop, Replace, Prune, Merge, SetAside };
        Action action;
        QByteArray source;
        QByteArray target;
        QStringList placeholder; // Replace: the files of the empty store standing at the target
        bool copies = false;     // Move, Replace and SetAside: across file systems
        QByteArray merged = {};  // Merge: the merged settings
        QString reason = {};     // SetAside: why the settings could not be read
    };

    void beforeChange() const
    {
        if (m_options.beforeChange)
            m_options.beforeChange();
    }

    QByteArray stagingFolder() const { return isFolder(m_to) ? m_to : parentOf(m_to); }
    static bool isFolder(const QByteArray &path)
    {
        struct stat st;
        return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    Status refuse(const QString &reason, const QString &remedy)
    {
        m_remedy = remedy;
        return Status::failure(reason);
    }
    Status unreadable(const QByteArray &path, int error);
    Status unreadable(const QByteArray &path, const QString &reason);
    void removeLeftovers() const;
    Status plan(const QByteArray &source, const QByteArray &target, int depth, bool followTarget);
    Expected<bool> planDamagedSettings(const QByteArray &source, const QByteArray &target);
    Status setAside(const Unit &unit) const;
    QString describe(const QByteArray &path) const;
    Expected<QByteArray> merge(const QByteArray &source, const QByteArray &target);
    Expected<bool> sameEntry(const QByteArray &source, const QByteArray &target);
    Status measure();
    Status checkRemovable(const QByteArray &path) { return checkWritable(parentOf(path)); }
    Status checkWritable(const QByteArray &folder);
    Status checkTree(const QByteArray &path, bool read, int depth);
    Expected<qint64> sizeOf(const QByteArray &path, int depth) const;
    Status execute(const Unit &unit);
    void makePrivate(const QByteArray &path, int depth) const;
    Status moveEntry(const Unit &unit) const;
    Status copyThenRemove(const QByteArray &source, const QByteArray &target) const;
    Status copyTree(const QByteArray &from, const QByteArray &to, int depth) const;
    Status copyFile(const QByteArray &from, const QByteArray &to, const struct stat &st) const;
    Status removeTree(const QByteArray &path, int depth) const;

    QByteArray m_from;
    QByteArray m_to;
    QStringList m_entries;
    QStringList m_merged;
    const ProfileMove::Options &m_options;
    QList<Unit> m_units;
    QSet<QString> m_cleared; // the empty stores' files removed so far
    QString m_remedy;
    QStringList m_conflicts;
    QByteArray m_roomFolder;
    dev_t m_device = 0;
    qint64 m_needed = 0;
    qsizetype m_done = 0; // units carried out
};

Status FolderMove::prepare()
{
    removeLeftovers();
    if (m_entries.isEmpty()) {
        if (const Status planned = plan(m_from, m_to, 0, true); !planned)
            return planned;
    } else {
        // Only the program's entries leave a folder it shares; a killed write's temporary is ours.
        AtomicFile::removeStaleTemporaries(QFile::decodeName(m_from));
        const Expected<QList<QByteArray>> names = namesIn(m_from);
        if (!names)
            return unreadable(m_from, errno);
        for (const QByteArray &name : names.value()) {
            if (!matchesEntry(m_entries, QFile::decodeName(name)))
                continue;
            if (const Status planned = plan(child(m_from, name), child(m_to, name), 1, false); !planned)
                return planned;
        }
    }
    if (!m_conflicts.isEmpty())
        return refuse(m_conflicts.join(QStringLiteral("; ")),
                      QStringLiteral("Keep the one of each that holds your data: move the other out of its folder, then start "
                                     "Cardwell again."));
    return measure();
}

Expected<bool> FolderMove::carryOut()
{
    if (m_units.isEmpty())
        return false;
    const QString folder = QFile::decodeName(m_entries.isEmpty() ? parentOf(m_to) : m_to);
    if (const Status made = AtomicFile::makeFolder(folder); !made)
        return Expected<bool>::failure(made.error());
    for (const Unit &unit : std::as_const(m_units)) {
        if (const Status done = execute(unit); !done)
            return Expected<bool>::failure(done.error());
        ++m_done;
    }
    return true;
}

Status FolderMove::unreadable(const QByteArray &path, int error)
{
    return unreadable(path, failure(QStringLiteral("cannot read"), path, error).error());
}

Status FolderMove::unreadable(const QByteArray &path, const QString &reason)
{
    return refuse(reason,
                  QStringLiteral("Make \"%1\" readable for you, or remove it, then start Cardwell again.").arg(shownPath(path)));
}

// A killed copy leaves its staging folder; the original it was copied from is still whole.
void FolderMove::removeLeftovers() const
{
    for (const QByteArray &folder : {parentOf(m_to), m_to}) {
        if (!isFolder(folder))
            continue;
        const Expected<QList<QByteArray>> names = namesIn(folder);
        for (const QByteArray &name : names.valueOr({})) {
            const QByteArray path = child(folder, name);
            struct stat st;
            if (!name.startsWith(StagingPrefix) || ::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
                || st.st_uid != ::geteuid())
                continue;
            if (const Status removed = removeTree(path, 0); !removed)
                Log::line(QStringLiteral("ProfileMove: cannot remove the partial copy %@: %@"), QFile::decodeName(path), removed.error());
            else
                Log::line(QStringLiteral("ProfileMove: removed the partial copy %@"), QFile::decodeName(path));
        }
    }
}

Status FolderMove::plan(const QByteArray &source, const QByteArray &target, int depth, bool followTarget)
{
    if (depth > MaxMoveDepth)
        return Status::failure(QStringLiteral("%1: folders nested too deeply").arg(QFile::decodeName(source)));
    struct stat from;
    if (::lstat(source.constData(), &from) != 0)
        return unreadable(source, errno);
    if (S_ISREG(from.st_mode) && m_merged.contains(QFile::decodeName(source.mid(source.lastIndexOf('/') + 1)))) {
        const Expected<bool> damaged = planDamagedSettings(source, target);
        if (!damaged)
            return Status::failure(damaged.error());
        if (damaged.value())
            return Status::success();
    }
    struct stat to;
    // The new folder itself may be a link to a folder elsewhere: what goes into it goes there.
    if ((followTarget ? ::stat(target.constData(), &to) : ::lstat(target.constData(), &to)) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return unreadable(target, error);
        if (pathExists(target))
            return refuse(QStringLiteral("%1 is a link to nothing").arg(QFile::decodeName(target)),
                          QStringLiteral("Remove the link \"%1\", then start Cardwell again.").arg(shownPath(target)));
        m_units.append({Unit::Action::Move, source, target, {}, false});
        return Status::success();
    }
    if (S_ISDIR(from.st_mode) && S_ISDIR(to.st_mode)) {
        const Expected<QList<QByteArray>> names = namesIn(source);
        if (!names)
            return unreadable(source, errno);
        for (const QByteArray &name : names.value()) {
            if (name.startsWith(StagingPrefix)) {
                m_units.append({Unit::Action::Drop, child(source, name), {}, {}, false});
                continue;
            }
            if (const Status planned = plan(child(source, name), child(target, name), depth + 1, false); !planned)
                return planned;
        }
        m_units.append({Unit::Action::Prune, source, target, {}, false});
        return Status::success();
    }
    // An empty store first: a database's file may be byte for byte the empty one's while its
    // journal holds the records, so its files are judged together, never one by one.
    if (m_options.placeholder) {
        if (const QStringList files = m_options.placeholder(QFile::decodeName(target)); !files.isEmpty()) {
            m_units.append({Unit::Action::Replace, source, target, files, false});
            return Status::success();
        }
    }
    const Expected<bool> same = sameEntry(source, target);
    if (!same)
        return Status::failure(same.error());
    if (same.value()) {
        m_units.append({Unit::Action::Drop, source, target, {}, false});
        return Status::success();
    }
    if (S_ISREG(from.st_mode) && S_ISREG(to.st_mode) && m_merged.contains(QFile::decodeName(source.mid(source.lastIndexOf('/') + 1)))) {
        const Expected<QByteArray> merged = merge(source, target);
        if (!merged)
            return Status::failure(merged.error());
        m_units.append({Unit::Action::Merge, source, target, {}, false, merged.value()});
        return Status::success();
    }
    // Two files of one name, neither of them a store the program made empty: the user chooses.
    // Every such pair is told at once.
    m_conflicts.append(QStringLiteral("both hold \"%1\", with different contents: the old one %2, the new one %3")
                           .arg(QFile::decodeName(source.mid(m_from.size() + 1)), describe(source), describe(target)));
    return Status::success();
}

// Settings that do not read as settings, in either place, are set aside where they stand (the
// old ones then move in beside the new place), and the readable ones, if any, are the settings:
// a damaged file is no reason to stop the whole move, and nothing is lost. A file the user may not
// read is another matter, told as such by the usual checks. Answers whether the pair is planned
// here; false when both read (or only the old one stands there, whole).
Expected<bool> FolderMove::planDamagedSettings(const QByteArray &source, const QByteArray &target)
{
    struct stat st;
    const bool newStands = ::lstat(target.constData(), &st) == 0 && S_ISREG(st.st_mode);
    QString oldProblem;
    QString newProblem;
    for (const auto &[path, problem] : {std::pair{source, &oldProblem}, std::pair{target, &newProblem}}) {
        if (path == target && !newStands)
            continue;
        if (::faccessat(AT_FDCWD, path.constData(), R_OK, AT_EACCESS) != 0)
            return Expected<bool>::failure(unreadable(path, errno).error());
        // The reason without the path, which the user is told beside it.
        const QString name = QFile::decodeName(path);
        if (const Expected<QVariant> read = PropertyList::readFile(name); !read)
            *problem = read.error().startsWith(name + QStringLiteral(": ")) ? read.error().mid(name.size() + 2) : read.error();
        else if (read.value().metaType().id() != QMetaType::QVariantMap)
            *problem = QStringLiteral("it holds %1, not settings").arg(PropertyList::typeName(read.value()));
    }
    if (oldProblem.isEmpty() && newProblem.isEmpty())
        return false;
    // The old ones first: the name the new ones are then set aside under cannot be theirs.
    if (!oldProblem.isEmpty())
        m_units.append({Unit::Action::SetAside, source, target, {}, false, {}, oldProblem});
    if (!newProblem.isEmpty())
        m_units.append({Unit::Action::SetAside, target, target, {}, false, {}, newProblem});
    if (oldProblem.isEmpty())
        m_units.append({Unit::Action::Move, source, target, {}, false});
    return true;
}

// "~/…/AddressBook.sqlite (120 KB, changed 16/12/2026 10:00, 30 contacts)"
QString FolderMove::describe(const QByteArray &path) const
{
    const QFileInfo info(QFile::decodeName(path));
    const QLocale locale;
    QStringList facts;
    if (info.isDir()) {
        facts.append(QStringLiteral("a folder"));
    } else {
        facts.append(locale.formattedDataSize(info.size()));
        facts.append(QStringLiteral("changed %1").arg(locale.toString(info.lastModified(), QLocale::ShortFormat)));
    }
    if (m_options.describe) {
        if (const QString holds = m_options.describe(info.filePath()); !holds.isEmpty())
            facts.append(holds);
    }
    return QStringLiteral("\"%1\" (%2)").arg(shownPath(path), facts.join(QStringLiteral(", ")));
}

// The settings of both places in one: the old values win key by key, the keys that only the
// new file holds (what a first start wrote) stay.
Expected<QByteArray> FolderMove::merge(const QByteArray &source, const QByteArray &target)
{
    const Expected<QVariantMap> old = PropertyList::readDictionary(QFile::decodeName(source));
    const Expected<QVariantMap> fresh = PropertyList::readDictionary(QFile::decodeName(target));
    if (!old || !fresh) {
        const QByteArray bad = !old ? source : target;
        return Expected<QByteArray>::failure(
            unreadable(bad, QStringLiteral("cannot read %1: %2").arg(QFile::decodeName(bad), !old ? old.error() : fresh.error()))
                .error());
    }
    QVariantMap merged = fresh.value();
    for (auto it = old.value().cbegin(); it != old.value().cend(); ++it)
        merged.insert(it.key(), it.value());
    return PropertyList::toData(merged);
}

// Whether the new place already holds what the old one holds: a file of the same content, or a
// link to the same place (once moved).
Expected<bool> FolderMove::sameEntry(const QByteArray &source, const QByteArray &target)
{
    struct stat a;
    struct stat b;
    if (::lstat(source.constData(), &a) != 0 || ::lstat(target.constData(), &b) != 0)
        return false;
    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT))
        return false;
    if (S_ISLNK(a.st_mode)) {
        const Expected<QByteArray> left = linkTarget(source);
        const Expected<QByteArray> right = linkTarget(target);
        if (!left || !right)
            return Expected<bool>::failure(unreadable(!left ? source : target, errno).error());
        return left.value() == right.value()
            || QFile::encodeName(ProfileMove::newPlace(QFile::decodeName(left.value()))) == right.value();
    }
    if (!S_ISREG(a.st_mode) || a.st_size != b.st_size)
        return false;
    for (const QByteArray &path : {source, target}) {
        if (::faccessat(AT_FDCWD, path.constData(), R_OK, AT_EACCESS) != 0)
            return Expected<bool>::failure(unreadable(path, errno).error());
    }
    return sameContent(source, target);
}

qint64 FolderMove::freeBytes(const QByteArray &folder) const
{
    if (m_options.freeBytes)
        return m_options.freeBytes(QFile::decodeName(folder));
    struct statvfs fs;
    if (::statvfs(folder.constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

// What a copy takes on the disk, each file and folder counted in whole blocks.
Expected<qint64> FolderMove::sizeOf(const QByteArray &path, int depth) const
{
    if (depth > MaxMoveDepth)
        return Expected<qint64>::failure(QStringLiteral("%1: folders nested too deeply").arg(QFile::decodeName(path)));
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return Expected<qint64>::failure(failure(QStringLiteral("cannot examine"), path, errno).error());
    if (S_ISREG(st.st_mode))
        return (qint64(st.st_size) + RoomUnit - 1) / RoomUnit * RoomUnit;
    if (!S_ISDIR(st.st_mode))
        return qint64(0);
    const Expected<QList<QByteArray>> names = namesIn(path);
    if (!names)
        return Expected<qint64>::failure(names.error());
    qint64 total = RoomUnit;
    for (const QByteArray &name : names.value()) {
        const Expected<qint64> size = sizeOf(child(path, name), depth + 1);
        if (!size)
            return size;
        total += size.value();
    }
    return total;
}

// What the copies across file systems need, and whether every entry that leaves the old place
// can be read and removed there: a copy whose original stays would stand in the way of every
// later start. Nothing is copied when one cannot.
Status FolderMove::measure()
{
    m_roomFolder = existingFolderAbove(m_entries.isEmpty() ? parentOf(m_to) : m_to);
    struct stat place;
    if (::stat(m_roomFolder.constData(), &place) != 0)
        return unreadable(m_roomFolder, errno);
    m_device = place.st_dev;
    m_needed = 0;
    for (Unit &unit : m_units) {
        if (const Status removable = checkRemovable(unit.source); !removable)
            return removable;
        if (unit.action == Unit::Action::Replace) {
            for (const QString &file : std::as_const(unit.placeholder)) {
                if (const Status removable = checkRemovable(QFile::encodeName(file)); !removable)
                    return removable;
            }
        }
        if (unit.action == Unit::Action::Drop) {
            if (const Status emptied = checkTree(unit.source, false, 0); !emptied)
                return emptied;
            continue;
        }
        const bool leaves = unit.action == Unit::Action::Move || unit.action == Unit::Action::Replace
            || (unit.action == Unit::Action::SetAside && unit.source != unit.target);
        if (!leaves)
            continue;
        struct stat st;
        if (::lstat(unit.source.constData(), &st) != 0)
            return unreadable(unit.source, errno);
        unit.copies = m_options.alwaysCopy || st.st_dev != m_device;
        if (!unit.copies) {
            // A folder renamed into another folder has its own ".." entry changed.
            if (S_ISDIR(st.st_mode))
                if (const Status renamable = checkWritable(unit.source); !renamable)
                    return renamable;
            continue;
        }
        if (const Status copyable = checkTree(unit.source, true, 0); !copyable)
            return copyable;
        const Expected<qint64> size = sizeOf(unit.source, 0);
        if (!size)
            return Status::failure(size.error());
        m_needed += size.value();
    }
    return Status::success();
}

// Whether entries can be removed from `folder`.
Status FolderMove::checkWritable(const QByteArray &folder)
{
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return Status::success();
    return refuse(failure(QStringLiteral("cannot remove entries from"), folder, errno).error(),
                  QStringLiteral("Cardwell moves its files out of \"%1\": make that folder writable for you (a disk mounted "
                                 "read-only: copy the folder to one that is not), then start Cardwell again.")
                      .arg(shownPath(folder)));
}

// Whether everything under `path` can be read (`read`) and each folder emptied.
Status FolderMove::checkTree(const QByteArray &path, bool read, int depth)
{
    if (depth > MaxMoveDepth)
        return Status::failure(QStringLiteral("%1: folders nested too deeply").arg(QFile::decodeName(path)));
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return unreadable(path, errno);
    if (S_ISREG(st.st_mode) && read && ::faccessat(AT_FDCWD, path.constData(), R_OK, AT_EACCESS) != 0)
        return unreadable(path, errno);
    if (!S_ISDIR(st.st_mode))
        return Status::success();
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | X_OK, AT_EACCESS) != 0)
        return unreadable(path, errno);
    const Expected<QList<QByteArray>> names = namesIn(path);
    if (!names)
        return unreadable(path, errno);
    for (const QByteArray &name : names.value()) {
        if (const Status removable = checkRemovable(child(path, name)); !removable)
            return removable;
        if (const Status checked = checkTree(child(path, name), read, depth + 1); !checked)
            return checked;
    }
    return Status::success();
}

Status FolderMove::execute(const Unit &unit)
{
    switch (unit.action) {
    case Unit::Action::Drop:
        return removeTree(unit.source, 0);
    case Unit::Action::Prune:
        beforeChange();
        if (::rmdir(unit.source.constData()) != 0 && errno != ENOENT)
            return failure(QStringLiteral("cannot remove"), unit.source, errno);
        return Status::success();
    case Unit::Action::Replace:
        // The store's companions (a database's journal) go before the store itself: one left
        // alone would be read with the old store.
        // A file the user's store has taken the place of since is never removed again.
        for (const QString &file : unit.placeholder) {
            if (m_cleared.contains(file))
                continue;
            beforeChange();
            if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
                return failure(QStringLiteral("cannot remove"), QFile::encodeName(file), errno);
            m_cleared.insert(file);
        }
        return moveEntry(unit);
    case Unit::Action::Move:
        return moveEntry(unit);
    case Unit::Action::Merge:
        // The merged file first: a move killed before the old one goes merges them again, to
        // the same result.
        beforeChange();
        if (const Status written = AtomicFile::write(QFile::decodeName(unit.target), unit.merged); !written)
            return written;
        return removeTree(unit.source, 0);
    case Unit::Action::SetAside:
        return setAside(unit);
    }
    return Status::success();
}

// Renamed aside where it stands, so that a move killed afterwards moves the file set aside like
// any other; from the old place, it then moves in beside the new one.
Status FolderMove::setAside(const Unit &unit) const
{
    beforeChange();
    const Expected<QString> aside = DamagedFile::moveAside(QFile::decodeName(unit.source));
    if (!aside)
        return Status::failure(aside.error());
    QString kept = aside.value();
    if (unit.source != unit.target) {
        const QByteArray moved = QFile::encodeName(kept);
        const QByteArray target = child(parentOf(unit.target), moved.mid(moved.lastIndexOf('/') + 1));
        if (const Status done = moveEntry({Unit::Action::Move, moved, target, {}, unit.copies}); !done)
            return done;
        kept = QFile::decodeName(target);
    }
    Log::line(QStringLiteral("ProfileMove: %@ does not read as settings (%@); set aside as %@"), QFile::decodeName(unit.source),
              unit.reason, kept);
    if (m_options.setAside)
        m_options.setAside(QFile::decodeName(unit.source), unit.reason, kept);
    return Status::success();
}

// What moves into the profile is the user's alone, and a link written with the old place of the
// profile names the new one. Done in the old place before it moves, so that a move killed
// afterwards leaves nothing undone. What cannot be changed is logged: it moves as it is.
void FolderMove::makePrivate(const QByteArray &path, int depth) const
{
    struct stat st;
    if (depth > MaxMoveDepth || ::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        const Expected<QByteArray> target = linkTarget(path);
        const QByteArray moved = target ? QFile::encodeName(ProfileMove::newPlace(QFile::decodeName(target.value()))) : QByteArray();
        if (!target || moved == target.value())
            return;
        beforeChange();
        const QByteArray fresh = child(parentOf(path), StagingPrefix + "link");
        ::unlink(fresh.constData());
        if (::symlink(moved.constData(), fresh.constData()) != 0 || ::rename(fresh.constData(), path.constData()) != 0)
            Log::line(QStringLiteral("ProfileMove: cannot rewrite the link %@: %@"), QFile::decodeName(path), systemReason(errno));
        return;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return;
    if ((st.st_mode & 077) != 0) {
        beforeChange();
        if (::chmod(path.constData(), st.st_mode & 07700) != 0)
            Log::line(QStringLiteral("ProfileMove: cannot make %@ private: %@"), QFile::decodeName(path), systemReason(errno));
    }
    if (!S_ISDIR(st.st_mode))
        return;
    for (const QByteArray &name : namesIn(path).valueOr({})) {
        // A link being rewritten when a move was killed.
        if (name.startsWith(StagingPrefix))
            (void)removeTree(child(path, name), depth + 1);
        else
            makePrivate(child(path, name), depth + 1);
    }
}

Status FolderMove::moveEntry(const Unit &unit) const
{
    makePrivate(unit.source, 0);
    if (!unit.copies) {
        beforeChange();
        if (renameWithoutReplacing(unit.source, unit.target))
            return Status::success();
        if (errno != EXDEV)
            return failure(QStringLiteral("cannot rename"), unit.source, errno);
        // Another mount of the same file system: the room was not counted yet.
        const Expected<qint64> size = sizeOf(unit.source, 0);
        if (!size)
            return Status::failure(size.error());
        const qint64 free = freeBytes(stagingFolder());
        if (free >= 0 && free < size.value())
            return Status::failure(QStringLiteral("there is not enough room in %1: %2 are needed, %3 are free")
                                       .arg(QFile::decodeName(stagingFolder()), QLocale().formattedDataSize(size.value()),
                                            QLocale().formattedDataSize(free)));
    }
    return copyThenRemove(unit.source, unit.target);
}

// The copy is made in a fresh folder beside its place, compared with the original (every folder,
// file content and link), put in place, and only then is the original removed. A copy that fails
// is removed and the original stays whole.
Status FolderMove::copyThenRemove(const QByteArray &source, const QByteArray &target) const
{
    beforeChange();
    QByteArray staging = stagingFolder() + '/' + StagingPrefix + "XXXXXX";
    if (!::mkdtemp(staging.data()))
        return failure(QStringLiteral("cannot create a folder in"), stagingFolder(), errno);
    const QByteArray copy = staging + "/copy";
    Status status = copyTree(source, copy, 0);
    if (status && m_options.copied)
        m_options.copied(QFile::decodeName(copy));
    if (status)
        status = compareTree(source, copy, 0);
    if (status) {
        beforeChange();
        if (!renameWithoutReplacing(copy, target))
            status = failure(QStringLiteral("cannot put the copy in place at"), target, errno);
    }
    if (const Status cleaned = removeTree(staging, 0); !cleaned)
        Log::line(QStringLiteral("ProfileMove: %@"), cleaned.error());
    if (!status)
        return status;
    // The copy is whole in its place: an original that cannot go is a duplicate the next start
    // removes once it finds it unchanged.
    if (const Status removed = removeTree(source, 0); !removed)
        Log::line(QStringLiteral("ProfileMove: copied, but the original stays: %@"), removed.error());
    return Status::success();
}

Status FolderMove::copyFile(const QByteArray &from, const QByteArray &to, const struct stat &st) const
{
    beforeChange();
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
        } else if (!PosixIO::writeAll(out, buffer.constData(), got)) {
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

Status FolderMove::copyTree(const QByteArray &from, const QByteArray &to, int depth) const
{
    if (depth > MaxMoveDepth)
        return Status::failure(QStringLiteral("%1: folders nested too deeply").arg(QFile::decodeName(from)));
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return failure(QStringLiteral("cannot examine"), from, errno);
    if (S_ISREG(st.st_mode))
        return copyFile(from, to, st);
    if (S_ISLNK(st.st_mode)) {
        const Expected<QByteArray> target = linkTarget(from);
        if (!target)
            return Status::failure(target.error());
        beforeChange();
        if (::symlink(target.value().constData(), to.constData()) != 0)
            return failure(QStringLiteral("cannot create the link"), to, errno);
        return Status::success();
    }
    if (!S_ISDIR(st.st_mode))
        return Status::success(); // a socket or a pipe holds nothing to keep
    beforeChange();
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

// Removes a tree without following links, what it holds before each folder.
Status FolderMove::removeTree(const QByteArray &path, int depth) const
{
    if (depth > MaxMoveDepth)
        return Status::failure(QStringLiteral("%1: folders nested too deeply").arg(QFile::decodeName(path)));
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? Status::success() : failure(QStringLiteral("cannot examine"), path, errno);
    if (S_ISDIR(st.st_mode)) {
        const Expected<QList<QByteArray>> names = namesIn(path);
        if (!names)
            return Status::failure(names.error());
        for (const QByteArray &name : names.value()) {
            if (const Status removed = removeTree(child(path, name), depth + 1); !removed)
                return removed;
        }
        beforeChange();
        return ::rmdir(path.constData()) == 0 ? Status::success() : failure(QStringLiteral("cannot remove"), path, errno);
    }
    beforeChange();
    return ::unlink(path.constData()) == 0 ? Status::success() : failure(QStringLiteral("cannot remove"), path, errno);
}

// Removes the old folders the move emptied, up to the old profile's root: nothing of the
// program's stays behind, and a folder that still holds anything stays.
void removeEmptiedFolders(const QString &from)
{
    const QString root = QDir::cleanPath(Paths::home() + QStringLiteral("/Library"));
    for (QString folder = QDir::cleanPath(from); folder == root || folder.startsWith(root + u'/');
         folder = QFileInfo(folder).absolutePath()) {
        if (::rmdir(QFile::encodeName(folder).constData()) != 0 && errno != ENOENT)
            break;
    }
}

} // namespace

QList<ProfileMove::Folder> ProfileMove::folders()
{
    const QString library = Paths::home() + QStringLiteral("/Library");
    const QString support = library + QStringLiteral("/Application Support");
    const QString calendarCopy = QStringLiteral("/com_cobalt_wren_cardwell.calendar");
    return {
        {support + QStringLiteral("/Cardwell"), Paths::dataFolder(), {}, Kind::Data},
        {support + QStringLiteral("/AddressBook"), Paths::addressBookFolder(), {QStringLiteral("AddressBook.sqlite*")}, Kind::Data},
        {support + QStringLiteral("/iCal/Sources") + calendarCopy, Paths::calendarSourcesFolder() + calendarCopy, {}, Kind::Data},
        {library + QStringLiteral("/Preferences"), Paths::preferencesFolder(), {QStringLiteral("com.cobaltwren.Cardwell.plist*")}, Kind::Data,
         {QStringLiteral("com.cobaltwren.Cardwell.plist")}},
        {library + QStringLiteral("/Caches/Cardwell"), Paths::cacheFolder(), {}, Kind::Cache},
        {library + QStringLiteral("/Caches/Metadata/Cardwell"), Paths::metadataFolder(), {}, Kind::Cache},
        {library + QStringLiteral("/Logs/Cardwell"), Paths::logsFolder(), {}, Kind::Cache},
    };
}

QList<ProfileMove::Failure> ProfileMove::run(const Options &options)
{
    return run(folders(), options);
}

QList<ProfileMove::Failure> ProfileMove::run(const QList<Folder> &folders, const Options &options)
{
    QList<Failure> failures;
    struct Planned
    {
        const Folder *folder;
        std::unique_ptr<FolderMove> move;
    };
    std::vector<Planned> planned;
    for (const Folder &folder : folders) {
        const QString from = QDir::cleanPath(folder.from);
        const QString to = QDir::cleanPath(folder.to);
        // The base folders may be set to the old places themselves: nothing to move then.
        if (!pathExists(QFile::encodeName(from)) || from == to || to.startsWith(from + u'/'))
            continue;
        auto move = std::make_unique<FolderMove>(folder, options);
        if (const Status prepared = move->prepare(); !prepared) {
            Log::line(QStringLiteral("ProfileMove: cannot move %@ to %@: %@"), from, to, prepared.error());
            if (folder.kind == Kind::Data)
                failures.append({from, to, prepared.error(), move->remedy()});
            continue;
        }
        planned.push_back({&folder, std::move(move)});
    }

    // The room on each file system, summed over every folder copied to it: the data first, the
    // caches with what is left.
    struct Room
    {
        qint64 free = -1;
        qint64 used = 0;
        QByteArray folder;
    };
    QHash<dev_t, Room> rooms;
    for (const Kind kind : {Kind::Data, Kind::Cache}) {
        QHash<dev_t, qint64> wanted;
        QHash<dev_t, const Planned *> firstOn;
        QSet<dev_t> full;
        for (const Planned &plan : planned) {
            if (plan.folder->kind != kind || plan.move->needed() == 0)
                continue;
            wanted[plan.move->device()] += plan.move->needed();
            if (!firstOn.contains(plan.move->device()))
                firstOn.insert(plan.move->device(), &plan);
        }
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            const FolderMove &first = *firstOn.value(it.key())->move;
            Room &room = rooms[it.key()];
            if (room.folder.isEmpty()) {
                room.folder = first.roomFolder();
                room.free = first.freeBytes(room.folder);
            }
            if (room.free >= 0 && room.used + it.value() <= room.free) {
                room.used += it.value();
                continue;
            }
            const QLocale locale;
            const QString reason = room.free < 0
                ? failure(QStringLiteral("cannot measure the room in"), room.folder, errno).error()
                : QStringLiteral("there is not enough room in %1: %2 are needed, %3 are free")
                      .arg(QFile::decodeName(room.folder), locale.formattedDataSize(room.used + it.value()),
                           locale.formattedDataSize(room.free));
            for (const Planned &plan : planned) {
                if (plan.folder->kind == kind && plan.move->needed() > 0 && plan.move->device() == it.key())
                    Log::line(QStringLiteral("ProfileMove: cannot move %@ to %@: %@"), QDir::cleanPath(plan.folder->from),
                              QDir::cleanPath(plan.folder->to), reason);
            }
            if (kind == Kind::Data) {
                const Folder &folder = *firstOn.value(it.key())->folder;
                failures.append({QDir::cleanPath(folder.from), QDir::cleanPath(folder.to), reason,
                                 QStringLiteral("Free at least %1 on the disk that holds \"%2\", then start Cardwell again.")
                                     .arg(locale.formattedDataSize(std::max<qint64>(room.used + it.value() - room.free, RoomUnit)),
                                          ProfileMove::shown(QFile::decodeName(room.folder)))});
            } else {
                full.insert(it.key());
            }
        }
        // Caches that do not fit stay where they are.
        planned.erase(std::remove_if(planned.begin(), planned.end(),
                                     [&full, kind](const Planned &plan) {
                                         return plan.folder->kind == kind && plan.move->needed() > 0
                                             && full.contains(plan.move->device());
                                     }),
                      planned.end());
    }
    // When one data folder cannot move, none moves: the user is told one state.
    if (!failures.isEmpty())
        return failures;

    bool somethingMoved = false;
    for (const Planned &plan : planned) {
        const QString from = QDir::cleanPath(plan.folder->from);
        const QString to = QDir::cleanPath(plan.folder->to);
        const Expected<bool> moved = plan.move->carryOut();
        if (!moved) {
            Log::line(QStringLiteral("ProfileMove: cannot move %@ to %@: %@"), from, to, moved.error());
            if (plan.folder->kind == Kind::Data)
                failures.append({from, to, moved.error(), QStringLiteral("Start Cardwell again to finish the move."), false});
            somethingMoved = somethingMoved || plan.move->changedAnything();
            continue;
        }
        if (moved.value()) {
            Log::line(QStringLiteral("ProfileMove: moved %@ to %@"), from, to);
            removeEmptiedFolders(from);
            somethingMoved = true;
        }
    }
    for (Failure &failure : failures)
        failure.somethingMoved = somethingMoved;
    return failures;
}

QString ProfileMove::newPlace(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return path;
    const QString clean = QDir::cleanPath(path);
    for (const Folder &folder : folders()) {
        const QString from = QDir::cleanPath(folder.from);
        if (clean != from && !clean.startsWith(from + u'/'))
            continue;
        if (!folder.entries.isEmpty() && !matchesEntry(folder.entries, clean.mid(from.size() + 1).section(u'/', 0, 0)))
            return path;
        return QDir::cleanPath(folder.to) + clean.mid(from.size());
    }
    return path;
}

QString ProfileMove::shown(const QString &path)
{
    const QString home = QDir::cleanPath(Paths::home());
    const QString clean = QDir::cleanPath(path);
    if (clean == home)
        return QStringLiteral("~");
    return clean.startsWith(home + u'/') ? QStringLiteral("~") + clean.mid(home.size()) : clean;
}
