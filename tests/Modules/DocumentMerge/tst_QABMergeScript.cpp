/*
 * Tests the three steps of a Word merge: QABMergeFields turns a contact and an optional own card
 * into an ordered list of placeholder values, QABMergeScript writes that list as an AppleScript
 * text and parses it back, and QABMergeCopy names and writes the letter files. The script tests
 * pin exact line positions, so the order of the fields and the number of lines for one field are
 * part of what is checked. Hostile-looking values go through build and parse together, while
 * malformed scripts go to parse alone. The copy tests work on real files in temporary folders.
 */
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/DocumentMerge/QABMergeCopy.h"
#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Modules/DocumentMerge/QABMergeScript.h"
#include "TestMain.h"

#include <QTemporaryDir>

namespace {

QCKPersonPtr person(const QString &first, const QString &last)
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    p->setValueForProperty(last, kABLastNameProperty);
    return p;
}

void addEntry(QCKPerson &p, const QString &property, const QVariant &value, const QString &label)
{
    // The list is read, extended and stored again, because the variant hands out a copy. If the
    // property holds no list yet, value() gives a default-constructed one, so the first entry
    // needs no special case.
    QCKMultiValue list = p.valueForProperty(property).value<QCKMultiValue>();
    list.addValue(value, label);
    p.setValueForProperty(QVariant::fromValue(list), property);
}

QString valueOf(const QList<QABMergeField> &fields, const QString &placeholder)
{
    for (const QABMergeField &field : fields) {
        if (field.placeholder == placeholder)
            return field.value;
    }
    // A marker instead of an empty string, so that a field missing from the list cannot pass for a
    // field with an empty value.
    return QStringLiteral("<absent>");
}

QDateTime june15() // 15:07 on 15 June 2006, local time
{
    return QDateTime(QDate(2006, 6, 15), QTime(15, 7, 30));
}

} // namespace

class tst_QABMergeScript : public QObject
{
    Q_OBJECT

private slots:
    void firstLines_data()
    {
        QTest::addColumn<QString>("copyPath");
        QTest::addColumn<QString>("openLine");
        QTest::addColumn<QString>("findLine");
        // Slashes become colons. A path on the start volume keeps a leading colon, while
        // "/Volumes/Data/Letters" loses its first part and becomes "Data:Letters". The find line
        // names the document by its last path component alone.
        QTest::newRow("home folder") << QStringLiteral("/Users/a/Desktop/merged_Contact-06-15-06-03-07.doc")
                                     << QStringLiteral("open \":Users:a:Desktop:merged_Contact-06-15-06-03-07.doc\"")
                                     << QStringLiteral("set myFind to find object of text object of document named "
                                                       "\"merged_Contact-06-15-06-03-07.doc\"");
        QTest::newRow("volume") << QStringLiteral("/Volumes/Data/Letters/merged_Contact-06-15-06-03-07-1.doc")
                                << QStringLiteral("open \"Data:Letters:merged_Contact-06-15-06-03-07-1.doc\"")
                                << QStringLiteral("set myFind to find object of text object of document named "
                                                  "\"merged_Contact-06-15-06-03-07-1.doc\"");
        // The backslash is an ordinary character of the folder's name here, not a separator, so it
        // stays in place and is doubled for the string literal, as the quotes are escaped.
        QTest::newRow("quotes and backslash") << QStringLiteral("/tmp/say \"hi\"\\x/a.doc")
                                              << QStringLiteral("open \":tmp:say \\\"hi\\\"\\\\x:a.doc\"")
                                              << QStringLiteral("set myFind to find object of text object of "
                                                                "document named \"a.doc\"");
    }

