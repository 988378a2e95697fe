/*
 * Tests how merge letters in plain text and RTF are filled by a host that takes scripts. A letter
 * passes through beginRun() with the template's bytes, compile() with a script that QABMergeScript
 * builds for one copy, and execute(), which rewrites that copy on disk. The tests put a template
 * under the copy's path in a temporary folder, run these steps in order and compare the file byte
 * for byte. Refusals are covered too: scripts that do not fit the copy, templates that cannot be
 * merged, values the encoding cannot hold and a copy that does not exist.
 */
#include "Modules/DocumentMerge/QABInProcessScriptHost.h"
#include "Modules/DocumentMerge/QABMergeScript.h"
#include "TestMain.h"

#include <QTemporaryDir>

namespace {

// Gives a marker when the file cannot be opened, so a missing copy shows up in the caller's
// comparison and is not mistaken for an empty letter.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Returns void because QVERIFY and QCOMPARE leave a function with a plain return. A failure here
// is recorded for the running test but ends only this helper; the caller goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One letter of a run: the copy holds the template, as the engine writes it.
Status fillLetter(QABInProcessScriptHost &host, const QString &copy, const QList<QABMergeField> &fields)
{
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("no copy"));
    // Each step needs the one before it, so the first failed Status is returned and the later
    // steps are not tried.
    if (const Status begun = host.beginRun(file.readAll()); !begun)
        return begun;
    if (const Status compiled = host.compile(QABMergeScript::build(copy, fields), copy); !compiled)
        return compiled;
    return host.execute();
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name without the ending then runs once per row, fetching the columns by name.
class tst_QABInProcessScriptHost : public QObject
{
    Q_OBJECT

private slots:
    // Every row but the last takes a script from build() and makes one thing wrong, so a host that
    // checked only part of the script would let a row through.
    void compileRefuses_data()
    {
        QTest::addColumn<QString>("script");
        const QString copy = QStringLiteral("/letters/merged_Contact-x.doc");
        const QList<QABMergeField> fields{{QStringLiteral("${contact.name}"), QStringLiteral("Ann")}};
        QTest::newRow("another copy") << QABMergeScript::build(QStringLiteral("/letters/other.doc"), fields);
        // Only the quoted name is changed; the rest still fits the copy. If build() worded this
        // differently, the replacement would find nothing, the script would stay valid and the row
        // would fail.
        QString otherDocument = QABMergeScript::build(copy, fields);
        otherDocument.replace(QStringLiteral("named \"merged_Contact-x.doc\""), QStringLiteral("named \"mine.doc\""));
        QTest::newRow("another document") << otherDocument;
        // The script writes the path with colons; the row puts the slash form in its place, which
        // must not pass as another spelling of the same path.
        QTest::newRow("path written plainly") << QABMergeScript::build(copy, fields).replace(
            QStringLiteral(":letters:merged_Contact-x.doc"), copy);
        QTest::newRow("cut short") << QABMergeScript::build(copy, fields).chopped(30);
        QTest::newRow("not a letter script") << QStringLiteral("do shell script \"true\"\n");
    }

    // No run is begun and nothing is on disk, so compile() has only the script and the path to
    // judge by. The second check makes sure a refused script leaves nothing for execute() to run.
    void compileRefuses()
    {
        QFETCH(QString, script);
        QABInProcessScriptHost host;
        QVERIFY(!host.compile(script, QStringLiteral("/letters/merged_Contact-x.doc")).ok());
        QVERIFY(!host.execute().ok());
    }

