/*
 * Checks the QFK string functions: capitalising, accented-letter entities, search and replace with
 * one star, plain replacement, unique strings, cutting to a width and localised dates. A table
 * test is a slot paired with a _data method of the same name; Qt Test runs the slot once per row,
 * so QFETCH names and types must agree with the columns. The truncation test measures results with
 * its own font metrics, which have to use the same size and resolution as the cut. The date test
 * changes the process-wide default QLocale and sets the C locale at its end.
 */
#include "QuillFoundationKit/QFKCalendarDate.h"
#include "QuillFoundationKit/QFKString.h"
#include "TestMain.h"

#include <QFontMetricsF>
#include <QImage>
#include <QSet>

namespace {

// Widths in points of the application font at 11 points, as the cut measures them.
double width(const QString &text)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(11);
    // 2835 dots per metre times 0.0254 is about 72 dots per inch, so one pixel of advance equals
    // one point. Without this device the metrics would follow the screen's resolution and the
    // limits below would not compare.
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    return QFontMetricsF(font, &device).horizontalAdvance(text);
}

// Fixes the indicator and the size; the 11 here must stay equal to the size set in width().
QString cut(const QString &text, double length)
{
    return QFK::truncatedStringWithStringIndicatorStringFittingLengthFontSize(text, QStringLiteral("..."), length, 11);
}

} // namespace

