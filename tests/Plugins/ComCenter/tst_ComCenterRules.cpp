#include "TestMain.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "LogCapture.h"
#include "Plugins/ComCenter/ComCenterRules.h"
#include "Plugins/ComCenter/ComRecordCache.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QTest>

namespace {

const QDateTime Base(QDate(2026, 3, 10), QTime(0, 0, 0));

QCMKRecordPtr recordAt(const QDateTime &date, qint64 duration = 0)
{
    auto record = std::make_shared<QCMKRecord>();
    if (!record->setValueForProperty(date, kQCMKDateProperty))
        qFatal("a record refused its date");
    if (duration)
        (void)record->setValueForProperty(duration, kQCMKDurationProperty);
    return record;
}

// Records at the given offsets in seconds from Base, ascending.
QList<QCMKRecordPtr> recordsAt(const QList<qint64> &offsets)
{
    QList<QCMKRecordPtr> records;
    for (qint64 offset : offsets)
        records.append(recordAt(Base.addSecs(offset)));
    return records;
}

QCKPersonPtr person(const QString &first)
{
    QCKPersonPtr p = QCKPerson::create();
    (void)p->setValueForProperty(first, kABFirstNameProperty);
    return p;
}

QStringList names(const QList<QCKPersonPtr> &column)
{
    QStringList out;
    for (const QCKPersonPtr &p : column)
        out.append(p ? p->displayFullName() : QStringLiteral("-"));
    return out;
}

} // namespace

class tst_ComCenterRules : public QObject
{
    Q_OBJECT

private slots:
    void duration_data();
    void duration();
    void durationWraps();
    void personColumn_data();
    void personColumn();
    void personColumnKeepsIdentity();
    void lowestHighest_data();
    void lowestHighest();
    void filter_data();
    void filter();
    void filterSharesStorage();
    void filterWithLowAfterHigh();
    void periodBounds();
    void searchSource_data();
    void searchSource();
    void search();
    void searchCacheFollowsRecords();
    void statusTexts();
    void dateFormat_data();
    void dateFormat();
    void rows();
};

void tst_ComCenterRules::duration_data()
{
    QTest::addColumn<QList<qint64>>("durations");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<qint64>{0, 0} << QString();
    QTest::newRow("seconds") << QList<qint64>{59} << QStringLiteral(" - duration: 59s");
    QTest::newRow("minutes") << QList<qint64>{60, 1} << QStringLiteral(" - duration: 1m 1s");
    QTest::newRow("hours") << QList<qint64>{3600, 125} << QStringLiteral(" - duration: 1h 2m 5s");
    QTest::newRow("days, no seconds") << QList<qint64>{90061} << QStringLiteral(" - duration: 1d 1h 1m");
}

void tst_ComCenterRules::duration()
{
    QFETCH(QList<qint64>, durations);
    QFETCH(QString, text);
    QList<QCMKRecordPtr> records;
    for (qint64 d : durations)
        records.append(recordAt(Base, d));
    QCOMPARE(ComCenterRules::sumDurationWithRecords(records), text);
}

void tst_ComCenterRules::durationWraps()
{
    // The sum is 32-bit: 2^32 + 5 seconds show as 5.
    const QList<QCMKRecordPtr> records{recordAt(Base, 4294967295LL), recordAt(Base, 6)};
    QCOMPARE(ComCenterRules::sumDurations(records), 5u);
}

void tst_ComCenterRules::personColumn_data()
{
    QTest::addColumn<QStringList>("before"); // persons shown now (without markers); "" resets
    QTest::addColumn<QStringList>("answer"); // the store's persons, in its order
    QTest::addColumn<QStringList>("after");
    const QStringList none;
    QTest::newRow("nobody after a reset") << none << none << QStringList{"-", "-"};
    QTest::newRow("first fill sorts") << none << QStringList{"Cy", "Al", "Bo"}
                                      << QStringList{"-", "Al", "Bo", "Cy", "-"};
    QTest::newRow("same persons keep order") << QStringList{"Cy", "Al"} << QStringList{"Al", "Cy"}
                                             << QStringList{"-", "Cy", "Al", "-"};
    QTest::newRow("persons left") << QStringList{"Cy", "Al", "Bo"} << QStringList{"Bo", "Cy"}
                                  << QStringList{"-", "Cy", "Bo", "-"};
    QTest::newRow("few came: inserted in place")
        << QStringList{"Al", "Cy", "Ed", "Gi"} << QStringList{"Gi", "Ed", "Cy", "Al", "Bo"}
        << QStringList{"-", "Al", "Bo", "Cy", "Ed", "Gi", "-"};
    QTest::newRow("many came: sorted whole")
        << QStringList{"Cy", "Al"} << QStringList{"Cy", "Al", "Bo", "Di"}
        << QStringList{"-", "Al", "Bo", "Cy", "Di", "-"};
}

