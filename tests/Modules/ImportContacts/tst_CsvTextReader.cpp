/*
 * Checks how tab-separated text becomes rows of cells and how a file's bytes become such text
 * under a chosen encoding. The parser settles on one kind of line end for the whole text, and the
 * tests read that choice from the log as well as from the rows. The file tests write their bytes
 * to a temporary directory first and then compare the first cell. A file that cannot be taken has
 * to come back as an error in the Expected, without rows.
 */
#include "Modules/ImportContacts/CsvTextReader.h"

#include "LogCapture.h"
#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using Rows = QList<QStringList>;
// Needed to pass the enum through the QVariant columns of the test data.
Q_DECLARE_METATYPE(TextEncoding::Encoding)

class TestCsvTextReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QByteArray &bytes)
    {
        // Counts across calls, so each fixture gets a file name of its own.
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("file%1.txt").arg(++n));
        QFile file(path);
        // QVERIFY returns without a value and cannot be used in a function that returns a path, so
        // a failed write ends the program here.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("logged");

        // The column count is that of the widest row: two and three cells give 3.
        QTest::newRow("LF") << QStringLiteral("a\tb\nc\td\te") << Rows{{"a", "b"}, {"c", "d", "e"}} << 3 << "linux";
        QTest::newRow("CR LF") << QStringLiteral("a\tb\r\nc") << Rows{{"a", "b"}, {"c"}} << 2 << "windows";
        QTest::newRow("CR") << QStringLiteral("a\rb\rc") << Rows{{"a"}, {"b"}, {"c"}} << 1 << "mac";
        QTest::newRow("no line end is one line") << QStringLiteral("a\tb") << Rows{{"a", "b"}} << 2 << "windows";
        // Splitting at CR LF would leave b and c in one row. LF is chosen for the whole text, and
        // the CR stays as part of the first cell.
        QTest::newRow("LF with one CR LF keeps the CR")
            << QStringLiteral("a\r\nb\nc") << Rows{{"a\r"}, {"b"}, {"c"}} << 1 << "linux";
        QTest::newRow("last line end ends the last record")
            << QStringLiteral("a\tb\n") << Rows{{"a", "b"}} << 2 << "linux";
        // The line end closes one record with one empty cell. It does not open a second record.
        QTest::newRow("only a line end") << QStringLiteral("\r\n") << Rows{{""}} << 1 << "windows";
        // The tab inside the quotes still separates cells, so the quoted text falls into two cells
        // and keeps its quote characters.
        QTest::newRow("quotes mean nothing")
            << QStringLiteral("\"x\ty\"\t\" z \"") << Rows{{"\"x", "y\"", "\" z \""}} << 3 << "windows";
        QTest::newRow("empty cells and lines, no trimming")
            << QStringLiteral(" a \t\t\n\nb") << Rows{{" a ", "", ""}, {""}, {"b"}} << 3 << "linux";
        // Even an empty text yields one row with one empty cell, so callers can read the first
        // cell of a parsed text.
        QTest::newRow("empty text") << QString() << Rows{{""}} << 1 << "windows";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        QFETCH(int, columns);
        QFETCH(QString, logged);
        // Has to exist before parse runs, since the chosen line end is logged during that call.
        LogCapture log;
        const CsvText parsed = CsvTextReader::parse(text);
        QCOMPARE(parsed.rows, rows);
        QCOMPARE(parsed.columnCount, columns);
        QVERIFY(log.contains(QStringLiteral("*** %1 end of lines ***").arg(logged)));
    }

    void readFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding::Encoding>("encoding");
        QTest::addColumn<QString>("firstCell");

        QTest::newRow("UTF-8") << QByteArray("Ren\xC3\xA9\tx") << TextEncoding::UTF8 << QStringLiteral("René");
        // The byte order mark must not end up in the first cell, where it would make the
        // comparison fail.
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBFZo\xC3\xAB") << TextEncoding::UTF8 << QStringLiteral("Zoë");
        // The length is given because the bytes contain zeros, at the first of which a plain C
        // string would end. The literal is split after FE so that the A is not read as a further
        // hex digit.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE" "A\0\xE9\0\t\0", 8) << TextEncoding::UTF16 << QStringLiteral("Aé");
        QTest::newRow("Windows-1252") << QByteArray("\x80 5") << TextEncoding::WindowsLatin1 << QStringLiteral("€ 5");
        QTest::newRow("Latin-1") << QByteArray("Ren\xE9") << TextEncoding::ISOLatin1 << QStringLiteral("René");
        QTest::newRow("Mac OS Roman") << QByteArray("Ren\x8E") << TextEncoding::MacOSRoman << QStringLiteral("René");
        // 8E cannot start a UTF-8 sequence, so the bytes are read as Mac OS Roman, where 8E is é.
        // A wrong choice of encoding therefore gives text and not an error.
        QTest::newRow("not UTF-8: Mac OS Roman instead")
            << QByteArray("Ren\x8E\tx") << TextEncoding::UTF8 << QStringLiteral("René");
    }

    void readFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding::Encoding, encoding);
        QFETCH(QString, firstCell);
        const Expected<CsvText> text = CsvTextReader::readFile(write(bytes), encoding);
        QVERIFY2(text.ok(), qPrintable(text.error()));
        QCOMPARE(text.value().rows.first().first(), firstCell);
    }

    void unreadableFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("absent.txt"));
        const Expected<CsvText> text = CsvTextReader::readFile(path, TextEncoding::UTF8);
        QVERIFY(!text.ok());
        QVERIFY(text.error().contains(path));
        // A directory exists but cannot be read as a file, and has to fail like the absent one.
        QVERIFY(!CsvTextReader::readFile(m_dir.path(), TextEncoding::UTF8).ok());
    }

    void tooLargeFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("large.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte above the limit is the smallest size that must be refused.
        QVERIFY(file.resize(CsvTextReader::MaximumFileSize + 1)); // sparse: costs no disk
        file.close();
        const Expected<CsvText> text = CsvTextReader::readFile(path, TextEncoding::UTF8);
        QVERIFY(!text.ok());
        QVERIFY(text.error().contains(QStringLiteral("256 MiB")));
    }
};

CW_TEST_MAIN(TestCsvTextReader)
#include "tst_CsvTextReader.moc"
