#pragma once

#include <QDateTime>
#include <QString>

namespace QFK {

// The date written in a calendar-date format (see Platform/CalendarDateFormat) with the month
// and day names of the user's language (the default QLocale).
QString descriptionWithLocalizedCalendarFormat(const QDateTime &date, const QString &format);

} // namespace QFK
