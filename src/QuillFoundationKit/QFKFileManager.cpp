/*
 * Creates a folder path in one call when no permissions are asked for, and otherwise folder by
 * folder from the top down.
 */
#include "QuillFoundationKit/QFKFileManager.h"

#include <QDir>
#include <QFileInfo>

namespace QFK {

bool createDirectoriesAtPathAttributes(const QString &path, std::optional<QFileDevice::Permissions> permissions)
{
    if (path.isEmpty())
        return false;
    const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (!permissions)
        return QDir().mkpath(target) && QFileInfo(target).isDir();
    // Folder by folder, so that each new one gets the permissions.
    qsizetype at = 0;
    while (at >= 0) {
        // Starting at at + 1 skips the leading slash: "/a/b" gives "/a", then, with no slash left,
        // "/a/b".
        at = target.indexOf(u'/', at + 1);
        const QString folder = at < 0 ? target : target.left(at);
        const QFileInfo info(folder);
        if (info.exists() ? !info.isDir() : !QDir().mkdir(folder, *permissions))
            return false;
    }
    return true;
}

} // namespace QFK
