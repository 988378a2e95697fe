#pragma once

#include "Platform/Expected.h"

#include <QString>
#include <QStringList>

// Every store sets a file it cannot read aside through this one helper, before it writes
// anything to that path again.
class DamagedFile
{
public:
    // Renames `path` to "<path>.unreadable-<UTC time>" ("-2", "-3"… added when that name is
    // taken); nothing existing is ever replaced. Files named `path` + a companion suffix (a
    // database's journals) follow under the same new name. Answers the new path, or why the
    // file is still in place.
    static Expected<QString> moveAside(const QString &path, const QStringList &companionSuffixes = {});
};
