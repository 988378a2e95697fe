/*
 * Formats a date in local time, putting a localized word in place of the leading part of the
 * format for today and yesterday.
 */
#include "QuillFoundationKit/QFKRelativeDateFormatter.h"

#include "Platform/CalendarDateFormat.h"
#include "Platform/Clock.h"
#include "Platform/Strings.h"

#include <QLocale>

const QString QFKRelativeDateFormatter::Marker = QStringLiteral("<!--NB-->");

QFKRelativeDateFormatter::QFKRelativeDateFormatter(QString format) : m_format(std::move(format)) {}

QString QFKRelativeDateFormatter::stringFromDate(const QDateTime &date) const
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    // Calendar days are compared, not elapsed hours: at 00:01, a time two minutes earlier is
    // already yesterday.
    const QDate today = Clock::now().toLocalTime().date();
    QString relative;
    if (local.date() == today)
        relative = Strings::localized("QFKStrings", QStringLiteral("Today"));
    else if (local.date() == today.addDays(-1))
        relative = Strings::localized("QFKStrings", QStringLiteral("Yesterday"));
    if (relative.isEmpty())
        return CalendarDateFormat::format(local, m_format, QLocale());
    const qsizetype marker = m_format.indexOf(Marker);
    if (marker < 0)
        return relative;
    // The cut starts at the marker itself, so "%d<!--NB-->%H" leaves "<!--NB-->%H" to format after
    // the word.
    return relative + CalendarDateFormat::format(local, m_format.mid(marker), QLocale());
}
