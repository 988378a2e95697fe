#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariant>

// The rules of the update check that need no window: versions, dates and addresses.
class UpdateCheck
{
public:
    // "uploadInterval": the frequency pop-up's index.
    enum Interval { Daily = 0, Weekly = 1, Monthly = 2 };

    // The version under "CW", "APPL", "0" of a version list or identification file: a number by
    // its value, a text by its leading digits; 0 when missing or of another type.
    static qint64 versionOf(const QVariant &list);

    // The check after one made at `last`: a day later, 7 days later for weekly, a calendar month
    // later for monthly.
    static QDateTime nextCheckDate(const QDateTime &last, qint64 interval);
    // The timer's repeat period in seconds.
    static qint64 periodSeconds(qint64 interval);

    // The language code of the release-notes address: `code` when it is letters and hyphens
    // only, else "en".
    static QString languageCode(const QString &code);

    // The addresses on the update server `server` (an https base, without a trailing slash).
    static QUrl versionListUrl(const QString &server);
    static QUrl releaseNotesUrl(const QString &server, const QString &language);
    static QUrl downloadUrl(const QString &server);
};
