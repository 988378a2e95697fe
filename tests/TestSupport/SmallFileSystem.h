#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A file system of `bytes` mounted at `path` (made when missing) while it lives: writes past its
// room fail as on a full disk ("No space left on device"). A tmpfs, so mounting needs root, as
// the tests run; error() says why it could not be mounted.
class SmallFileSystem
{
public:
    SmallFileSystem(const QString &path, qint64 bytes) : m_path(path)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (!QDir().mkpath(path))
            m_error = QStringLiteral("cannot create %1").arg(path);
        else if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            m_error = QStringLiteral("cannot mount a file system at %1 (the tests run as root): %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        else
            m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        QDir().rmdir(m_path);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};
