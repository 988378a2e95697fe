/*
 * Copies, measures, checks and removes backup packages: folders whose name ends in the suffix and
 * whose entries are listed by members(). copy refuses an existing target, measures the source
 * first when a limit is set, then walks it entry by entry and removes what a failed walk left
 * behind. checkPackageFolder decides whether a folder counts as a backup, while checkMemberSizes
 * and checkMembers judge the members present and accept absent ones. The walks look at entries
 * with lstat, so a link is seen as a link and not as what it points to. For removal, a folder can
 * first be renamed into a private folder beside its owner and deleted from there.
 */
#include "Modules/Backup/BackupPackage.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Platform/Archive.h"
#include "Platform/PosixIO.h"
#include "Platform/PropertyList.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString BackupPackage::Suffix = QStringLiteral(".cw7backup");
const QString BackupPackage::AddressBook = QStringLiteral("ab.abbu");
const QString BackupPackage::Communications = QStringLiteral("Communications");
const QString BackupPackage::Emails = QStringLiteral("Emails");

namespace {

// Also sets how often a copy looks at the cancel flag, which is tested once before each read. With
// full reads, a file of 2.5 MiB takes three of them and a fourth that returns 0.
constexpr qint64 ChunkSize = 1024 * 1024;

QString systemError()
{
    // Reads errno as it stands, so it has to be called before any other system call can change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

enum class EntryType { Missing, File, Folder, Other };

// Missing stands for any failure of lstat, such as a parent folder that may not be searched, not
// only for an absent entry. Links, sockets, pipes and devices all come out as Other.
EntryType entryType(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return EntryType::Missing;
    if (S_ISREG(info.st_mode))
        return EntryType::File;
    if (S_ISDIR(info.st_mode))
        return EntryType::Folder;
    return EntryType::Other;
}

// Written with the system's calls, so that a failure names the system's reason ("No space left
// on device").
Status copyFile(const QString &source, const QString &target, const BackupPackage::CopyLimits &limits, qint64 *copied)
{
    // O_NOFOLLOW: an entry swapped for a link after it was looked at is not followed.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(source, systemError()));
    // O_EXCL makes the call fail if the target exists, so no file is ever overwritten. The mode
    // gives access to the owner alone; the source's permissions are not carried over.
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        // The message is built before the input is closed, because close may change errno.
        const Status failed = Status::failure(QStringLiteral("cannot write %1: %2").arg(target, systemError()));
        ::close(in);
        return failed;
    }
    Status status = Status::success();
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    while (status) {
        if (limits.cancelled && limits.cancelled->load()) {
            status = Status::failure(QStringLiteral("cancelled"));
            break;
        }
        const ssize_t got = ::read(in, chunk.data(), size_t(chunk.size()));
        // A read interrupted by a signal is no failure. Going round again also looks at the cancel
        // flag once more.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            status = Status::failure(QStringLiteral("cannot read %1: %2").arg(source, systemError()));
            break;
        }
        if (got == 0)
            break;
        *copied += got;
        // The count runs over the whole tree, not this file alone. With maxBytes 100 and 80 bytes
        // copied so far, a chunk of 30 makes 110 and fails before it is written. This also catches
        // files that have grown since they were measured.
        if (limits.maxBytes >= 0 && *copied > limits.maxBytes)
            status = Status::failure(QStringLiteral("the backup is larger than %1 bytes").arg(limits.maxBytes));
        else if (!PosixIO::writeAll(out, chunk.constData(), got))
            status = Status::failure(QStringLiteral("cannot write %1: %2").arg(target, systemError()));
    }
    // Forces the data to the disk, so that a late write error turns up here and not after success
    // has been reported.
    if (status && ::fsync(out) != 0)
        status = Status::failure(QStringLiteral("cannot write %1: %2").arg(target, systemError()));
    ::close(in);
    // The close stands first in the condition so that it runs after a failure too; its own error
    // counts only when there is no earlier one to report.
    if (::close(out) != 0 && status)
        status = Status::failure(QStringLiteral("cannot write %1: %2").arg(target, systemError()));
    return status;
}

