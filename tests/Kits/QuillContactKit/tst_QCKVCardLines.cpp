/*
 * Feeds raw vCard bytes to ContentLineReader and compares a text rendering of what comes out, then
 * checks single lines through parseContentLine(). describe() flattens cards, lines and parameters
 * into one string list, so a row of lines_data() is just input bytes and the list expected from
 * them. Problems arrive through a callback while the cards are being read, but are collected apart
 * and put after the last card, so their place in the list says nothing about when they were
 * raised.
 */
#include "Kits/QuillContactKit/QCKVCardLines.h"
#include "TestMain.h"

// The reader's first layer alone: cards and their content lines, before anything is mapped.
class TestQCKVCardLines : public QObject
{
    Q_OBJECT

private:
    // "line N: group.NAME;PARAM=v1,v2:value" for each line of each card, then the problems.
    static QStringList describe(const QByteArray &data)
    {
        // Declared before the reader because the callback holds a reference to it.
        QStringList problems;
        QCKVCard::ContentLineReader reader(data, [&problems](const QString &text) { problems.append(text); });
        QStringList described;
        // Reusing one card means nextCard() has to clear the previous lines; leftovers would show
        // up under the next card.
        QCKVCard::Card card; // one for all, as the reader uses it
        while (reader.nextCard(card)) {
            described.append(QStringLiteral("card %1 at %2").arg(card.index).arg(card.line));
            for (const QCKVCard::ContentLine &line : card.lines) {
                QString text = QStringLiteral("line %1: ").arg(line.line);
                if (!line.group.isEmpty())
                    text += QString::fromUtf8(line.group) + u'.';
                text += QString::fromUtf8(line.name);
                for (const QCKVCard::Parameter &param : line.params) {
                    QStringList values;
                    for (const QByteArray &value : param.values)
                        values.append(QString::fromUtf8(value));
                    text += u';' + QString::fromUtf8(param.name) + u'=' + values.join(u',');
                }
                described.append(text + u':' + QString::fromUtf8(line.value));
            }
        }
        return described + problems;
    }

private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("folds, any line end")
            << QByteArray("BEGIN:VCARD\r\nNOTE:one\r\n two\n\tthree\rFN:x\r\nEND:VCARD\r\n")
            << QStringList{"card 1 at 1", "line 2: NOTE:onetwothree", "line 5: FN:x"};
        // After a soft break the next line's leading blank belongs to the text, giving "Gently
        // cleans". After an ordinary line end it marks a fold and is dropped, giving "soapmore".
        QTest::newRow("soft breaks before blanks and folds")
            << QByteArray("BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Gently=\r\n cleans=\r\nsoap\r\n more\r\nEND:VCARD\r\n")
            << QStringList{"card 1 at 1", "line 2: NOTE;ENCODING=QUOTED-PRINTABLE:Gently cleanssoapmore"};
        // The trailing "=" asks for another line, but END:VCARD must not be swallowed as its
        // continuation, or the card would lose its end.
        QTest::newRow("soft break at the end of the card")
            << QByteArray("BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:a=\r\nEND:VCARD\r\n")
            << QStringList{"card 1 at 1", "line 2: NOTE;ENCODING=QUOTED-PRINTABLE:a",
                           "card 1, line 2: the quoted-printable value goes on past the end of the card; it ends there"};
        // Semicolons and colons inside quotes do not end a parameter, so the value starts at the
        // first colon outside them. Bare WORK and fax become upper-case TYPE parameters, while a
        // value given with its name keeps its case.
        QTest::newRow("parameters with quotes and commas")
            << QByteArray("BEGIN:VCARD\r\nitem1.ADR;type=\"work,pref\";LABEL=\"1 Main St; Suite 2: back\",x;X-Y=a,\"b,c\":;;1 Main\r\n"
                          "TEL;WORK;fax;PREF=1:123\r\nEND:VCARD\r\n")
            << QStringList{"card 1 at 1", "line 2: item1.ADR;TYPE=work,pref;LABEL=1 Main St; Suite 2: back,x;X-Y=a,b,c:;;1 Main",
                           "line 3: TEL;TYPE=WORK;TYPE=FAX;PREF=1:123"};
        QTest::newRow("damaged lines")
            << QByteArray("junk\r\nBEGIN:VCARD\r\nno colon\r\n:no name\r\nbad name:x\r\nBEGI\r\n N:VCARD\r\nX-OK;=1;\xFFZ=2:v\r\n"
                          "BEGIN:VCARD\r\nFN:second\r\n")
            << QStringList{"card 1 at 2", "line 8: X-OK:v", "card 2 at 9", "line 10: FN:second",
                           "line 1 is outside any card and is skipped",
                           "card 1, line 3: the line is not a vCard property and is skipped",
                           "card 1, line 4: the line is not a vCard property and is skipped",
                           "card 1, line 5: the line is not a vCard property and is skipped",
                           "card 1, line 6: the line is not a vCard property and is skipped",
                           "card 1, line 2: the card has no END:VCARD and ends where the next begins",
                           "card 2, line 9: the card has no END:VCARD and ends with the data"};
        QTest::newRow("unindented base64 of a 2.1 card")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;BASE64:AAAA\r\nBBBB\r\n\r\nX-A:b\r\nEND:VCARD\r\n")
            << QStringList{"card 1 at 1", "line 2: VERSION:2.1", "line 3: PHOTO;ENCODING=BASE64:AAAABBBB", "line 6: X-A:b"};
    }

    void lines()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(data), expected);
    }

    // One ContentLine is parsed into four times, so the last checks also show that encoding and
    // preference do not linger from the line before.
    void encodingAndPreference()
    {
        QCKVCard::ContentLine line;
        QVERIFY(QCKVCard::parseContentLine("TEL;ENCODING=quoted-printable;TYPE=cell,pref:1", line));
        QCOMPARE(line.encoding, QCKVCard::Encoding::QuotedPrintable);
        // TYPE=pref without a PREF parameter counts as preference 1.
        QCOMPARE(line.preference(), 1);
        const QCKVCard::Types types = line.types();
        QCOMPARE(QList<QByteArray>(types.cbegin(), types.cend()), (QList<QByteArray>{"CELL", "PREF"}));
        QVERIFY(QCKVCard::parseContentLine("PHOTO;ENCODING=b;PREF=3:AAAA", line));
        QCOMPARE(line.encoding, QCKVCard::Encoding::Base64);
        QCOMPARE(line.preference(), 3);
        // Zero lies below the lowest preference and is raised to 1.
        QVERIFY(QCKVCard::parseContentLine("EMAIL;PREF=0:a", line));
        QCOMPARE(line.preference(), 1);
        QVERIFY(QCKVCard::parseContentLine("EMAIL:a", line));
        QCOMPARE(line.encoding, QCKVCard::Encoding::Plain);
        // Lower numbers are preferred, so INT_MAX ranks a line that states nothing behind those
        // that state a preference.
        QCOMPARE(line.preference(), INT_MAX);
    }
};

CW_TEST_MAIN(TestQCKVCardLines)
#include "tst_QCKVCardLines.moc"
