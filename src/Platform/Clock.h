#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>

#include <functional>

// The time the program runs by. Timers and schedulers read it here, so that tests can put in
// a clock of their own and move it.
class Clock : public QObject
{
    Q_OBJECT

public:
    static Clock *sharedInstance();
    static QDateTime now() { return sharedInstance()->currentTime(); }

    QDateTime currentTime() const;
    // The same instant as milliseconds since the epoch, without working out the local time
    // (for time stamps taken many times over).
    static qint64 currentMSecsSinceEpoch();

    // Replaces the system time (an empty source restores it) and announces the jump.
    void setSource(std::function<QDateTime()> source);
    // Tells every timer that the time moved other than by running, so they recheck their dates.
    void announceJump();

signals:
    void jumped();

private:
    Clock() = default;
    mutable QMutex m_mutex;
    std::function<QDateTime()> m_source;
};