    void text_data()
    {
        QTest::addColumn<QByteArray>("letter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("merged");
        QTest::newRow("utf-8") << QByteArray("Dear ${contact.name},\nBye ${contact.name}\n")
                               << QStringLiteral("Zoë <&> \"Z\"") << QByteArray("Dear Zoë <&> \"Z\",\nBye Zoë <&> \"Z\"\n");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFHi ${contact.name}") << QStringLiteral("Zoë")
                                         << QByteArray("\xEF\xBB\xBFHi Zoë");
        // A lone E9 byte followed by "t" is not valid UTF-8, so the letter is taken as
        // Windows-1252 and the value's ë must be written as the single byte EB.
        QTest::newRow("windows-1252") << QByteArray("Cher ${contact.name} \xE9t\xE9") << QStringLiteral("Zoë")
                                      << QByteArray("Cher Zo\xEB \xE9t\xE9");
        // The value's own breaks give way to the letter's: CRLF becomes LF here, and LF becomes
        // CRLF in the next row.
        QTest::newRow("line break, unix") << QByteArray("To:\n${contact.name}\n") << QStringLiteral("1 Quay\r\nLyon")
                                          << QByteArray("To:\n1 Quay\nLyon\n");
        QTest::newRow("line break, crlf") << QByteArray("To:\r\n${contact.name}\r\n") << QStringLiteral("1 Quay\nLyon")
                                          << QByteArray("To:\r\n1 Quay\r\nLyon\r\n");
        // The first "$" belongs to no placeholder and must stay, without hiding the one that
        // starts right after it: "$" + "Ann" + "Ann".
        QTest::newRow("adjacent, after a stray sign") << QByteArray("$${contact.name}${contact.name}")
                                                      << QStringLiteral("Ann") << QByteArray("$AnnAnn");
        QTest::newRow("other placeholders stay") << QByteArray("${contact.nickname} ${contact.name}")
                                                 << QStringLiteral("Ann") << QByteArray("${contact.nickname} Ann");
    }

    // Text letters keep their encoding and line breaks; only the copy is written.
    void text()
    {
        QFETCH(QByteArray, letter);
        QFETCH(QString, value);
        QFETCH(QByteArray, merged);
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        const QString other = folder.filePath(QStringLiteral("other.txt"));
        writeAll(copy, letter);
        // The neighbour holds the same placeholder, so a host that touched more than the copy it
        // was given would change it.
        writeAll(other, letter);
        QABInProcessScriptHost host;
        const Status ran = fillLetter(host, copy, {{QStringLiteral("${contact.name}"), value}});
        QVERIFY2(ran.ok(), qPrintable(ran.error()));
        QCOMPARE(readAll(copy), merged);
        QCOMPARE(readAll(other), letter);
        // Two files went in and two must be there afterwards; a working file left beside the copy
        // would make three.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    }

    void rtf_data()
    {
        QTest::addColumn<QByteArray>("letter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("merged");
        // The font is named like the placeholder, and it must survive in every row. The outer
        // group is left open here, so each row ends with the brace that closes it.
        const QByteArray head = "{\\rtf1\\ansi{\\fonttbl{\\f0 ${contact.name};}}";
        // The placeholder is broken by a bold group and by \'6D, the hex escape for "m". The value
        // goes where the placeholder began, and the group stays with its formatting but no text.
        QTest::newRow("across groups") << head + "Dear $\\{cont{\\b act}.na\\'6De\\}!\\par}" << QStringLiteral("Ann")
                                       << head + "Dear Ann{\\b }!\\par}";
        QTest::newRow("escapes in the value") << head + "$\\{contact.name\\}}" << QStringLiteral("{a\\b}\nZo\u00eb")
                                              << head + "\\{a\\\\b\\}\\line Zo{\\uc1\\u235?}}";
        QTest::newRow("unicode escape with fallback") << head + "\\u36?\\{contact.name\\}}" << QStringLiteral("Ann")
                                                      << head + "Ann}";
        QTest::newRow("not across paragraphs") << head + "$\\{contact.\\par name\\}}" << QStringLiteral("Ann")
                                               << head + "$\\{contact.\\par name\\}}";
        // \* marks a destination that readers may ignore, so its text is not part of the visible
        // letter and stays as it is.
        QTest::newRow("hidden destination") << head + "{\\*\\x $\\{contact.name\\}}}" << QStringLiteral("Ann")
                                            << head + "{\\*\\x $\\{contact.name\\}}}";
    }

    // RTF: placeholders as a reader sees them; values escaped; the table's text is not the letter's.
    void rtf()
    {
        QFETCH(QByteArray, letter);
        QFETCH(QString, value);
        QFETCH(QByteArray, merged);
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        writeAll(copy, letter);
        QABInProcessScriptHost host;
        const Status ran = fillLetter(host, copy, {{QStringLiteral("${contact.name}"), value}});
        QVERIFY2(ran.ok(), qPrintable(ran.error()));
        QCOMPARE(readAll(copy), merged);
    }

    void runFails_data()
    {
        QTest::addColumn<QByteArray>("letter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("refusedAtBegin"); // the template, before any letter
        QTest::newRow("binary document") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 ${contact.name}")
                                         << QStringLiteral("Ann")
                                         << QStringLiteral("binary word-processor documents are not merged") << true;
        // The length is given because the text holds a zero byte, where the constructor would
        // otherwise stop: 15 characters of placeholder and 3 control bytes make 18.
        QTest::newRow("not text") << QByteArray("${contact.name}\0\1\2", 18) << QStringLiteral("Ann")
                                  << QStringLiteral("it is neither DOCX, ODT, RTF nor plain text") << true;
        // The template itself is fine, so beginRun() accepts it. Only the value's Ł has no place
        // in Windows-1252, which shows when the letter is executed.
        QTest::newRow("value outside windows-1252") << QByteArray("Cher ${contact.name} \xE9t\xE9")
                                                    << QStringLiteral("Łukasz")
                                                    << QStringLiteral("a value cannot be written in Windows-1252")
                                                    << false;
    }

    // A letter that cannot be filled is left as it was, and the reason says why.
    void runFails()
    {
        QFETCH(QByteArray, letter);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        QFETCH(bool, refusedAtBegin);
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        writeAll(copy, letter);
        QABInProcessScriptHost host;
        const Status begun = host.beginRun(letter);
        QCOMPARE(begun.ok(), !refusedAtBegin);
        // compile() must succeed even after a refused beginRun(), as it judges the script and not
        // the template. It is execute() that must then fail.
        QVERIFY(host.compile(QABMergeScript::build(copy, {{QStringLiteral("${contact.name}"), value}}), copy).ok());
        const Status ran = host.execute();
        QVERIFY(!ran.ok());
        const QString error = refusedAtBegin ? begun.error() : ran.error();
        // Only the start is compared, so the message may go on with further detail.
        QVERIFY2(error.startsWith(reason), qPrintable(error));
        QCOMPARE(readAll(copy), letter);
    }

    // One run, several letters: each written from the template cut once, with its own values,
    // whatever their number of lines.
    void lettersOfOneRun()
    {
        QTemporaryDir folder;
        const QByteArray letter = "To:\r\n${contact.name}, ${contact.name}\r\n";
        QABInProcessScriptHost host;
        QVERIFY(host.beginRun(letter).ok());
        // A two-line value, a one-line value and an empty one, in that order: text or offsets kept
        // from a longer letter would show in the next. The empty value removes the placeholders
        // and leaves ", ".
        const QList<std::pair<QString, QByteArray>> letters{{QStringLiteral("1 Quay\nLyon"), "To:\r\n1 Quay\r\nLyon, 1 Quay\r\nLyon\r\n"},
                                                            {QStringLiteral("Ann"), "To:\r\nAnn, Ann\r\n"},
                                                            {QString(), "To:\r\n, \r\n"}};
        for (qsizetype i = 0; i < letters.size(); ++i) {
            const QString copy = folder.filePath(QStringLiteral("merged_Contact-%1.txt").arg(i));
            writeAll(copy, letter);
            QVERIFY(host.compile(QABMergeScript::build(copy, {{QStringLiteral("${contact.name}"), letters.at(i).first}}), copy).ok());
            const Status ran = host.execute();
            QVERIFY2(ran.ok(), qPrintable(ran.error()));
            QCOMPARE(readAll(copy), letters.at(i).second);
        }
        // The last script compiled and ran, yet execute() must fail once the run is over.
        host.endRun();
        QVERIFY(!host.execute().ok());
    }

    // compile() succeeds without a file at the path, so the missing copy is found only by
    // execute(), which must fail and not create it.
    void missingCopy()
    {
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        QABInProcessScriptHost host;
        QVERIFY(host.beginRun("Dear ${contact.name}").ok());
        QVERIFY(host.compile(QABMergeScript::build(copy, {}), copy).ok());
        QVERIFY(!host.execute().ok());
        QVERIFY(!QFile::exists(copy));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc file has to be included
// after it.
CW_TEST_MAIN(tst_QABInProcessScriptHost)
#include "tst_QABInProcessScriptHost.moc"
