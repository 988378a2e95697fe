/*
 * Holds at most one action together with the timer that runs it: scheduling first cancels the
 * pending pair, and firing or cancelling clears both.
 */
#include "Platform/DelayedPerform.h"

#include "Platform/Clock.h"
#include "Platform/Timer.h"

DelayedPerform::DelayedPerform(QObject *parent)
    : QObject(parent)
{
}

DelayedPerform::~DelayedPerform() = default;

void DelayedPerform::schedule(qint64 delayMsecs, std::function<void()> action)
{
    cancel();
    m_action = std::move(action);
    m_timer = new Timer(Clock::now().addMSecs(delayMsecs), 0, false, this);
    connect(m_timer, &Timer::fired, this, [this] {
        // Released first: the action may schedule again, and the firing timer must outlive its signal.
        m_timer->deleteLater();
        m_timer = nullptr;
        // Moved to a local so that a schedule() made by the action can fill m_action without
        // destroying the function that is running.
        const std::function<void()> action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    });
}

void DelayedPerform::cancel()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_action = nullptr;
}
