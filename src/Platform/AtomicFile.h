#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave a half-written file: the new content goes to a temporary
// file in the target's folder (".cwsave-" and 12 random letters, short whatever the target's
// name), reaches the disk, and is then renamed over the target. Missing parent folders are created. A failure names the file and the system's
// reason ("No space left on device").
class AtomicFile
{
public:
    // Private: the user's data, mode 0600 (missing folders 0700). Shared: a file the user saves
    // for others (an export), made as the umask says or keeping the replaced file's mode.
    enum class Access { Private, Shared };
    // Synced: the data is on the disk before the file replaces the old one. Cache: not waited
    // for, for files rebuilt when lost (after a crash such a file may be empty).
    enum class Durability { Synced, Cache };

    static Status write(const QString &path, const QByteArray &data, Access access = Access::Private,
                        Durability durability = Durability::Synced);

    // Creates `folder` and its missing parents, made 0700 when private; existing ones are left
    // as they are. A failure names the folder and the system's reason.
    static Status makeFolder(const QString &folder, Access access = Access::Private);

    // Whether a file name is one of our temporaries (also the "<name>.cwsave-XXXXXX" of older
    // versions).
    static bool isTemporaryName(const QString &fileName);
    // Removes the temporaries a killed write left in `folder` (not below it); answers how many.
    // Call it only while no write of ours can be running there (at start, under the lock).
    static int removeStaleTemporaries(const QString &folder);
};
