/*
 * Checks the sorting of contacts mainly by computing the same order two ways: ContactSort::sorted
 * with a comparison is the reference, and ContactSort::sortedByProperty, which works from prepared
 * keys, must return the same list of persons. The order argument is -1 for ascending, 1 for the
 * exact reverse and 0 for the list as given. Several tests sort repeatedly while changing values,
 * lists or the default locale in between, so their steps depend on the sorts before them. The
 * default locale, the shared address book and the static ratings outlive a single test function.
 * The remaining tests cover the selection of members, clicks on column headers and the comparison
 * obtained from a registered ratings service.
 */
#include "TestMain.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Contracts/Categories.h"
#include "Platform/ClassRegistry.h"
#include "Plugins/AddressBook/Controllers/ContactSort.h"

#include <QDir>
#include <QTest>

namespace {

// An empty name leaves the property unset instead of storing an empty string, which is how the
// tests get persons without a value. The record also goes into the shared address book, so persons
// from earlier tests stay there; the tests therefore sort their own lists and not the book's.
QCKPersonPtr person(const QString &last)
{
    QCKPersonPtr p = QCKPerson::create();
    if (!last.isEmpty())
        p->setValueForProperty(last, kABLastNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(p);
    return p;
}

// A person without a last name gives an empty string here, so the result has one entry per person
// and positions match those of the list passed in.
QStringList lastNames(const QList<QCKPersonPtr> &persons)
{
    QStringList names;
    for (const QCKPersonPtr &p : persons)
        names << p->valueForProperty(kABLastNameProperty).toString();
    return names;
}

// Ratings by unique id; the others have none.
class FakeRatings : public QObject, public ContactTemplates
{
    Q_OBJECT

public:
    // Static, so that the comparison below can read the ratings without capturing the object. The
    // values belong to the class and not to one instance.
    static inline QHash<QString, int> ratings;

    // QHash::value gives 0 for an id it doesn't hold and inserts nothing, so an unrated contact
    // counts as rated 0.
    int ratingForContactId(const QString &uniqueId) override { return ratings.value(uniqueId); }
    void setRatingForContactId(int rating, const QString &uniqueId) override { ratings[uniqueId] = rating; }
    QStringList allAttributes() override { return {}; }
    QStringList allLocalizedAttributes() override { return {}; }
    QStringList attributesForContactId(const QString &) override { return {}; }
    void setAttributesForContactId(const QStringList &, const QString &) override {}
    void suicideReload() override {}
    // The result is negative, zero or positive, as with QString::compare. Ratings 3 and 0 give 3,
    // which puts the first person after the second; equal ratings fall back to the unique id, so
    // two persons with different ids don't compare as equal and their order doesn't depend on the
    // input.
    PersonComparison ratingComparison() override
    {
        return [](const QCKPerson &a, const QCKPerson &b) {
            const int byRating = ratings.value(a.uniqueId()) - ratings.value(b.uniqueId());
            return byRating != 0 ? byRating : QString::compare(a.uniqueId(), b.uniqueId());
        };
    }
};

} // namespace

// Qt Test runs the private slots. One whose name ends in _data fills the table for its namesake,
// which then runs once per row and so builds its persons anew for each row.
class tst_ContactSort : public QObject
{
    Q_OBJECT

private slots:
    // Two of the names differ only in case. A sort that merely kept such ties in input order would
    // list them the same way in both directions; the exact reversal demanded below needs a
    // comparison that separates them.
    void byTextBothWaysWithTies()
    {
        const QList<QCKPersonPtr> persons{person(QStringLiteral("roe")), person(QStringLiteral("Lee")),
                                          person(QString()), person(QStringLiteral("lee"))};
        const ContactSort::Compare compare = ContactSort::byProperty(kABLastNameProperty);
        const QList<QCKPersonPtr> ascending = ContactSort::sorted(persons, compare, -1);
        // Lowercasing accepts "Lee" and "lee" in either order, since only their place ahead of
        // "roe" matters here.
        QCOMPARE(lastNames(ascending).mid(0, 2).join(u',').toLower(), QStringLiteral("lee,lee"));
        QCOMPARE(lastNames(ascending).at(2), QStringLiteral("roe"));
        QVERIFY(lastNames(ascending).at(3).isEmpty()); // without a value: last
        QList<QCKPersonPtr> reversed = ascending;
        std::reverse(reversed.begin(), reversed.end());
        // This compares the persons themselves and not their names, so the tied pair must swap as
        // well, and the person without a name moves from last to first.
        QCOMPARE(ContactSort::sorted(persons, compare, 1), reversed);
        // Order 0 applies no comparison to the result: the list comes back in the order it was
        // given.
        QCOMPARE(ContactSort::sorted(persons, compare, 0), persons);
    }

