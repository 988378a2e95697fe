/*
 * Checks how one CSV record becomes a calendar to-do under a list of columns, each pairing a
 * property position with a date format index. The data-driven slots feed rows first to the change
 * of a column's property and then to the building of the to-do, whose keys are read back.
 * initTestCase has to set the short date format beforehand, because one date row is parsed with
 * it. The last slot covers texts stored without conversion and counts the keys a record leaves
 * behind.
 */
#include "Modules/ImportContacts/CsvDateFormats.h"
#include "Modules/ImportContacts/CsvTaskBuilder.h"

#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"

#include "TestMain.h"

// Lets the struct travel in a QVariant, which is how addColumn, newRow and QFETCH pass values. The
// list type above is covered by it too.
Q_DECLARE_METATYPE(CsvTaskColumn)
using Columns = QList<CsvTaskColumn>;

namespace {

// Position 7, written as a plain number below, is stored under the percent-complete key. Position
// 0 stores nothing, and position 1 has an empty key.
constexpr int Title = 2, Priority = 3, Start = 4, Due = 5, Complete = 6, Url = 8;
// Indexes into the date formats. Index 0 means "Do not format": a date column that carries it
// stores no date.
constexpr int DefaultFormat = 2, DayFirst = 10 /* DD/MM/YYYY */, MonthFirstShort = 3 /* MM/DD/YY */, Compact = 15;

// A missing key and a stored value that is no date both come back empty, so a row that expects
// QString() cannot tell the two apart.
QString day(const QVKCalendarTodoPtr &todo, const QString &key)
{
    const QVariant value = todo->objectForKey(key);
    return value.isValid() ? value.toDateTime().date().toString(Qt::ISODate) : QString();
}

} // namespace

class TestCsvTaskBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // "Default" stands for this format, so the row with format index 2 can read 2007-12-31
        // only while this value is set.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%Y-%m-%d"),
                                                              QStringLiteral("NSShortDateFormatString"));
    }

    void initialMapping()
    {
        // Column i starts at position i + 2 as long as that is at most 8: column 0 gets 2, column
        // 6 gets 8. The eighth and ninth columns stay unmapped at 0.
        const Columns columns = CsvTaskBuilder::initialMapping(9);
        QCOMPARE(columns, (Columns{{Title, 0}, {Priority, 0}, {Start, DefaultFormat}, {Due, DefaultFormat},
                                   {Complete, DefaultFormat}, {7, 0}, {Url, 0}, {0, 0}, {0, 0}}));
        QVERIFY(CsvTaskBuilder::initialMapping(0).isEmpty());
    }

    void changingProperty_data()
    {
        QTest::addColumn<CsvTaskColumn>("column");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("formatIndex");

        QTest::newRow("a date to a date keeps its format") << CsvTaskColumn{Start, DayFirst} << Due << DayFirst;
        QTest::newRow("a date to a text loses it") << CsvTaskColumn{Start, DayFirst} << Title << 0;
        QTest::newRow("a text to a date starts at Default") << CsvTaskColumn{Title, 0} << Complete << DefaultFormat;
        // The position does not change here, yet format index 0 is still raised to Default, so the
        // correction does not depend on a real change of property.
        QTest::newRow("Do not format on a date becomes Default") << CsvTaskColumn{Due, 0} << Due << DefaultFormat;
    }

    void changingProperty()
    {
        QFETCH(CsvTaskColumn, column);
        QFETCH(int, position);
        QFETCH(int, formatIndex);
        const CsvTaskColumn changed = CsvTaskBuilder::withPosition(column, position);
        QCOMPARE(changed.position, position);
        QCOMPARE(changed.formatIndex, formatIndex);
    }

    void todo_data()
    {
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("status");

        QTest::newRow("day first") << QStringList{"31/12/2007"} << Columns{{Start, DayFirst}} << "2007-12-31"
                                   << QString() << QString();
        QTest::newRow("month first, short year")
            << QStringList{"12/31/07"} << Columns{{Start, MonthFirstShort}} << "2007-12-31" << QString() << QString();
        QTest::newRow("Default is the short date format")
            << QStringList{"2007-12-31"} << Columns{{Start, DefaultFormat}} << "2007-12-31" << QString() << QString();
        QTest::newRow("Do not format stores no date")
            << QStringList{"2007-12-31"} << Columns{{Start, 0}} << QString() << QString() << QString();
        QTest::newRow("completed with its date")
            << QStringList{"20080102"} << Columns{{Complete, Compact}} << QString() << "2008-01-02" << "COMPLETED";
        // The empty cell counts as "not completed", so neither the date nor the status is set.
        QTest::newRow("an empty complete date does not complete")
            << QStringList{""} << Columns{{Complete, Compact}} << QString() << QString() << QString();
        // Status and date are decided separately: some text in the cell is enough for COMPLETED,
        // while the date needs text that matches the format.
        QTest::newRow("a complete date that does not read still completes")
            << QStringList{"soon"} << Columns{{Complete, Compact}} << QString() << QString() << "COMPLETED";
        // The record has one cell and the mapping two columns. The second column has no cell to
        // read and is passed over without setting a status.
        QTest::newRow("too short for the complete date")
            << QStringList{"x"} << Columns{{Title, 0}, {Complete, Compact}} << QString() << QString() << QString();
    }

    void todo()
    {
        QFETCH(QStringList, record);
        QFETCH(Columns, columns);
        QFETCH(QString, start);
        QFETCH(QString, completed);
        QFETCH(QString, status);
        const QVKCalendarTodoPtr todo = CsvTaskBuilder::todo(record, columns);
        QCOMPARE(day(todo, kQVKDTStartProperty), start);
        QCOMPARE(day(todo, kQVKCompletedProperty), completed);
        QCOMPARE(todo->objectForKey(kQVKStatusProperty).toString(), status);
        // No column supplies the UID, so the builder has to add one to each to-do, whatever the
        // record holds.
        QVERIFY(!todo->objectForKey(kQVKUIDProperty).toString().isEmpty());
    }

    void texts()
    {
        const QStringList record{"Call Ann", "high", "", "https://x.org", "later title"};
        // The last column is unmapped, so its text must not replace the title from the first cell.
        // Five cells thus give four properties.
        const Columns columns{{Title, 0}, {Priority, 0}, {7, 0}, {Url, 0}, {0, 0}};
        const QVKCalendarTodoPtr todo = CsvTaskBuilder::todo(record, columns);
        QCOMPARE(todo->objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Call Ann"));
        QCOMPARE(todo->objectForKey(kQVKPriorityProperty).toString(), QStringLiteral("high")); // stored as written
        QVERIFY(todo->objectForKey(kQVKPercentCompleteProperty).isValid()); // an empty text is stored too
        QCOMPARE(todo->objectForKey(kQVKPercentCompleteProperty).toString(), QString());
        QCOMPARE(todo->objectForKey(kQVKURLProperty).toString(), QStringLiteral("https://x.org"));
        QCOMPARE(todo->count(), 5); // and the UID

        // One empty cell meets nine columns. The first stores an empty summary, the other eight
        // have no cell and store nothing, which leaves two keys with the UID.
        const QVKCalendarTodoPtr emptyLine = CsvTaskBuilder::todo({""}, CsvTaskBuilder::initialMapping(9));
        QCOMPARE(emptyLine->objectForKey(kQVKSummaryProperty).toString(), QString());
        QVERIFY(emptyLine->objectForKey(kQVKSummaryProperty).isValid());
        QCOMPARE(emptyLine->count(), 2);

        QCOMPARE(CsvTaskBuilder::key(Due), kQVKDueProperty);
        QVERIFY(CsvTaskBuilder::key(1).isEmpty());
        QCOMPARE(CsvTaskBuilder::titleKey(8), QStringLiteral("Url"));
    }
};

CW_TEST_MAIN(TestCsvTaskBuilder)
#include "tst_CsvTaskBuilder.moc"
