#pragma once

#include <QDateTime>
#include <QString>

// Writes dates in a calendar-date format (CalendarDateFormat), saying "Today" and "Yesterday"
// in place of the date part for those days of the program's clock. The date part is the format
// up to the list marker "<!--NB-->" (the whole format without one); what follows the marker,
// usually the time, is kept, marker included, for the list cell to draw apart.
class QFKRelativeDateFormatter
{
public:
    static const QString Marker; // "<!--NB-->"

    explicit QFKRelativeDateFormatter(QString format);
    virtual ~QFKRelativeDateFormatter() = default;

    QString dateFormat() const { return m_format; }
    // The date in local time; an invalid date gives an empty text.
    QString stringFromDate(const QDateTime &date) const;

private:
    QString m_format;
};