void tst_ComCenterRules::personColumn()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, answer);
    QFETCH(QStringList, after);
    QHash<QString, QCKPersonPtr> people;
    for (const QString &n : before + answer) {
        if (!people.contains(n))
            people.insert(n, person(n));
    }
    QList<QCKPersonPtr> current{nullptr};
    for (const QString &n : before)
        current.append(people.value(n));
    if (!before.isEmpty())
        current.append(nullptr);
    QList<QCKPersonPtr> persons;
    for (const QString &n : answer)
        persons.append(people.value(n));
    QCOMPARE(names(ComCenterRules::mergeMatchingPersons(current, persons)), after);
}

void tst_ComCenterRules::personColumnKeepsIdentity()
{
    // Two persons with the same name are told apart by identity.
    const QCKPersonPtr a1 = person("Ann"), a2 = person("Ann");
    const QList<QCKPersonPtr> column =
        ComCenterRules::mergeMatchingPersons({nullptr, a1, a2, nullptr}, {a2});
    QCOMPARE(column.size(), 3);
    QCOMPARE(column[1], a2);
}

void tst_ComCenterRules::lowestHighest_data()
{
    QTest::addColumn<QList<qint64>>("offsets");
    QTest::addColumn<qint64>("date");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    const QList<qint64> run{0, 10, 20, 20, 20, 30};
    QTest::newRow("run of equal dates") << run << qint64(20) << 0 << 2 << 4;
    QTest::newRow("between") << run << qint64(15) << 0 << 2 << 1;
    QTest::newRow("before all") << run << qint64(-5) << 0 << 0 << -1;
    QTest::newRow("after all") << run << qint64(40) << 0 << -1 << 5;
    QTest::newRow("run not walked below start") << run << qint64(20) << 3 << 3 << 4;
    QTest::newRow("start already later") << run << qint64(15) << 3 << 3 << -1;
    QTest::newRow("empty") << QList<qint64>{} << qint64(0) << 0 << -1 << -1;
}

void tst_ComCenterRules::lowestHighest()
{
    QFETCH(QList<qint64>, offsets);
    QFETCH(qint64, date);
    QFETCH(int, start);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    const QList<QCMKRecordPtr> records = recordsAt(offsets);
    QCOMPARE(ComCenterRules::findLowestIndexInRecordAfterDateStartingAtIndex(records, Base.addSecs(date), start),
             qsizetype(lowest));
    QCOMPARE(ComCenterRules::findHighestIndexInRecordBeforeDateStartingAtIndex(records, Base.addSecs(date), start),
             qsizetype(highest));
}

void tst_ComCenterRules::filter_data()
{
    QTest::addColumn<QList<qint64>>("offsets");
    QTest::addColumn<QList<int>>("indexes");
    const qint64 day = 86400;
    // The period is Base's day and the next one: 00:00:00 to 23:59:59 of the second day.
    QTest::newRow("inclusive bounds") << QList<qint64>{-1, 0, 2 * day - 1, 2 * day} << QList<int>{1, 2};
    QTest::newRow("runs at both bounds") << QList<qint64>{-50, -2, 0, 0, 0, 100, 2 * day - 1, 2 * day - 1}
                                         << QList<int>{2, 3, 4, 5, 6, 7};
    QTest::newRow("all older") << QList<qint64>{-3, -2, -1} << QList<int>{};
    QTest::newRow("all newer") << QList<qint64>{2 * day, 3 * day} << QList<int>{};
    QTest::newRow("empty answer") << QList<qint64>{} << QList<int>{};
}

