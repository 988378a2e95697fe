/*
 * Keeps one process-wide pointer to the directory in use.
 */
#include "QuillVCalKit/Classes/QVKContactDirectory.h"

namespace {

QVKContactDirectory *installed = nullptr;

} // namespace

QVKContactDirectory::~QVKContactDirectory()
{
    // A directory destroyed after being replaced must leave its successor installed.
    if (installed == this)
        installed = nullptr;
}

QVKContactDirectory *QVKContactDirectory::sharedDirectory()
{
    return installed;
}

void QVKContactDirectory::setSharedDirectory(QVKContactDirectory *directory)
{
    installed = directory;
}
