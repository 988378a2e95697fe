/*
 * Runs property and conjunction searches against an address book and checks which persons come
 * back and in what order. One fixture book is filled once before the tests; they only read it,
 * because the expected name lists depend on its exact contents and insertion order. Most searches
 * go through one helper that builds an element and another that runs it and turns the resulting
 * persons into short names. The table-driven test also asks each element about each person
 * directly, so the book's search and the single-record match must agree. The large-book test fills
 * a separate store, leaving the fixture unchanged.
 */
#include "ContactFixtures.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "TestMain.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

using C = QCKSearchComparison;

// Four persons: John Smith of Acme; jane smith-jones, a company; Hélène with an empty last name;
// and Nobody, who has only a note.
class TestQCKSearchElement : public QObject
{
    Q_OBJECT

private:
    // Declared before the book so that it is destroyed after it: members go in reverse order, and
    // the directory is removed only once the book using a file in it is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<QCKAddressBook> m_book;
    // Maps the short names used in expected lists to the fixture persons. It is also read
    // backwards, from person to name, so each person must appear under one key only.
    QMap<QString, QCKPersonPtr> m_persons;

    // Fixed in UTC so that the stored date and the searched date are the same instant whatever the
    // time zone of the machine. The rows that test the bound rely on this equality.
    static QDateTime birthday() { return QDateTime(QDate(1970, 5, 12), QTime(12, 0), QTimeZone::utc()); }

    // Returns names in the order the book gives the persons, so comparing the result also checks
    // the order. The reverse lookup compares pointers: the book has to return the very objects
    // that were added, and a person missing from the map would show up as an empty name.
    QStringList matches(const QCKSearchElementPtr &element) const
    {
        QStringList names;
        for (const QCKPersonPtr &person : m_book->recordsMatchingSearchElement(element))
            names.append(m_persons.key(person));
        return names;
    }

    // Puts the value and comparison first so that label and key can be left out; the factory it
    // calls takes label and key before the value. A null label or key puts no restriction on the
    // entries searched.
    static QCKSearchElementPtr element(const QString &property, const QVariant &value, C comparison, const QString &label = QString(),
                                       const QString &key = QString())
    {
        return QCKPerson::searchElementForProperty(property, label, key, value, comparison);
    }

private slots:
    void initTestCase()
    {
        m_book = std::make_unique<QCKAddressBook>(m_dir.filePath(QStringLiteral("search.sqlite")));
        const QCKPersonPtr john = personNamed(QStringLiteral("John"), QStringLiteral("Smith"));
        john->setValueForProperty(QStringLiteral("Acme"), kABOrganizationProperty);
        // Zero is stored explicitly, so the integer rows can tell a flag of 0 from no flag at all:
        // searching for 0 finds John but neither Hélène nor Nobody.
        john->setValueForProperty(0, kABPersonFlags);
        john->setValueForProperty(birthday(), kABBirthdayProperty);
        john->setValueForProperty(multiValue({{kABWorkLabel, QStringLiteral("john@acme.com")}, {kABHomeLabel, QStringLiteral("js@home.org")}}),
                                  kABEmailProperty);
        john->setValueForProperty(
            multiValue({{kABWorkLabel, QVariantMap{{kABAddressCityKey, QStringLiteral("Paris")}, {kABAddressZIPKey, QStringLiteral("75001")}}}}),
            kABAddressProperty);
        const QCKPersonPtr jane = personNamed(QStringLiteral("jane"), QStringLiteral("smith-jones"));
        jane->setValueForProperty(1, kABPersonFlags);
        jane->setValueForProperty(QStringLiteral("Smith & Co"), kABOrganizationProperty);
        jane->setValueForProperty(multiValue({{kABPhoneMobileLabel, QStringLiteral("0612")}}), kABPhoneProperty);
        // A list that is present but has no entries, needed by the row that expects an empty list
        // to count as no value.
        jane->setValueForProperty(QVariant::fromValue(QCKMultiValue()), kABEmailProperty);
        const QCKPersonPtr helene = personNamed(QStringLiteral("Hélène"), QStringLiteral(""));
        const QCKPersonPtr nobody = QCKPerson::create();
        nobody->setValueForProperty(QStringLiteral("only a note"), kABNoteProperty);
        // The key "Helene" has no accent while the stored first name does; expected lists use the
        // key, searches use the stored name.
        m_persons = {{QStringLiteral("John"), john}, {QStringLiteral("jane"), jane}, {QStringLiteral("Helene"), helene}, {QStringLiteral("Nobody"), nobody}};
        // Insertion order sets the order of results, so expected lists with several names must
        // follow it: John, jane, Helene, Nobody.
        for (const QCKPersonPtr &person : {john, jane, helene, nobody})
            QVERIFY(m_book->addRecord(person));
        // Carries the last name Smith like John, so a search that looked only at the property
        // would return it too.
        const QCKGroupPtr group = QCKGroup::create();
        group->setValueForProperty(QStringLiteral("Smith"), kABLastNameProperty);
        QVERIFY(m_book->addRecord(group));
    }

