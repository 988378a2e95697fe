#pragma once

#include <QMutex>
#include <QStringList>

// Collects the log lines written while it lives, instead of printing them.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    bool contains(const QString &fragment) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};