    void preparedKeysGiveTheComparisonsOrder_data()
    {
        QTest::addColumn<QString>("property");
        QTest::newRow("text") << kABLastNameProperty;
        QTest::newRow("list, by its primary entry") << kABEmailProperty;
        QTest::newRow("number") << kABPersonFlags;
    }
    // The same persons go through all the steps, and the later ones count on the sorts before
    // them. The changes are made to the last name, so they alter the sorted value only in the
    // "text" row; the other rows check that such a change leaves the order right.
    void preparedKeysGiveTheComparisonsOrder()
    {
        QFETCH(QString, property);
        QList<QCKPersonPtr> persons;
        // The first two long names differ beyond case only in their seventeenth character. The
        // emoji names separate two ways of ordering: 😀 is U+1F600, stored in UTF-16 as D83D DE00,
        // so by code unit it comes before U+E000 but by code point after it. Positions matter too,
        // as later steps change indexes 2 and 6.
        const QStringList names{QStringLiteral("Émile"), QStringLiteral("emile"), QStringLiteral("Zoé"),
                                QString(), QStringLiteral("éa"), QStringLiteral("Eb"), QStringLiteral("lee"),
                                QStringLiteral("Lee"), QString(), QStringLiteral("ß"),
                                // Alike in their first sixteen characters, or with characters above
                                // the surrogates there.
                                QStringLiteral("abcdefghijklmnopq"), QStringLiteral("ABCDEFGHIJKLMNOPR"),
                                QStringLiteral("abcdefghijklmnop"),
                                QStringLiteral("abc😀"), QStringLiteral("abc\uE000x"), QStringLiteral("abc"),
                                QStringLiteral("abcz"), QStringLiteral("abc\uFFFF😀"), QStringLiteral("abc😀a")};
        for (int i = 0; i < names.size(); ++i) {
            QCKPersonPtr p = person(names.at(i));
            if (!names.at(i).isEmpty()) {
                // Persons without a name get neither addresses nor flags, so they lack a value in
                // each of the three rows.
                QCKMultiValue emails;
                emails.addValue(QStringLiteral("x@y"), kABWorkLabel);
                // The address made from the name is added second but placed at index 0, ahead of
                // the "x@y" that all named persons share. Order of adding and order in the list
                // thus differ.
                emails.insertValue(names.at(i) + QStringLiteral("@example.org"), kABWorkLabel, 0);
                p->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
                // The numbers are only 0, 1 and 2, so many persons tie and the order among them
                // must match too. A stored 0, as at index 0, also stands beside persons with no
                // number at all.
                p->setValueForProperty(QVariant(qlonglong(i % 3)), kABPersonFlags);
            }
            persons.append(p);
        }
        // In the C locale (the tests') and in a language with its own collation.
        for (const QLocale &language : {QLocale::c(), QLocale(QLocale::French, QLocale::France)}) {
            // The default locale is process-wide, so it applies to both sorts being compared and
            // stays in force until it is set again.
            QLocale::setDefault(language);
            for (int order : {-1, 1, 0})
                QCOMPARE(ContactSort::sortedByProperty(persons, property, order),
                         ContactSort::sorted(persons, ContactSort::byProperty(property), order));
        }
        // A changed value is sorted by its new key: a text met before, then a new one.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // Index 6 was "lee" and now equals the name at index 2, a text the sorts above have
        // already handled.
        QVERIFY(persons.at(6)->setValueForProperty(QStringLiteral("Zoé"), kABLastNameProperty));
        QCOMPARE(ContactSort::sortedByProperty(persons, property, -1),
                 ContactSort::sorted(persons, ContactSort::byProperty(property), -1));
        // "Abel" occurs nowhere in the list of names, so no earlier sort has met it.
        QVERIFY(persons.at(6)->setValueForProperty(QStringLiteral("Abel"), kABLastNameProperty));
        QCOMPARE(ContactSort::sortedByProperty(persons, property, -1),
                 ContactSort::sorted(persons, ContactSort::byProperty(property), -1));
        QLocale::setDefault(QLocale::c());
        // Locale and value change together before the next sort: index 2 goes from "Zoé" to
        // "Aaron" just after the switch from French to C.
        QVERIFY(persons.at(2)->setValueForProperty(QStringLiteral("Aaron"), kABLastNameProperty));
        QCOMPARE(ContactSort::sortedByProperty(persons, property, -1),
                 ContactSort::sorted(persons, ContactSort::byProperty(property), -1));
        // Part of the list, sorted with what the whole list prepared; then with a newcomer.
        const QList<QCKPersonPtr> part = persons.mid(3, 5);
        // The part holds indexes 3 to 7: a person without a name, "éa", "Eb", "Abel" (index 6
        // after its two changes) and "Lee". The result must contain these five only.
        QCOMPARE(ContactSort::sortedByProperty(part, property, -1),
                 ContactSort::sorted(part, ContactSort::byProperty(property), -1));
        QCKPersonPtr newcomer = person(QStringLiteral("Lef"));
        // The newcomer has a name and a number but no address, so in the row sorted by email it
        // joins the persons without a value.
        newcomer->setValueForProperty(QVariant(qlonglong(1)), kABPersonFlags);
        persons.append(newcomer);
        QCOMPARE(ContactSort::sortedByProperty(persons, property, -1),
                 ContactSort::sorted(persons, ContactSort::byProperty(property), -1));
    }

