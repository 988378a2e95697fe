/*
 * Prepares the folders on disk by tightening their rights and deleting stale temporaries. The
 * public run without arguments supplies the program's paths to the other, which does the work.
 * Failures to create or tighten a folder are at most logged, so the start goes on regardless.
 */
#include "Controllers/StartCleanup.h"

#include "Platform/AddressBook/AddressBookDatabase.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bounds the recursion: folders at depth 0 to 16 are cleaned, deeper ones are not visited.
constexpr int MaxDepth = 16;

// Creates `folder` 0700, or takes the group's and others' rights away from our own folder.
void makePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (const Status made = AtomicFile::makeFolder(QFileInfo(folder).absolutePath()); !made)
        Log::line(QStringLiteral("StartCleanup: %@"), made.error());
    // Creating the folder with 0700 leaves no moment in which others could enter it, as a chmod
    // afterwards would.
    if (::mkdir(path.constData(), 0700) == 0)
        return;
    struct stat st;
    // lstat does not follow a link, so a link in the folder's place is left alone, as is a folder
    // owned by another user.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return; // a failure shows later, in the writers
    // Only the owner's bits are kept: 0755 becomes 0700, while 0500 has nothing to take away and
    // stays.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), st.st_mode & 0700) != 0)
        Log::line(QStringLiteral("StartCleanup: cannot make %@ private: %@"), folder, QString::fromLocal8Bit(std::strerror(errno)));
}

void removeTemporariesBelow(const QString &folder, int depth)
{
    AtomicFile::removeStaleTemporaries(folder);
    if (depth >= MaxDepth)
        return;
    const QFileInfoList folders = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &sub : folders) {
        // The listing includes links to folders; following one could lead out of the tree or round
        // in a circle.
        if (!sub.isSymLink())
            removeTemporariesBelow(sub.filePath(), depth + 1);
    }
}

} // namespace

void StartCleanup::run()
{
    run(Paths::dataFolder(), Paths::preferencesFolder(), Paths::addressBookFolder(), Paths::metadataFolder());
}

void StartCleanup::run(const QString &dataFolder, const QString &preferencesFolder, const QString &addressBookFolder,
                       const QString &metadataFolder)
{
    // The search-metadata files are a mirror that a start checks against the stores: a
    // temporary there would pass for a file.
    removeTemporariesBelow(metadataFolder, 0);
    // The data folder comes first, so that it is created with private rights before its subfolder
    // needs it as a parent.
    makePrivateFolder(dataFolder);
    makePrivateFolder(dataFolder + QStringLiteral("/Communications"));
    removeTemporariesBelow(dataFolder, 0);
    AtomicFile::removeStaleTemporaries(preferencesFolder);
    AtomicFile::removeStaleTemporaries(addressBookFolder);
    AddressBookDatabase::removeInterruptedRevert(addressBookFolder + u'/' + AddressBookDatabase::FileName);
}