Status copyEntry(const QString &source, const QString &target, const BackupPackage::CopyLimits &limits, qint64 *copied,
                 bool topLevel)
{
    switch (entryType(source)) {
    case EntryType::Missing:
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(source, systemError()));
    case EntryType::Other:
        // Without this limit, links and special files are left out of the copy and the result is
        // still a success.
        if (limits.refuseOtherThanFilesAndFolders)
            return Status::failure(QStringLiteral("%1 is not a regular file or folder").arg(source));
        return Status::success();
    case EntryType::File:
        return copyFile(source, target, limits, copied);
    case EntryType::Folder:
        break;
    }
    // mkdir fails on an existing folder, so a copy never mixes with what is already there.
    if (::mkdir(QFile::encodeName(target).constData(), 0700) != 0)
        return Status::failure(QStringLiteral("cannot create %1: %2").arg(target, systemError()));
    // Hidden and System bring in dot files, broken links and special files, so copyEntry gets to
    // see them and can refuse them when asked to.
    const QStringList names =
        QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        // Skipped names count only directly under the source: with "Emails" in the list, an entry
        // "Emails" at the top is left out, but "Communications/Emails" is still copied.
        if (topLevel && limits.skippedNames.contains(name))
            continue;
        const Status copiedEntry = copyEntry(source + u'/' + name, target + u'/' + name, limits, copied, false);
        if (!copiedEntry)
            return copiedEntry;
    }
    return Status::success();
}

// Follows the same rules as copyEntry for skipped names, links and special files, so the total
// matches what a copy would write. A change to one of the two walks belongs in the other as well.
Status measureEntry(const QString &source, const BackupPackage::CopyLimits &limits, qint64 *total, bool topLevel)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(source).constData(), &info) != 0)
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(source, systemError()));
    if (S_ISREG(info.st_mode)) {
        *total += qint64(info.st_size);
        // Ends the walk as soon as the limit is passed, without looking at the remaining files.
        if (limits.maxBytes >= 0 && *total > limits.maxBytes)
            return Status::failure(QStringLiteral("the backup is larger than %1 bytes").arg(limits.maxBytes));
        return Status::success();
    }
    if (!S_ISDIR(info.st_mode)) {
        if (limits.refuseOtherThanFilesAndFolders)
            return Status::failure(QStringLiteral("%1 is not a regular file or folder").arg(source));
        return Status::success();
    }
    const QStringList names =
        QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (topLevel && limits.skippedNames.contains(name))
            continue;
        const Status measured = measureEntry(source + u'/' + name, limits, total, false);
        if (!measured)
            return measured;
    }
    return Status::success();
}

// The bytes of the regular files under `path` and the largest of them. What cannot be looked
// at counts nothing: the copy that follows reports it.
struct Sizes
{
    qint64 total = 0;
    qint64 largest = 0;
};

void addSizes(const QString &path, Sizes *sizes)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    if (S_ISREG(info.st_mode)) {
        sizes->total += qint64(info.st_size);
        sizes->largest = std::max(sizes->largest, qint64(info.st_size));
        return;
    }
    // Links and special files add nothing, and a link to a folder is not entered.
    if (!S_ISDIR(info.st_mode))
        return;
    const QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        addSizes(path + u'/' + name, sizes);
}

