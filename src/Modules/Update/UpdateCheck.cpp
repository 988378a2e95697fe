/*
 * Reads version numbers out of property data, works out when to check again, and builds the update
 * server's addresses. Nothing here keeps state or does I/O, so the functions can be called in any
 * order. The three address functions share one path and one clean-up of the server base; only the
 * release notes vary by language.
 */
#include "Modules/Update/UpdateCheck.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace {

// Starts and ends with a slash, so callers add neither.
const QString UpdatePath = QStringLiteral("/store/download/update/CW-APPL-0/");

QString trimmed(const QString &server)
{
    QString base = server.trimmed();
    // A loop, so a base ending in "//" loses both slashes and the joined address gets no empty
    // path segment.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

} // namespace

qint64 UpdateCheck::versionOf(const QVariant &list)
{
    const QVariant value = list.toMap()
                               .value(QStringLiteral("CW"))
                               .toMap()
                               .value(QStringLiteral("APPL"))
                               .toMap()
                               .value(QStringLiteral("0"));
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double:
        return qint64(value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        qsizetype digits = 0;
        // Stopping at 18 digits keeps the number within qint64. isDigit() also accepts digits of
        // other scripts, hence the ASCII test. "1020b3" gives 1020, "b3" gives 0.
        while (digits < text.size() && digits < 18 && text.at(digits).isDigit() && text.at(digits).unicode() < 128)
            ++digits;
        return digits ? text.left(digits).toLongLong() : 0;
    }
    default:
        return 0;
    }
}

QDateTime UpdateCheck::nextCheckDate(const QDateTime &last, qint64 interval)
{
    switch (interval) {
    case Weekly:
        return last.addDays(7);
    // addMonths() stays within the shorter month: 31 January leads to the last day of February.
    case Monthly:
        return last.addMonths(1);
    default:
        return last.addDays(1);
    }
}

qint64 UpdateCheck::periodSeconds(qint64 interval)
{
    switch (interval) {
    case Weekly:
        return 7 * 86400;
    case Monthly:
        // A fixed 30 days, 2592000 seconds, so it can differ from the calendar month of
        // nextCheckDate().
        return 30 * 86400;
    default:
        return 86400;
    }
}

QString UpdateCheck::languageCode(const QString &code)
{
    // The code becomes a path segment, so "pt_BR" or an empty text falls back to "en".
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z-]+$"));
    return letters.match(code).hasMatch() ? code : QStringLiteral("en");
}

QUrl UpdateCheck::versionListUrl(const QString &server)
{
    return QUrl(trimmed(server) + QStringLiteral("/en") + UpdatePath + QStringLiteral("version.plist"));
}

QUrl UpdateCheck::releaseNotesUrl(const QString &server, const QString &language)
{
    return QUrl(trimmed(server) + u'/' + languageCode(language) + UpdatePath + QStringLiteral("releaseNote.html"));
}

QUrl UpdateCheck::downloadUrl(const QString &server)
{
    return QUrl(trimmed(server) + QStringLiteral("/en") + UpdatePath + QStringLiteral("Cardwell.tar.gz"));
}
