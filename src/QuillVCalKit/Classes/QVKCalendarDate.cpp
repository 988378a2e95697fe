#include "QuillVCalKit/Classes/QVKCalendarDate.h"

namespace QVK {

icaltimetype convertToIcaltime(const QDateTime &date)
{
    icaltimetype time = icaltime_null_time();
    if (!date.isValid())
        return time;
    const QDate day = date.date();
    const QTime clock = date.time();
    time.year = day.year();
    time.month = day.month();
    time.day = day.day();
    time.hour = clock.hour();
    time.minute = clock.minute();
    time.second = clock.second();
    time.is_date = 0;
    time.is_daylight = 0;
    time.zone = nullptr;
    return time;
}

QTimeZone localZone()
{
    return QTimeZone::systemTimeZone();
}

QDateTime calendarDateWithIcaltime(const icaltimetype &time, const QTimeZone &zone)
{
    const QDate day(time.year, time.month, time.day);
    const QTime clock(time.hour, time.minute, time.second);
    if (!day.isValid() || !clock.isValid())
        return {};
    if (!zone.isValid()) {
        QDateTime date(day, clock, Qt::LocalTime);
        if (!date.isValid()) // a time the clock skips: a day's step from the day before moves past the gap
            date = QDateTime(day.addDays(-1), clock, Qt::LocalTime).addDays(1);
        return date;
    }
    const QDateTime date(day, clock, zone);
    if (date.isValid() && date.date() == day && date.time() == clock)
        return date;
    // A time the clock skips: a day (of 24 hours) after the same time the day before.
    constexpr qint64 MSecsPerDay = 24 * 60 * 60 * 1000;
    const QDateTime before(day.addDays(-1), clock, zone);
    return before.isValid() ? QDateTime::fromMSecsSinceEpoch(before.toMSecsSinceEpoch() + MSecsPerDay, zone) : QDateTime();
}

} // namespace QVK
