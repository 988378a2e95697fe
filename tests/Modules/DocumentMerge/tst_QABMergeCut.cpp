#include "Modules/DocumentMerge/QABMergeCut.h"
#include "Modules/DocumentMerge/QABMergeRtfFormat.h"
#include "Modules/DocumentMerge/QABMergeTextFormat.h"
#include "Modules/DocumentMerge/QABMergeXmlFormat.h"
#include "TestMain.h"

namespace {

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
        return {[document, dialect](const QList<QABMergeField> &fields) { return QABMergeXmlFormat::merge(document, dialect, fields); },
                [](const QString &line) -> Expected<QByteArray> { return QABMergeXmlFormat::escapedLine(line); }};
    }
    if (kind == QStringLiteral("rtf"))
        return {[document](const QList<QABMergeField> &fields) { return QABMergeRtfFormat::merge(document, fields); },
                [](const QString &line) -> Expected<QByteArray> { return QABMergeRtfFormat::escaped(line); }};
    const TextEncoding::Encoding encoding = QABMergeTextFormat::encodingOf(document).value_or(TextEncoding::UTF8);
    return {[document](const QList<QABMergeField> &fields) { return QABMergeTextFormat::merge(document, fields); },
            [encoding](const QString &line) { return QABMergeTextFormat::encodedLine(line, encoding); }};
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
            const Expected<QByteArray> filled = cut.value().fill(values, format.writeLine);
            QCOMPARE(filled.ok(), merged.ok());
            if (merged.ok())
                QCOMPARE(filled.value(), merged.value());
            else
                QVERIFY2(filled.error().startsWith(QStringLiteral("a value cannot be written in")), qPrintable(filled.error()));
        }
    }
};

CW_TEST_MAIN(tst_QABMergeCut)
#include "tst_QABMergeCut.moc"
