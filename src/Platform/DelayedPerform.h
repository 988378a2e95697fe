#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class Timer;

// One deferred call, for "handled 0.2 s later, a newer one replacing the pending one": each
// request replaces the one still pending, and cancel() drops it. The delay runs on the program's
// clock (Clock), so tests move it with a FakeClock. Keep one per deferred operation, as a member
// of its owner: destroying it drops what is pending.
class DelayedPerform : public QObject
{
    Q_OBJECT

public:
    explicit DelayedPerform(QObject *parent = nullptr);
    ~DelayedPerform() override;

    // Runs `action` on this object's thread once `delayMsecs` have passed, in place of any
    // pending request. The action may schedule the next request.
    void schedule(qint64 delayMsecs, std::function<void()> action);
    void cancel();
    bool isPending() const { return !m_timer.isNull(); }

private:
    QPointer<Timer> m_timer;
    std::function<void()> m_action;
};
