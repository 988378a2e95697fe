#include "Kits/QuillMessageKit/QMEKTemplateFiller.h"

#include "Kits/QuillFoundationKit/QFKCalendarDate.h"
#include "Platform/TextEscaping.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"

#include <array>

namespace {

using Field = QString QMEKTemplateValues::*;

struct Placeholder
{
    QLatin1String key;
    Field field;
};

const std::array<Placeholder, 15> &table()
{
    static const std::array<Placeholder, 15> placeholders{{
        {kQCMKEmailTemplateCompanyKey, &QMEKTemplateValues::organization},
        {kQCMKEmailTemplateTitleKey, &QMEKTemplateValues::title},
        {kQCMKEmailTemplateFirstnameKey, &QMEKTemplateValues::firstname},
        {kQCMKEmailTemplateNameKey, &QMEKTemplateValues::lastname},
        {kQCMKEmailTemplateFullnameKey, &QMEKTemplateValues::fullname},
        {kQCMKEmailTemplateEmailKey, &QMEKTemplateValues::email},
        {kQCMKEmailTemplateDateKey, &QMEKTemplateValues::date},
        {kQCMKEmailTemplateShortDateKey, &QMEKTemplateValues::shortDate},
        {kQCMKEmailTemplateTimeKey, &QMEKTemplateValues::time},
        {kQCMKEmailTemplateShortTimeKey, &QMEKTemplateValues::shortTime},
        {kQCMKEmailTemplateTodayKey, &QMEKTemplateValues::today},
        {kQCMKEmailTemplateThisMonthKey, &QMEKTemplateValues::thisMonth},
        {kQCMKEmailTemplateSubjectKey, &QMEKTemplateValues::subject},
        {kQCMKEmailTemplateFromAddressKey, &QMEKTemplateValues::fromAddress},
        {kQCMKEmailTemplateFromNameKey, &QMEKTemplateValues::fromName},
    }};
    return placeholders;
}

QString userFormat(const char *key, const char *fallback)
{
    const QString format = UserDefaults::standardUserDefaults()->stringForKey(QLatin1String(key));
    return format.isEmpty() ? QLatin1String(fallback) : format;
}

} // namespace

void QMEKTemplateValues::setDates(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const auto format = [&](const QString &pattern) { return QFK::descriptionWithLocalizedCalendarFormat(local, pattern); };
    date = format(userFormat("NSDateFormatString", "%A, %B %e, %Y"));
    shortDate = format(userFormat("NSShortDateFormatString", "%m/%d/%y"));
    time = format(userFormat("NSTimeFormatString", "%H:%M:%S"));
    shortTime = format(userFormat("NSShortTimeDateFormatString", "%H:%M"));
    today = format(QStringLiteral("%A"));
    thisMonth = format(QStringLiteral("%B"));
}

QString QMEKTemplateFiller::fill(const QString &text, const QMEKTemplateValues &values, bool html)
{
    QString filled;
    filled.reserve(text.size() + text.size() / 4);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QLatin1String("${")); at >= 0; at = text.indexOf(QLatin1String("${"), at + 2)) {
        const QStringView rest = QStringView(text).mid(at);
        for (const Placeholder &placeholder : table()) {
            if (!rest.startsWith(placeholder.key))
                continue;
            filled.append(QStringView(text).mid(from, at - from));
            const QString &value = values.*placeholder.field;
            filled.append(html ? TextEscaping::html(value) : value);
            from = at + placeholder.key.size();
            at = from - 2;
            break;
        }
    }
    filled.append(QStringView(text).mid(from));
    return filled;
}

QStringList QMEKTemplateFiller::placeholders()
{
    QStringList keys;
    for (const Placeholder &placeholder : table())
        keys.append(placeholder.key);
    return keys;
}
