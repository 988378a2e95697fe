#include "TestMain.h"
#include "Plugins/AddressBook/Controllers/ContactSearch.h"
#include "Plugins/AddressBook/Controllers/ContactStatusText.h"

#include <QTest>

class tst_ContactSearch : public QObject
{
    Q_OBJECT

private slots:
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<bool>("found");
        const QString helene = QStringLiteral("Hélène Dupré hd@example.org");
        const QString john = QStringLiteral("John Smith Initech");
        QTest::newRow("plain accents") << "helene" << helene << true;
        QTest::newRow("capitals") << "HELENE" << helene << true;
        QTest::newRow("accent typed") << "DUPRÉ" << helene << true;
        QTest::newRow("other accent of the letter") << "hèlêne" << helene << true;
        QTest::newRow("word order") << "smi jo" << john << true;
        QTest::newRow("every word needed") << "smi ann" << john << false;
        QTest::newRow("two blanks") << "jo  smi" << john << true;
        QTest::newRow("blanks at the ends") << "  jo smi  " << john << true;
        QTest::newRow("invalid word dropped") << "( smith" << john << true;
        QTest::newRow("invalid word alone") << "(" << john << true;
        QTest::newRow("blanks only") << "   " << john << true;
        QTest::newRow("empty") << "" << john << true;
        QTest::newRow("a dot is any character") << "j.hn" << john << true;
        QTest::newRow("not there") << "zeta" << john << false;
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, flat);
        QFETCH(bool, found);
        QCOMPARE(ContactSearch(text).matches(flat), found);
    }

    void foldingAndBlanks()
    {
        QCOMPARE(ContactSearch::foldAccents(QStringLiteral("É")), QStringLiteral("[eéèêë]"));
        QCOMPARE(ContactSearch::foldAccents(QStringLiteral("Ñx")), QStringLiteral("[nñ]x"));
        QCOMPARE(ContactSearch::normalizeBlanks(QStringLiteral(" a   b  c ")), QStringLiteral("a b c"));
        QCOMPARE(ContactSearch::normalizeBlanks(QStringLiteral("a    b")), QStringLiteral("a b"));
        // A run of five leaves an empty word, which matches everything.
        QCOMPARE(ContactSearch::normalizeBlanks(QStringLiteral("a     b")), QStringLiteral("a  b"));
        QVERIFY(ContactSearch(QStringLiteral("zz     qq")).matches(QStringLiteral("zz qq")));
        QCOMPARE(ContactSearch(QStringLiteral("( smith")).wordCount(), 1);
    }

    void aRunawayWordCountsAsNotFound()
    {
        // From the start of the run of a's the alternation tries every way to split it before it
        // would reach the "c": the step limit ends the word for this text, which then counts as
        // not matching, instead of holding the window for hours.
        const QString text = QString(60, u'a') + QStringLiteral(" Smith c");
        QVERIFY(!ContactSearch(QStringLiteral("(a|aa)*c")).matches(text));
        QVERIFY(!ContactSearch(QStringLiteral("smith (a|aa)*c")).matches(text));
        // The same word on a short text, and a plain word on the long one, still match.
        QVERIFY(ContactSearch(QStringLiteral("(a|aa)*c")).matches(QStringLiteral("aaac")));
        QVERIFY(ContactSearch(QStringLiteral("smith")).matches(text));
    }

    void typingOn_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("extends");
        QTest::newRow("typed on") << "s" << "sm" << true;
        QTest::newRow("case") << "S" << "sm" << true;
        QTest::newRow("same") << "sm" << "sm" << true;
        QTest::newRow("deleted back") << "sm" << "s" << false;
        QTest::newRow("changed") << "sm" << "sa" << false;
        QTest::newRow("no previous") << "" << "sm" << true;
        QTest::newRow("wildcard in previous") << "s?i" << "smit" << true;
        QTest::newRow("brackets are plain") << "[a" << "[ab" << true;
    }
    void typingOn()
    {
        QFETCH(QString, previous);
        QFETCH(QString, text);
        QFETCH(bool, extends);
        QCOMPARE(ContactSearch::extendsPreviousSearch(text, previous), extends);
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("searchOn");
        QTest::addColumn<QString>("text");
        QTest::newRow("none, no search") << 0 << 9 << false << "";
        QTest::newRow("none, search") << 0 << 5 << true << "5 contact(s) found";
        QTest::newRow("one, no search") << 1 << 9 << false << "1 contact selected";
        QTest::newRow("one, search") << 1 << 5 << true << "5 contact(s) found - 1 contact selected";
        QTest::newRow("two, no search") << 2 << 9 << false << "2 contacts selected";
        QTest::newRow("two, search") << 2 << 5 << true << "5 contact(s) found - 2 contacts selected";
    }
    void statusTexts()
    {
        QFETCH(int, selected);
        QFETCH(int, shown);
        QFETCH(bool, searchOn);
        QFETCH(QString, text);
        QCOMPARE(ContactStatusText::forSelection(selected, shown, searchOn), text);
    }
};

CW_TEST_MAIN(tst_ContactSearch)
#include "tst_ContactSearch.moc"
