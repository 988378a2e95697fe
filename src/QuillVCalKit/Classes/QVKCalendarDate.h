#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <libical/ical.h>

// How every date of a task crosses into and out of libical (library-internal).
namespace QVK {

// The date's year, month, day, hour, minute and second, read in the date's own time zone, as a
// floating local date-time: no zone, not a date alone. Fractions of a second are dropped; an
// invalid date gives libical's null time.
icaltimetype convertToIcaltime(const QDateTime &date);

// The local time zone, looked up now. A reader looks it up once and converts every value
// through it: a local conversion by the C library looks at /etc/localtime each time when TZ is
// not set. Invalid when the system's zone has no name Qt knows.
QTimeZone localZone();

// The same six fields as a date in `zone`, the local one (a date alone is midnight). The
// value's zone, UTC included, is not looked at: wall-clock times stay as written. A time the
// local clock skips moves forward by the gap; impossible fields give an invalid date. Without
// a valid `zone` the date is in the system's local time.
QDateTime calendarDateWithIcaltime(const icaltimetype &time, const QTimeZone &zone);

} // namespace QVK
