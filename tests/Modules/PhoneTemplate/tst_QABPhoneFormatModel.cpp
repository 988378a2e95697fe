/*
 * Checks how phone numbers are matched to patterns, in the user's own formats and in a search
 * table, and how search results become records. The model reads the user's patterns from the
 * defaults when it is built and again when formattersChanged is called, so tests store patterns
 * first or make that call. A search gives back strings with a length, a pattern, a trailer and the
 * written number, which PhoneFormatRecord takes apart. Further tests hold the shipped tables to
 * the layout that this matching needs. The defaults and the installed formatter belong to the
 * whole process and are reset after each test.
 */
#include "Contracts/ClassNames.h"
#include "Modules/PhoneTemplate/PhoneFormatRecord.h"
#include "Modules/PhoneTemplate/QABPhoneFormatModel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "TestMain.h"

#include <QRegularExpression>

namespace {

// A table made for the tests, so the expected search results do not depend on the shipped formats.
const QString SearchFormats = QStringLiteral(PHONE_TEST_DATA "/searchFormats.plist");

// Changes the defaults alone; a model that already exists goes on using its old patterns until
// formattersChanged is called.
void setUserPatterns(const QStringList &patterns)
{
    QVariantList records;
    for (int i = 0; i < patterns.size(); ++i)
        records.append(PhoneFormatRecord::recordForPattern(patterns.at(i), i));
    UserDefaults::standardUserDefaults()->setObjectForKey(records, PhoneFormatRecord::UserFormatsKey);
}

// Counts the digits that a pattern takes. Fixed digits count like #, so "0## ###" has six slots.
int slotCount(const QString &pattern)
{
    return int(pattern.count(QRegularExpression(QStringLiteral("[#0-9]"))));
}

} // namespace

