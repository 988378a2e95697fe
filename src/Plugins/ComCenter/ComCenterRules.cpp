/*
 * Computes what the communications view shows from the values passed in, keeping no state between
 * calls. A list's durations are summed, turned into a suffix by durationText, and that suffix is
 * set into the count texts. The period filter runs two binary searches, the second starting where
 * the first ended, so its records must ascend by main date. The person column is merged from the
 * shown list and the new one, reusing the order already there when few persons are new.
 */
#include "Plugins/ComCenter/ComCenterRules.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKRecord.h"
#include "Platform/StringTables.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

QDateTime mainDate(const QCMKRecordPtr &record)
{
    return record->valueForProperty(kQCMKDateProperty).toDateTime();
}

int compareDates(const QDateTime &a, const QDateTime &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// "*" any run, "?" one character, case aside.
bool wildcardMatches(QStringView text, QStringView pattern)
{
    // On a mismatch the scan returns to the latest star and lets it swallow one more character;
    // earlier stars need no retry. For "abcbd" against "a*bd", the star first takes nothing, "b"
    // matches but "d" fails on "c"; the star then grows to "bc" and the rest matches.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size()
                   && (pattern[p] == u'?' || pattern[p].toCaseFolded() == text[t].toCaseFolded())) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

quint32 ComCenterRules::sumDurations(const QList<QCMKRecordPtr> &records)
{
    quint32 total = 0;
    // A value that does not convert to a number adds 0.
    for (const QCMKRecordPtr &record : records)
        total += quint32(record->valueForProperty(kQCMKDurationProperty).toLongLong());
    return total;
}

QString ComCenterRules::sumDurationWithRecords(const QList<QCMKRecordPtr> &records)
{
    return durationText(sumDurations(records));
}

QString ComCenterRules::durationText(quint32 total)
{
    if (total == 0)
        return {};
    // The largest unit that is not zero picks the format, and days drop the seconds: 90061 s gives
    // 1d 1h 1m, while 3600 s gives 1h 0m 0s.
    const quint32 d = total / 86400, h = (total % 86400) / 3600, m = (total % 3600) / 60, s = total % 60;
    if (d > 0)
        return Strings::format(comText(" - duration: %ud %uh %um"), d, h, m);
    if (h > 0)
        return Strings::format(comText(" - duration: %uh %um %us"), h, m, s);
    if (m > 0)
        return Strings::format(comText(" - duration: %um %us"), m, s);
    return Strings::format(comText(" - duration: %us"), s);
}

QList<QCKPersonPtr> ComCenterRules::mergeMatchingPersons(const QList<QCKPersonPtr> &current,
                                                         const QList<QCKPersonPtr> &persons)
{
    // Persons are compared by address, not by name. Both sets hold the null marker, so the markers
    // in the shown column never count as a difference.
    QSet<const QCKPerson *> oldSet, newSet;
    oldSet.reserve(current.size() + 1);
    newSet.reserve(persons.size() + 1);
    oldSet.insert(nullptr);
    newSet.insert(nullptr);
    for (const QCKPersonPtr &person : current)
        oldSet.insert(person.get());
    for (const QCKPersonPtr &person : persons)
        newSet.insert(person.get());

    // The column always opens with "All" and ends with "Others", even before any person came.
    if (newSet == oldSet)
        return current.size() >= 2 ? current : QList<QCKPersonPtr>{nullptr, nullptr};

    // Persons only went away: filtering the shown column keeps its order and its markers, and no
    // name has to be read.
    if (newSet.size() < oldSet.size() && oldSet.contains(newSet)) {
        QList<QCKPersonPtr> kept;
        kept.reserve(current.size());
        for (const QCKPersonPtr &person : current) {
            if (newSet.contains(person.get()))
                kept.append(person);
        }
        return kept;
    }

    QList<QCKPersonPtr> came;
    for (const QCKPersonPtr &person : persons) {
        if (!oldSet.contains(person.get()))
            came.append(person);
    }
    QList<QCKPersonPtr> result;
    result.reserve(persons.size() + 2);
    // Many newcomers make a full sort worthwhile. The old set counts the null marker too: with 4
    // persons shown its size is 5 and the limit 1.5, so one newcomer is inserted singly and two
    // cause a sort.
    if (double(came.size()) > 0.3 * double(oldSet.size())) {
        // Building a full name costs more than comparing two: each is read once.
        struct Named
        {
            QString name;
            QCKPersonPtr person;
        };
        std::vector<Named> named;
        named.reserve(size_t(persons.size()));
        for (const QCKPersonPtr &person : persons)
            named.push_back({person->displayFullName(), person});
        std::stable_sort(named.begin(), named.end(), [](const Named &a, const Named &b) {
            return QCKPersonCompareFullNames(*a.person, a.name, *b.person, b.name) < 0;
        });
        result.append(nullptr);
        for (Named &entry : named)
            result.append(std::move(entry.person));
        result.append(nullptr);
        return result;
    }
    QHash<const QCKPerson *, QString> names;
    const auto nameOf = [&names](const QCKPersonPtr &person) -> const QString & {
        auto found = names.find(person.get());
        if (found == names.end())
            found = names.insert(person.get(), person->displayFullName());
        return *found;
    };
    const auto less = [&nameOf](const QCKPersonPtr &a, const QCKPersonPtr &b) {
        return QCKPersonCompareFullNames(*a, nameOf(a), *b, nameOf(b)) < 0;
    };
    // The markers are left out until the end, because the comparison dereferences both persons.
    // The remaining persons must already be in name order for the binary insertion below.
    for (const QCKPersonPtr &person : current) {
        if (person && newSet.contains(person.get()))
            result.append(person);
    }
    // upper_bound puts a newcomer after persons whose names compare equal.
    for (const QCKPersonPtr &person : came)
        result.insert(std::upper_bound(result.begin(), result.end(), person, less), person);
    result.prepend(nullptr);
    result.append(nullptr);
    return result;
}

qsizetype ComCenterRules::findLowestIndexInRecordAfterDateStartingAtIndex(const QList<QCMKRecordPtr> &records,
                                                                          const QDateTime &date, qsizetype start)
{
    // An exact hit walks back to the first record of that date, but not before start. Without a
    // hit, lo ends on the first later record: for dates 10, 20, 20, 30, searching 20 gives index 1
    // and searching 25 gives 3.
    qsizetype lo = start, hi = records.size() - 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int order = compareDates(date, mainDate(records[mid]));
        if (order == 0) {
            qsizetype index = mid;
            while (index - 1 >= start && mainDate(records[index - 1]) == date)
                --index;
            return index;
        }
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return lo >= records.size() ? NotFound : lo;
}

qsizetype ComCenterRules::findHighestIndexInRecordBeforeDateStartingAtIndex(const QList<QCMKRecordPtr> &records,
                                                                            const QDateTime &date, qsizetype start)
{
    // The mirror image: a hit walks forward to the last equal date, and a miss leaves hi on the
    // last earlier record. For dates 10, 20, 20, 30, searching 25 gives 2; searching 5 leaves hi
    // at -1, hence NotFound.
    qsizetype lo = start, hi = records.size() - 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int order = compareDates(date, mainDate(records[mid]));
        if (order == 0) {
            qsizetype index = mid;
            while (index + 1 < records.size() && mainDate(records[index + 1]) == date)
                ++index;
            return index;
        }
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return (hi < start || hi >= records.size()) ? NotFound : hi;
}

QList<QCMKRecordPtr> ComCenterRules::filterRecordsFromDateToDate(const QList<QCMKRecordPtr> &records,
                                                                 const QDateTime &low, const QDateTime &high)
{
    if (low > high) {
        Log::line(QStringLiteral("QABComCenterResult: low date can not be later that high date!"));
        Q_ASSERT_X(false, "filterRecordsFromDateToDate", "low date can not be later that high date!");
        return {};
    }
    const qsizetype lo = findLowestIndexInRecordAfterDateStartingAtIndex(records, low, 0);
    if (lo == NotFound)
        return {};
    // Starting at lo makes a period that falls between two records come out empty, since the
    // record at lo is then already later than high. With dates 10, 20, 20, 30 and the period 12 to
    // 25, lo is 1 and hi is 2, so two records are returned.
    const qsizetype hi = findHighestIndexInRecordBeforeDateStartingAtIndex(records, high, lo);
    if (hi == NotFound)
        return {};
    return records.mid(lo, hi - lo + 1);
}

QPair<QDateTime, QDateTime> ComCenterRules::periodBounds(const QList<QDate> &days, const QDate &fallback)
{
    // Only the ends of the list are read, so the days must ascend; otherwise the low bound could
    // pass the high one, which filterRecordsFromDateToDate rejects.
    const QDate first = days.isEmpty() ? fallback : days.first();
    const QDate last = days.isEmpty() ? fallback : days.last();
    return {QDateTime(first, QTime(0, 0, 0)), QDateTime(last, QTime(23, 59, 59))};
}

bool ComCenterRules::searchExtendsLast(const QString &text, const QString &lastSearch)
{
    if (lastSearch.isEmpty())
        return false;
    // Repeating the last search counts as extending it, as the star also matches nothing. After
    // "ab", "abc" qualifies and "xab" does not.
    return wildcardMatches(text, QString(lastSearch + QLatin1Char('*')));
}

QString ComCenterRules::countText(qsizetype count, const QString &duration)
{
    // The duration brings its own leading " - ", so an empty one leaves just the count.
    return Strings::format(comText("%d com.%@"), int(count), duration);
}

QString ComCenterRules::periodCountText(qsizetype count, const QString &duration)
{
    return Strings::format(comText("%d com. %@"), int(count), duration);
}

QString ComCenterRules::selectionText(qsizetype selected, qsizetype rows, const QString &duration)
{
    return Strings::format(comText("%d com. of %d%@"), int(selected), int(rows), duration);
}

QString ComCenterRules::noCommunicationText()
{
    return comText("No communication");
}

QString ComCenterRules::loadingText()
{
    return comText("Loading data...");
}

QString ComCenterRules::timePart(const QString &timeFormat)
{
    // Only the choice between a 12-hour and a 24-hour clock is taken from the user's format.
    return timeFormat.contains(QLatin1String("%p")) ? QStringLiteral("%1I:%M %p") : QStringLiteral("%H:%M");
}

QString ComCenterRules::dateFormatForWidth(double width, const QString &shortDate, const QString &longDate,
                                           const QString &timeFormat)
{
    static const QString marker = QStringLiteral("<!--NB-->");
    // The limits belong to the wider format: 105 already shows the time, 170 the long date.
    if (width < 105)
        return shortDate;
    if (width < 170)
        return shortDate + marker + timePart(timeFormat);
    return longDate + marker + timePart(timeFormat);
}

QList<QCMKRecordPtr> ComCenterRules::recordsForRows(const QList<QCMKRecordPtr> &shown, const QList<int> &rows)
{
    QList<int> sorted = rows;
    // Ascending rows give the newest record first, whatever order the selection came in. With 5
    // records shown, rows 3 and 0 become 0 and 3, which are indexes 4 and 1.
    std::sort(sorted.begin(), sorted.end());
    QList<QCMKRecordPtr> records;
    records.reserve(sorted.size());
    for (int row : sorted) {
        const qsizetype index = indexForRow(row, shown.size());
        // A row outside the table is skipped: row 7 of 5 gives index -3.
        if (index >= 0 && index < shown.size())
            records.append(shown[index]);
    }
    return records;
}
