/*
 * Reads, writes and searches files for tests, answering with plain values instead of error
 * details.
 */
#include "TestFiles.h"

#include <QDirIterator>
#include <QFile>

QByteArray TestFiles::read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestFiles::write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList TestFiles::entriesNamed(const QString &folder, const QString &prefix)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The prefix is held against the bare name, at any depth and for folders too, while the
        // path collected starts with the given folder.
        if (it.fileName().startsWith(prefix))
            found.append(path);
    }
    return found;
}
