/*
 * Runs a table of template texts through QMEKTemplateFiller::fill and compares each result with
 * the expected text. Each row gives the text, the html flag and the outcome, and the same sample
 * values are built afresh for each row, so no row depends on another.
 */
#include "Kits/QuillMessageKit/QMEKTemplateFiller.h"

#include "TestMain.h"

#include <QTimeZone>

class TestQMEKTemplateFiller : public QObject
{
    Q_OBJECT

private:
    static QMEKTemplateValues values()
    {
        QMEKTemplateValues v;
        v.organization = QStringLiteral("Dupont & Fils");
        v.title = QStringLiteral("Dr");
        v.firstname = QStringLiteral("Paul");
        v.lastname = QStringLiteral("<Martin>");
        // This value holds a placeholder itself. Filling "${Fullname}" must stop at "Paul
        // ${Name}"; a second pass over the result would give "Paul <Martin>".
        v.fullname = QStringLiteral("Paul ${Name}");
        v.email = QStringLiteral("paul@example.org");
        v.subject = QStringLiteral("News");
        v.fromAddress = QStringLiteral("marie@example.org");
        v.fromName = QStringLiteral("Marie");
        // The hour and minute have one digit, so the expected "09:05" also proves the padding with
        // zeros.
        v.setDates(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7), QTimeZone("Europe/Paris")));
        return v;
    }

private slots:
    void fill_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("filled");
        QTest::newRow("names") << "Dear ${Title} ${Firstname} ${Name}," << false << "Dear Dr Paul <Martin>,";
        QTest::newRow("every occurrence") << "${Firstname}${Firstname} ${Email}" << false
                                          << "PaulPaul paul@example.org";
        // Only the inserted values are escaped: the template's own <p> tags come through as they
        // are.
        QTest::newRow("html escapes values") << "<p>${Organization} ${Name}</p>" << true
                                             << "<p>Dupont &amp; Fils &lt;Martin&gt;</p>";
        QTest::newRow("text keeps values") << "${Organization}" << false << "Dupont & Fils";
        QTest::newRow("a value is not filled again") << "${Fullname}" << false << "Paul ${Name}";
        // Two cases in one row: a complete placeholder with a name the filler doesn't know, and a
        // known-looking start without its closing brace.
        QTest::newRow("custom placeholders stay") << "${CustomOne} ${Unknown" << false << "${CustomOne} ${Unknown";
        QTest::newRow("sender and subject") << "${Subject} from ${FromName} <${FromAddress}>" << false
                                            << "News from Marie <marie@example.org>";
        QTest::newRow("day and month") << "${Today} ${ThisMonth}" << false << "Monday December";
        QTest::newRow("short date and time") << "${ShortDate} ${ShortTime}" << false << "2026-12-14 09:05";
        QTest::newRow("nothing to fill") << "plain ${ text" << false << "plain ${ text";
    }

    void fill()
    {
        QFETCH(QString, text);
        QFETCH(bool, html);
        QFETCH(QString, filled);
        QCOMPARE(QMEKTemplateFiller::fill(text, values(), html), filled);
    }
};

CW_TEST_MAIN(TestQMEKTemplateFiller)
#include "tst_QMEKTemplateFiller.moc"
