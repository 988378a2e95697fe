/*
 * Checks the texts by which a person is shown, searched and sorted, and the export of persons as
 * separated text. The table-driven checks fill their rows in a `_data` function and run one slot
 * on each row; the others build a few persons in place. Persons with names come mostly from the
 * `person` helper, and the sort checks go through `sorted`, which turns an order into a list of
 * strings that can be compared. Two process-wide settings are changed on the way, the order of
 * first and last name and the default locale, so `cleanup` puts both back.
 */
#include "ContactFixtures.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>

// What the program shows and sorts persons by: display names, printed addresses, labels, the
// search text, the sort functions and the separated-text export.
class TestQCKPersonNames : public QObject
{
    Q_OBJECT

private:
    // An empty middle name or organization is not set at all, and the default -1 leaves the flags
    // unset too. First and last name go to `personNamed` as they are, null or not.
    static QCKPersonPtr person(const QString &first, const QString &middle, const QString &last, const QString &organization,
                               qint64 flags = -1)
    {
        const QCKPersonPtr p = personNamed(first, last);
        if (!middle.isEmpty())
            p->setValueForProperty(middle, kABMiddleNameProperty);
        if (!organization.isEmpty())
            p->setValueForProperty(organization, kABOrganizationProperty);
        // Zero passes this test and is stored, so a row can have flags of 0 as well as no flags.
        if (flags >= 0)
            p->setValueForProperty(flags, kABPersonFlags);
        return p;
    }

    // The persons sorted ascending by `compare`, as their values of `property`.
    static QStringList sorted(QList<QCKPersonPtr> people, const std::function<int(const QCKPerson &, const QCKPerson &)> &compare,
                              const std::function<QString(const QCKPerson &)> &show)
    {
        // A negative result means "before". The sort is stable, so persons that `compare` calls
        // equal keep their input order, which lets a missing tie-break show. `people` is a copy
        // made by the parameter, so the caller's list keeps its order.
        std::stable_sort(people.begin(), people.end(), [&](const QCKPersonPtr &a, const QCKPersonPtr &b) { return compare(*a, *b) < 0; });
        QStringList shown;
        for (const QCKPersonPtr &p : people)
            shown.append(show(*p));
        return shown;
    }

private slots:
    // Qt Test runs this after each row of a table as well as after each slot, also when a check
    // failed, so one row's name order or locale can't leak into the next.
    void cleanup()
    {
        // First name first is what checks that don't set it themselves count on, such as the first
        // half of `compareByFullName`.
        QCKPerson::fullNameWithFirstAndLast(true);
        QLocale::setDefault(QLocale::c());
    }

    void displayNames_data()
    {
        QTest::addColumn<QCKPersonPtr>("person");
        QTest::addColumn<bool>("firstNameFirst");
        QTest::addColumn<QStringList>("expected"); // displayName, displayFullName, org with full name, full name with org
        // Keeps each case on one line. The list must hold its four texts in the order given above,
        // because the slot compares the two lists as wholes.
        const auto row = [](const char *name, const QCKPersonPtr &p, bool firstFirst, const QStringList &expected) {
            QTest::newRow(name) << p << firstFirst << expected;
        };
        row("all three names", person("Ann", "Marie", "Lee", QString()), true, {"Ann Marie Lee", "Ann Marie Lee", "Ann Marie Lee", "Ann Marie Lee"});
        // The whole order is turned round, not just the last name moved: the middle name stays
        // between the two.
        row("last name first", person("Ann", "Marie", "Lee", QString()), false, {"Lee Marie Ann", "Lee Marie Ann", "Lee Marie Ann", "Lee Marie Ann"});
        row("only a last name", person(QString(), QString(), "Lee", QString()), true, {"Lee", "Lee", "Lee", "Lee"});
        row("only a first name, last first", person("Ann", QString(), QString(), QString()), false, {"Ann", "Ann", "Ann", "Ann"});
        // With the flags at 0 the organization stays out of the display name. It shows only in the
        // two combined texts, which put the second part in brackets.
        row("person of a company", person("Ann", QString(), "Lee", "Initech", 0), true,
            {"Ann Lee", "Ann Lee", "Initech (Ann Lee)", "Ann Lee (Initech)"});
        // The company flag changes `displayName` alone: it becomes the organization, while the
        // full name is still the person's own.
        row("company", person("Ann", QString(), "Lee", "Initech", kABShowAsCompany), true,
            {"Initech", "Ann Lee", "Initech (Ann Lee)", "Ann Lee (Initech)"});
        // With no name to put in brackets, the combined texts are the bare organization, without
        // an empty "()".
        row("company without people", person(QString(), QString(), QString(), "Initech", kABShowAsCompany), true,
            {"Initech", "", "Initech", "Initech"});
        // 0x21 and the 0x20 of the next row differ in the lowest bit only, and that bit turns the
        // display name from "Ann Lee" into "Initech". Comparing the flags as a whole number with
        // the company value would fail here.
        row("company bits beside other flags", person("Ann", QString(), "Lee", "Initech", 0x21), true,
            {"Initech", "Ann Lee", "Initech (Ann Lee)", "Ann Lee (Initech)"});
        row("other flags only", person("Ann", QString(), "Lee", "Initech", 0x20), true,
            {"Ann Lee", "Ann Lee", "Initech (Ann Lee)", "Ann Lee (Initech)"});
        // The flag decides even when there is no organization: `displayName` is then empty and
        // does not fall back to the person's name, which the other three texts still give.
        row("company without a name", person("Ann", QString(), "Lee", QString(), kABShowAsCompany), true, {"", "Ann Lee", "Ann Lee", "Ann Lee"});
        row("nothing", person(QString(), QString(), QString(), QString()), true, {"", "", "", ""});
    }

