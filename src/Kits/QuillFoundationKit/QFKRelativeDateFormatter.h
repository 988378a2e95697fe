#pragma once

#include <QDateTime>
#include <QString>

// Writes dates in a calendar-date format (see Platform/CalendarDateFormat), in local time, with
// the month and day names of the user's language. Without natural language every date is
// written in the format, never as "today" or "yesterday"; this kit offers only that form.
class QFKRelativeDateFormatter
{
public:
    explicit QFKRelativeDateFormatter(QString format) : m_format(std::move(format)) {}

    QString format() const { return m_format; }
    // Empty for an invalid date.
    QString stringForDate(const QDateTime &date) const;

private:
    QString m_format;
};