// Private slots are the tests, run in the order declared. The class has Q_OBJECT in a source file,
// so the moc output has to be included after it.
class TestQFKString : public QObject
{
    Q_OBJECT

private slots:
    void capitalized_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capitalized");
        QTest::newRow("words") << "DE LA TOUR jean" << "De La Tour Jean";
        QTest::newRow("no-break space separates") << QString::fromUtf8("DUPONT\u00a0JEAN") << QString::fromUtf8("Dupont\u00a0Jean");
        // The leading blank and the double blank must survive, so splitting into words and joining
        // them with single blanks would fail here.
        QTest::newRow("blanks kept") << " 12 RUE  DE" << " 12 Rue  De";
        QTest::newRow("accents") << QString::fromUtf8("ÉLODIE") << QString::fromUtf8("Élodie");
        QTest::newRow("empty") << "" << "";
    }
    void capitalized()
    {
        QFETCH(QString, text);
        QFETCH(QString, capitalized);
        QCOMPARE(QFK::capitalizedString(text), capitalized);
    }
    void accentuatedEntities_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // Entity names are case-sensitive: Uuml gives a capital letter even in the middle of a
        // word.
        QTest::newRow("named") << "Ren&eacute;e M&Uuml;ller &Ccedil;a &oelig;uvre" << QString::fromUtf8("Renée MÜller Ça œuvre");
        QTest::newRow("numeric") << "Caf&#233; &#xE9;t&#XE9;" << QString::fromUtf8("Café été");
        // Only letters are decoded. Number 38 is the ampersand and 215 the multiplication sign, so
        // both stay, as do the markup escapes.
        QTest::newRow("other entities stay") << "Smith &amp; Sons &lt;b&gt; &#38; &#215;" << "Smith &amp; Sons &lt;b&gt; &#38; &#215;";
        QTest::newRow("lone ampersand") << "A & B &eacute;" << QString::fromUtf8("A & B é");
        QTest::newRow("unterminated") << "Jos&eacute" << "Jos&eacute";
        QTest::newRow("unknown name") << "&foo;x" << "&foo;x";
    }
    void accentuatedEntities()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(QFK::stringFromAccentuatedHTMLString(html), text);
    }
    void wildcard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("matches"); // the captures of every match; the first is findRegexFirstString's
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("replaced");
        QTest::newRow("no match") << "plain text" << "<b>*</b>" << QStringList{} << "[*]" << "plain text";
        QTest::newRow("several matches") << "<b>one</b> and <b>two</b>" << "<b>*</b>" << QStringList{"one", "two"} << "[*]"
                                         << "[one] and [two]";
        // The match runs from the first head to the nearest tail after it, so the inner <b>
        // belongs to the capture. What remains, d</b>, has no head and is kept.
        QTest::newRow("shortest match from the first start") << "<b>a<b>c</b>d</b>" << "<b>*</b>" << QStringList{"a<b>c"} << "*"
                                                             << "a<b>cd</b>";
        QTest::newRow("star at the start") << "a1b2b" << "*b" << QStringList{"a1", "2"} << "<*>" << "<a1><2>";
        // With nothing after the star, the shortest capture is empty, so only the equals sign is
        // replaced.
        QTest::newRow("star at the end") << "x=1;y=2" << "=*" << QStringList{"", ""} << ":*" << "x:1;y:2";
        QTest::newRow("alarm line") << "AALARM:20060405T100000\nX:1\n" << "AALARM:*\n" << QStringList{"20060405T100000"}
                                    << "TRIGGER:*\nEND\n" << "TRIGGER:20060405T100000\nEND\nX:1\n";
        QTest::newRow("trigger days") << "-P1DT2H" << "P*D" << QStringList{"1"} << "*" << "-1T2H";
        QTest::newRow("empty capture") << "<b></b>" << "<b>*</b>" << QStringList{""} << "(*)" << "()";
        QTest::newRow("case matters") << "<B>x</B>" << "<b>*</b>" << QStringList{} << "*" << "<B>x</B>";
        QTest::newRow("regular-expression characters are literal") << "a+bc a.c (x)" << "(*)" << QStringList{"x"} << "[*]"
                                                                   << "a+bc a.c [x]";
        // The head is "a" and the tail is "b*", which leaves the middle star of the text as the
        // capture.
        QTest::newRow("second star is literal") << "a*b*c" << "a*b*" << QStringList{"*"} << "<*>" << "<*>c";
        QTest::newRow("pattern without star") << "abcabc" << "b" << QStringList{"", ""} << "X" << "aXcaXc";
        QTest::newRow("replacement without star drops the match") << "k=v;" << "=*;" << QStringList{"v"} << ";" << "k;";
        // Head and tail are both empty here and would fit at every position; the rule is no match
        // and unchanged text.
        QTest::newRow("only a star matches nothing") << "abc" << "*" << QStringList{} << "[*]" << "abc";
        QTest::newRow("empty pattern matches nothing") << "abc" << "" << QStringList{} << "[*]" << "abc";
        QTest::newRow("head without tail after it") << "<b>open" << "<b>*</b>" << QStringList{} << "*" << "<b>open";
    }

    void wildcard()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QStringList, matches);
        QFETCH(QString, replacement);
        QFETCH(QString, replaced);
        // Searching comes first because the replacement below changes text in place.
        QCOMPARE(QFK::findRegexString(text, pattern), matches);
        const std::optional<QString> first = QFK::findRegexFirstString(text, pattern);
        // The optional tells no match from an empty capture: the row "empty capture" must give a
        // value that is an empty string.
        QCOMPARE(first.has_value(), !matches.isEmpty());
        if (first)
            QCOMPARE(*first, matches.first());
        QFK::replaceRegexStringWithRegexString(text, pattern, replacement);
        QCOMPARE(text, replaced);
    }

    void replaceAndContains()
    {
        QString text = QStringLiteral("TZ=Europe tz=x TZ=");
        QFK::replaceStringWithString(text, QStringLiteral("TZ="), QStringLiteral("TZID="));
        QCOMPARE(text, QStringLiteral("TZID=Europe tz=x TZID="));
        // An empty search string leaves the text as it was.
        QFK::replaceStringWithString(text, QString(), QStringLiteral("x"));
        QCOMPARE(text, QStringLiteral("TZID=Europe tz=x TZID="));

        QVERIFY(QFK::hasString(QStringLiteral("Your search returned too many results."), QStringLiteral("too many")));
        QVERIFY(!QFK::hasString(QStringLiteral("Too Many"), QStringLiteral("too many")));
    }

    void uniqueStringsDoNotRepeat()
    {
        QSet<QString> seen;
        for (int i = 0; i < 1000; ++i) {
            const QString s = QFK::uniqueString();
            QVERIFY(!s.isEmpty() && !s.contains(u'/') && !s.contains(u':'));
            seen.insert(s);
        }
        // The set drops duplicates, so a full count proves that every string was different.
        QCOMPARE(seen.size(), 1000);
    }

    void truncation()
    {
        const QString shortText = QStringLiteral("Due");
        QCOMPARE(cut(shortText, 69), shortText);

        const QString longText = QStringLiteral("Completion date of the task");
        const QString shortened = cut(longText, 69);
        QVERIFY(shortened.endsWith(QStringLiteral("...")));
        const QString head = shortened.chopped(3);
        QVERIFY(longText.startsWith(head) && !head.isEmpty());
        QVERIFY(width(shortened) <= 69);
        QVERIFY(width(longText.left(head.size() + 1) + QStringLiteral("...")) > 69); // the longest that fits

        // Even the indicator is wider than 1 point, yet it is returned whole, so a result can
        // exceed the length asked for.
        QCOMPARE(cut(longText, 1), QStringLiteral("..."));

        const QString emoji = QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀");
        // Each emoji is two UTF-16 units, so the uncut text has an even size. Had nothing been
        // cut, removing three units would leave an odd size and fail the check.
        const QString cutEmoji = cut(emoji, 40).chopped(3);
        QCOMPARE(cutEmoji.size() % 2, 0); // never half a surrogate pair
    }

    void localizedDescription()
    {
        const QDateTime date(QDate(2006, 4, 5), QTime(14, 30), Qt::LocalTime);
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // The names of day and month follow the default locale, while PM stays as it is in French.
        // %1I writes 14 hours as 2, without a leading zero.
        QCOMPARE(QFK::descriptionWithLocalizedCalendarFormat(date, QStringLiteral("%A %e %B %Y %1I:%M %p")),
                 QStringLiteral("mercredi 5 avril 2006 2:30 PM"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(QFK::descriptionWithLocalizedCalendarFormat(date, QStringLiteral("%A %e %B")), QStringLiteral("Wednesday 5 April"));
        QLocale::setDefault(QLocale::c());
    }
};

CW_TEST_MAIN(TestQFKString)
#include "tst_QFKString.moc"
