/*
 * Tests the merging of letters that are zip containers, DOCX and ODT, along with the choice of a
 * letter's extension from its content. makeZip() builds a small archive with libzip, merge() takes
 * it through beginRun(), compile() and execute() of the script host, and readZip() opens the
 * result again so that its parts can be checked by name. The tests look at which parts are filled,
 * how values are escaped and broken into lines, and what stays untouched. The remaining tests set
 * limits: very deep nesting, too many or too large parts, and containers that cannot be read,
 * where the file must keep its bytes.
 */
#include "Modules/DocumentMerge/QABInProcessScriptHost.h"
#include "Modules/DocumentMerge/QABMergeCopy.h"
#include "Modules/DocumentMerge/QABMergeScript.h"
#include "LoadedLibraries.h"
#include "TestMain.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zip.h>

namespace {

// One part of an archive, used both to describe what makeZip() writes and to hold what readZip()
// finds. `stored` means kept without compression.
struct Entry
{
    QByteArray name;
    QByteArray bytes;
    bool stored = false;
};

// Writes the entries in the order given, which matters for ODT, where "mimetype" has to come
// first. An archive already at the path is replaced. Entries not marked as stored get libzip's
// default compression.
void makeZip(const QString &path, const QList<Entry> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (const Entry &entry : entries) {
        // The last argument, 0, leaves the buffer with the caller, and libzip reads it only when
        // the archive is closed. The entries must therefore stay alive and unchanged until
        // zip_close() below.
        zip_source_t *source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, 0);
        QVERIFY(index >= 0);
        if (entry.stored)
            QCOMPARE(zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
    }
    // This is where the file is actually written, so a failure to write shows here and not in the
    // calls above.
    QCOMPARE(zip_close(archive), 0);
}

// The entries' names in order, with each one's content and whether it is stored.
QList<Entry> readZip(const QString &path)
{
    QList<Entry> entries;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty list, which the callers notice by the number
    // of entries or by "<absent>".
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // Sized from the unpacked length in the directory, so one read can take the whole part.
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // The name belongs to the archive, so it is copied into the entry before the archive is
        // discarded.
        entries.append({QByteArray(stat.name), bytes, stat.comp_method == ZIP_CM_STORE});
    }
    // Closes without writing anything back, as the archive was opened only to be read.
    zip_discard(archive);
    return entries;
}

// A part that is not there gives a marker, so a check on its content fails and prints "<absent>"
// as the reason.
QByteArray entry(const QList<Entry> &entries, const QByteArray &name)
{
    for (const Entry &e : entries) {
        if (e.name == name)
            return e.bytes;
    }
    return "<absent>";
}

const QByteArray Word = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

QByteArray wordPart(const QByteArray &prefix, const QByteArray &root, const QByteArray &body)
{
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ':';
    const QByteArray declaration = prefix.isEmpty() ? "xmlns" : "xmlns:" + prefix;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p + root + ' ' + declaration + "=\""
        + Word + "\" xmlns:o=\"urn:other\">" + body + "</" + p + root + '>';
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// One letter of a run: the copy holds the template, as the engine writes it.
bool merge(const QString &copy, const QList<QABMergeField> &fields)
{
    // A new host for each call, so nothing is carried over from one merge to the next. Callers
    // learn only whether it worked; the reason goes to the test's output as a warning, whichever
    // step failed.
    QABInProcessScriptHost host;
    if (const Status begun = host.beginRun(fileBytes(copy)); !begun) {
        qWarning() << begun.error();
        return false;
    }
    const Status compiled = host.compile(QABMergeScript::build(copy, fields), copy);
    if (!compiled) {
        qWarning() << compiled.error();
        return false;
    }
    const Status ran = host.execute();
    if (!ran)
        qWarning() << ran.error();
    return ran.ok();
}

// Makes the part `name` declare `size` bytes once unpacked, in its local header and in the
// central directory, whatever it holds.
void declareSize(const QString &path, const QByteArray &name, quint32 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Looks through all records with this signature for the one whose name is `name`, and
    // overwrites the four bytes of its unpacked size. The offsets count from the signature: in a
    // local header the size is at 22, the name's length at 26 and the name at 30; in the central
    // directory they are at 24, 28 and 46. Returns false if no record has that name.
    const auto patch = [&](const QByteArray &signature, qsizetype sizeAt, qsizetype nameLengthAt, qsizetype nameAt) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            const qsizetype length = qFromLittleEndian<quint16>(bytes.constData() + at + nameLengthAt);
            if (bytes.mid(at + nameAt, length) == name) {
                qToLittleEndian(size, bytes.data() + at + sizeAt);
                return true;
            }
        }
        return false;
    };
    QVERIFY(patch(QByteArray("PK\x03\x04", 4), 22, 26, 30));
    QVERIFY(patch(QByteArray("PK\x01\x02", 4), 24, 28, 46));
    // readAll() left the position at the end, so without this the changed bytes would be appended.
    // Their number is the same as before, so they cover the old content exactly.
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Makes Entry known to Qt's meta-type system, as lists of it are used as test columns below.
Q_DECLARE_METATYPE(Entry)

