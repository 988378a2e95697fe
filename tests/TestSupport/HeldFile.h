#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// A named pipe in a file's place: a job that opens it waits there until the test hands it the
// content, so the test sees the job under way without timing it.
class HeldFile
{
public:
    explicit HeldFile(QString path)
        : m_path(std::move(path))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }
    ~HeldFile()
    {
        if (!m_released)
            release({}); // a reader left waiting would never end
        QFile::remove(m_path);
    }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool made() const { return m_made; }

    // True once a reader has opened the file; it then waits for the content.
    bool readerWaiting()
    {
        if (m_writer < 0)
            m_writer = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return m_writer >= 0;
    }

    // The content and its end: the reader goes on. False when no reader came or a write failed.
    bool release(const QByteArray &bytes)
    {
        m_released = true;
        if (!readerWaiting())
            return false;
        ::fcntl(m_writer, F_SETFL, ::fcntl(m_writer, F_GETFL) & ~O_NONBLOCK);
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t step = ::write(m_writer, bytes.constData() + written, size_t(bytes.size() - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                break;
            written += step;
        }
        ::close(std::exchange(m_writer, -1));
        return written == bytes.size();
    }

private:
    QString m_path;
    int m_writer = -1;
    bool m_made = false;
    bool m_released = false;
};
