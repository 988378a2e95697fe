#pragma once

#include <QDateTime>
#include <QString>

// What the placeholders of a template stand for, for one recipient.
struct QMEKTemplateValues
{
    QString organization; // ${Organization}
    QString title;        // ${Title}
    QString firstname;    // ${Firstname}
    QString lastname;     // ${Name}
    QString fullname;     // ${Fullname}
    QString email;        // ${Email}
    QString date;         // ${Date}
    QString shortDate;    // ${ShortDate}
    QString time;         // ${Time}
    QString shortTime;    // ${ShortTime}
    QString today;        // ${Today}
    QString thisMonth;    // ${ThisMonth}
    QString subject;      // ${Subject}
    QString fromAddress;  // ${FromAddress}
    QString fromName;     // ${FromName}

    // The six date placeholders for `now`, in the user's formats (NSDateFormatString,
    // NSShortDateFormatString, NSTimeFormatString, NSShortTimeDateFormatString) with the names
    // of the user's language, on local time. Unset formats fall back to "%A, %B %e, %Y",
    // "%Y-%m-%d", "%H:%M:%S" and "%H:%M", the short ones as the task pages write dates.
    void setDates(const QDateTime &now);
};

namespace QMEKTemplateFiller {

// Every placeholder of the table replaced by its value, in one pass: a value is never searched
// again, so a contact's text that looks like a placeholder stays as it is. In an HTML body the
// values are HTML-escaped; a text body takes them as they are. Unknown placeholders (the custom
// ones) stay.
QString fill(const QString &text, const QMEKTemplateValues &values, bool html);

// The placeholders in the order of the table, for the Insert Placeholder menu.
QStringList placeholders();

} // namespace QMEKTemplateFiller