void tst_ComCenterRules::filter()
{
    QFETCH(QList<qint64>, offsets);
    QFETCH(QList<int>, indexes);
    const QList<QCMKRecordPtr> records = recordsAt(offsets);
    const auto [low, high] = ComCenterRules::periodBounds({Base.date(), Base.date().addDays(1)}, {});
    const QList<QCMKRecordPtr> shown = ComCenterRules::filterRecordsFromDateToDate(records, low, high);
    QList<int> got;
    for (const QCMKRecordPtr &r : shown)
        got.append(int(records.indexOf(r)));
    QCOMPARE(got, indexes);
}

void tst_ComCenterRules::filterSharesStorage()
{
    const QList<QCMKRecordPtr> records = recordsAt({0, 10, 20});
    const QList<QCMKRecordPtr> shown = ComCenterRules::filterRecordsFromDateToDate(records, Base, Base.addSecs(20));
    QCOMPARE(shown.constData(), records.constData());
}

void tst_ComCenterRules::filterWithLowAfterHigh()
{
#ifdef QT_NO_DEBUG
    LogCapture log;
    QVERIFY(ComCenterRules::filterRecordsFromDateToDate(recordsAt({0}), Base.addSecs(1), Base).isEmpty());
    QVERIFY(log.contains(QStringLiteral("low date can not be later that high date!")));
#else
    QSKIP("asserted in a debug build");
#endif
}

void tst_ComCenterRules::periodBounds()
{
    const QDate d(2026, 3, 29); // a change to summer time in Paris
    const auto [low, high] = ComCenterRules::periodBounds({}, d);
    QCOMPARE(low, QDateTime(d, QTime(0, 0)));
    QCOMPARE(high, QDateTime(d, QTime(23, 59, 59)));
    const auto [weekLow, weekHigh] = ComCenterRules::periodBounds({d.addDays(-6), d}, d.addDays(3));
    QCOMPARE(weekLow.date(), d.addDays(-6));
    QCOMPARE(weekHigh.date(), d);
}

void tst_ComCenterRules::searchSource_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("narrows");
    QTest::newRow("extends") << "ab" << "a" << true;
    QTest::newRow("extends, case aside") << "AB" << "a" << true;
    QTest::newRow("same text") << "ab" << "ab" << true;
    QTest::newRow("other start") << "b" << "ab" << false;
    QTest::newRow("shorter") << "a" << "ab" << false;
    QTest::newRow("no last search") << "a" << "" << false;
    QTest::newRow("question mark in last") << "axc" << "a?" << true;
    QTest::newRow("star in last") << "a-long-b" << "a*b" << true;
}

void tst_ComCenterRules::searchSource()
{
    QFETCH(QString, text);
    QFETCH(QString, last);
    QFETCH(bool, narrows);
    QCOMPARE(ComCenterRules::searchExtendsLast(text, last), narrows);
}

void tst_ComCenterRules::search()
{
    QList<QCMKRecordPtr> records = recordsAt({0, 1, 2, 3});
    (void)records[0]->setValueForProperty(QStringLiteral("Lunch with Ann"), kQCMKSubjectProperty);
    (void)records[2]->setValueForProperty(QStringLiteral("ANNUAL report"), kQCMKSubjectProperty);
    (void)records[3]->setValueForProperty(QStringLiteral("Stra\u00DFe \U00010400NN"), kQCMKSubjectProperty);
    ComRecordCache cache;
    QCOMPARE(cache.search(records, QStringLiteral("ann")), (QList<QCMKRecordPtr>{records[0], records[2]}));
    // Case is folded as a search ignoring case compares, also outside the first plane.
    QCOMPARE(cache.search(records, QStringLiteral("STRASSE")), QList<QCMKRecordPtr>{});
    QCOMPARE(cache.search(records, QStringLiteral("\u00DFE")), QList<QCMKRecordPtr>{records[3]});
    QCOMPARE(cache.search(records, QStringLiteral("\U00010428n")), QList<QCMKRecordPtr>{records[3]});
    for (const QString &text : {QStringLiteral("ANN"), QStringLiteral("\u00DFE"), QStringLiteral("report")}) {
        QList<QCMKRecordPtr> uncached;
        for (const QCMKRecordPtr &record : records) {
            if (record->flatStringRepresentation().contains(text, Qt::CaseInsensitive))
                uncached.append(record);
        }
        QCOMPARE(cache.search(records, text), uncached);
    }

    // A record without searchable values, first in a new cache.
    const QList<QCMKRecordPtr> bare{std::make_shared<QCMKRecord>(QVariantMap{{"UID", "bare"}})};
    ComRecordCache fresh;
    QCOMPARE(fresh.search(bare, QStringLiteral("a")), QList<QCMKRecordPtr>{});
    QCOMPARE(fresh.searchText(bare[0]), QString());
}