class tst_QABMergeContainers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other tests, the only moment when the check means
    // something: the first merge of a container loads the library for the rest of the process, as
    // docx() confirms.
    void initTestCase()
    {
        // libzip's side of the letters loads with the first container filled, not with the program.
        QVERIFY(!isLibraryLoaded("libCardwellMergeZip"));
    }

    // The same letter under three spellings of the same namespace. Code that looked for the
    // literal "w:t" would pass the first row and fail the others.
    void docx_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("w") << QByteArray("w");
        QTest::newRow("other prefix") << QByteArray("wx");
        QTest::newRow("default namespace") << QByteArray();
    }

    // A placeholder split over runs, in the body and a header; values escaped, breaks as the format's own.
    void docx()
    {
        QFETCH(QByteArray, prefix);
        const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ':';
        // The first paragraph splits ${contact.name} between a plain run and a bold one. The
        // second holds a whole placeholder, and then the same text in <o:t>, which has the right
        // local name but a foreign namespace.
        const QByteArray body = "<" + p + "body><" + p + "p><" + p + "r><" + p + "t>Dear ${contact.</" + p + "t></" + p
            + "r><" + p + "r><" + p + "rPr><" + p + "b/></" + p + "rPr><" + p + "t>name}!</" + p + "t></" + p + "r></"
            + p + "p><" + p + "p><" + p + "r><" + p + "t>${contact.city}</" + p + "t></" + p + "r><o:t>${contact.city}</o:t></"
            + p + "p></" + p + "body>";
        const QByteArray header = "<" + p + "p><" + p + "r><" + p + "t>From ${me.name}</" + p + "t></" + p + "r></" + p + "p>";
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        // This part is not letter text, so its placeholder must come through unfilled, although a
        // field with that name is given.
        const QByteArray styles = "<styles>${contact.name}</styles>";
        makeZip(copy, {{"[Content_Types].xml", "<Types/>"},
                       {"word/document.xml", wordPart(prefix, "document", body)},
                       {"word/header1.xml", wordPart(prefix, "hdr", header)},
                       {"word/styles.xml", styles}});
        QVERIFY(merge(copy, {{QStringLiteral("${contact.name}"), QStringLiteral("<&>")},
                             {QStringLiteral("${contact.city}"), QStringLiteral("1 Quay\nLyon")},
                             {QStringLiteral("${me.name}"), QStringLiteral("Zoë")}}));
        QVERIFY(isLibraryLoaded("libCardwellMergeZip"));

        const QList<Entry> entries = readZip(copy);
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.first().name, QByteArray("[Content_Types].xml"));
        const QByteArray document = entry(entries, "word/document.xml");
        // The whole value goes into the run where the placeholder starts. Its text element is
        // marked to preserve spaces, as Word may otherwise drop those at the ends of a text.
        QVERIFY2(document.contains("<" + p + "t xml:space=\"preserve\">Dear &lt;&amp;&gt;</" + p + "t>"), document);
        // The second run keeps its bold formatting and only the "!" that followed the placeholder.
        // Both spellings of an empty element are accepted, since they mean the same in XML.
        QVERIFY2(document.contains("<" + p + "b /></" + p + "rPr><" + p + "t xml:space=\"preserve\">!</" + p + "t>")
                     || document.contains("<" + p + "b/></" + p + "rPr><" + p + "t xml:space=\"preserve\">!</" + p + "t>"),
                 document);
        // A line break cannot stand inside a text element, so the value is split: one text ends
        // after "1 Quay", a break element follows, and "Lyon" gets a text of its own.
        QVERIFY2(document.contains(">1 Quay</" + p + "t><" + p + "br"), document);
        QVERIFY2(document.contains(">Lyon</" + p + "t>"), document);
        QVERIFY2(document.contains("<o:t>${contact.city}</o:t>"), document);
        QVERIFY2(document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"), document);
        QVERIFY2(entry(entries, "word/header1.xml").contains(">From Zoë</"), entry(entries, "word/header1.xml"));
        QCOMPARE(entry(entries, "word/styles.xml"), styles);
    }

    // ODT: a placeholder across spans, in content and styles; "mimetype" stays first and stored.
    void odt()
    {
        // The text namespace is bound to "t" and not to the customary "text", so elements have to
        // be recognised by namespace here too.
        const QByteArray ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                              "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
        // The placeholder starts inside a span and ends outside it. A later span holds a single
        // space, which must not be lost when the part is written again.
        const QByteArray content = "<office:document-content " + ns
            + "><office:body><office:text><t:p>Hi <t:span>${contact.</t:span>name}, <t:span> </t:span>x</t:p>"
              "<t:h>${contact.city}</t:h></office:text></office:body></office:document-content>";
        const QByteArray styles = "<office:document-styles " + ns
            + "><office:master-styles><t:p>${contact.name}</t:p></office:master-styles></office:document-styles>";
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        makeZip(copy, {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                       {"content.xml", content},
                       {"styles.xml", styles},
                       {"meta.xml", "<meta>${contact.name}</meta>"}});
        QVERIFY(merge(copy, {{QStringLiteral("${contact.name}"), QStringLiteral("A&B")},
                             {QStringLiteral("${contact.city}"), QStringLiteral("1 Quay\r\nLyon")}}));

        const QList<Entry> entries = readZip(copy);
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries.first().name, QByteArray("mimetype"));
        // ODF asks for "mimetype" as the first entry and uncompressed, so that the type can be
        // read at a fixed place. A merge that repacked all parts alike would break this.
        QVERIFY(entries.first().stored);
        QCOMPARE(entries.first().bytes, QByteArray("application/vnd.oasis.opendocument.text"));
        const QByteArray merged = entry(entries, "content.xml");
        // The value lands in the span where the placeholder began, and the text after the span
        // goes on with the comma.
        QVERIFY2(merged.contains("<t:p>Hi <t:span>A&amp;B</t:span>, <t:span> </t:span>x</t:p>"), merged);
        // The value's CRLF counts as one break and gives one line-break element.
        QVERIFY2(merged.contains("<t:h>1 Quay<t:line-break />Lyon</t:h>")
                     || merged.contains("<t:h>1 Quay<t:line-break/>Lyon</t:h>"),
                 merged);
        // Unlike the styles part in docx(), this one holds master pages with text of their own,
        // such as headers, so it is filled as well.
        QVERIFY2(entry(entries, "styles.xml").contains("<t:p>A&amp;B</t:p>"), entry(entries, "styles.xml"));
        QCOMPARE(entry(entries, "meta.xml"), QByteArray("<meta>${contact.name}</meta>"));
    }

    void valuesAreNeverSearched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("docx") << QStringLiteral("docx");
        QTest::newRow("odt") << QStringLiteral("odt");
        QTest::newRow("rtf") << QStringLiteral("rtf");
        QTest::newRow("text") << QStringLiteral("text");
    }

    // A value that reads like a later field's placeholder is put in as it is, never filled.
    void valuesAreNeverSearched()
    {
        // Filling field by field would go wrong here: after the name, the text holds
        // ${contact.city} twice, and the second pass would give "Ann, whose note says Lyon lives
        // in Lyon". The placeholders have to be found in the template before any value is put in.
        QFETCH(QString, kind);
        const QByteArray line = "${contact.name} lives in ${contact.city}";
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        if (kind == QStringLiteral("docx")) {
            makeZip(copy, {{"word/document.xml", wordPart("w", "document", "<w:body><w:p><w:r><w:t>" + line
                                                                                  + "</w:t></w:r></w:p></w:body>")}});
        } else if (kind == QStringLiteral("odt")) {
            makeZip(copy, {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                           {"content.xml", "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                           "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><t:p>"
                                               + line + "</t:p></o:document-content>"}});
        } else {
            // The file object ends with this block, which flushes and closes it before merge()
            // reads the path.
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray body = line;
            // replace() works on the line before the RTF header is put around it, so only the
            // placeholder's braces are escaped and the group's own stay.
            if (kind == QStringLiteral("rtf"))
                body = "{\\rtf1\\ansi " + body.replace("{", "\\{").replace("}", "\\}") + "\\par}";
            file.write(body);
        }
        QVERIFY(merge(copy, {{QStringLiteral("${contact.name}"), QStringLiteral("Ann, whose note says ${contact.city}")},
                             {QStringLiteral("${contact.city}"), QStringLiteral("Lyon")}}));

        QByteArray merged;
        if (kind == QStringLiteral("docx")) {
            merged = entry(readZip(copy), "word/document.xml");
        } else if (kind == QStringLiteral("odt")) {
            merged = entry(readZip(copy), "content.xml");
        } else {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadOnly));
            merged = file.readAll();
        }
        // In RTF the value's braces come out escaped, so the text that was left alone looks
        // different from the other kinds.
        const QByteArray expected = kind == QStringLiteral("rtf")
            ? "Ann, whose note says $\\{contact.city\\} lives in Lyon"
            : "Ann, whose note says ${contact.city} lives in Lyon";
        QVERIFY2(merged.contains(expected), merged);
    }

    // A letter is named by what it holds, whatever the template's own name says.
    void extensionByFormat_data()
    {
        QTest::addColumn<QList<Entry>>("entries"); // empty: the bytes are the file
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        const QByteArray none;
        QTest::newRow("docx") << QList<Entry>{{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}}
                              << none << QStringLiteral(".docx");
        QTest::newRow("odt") << QList<Entry>{{"mimetype", "application/vnd.oasis.opendocument.text", true},
                                             {"content.xml", "<o:document-content/>"}}
                             << none << QStringLiteral(".odt");
        // A readable archive that is neither DOCX nor ODT falls back to .doc, like the broken zip
        // and the old binary document below.
        QTest::newRow("other container") << QList<Entry>{{"other.xml", "<a/>"}} << none << QStringLiteral(".doc");
        QTest::newRow("rtf") << QList<Entry>{} << QByteArray("{\\rtf1\\ansi Dear ${contact.name}\\par}")
                             << QStringLiteral(".rtf");
        // The literal is in two pieces because "D", "e" and "a" are hex digits: written together,
        // the escape \xBF would swallow them.
        QTest::newRow("text") << QList<Entry>{} << QByteArray("\xEF\xBB\xBF" "Dear ${contact.name}\r\n")
                              << QStringLiteral(".txt");
        QTest::newRow("old binary document") << QList<Entry>{} << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)
                                             << QStringLiteral(".doc");
        // Begins like a zip but holds no archive; this must give the fallback and not an error.
        // The length is stated because of the zero bytes.
        QTest::newRow("broken zip") << QList<Entry>{} << QByteArray("PK\x03\x04\0\0", 6) << QStringLiteral(".doc");
    }

    void extensionByFormat()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QTemporaryDir folder;
        const QString templatePath = folder.filePath(QStringLiteral("template.doc"));
        if (entries.isEmpty()) {
            QFile file(templatePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        } else {
            makeZip(templatePath, entries);
        }
        // Read through readTemplate() and not with QFile, so the test takes the template's bytes
        // as that function delivers them.
        const Expected<QByteArray> document = QABMergeCopy::readTemplate(templatePath);
        QVERIFY(document.ok());
        QCOMPARE(QABMergeCopy::extensionFor(document.value()), extension);
    }

    void deepTemplate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("docx") << QStringLiteral("docx");
        QTest::newRow("odt") << QStringLiteral("odt");
    }

    // A paragraph nested 300,000 elements deep (a few KB once zipped) merges in time and
    // memory that follow its size, without exhausting the stack.
    void deepTemplate()
    {
        QFETCH(QString, kind);
        // Deep enough that code calling itself once per element would run out of stack. Unpacked,
        // the tags alone come to 300,000 × 11 bytes, about 3.3 MB, for DOCX and 300,000 × 17,
        // about 5.1 MB, for ODT.
        constexpr int Depth = 300000;
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        if (kind == QStringLiteral("docx")) {
            const QByteArray body = "<w:body><w:p>" + QByteArray("<w:r>").repeated(Depth) + "<w:t>${contact.name}</w:t>"
                + QByteArray("</w:r>").repeated(Depth) + "</w:p></w:body>";
            makeZip(copy, {{"word/document.xml", wordPart("w", "document", body)}});
        } else {
            makeZip(copy, {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                           {"content.xml", "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                           "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><t:p>"
                                               + QByteArray("<t:span>").repeated(Depth) + "${contact.name}"
                                               + QByteArray("</t:span>").repeated(Depth) + "</t:p></o:document-content>"}});
        }
        // Confirms the premise: the file on disk is small, and the size appears only on unpacking.
        QVERIFY(QFileInfo(copy).size() < 64 * 1024);
        QVERIFY(merge(copy, {{QStringLiteral("${contact.name}"), QStringLiteral("Ann")}}));
        const QByteArray merged = entry(readZip(copy), kind == QStringLiteral("docx") ? "word/document.xml" : "content.xml");
        QVERIFY(merged.contains(">Ann<"));
        QVERIFY(!merged.contains("${contact.name}"));
    }

    void tooMuchToFill_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<qint64>("declared"); // the size the first part declares; 0: its own
        QTest::addColumn<QString>("reason");
        // The document and 256 headers make 257 parts to fill, one more than the limit named in
        // the reason. Each is tiny, so the size limit plays no role in this row.
        QList<Entry> headers{{"word/document.xml", wordPart("w", "document", "<w:body/>")}};
        for (int i = 1; i <= 256; ++i)
            headers.append({"word/header" + QByteArray::number(i) + ".xml", wordPart("w", "hdr", "<w:p/>")});
        QTest::newRow("257 parts") << headers << qint64(0) << QStringLiteral("more than 256 parts");
        // Each part under 64 MiB, together above.
        const QByteArray half = wordPart("w", "hdr", QByteArray(33 * 1024 * 1024, ' '));
        QTest::newRow("65 MiB in two parts") << QList<Entry>{{"word/document.xml", half}, {"word/footer1.xml", half}}
                                             << qint64(0) << QStringLiteral("more than 64 MiB");
        // A few bytes that say they are more: refused by what they say, never read.
        QTest::newRow("a few bytes declared as 65 MiB")
            << QList<Entry>{{"word/document.xml", wordPart("w", "document", "<w:body/>")}}
            << qint64(65 * 1024 * 1024) << QStringLiteral("more than 64 MiB");
    }

    // Refused from the sizes the archive declares, before any part is read; nothing changes.
    void tooMuchToFill()
    {
        // Only beginRun() is called: the refusal has to come with the template, before a script
        // exists for any letter.
        QFETCH(QList<Entry>, entries);
        QFETCH(qint64, declared);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        makeZip(copy, entries);
        // The size is patched into the first entry, so a row that declares one must list the part
        // to be measured first.
        if (declared > 0)
            declareSize(copy, entries.first().name, quint32(declared));
        // Taken after the patch, so that the last comparison shows what the host did and not what
        // the test did.
        const QByteArray bytes = fileBytes(copy);
        QABInProcessScriptHost host;
        const Status begun = host.beginRun(bytes);
        QVERIFY(!begun);
        QVERIFY2(begun.error().contains(reason), qPrintable(begun.error()));
        QCOMPARE(fileBytes(copy), bytes);
    }

    void cdataText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("text"); // the paragraph's text as a reader gets it
        // The first value contains "]]>", which ends a CDATA section. Put in as it is, it would
        // close the section early and leave "&B>" as broken markup. The second needs a break
        // element, which cannot exist inside a section, so the section has to end before the
        // break.
        for (const QString &kind : {QStringLiteral("docx"), QStringLiteral("odt")}) {
            QTest::addRow("%s, one line", qPrintable(kind)) << kind << QStringLiteral("<A]]>&B>") << QByteArray("Hi <A]]>&B>!");
            QTest::addRow("%s, two lines", qPrintable(kind)) << kind << QStringLiteral("A\n<B>") << QByteArray("Hi A|<B>!");
        }
    }

    // Text held in a CDATA section takes a value as any text does, and the part still reads.
    void cdataText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QByteArray, text);
        // Prefix and suffix around the placeholder show that the rest of the section's text
        // survives the merge.
        const QByteArray cdata = "<![CDATA[Hi ${contact.name}!]]>";
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        const bool docx = kind == QStringLiteral("docx");
        if (docx)
            makeZip(copy, {{"word/document.xml", wordPart("w", "document", "<w:body><w:p><w:r><w:t>" + cdata
                                                                                 + "</w:t></w:r></w:p></w:body>")}});
        else
            makeZip(copy, {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                           {"content.xml", "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                           "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><t:p>"
                                               + cdata + "</t:p></o:document-content>"}});
        QVERIFY(merge(copy, {{QStringLiteral("${contact.name}"), value}}));
        const QByteArray part = entry(readZip(copy), docx ? "word/document.xml" : "content.xml");
        // The reader's text: every text in order, a break read as "|".
        QXmlStreamReader reader(part);
        QString read;
        // atEnd() also becomes true after a parse error, so a damaged part ends the loop early and
        // is reported by hasError() below.
        while (!reader.atEnd()) {
            reader.readNext();
            // True for CDATA sections as well as ordinary text, so the test does not depend on
            // which of the two the merge writes.
            if (reader.isCharacters())
                read += reader.text();
            else if (reader.isStartElement() && (reader.name() == u"br" || reader.name() == u"line-break"))
                read += u'|';
        }
        QVERIFY2(!reader.hasError(), part);
        QCOMPARE(read, QString::fromUtf8(text));
    }

    // The first row is a sound archive without the main part of either format. The second has the
    // part, but its XML stops before the root is closed.
    void brokenContainers_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::newRow("neither docx nor odt") << QList<Entry>{{"other.xml", "<a/>"}};
        QTest::newRow("unreadable XML") << QList<Entry>{{"word/document.xml", "<w:document>${contact.name}"}};
    }

    void brokenContainers()
    {
        QFETCH(QList<Entry>, entries);
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("merged_Contact-x.doc"));
        makeZip(copy, entries);
        const QByteArray bytes = fileBytes(copy);
        // Any of the three steps may be the one that refuses; what counts is that the merge fails
        // and the copy keeps its bytes.
        QVERIFY(!merge(copy, {{QStringLiteral("${contact.name}"), QStringLiteral("Ann")}}));
        QCOMPARE(fileBytes(copy), bytes);
    }
};

// The generated .moc file follows for the class above, as it is defined in this .cpp and not in a
// header.
CW_TEST_MAIN(tst_QABMergeContainers)
#include "tst_QABMergeContainers.moc"