// Opens the member with the reader for its kind and keeps only whether that worked; the data read
// is thrown away.
Status checkMember(const QString &path, BackupPackage::MemberKind kind,
                   const std::function<Status(const QString &)> &checkCommunications)
{
    switch (kind) {
    case BackupPackage::MemberKind::Dictionary: {
        const Expected<QVariantMap> read = PropertyList::readDictionary(path);
        return read ? Status::success() : Status::failure(read.error());
    }
    case BackupPackage::MemberKind::TaskArchive: {
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithArchiveFile(path);
        return read ? Status::success() : Status::failure(read.error());
    }
    case BackupPackage::MemberKind::Archive: {
        const Expected<QByteArray> read = Archive::checkEnvelope(path);
        return read ? Status::success() : Status::failure(read.error());
    }
    case BackupPackage::MemberKind::AddressBook:
        return QCKAddressBook::checkBackupAtPath(path);
    case BackupPackage::MemberKind::Communications:
        if (entryType(path) != EntryType::Folder)
            return Status::failure(QStringLiteral("%1 is not a folder").arg(path));
        // Without a callback, being a folder is enough.
        return checkCommunications ? checkCommunications(path) : Status::success();
    }
    return Status::success();
}

} // namespace

const QList<BackupPackage::Member> &BackupPackage::members()
{
    // The order matters to checkMemberSizes and checkMembers: they stop at the first bad member,
    // so that is the one the user hears about.
    static const QList<Member> list{
        {QStringLiteral("version.plist"), MemberKind::Dictionary, false},
        {QStringLiteral("labels.plist"), MemberKind::Dictionary, false},
        {QStringLiteral("labelsProperties.plist"), MemberKind::Dictionary, false},
        {AddressBook, MemberKind::AddressBook, false},
        {QStringLiteral("EnterpriseGroup.data"), MemberKind::Archive, true},
        {QStringLiteral("contactRating.plist"), MemberKind::Dictionary, true},
        {QStringLiteral("contactTemplate.plist"), MemberKind::Dictionary, true},
        {QStringLiteral("CardwellTodo.data"), MemberKind::TaskArchive, true},
        {Communications, MemberKind::Communications, true},
    };
    return list;
}

QStringList BackupPackage::dataFolderMembers()
{
    // Five of the nine names in members(); the version file, the two label files and the address
    // book are not among them. The names are spelled out in both places and have to stay the same.
    return {QStringLiteral("contactRating.plist"), QStringLiteral("contactTemplate.plist"),
            QStringLiteral("EnterpriseGroup.data"), QStringLiteral("CardwellTodo.data"), Communications};
}

QString BackupPackage::packagePathForChosenPath(const QString &chosen)
{
    // "A" becomes "A.cw7backup", while "A.cw7backup" is returned as it is.
    return chosen.endsWith(Suffix) ? chosen : chosen + Suffix;
}

Status BackupPackage::checkPackageFolder(const QString &given)
{
    const QString path = QDir::cleanPath(given); // "…/A.cw7backup/" as file managers hand folders over
    // The second test refuses a folder named just ".cw7backup", which has the suffix but no name
    // before it.
    if (!path.endsWith(Suffix) || QFileInfo(path).fileName() == Suffix)
        return Status::failure(QStringLiteral("%1 is not a Cardwell backup: its name does not end in \"%2\"")
                                   .arg(path, Suffix));
    // A link to a backup folder is refused here too, since entryType does not follow it.
    if (entryType(path) != EntryType::Folder)
        return Status::failure(QStringLiteral("%1 is not a Cardwell backup: it is not a folder").arg(path));
    // A backup that could not save every member holds the others: it restores what it holds.
    if (heldKinds(path).isEmpty())
        return Status::failure(QStringLiteral("%1 is not a Cardwell backup: it holds none of a backup's members").arg(path));
    return Status::success();
}

QList<BackupPackage::Kind> BackupPackage::heldKinds(const QString &package)
{
    QList<Kind> held;
    for (const Kind kind : AllKinds) {
        // Presence alone counts, whatever the entry's type or content. No kind maps to
        // version.plist or labelsProperties.plist, so a folder with only those two holds nothing
        // and checkPackageFolder refuses it.
        if (entryType(package + u'/' + memberOf(kind)) != EntryType::Missing)
            held.append(kind);
    }
    return held;
}