void tst_ComCenterRules::searchCacheFollowsRecords()
{
    QList<QCMKRecordPtr> records = recordsAt({0, 1});
    (void)records[0]->setValueForProperty(QStringLiteral("budget"), kQCMKSubjectProperty);
    (void)records[0]->setValueForProperty(qint64(60), kQCMKDurationProperty);
    ComRecordCache cache;
    QCOMPARE(cache.search(records, QStringLiteral("budget")).size(), 1);
    QCOMPARE(cache.sumDurations(records), 60u);
    QCOMPARE(cache.size(), 2);

    // A changed record is read again.
    (void)records[0]->setValueForProperty(QStringLiteral("holiday"), kQCMKSubjectProperty);
    (void)records[1]->setValueForProperty(qint64(5), kQCMKDurationProperty);
    QCOMPARE(cache.search(records, QStringLiteral("budget")).size(), 0);
    QCOMPARE(cache.search(records, QStringLiteral("holiday")), QList<QCMKRecordPtr>{records[0]});
    QCOMPARE(cache.sumDurations(records), 65u);

    // Entries of records that are gone go once they outnumber the shown ones by far; a new
    // record, wherever it is placed, is never taken for a gone one.
    QList<QCMKRecordPtr> many = recordsAt(QList<qint64>(3000, 0));
    QCOMPARE(cache.sumDurations(many), 0u);
    many.clear();
    QCMKRecordPtr fresh = recordAt(Base, 7);
    QCOMPARE(cache.duration(fresh), 7u);
    cache.prune(records.size());
    QCOMPARE(cache.size(), 3);
    QCOMPARE(cache.sumDurations(records), 65u);
    // The texts kept are moved, not lost.
    QCOMPARE(cache.searchText(records[0]), ComRecordCache::folded(records[0]->flatStringRepresentation()));
    QCOMPARE(cache.search(records, QStringLiteral("holi")), QList<QCMKRecordPtr>{records[0]});
}

void tst_ComCenterRules::statusTexts()
{
    QCOMPARE(ComCenterRules::countText(3, QStringLiteral(" - duration: 5s")), QStringLiteral("3 com. - duration: 5s"));
    QCOMPARE(ComCenterRules::periodCountText(3, QString()), QStringLiteral("3 com. "));
    QCOMPARE(ComCenterRules::selectionText(2, 7, QString()), QStringLiteral("2 com. of 7"));
    QCOMPARE(ComCenterRules::noCommunicationText(), QStringLiteral("No communication"));
}

void tst_ComCenterRules::dateFormat_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("format");
    const QString am = QStringLiteral("%I:%M %p"), h24 = QStringLiteral("%H:%M:%S");
    QTest::newRow("104") << 104.0 << am << "S";
    QTest::newRow("105") << 105.0 << am << "S<!--NB-->%1I:%M %p";
    QTest::newRow("169") << 169.0 << h24 << "S<!--NB-->%H:%M";
    QTest::newRow("170") << 170.0 << h24 << "L<!--NB-->%H:%M";
}

void tst_ComCenterRules::dateFormat()
{
    QFETCH(double, width);
    QFETCH(QString, time);
    QFETCH(QString, format);
    QCOMPARE(ComCenterRules::dateFormatForWidth(width, QStringLiteral("S"), QStringLiteral("L"), time), format);
}

void tst_ComCenterRules::rows()
{
    const QList<QCMKRecordPtr> records = recordsAt({0, 1, 2, 3, 4});
    QCOMPARE(ComCenterRules::recordsForRows(records, {2, 0}), (QList<QCMKRecordPtr>{records[4], records[2]}));
}

CW_TEST_MAIN(tst_ComCenterRules)
#include "tst_ComCenterRules.moc"
