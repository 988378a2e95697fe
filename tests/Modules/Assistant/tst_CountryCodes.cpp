/*
 * Checks the country table in two ways: as loaded from the shipped data, where a failed load ends
 * the test before the first lookup, and on tiny tables built in place, whose results depend on the
 * pairs written here. Lookups go in both directions, and a default code is also derived from a
 * locale.
 */
#include "Modules/Assistant/CountryCodes.h"

#include "TestMain.h"

class TestCountryCodes : public QObject
{
    Q_OBJECT

private slots:
    void shippedTable()
    {
        const Expected<CountryCodes> codes = CountryCodes::load();
        QVERIFY2(codes.ok(), qPrintable(codes.error()));
        QCOMPARE(codes.value().nameForCode(QStringLiteral("us")), QStringLiteral("United States"));
        QCOMPARE(codes.value().nameForCode(QStringLiteral("fr")), QStringLiteral("France"));
        QCOMPARE(codes.value().codeForName(QStringLiteral("Germany")), QStringLiteral("de"));
        const QStringList names = codes.value().allOrderedValues();
        QVERIFY(names.size() > 200);
        // Ordered by code: Andorra (ad) comes before the United Arab Emirates (ae).
        QVERIFY(names.indexOf(QStringLiteral("Andorra")) < names.indexOf(QStringLiteral("United Arab Emirates")));
    }

    void preferredCode_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("code");
        // Both French rows share the language, so the territory alone can account for fr against
        // ca.
        QTest::newRow("French of France") << QLocale(QLocale::French, QLocale::France) << "fr";
        QTest::newRow("French of Canada") << QLocale(QLocale::French, QLocale::Canada) << "ca";
        // Neither of these two locales yields a country of the table, so us is expected.
        QTest::newRow("C locale") << QLocale::c() << "us";
        QTest::newRow("no country") << QLocale(QLocale::English, QLocale::World) << "us";
    }

    void preferredCode()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, code);
        QCOMPARE(CountryCodes({{"ca", "Canada"}, {"fr", "France"}, {"us", "United States"}}).preferredCode(locale), code);
    }

    // The last code in code order wins when two share a name.
    void sharedName()
    {
        const CountryCodes codes({{"gb", "United Kingdom"}, {"uk", "United Kingdom"}});
        QCOMPARE(codes.codeForName(QStringLiteral("United Kingdom")), QStringLiteral("uk"));
        // A name missing from the table gives an empty string.
        QCOMPARE(codes.codeForName(QStringLiteral("Atlantis")), QString());
    }
};

CW_TEST_MAIN(TestCountryCodes)
#include "tst_CountryCodes.moc"
