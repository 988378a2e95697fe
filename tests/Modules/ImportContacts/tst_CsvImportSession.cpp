/*
 * Exercises the two import sessions, for contacts and for tasks, from parsed text to finished
 * records. A session is loaded first, then columns are given properties and labels or formats, and
 * the user's place moves through the records, each of which can be skipped or, for contacts, given
 * its own country code. The preview follows the current record, while the import goes through all
 * records and leaves out skipped and empty ones. Tests build their own sessions, but the date
 * format set in initTestCase() is shared.
 */
#include "Modules/ImportContacts/CsvContactImportSession.h"
#include "Modules/ImportContacts/CsvTaskImportSession.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"

#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int FirstName = 2, Birthday = 13, OtherDates = 14, Street = 26, Note = 44;

// Three records of three, two and four cells. The differing lengths test the column count, and the
// final line end must not add a fourth record.
CsvText sample()
{
    return CsvTextReader::parse(QStringLiteral("Ann\t1 Main St\t01/02/1990\nBob\t2 Side St\nCid\t3 Low St\t\textra\n"));
}

// Looks at the first address only, which is enough because the caller maps a single street column.
QString countryCodeOf(const QCKPersonPtr &person)
{
    const QCKMultiValue addresses = person->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
    return addresses.valueAtIndex(0).toMap().value(kABAddressCountryCodeKey).toString();
}

} // namespace

class TestCsvImportSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%d/%m/%Y"),
                                                              QStringLiteral("NSShortDateFormatString"));
    }

    void contactsLoad()
    {
        CsvContactImportSession session;
        // Before load() there is no current record: the index is -1 and the preview is null.
        QCOMPARE(session.currentIndex(), -1);
        QVERIFY(!session.previewPerson());
        session.load(sample(), QStringLiteral("fr"));
        QCOMPARE(session.recordCount(), 3);
        // The column count comes from the longest record, Cid's with four cells, and not from the
        // first one.
        QCOMPARE(session.columnCount(), 4);
        // Contact columns start as default values, with no property guessed from the data; compare
        // tasks(), where loading already fills them in.
        QCOMPARE(session.columns(), QList<CsvContactColumn>(4));
        QCOMPARE(session.currentIndex(), 0);
        QCOMPARE(session.currentCountryCode(), QStringLiteral("fr"));
        QCOMPARE(session.cell(0), QStringLiteral("Ann"));
        QCOMPARE(session.cell(3), QString()); // a short record shows nothing
        QVERIFY(session.importedIndexes() == (QList<int>{0, 1, 2}));
    }

    void choosingProperties()
    {
        CsvContactImportSession session;
        session.load(sample(), QStringLiteral("fr"));
        session.choosePropertyForColumn(2, Birthday);
        QCOMPARE(session.columns().at(2).label, QStringLiteral("%d/%m/%Y"));
        session.chooseLabelForColumn(2, QStringLiteral("%m/%d/%Y"));
        // Another date property starts again from the short date format.
        session.choosePropertyForColumn(2, OtherDates);
        // The format %m/%d/%Y chosen for the birthday is dropped, not carried over to the new
        // property.
        QCOMPARE(session.columns().at(2), (CsvContactColumn{OtherDates, QStringLiteral("%d/%m/%Y")}));
        session.choosePropertyForColumn(1, Street);
        QCOMPARE(session.columns().at(1).label, kABHomeLabel);
        session.choosePropertyForColumn(1, Note);
        // A note takes no label, so the Home label left from the street must go.
        QCOMPARE(session.columns().at(1), (CsvContactColumn{Note, QString()}));
        // A column outside the table is ignored and does not enlarge the list.
        session.choosePropertyForColumn(9, FirstName); // no such column
        QCOMPARE(session.columns().size(), 4);
    }

    // The number counts from 1 as the user sees it, the index from 0. The refused rows expect 2
    // because moving() first goes to the third record, and a refused move must stay there.
    void moving_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("index");

        QTest::newRow("last") << 3 << true << 2;
        QTest::newRow("second") << 2 << true << 1;
        QTest::newRow("zero") << 0 << false << 2;
        QTest::newRow("negative") << -1 << false << 2;
        QTest::newRow("above the last") << 4 << false << 2;
    }

    void moving()
    {
        QFETCH(int, number);
        QFETCH(bool, moved);
        QFETCH(int, index);
        CsvContactImportSession session;
        session.load(sample(), QStringLiteral("fr"));
        QVERIFY(session.moveToRecord(3));
        QCOMPARE(session.moveToRecord(number), moved);
        QCOMPARE(session.currentIndex(), index);
    }

    void importingContacts()
    {
        CsvContactImportSession session;
        session.load(sample(), QStringLiteral("fr"));
        session.choosePropertyForColumn(0, FirstName);
        session.choosePropertyForColumn(1, Street);
        session.choosePropertyForColumn(2, Birthday);
        QCOMPARE(session.previewPerson()->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
        QVERIFY(session.previewPerson()->valueForProperty(kABBirthdayProperty).isValid());
        QVERIFY(session.moveToRecord(2));
        // Skipping applies to the current record alone, here Bob.
        session.setCurrentSkipped(true);
        QVERIFY(session.moveToRecord(3));
        // The code is changed for Cid only; Ann keeps the one given to load(), as the two country
        // checks below show.
        session.setCurrentCountryCode(QStringLiteral("de"));
        QVERIFY(!session.moveToRecord(4));

        // The current record plays no part here: three records less the skipped Bob leave Ann and
        // Cid, in file order.
        const QList<QCKPersonPtr> persons = session.importedPersons();
        QCOMPARE(persons.size(), 2);
        QCOMPARE(persons.at(0)->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
        QCOMPARE(countryCodeOf(persons.at(0)), QStringLiteral("fr"));
        QCOMPARE(persons.at(1)->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Cid"));
        QCOMPARE(countryCodeOf(persons.at(1)), QStringLiteral("de"));
        // isSkipped() takes an index from 0, so 1 is the record that moveToRecord() reached as
        // number 2.
        QVERIFY(session.isSkipped(1) && !session.isSkipped(2));
    }

    void defaultCountryCode()
    {
        // A stored setting comes before the locale. Once it is removed, the territory of the
        // default locale is used in lower case, so Belgium gives be.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("ch"), QStringLiteral("DefaultAddressCountryCode"));
        QCOMPARE(CsvContactImportSession::defaultCountryCode(), QStringLiteral("ch"));
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("DefaultAddressCountryCode"));
        // A QLocale built without arguments copies the current default. That default holds for the
        // whole process, so it is put back for the tests that follow.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::Belgium));
        QCOMPARE(CsvContactImportSession::defaultCountryCode(), QStringLiteral("be"));
        QLocale::setDefault(saved);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("endsWithLineEnd");
        // Three kinds of line end, each with and without a final one, make six rows with the same
        // expected records.
        for (const auto &[name, lineEnd] : {std::pair{"LF", "\n"}, std::pair{"CR LF", "\r\n"}, std::pair{"CR", "\r"}}) {
            QTest::addRow("%s", name) << QByteArray(lineEnd) << false;
            QTest::addRow("%s, final line end", name) << QByteArray(lineEnd) << true;
        }
    }

    // The line end at the end of a file ends the last record; an empty line or one of empty
    // cells inside is a record the user sees, but makes no contact or task.
    void lineEnds()
    {
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, endsWithLineEnd);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("records.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // With LF this writes Ann, tab, Lyon, then an empty line, a line holding only a tab, and
        // Cid. The empty line reads as one empty cell and the tab as two, which gives four
        // records.
        file.write("Ann\tLyon" + lineEnd + lineEnd + "\t" + lineEnd + "Cid" + (endsWithLineEnd ? lineEnd : QByteArray()));
        file.close();
        const Expected<CsvText> text = CsvTextReader::readFile(file.fileName(), TextEncoding::UTF8);
        QVERIFY(text.ok());
        QCOMPARE(text.value().rows, (QList<QStringList>{{"Ann", "Lyon"}, {""}, {"", ""}, {"Cid"}}));

        CsvContactImportSession contacts;
        contacts.load(text.value(), QStringLiteral("fr"));
        contacts.choosePropertyForColumn(0, FirstName);
        QCOMPARE(contacts.recordCount(), 4);
        const QList<QCKPersonPtr> persons = contacts.importedPersons();
        // The session counts four records, but the two without any text are left out of the
        // import.
        QCOMPARE(persons.size(), 2);
        QCOMPARE(persons.at(0)->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
        QCOMPARE(persons.at(1)->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Cid"));

        CsvTaskImportSession tasks;
        tasks.load(text.value());
        QCOMPARE(tasks.recordCount(), 4);
        const QList<QVKCalendarTodoPtr> todos = tasks.importedTodos();
        QCOMPARE(todos.size(), 2);
        QCOMPARE(todos.at(0)->objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Ann"));
        QCOMPARE(todos.at(1)->objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Cid"));
    }

    void tasks()
    {
        CsvTaskImportSession session;
        QVERIFY(!session.previewTodo());
        session.load(CsvTextReader::parse(QStringLiteral("Call\t1\t02/03/2008\nWrite\t2\nRead")));
        QCOMPARE(session.columns().size(), 3);
        // Loading alone sets up the third column as the start date, with format 2. That format
        // reads the day first, so 02/03/2008 becomes 2 March in the preview.
        QCOMPARE(session.columns().at(2), (CsvTaskColumn{4, 2}));
        QCOMPARE(session.previewTodo()->objectForKey(kQVKDTStartProperty).toDateTime().date(), QDate(2008, 3, 2));
        session.choosePropertyForColumn(2, 5);
        // Changing from start to due date keeps the chosen format, unlike the contact session,
        // which starts a new date property from the short format.
        QCOMPARE(session.columns().at(2), (CsvTaskColumn{5, 2}));
        session.chooseFormatForColumn(2, 9); // MM/DD/YYYY
        // The same cell read month first now gives 3 February.
        QCOMPARE(session.previewTodo()->objectForKey(kQVKDueProperty).toDateTime().date(), QDate(2008, 2, 3));
        QVERIFY(session.moveToRecord(2));
        // Write is skipped, so Call and Read remain. Read has a single cell and still makes a
        // task.
        session.setCurrentSkipped(true);
        const QList<QVKCalendarTodoPtr> todos = session.importedTodos();
        QCOMPARE(todos.size(), 2);
        QCOMPARE(todos.at(0)->objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Call"));
        QCOMPARE(todos.at(1)->objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Read"));
        // Each task needs an identifier of its own, or two imported tasks could be taken for one.
        QVERIFY(todos.at(0)->objectForKey(kQVKUIDProperty) != todos.at(1)->objectForKey(kQVKUIDProperty));
    }
};

CW_TEST_MAIN(TestCsvImportSession)
#include "tst_CsvImportSession.moc"