    // The script's shape: 365 lines, the paths in their two forms, every field in order.
    void firstLines()
    {
        QFETCH(QString, copyPath);
        QFETCH(QString, openLine);
        QFETCH(QString, findLine);
        const QCKPersonPtr contact = person(QStringLiteral("Ann \"Nan\""), QStringLiteral("Back\\slash"));
        // There is no own card, yet the "me" fields must still be written, or the line count below
        // would fall short.
        const QString script = QABMergeScript::build(copyPath, QABMergeFields::fieldsForContact(*contact, nullptr, june15()));

        QVERIFY(script.endsWith(QStringLiteral("save every document\nend tell\n")));
        const QStringList lines = script.split(u'\n');
        // The final line break leaves an empty last element, hence the minus one. The 365 lines
        // are 3 at the head, 60 fields of 6 lines each and 2 at the end.
        QCOMPARE(lines.size() - 1, 365);
        QCOMPARE(lines.at(0), QStringLiteral("tell application \"Microsoft Word\""));
        QCOMPARE(lines.at(1), QStringLiteral("activate"));
        QCOMPARE(lines.at(2), openLine);
        QCOMPARE(lines.at(3), findLine);
        QCOMPARE(lines.at(4), QStringLiteral("set content of myFind to \"${contact.firstname}\""));
        QCOMPARE(lines.at(5), QStringLiteral("clear formatting myFind"));
        QCOMPARE(lines.at(6), QStringLiteral("set content of replacement of myFind to \"Ann \\\"Nan\\\"\""));
        QCOMPARE(lines.at(7), QStringLiteral("clear formatting replacement of myFind"));
        QCOMPARE(lines.at(8), QStringLiteral("execute find myFind replace replace all"));
        // The replacement text of the second field: 3 head lines, one block of 6, then offset 3
        // gives 12.
        QCOMPARE(lines.at(12), QStringLiteral("set content of replacement of myFind to \"Back\\\\slash\""));
        // The last field has index 59, so its block starts at 3 + 59 * 6 = 357 and its search text
        // is on the next line, 358.
        QCOMPARE(lines.at(3 + 59 * 6 + 1), QStringLiteral("set content of myFind to \"${me.address.postal.work}\""));
    }

    void placeholdersInOrder()
    {
        const QStringList &all = QABMergeFields::placeholders();
        QCOMPARE(all.size(), QABMergeFields::Count);
        QCOMPARE(all.at(8), QStringLiteral("${contact.name}"));
        // The two dates sit between the contact's names and its labelled entries. They have no
        // counterpart on the own card, so 31 fields come before index 31 and 29 from there on.
        QCOMPARE(all.at(9), QStringLiteral("${date.long}"));
        QCOMPARE(all.at(10), QStringLiteral("${date.short}"));
        QCOMPARE(all.at(11), QStringLiteral("${contact.email.home}"));
        QCOMPARE(all.at(30), QStringLiteral("${contact.address.postal.work}"));
        QCOMPARE(all.at(31), QStringLiteral("${me.firstname}"));
        QCOMPARE(all.at(59), QStringLiteral("${me.address.postal.work}"));
        // A set drops duplicates, so its size falls below Count if a placeholder is listed twice.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), QABMergeFields::Count);
    }

