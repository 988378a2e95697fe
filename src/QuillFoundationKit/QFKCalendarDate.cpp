/*
 * Hands the date on unconverted, so it is written in its own time zone.
 */
#include "QuillFoundationKit/QFKCalendarDate.h"

#include "Platform/CalendarDateFormat.h"

namespace QFK {

QString descriptionWithLocalizedCalendarFormat(const QDateTime &date, const QString &format)
{
    return CalendarDateFormat::format(date, format, QLocale());
}

} // namespace QFK