    void displayNames()
    {
        QFETCH(QCKPersonPtr, person);
        QFETCH(bool, firstNameFirst);
        QFETCH(QStringList, expected);
        // Must come before the names are asked for, as the setting is static and not part of the
        // person.
        QCKPerson::fullNameWithFirstAndLast(firstNameFirst);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE((QStringList{person->displayName(), person->displayFullName(), person->displayOrgNameWithFullName(),
                              person->displayFullNameWithOrgName()}),
                 expected);
        // A person without an organization gives an invalid QVariant here, whose text is empty, so
        // the rows without one expect an empty string.
        QCOMPARE(person->displayOrganizationName(), person->valueForProperty(kABOrganizationProperty).toString());
        // Only emptiness is compared, since the two texts may differ in the order of the names. It
        // guards against one of them finding a name where the other finds none.
        QVERIFY(person->displayFullName().isEmpty() == person->displayFullNameStartingWithName().isEmpty());
    }

    void prettyPrintedAddress_data()
    {
        QTest::addColumn<QVariantMap>("address");
        QTest::addColumn<QString>("expected");
        // The code "fr" puts the ZIP code before the city on one line. The line break inside the
        // street is kept, and the country's name comes last.
        QTest::newRow("France") << QVariantMap{{kABAddressStreetKey, "12 rue de la Paix\nBâtiment B"}, {kABAddressZIPKey, "75002"},
                                               {kABAddressCityKey, "Paris"}, {kABAddressCountryKey, "France"},
                                               {kABAddressCountryCodeKey, "fr"}}
                                << QStringLiteral("12 rue de la Paix\nBâtiment B\n75002 Paris\nFrance");
        // The code "US" gives "city, state ZIP" on one line, with the address extension on its own
        // line below the street. No country name is in the map, and none is made up from the code.
        QTest::newRow("United States") << QVariantMap{{kABAddressStreetKey, "1 Infinite Loop"}, {kQCKAddressExtensionKey, "Building 4"},
                                                      {kABAddressCityKey, "Cupertino"}, {kABAddressStateKey, "CA"},
                                                      {kABAddressZIPKey, "95014"}, {kABAddressCountryCodeKey, "US"}}
                                       << QStringLiteral("1 Infinite Loop\nBuilding 4\nCupertino, CA 95014");
        // Without a country code the state gets a line of its own below the city, and the postal
        // box stands where a street would.
        QTest::newRow("state without code, elsewhere")
            << QVariantMap{{kQCKAddressPostalBoxKey, "BP 12"}, {kABAddressCityKey, "Lyon"}, {kABAddressStateKey, "Rhône"}}
            << QStringLiteral("BP 12\nLyon\nRhône");
        // With state and ZIP code missing, neither the comma nor a trailing space may be left
        // behind the city.
        QTest::newRow("city alone, United States") << QVariantMap{{kABAddressCityKey, "Boston"}, {kABAddressCountryCodeKey, "us"}}
                                                   << QStringLiteral("Boston");
        // The code picks the layout but is never printed itself, so an address with nothing else
        // gives an empty text and not "fr".
        QTest::newRow("nothing but the code") << QVariantMap{{kABAddressCountryCodeKey, "fr"}} << QString();
    }