QString BackupPackage::memberOf(Kind kind)
{
    switch (kind) {
    case Kind::Contacts:
        return AddressBook;
    case Kind::Categories:
        return QStringLiteral("labels.plist");
    case Kind::CompanyCards:
        return QStringLiteral("EnterpriseGroup.data");
    case Kind::Ratings:
        return QStringLiteral("contactRating.plist");
    case Kind::CardTemplates:
        return QStringLiteral("contactTemplate.plist");
    case Kind::Tasks:
        return QStringLiteral("CardwellTodo.data");
    case Kind::Communications:
        return Communications;
    }
    return {};
}

Expected<qint64> BackupPackage::measure(const QString &source, const CopyLimits &limits)
{
    qint64 total = 0;
    const Status measured = measureEntry(source, limits, &total, true);
    if (!measured)
        return Expected<qint64>::failure(measured.error());
    return total;
}

Status BackupPackage::copy(const QString &source, const QString &target, const CopyLimits &limits, qint64 *copiedBytes)
{
    // Checked first: what a failed copy leaves at `target` is removed, and only ours may be.
    if (entryType(target) != EntryType::Missing)
        return Status::failure(QStringLiteral("cannot write %1: it exists already").arg(target));
    // A negative limit means no limit. Measuring walks the whole source, so it is done only when
    // there is a limit to compare with.
    if (limits.maxBytes >= 0 || limits.freeBytes >= 0) {
        const Expected<qint64> needed = measure(source, limits);
        if (!needed)
            return Status::failure(needed.error());
        // With 500 bytes needed and 400 free, the copy fails before anything is created; exactly
        // 500 free passes.
        if (limits.freeBytes >= 0 && needed.value() > limits.freeBytes)
            return Status::failure(QStringLiteral("the backup holds %1 bytes and the disk it is copied to has only %2 bytes free")
                                       .arg(needed.value())
                                       .arg(limits.freeBytes));
    }
    qint64 ignored = 0;
    // The walk adds to the caller's counter and does not reset it. It should start at 0, as any
    // earlier value counts towards maxBytes.
    const Status copied = copyEntry(source, target, limits, copiedBytes ? copiedBytes : &ignored, true);
    // A cancelled copy comes this way too. If the clean-up fails as well, the message keeps the
    // first error and names what is left.
    if (!copied && !removeAll(target))
        return Status::failure(QStringLiteral("%1; what was copied to %2 cannot be removed").arg(copied.error(), target));
    return copied;
}

qint64 BackupPackage::maxMemberBytes(MemberKind kind)
{
    // Bounds far above what a real store of each kind reaches, checked before a restore copies
    // anything. Property lists and archives: what their readers accept, so nothing readable is
    // refused. The address book has no reader bound: room for a hundred thousand contacts, each
    // with a photo. "Communications": each file is a record archive or its journal.
    switch (kind) {
    case MemberKind::Dictionary:
        return PropertyList::DefaultMaxSize;
    case MemberKind::TaskArchive:
    case MemberKind::Archive:
    case MemberKind::Communications:
        return Archive::DefaultMaxSize;
    case MemberKind::AddressBook:
        // 8 GiB, or about 85,900 bytes for each of a hundred thousand contacts. The LL makes the
        // whole product 64 bits wide; in a 32-bit int it would overflow.
        return 8LL * 1024 * 1024 * 1024;
    }
    return 0;
}

Status BackupPackage::checkMemberSizes(const QString &package, QString *badMember)
{
    for (const Member &member : members()) {
        Sizes sizes;
        addSizes(package + u'/' + member.name, &sizes);
        // Communications is judged by its largest file, the others by their sum. For files of 3, 5
        // and 4 bytes, that compares 5 with the bound for Communications and 12 for another kind.
        // A missing member counts as 0 and passes.
        const qint64 size = member.kind == MemberKind::Communications ? sizes.largest : sizes.total;
        const qint64 bound = maxMemberBytes(member.kind);
        if (size > bound) {
            if (badMember)
                *badMember = member.name;
            return Status::failure(QStringLiteral("%1 in %2 is larger than such a member can be (%3 bytes, at most %4)")
                                       .arg(member.name, package)
                                       .arg(size)
                                       .arg(bound));
        }
    }
    return Status::success();
}

