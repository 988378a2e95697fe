/*
 * Checks that cutting a document once and then filling the pieces gives the same bytes as running
 * the format's own merge on the same values. formatFor pairs a document with its merge and its
 * line writer; the cut is made with the merge, and filled with the values and the writer. The
 * merge is the reference here, so the first test proves that the two paths agree, not that either
 * output is right. The RTF test goes further: it reads both results back through rtfText, to show
 * that a value next to a control word is neither swallowed nor altered.
 */
#include "Modules/DocumentMerge/QABMergeCut.h"
#include "Modules/DocumentMerge/QABMergeRtfFormat.h"
#include "Modules/DocumentMerge/QABMergeTextFormat.h"
#include "Modules/DocumentMerge/QABMergeXmlFormat.h"
#include "TestMain.h"

namespace {

// The name placeholder stands at index 0 and again at index 3, and the first value set gives the
// two different values ("Ann" and "second"). The cut has to settle such a duplicate as the merge
// does. The value lists below follow this order.
const QStringList Placeholders{QStringLiteral("${contact.name}"), QStringLiteral("${contact.city}"),
                               QStringLiteral("${me.name}"), QStringLiteral("${contact.name}")};

const QByteArray WordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const QByteArray OdtNs = "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";

// The format's own merge and its way of writing a line of a value.
struct Format
{
    QABMergeCut::Merge merge;
    QABMergeCut::LineWriter writeLine;
};

Format formatFor(const QString &kind, const QByteArray &document)
{
    if (kind == QStringLiteral("docx") || kind == QStringLiteral("odt")) {
        const auto dialect = kind == QStringLiteral("docx") ? QABMergeXmlFormat::Dialect::WordprocessingML
                                                            : QABMergeXmlFormat::Dialect::OpenDocument;
        // The document is captured by value because the lambda is called after formatFor has
        // returned; QByteArray shares its data, so the copy is cheap.
        return {[document, dialect](const QList<QABMergeField> &fields) { return QABMergeXmlFormat::merge(document, dialect, fields); },
                [](const QString &line) -> Expected<QByteArray> { return QABMergeXmlFormat::escapedLine(line); }};
    }
    if (kind == QStringLiteral("rtf"))
        return {[document](const QList<QABMergeField> &fields) { return QABMergeRtfFormat::merge(document, fields); },
                [](const QString &line) -> Expected<QByteArray> { return QABMergeRtfFormat::escaped(line); }};
    // The encoding is taken from the template, since a line of a value cannot tell which bytes the
    // document expects. When none is found, UTF-8 is used.
    const TextEncoding::Encoding encoding = QABMergeTextFormat::encodingOf(document).value_or(TextEncoding::UTF8);
    return {[document](const QList<QABMergeField> &fields) { return QABMergeTextFormat::merge(document, fields); },
            [encoding](const QString &line) { return QABMergeTextFormat::encodedLine(line, encoding); }};
}

// The text an RTF reader shows: control words with their parameters and the space that ends
// them are not text; "\uN" is one character and hides the next one.
QString rtfText(const QByteArray &rtf)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    QString text;
    int fallback = 0;
    // The byte after a backslash or a control word is read without a test for the end, so the
    // input must not stop there. A closing brace at the end, as in the document below, is enough.
    for (qsizetype at = 0; at < rtf.size();) {
        const char c = rtf.at(at++);
        if (c == '{' || c == '}' || c == '\r' || c == '\n') {
            fallback = 0;
            continue;
        }
        if (c != '\\' || !isLetter(rtf.at(at))) {
            // A backslash before a non-letter makes the next character plain text: "\{" shows "{".
            // The pair counts as one character when one is to be hidden.
            const char shown = c == '\\' ? rtf.at(at++) : c;
            if (fallback > 0)
                --fallback;
            else
                text += QLatin1Char(shown);
            continue;
        }
        const qsizetype word = at;
        while (isLetter(rtf.at(at)))
            ++at;
        const QByteArray name = rtf.mid(word, at - word);
        const qsizetype number = at;
        // A minus belongs to the control word only if a digit follows: "\b-12" is one word with
        // the parameter -12, while "\b-x" leaves "-x" as text.
        if (rtf.at(at) == '-' && isDigit(rtf.at(at + 1)))
            ++at;
        while (isDigit(rtf.at(at)))
            ++at;
        const int parameter = rtf.mid(number, at - number).toInt();
        // Only one space ends the word; a second one is text, so "\b", two spaces and "Ann" read
        // as " Ann".
        if (rtf.at(at) == ' ')
            ++at;
        if (name == "u") {
            // RTF writes code units above 32767 as negative numbers. The cast wraps them back:
            // -10179 becomes 0xD83D.
            text += QChar(char16_t(parameter));
            fallback = 1;
        } else if (name == "line") {
            text += u'\n';
        }
    }
    return text;
}

} // namespace

