/*
 * Keeps two process-wide registries, matched by bare file name, and answers questions about a path
 * from them. filesOf() runs a store's own emptiness test and lists what goes with it, while
 * describe() calls the first matching describer. Registration has to come first, since an
 * unregistered name gives an empty answer.
 */
#include "Platform/EmptyStores.h"

#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Store
{
    QString fileName;
    EmptyStores::Test test;
    QStringList companions;
};

// A local static is built on first use, so registering also works from another file's static
// initialisers.
QMutex &storesMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<Store> &stores()
{
    static QList<Store> registered;
    return registered;
}

QList<std::pair<QString, EmptyStores::Describe>> &descriptions()
{
    static QList<std::pair<QString, EmptyStores::Describe>> registered;
    return registered;
}

} // namespace

void EmptyStores::add(const QString &fileName, Test test, const QStringList &companions)
{
    QMutexLocker lock(&storesMutex());
    stores().append({fileName, test, companions});
}

QStringList EmptyStores::filesOf(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return {};
    const QString name = info.fileName();
    QList<Store> registered;
    {
        // The tests run on a copy, after the mutex is released: it is not recursive, so a test
        // that called add() would otherwise deadlock.
        QMutexLocker lock(&storesMutex());
        registered = stores();
    }
    for (const Store &store : std::as_const(registered)) {
        QString storePath;
        if (name == store.fileName) {
            storePath = path;
        } else {
            // A companion leads back to its store: with "-wal" registered for "a.db",
            // "/p/a.db-wal" gives "/p/a.db", and both are returned if the test passes.
            for (const QString &companion : store.companions) {
                if (name == store.fileName + companion)
                    storePath = info.absolutePath() + u'/' + store.fileName;
            }
        }
        if (storePath.isEmpty() || !QFileInfo(storePath).isFile() || !store.test(storePath))
            continue;
        QStringList files;
        // Companions are listed whether or not they exist on disk.
        for (const QString &companion : store.companions)
            files.append(storePath + companion);
        files.append(storePath);
        return files;
    }
    return {};
}

void EmptyStores::addDescription(const QString &fileName, Describe describe)
{
    QMutexLocker lock(&storesMutex());
    descriptions().append({fileName, describe});
}

QString EmptyStores::describe(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return {};
    QList<std::pair<QString, Describe>> registered;
    {
        QMutexLocker lock(&storesMutex());
        registered = descriptions();
    }
    for (const auto &[fileName, describe] : std::as_const(registered)) {
        if (info.fileName() == fileName)
            return describe(path);
    }
    return {};
}