    void propertyElements_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("comparison");
        QTest::addColumn<QStringList>("expected");

        const auto row = [](const char *name, const QString &property, const QVariant &value, C comparison, const QStringList &expected,
                            const QString &label = QString(), const QString &key = QString()) {
            // The values must follow the order in which the columns were added, not the order of
            // the lambda's parameters. Label and key are both strings, so swapping them would go
            // unnoticed by the type check.
            QTest::newRow(name) << property << label << key << value << int(comparison) << expected;
        };
        const QString john = QStringLiteral("John"), jane = QStringLiteral("jane"), helene = QStringLiteral("Helene"), nobody = QStringLiteral("Nobody");

        row("equal", kABFirstNameProperty, QStringLiteral("John"), C::Equal, {john});
        row("equal keeps case", kABFirstNameProperty, QStringLiteral("john"), C::Equal, {});
        row("equal ignoring case", kABFirstNameProperty, QStringLiteral("JANE"), C::EqualCaseInsensitive, {jane});
        row("equal ignoring case, accents count", kABFirstNameProperty, QStringLiteral("HELENE"), C::EqualCaseInsensitive, {});
        row("not equal, absent included", kABFirstNameProperty, QStringLiteral("John"), C::NotEqual, {jane, helene, nobody});
        row("contains", kABLastNameProperty, QStringLiteral("mit"), C::ContainsSubString, {john, jane});
        row("contains keeps case", kABLastNameProperty, QStringLiteral("Smi"), C::ContainsSubString, {john});
        row("contains ignoring case", kABLastNameProperty, QStringLiteral("SMI"), C::ContainsSubStringCaseInsensitive, {john, jane});
        row("prefix", kABLastNameProperty, QStringLiteral("smith"), C::PrefixMatch, {jane});
        row("prefix ignoring case", kABLastNameProperty, QStringLiteral("SMITH"), C::PrefixMatchCaseInsensitive, {john, jane});
        // Order goes by character code: "Smith" sorts before "s" because capital S precedes small
        // s, while "smith-jones" sorts after it. Hélène's empty last name is not found although an
        // empty text would sort first, since it counts as no value.
        row("text before", kABLastNameProperty, QStringLiteral("s"), C::LessThan, {john});
        row("text after or equal", kABLastNameProperty, QStringLiteral("smith-jones"), C::GreaterThanOrEqual, {jane});
        row("integer equal", kABPersonFlags, 0, C::Equal, {john});
        row("integer greater", kABPersonFlags, 0, C::GreaterThan, {jane});
        row("integer at most, at the bound", kABPersonFlags, 0, C::LessThanOrEqual, {john});
        row("integer at least, at the bound", kABPersonFlags, 1, C::GreaterThanOrEqual, {jane});
        row("integer against real", kABPersonFlags, 1.0, C::Equal, {jane});
        row("integer against text", kABPersonFlags, QStringLiteral("1"), C::Equal, {});
        // Values of different types are never equal, so the text "1" differs even from jane's
        // integer 1, and persons without flags match as well.
        row("integer not equal to text", kABPersonFlags, QStringLiteral("1"), C::NotEqual, {john, jane, helene, nobody});
        row("date before", kABBirthdayProperty, QDateTime(QDate(1980, 1, 1), QTime(0, 0), QTimeZone::utc()), C::LessThan, {john});
        row("date equal", kABBirthdayProperty, birthday(), C::Equal, {john});
        row("date after", kABBirthdayProperty, birthday(), C::GreaterThan, {});
        row("date on or before, at the bound", kABBirthdayProperty, birthday(), C::LessThanOrEqual, {john});
        row("date on or after, at the bound", kABBirthdayProperty, birthday(), C::GreaterThanOrEqual, {john});
        row("any entry of a list", kABEmailProperty, QStringLiteral("js@home.org"), C::Equal, {john});
        row("entry with the label", kABEmailProperty, QStringLiteral("js@home.org"), C::Equal, {john}, kABHomeLabel);
        row("entry with another label", kABEmailProperty, QStringLiteral("js@home.org"), C::Equal, {}, kABWorkLabel);
        row("some entry differs", kABEmailProperty, QStringLiteral("john@acme.com"), C::NotEqual, {john, jane, helene, nobody});
        row("label of a phone", kABPhoneProperty, QStringLiteral("06"), C::PrefixMatch, {jane}, kABPhoneMobileLabel);
        row("dictionary key", kABAddressProperty, QStringLiteral("Paris"), C::Equal, {john}, QString(), kABAddressCityKey);
        row("dictionary key ignoring case", kABAddressProperty, QStringLiteral("par"), C::ContainsSubStringCaseInsensitive, {john}, QString(),
            kABAddressCityKey);
        row("dictionary, any key", kABAddressProperty, QStringLiteral("75001"), C::Equal, {john});
        row("dictionary, missing key", kABAddressProperty, QStringLiteral("x"), C::Equal, {}, QString(), kABAddressStateKey);
        // The dollar sign marks a fixture name, which the test replaces with that person's unique
        // id before searching.
        row("unique id", kABUIDProperty, QStringLiteral("$John"), C::Equal, {john});
        row("no value: absent or empty", kABLastNameProperty, QVariant(), C::Equal, {helene, nobody});
        row("no value: present", kABLastNameProperty, QVariant(), C::NotEqual, {john, jane});
        row("empty text is no value", kABLastNameProperty, QStringLiteral(""), C::Equal, {helene, nobody});
        row("no value, other comparisons", kABLastNameProperty, QVariant(), C::ContainsSubString, {});
        row("no value: empty list", kABEmailProperty, QVariant(), C::Equal, {jane, helene, nobody});
        row("no property", QString(), QStringLiteral("John"), C::Equal, {});
    }

    void propertyElements()
    {
        QFETCH(QString, property);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, comparison);
        QFETCH(QStringList, expected);
        // The name after the sign must be a key of the fixture map; an unknown one would give a
        // null pointer that is dereferenced here.
        if (value.toString().startsWith(u'$'))
            value = m_persons.value(value.toString().mid(1))->uniqueId();
        const QCKSearchElementPtr e = element(property, value, C(comparison), label, key);
        QCOMPARE(matches(e), expected);
        // Asks the element about each person without the book, so persons outside the expected
        // list are checked to be refused, too.
        for (const QCKPersonPtr &person : m_persons)
            QCOMPARE(e->matchesRecord(*person), expected.contains(m_persons.key(person)));
    }

    void conjunctions()
    {
        const QCKSearchElementPtr smith = element(kABLastNameProperty, QStringLiteral("smith"), C::PrefixMatchCaseInsensitive);
        const QCKSearchElementPtr firstJohn = element(kABFirstNameProperty, QStringLiteral("John"), C::Equal);
        const QCKSearchElementPtr company = element(kABPersonFlags, 1, C::Equal);
        using J = QCKSearchConjunction;
        QCOMPARE(matches(QCKSearchElement::searchElementForConjunction(J::And, {smith, firstJohn})), QStringList{QStringLiteral("John")});
        QCOMPARE(matches(QCKSearchElement::searchElementForConjunction(J::Or, {firstJohn, company})),
                 (QStringList{QStringLiteral("John"), QStringLiteral("jane")}));
        // The inner Or finds John and jane by last name and Nobody by having a note. The flag
        // condition then drops jane, whose flag is 1, and keeps Nobody, because an absent flag is
        // not equal to 1.
        const QCKSearchElementPtr nested = QCKSearchElement::searchElementForConjunction(
            J::And, {QCKSearchElement::searchElementForConjunction(J::Or, {smith, element(kABNoteProperty, QVariant(), C::NotEqual)}),
                     element(kABPersonFlags, 1, C::NotEqual)});
        QCOMPARE(matches(nested), (QStringList{QStringLiteral("John"), QStringLiteral("Nobody")}));
        // An And without children holds for each of the four persons, an Or without children for
        // none, and a null element finds nothing.
        QCOMPARE(matches(QCKSearchElement::searchElementForConjunction(J::And, {})).size(), 4);
        QVERIFY(matches(QCKSearchElement::searchElementForConjunction(J::Or, {})).isEmpty());
        QVERIFY(matches(nullptr).isEmpty());
    }

    // The duplicate test of an import: same last and first name, exactly.
    void duplicateRule()
    {
        // A null variant stands for a missing name. Hélène is found that way through her empty
        // last name, but a search with both names missing leaves her out because she has a first
        // name.
        const auto duplicates = [this](const QVariant &last, const QVariant &first) {
            return matches(QCKSearchElement::searchElementForConjunction(
                QCKSearchConjunction::And, {element(kABLastNameProperty, last, C::Equal), element(kABFirstNameProperty, first, C::Equal)}));
        };
        QCOMPARE(duplicates(QStringLiteral("Smith"), QStringLiteral("John")), QStringList{QStringLiteral("John")});
        QVERIFY(duplicates(QStringLiteral("smith"), QStringLiteral("John")).isEmpty());
        QCOMPARE(duplicates(QVariant(), QStringLiteral("Hélène")), QStringList{QStringLiteral("Helene")});
        QCOMPARE(duplicates(QVariant(), QVariant()), QStringList{QStringLiteral("Nobody")});
    }

    // Large books are searched in slices on several threads: same persons, same order.
    void largeBookKeepsStoreOrder()
    {
        QCKAddressBook book(m_dir.filePath(QStringLiteral("large.sqlite")));
        // The first name is the remainder of i divided by 7 and the last name contains i. For
        // example, 59 leaves 3 and contains a 9, so "Name 59" matches, while "Name 9" leaves 2 and
        // does not.
        for (int i = 0; i < 30000; ++i)
            QVERIFY(book.addRecord(personNamed(QString::number(i % 7), QStringLiteral("Name %1").arg(i))));
        const QCKSearchElementPtr search = QCKSearchElement::searchElementForConjunction(
            QCKSearchConjunction::And,
            {element(kABFirstNameProperty, QStringLiteral("3"), C::Equal), element(kABLastNameProperty, QStringLiteral("9"), C::ContainsSubString)});
        // The reference list comes from a plain walk over the people in the book's own order,
        // which the search result must reproduce exactly.
        QList<QCKPersonPtr> expected;
        for (const QCKPersonPtr &person : book.people()) {
            if (search->matchesRecord(*person))
                expected.append(person);
        }
        // Guards against a comparison of two empty or tiny lists, which would pass without showing
        // anything about order.
        QVERIFY(expected.size() > 100);
        QCOMPARE(book.recordsMatchingSearchElement(search), expected);
    }

    void groupsNeverMatch()
    {
        const QCKSearchElementPtr smith = element(kABLastNameProperty, QStringLiteral("Smith"), C::Equal);
        // Checks the element directly on the group; the next check covers the same rule through
        // the book's search, where John alone may come back.
        QVERIFY(!smith->matchesRecord(*m_book->groups().first()));
        QCOMPARE(matches(smith), QStringList{QStringLiteral("John")});
    }
};

CW_TEST_MAIN(TestQCKSearchElement)
#include "tst_QCKSearchElement.moc"
