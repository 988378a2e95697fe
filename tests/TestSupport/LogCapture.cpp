/*
 * Installs a sink in Log for the object's lifetime that appends each line to a list kept under a
 * mutex, so that lines can arrive on one thread while a test reads on another.
 */
#include "LogCapture.h"

#include "Platform/Log.h"

#include <QMutexLocker>

LogCapture::LogCapture()
{
    Log::setSink([this](const QString &line) {
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    });
}

LogCapture::~LogCapture()
{
    Log::setSink({});
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

bool LogCapture::contains(const QString &fragment) const
{
    QMutexLocker lock(&m_mutex);
    for (const QString &line : m_lines) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}