    // Enough distinct texts for the sort to stop looking texts up, then texts met before, persons
    // without a value and one person listed twice.
    void manyValuesGiveTheComparisonsOrder()
    {
        QList<QCKPersonPtr> persons;
        for (int i = 0; i < 5200; ++i) {
            // The first 5000 numbers are distinct. After that they repeat earlier ones in steps of
            // 7: i = 5000 gives 0, 5001 gives 7 and 5199 gives 1393.
            const int n = i < 5000 ? i : (i * 7) % 5000;
            // The missing names follow i and not n, so 0, 97, 194 and so on have none. Numbers
            // divisible by ten get a capital "B", which mixes the cases: "B-Name10" belongs among
            // names such as "b-Name1".
            persons.append(person(i % 97 == 0 ? QString() : QStringLiteral("%1-Name%2").arg(n % 10 ? "b" : "B").arg(n)));
        }
        // The same pointer now stands in the list twice, and both entries must survive the sort.
        persons.append(persons.at(10));
        for (const QLocale &language : {QLocale::c(), QLocale(QLocale::French, QLocale::France)}) {
            QLocale::setDefault(language);
            for (int order : {-1, 1})
                QCOMPARE(ContactSort::sortedByProperty(persons, kABLastNameProperty, order),
                         ContactSort::sorted(persons, ContactSort::byProperty(kABLastNameProperty), order));
        }
        QLocale::setDefault(QLocale::c());
    }

