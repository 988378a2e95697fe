#pragma once

#include "Platform/Expected.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// "PrintTray.plist" in the data folder: a dictionary holding, under "Contacts" and "Tasks", one
// entry per queued element keyed by its unique id, each a dictionary of "Date" (the day
// deposited in the user's short-date format) and "Number" (the printed count, decimal text).
// Each tray reads and writes its own key only and keeps the rest of the file.
class PrintTrayFile
{
public:
    static const QString ContactsKey;
    static const QString TasksKey;

    struct Deposit
    {
        QDateTime date; // invalid when the stored text does not read with the current format
        QString number;
    };

    static QString path();
    // "NSShortDateFormatString", or "%Y-%m-%d" while it is unset.
    static QString shortDateFormat();

    // The entries under `key`: none when the file or the key is missing; an error when the
    // file does not read as a dictionary.
    static Expected<QVariantMap> readTray(const QString &key);
    // Puts `entries` under `key`, keeping the rest of the file, and writes it whole and
    // atomically, making the data folder first. A file that does not read as a dictionary is
    // left untouched: an error.
    static Status writeTray(const QString &key, const QVariantMap &entries);

    static QVariantMap entry(const QDateTime &date, const QString &number);
    // What an entry stores; a missing "Number" reads "0". Deposits of one day share their date
    // text, so `readDates` keeps each text's date for the next entries.
    static Deposit deposit(const QVariant &entry, QHash<QString, QDateTime> &readDates);
};
