/*
 * Makes a frozen time the shared Clock's source; each move also announces a jump, and destruction
 * sets an empty source.
 */
#include "FakeClock.h"

#include "Platform/Clock.h"

FakeClock::FakeClock(const QDateTime &start)
    : m_now(start)
{
    Clock::sharedInstance()->setSource([this] { return m_now; });
}

FakeClock::~FakeClock()
{
    Clock::sharedInstance()->setSource({});
}

void FakeClock::setNow(const QDateTime &now)
{
    m_now = now;
    Clock::sharedInstance()->announceJump();
}

void FakeClock::advance(qint64 msecs)
{
    setNow(m_now.addMSecs(msecs));
}
