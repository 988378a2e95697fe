/*
 * Keeps a process-wide table from class name to resource folder and loads images through it. A
 * lookup needs the class registered first; it copies the folder out under the mutex and reads
 * files with the lock released. Registering a class again replaces its folder.
 */
#include "QuillFoundationKit/QFKImage.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Bundles
{
    QMutex mutex;
    QHash<QString, QString> folders; // class name to resource folder
};

Bundles &bundles()
{
    static Bundles b;
    return b;
}

} // namespace

namespace QFK {

void registerBundleForClass(const QString &className, const QString &resourceFolder)
{
    Bundles &b = bundles();
    QMutexLocker lock(&b.mutex);
    b.folders.insert(className, resourceFolder);
}

QImage imageNamedInBundleForClass(const QString &name, const QString &className)
{
    QString folder;
    {
        Bundles &b = bundles();
        QMutexLocker lock(&b.mutex);
        folder = b.folders.value(className);
    }
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QString path = folder + u'/' + name;
    QStringList candidates{path};
    const QString suffix = QFileInfo(name).suffix();
    // The dot goes with the suffix: for "a.tif" the exact name is tried, then "a.png", "a.tiff"
    // and so on.
    const QString base = suffix.isEmpty() ? path : path.chopped(suffix.size() + 1);
    for (const char *extension : {"png", "tiff", "tif", "gif", "jpg"})
        candidates.append(base + u'.' + QLatin1String(extension));
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFileInfo::exists(candidate)) {
            QImage image(candidate);
            // A file that exists but does not decode is passed over for the next candidate.
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

} // namespace QFK