class tst_QABPhoneFormatModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        UserDefaults::standardUserDefaults()->removeObjectForKey(PhoneFormatRecord::UserFormatsKey);
        // Takes out the formatter that a test may have installed, so later tests see numbers as
        // they were given.
        QCMKPhoneNumberFormatter::setSharedFormatter(nullptr);
    }

    // A pattern fits when its slots equal the number's digits, its fixed digits agree and both or
    // neither have a plus. The first fitting pattern wins, and without one the number comes back
    // as given.
    void formats_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("written");
        const QStringList us = {"555 ### ####", "(###) ###-####"};
        // The separators are ignored, leaving ten digits for ten slots. The leading 555 equals the
        // fixed digits of the first pattern, and the rest is spread as 123 and 4567.
        QTest::newRow("fixed digits fit") << us << "555.123.4567" << "555 123 4567";
        QTest::newRow("fixed digit differs, next wins") << us << "415-123-4567" << "(415) 123-4567";
        QTest::newRow("no count fits") << us << "12345678" << "12345678";
        QTest::newRow("pairs") << QStringList{"## ## ## ## ##"} << "0140203040" << "01 40 20 30 40";
        QTest::newRow("plus number, plain pattern") << QStringList{"## ## ## ## ##"} << "+0140203040" << "+0140203040";
        QTest::newRow("plain number, plus pattern") << QStringList{"+## # ## ## ## ##"} << "33140203040" << "33140203040";
        // The number has twelve digits, counting the 0 in brackets. The first pattern has twelve
        // slots but no plus; the second has a plus but eleven slots.
        QTest::newRow("plus number of 12 digits fits none") << QStringList{"## ## ## ## ## ##", "+## # ## ## ## ##"} << "+33 (0)1 40 20 30 40"
                                   << "+33 (0)1 40 20 30 40";
        QTest::newRow("plus fits") << QStringList{"+## # ## ## ## ##"} << "+33 1 40 20 30 40" << "+33 1 40 20 30 40";
        QTest::newRow("plus rewritten") << QStringList{"+## # ## ## ## ##"} << "+33-140-203-040" << "+33 1 40 20 30 40";
        QTest::newRow("first match wins") << QStringList{"###-####", "### ####"} << "5551234" << "555-1234";
        // The second slot demands a 0 and the number has a 2 there, so the next pattern is tried.
        QTest::newRow("fixed digits in the middle") << QStringList{"#0# ###", "### ###"} << "123456" << "123 456";
        QTest::newRow("other characters of the number are dropped") << QStringList{"##/##"} << "a1b2c3d4" << "12/34";
        QTest::newRow("empty pattern for an empty number") << QStringList{""} << "" << "";
    }

    void formats()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QString, number);
        QFETCH(QString, written);
        setUserPatterns(patterns);
        // Built after the patterns are stored, because the constructor already reads them.
        QABPhoneFormatModel model(SearchFormats);
        QCOMPARE(model.autoFormatPhoneNumber(number), written);
    }

    void withoutPatternsTheSameStringComesBack()
    {
        QABPhoneFormatModel model(SearchFormats);
        const QString number = QStringLiteral("+33 1 40 20 30 40");
        const QString written = model.autoFormatPhoneNumber(number);
        // Compares the addresses of the character data: the result must share the buffer of the
        // argument, not merely hold equal text.
        QCOMPARE(written.constData(), number.constData());
    }

    void userFormatsAreReadAgainOnlyWhenTold()
    {
        // Built before the patterns are stored, so the first comparison shows the number
        // unformatted and the second shows the effect of the call.
        QABPhoneFormatModel model(SearchFormats);
        setUserPatterns({"## ## ## ## ##"});
        QCOMPARE(model.autoFormatPhoneNumber("0140203040"), QString("0140203040"));
        model.formattersChanged();
        QCOMPARE(model.autoFormatPhoneNumber("0140203040"), QString("01 40 20 30 40"));
    }

    void wrongTypedUserFormatsAreSkipped()
    {
        // Three unusable entries, namely a plain string, a number as pattern and a record without
        // a pattern, stand before a good one. They must be passed over without ending the reading,
        // so that 1234 becomes "12-34".
        UserDefaults::standardUserDefaults()->setObjectForKey(
            QVariantList{QString("## ##"), QVariantMap{{PhoneFormatRecord::PatternKey, qint64(12)}},
                         QVariantMap{{PhoneFormatRecord::SampleKey, QString("01")}}, PhoneFormatRecord::recordForPattern("##-##", 3)},
            PhoneFormatRecord::UserFormatsKey);
        QABPhoneFormatModel model(SearchFormats);
        QCOMPARE(model.autoFormatPhoneNumber("1234"), QString("12-34"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QStringList>("samples");
        // With a leading 0 the entry with the fixed 0 fits too; the next row starts with 9 and
        // loses just that entry.
        QTest::newRow("9 digits") << "012345678" << QStringList{"### ### ###", "0## ### ###", "## ## ## ###"}
                                  << QStringList{"012 345 678", "012 345 678", "01 23 45 678"};
        QTest::newRow("fixed digit rejects") << "912345678" << QStringList{"### ### ###", "## ## ## ###"}
                                             << QStringList{"912 345 678", "91 23 45 678"};
        QTest::newRow("12 digits") << "1234 5678 9012" << QStringList{"#### #### ####"} << QStringList{"1234 5678 9012"};
        // The plus selects other entries than the same digits without it. In "+1# ##########" the
        // fixed 1 takes the first digit, and the remaining eleven fill the other slots.
        QTest::newRow("12 digits with plus") << "+12 345 678 9012" << QStringList{"+## ### ### ####", "+1# ##########"}
                                             << QStringList{"+12 345 678 9012", "+12 3456789012"};
        QTest::newRow("13 digits") << "1234567890123" << QStringList{"(###) ##########"} << QStringList{"(123) 4567890123"};
        // Too many digits for the table give an empty result, as does a digit count without
        // entries in the next row.
        QTest::newRow("14 digits") << "12345678901234" << QStringList{} << QStringList{};
        QTest::newRow("no entry") << "12345" << QStringList{} << QStringList{};
    }

    void search()
    {
        QFETCH(QString, number);
        QFETCH(QStringList, formats);
        QFETCH(QStringList, samples);
        QABPhoneFormatModel model(SearchFormats);
        const QStringList results = model.findFormatsMatchingNumber(number);
        QCOMPARE(results.size(), formats.size());
        for (int i = 0; i < results.size(); ++i) {
            const QString &result = results.at(i);
            // The length in two digits and a space: "09 " for 9 characters, "12 " for 12.
            QCOMPARE(result.left(3), QStringLiteral("%1 ").arg(formats.at(i).size(), 2, 10, QLatin1Char('0')));
            // Feeds the result straight into the parser, so both sides have to agree on the layout
            // of the string.
            const std::optional<QVariantMap> record = PhoneFormatRecord::recordForSearchResult(result);
            QVERIFY(record);
            QCOMPARE(record->value(PhoneFormatRecord::PatternKey).toString(), formats.at(i));
            QCOMPARE(record->value(PhoneFormatRecord::SampleKey).toString(), samples.at(i));
            QVERIFY(!record->contains(PhoneFormatRecord::IndexKey));
        }
    }

    // The parser needs a numeric length, as many pattern characters as announced, and a trailer.
    // "09 ### ###" announces nine characters but has seven; "03 ###" has its three but nothing
    // after them.
    void searchResultsTooShortAreDropped_data()
    {
        QTest::addColumn<QString>("result");
        QTest::newRow("empty") << "";
        QTest::newRow("no length") << "ab ###[ZZ]1";
        QTest::newRow("shorter than announced") << "09 ### ###";
        QTest::newRow("no trailer") << "03 ###";
    }

    void searchResultsTooShortAreDropped()
    {
        QFETCH(QString, result);
        QVERIFY(!PhoneFormatRecord::recordForSearchResult(result));
    }

    // Slots marked # take the digits 0 to 9 in turn and start again at 0, so an eleventh slot gets
    // 0. Fixed digits stay and use up none of them: in "+33 # ## ##" the first # gets 0.
    void sampleRule_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("sample");
        QTest::newRow("us") << "(###) ###-####" << "(012) 345-6789";
        QTest::newRow("eleven") << "###########" << "01234567890";
        QTest::newRow("fixed digits kept") << "+33 # ## ##" << "+33 0 12 34";
    }

    void sampleRule()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, sample);
        QCOMPARE(PhoneFormatRecord::sampleForPattern(pattern), sample);
    }

    void shippedFormatsFollowTheLayout()
    {
        const Expected<QVariantMap> table = PropertyList::readDictionary(QABPhoneFormatModel::BuiltInFormatsResource);
        QVERIFY2(table, qPrintable(table.error()));
        // The map is ordered by key, so the expected names have to be in alphabetical order.
        QCOMPARE(table.value().keys(), QStringList({"noPlus", "plus"}));
        int formats = 0;
        for (const QString &list : {QStringLiteral("noPlus"), QStringLiteral("plus")}) {
            const QVariantList byCount = table.value().value(list).toList();
            // The position in the list is the digit count, from 0 to 13, so lists without formats
            // must still be present to keep the later ones in place.
            QCOMPARE(byCount.size(), 14);
            for (int n = 0; n < byCount.size(); ++n) {
                // Checks the type itself, since toList would turn an entry of another type into an
                // empty list and the loop below would pass over it.
                QCOMPARE(byCount.at(n).metaType().id(), int(QMetaType::QVariantList));
                for (const QVariant &entry : byCount.at(n).toList()) {
                    const QString text = entry.toString();
                    const QString pattern = text.chopped(PhoneFormatRecord::TrailerLength);
                    // A format filed under the wrong count would be offered for numbers that it
                    // cannot hold. Fixed digits count here as well.
                    QVERIFY2(slotCount(pattern) == n, qPrintable(list + ": " + text));
                    QVERIFY2(pattern.contains(u'+') == (list == QLatin1String("plus")), qPrintable(text));
                    QVERIFY2(QRegularExpression(QStringLiteral("^\\[[A-Z]{2}\\]$")).match(text.right(4)).hasMatch(), qPrintable(text));
                    ++formats;
                }
            }
        }
        // Guards against a table of empty lists, for which the loops above would check nothing.
        QVERIFY(formats > 20);
    }

    void shippedCountriesHoldRecordsWithTheirSamples()
    {
        const Expected<QVariantMap> countries = PropertyList::readDictionary(QStringLiteral(":/PhoneTemplate/countryFormatters.plist"));
        QVERIFY2(countries, qPrintable(countries.error()));
        QVERIFY(countries.value().contains("Custom"));
        QVERIFY(countries.value().size() >= 4);
        for (auto it = countries.value().constBegin(); it != countries.value().constEnd(); ++it) {
            const QVariantList records = it.value().toList();
            QVERIFY2(!records.isEmpty(), qPrintable(it.key()));
            for (int i = 0; i < records.size(); ++i) {
                const QVariantMap record = records.at(i).toMap();
                const QString pattern = record.value(PhoneFormatRecord::PatternKey).toString();
                QVERIFY(!pattern.isEmpty());
                // The filter for typed text must leave the pattern unchanged, so a shipped format
                // contains just characters that a user could type as well.
                QCOMPARE(PhoneFormatRecord::filteredFormatText(pattern), pattern);
                // The sample is stored in the table, not computed on reading, so it has to agree
                // with the rule; the index is the position written as text.
                QCOMPARE(record.value(PhoneFormatRecord::SampleKey).toString(), PhoneFormatRecord::sampleForPattern(pattern));
                QCOMPARE(record.value(PhoneFormatRecord::IndexKey).toString(), QString::number(i));
            }
        }
    }

    void registeredUnderItsName()
    {
        QABPhoneFormatModel *shared = QABPhoneFormatModel::sharedInstance();
        // The model has two base classes, whose parts may lie at different addresses. The casts
        // make both sides pointers to the same base before they are compared.
        QCOMPARE(ClassRegistry::find<PhoneFormatter>(ClassName::QABPhoneFormatModel), static_cast<PhoneFormatter *>(shared));
        QCOMPARE(ClassRegistry::find<QCMKPhoneNumberFormatter>(ClassName::QABPhoneFormatModel),
                 static_cast<QCMKPhoneNumberFormatter *>(shared));
    }

    void callSummaryUsesTheInstalledFormats()
    {
        setUserPatterns({"## ## ## ## ##"});
        QABPhoneFormatModel *shared = QABPhoneFormatModel::sharedInstance();
        // The shared model may have been built by an earlier test with other patterns, so it is
        // told to read the new ones.
        shared->formattersChanged();
        const QCMKCall call(QVariantMap{{"SUBJECT", "S"}, {"CALL-PHONE-NUMBER", "0140203040"}});
        // With no formatter installed, the summary shows the number as the call holds it. The same
        // call object gives the formatted text after the installation, so the summary is not fixed
        // when the call is created.
        QCOMPARE(call.valueForProperty(kQCMKSummaryProperty).toString(), QString("S<!--NB-->0140203040 - 00:00:00"));
        QCMKPhoneNumberFormatter::setSharedFormatter(ClassRegistry::find<QCMKPhoneNumberFormatter>(ClassName::QABPhoneFormatModel));
        QCOMPARE(call.valueForProperty(kQCMKSummaryProperty).toString(), QString("S<!--NB-->01 40 20 30 40 - 00:00:00"));
    }
};

CW_TEST_MAIN(tst_QABPhoneFormatModel)
#include "tst_QABPhoneFormatModel.moc"