class tst_QABMergeCut : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheFormatsMerge_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("document");
        // The first placeholder is split over two runs with different formatting, the city comes
        // twice in one text, and the last paragraph holds a placeholder that is never closed.
        QTest::newRow("docx") << QStringLiteral("docx")
                              << "<w:document " + WordNs
                                     + "><w:body><w:p><w:r><w:t>Dear ${contact.</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                                       "<w:t xml:space=\"preserve\">name}, ${contact.city} ${contact.city}</w:t></w:r></w:p>"
                                       "<w:p><w:r><w:t a=\"1\">${me.name}</w:t></w:r><w:r><w:t>${me.</w:t></w:r></w:p>"
                                       "</w:body></w:document>";
        QTest::newRow("docx, other prefix") << QStringLiteral("docx")
                                            << QByteArray("<x:document xmlns:x=\"http://schemas.openxmlformats.org/"
                                                          "wordprocessingml/2006/main\"><x:p><x:r><x:t>${contact.city}!"
                                                          "</x:t></x:r></x:p></x:document>");
        QTest::newRow("odt") << QStringLiteral("odt")
                             << "<o " + OdtNs
                                    + "><t:p>Hi <t:span>${contact.</t:span>name}, ${contact.city}</t:p>"
                                      "<t:h><![CDATA[${me.name} & co]]></t:h></o>";
        QTest::newRow("rtf") << QStringLiteral("rtf")
                             << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 ${contact.name};}}Dear $\\{cont{\\b act}.na\\'6De\\}, "
                                           "\\u36?\\{contact.city\\}\\par ${me.name}}");
        QTest::newRow("text, crlf") << QStringLiteral("text")
                                    << QByteArray("\xEF\xBB\xBFTo:\r\n${contact.name}\r\n${contact.city}${contact.city}\r\n");
        // The byte E9 followed by "t" is not valid UTF-8. The "Łukasz" value matters for this row,
        // since windows-1252 has no "Ł".
        QTest::newRow("text, windows-1252") << QStringLiteral("text")
                                            << QByteArray("Cher ${contact.name} \xE9t\xE9 ${me.name}\n");
        QTest::newRow("no field") << QStringLiteral("text") << QByteArray("Nothing to fill: ${contact.nickname}\n");
    }

    // Filling the cut gives what the format's merge gives, value by value, whatever the values.
    void sameAsTheFormatsMerge()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, document);
        const Format format = formatFor(kind, document);
        const Expected<QABMergeCut> cut = QABMergeCut::cut(document, Placeholders, format.merge);
        QVERIFY2(cut.ok(), qPrintable(cut.error()));
        // The sets cover plain values, empty ones, the three kinds of line break with markup
        // characters, and a value that itself spells a placeholder, which would show if one path
        // filled its own output again.
        const QList<QStringList> valueSets{
            {QStringLiteral("Ann"), QStringLiteral("Lyon"), QStringLiteral("Me"), QStringLiteral("second")},
            {QString(), QString(), QString(), QString()},
            {QStringLiteral("1 Quay\nLyon\r\nFrance\rEU"), QStringLiteral("<&> \"'\t]]>"), QStringLiteral("\n"), QString()},
            {QStringLiteral("Zoë ${contact.city}"), QStringLiteral("a\\b{c}"), QStringLiteral("Łukasz"), QString()},
        };
        for (const QStringList &values : valueSets) {
            QList<QABMergeField> fields;
            for (qsizetype i = 0; i < Placeholders.size(); ++i)
                fields.append({Placeholders.at(i), values.at(i)});
            const Expected<QByteArray> merged = format.merge(fields);
            // The same cut serves all four sets, so a fill must not depend on the values of an
            // earlier one.
            const Expected<QByteArray> filled = cut.value().fill(values, format.writeLine);
            // A refusal has to match too: if the merge cannot write a value, the fill must fail as
            // well. This comes first because the values may be compared only after success.
            QCOMPARE(filled.ok(), merged.ok());
            if (merged.ok())
                QCOMPARE(filled.value(), merged.value());
            else
                QVERIFY2(filled.error().startsWith(QStringLiteral("a value cannot be written in")), qPrintable(filled.error()));
        }
    }

    void rtfValueAfterControlWord_data()
    {
        QTest::addColumn<QString>("value");
        // Written straight after "\b", "First0" would be read as the control word "bFirst" with
        // the parameter 0, and "2026-12-16" as "\b2026" followed by "-12-16". A leading space
        // would be taken as the end of the word.
        QTest::newRow("letter") << QStringLiteral("First0");
        QTest::newRow("digit") << QStringLiteral("2026-12-16");
        QTest::newRow("space") << QStringLiteral(" Ann");
        QTest::newRow("hyphen") << QStringLiteral("-12 Quay");
        QTest::newRow("backslash") << QStringLiteral("\\Ann");
        QTest::newRow("brace") << QStringLiteral("{Ann}");
        QTest::newRow("non-ascii letter") << QStringLiteral("Élise");
        QTest::newRow("empty") << QString();
    }

    // A value written where a control word ends (a bare one, one with a parameter, one the
    // placeholder's own text ran into) reads back whole, and so does the text after it, in the
    // format's merge and in the cut's letters alike.
    void rtfValueAfterControlWord()
    {
        QFETCH(QString, value);
        // In the third group "\i" sits inside the placeholder, so with an empty value it could run
        // into "end" and be read as "\iend".
        const QByteArray document = "{\\rtf1\\ansi{\\b$\\{contact.name\\}}, \\fs24$\\{contact.name\\}; "
                                    "{\\i$\\{contact.name\\i\\}end}\\par}";
        const QString expected = value + QStringLiteral(", ") + value + QStringLiteral("; ") + value + QStringLiteral("end");
        const QStringList placeholders{QStringLiteral("${contact.name}")};
        const Format format = formatFor(QStringLiteral("rtf"), document);
        const Expected<QByteArray> merged = format.merge({{placeholders.first(), value}});
        QVERIFY2(merged.ok(), qPrintable(merged.error()));
        QCOMPARE(rtfText(merged.value()), expected);
        const Expected<QABMergeCut> cut = QABMergeCut::cut(document, placeholders, format.merge);
        QVERIFY2(cut.ok(), qPrintable(cut.error()));
        const Expected<QByteArray> filled = cut.value().fill({value}, format.writeLine);
        QVERIFY2(filled.ok(), qPrintable(filled.error()));
        QCOMPARE(rtfText(filled.value()), expected);
    }
};

CW_TEST_MAIN(tst_QABMergeCut)
#include "tst_QABMergeCut.moc"