    // Values of a card: names, the first entry of a label, the addresses, the own card, what is missing.
    void fieldValues()
    {
        const QCKPersonPtr contact = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
        contact->setValueForProperty(QStringLiteral("Dr"), kABTitleProperty);
        addEntry(*contact, kABPhoneProperty, QStringLiteral("01 02"), kABPhoneHomeLabel);
        // A second number under the same label; the first one, "01 02", must win.
        addEntry(*contact, kABPhoneProperty, QStringLiteral("09 09"), kABPhoneHomeLabel);
        addEntry(*contact, kABPhoneProperty, QStringLiteral("06 07"), kQCKPhoneMobileWorkLabel);
        const QVariantMap work{{kABAddressStreetKey, QStringLiteral("1 Quay")},
                               {kABAddressCityKey, QStringLiteral("Lyon")},
                               {kABAddressZIPKey, QStringLiteral("69001")}};
        addEntry(*contact, kABAddressProperty, work, kABAddressWorkLabel);
        const QCKPersonPtr me = person(QStringLiteral("Me"), QStringLiteral("Self"));
        addEntry(*me, kABEmailProperty, QStringLiteral("me@example.org"), kABWorkLabel);

        const QList<QABMergeField> fields = QABMergeFields::fieldsForContact(*contact, me.get(), june15());
        QCOMPARE(fields.size(), QABMergeFields::Count);
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.fullname}")), QStringLiteral("Ann Lee"));
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.name}")), QStringLiteral("Ann Lee"));
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.title}")), QStringLiteral("Dr"));
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.phone.voice.home}")), QStringLiteral("01 02"));
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.phone.mobile.work}")), QStringLiteral("06 07"));
        // Equal to an empty string means present but empty, since valueOf would give its marker
        // for a missing field. The contact has no fax, no email and no home address.
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.phone.fax.home}")), QString());
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.email.home}")), QString());
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.address.street.home}")), QString());
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.address.fulladdress.home}")), QString());
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.address.street.work}")), QStringLiteral("1 Quay"));
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.address.postal.work}")), QStringLiteral("69001"));
        // The expected text comes from the same formatter the fields may rely on, so the check
        // after it makes sure that the two are not merely both empty.
        QCOMPARE(valueOf(fields, QStringLiteral("${contact.address.fulladdress.work}")),
                 QCKPerson::prettyPrintFormattedAddress(work));
        QVERIFY(!valueOf(fields, QStringLiteral("${contact.address.fulladdress.work}")).isEmpty());
        QCOMPARE(valueOf(fields, QStringLiteral("${date.short}")), QStringLiteral("2006-06-15"));
        // Only the month's name is checked; the rest of the long format is left open.
        QVERIFY(valueOf(fields, QStringLiteral("${date.long}")).contains(QStringLiteral("June")));
        QCOMPARE(valueOf(fields, QStringLiteral("${me.name}")), QStringLiteral("Me Self"));
        QCOMPARE(valueOf(fields, QStringLiteral("${me.email.work}")), QStringLiteral("me@example.org"));
        QCOMPARE(valueOf(fields, QStringLiteral("${me.phone.voice.home}")), QString());

        const QList<QABMergeField> alone = QABMergeFields::fieldsForContact(*contact, nullptr, june15());
        // From index 31 on the fields belong to the own card. Without one they keep their places,
        // with empty values.
        for (int i = 31; i < QABMergeFields::Count; ++i)
            QCOMPARE(alone.at(i).value, QString());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\"");
        // The value ends in a backslash, which would escape the closing quote of the literal if it
        // were not doubled.
        QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\ \\\" \\");
        QTest::newRow("line breaks") << QStringLiteral("1 Quay\nLyon\n\n");
        // The value closes a quote and then spells the script's own last lines. It comes back
        // whole only if quotes are escaped and the literal is read as one unit across line breaks.
        QTest::newRow("end tell") << QStringLiteral("x\"\nend tell\nsave every document\n\"");
        QTest::newRow("empty") << QString();
    }

    // What the host reads back is exactly what was written, whatever the value holds.
    void roundTrip()
    {
        QFETCH(QString, value);
        const QList<QABMergeField> fields{{QStringLiteral("${contact.firstname}"), value},
                                          {QStringLiteral("${contact.lastname}"), QStringLiteral("Lee")}};
        const QString path = QStringLiteral("/tmp/a \"b\"\\/merged_Contact-06-15-06-03-07.doc");
        const Expected<QABMergeScript::Contents> parsed = QABMergeScript::parse(QABMergeScript::build(path, fields));
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        // The parsed path is compared in its colon form, since that is what the open line holds.
        QCOMPARE(parsed.value().openPath, QABMergeScript::scriptPath(path));
        QCOMPARE(parsed.value().replacements, fields);
        // Two fields give two find lines, and each names the document again, hence two equal
        // names.
        QCOMPARE(parsed.value().documentNames,
                 QList<QString>(2, QStringLiteral("merged_Contact-06-15-06-03-07.doc")));
    }

    void parseRefuses_data()
    {
        QTest::addColumn<QString>("script");
        // A valid beginning and a valid end. Joined, they would lack only the replacements, so
        // each row below can spoil one thing.
        const QString head = QStringLiteral("tell application \"Microsoft Word\"\nactivate\nopen \":a.doc\"\n");
        const QString tail = QStringLiteral("save every document\nend tell\n");
        QTest::newRow("empty") << QString();
        // Cutting two characters removes the closing quote and the line break. A literal may span
        // lines and the tail holds no quote, so it stays open to the end of the text.
        QTest::newRow("unterminated literal") << head.left(head.size() - 2) + u'\n' + tail;
        QTest::newRow("escape at the end") << QStringLiteral("tell application \"Microsoft Word\"\nactivate\nopen \"a\\");
        QTest::newRow("unknown line") << head + QStringLiteral("do shell script \"rm\"\n") + tail;
        QTest::newRow("text after the end") << head + tail + QStringLiteral("beep\n");
        QTest::newRow("no end") << head + QStringLiteral("save every document\n");
        // Just two of the six lines of a replacement, followed directly by the tail.
        QTest::newRow("half a replacement") << head
                + QStringLiteral("set myFind to find object of text object of document named \"a.doc\"\n"
                                 "set content of myFind to \"${me.name}\"\n")
                + tail;
        // Here only the line break is cut, so the literal is closed properly and the extra text
        // stands behind it on the same line.
        QTest::newRow("text after a literal") << head.left(head.size() - 1) + QStringLiteral(" & x\n") + tail;
    }

    void parseRefuses()
    {
        QFETCH(QString, script);
        QVERIFY(!QABMergeScript::parse(script).ok());
    }

    void timeStamp_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("stamp");
        // Month, day, two-digit year, then hour and minute on a twelve-hour clock: 15:07:30 gives
        // 03-07, without the seconds. There is no morning or afternoon mark, so 03:07 and 15:07
        // give the same stamp and their copies differ by the number added to the name.
        QTest::newRow("afternoon") << june15() << QStringLiteral("06-15-06-03-07");
        // Midnight is hour 12 on this clock, not 00.
        QTest::newRow("midnight") << QDateTime(QDate(2010, 1, 2), QTime(0, 5)) << QStringLiteral("01-02-10-12-05");
        QTest::newRow("noon") << QDateTime(QDate(2010, 12, 31), QTime(12, 59)) << QStringLiteral("12-31-10-12-59");
        QTest::newRow("morning") << QDateTime(QDate(2010, 12, 31), QTime(9, 0)) << QStringLiteral("12-31-10-09-00");
    }

    void timeStamp()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, stamp);
        QCOMPARE(QABMergeCopy::timeStamp(moment), stamp);
        // The space is dropped rather than replaced, while the hyphen stays.
        QCOMPARE(QABMergeCopy::stemForTimeStamp(QStringLiteral("06 15-06")), QStringLiteral("merged_Contact-0615-06"));
    }

    // Copies take the first free name, never write over an earlier letter, and copy the bytes.
    void copyNames()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The length is passed because the bytes hold a zero; without it the array would end after
        // the first 9 of the 16.
        const QByteArray document("template \0 bytes", 16);
        const QString stem = QABMergeCopy::stemForTimeStamp(QStringLiteral("06-15-06-03-07"));
        // The plain name, -1 and -3 are taken, leaving a gap at 2. The first copy fills the gap;
        // the second finds -2 taken by then and -3 as before, so it gets -4.
        for (const QString &taken : {stem + QStringLiteral(".doc"), stem + QStringLiteral("-1.doc"),
                                     stem + QStringLiteral("-3.doc")}) {
            QFile earlier(folder.filePath(taken));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }

        QStringList made;
        for (int i = 0; i < 2; ++i) {
            const Expected<QString> copy = QABMergeCopy::writeCopy(document, QStringLiteral(".doc"), folder.path(), stem);
            QVERIFY2(copy.ok(), qPrintable(copy.error()));
            made << copy.value();
        }
        QCOMPARE(made, QStringList({folder.filePath(stem + QStringLiteral("-2.doc")),
                                    folder.filePath(stem + QStringLiteral("-4.doc"))}));
        QFile copy(made.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), document);
        // An earlier letter must still hold its own content after both copies.
        QFile earlier(folder.filePath(stem + QStringLiteral("-1.doc")));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    }

    void copyFailures()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Expected<QByteArray> noTemplate = QABMergeCopy::readTemplate(folder.filePath(QStringLiteral("none.doc")));
        QVERIFY(!noTemplate.ok());
        QVERIFY2(noTemplate.error().startsWith(QStringLiteral("it cannot be read: ")), qPrintable(noTemplate.error()));
        // A missing folder is an error, and the message must contain the folder's name so that the
        // user can tell which one was meant.
        const Expected<QString> missing = QABMergeCopy::writeCopy("letter", QStringLiteral(".txt"),
                                                                  folder.filePath(QStringLiteral("no such folder")),
                                                                  QStringLiteral("merged_Contact-x"));
        QVERIFY(!missing.ok());
        QVERIFY(missing.error().contains(QStringLiteral("no such folder")));
    }

    // Why a folder cannot take letters; nothing when it can.
    void destinationProblems()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // An empty text means that letters can be written there.
        QVERIFY(QABMergeCopy::destinationProblem(folder.path()).isEmpty());
        QCOMPARE(QABMergeCopy::destinationProblem(folder.filePath(QStringLiteral("none"))),
                 QStringLiteral("the folder does not exist"));
        // An empty path must count as missing. QDir would take it for the current folder, and
        // letters could then land there.
        QCOMPARE(QABMergeCopy::destinationProblem(QString()), QStringLiteral("the folder does not exist"));
        QFile file(folder.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Something that exists but is a plain file gets its own message, distinct from the one
        // for a missing folder.
        QCOMPARE(QABMergeCopy::destinationProblem(file.fileName()), QStringLiteral("it is not a folder"));
    }
};

CW_TEST_MAIN(tst_QABMergeScript)
#include "tst_QABMergeScript.moc"
