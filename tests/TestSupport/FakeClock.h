#pragma once

#include <QDateTime>

// A clock that stands still until the test moves it. While it lives it is the program's clock.
class FakeClock
{
public:
    explicit FakeClock(const QDateTime &start);
    ~FakeClock();
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    QDateTime now() const { return m_now; }
    void setNow(const QDateTime &now);
    void advance(qint64 msecs);
    void advanceDays(int days) { advance(qint64(days) * 24 * 3600 * 1000); }

private:
    QDateTime m_now;
};
