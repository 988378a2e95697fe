/*
 * Checks that a date formatter puts Today or Yesterday in place of the day and writes other days
 * as numbers, keeping the rest of the format. The table gives a format, a distance in days and the
 * expected text, and each row is tried against a fixed clock.
 */
#include "FakeClock.h"
#include "TestMain.h"

#include "Kits/QuillToolKit/QTKRelativeDateFormatter.h"

#include <QTest>

class tst_QTKRelativeDateFormatter : public QObject
{
    Q_OBJECT

private slots:
    void relativeDays_data();
    void relativeDays();
    void notADate();
};

void tst_QTKRelativeDateFormatter::relativeDays_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("text");
    const QString withTime = QStringLiteral("%d/%m/%Y<!--NB-->%H:%M");
    QTest::newRow("today, time kept") << withTime << 0 << "Today<!--NB-->09:05";
    QTest::newRow("yesterday") << withTime << 1 << "Yesterday<!--NB-->09:05";
    QTest::newRow("two days ago") << withTime << 2 << "08/03/2026<!--NB-->09:05";
    // A negative distance lies ahead; tomorrow gets no word of its own.
    QTest::newRow("tomorrow") << withTime << -1 << "11/03/2026<!--NB-->09:05";
    QTest::newRow("date alone") << QStringLiteral("%d/%m/%Y") << 0 << "Today";
}

void tst_QTKRelativeDateFormatter::relativeDays()
{
    QFETCH(QString, format);
    QFETCH(int, daysAgo);
    QFETCH(QString, text);
    // Calendar days count, not hours: 09:05 the day before is over 38 hours back, yet still
    // Yesterday.
    FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(23, 30)));
    const QDateTime date(QDate(2026, 3, 10).addDays(-daysAgo), QTime(9, 5));
    QCOMPARE(QTKRelativeDateFormatter(format).stringForObjectValue(date), text);
    // The day is the local one, whatever zone the date carries.
    QCOMPARE(QTKRelativeDateFormatter(format).stringFromDate(date.toUTC()), text);
}

void tst_QTKRelativeDateFormatter::notADate()
{
    // Text that looks like a year is no date, and gives an empty result as an invalid date does.
    QVERIFY(QTKRelativeDateFormatter(QStringLiteral("%Y")).stringForObjectValue(QStringLiteral("2026")).isEmpty());
    QVERIFY(QTKRelativeDateFormatter(QStringLiteral("%Y")).stringFromDate(QDateTime()).isEmpty());
}

CW_TEST_MAIN(tst_QTKRelativeDateFormatter)
#include "tst_QTKRelativeDateFormatter.moc"
