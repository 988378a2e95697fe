#pragma once

#include "Contracts/ContractTypes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <limits>

// The communications mode's rules that need no display: durations, the person column, the
// period filter over a date-ascending record array, the search's source, the status line and
// the date column's format.
class ComCenterRules
{
public:
    static constexpr qsizetype NotFound = -1;

    // The duration suffix of a count line: " - duration: …", empty when the records last 0 s.
    // The sum is unsigned 32-bit, so it wraps past 2^32 seconds.
    static QString sumDurationWithRecords(const QList<QCMKRecordPtr> &records);
    static quint32 sumDurations(const QList<QCMKRecordPtr> &records);
    // The same suffix for a sum already made.
    static QString durationText(quint32 total);

    // The entries of the person column: a null marker, the persons, a null marker. `current` is
    // the column as shown (null markers included), `persons` the store's new answer. Persons are
    // ordered by full name, each name read once per merge.
    static QList<QCKPersonPtr> mergeMatchingPersons(const QList<QCKPersonPtr> &current,
                                                    const QList<QCKPersonPtr> &persons);

    // Over records ascending by main date: the first index ≥ start not earlier than `date`
    // (NotFound past the end), and the last index ≥ start not later than `date` (NotFound when
    // the record at start is already later).
    static qsizetype findLowestIndexInRecordAfterDateStartingAtIndex(const QList<QCMKRecordPtr> &records,
                                                                     const QDateTime &date, qsizetype start);
    static qsizetype findHighestIndexInRecordBeforeDateStartingAtIndex(const QList<QCMKRecordPtr> &records,
                                                                       const QDateTime &date, qsizetype start);
    // The records dated from `low` to `high`, both included, sharing the array's storage. A low
    // date after the high one is a caller's error: asserted, logged, answered empty.
    static QList<QCMKRecordPtr> filterRecordsFromDateToDate(const QList<QCMKRecordPtr> &records,
                                                            const QDateTime &low, const QDateTime &high);
    // The bounds of a period: its first day at 00:00:00 to its last day at 23:59:59; a period
    // without days is the single day `fallback`.
    static QPair<QDateTime, QDateTime> periodBounds(const QList<QDate> &days, const QDate &fallback);

    // Whether a search for `text` narrows the records shown, that is whether it extends the last
    // search ("<last>*" as a case-blind pattern with "*" and "?"); never without a last search.
    static bool searchExtendsLast(const QString &text, const QString &lastSearch);

    // Status line texts, from the table "ComStrings".
    static QString countText(qsizetype count, const QString &duration);       // "%d com.%@"
    static QString periodCountText(qsizetype count, const QString &duration); // "%d com. %@"
    static QString selectionText(qsizetype selected, qsizetype rows, const QString &duration);
    static QString noCommunicationText();
    static QString loadingText();

    // The date column's format for its width, from the user's short date, long date and time
    // formats.
    static QString dateFormatForWidth(double width, const QString &shortDate, const QString &longDate,
                                      const QString &timeFormat);
    static QString timePart(const QString &timeFormat);

    // Table row to shown-array index (row 0 is the newest record, the array's last).
    static qsizetype indexForRow(qsizetype row, qsizetype count) { return count - 1 - row; }
    static QList<QCMKRecordPtr> recordsForRows(const QList<QCMKRecordPtr> &shown, const QList<int> &rows);
};
