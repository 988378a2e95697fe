/*
 * Checks how one CSV record and its column choices become a person, and the tables of properties,
 * labels and date patterns that those choices come from. Cell and column are paired by position;
 * depending on the property, a cell sets a single value, adds an entry to a list, or becomes part
 * of an address. The preview builder and the import builder are compared where they differ, in the
 * street lines. Values are turned into text by entries(), so whole lists can be compared at once.
 * The short date format in the user defaults is shared by the date tests.
 */
#include "Modules/ImportContacts/CsvDateFormats.h"
#include "Modules/ImportContacts/CsvPersonBuilder.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/UserDefaults.h"

#include "TestMain.h"

// Makes the struct known to Qt's meta-type system, since the data tables below carry lists of it.
Q_DECLARE_METATYPE(CsvContactColumn)
using Columns = QList<CsvContactColumn>;

namespace {

// Positions of the property menu used below.
constexpr int FirstName = 2, LastName = 4, Birthday = 13, OtherDates = 14, Organization = 16, Phone = 22,
              Email = 24, Street = 26, Street2 = 27, Street3 = 28, Zip = 29, City = 30, Country = 32,
              Jabber = 38, Web = 40, Related = 42, Note = 44;

// An unset property comes back as an empty list, which lets dates() compare against no entries
// without a separate check.
QCKMultiValue list(const QCKPersonPtr &person, const QString &property)
{
    return person->valueForProperty(property).value<QCKMultiValue>();
}

// Each entry as "label=value"; an address as "label=part:value,…" in key order.
QStringList entries(const QCKMultiValue &values)
{
    QStringList out;
    for (int i = 0; i < values.count(); ++i) {
        const QVariant value = values.valueAtIndex(i);
        QString text;
        if (value.typeId() == QMetaType::QVariantMap) {
            QStringList parts;
            const QVariantMap map = value.toMap();
            // A QVariantMap is sorted by key, so the parts come out in a fixed order whatever the
            // order of the columns.
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                parts.append(it.key() + QLatin1Char(':') + it.value().toString());
            text = parts.join(QLatin1Char(','));
        } else if (value.typeId() == QMetaType::QDateTime) {
            // Converted to UTC before the day is taken; in local time the day could differ with
            // the zone of the machine.
            text = value.toDateTime().toUTC().date().toString(Qt::ISODate);
        } else {
            text = value.toString();
        }
        out.append(values.labelAtIndex(i) + QLatin1Char('=') + text);
    }
    return out;
}

} // namespace

class TestCsvPersonBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Uses dots, unlike the patterns written out in the date rows, so a value that came from
        // this setting can be recognised.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%d.%m.%Y"),
                                                              QStringLiteral("NSShortDateFormatString"));
    }

    // The imported column chooses the builder: false for the preview, true for the import. Each
    // address is expected as one text in the form that entries() gives.
    void addresses_data()
    {
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QStringList>("addresses");

        const QString home = kABHomeLabel, work = kABWorkLabel;
        // The second Home street cannot go into an address that already has a street, so it opens
        // another. The city then goes to the first Home address that has none. Both get the
        // country code.
        QTest::newRow("two Home streets, the city goes to the first")
            << QStringList{"1 Main St", "2 Side St", "Lyon"}
            << Columns{{Street, home}, {Street, home}, {City, home}} << false
            << QStringList{home + "=City:Lyon,CountryCode:fr,Street:1 Main St", home + "=CountryCode:fr,Street:2 Side St"};
        // The city is labelled Work, so it joins the second address although the first also lacks
        // a city.
        QTest::newRow("labels keep addresses apart")
            << QStringList{"Home St", "Work St", "W City"} << Columns{{Street, home}, {Street, work}, {City, work}}
            << false << QStringList{home + "=CountryCode:fr,Street:Home St", work + "=City:W City,CountryCode:fr,Street:Work St"};
        // Compare with the next row, which has the same record and columns: the preview keeps the
        // three lines under separate keys, while the import joins them with commas into the
        // street.
        QTest::newRow("street lines apart in the preview")
            << QStringList{"1 Main St", "Bldg B", "PO Box 9"} << Columns{{Street, home}, {Street2, home}, {Street3, home}}
            << false << QStringList{home + "=CountryCode:fr,Extension:Bldg B,PostalBox:PO Box 9,Street:1 Main St"};
        QTest::newRow("street lines joined on import")
            << QStringList{"1 Main St", "Bldg B", "PO Box 9"} << Columns{{Street, home}, {Street2, home}, {Street3, home}}
            << true << QStringList{home + "=CountryCode:fr,Street:1 Main St, Bldg B, PO Box 9"};
        // With no first or second line to join, the third stands alone as the street, without a
        // leading comma.
        QTest::newRow("street 3 alone becomes the street")
            << QStringList{"PO Box 9", "75001"} << Columns{{Street3, home}, {Zip, home}} << true
            << QStringList{home + "=CountryCode:fr,Street:PO Box 9,ZIP:75001"};
        // The name does not affect the code: Deutschland stays beside fr, the code passed by the
        // caller.
        QTest::newRow("a country name is kept as written")
            << QStringList{"Deutschland"} << Columns{{Country, work}} << true
            << QStringList{work + "=Country:Deutschland,CountryCode:fr"};
    }

    void addresses()
    {
        QFETCH(QStringList, record);
        QFETCH(Columns, columns);
        QFETCH(bool, imported);
        QFETCH(QStringList, addresses);
        const QCKPersonPtr person = imported ? CsvPersonBuilder::importedPerson(record, columns, QStringLiteral("fr"))
                                             : CsvPersonBuilder::person(record, columns, QStringLiteral("fr"));
        // The street 2 and 3 keys are constants of the kit, so they are replaced by the short
        // names used in the table before comparing.
        QStringList found = entries(list(person, kABAddressProperty));
        // The kit's own keys for street 2 and 3, named as the rows above do.
        for (QString &entry : found)
            entry.replace(kQCKAddressExtensionKey + ':', "Extension:").replace(kQCKAddressPostalBoxKey + ':', "PostalBox:");
        QCOMPARE(found, addresses);
    }

    void listsAndTexts()
    {
        // Thirteen cells for thirteen columns, paired by position; adding a cell in the middle
        // means adding a column at the same place.
        const QStringList record{"Ann", "Lee", "Initech", "555-1", "555-2", "ann@x.org", "ann@j", "https://x.org",
                                 "Bob", "first note", "second note", "", "ignored"};
        const Columns columns{{FirstName, {}}, {LastName, {}}, {Organization, {}}, {Phone, kABPhoneMobileLabel},
                              {Phone, kABWorkLabel}, {Email, kABWorkLabel}, {Jabber, kABHomeLabel},
                              {Web, kABWorkLabel}, {Related, kABFatherLabel}, {Note, {}}, {Note, {}},
                              {FirstName, {}}, {CsvContactMapping::DoNotImport, {}}};
        const QCKPersonPtr person = CsvPersonBuilder::importedPerson(record, columns, QStringLiteral("us"));
        QCOMPARE(person->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann")); // the empty cell sets nothing
        QCOMPARE(person->valueForProperty(kABLastNameProperty).toString(), QStringLiteral("Lee"));
        QCOMPARE(person->valueForProperty(kABOrganizationProperty).toString(), QStringLiteral("Initech"));
        // A second column for a single-valued property replaces the first, so only the last note
        // is left.
        QCOMPARE(person->valueForProperty(kABNoteProperty).toString(), QStringLiteral("second note"));
        // Phone is a list, so two columns give two entries in column order, each with the label of
        // its own column.
        QCOMPARE(entries(list(person, kABPhoneProperty)),
                 (QStringList{kABPhoneMobileLabel + "=555-1", kABWorkLabel + "=555-2"}));
        QCOMPARE(entries(list(person, kABEmailProperty)), QStringList{kABWorkLabel + "=ann@x.org"});
        QCOMPARE(entries(list(person, kABJabberInstantProperty)), QStringList{kABHomeLabel + "=ann@j"});
        QCOMPARE(entries(list(person, kABURLsProperty)), QStringList{kABWorkLabel + "=https://x.org"});
        // The web column fills the list of URLs and leaves the separate home page property unset.
        QVERIFY(!person->valueForProperty(kABHomePageProperty).isValid());
        QCOMPARE(entries(list(person, kABRelatedNamesProperty)), QStringList{kABFatherLabel + "=Bob"});
        // The builder only makes the person; it does not put it into an address book.
        QVERIFY(!person->addressBook());
    }

    void shortAndEmptyRecords()
    {
        const Columns columns{{FirstName, {}}, {Street, kABHomeLabel}, {Note, {}}};
        // One cell for three columns: the missing cells count as empty. No address results either,
        // so the country code alone does not create one.
        const QCKPersonPtr shortOne = CsvPersonBuilder::importedPerson({"Ann"}, columns, QStringLiteral("us"));
        QCOMPARE(shortOne->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
        QVERIFY(!shortOne->valueForProperty(kABAddressProperty).isValid());
        const QCKPersonPtr empty = CsvPersonBuilder::importedPerson({""}, columns, QStringLiteral("us"));
        // An empty record still gives a person, though one without text. Leaving such records out
        // is done by the import session and not here.
        QVERIFY(empty);
        QVERIFY(empty->flatStringRepresentation().trimmed().isEmpty());
    }

    // An empty birthday text means that the property must not be set at all.
    void dates_data()
    {
        QTest::addColumn<QStringList>("record");
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QStringList>("otherDates");

        QTest::newRow("day first") << QStringList{"31/12/2007"} << Columns{{Birthday, "%d/%m/%Y"}}
                                   << "2007-12-31" << QStringList();
        // Two-digit years up to 68 belong to the 2000s and those from 69 to the 1900s, so 68 gives
        // 2068 here and 69 gives 1969 in the next row.
        QTest::newRow("month first, short year")
            << QStringList{"12-31-68"} << Columns{{Birthday, "%m-%d-%y"}} << "2068-12-31" << QStringList();
        // With no separators the pattern takes two digits for each part: 01, 02, 69 is 1 February
        // 1969.
        QTest::newRow("short year 69 is 1969")
            << QStringList{"010269"} << Columns{{Birthday, "%d%m%y"}} << "1969-02-01" << QStringList();
        QTest::newRow("the user's short format")
            << QStringList{"05.04.2006"} << Columns{{Birthday, CsvDateFormats::shortDateFormat()}} << "2006-04-05"
            << QStringList();
        QTest::newRow("not matching sets nothing")
            << QStringList{"2007/12/31"} << Columns{{Birthday, "%d/%m/%Y"}} << QString() << QStringList();
        // The second column replaces 1 February 1990 with 3 April 1991. The third does not match
        // its pattern and leaves that value alone instead of clearing it.
        QTest::newRow("the later birthday that reads")
            << QStringList{"01/02/1990", "03/04/1991", "junk"}
            << Columns{{Birthday, "%d/%m/%Y"}, {Birthday, "%d/%m/%Y"}, {Birthday, "%d/%m/%Y"}} << "1991-04-03"
            << QStringList();
        // Other dates are a list, but unlike phones a second column replaces the first. The
        // column's label slot holds the date pattern, so the entry gets the fixed anniversary
        // label.
        QTest::newRow("other dates keep only the later column")
            << QStringList{"20000101", "20010202"} << Columns{{OtherDates, "%Y%m%d"}, {OtherDates, "%Y%m%d"}}
            << QString() << QStringList{kABAnniversaryLabel + "=2001-02-02"};
    }

    void dates()
    {
        QFETCH(QStringList, record);
        QFETCH(Columns, columns);
        QFETCH(QString, birthday);
        QFETCH(QStringList, otherDates);
        const QCKPersonPtr person = CsvPersonBuilder::importedPerson(record, columns, QStringLiteral("us"));
        const QVariant born = person->valueForProperty(kABBirthdayProperty);
        QCOMPARE(born.isValid() ? born.toDateTime().toUTC().date().toString(Qt::ISODate) : QString(), birthday);
        // Days are kept as noon UTC, the same day in every time zone.
        if (born.isValid())
            QCOMPARE(born.toDateTime().toUTC().time(), QTime(12, 0));
        QCOMPARE(entries(list(person, kABOtherDatesProperty)), otherDates);
    }

    void mapping()
    {
        // The 45 entries sit at positions 0 to 44, so position 45, checked below, is the first one
        // outside and answers with the kind None.
        QCOMPARE(CsvContactMapping::properties().size(), 45);
        QCOMPARE(CsvContactMapping::property(Web).key, kABURLsProperty);
        QCOMPARE(CsvContactMapping::property(Street2).key, kQCKAddressExtensionKey);
        QCOMPARE(CsvContactMapping::property(43).kind, CsvContactMapping::Kind::Separator);
        QCOMPARE(CsvContactMapping::property(45).kind, CsvContactMapping::Kind::None);
        // The label or pattern a choice starts with.
        QCOMPARE(CsvContactMapping::initialLabel(Birthday), QStringLiteral("%d.%m.%Y"));
        QCOMPARE(CsvContactMapping::initialLabel(OtherDates), QStringLiteral("%d.%m.%Y"));
        QCOMPARE(CsvContactMapping::initialLabel(Related), kABFatherLabel);
        for (int position : {Phone, Email, Street, Country, Jabber, Web})
            QCOMPARE(CsvContactMapping::initialLabel(position), kABHomeLabel);
        for (int position : {0, FirstName, Organization, Note})
            QVERIFY(CsvContactMapping::initialLabel(position).isEmpty());
        // The labels each row offers.
        QCOMPARE(CsvContactMapping::labels(Phone).size(), 10);
        QCOMPARE(CsvContactMapping::labels(Web), (QStringList{kABHomeLabel, kABWorkLabel}));
        QCOMPARE(CsvContactMapping::labels(Zip), (QStringList{kABHomeLabel, kABWorkLabel, kABOtherLabel}));
        QCOMPARE(CsvContactMapping::labels(Related).first(), kABFatherLabel);
        // Dates offer no labels although they have an initial one, because their choices are the
        // patterns from CsvDateFormats.
        QVERIFY(CsvContactMapping::labels(Birthday).isEmpty());
        QVERIFY(CsvContactMapping::labels(Note).isEmpty());
        QCOMPARE(CsvContactMapping::title(0), QStringLiteral("Do not import"));
        QVERIFY(CsvContactMapping::title(Street2).endsWith(QStringLiteral(" 2)")));
    }

    void dateTitles()
    {
        const QList<CsvDateFormats::Item> items = CsvDateFormats::items();
        QCOMPARE(items.size(), 16);
        QVERIFY(items.at(CsvDateFormats::DoNotFormat).pattern.isEmpty());
        QCOMPARE(items.at(CsvDateFormats::Default).pattern, QStringLiteral("%d.%m.%Y"));
        // Starts at Default because DoNotFormat has an empty pattern, for which no title is found.
        // The title is looked up by pattern alone, so two items with the same pattern would need
        // the same title.
        for (int i = CsvDateFormats::Default; i < items.size(); ++i)
            QCOMPARE(CsvDateFormats::titleForPattern(items.at(i).pattern), items.at(i).title);
        QVERIFY(CsvDateFormats::titleForPattern(QString()).isEmpty());
        // The fallback while the user has no short date format.
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("NSShortDateFormatString"));
        QCOMPARE(CsvDateFormats::shortDateFormat(), QStringLiteral("%Y-%m-%d"));
        // Put back because initTestCase() sets the format only once, and the other date checks
        // depend on it.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%d.%m.%Y"),
                                                              QStringLiteral("NSShortDateFormatString"));
    }
};

CW_TEST_MAIN(TestCsvPersonBuilder)
#include "tst_CsvPersonBuilder.moc"