    void prettyPrintedAddress()
    {
        QFETCH(QVariantMap, address);
        QFETCH(QString, expected);
        QCOMPARE(QCKPerson::prettyPrintFormattedAddress(address), expected);
    }

    void localizedPropertyOrLabel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("property") << kABJobTitleProperty << QStringLiteral("Job Title");
        QTest::newRow("kit property") << kQCKHomepageWorkProperty << QStringLiteral("Work Home Page");
        QTest::newRow("label") << kQCKPhoneMobileWorkLabel << QStringLiteral("mobile (work)");
        // The wrapper `_$!<` and `>!$_` is taken off and the word inside is looked up, which gives
        // the lower-case "spouse" for "Spouse".
        QTest::newRow("label written by other programs") << QStringLiteral("_$!<Spouse>!$_") << QStringLiteral("spouse");
        QTest::newRow("address key") << kQCKAddressPostalBoxKey << QStringLiteral("PO Box");
        // A key that is not known comes back unchanged, so labels typed by the user show as they
        // were typed.
        QTest::newRow("custom label") << QStringLiteral("Chess Club") << QStringLiteral("Chess Club");
        // An unknown word in the wrapper loses the wrapper only: "Mentor" keeps its capital, where
        // the known "Spouse" above becomes "spouse".
        QTest::newRow("custom label in the other form") << QStringLiteral("_$!<Mentor>!$_") << QStringLiteral("Mentor");
    }

    void localizedPropertyOrLabel()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(QCKLocalizedPropertyOrLabel(key), expected);
    }

    // The search text must reach into lists and into the parts of an address, but leave out data
    // the user never typed: the kept vCard extras and the picture.
    void flatTextHoldsListsAndAddressParts()
    {
        const QCKPersonPtr p = person("Ann", QString(), "Lee", "Initech");
        p->setValueForProperty(multiValue({{kABWorkLabel, QVariantMap{{kABAddressCityKey, "Lyon"}, {kABAddressZIPKey, "69001"}}}}),
                               kABAddressProperty);
        p->setValueForProperty(multiValue({{kABHomeLabel, "annlee"}}), kABAIMInstantProperty);
        // The marker stands in both the label and the value, so finding no "IRMC" below shows that
        // neither of them got in.
        p->setValueForProperty(multiValue({{QStringLiteral("X-IRMC-LUID"), "X-IRMC-LUID:000200000042"}}), kQCKVCardExtrasProperty);
        p->setImageData("\x89PNG picture");
        const QString flat = p->flatStringRepresentation();
        for (const char *part : {"Ann", "Lee", "Initech", "Lyon", "69001", "annlee"})
            QVERIFY2(flat.contains(QLatin1String(part)), qPrintable(flat));
        QVERIFY(!flat.contains(QLatin1String("IRMC")));
        QVERIFY(!flat.contains(QLatin1String("PNG")));
    }

    // Sorting by a property: by the user's language and without regard to case, absent and
    // empty values last, equal values by unique id whichever way round they are compared.
    void compareByProperty()
    {
        // The expected order holds for French rules, so the locale is set before the first
        // comparison; `cleanup` puts the C locale back.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QList<QCKPersonPtr> people;
        // "" gives an empty last name and nullptr a null one, and both must end up last. The
        // element type is spelled out because the compiler can't deduce one from string literals
        // mixed with nullptr.
        for (const char *last : std::initializer_list<const char *>{"zoé", "Émile", "", nullptr, "emile", "Adam", "éa", "Eve"})
            people.append(personNamed(QStringLiteral("x"), last ? QString::fromUtf8(last) : QString()));
        const auto byLast = [](const QCKPerson &a, const QCKPerson &b) { return QCKPersonCompareABProperty(a, b, kABLastNameProperty); };
        const auto last = [](const QCKPerson &p) { return p.valueForProperty(kABLastNameProperty).toString(); };
        QStringList order = sorted(people, byLast, last);
        // "éa" comes second because é sorts as an e and its "a" goes before the "m" of "emile". By
        // code point it would follow "zoé".
        QCOMPARE(order.mid(0, 2), (QStringList{"Adam", "éa"}));
        // These two differ only in accent and case, and their order between each other is not
        // fixed by this check, so places 2 and 3 are compared as a set.
        QCOMPARE(QSet<QString>(order.begin() + 2, order.begin() + 4), (QSet<QString>{"Émile", "emile"}));
        QCOMPARE(order.mid(4), (QStringList{"Eve", "zoé", "", ""}));
        // One order whatever the order of the input.
        std::reverse(people.begin(), people.end());
        // The sort being stable, a comparison that returned 0 for "Émile" and "emile" would let
        // them swap places with the reversed input.
        QCOMPARE(sorted(people, byLast, last), order);
        // Tries each pair both ways round. Two different persons must never compare as 0, and
        // swapping them must flip the sign; std::stable_sort needs such a consistent order for a
        // defined result.
        for (const QCKPersonPtr &a : std::as_const(people)) {
            QCOMPARE(byLast(*a, *a), 0);
            for (const QCKPersonPtr &b : std::as_const(people)) {
                if (a != b) {
                    QVERIFY(byLast(*a, *b) != 0);
                    QCOMPARE(byLast(*a, *b) < 0, byLast(*b, *a) > 0);
                }
            }
        }
    }

    void compareByKindOfValue()
    {
        // An invalid value leaves the property unset, which gives the "absent" case for the flags
        // below.
        const auto withValue = [](const QString &property, const QVariant &value) {
            const QCKPersonPtr p = QCKPerson::create();
            if (value.isValid())
                p->setValueForProperty(value, property);
            return p;
        };
        // Lists by their primary entry.
        QCKMultiValue second = multiValue({{kABWorkLabel, "a@example.com"}, {kABHomeLabel, "z@example.com"}}).value<QCKMultiValue>();
        second.setPrimaryIdentifier(second.identifierAtIndex(1));
        // The third person has a list with no entries. It has no primary value to sort by, so it
        // goes last like an absent one.
        const QList<QCKPersonPtr> mails = {withValue(kABEmailProperty, QVariant::fromValue(second)),
                                           withValue(kABEmailProperty, multiValue({{kABWorkLabel, "m@example.com"}})),
                                           withValue(kABEmailProperty, QVariant::fromValue(QCKMultiValue()))};
        const auto primary = [](const QCKPerson &p) { return p.valueForProperty(kABEmailProperty).value<QCKMultiValue>().primaryValue().toString(); };
        QCOMPARE(sorted(mails, [](const QCKPerson &a, const QCKPerson &b) { return QCKPersonCompareABProperty(a, b, kABEmailProperty); }, primary),
                 (QStringList{"m@example.com", "z@example.com", ""}));
        // Numbers as numbers, dates as dates.
        const QList<QCKPersonPtr> flags = {withValue(kABPersonFlags, 10), withValue(kABPersonFlags, 9), withValue(kABPersonFlags, QVariant())};
        QCOMPARE(sorted(flags, [](const QCKPerson &a, const QCKPerson &b) { return QCKPersonCompareABProperty(a, b, kABPersonFlags); },
                        [](const QCKPerson &p) { return p.valueForProperty(kABPersonFlags).toString(); }),
                 (QStringList{"9", "10", ""}));
        const QDateTime noon(QDate(1980, 5, 1), QTime(12, 0), QTimeZone::utc());
        // The second date is in 1950, before the Unix epoch, so its time in milliseconds is
        // negative and must still sort first.
        const QList<QCKPersonPtr> birthdays = {withValue(kABBirthdayProperty, noon), withValue(kABBirthdayProperty, noon.addYears(-30))};
        QCOMPARE(sorted(birthdays, [](const QCKPerson &a, const QCKPerson &b) { return QCKPersonCompareABProperty(a, b, kABBirthdayProperty); },
                        [](const QCKPerson &p) { return QString::number(p.valueForProperty(kABBirthdayProperty).toDateTime().date().year()); }),
                 (QStringList{"1950", "1980"}));
    }

    void compareByFullName()
    {
        // The person with only an organization has no full name. It shows as "" and goes last
        // under both name orders.
        const QList<QCKPersonPtr> people = {person("ann", QString(), "Zed", QString()), person(QString(), QString(), QString(), "Initech", 1),
                                            person("Ann", QString(), "Lee", QString()), person("Bob", QString(), "Able", QString())};
        const auto full = [](const QCKPerson &p) { return p.displayFullName(); };
        // Case is disregarded: by character code "ann Zed" would come after "Bob Able".
        QCOMPARE(sorted(people, QCKPersonCompareFullName, full), (QStringList{"Ann Lee", "ann Zed", "Bob Able", ""}));
        QCKPerson::fullNameWithFirstAndLast(false);
        // The comparison follows the current name order, so the same persons now sort by last
        // name, with "Able Bob" moving from third to first.
        QCOMPARE(sorted(people, QCKPersonCompareFullName, full), (QStringList{"Able Bob", "Lee Ann", "Zed ann", ""}));
    }

    // Fields that hold the separator, a quote or a line break are quoted: a row never splits.
    void separatedTextExport()
    {
        // Puts quotes in the last name and a comma in the organization: the quotes must be escaped
        // with any separator, the comma only when it is the separator.
        const QCKPersonPtr ann = person("Ann", QString(), "Lee \"the\" Lion", "Initech, Inc.");
        ann->setValueForProperty(QStringLiteral("first line\nsecond\tline"), kABNoteProperty);
        ann->setValueForProperty(multiValue({{kABWorkLabel, "a@example.com"}, {kABHomeLabel, "ann@example.org"}}), kABEmailProperty);
        ann->setValueForProperty(multiValue({{kABWorkLabel, QVariantMap{{kABAddressStreetKey, "1 Main St"}, {kABAddressCityKey, "Lyon"}}}}),
                                 kABAddressProperty);
        ann->setValueForProperty(QDateTime(QDate(1970, 5, 12), QTime(12, 0), QTimeZone::utc()), kABBirthdayProperty);
        const QCKPersonPtr bob = person("Bob", QString(), "Ray", QString());
        const QStringList keys = {kABFirstNameProperty, kABLastNameProperty, kABOrganizationProperty, kABEmailProperty,
                                  kABAddressProperty, kABBirthdayProperty, kABNoteProperty};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("contacts.tsv"));
        // The keys decide both the columns and their order, and the header holds their display
        // names, "First" for the first name and so on.
        QVERIFY(QCKPerson::csvExportContactsWithTemplateWithSeparatorToFile({ann, bob}, keys, QStringLiteral("\t"), path));
        // A quote inside a quoted field is doubled, entries of a list are joined by a line feed,
        // and address parts by a comma and a space. "Initech, Inc." needs no quotes here, as the
        // separator is a tab. Bob's missing fields still get their six tabs, so his row has seven
        // columns like the header.
        QCOMPARE(QString::fromUtf8(TestFiles::read(path)),
                 QStringLiteral("First\tLast\tCompany\tEmail\tAddress\tBirthday\tNote\r\n"
                                "Ann\t\"Lee \"\"the\"\" Lion\"\tInitech, Inc.\t\"a@example.com\nann@example.org\"\t1 Main St, Lyon\t1970-05-12\t"
                                "\"first line\nsecond\tline\"\r\n"
                                "Bob\tRay\t\t\t\t\t\r\n"));
        // The same organization is quoted now that the comma separates fields. The path is used
        // again, and the comparison of the whole file shows that the export replaces the content
        // rather than adding to it.
        QVERIFY(QCKPerson::csvExportContactsWithTemplateWithSeparatorToFile({ann}, {kABOrganizationProperty}, QStringLiteral(","), path));
        QCOMPARE(TestFiles::read(path), QByteArray("Company\r\n\"Initech, Inc.\"\r\n"));
        LogCapture log;
        // The target is a folder, which can't be opened as a file for writing. The export must
        // report that by returning false and by exactly one line in the log.
        QVERIFY(!QCKPerson::csvExportContactsWithTemplateWithSeparatorToFile({ann}, keys, QStringLiteral("\t"), dir.path()));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QLatin1String("QCKPerson: csvExportContacts: ")));
    }
};

// The include below is needed because a class with Q_OBJECT is declared in this source file;
// without its generated code the test would not link.
CW_TEST_MAIN(TestQCKPersonNames)
#include "tst_QCKPersonNames.moc"
