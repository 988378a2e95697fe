#include "Platform/Timer.h"

#include "Platform/Clock.h"

#include <QTimer>

#include <algorithm>

Timer::Timer(const QDateTime &fireDate, qint64 periodMsecs, bool repeats, QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_fireDate(fireDate)
    , m_period(periodMsecs)
    , m_repeats(repeats && periodMsecs > 0)
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &Timer::onTimeout);
    connect(Clock::sharedInstance(), &Clock::jumped, this, &Timer::arm);
    arm();
}

Timer::~Timer() = default;

void Timer::setFireDate(const QDateTime &date)
{
    if (!m_valid)
        return;
    m_fireDate = date;
    arm();
}

void Timer::invalidate()
{
    m_valid = false;
    m_timer->stop();
}

// Waits for the fire date, or for one step towards it; a date that has come waits for nothing.
void Timer::arm()
{
    if (!m_valid)
        return;
    const qint64 remaining = m_fireDate.isValid() ? Clock::now().msecsTo(m_fireDate) : 0;
    m_timer->start(int(std::clamp<qint64>(remaining, 0, MaxStepMsecs)));
}

void Timer::onTimeout()
{
    if (!m_valid)
        return;
    const QDateTime now = Clock::now();
    if (m_fireDate.isValid() && now < m_fireDate) {
        arm(); // one step of a long wait, or the clock went back
        return;
    }
    // The next date is settled before the handlers run, so that they may move or stop the timer.
    if (m_repeats) {
        const qint64 late = m_fireDate.isValid() ? m_fireDate.msecsTo(now) : 0;
        m_fireDate = (m_fireDate.isValid() ? m_fireDate : now).addMSecs((late / m_period + 1) * m_period);
        arm();
    } else {
        m_valid = false;
    }
    emit fired();
}
