#include "ContactFixtures.h"
#include "GoldenFile.h"
#include "Kits/QuillContactKit/QCKVCardReader.h"
#include "TestMain.h"

#include <QDir>
#include <QRegularExpression>

// The writer's exact form for cards as programs write them (inputs and expected outputs under
// data/golden), and the forms real phone exports showed to be read wrongly.
class TestQCKVCardGolden : public QObject
{
    Q_OBJECT

private:
    static QString golden(const QString &name) { return QStringLiteral(QCK_TEST_DATA "/golden/") + name; }

    static QCKPersonPtr readOne(const QByteArray &card)
    {
        const QCKVCardReadResult read = QCKVCardReader::read(card);
        if (!read.errors.isEmpty() || read.people.size() != 1)
            qWarning() << read.errors;
        return read.people.value(0);
    }

private slots:
    void writerMatchesGoldenFiles_data()
    {
        QTest::addColumn<QString>("input");
        const QStringList inputs = QDir(golden(QString())).entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
        for (const QString &input : inputs) {
            if (!input.endsWith(QLatin1String(".expected.vcf")))
                QTest::newRow(qPrintable(input)) << input;
        }
    }

    // Every card of the input written with its note, its fresh UID shown as "{uid}".
    void writerMatchesGoldenFiles()
    {
        QFETCH(QString, input);
        const QCKVCardReadResult read = QCKVCardReader::read(TestFiles::read(golden(input)));
        QVERIFY2(read.errors.isEmpty(), qPrintable(read.errors.join(u'\n')));
        QVERIFY(!read.people.isEmpty());
        QString written;
        for (const QCKPersonPtr &person : read.people)
            written += person->vCardRepresentationAsStringWithNote().replace(QStringLiteral("\r\nUID:") + person->uniqueId() + QStringLiteral("\r\n"),
                                                                             QStringLiteral("\r\nUID:{uid}\r\n"));
        CW_COMPARE_GOLDEN(written, golden(QString(input).replace(QLatin1String(".vcf"), QLatin1String(".expected.vcf"))));
    }

    // A quoted-printable line may not end in a blank, so phones move it to the next line after
    // a soft break: the break is applied first, and the blank stays in the value.
    void quotedPrintableSoftBreakBeforeBlank_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank after a soft break") << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:Gently=\r\n cleans\r\n")
                                                  << QStringLiteral("Gently cleans");
        QTest::newRow("tab after a soft break") << QByteArray("NOTE;QUOTED-PRINTABLE:Gently=\r\n\tcleans\r\n")
                                                << QStringLiteral("Gently\tcleans");
        QTest::newRow("several soft breaks, LF only")
            << QByteArray("NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9=\n  au=\n lait\n") << QStringLiteral("Café  au lait");
        QTest::newRow("a fold after a line without soft break")
            << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0A\r\n two\r\n") << QStringLiteral("one\ntwo");
        QTest::newRow("a fold, then a soft break")
            << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:a\r\n b=\r\n c\r\n") << QStringLiteral("ab c");
        QTest::newRow("a fold of a value that is not quoted-printable")
            << QByteArray("NOTE:Gently=\r\n cleans\r\n") << QStringLiteral("Gently=cleans");
    }

    void quotedPrintableSoftBreakBeforeBlank()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, expected);
        const QCKPersonPtr person = readOne("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\n" + note + "END:VCARD\r\n");
        QVERIFY(person);
        QCOMPARE(person->valueForProperty(kABNoteProperty).toString(), expected);
    }

    // 3.0 allows one N: the first names the person, another is kept apart and comes back as
    // it was read.
    void secondNameLineKeptApart()
    {
        const QCKPersonPtr person =
            readOne("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nN;ENCODING=QUOTED-PRINTABLE:L=C3=A9e;Anne\r\nTEL:1\r\nEND:VCARD\r\n");
        QVERIFY(person);
        QCOMPARE(person->valueForProperty(kABLastNameProperty).toString(), QStringLiteral("Lee"));
        QCOMPARE(person->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
        const QString written = person->vCardRepresentationAsStringWithNote();
        QCOMPARE(written.count(QRegularExpression(QStringLiteral("(^|\r\n)([^.:;\r\n]+\\.)?N[;:]"))), 1);
        QVERIFY(written.contains(QStringLiteral("\r\nX-QCK-N:Lée;Anne\r\n")));
        const QCKPersonPtr again = readOne(written.toUtf8());
        QVERIFY(again);
        QCOMPARE(again->valueForProperty(kABLastNameProperty).toString(), QStringLiteral("Lee"));
        QCOMPARE(again->vCardRepresentationAsStringWithNote().replace(again->uniqueId(), QStringLiteral("{uid}")),
                 QString(written).replace(person->uniqueId(), QStringLiteral("{uid}")));
    }
};

CW_TEST_MAIN(TestQCKVCardGolden)
#include "tst_QCKVCardGolden.moc"