    // Languages with their own collation, and one without (the root collation): the order of the
    // comparison, with texts equal but for case or to the language, after a sort in the C locale
    // and past the stop of the lookup of texts met.
    void collatedTextsGiveTheComparisonsOrder_data()
    {
        QTest::addColumn<QLocale>("language");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("sv_SE: å ä ö after z") << QLocale(QLocale::Swedish, QLocale::Sweden);
        QTest::newRow("da_DK: aa as å") << QLocale(QLocale::Danish, QLocale::Denmark);
        QTest::newRow("ki_KE: no collation of its own") << QLocale(QLocale::Kikuyu, QLocale::Kenya);
    }
    void collatedTextsGiveTheComparisonsOrder()
    {
        QFETCH(QLocale, language);
        const QStringList texts{
            QStringLiteral("lee"), QStringLiteral("Lee"), QStringLiteral("LEE"), QStringLiteral("McDonald"),
            QStringLiteral("Mcdonald"), QStringLiteral("cote"), QStringLiteral("côte"), QStringLiteral("coté"),
            QStringLiteral("Côté"), QStringLiteral("Émile"), QStringLiteral("emile"), QStringLiteral("e\u0301mile"),
            QStringLiteral("éa"), QStringLiteral("Eb"), QStringLiteral("ß"), QStringLiteral("ss"), QStringLiteral("Straße"),
            QStringLiteral("zebra"), QStringLiteral("åsa"), QStringLiteral("Åke"), QStringLiteral("ärlig"),
            QStringLiteral("öga"), QStringLiteral("Ørsted"), QStringLiteral("aaron"), QStringLiteral("Aabenraa"),
            QStringLiteral("AARHUS"), QStringLiteral("Ålborg"), QStringLiteral("ab"), QStringLiteral("a\u200Bb"),
            QStringLiteral("o'neil"), QStringLiteral("oneil"), QStringLiteral("o-neil"), QStringLiteral("o neil"),
            QStringLiteral("_x"), QStringLiteral("(a)"), QStringLiteral(".b"), QStringLiteral("a10"), QStringLiteral("a2"),
            QStringLiteral("A1"), QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("\u0661\u0662"),
            QStringLiteral("abcdefghijklmnopqrstuvwxyz1"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ2"),
            QStringLiteral("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("😀"), QStringLiteral("a😀"), QStringLiteral("a😁"),
            QStringLiteral("𝒜lpha"), QStringLiteral("\U00010400"), QStringLiteral("\U00010428"), QStringLiteral("中文"),
            QStringLiteral("日本"), QStringLiteral("Ωmega"), QStringLiteral("ωmega"), QString()};
        // Texts made distinct by a number, enough of them for the lookup to stop, then texts met
        // before again.
        QList<QCKPersonPtr> persons;
        const int distinct = 4600;
        for (int i = 0; i < distinct + 400; ++i) {
            // From i = 4600 on, the numbers return to earlier ones: 4600 gives 0, 4601 gives 7 and
            // 4999 gives 2793.
            const int n = i < distinct ? i : (i * 7) % distinct;
            const QString &text = texts.at(n % texts.size());
            const bool plain = n % 16 == 0 || text.isEmpty();
            // With 56 base texts, n = 0 stays plain as "lee", while n = 57 takes text 1 and
            // becomes "Leen1". Texts 3 and 4 with the same number give "McDonaldn1" and
            // "McdonaldN1", which differ only in case.
            persons.append(person(plain ? text : text + (n % 8 < 4 ? u'n' : u'N') + QString::number(n / texts.size())));
        }
        QLocale::setDefault(QLocale::c());
        // The result is dropped on purpose: the call only places a sort in the C locale before
        // those in the row's language, whose order must not be influenced by it.
        ContactSort::sortedByProperty(persons, kABLastNameProperty, -1);
        QLocale::setDefault(language);
        for (int order : {-1, 1})
            QCOMPARE(ContactSort::sortedByProperty(persons, kABLastNameProperty, order),
                     ContactSort::sorted(persons, ContactSort::byProperty(kABLastNameProperty), order));
        // The base texts alone, listed as the comparison orders them (a failure shows them).
        const QList<QCKPersonPtr> few = persons.mid(0, texts.size());
        // These are the first 56 persons, one for each base text, most with a suffix as in
        // "Leen0". Comparing names instead of pointers makes a failure readable.
        QCOMPARE(lastNames(ContactSort::sortedByProperty(few, kABLastNameProperty, -1)),
                 lastNames(ContactSort::sorted(few, ContactSort::byProperty(kABLastNameProperty), -1)));
        QLocale::setDefault(QLocale::c());
    }

    // Persons of a book read from its file, where equal texts mostly share their data and some do
    // not (met again long after, or equal but for their case), and a few changed after reading:
    // listed in the book's order, in runs of it, out of it and with a person listed twice.
    void aBookReadFromItsFileGivesTheComparisonsOrder()
    {
        constexpr int Count = 1500;
        const QStringList firstNames{QStringLiteral("Chloé"), QStringLiteral("Anne"), QStringLiteral("élodie"),
                                     QStringLiteral("Élodie"), QStringLiteral("Marc")};
        const QString path = QDir::home().filePath(QStringLiteral("book.sqlite"));
        {
            // The inner block ends the writer's life before the file is opened again, so the
            // persons sorted below come from what save() wrote and not from the objects made here.
            QCKAddressBook writer(path);
            for (int i = 0; i < Count; ++i) {
                QCKPersonPtr p = QCKPerson::create();
                // Every fortieth person has no first name, so missing values also occur among
                // persons read from the file.
                if (i % 40 != 0)
                    p->setValueForProperty(firstNames.at(i % firstNames.size()), kABFirstNameProperty);
                // Since 7 and 750 share no factor, a number returns only after 750 persons: i = 1
                // and i = 751 both give 7 and thus "Name7". Equal last names are therefore far
                // apart in the file, while first names and organizations repeat every few persons.
                const int n = (i * 7) % (Count / 2);
                p->setValueForProperty(QStringLiteral("%1ame%2").arg(n % 3 ? u'N' : u'n').arg(n), kABLastNameProperty);
                p->setValueForProperty(QStringLiteral("Société %1").arg(i % 4), kABOrganizationProperty);
                QCKMultiValue emails;
                emails.addValue(QStringLiteral("p%1@example.org").arg(i % 700), kABWorkLabel);
                p->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
                writer.addRecord(p);
            }
            QVERIFY(writer.save());
        }
        QCKAddressBook book(path);
        const QList<QCKPersonPtr> read = book.people();
        // The later steps index into this list and loop up to Count, so the size must be exact
        // before they run.
        QCOMPARE(read.size(), Count);
        // A text equal to others on data of its own, one sharing another person's, a new one.
        QVERIFY(read.at(3)->setValueForProperty(QString::fromUtf8("Anne"), kABFirstNameProperty));
        QVERIFY(read.at(4)->setValueForProperty(read.at(7)->valueForProperty(kABLastNameProperty), kABLastNameProperty));
        QVERIFY(read.at(5)->setValueForProperty(QStringLiteral("Zed"), kABFirstNameProperty));
        // This person is added to no book and has only a first name, so it lacks a value for the
        // other three properties.
        const QCKPersonPtr made = QCKPerson::create();
        made->setValueForProperty(QStringLiteral("Anne"), kABFirstNameProperty);

        const QList<QCKPersonPtr> reversed(read.crbegin(), read.crend());
        QList<QCKPersonPtr> evensThenOdds;
        // Taking even indexes and then odd ones leaves no two persons side by side that were
        // neighbours in the book.
        for (int start : {0, 1}) {
            for (int i = start; i < Count; i += 2)
                evensThenOdds.append(read.at(i));
        }
        // The second list swaps the halves of the book, which gives two long runs in its order.
        // The last one adds the person from outside the book and a second entry for index 9.
        const QList<QList<QCKPersonPtr>> lists{read, read.mid(Count / 2) + read.mid(0, Count / 2), reversed, evensThenOdds,
                                               read + QList<QCKPersonPtr>{made, read.at(9)}};
        const QStringList properties{kABFirstNameProperty, kABLastNameProperty, kABOrganizationProperty, kABEmailProperty};
        const QList<QLocale> languages{QLocale::c(), QLocale(QLocale::French, QLocale::France)};
        // Each list in turn in each language, so that every sort reads the values anew.
        for (const QList<QCKPersonPtr> &list : lists) {
            for (const QLocale &language : languages) {
                QLocale::setDefault(language);
                for (const QString &property : properties) {
                    QCOMPARE(ContactSort::sortedByProperty(list, property, -1),
                             ContactSort::sorted(list, ContactSort::byProperty(property), -1));
                }
            }
        }
        QLocale::setDefault(QLocale::c());
    }

    // A column sorted by before, then another: sorted by again unchanged, after a change and
    // with a newcomer.
    void aColumnSortedByBeforeKeepsTheComparisonsOrder()
    {
        QList<QCKPersonPtr> persons;
        const QStringList names{QStringLiteral("Roe"), QStringLiteral("lee"), QString(), QStringLiteral("Lee"),
                                QStringLiteral("Émile"), QStringLiteral("abc")};
        for (const QString &name : names) {
            QCKPersonPtr p = person(name);
            // The person without a last name still gets the first name "Z", so the two columns
            // differ in who has a value.
            p->setValueForProperty(QStringLiteral("Z") + name, kABFirstNameProperty);
            persons.append(p);
        }
        // The list is captured by reference, so that the check also sees the person appended
        // later.
        const auto sortsAlike = [&persons] {
            return ContactSort::sortedByProperty(persons, kABLastNameProperty, -1) ==
                   ContactSort::sorted(persons, ContactSort::byProperty(kABLastNameProperty), -1);
        };
        QVERIFY(sortsAlike());
        // Sorting by another column in between means that the last name is no longer the column
        // sorted most recently when it is checked again. The result itself isn't needed.
        ContactSort::sortedByProperty(persons, kABFirstNameProperty, -1);
        QVERIFY(sortsAlike());
        ContactSort::sortedByProperty(persons, kABFirstNameProperty, 1);
        // "Roe" becomes "Aaron" while the other column is the latest one sorted. The person has to
        // move from the end of the alphabet to its start, so reusing the earlier order unchanged
        // would fail.
        QVERIFY(persons.at(0)->setValueForProperty(QStringLiteral("Aaron"), kABLastNameProperty));
        QVERIFY(sortsAlike());
        ContactSort::sortedByProperty(persons, kABFirstNameProperty, -1);
        persons.append(person(QStringLiteral("Lef")));
        QVERIFY(sortsAlike());
    }

    // The selection is given as d, b but must come back as b, d, the order of the full list. A
    // selected person who isn't in that list is left out, and an empty selection gives an empty
    // result.
    void membersKeepTheListOrder()
    {
        const QList<QCKPersonPtr> all{person(QStringLiteral("a")), person(QStringLiteral("b")),
                                      person(QStringLiteral("c")), person(QStringLiteral("d"))};
        const QCKPersonPtr outsider = person(QStringLiteral("x"));
        QCOMPARE(ContactSort::membersInOrder(all, {all[3].get(), all[1].get()}), (QList<QCKPersonPtr>{all[1], all[3]}));
        QCOMPARE(ContactSort::membersInOrder(all, {outsider.get(), all[0].get()}), QList<QCKPersonPtr>{all[0]});
        QVERIFY(ContactSort::membersInOrder(all, {}).isEmpty());
    }

    // The expected values start from the state set in the test below, sorted by "Last" with order
    // 1. The status column changes nothing, the current sort column flips 1 to -1, and another
    // column takes over with the order kept.
    void headerClicks_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("order");
        QTest::newRow("status column") << "CONTACT_STATUS" << "Last" << 1;
        QTest::newRow("sort column inverts") << "Last" << "Last" << -1;
        QTest::newRow("other column keeps the order") << "First" << "First" << 1;
    }
    void headerClicks()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, property);
        QFETCH(int, order);
        const ContactSort::State after = ContactSort::afterHeaderClick({QStringLiteral("Last"), 1}, clicked);
        QCOMPARE(after, (ContactSort::State{property, order}));
    }

