/*
 * Converts a date to local time before formatting, so a UTC date may show the neighbouring day.
 */
#include "Kits/QuillFoundationKit/QFKRelativeDateFormatter.h"

#include "Kits/QuillFoundationKit/QFKCalendarDate.h"

QString QFKRelativeDateFormatter::stringForDate(const QDateTime &date) const
{
    if (!date.isValid())
        return {};
    return QFK::descriptionWithLocalizedCalendarFormat(date.toLocalTime(), m_format);
}
