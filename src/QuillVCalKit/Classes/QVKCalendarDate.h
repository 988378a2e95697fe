#pragma once

#include <QDateTime>

#include <libical/ical.h>

// How every date of a task crosses into and out of libical (library-internal).
namespace QVK {

// The date's year, month, day, hour, minute and second, read in the date's own time zone, as a
// floating local date-time: no zone, not a date alone. Fractions of a second are dropped; an
// invalid date gives libical's null time.
icaltimetype convertToIcaltime(const QDateTime &date);

// The same six fields as a local date (a date alone is midnight). The value's zone, UTC
// included, is not looked at: wall-clock times stay as written. A time the local clock skips
// moves forward by the gap; impossible fields give an invalid date.
QDateTime calendarDateWithIcaltime(const icaltimetype &time);

} // namespace QVK