Status BackupPackage::checkMembers(const QString &folder, const std::function<Status(const QString &)> &checkCommunications,
                                   QString *badMember)
{
    for (const Member &member : members()) {
        const QString path = folder + u'/' + member.name;
        // A link is turned down by its type before a reader could open it and follow it.
        const EntryType type = entryType(path);
        Status checked = Status::success();
        if (type == EntryType::Missing)
            continue;
        else if (type == EntryType::Other)
            checked = Status::failure(QStringLiteral("%1 is not a regular file or folder").arg(path));
        else
            checked = checkMember(path, member.kind, checkCommunications);
        if (!checked) {
            if (badMember)
                *badMember = member.name;
            return checked;
        }
    }
    return Status::success();
}

bool BackupPackage::removeAll(const QString &path)
{
    switch (entryType(path)) {
    case EntryType::Missing:
        // Nothing there is already the wanted result, so callers can remove without testing first.
        return true;
    case EntryType::Folder:
        return QDir(path).removeRecursively(); // removes links, never what they point to
    case EntryType::File:
    case EntryType::Other:
        return ::unlink(QFile::encodeName(path).constData()) == 0;
    }
    return false;
}

bool BackupPackage::removeAll(const QString &path, const std::atomic_bool &stop)
{
    // Tested again before every entry, because the loop below calls this method for each one.
    // False may mean stopped or failed; what is already gone stays gone, and a later call can
    // carry on with the rest.
    if (stop.load())
        return false;
    if (entryType(path) != EntryType::Folder)
        return removeAll(path);
    const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!removeAll(path + u'/' + name, stop))
            return false;
    }
    // rmdir takes only empty folders, which holds here because the loop returned early if any
    // entry remained.
    return ::rmdir(QFile::encodeName(path).constData()) == 0;
}

QString BackupPackage::setAsideForRemoval(const QString &path, const QString &owner)
{
    // Renaming is quick whatever the folder's size but cannot cross file systems, so path has to
    // be on the one that holds owner. For the owner "/d/ab", the old content ends up in
    // "/d/.ab.removing-" plus six characters plus "/old". The caller gets the outer folder and has
    // to remove it.
    const QString folder = makePrivateFolderBeside(owner, QStringLiteral("removing"));
    if (folder.isEmpty())
        return {};
    // When the rename fails, path is still in its place and only the new, empty folder is taken
    // away again.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(folder + QStringLiteral("/old")).constData()) != 0) {
        ::rmdir(QFile::encodeName(folder).constData());
        return {};
    }
    return folder;
}

QStringList BackupPackage::privateFoldersBeside(const QString &path, const QString &tag)
{
    const QFileInfo info(path);
    QStringList folders;
    const QString prefix = u'.' + info.fileName() + u'.' + tag + u'-';
    for (const QString &name : QDir(info.absolutePath()).entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Ours only: mkdtemp's six characters, never a link.
        const QString folder = info.absolutePath() + u'/' + name;
        // For "/d/ab" and the tag "removing", the prefix ".ab.removing-" has 13 characters, so
        // only names of 19 are taken. The pattern in makePrivateFolderBeside must keep this form,
        // or its folders are no longer found.
        if (name.size() == prefix.size() + 6 && entryType(folder) == EntryType::Folder)
            folders << folder;
    }
    return folders;
}

QString BackupPackage::makePrivateFolderBeside(const QString &path, const QString &tag)
{
    const QFileInfo info(path);
    // mkdtemp writes the final characters over the six X in this buffer, which is why it must be
    // writable and is what gets returned. It creates the folder in the same step, open to the
    // owner only.
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' + tag + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}