    void ratingAskedOfTheRatingsService()
    {
        // These checks must come before the registration below: without a ratings service there is
        // no comparison for "Rating", and "Category" has none either.
        QVERIFY(!ContactSort::comparisonForColumn(QStringLiteral("Rating")));
        QVERIFY(!ContactSort::comparisonForColumn(QStringLiteral("Category")));
        FakeRatings fake;
        // The service is found by this name and through the ContactTemplates interface. The
        // registry is given the address of a local object, so the registration has to end before
        // the function does.
        ClassRegistry::registerObject<FakeRatings, ContactTemplates>(QStringLiteral("QABContactTemplateController"), &fake);
        const QList<QCKPersonPtr> persons{person(QStringLiteral("r3")), person(QStringLiteral("r0")),
                                          person(QStringLiteral("r1"))};
        // The ratings can be filled in only now, because the unique ids exist once the persons do.
        // "r0" is left out and so counts as 0, which puts it first in ascending order and last in
        // the reverse.
        FakeRatings::ratings = {{persons[0]->uniqueId(), 3}, {persons[2]->uniqueId(), 1}};
        const auto compare = ContactSort::comparisonForColumn(QStringLiteral("Rating"));
        // The result may be empty, as shown above, so it is checked before it is dereferenced.
        QVERIFY(compare);
        QCOMPARE(lastNames(ContactSort::sorted(persons, *compare, -1)),
                 (QStringList{QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r3")}));
        QCOMPARE(lastNames(ContactSort::sorted(persons, *compare, 1)),
                 (QStringList{QStringLiteral("r3"), QStringLiteral("r1"), QStringLiteral("r0")}));
        // Removes the entry while the fake still exists, so that later lookups don't reach a
        // destroyed object.
        ClassRegistry::unregisterClass(QStringLiteral("QABContactTemplateController"));
    }
};

// The .moc file is included after the classes because those with Q_OBJECT are declared in this
// source file and not in a header; the generated code needs their full definitions.
CW_TEST_MAIN(tst_ContactSort)
#include "tst_ContactSort.moc"
