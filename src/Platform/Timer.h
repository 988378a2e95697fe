#pragma once

#include <QDateTime>
#include <QObject>

class QTimer;

// A timer that fires at a date of the program's clock (Clock::now()) and then, when it repeats,
// once per period. Its fire date can be moved while the period stays; once invalidated it never
// fires again. Dates any distance ahead are kept: the underlying Qt timer is armed in steps of
// at most one hour and the clock is read again at each step and whenever it jumps.
//
// The timer starts waiting as soon as it is made, on the thread it lives in; a fire date in the
// past fires on the next turn of the event loop. A repeating timer that missed several periods
// (a jump of the clock, a busy loop) fires once and goes on with the next period still ahead.
// A handler of fired() may move, invalidate or deleteLater() the timer, but must not delete it.
class Timer : public QObject
{
    Q_OBJECT

public:
    // A repeating timer needs a positive period; with any other period it fires once.
    Timer(const QDateTime &fireDate, qint64 periodMsecs, bool repeats, QObject *parent = nullptr);
    ~Timer() override;

    QDateTime fireDate() const { return m_fireDate; }
    // Moves the next firing of a valid timer; the period stays as made. Nothing on an invalid one.
    void setFireDate(const QDateTime &date);
    qint64 period() const { return m_period; }
    bool repeats() const { return m_repeats; }

    bool isValid() const { return m_valid; }
    void invalidate();

    // The longest wait given to the Qt timer before the clock is read again.
    static constexpr int MaxStepMsecs = 60 * 60 * 1000;

signals:
    void fired();

private:
    void arm();
    void onTimeout();

    QTimer *m_timer = nullptr;
    QDateTime m_fireDate;
    qint64 m_period = 0;
    bool m_repeats = false;
    bool m_valid = true;
};
