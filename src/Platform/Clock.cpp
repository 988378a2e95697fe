/*
 * Reads the time from an installed source or, without one, from the system, with a mutex guarding
 * the source.
 */
#include "Platform/Clock.h"

#include <QMutexLocker>

Clock *Clock::sharedInstance()
{
    static Clock *clock = new Clock; // never destroyed while running
    return clock;
}

QDateTime Clock::currentTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_source ? m_source() : QDateTime::currentDateTime();
}

qint64 Clock::currentMSecsSinceEpoch()
{
    const Clock *clock = sharedInstance();
    QMutexLocker lock(&clock->m_mutex);
    return clock->m_source ? clock->m_source().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void Clock::setSource(std::function<QDateTime()> source)
{
    {
        QMutexLocker lock(&m_mutex);
        m_source = std::move(source);
    }
    // Called after the lock is released, so a directly connected slot can read the clock without
    // deadlocking on the non-recursive mutex.
    announceJump();
}

void Clock::announceJump()
{
    emit jumped();
}
