// The importer as the desktop search meets it: loaded by the host `mdimport`, which prints the
// attributes it fills. The address book is a small SQLite file in the test's HOME.

#include "LogCapture.h"
#include "TestMain.h"

#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/SearchImporter/SearchImporter.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Classes/QCMKMeeting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <dlfcn.h>
#include <sqlite3.h>

#include <atomic>

namespace {

// Both paths are fixed when the test is built, through macros.
const QString Importer = QStringLiteral(IMPORTER_PATH);
const QString Host = QStringLiteral(HOST_PATH);

// Dates are made in UTC so that the comparisons do not depend on the time zone of the machine. The
// hour defaults to noon.
QDateTime utc(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

// What one run of the host left behind. An exit code of -1 stands for a run that crashed or did
// not finish in time, and the attributes stay empty unless the host ended with 0.
struct HostRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QVariantMap attributes;
};

// Runs the host on one file in a process of its own and collects its output. Without a content
// type the -c option is left out; without a home the host inherits the environment of the test,
// including its address book.
HostRun runHost(const QString &file, const QString &contentType = {}, const QString &home = {})
{
    QProcess host;
    // Both variables are changed because a set XDG_DATA_HOME takes precedence over the folder
    // derived from HOME. The rest of the environment is kept.
    if (!home.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        host.setProcessEnvironment(environment);
    }
    QStringList arguments{"-g", Importer};
    if (!contentType.isEmpty())
        arguments << "-c" << contentType;
    host.start(Host, arguments << file);
    HostRun run;
    // After a minute the run is given up. The result still has its defaults, so the callers' check
    // of the exit code fails, and the QProcess destructor ends the process.
    if (!host.waitForFinished(60'000))
        return run;
    // The exit code means nothing after a crash, so that case is mapped to -1.
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.out = host.readAllStandardOutput();
    run.err = host.readAllStandardError();
    // The output is parsed as a property list only after success, as a refusal can print a plain
    // message there. Text that cannot be parsed gives an empty map.
    if (run.exitCode == 0)
        run.attributes = PropertyList::fromData(run.out).valueOr({}).toMap();
    return run;
}

// Tells success from failure only; SQLite's message is not asked for.
bool execute(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The address book's view of person names, as a table.
bool writeAddressBook(const QString &path)
{
    // SQLite creates the database file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    // The chain stops at the first failure. The last column holds flags added together: 1 shows a
    // person as a company, and 33 is 32 + 1, so P4 has that flag along with another. The rows
    // differ in which name parts are NULL, which is what personNames() tries out.
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
              && execute(db, "CREATE TABLE person_names (unique_id TEXT, first_name TEXT, middle_name TEXT, "
                             "last_name TEXT, organization TEXT, person_flags INTEGER)")
              && execute(db, "INSERT INTO person_names VALUES "
                             "('P1:ABPerson', 'Jean', 'Paul', 'Dupont', 'Ignored', 0),"
                             "('P2:ABPerson', 'Ann', NULL, 'Boss', 'Acme', 1),"
                             "('P3:ABPerson', 'Anne', NULL, 'Martin', NULL, 32),"
                             "('P4:ABPerson', NULL, NULL, NULL, 'Acme Two', 33),"
                             "('P5:ABPerson', NULL, 'Solo', NULL, NULL, 0),"
                             "('P6:ABPerson', 'No', NULL, 'Company', NULL, 1),"
                             "('P7:ABPerson', NULL, NULL, NULL, NULL, 0)");
    // Called after a failed open too, because SQLite usually hands back a handle even then;
    // closing a null one does nothing.
    sqlite3_close(db);
    return ok;
}

// An instance is known by a pointer whose first field points to the table of functions, so one
// dereference gives the interface.
SearchImporterInterface **asInstance(void *pointer)
{
    return static_cast<SearchImporterInterface **>(pointer);
}

} // namespace

// Most tests here follow one path: fill a record, write it to the temporary folder, run the host
// on the file and compare what it prints. Where the whole map is compared, an attribute too many
// fails the test just as a missing one does.
class TestCardwellCommunicationImporter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // writeToFile() takes the path without an extension and adds the record's own, so the full
    // name is put together here for the host.
    QString write(const QCMKRecord &record, const QString &name) const
    {
        const QString base = m_dir.filePath(name);
        // QVERIFY cannot be used in a function that returns a value, so a failed write ends the
        // test program.
        if (!record.writeToFile(base).ok())
            qFatal("cannot write %s", qPrintable(base));
        return base + u'.' + record.valueForProperty(kQCMKFileExtensionProperty).toString();
    }

    // The attributes expected for each kind of record compared in full. Identifier and dates are
    // read from the record, as they are not known beforehand; the direction is passed as text
    // because the importer turns the number into a label. Callers insert their own entries, and an
    // entry with the same key replaces the one from here.
    static QVariantMap common(const QCMKRecord &record, const QString &direction)
    {
        QVariantMap attributes{
            {"kMDItemIdentifier", record.uniqueId()},
            {"kMDItemContentCreationDate", record.valueForProperty(kQCMKCreationDateProperty)},
            {"kMDItemContentModificationDate", record.valueForProperty(kQCMKModificationDateProperty)},
            {"kQCMKDateProperty", record.valueForProperty(kQCMKDateProperty)},
            {"kQCMKDirectionProperty", direction},
        };
        return attributes;
    }

private slots:
    void initTestCase()
    {
        // Without the host, the later tests would fail with an exit code of -1 and no hint of the
        // reason.
        QVERIFY(QFile::exists(Host));
        // The host inherits the environment of this process and so finds the book in the same
        // place.
        QVERIFY(writeAddressBook(Paths::addressBookFolder() + "/AddressBook.sqlite"));
    }

    // Fills the call's own properties and checks the name and form under which each arrives. Some
    // keep their value, such as the duration of 3725 seconds; others become labels, such as
    // direction 1, which is shown as Out, and device type 2, which is shown as Bluetooth.
    void callAttributes()
    {
        QCMKCall call;
        QVERIFY(call.beginTransaction().ok());
        QVERIFY(call.setValueForProperty("Budget", kQCMKSubjectProperty).ok());
        QVERIFY(call.setValueForProperty("call back", kQCMKCommentProperty).ok());
        QVERIFY(call.setValueForProperty(1, kQCMKDirectionProperty).ok());
        QVERIFY(call.setValueForProperty(2, kQCMKCallDeviceTypeProperty).ok());
        QVERIFY(call.setValueForProperty("+33 1 40 00 00 00", kQCMKCallPhoneNumberProperty).ok());
        // A list of mixed types must keep its order and types. The number comes back as a 64-bit
        // integer, which is why the expected values use qint64.
        QVERIFY(call.setValueForProperty(QVariantList{"mode", 3}, kQCMKCallModeProperty).ok());
        QVERIFY(call.setValueForProperty(3725, kQCMKCallDurationProperty).ok());
        QVERIFY(call.setValueForProperty(utc(2006, 4, 5, 10), kQCMKCallStartCommunicationDateProperty).ok());
        QVERIFY(call.setValueForProperty(utc(2006, 4, 5, 11), kQCMKCallEndCommunicationDateProperty).ok());
        QVERIFY(call.setValueForProperty("Nokia 6600", kQCMKCallDeviceNameProperty).ok());
        // The group and the unknown person are left out without a placeholder, and the other two
        // keep their order. P1 is shown by name although the row has an organization; P2 has the
        // company flag and is shown as Acme.
        QVERIFY(call.setValueForProperty(QStringList{"P1:ABPerson", "G1:ABGroup", "P2:ABPerson", "missing:ABPerson"},
                                 kQCMKRelatedPeopleProperty).ok());
        call.endTransaction();
        const HostRun run = runHost(write(call, "call"));
        QCOMPARE(run.exitCode, 0);

        QVariantMap expected = common(call, "Out");
        expected.insert({
            {"kMDItemDisplayName", "Budget"},
            {"kMDItemComment", "call back"},
            {"kMDItemContactKeywords", QVariantList{"Jean Paul Dupont", "Acme"}},
            {"kQCMKCallDeviceTypeProperty", "Bluetooth"},
            {"kMDItemPhoneNumbers", "+33 1 40 00 00 00"},
            {"kQCMKCallModeProperty", QVariantList{"mode", qint64(3)}},
            {"kMDItemDurationSeconds", qint64(3725)},
            {"kQCMKCallStartCommunicationDateProperty", utc(2006, 4, 5, 10)},
            {"kQCMKCallEndCommunicationDateProperty", utc(2006, 4, 5, 11)},
            {"kQCMKCallDeviceNameProperty", "Nokia 6600"},
        });
        QCOMPARE(run.attributes, expected);
    }

    // Sets two properties only. The expected map has the five common entries and these two, so
    // nothing may be reported for the properties left unset.
    void chatAttributes()
    {
        QCMKChat chat;
        QVERIFY(chat.setValueForProperty(1, kQCMKChatTypeProperty).ok());
        QVERIFY(chat.setValueForProperty(600, kQCMKDurationProperty).ok());
        const HostRun run = runHost(write(chat, "chat"));
        QCOMPARE(run.exitCode, 0);
        // No direction reads as incoming; no related people, no contact keywords.
        QVariantMap expected = common(chat, "In");
        expected.insert({{"kQCMKChatTypeProperty", "Audio"}, {"kMDItemDurationSeconds", qint64(600)}});
        QCOMPARE(run.attributes, expected);
    }

    // Shows which date becomes the main one. An outgoing document takes its sending date, 2
    // February, and an incoming one its reception date, 3 March. With neither set, the record's
    // general date, 1 January, stands.
    void documentAttributes_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("withDates");
        QTest::addColumn<QDateTime>("mainDate");
        QTest::newRow("outgoing") << 1 << true << utc(2006, 2, 2);
        QTest::newRow("incoming") << 0 << true << utc(2006, 3, 3);
        QTest::newRow("incoming, not received") << 0 << false << utc(2006, 1, 1);
    }

    void documentAttributes()
    {
        QFETCH(int, direction);
        QFETCH(bool, withDates);
        QFETCH(QDateTime, mainDate);
        QCMKDocument document;
        QVERIFY(document.setValueForProperty(utc(2006, 1, 1), kQCMKDateProperty).ok());
        QVERIFY(document.setValueForProperty(direction, kQCMKDirectionProperty).ok());
        QVERIFY(document.setValueForProperty("Spring offer", kQCMKDocumentTitleProperty).ok());
        QVERIFY(document.setValueForProperty("Lyon", kQCMKDocumentSendingLocationProperty).ok());
        // The attribute keeps the values and drops the keys. QVariantMap is ordered by key, so Bob
        // under "a" comes before Ann under "b".
        QVERIFY(document.setValueForProperty(QVariantMap{{"a", "Bob"}, {"b", "Ann"}}, kQCMKDocumentRecipientsProperty).ok());
        QVERIFY(document.setValueForProperty(QStringList{"/letters/offer.odt"}, kQCMKDocumentFilePathesProperty).ok());
        if (withDates) {
            QVERIFY(document.setValueForProperty(utc(2006, 2, 2), kQCMKDocumentSendingDateProperty).ok());
            QVERIFY(document.setValueForProperty(utc(2006, 3, 3), kQCMKDocumentReceptionDateProperty).ok());
        }
        const HostRun run = runHost(write(document, "document"));
        QCOMPARE(run.exitCode, 0);
        // The main date is inserted again below and replaces the general date that common() took
        // from the record.
        QVariantMap expected = common(document, direction ? "Out" : "In");
        expected.insert({
            {"kQCMKDateProperty", mainDate},
            {"kMDItemTitle", "Spring offer"},
            {"kQCMKDocumentSendingLocationProperty", "Lyon"},
            {"kQCMKDocumentRecipientsProperty", QVariantList{"Bob", "Ann"}},
            {"kQCMKDocumentFilePathesProperty", QVariantList{"/letters/offer.odt"}},
        });
        // When the two dates are not set, their attributes must be absent and not merely empty.
        if (withDates) {
            expected.insert("kQCMKDocumentSendingDateProperty", utc(2006, 2, 2));
            expected.insert("kQCMKDocumentReceptionDateProperty", utc(2006, 3, 3));
        }
        QCOMPARE(run.attributes, expected);
    }

    // For this outgoing fax the reception number is reported twice, under its own name and as the
    // general phone number, while the sending number appears under its own name only.
    void faxAttributes()
    {
        QCMKFax fax;
        QVERIFY(fax.setValueForProperty(1, kQCMKDirectionProperty).ok());
        QVERIFY(fax.setValueForProperty("0140000000", kQCMKFaxReceptionPhoneNumberProperty).ok());
        QVERIFY(fax.setValueForProperty("0299000000", kQCMKFaxSendingPhoneNumberProperty).ok());
        // The same number has its own wording for each kind of record: 1 is Modem/Fax here and
        // Fax/Modem for a call.
        QVERIFY(fax.setValueForProperty(1, kQCMKFaxDeviceTypeProperty).ok());
        QVERIFY(fax.setValueForProperty("Brother MFC", kQCMKFaxDeviceNameProperty).ok());
        QVERIFY(fax.setValueForProperty("Order form", kQCMKDocumentTitleProperty).ok());
        QVERIFY(fax.setValueForProperty(QStringList{"P4:ABPerson"}, kQCMKRelatedPeopleProperty).ok());
        const HostRun run = runHost(write(fax, "fax"));
        QCOMPARE(run.exitCode, 0);
        QVariantMap expected = common(fax, "Out");
        expected.insert({
            {"kMDItemTitle", "Order form"},
            {"kMDItemContactKeywords", QVariantList{"Acme Two"}},
            {"kMDItemPhoneNumbers", "0140000000"},
            {"kQCMKFaxReceptionPhoneNumberProperty", "0140000000"},
            {"kQCMKFaxSendingPhoneNumberProperty", "0299000000"},
            {"kQCMKFaxDeviceTypeProperty", "Modem/Fax"},
            {"kQCMKFaxDeviceNameProperty", "Brother MFC"},
        });
        QCOMPARE(run.attributes, expected);
    }

    // An invalid QVariant stands for a property that is not set. Each kind then has its own
    // default: Phone for a call, Dedicated Fax for a fax and Text for a chat.
    void labelsOfNumbers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("call, Bluetooth") << "call" << "CALL-DEVICE-TYPE" << QVariant(2) << "Bluetooth";
        QTest::newRow("call, fax/modem") << "call" << "CALL-DEVICE-TYPE" << QVariant(1) << "Fax/Modem";
        QTest::newRow("call, no device") << "call" << "CALL-DEVICE-TYPE" << QVariant() << "Phone";
        QTest::newRow("fax, cellular") << "fax" << "FAX-DEVICE-TYPE" << QVariant(2) << "Cellular Phone";
        // Gives the same label as a fax with no device set.
        QTest::newRow("fax, device 9") << "fax" << "FAX-DEVICE-TYPE" << QVariant(9) << "Dedicated Fax";
        QTest::newRow("fax, no device") << "fax" << "FAX-DEVICE-TYPE" << QVariant() << "Dedicated Fax";
        QTest::newRow("chat, video") << "chat" << "CHAT-TYPE" << QVariant(2) << "Video";
        QTest::newRow("chat, no type") << "chat" << "CHAT-TYPE" << QVariant() << "Text";
    }

    // The property is set by its raw key, the one stored in the file, while the label is looked up
    // under the attribute name that belongs to the kind.
    void labelsOfNumbers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, label);
        std::unique_ptr<QCMKRecord> record;
        if (kind == "call")
            record = std::make_unique<QCMKCall>();
        else if (kind == "fax")
            record = std::make_unique<QCMKFax>();
        else
            record = std::make_unique<QCMKChat>();
        // Leaves the property unset for the rows that test a default.
        if (value.isValid())
            QVERIFY(record->setValueForProperty(value, key).ok());
        const HostRun run = runHost(write(*record, "label"));
        QCOMPARE(run.exitCode, 0);
        const QString attribute = kind == "call" ? "kQCMKCallDeviceTypeProperty"
                                                 : (kind == "fax" ? "kQCMKFaxDeviceTypeProperty" : "kQCMKChatTypeProperty");
        QCOMPARE(run.attributes.value(attribute).toString(), label);
    }

    // Covers how one person becomes one name: the parts that are present are joined in the order
    // first, middle, last, unless the company flag asks for the organization.
    void personNames_data()
    {
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("full name, first name first") << QStringList{"P1:ABPerson"} << QStringList{"Jean Paul Dupont"};
        QTest::newRow("shown as company") << QStringList{"P2:ABPerson"} << QStringList{"Acme"};
        // The flag does not change the order of the parts in the attribute.
        QTest::newRow("last name first flag") << QStringList{"P3:ABPerson"} << QStringList{"Anne Martin"};
        QTest::newRow("company among other flags") << QStringList{"P4:ABPerson"} << QStringList{"Acme Two"};
        QTest::newRow("one name part") << QStringList{"P5:ABPerson"} << QStringList{"Solo"};
        // With the company flag set and no organization, P6 gives no name at all, although a first
        // and a last name are present. The list then holds P1 alone.
        QTest::newRow("company without organization") << QStringList{"P6:ABPerson", "P1:ABPerson"}
                                                      << QStringList{"Jean Paul Dupont"};
        QTest::newRow("nameless") << QStringList{"P7:ABPerson"} << QStringList{"Unknown"};
        // "Unknown" stands for the whole list when no name was found, so two ids without a name
        // still give one entry.
        QTest::newRow("groups and missing people") << QStringList{"G:ABGroup", "gone:ABPerson"} << QStringList{"Unknown"};
        // An empty list is not the same as an unset property: chatAttributes() expects no contact
        // keywords at all, while this row expects "Unknown".
        QTest::newRow("empty list") << QStringList{} << QStringList{"Unknown"};
        // The quotes belong to the id. It is looked up as one plain value and matches no row.
        QTest::newRow("quote in the id") << QStringList{"x' OR '1'='1:ABPerson"} << QStringList{"Unknown"};
    }

    void personNames()
    {
        QFETCH(QStringList, people);
        QFETCH(QStringList, names);
        QCMKCall call;
        QVERIFY(call.setValueForProperty(people, kQCMKRelatedPeopleProperty).ok());
        const HostRun run = runHost(write(call, "people"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.attributes.value("kMDItemContactKeywords").toStringList(), names);
        // A person who is not found or has no name is an ordinary case, so nothing may be logged.
        QVERIFY(run.err.isEmpty());
    }

    void addressBookMissingOrUnreadable()
    {
        QCMKCall call;
        QVERIFY(call.setValueForProperty(QStringList{"P1:ABPerson", "P2:ABPerson"}, kQCMKRelatedPeopleProperty).ok());
        const QString file = write(call, "nobook");

        // No address book exists under this home. That is treated like a book without the person:
        // "Unknown", a successful exit and no message.
        QTemporaryDir emptyHome;
        HostRun run = runHost(file, {}, emptyHome.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.attributes.value("kMDItemContactKeywords").toStringList(), QStringList{"Unknown"});
        QVERIFY(run.err.isEmpty());

        // A database without the names view: each look-up is logged and the others go on.
        QTemporaryDir otherHome;
        // Has to match the data folder that runHost() derives from the home it is given.
        const QString book = otherHome.filePath(".local/share/Cardwell/AddressBook/AddressBook.sqlite");
        QVERIFY(QDir().mkpath(QFileInfo(book).absolutePath()));
        sqlite3 *db = nullptr;
        QVERIFY(sqlite3_open(QFile::encodeName(book).constData(), &db) == SQLITE_OK);
        // The file is a valid database, so opening it works and the failure comes from the query.
        QVERIFY(execute(db, "CREATE TABLE other (x)"));
        sqlite3_close(db);
        run = runHost(file, {}, otherHome.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.attributes.value("kMDItemContactKeywords").toStringList(), QStringList{"Unknown"});
        // The call has two related people, so two failed look-ups and two messages are expected,
        // while the import as a whole still succeeds.
        QCOMPARE(run.err.count("CardwellCommunicationImporter: fillQCMKRecordMetadata() an exception was raised("
                               "AddressBookLookupFailure, cannot read the address book "),
                 2);
        QVERIFY(run.err.contains("no such table: person_names), but catched!"));
    }

    // The files are made here because the rows need their paths. Two are valid records of kinds
    // the importer gives no attributes for; the others have a supported extension but cannot be
    // read as such a record.
    void refusesOtherKindsAndGarbage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString email = write(QCMKEmail(), "mail");
        const QString meeting = write(QCMKMeeting(), "meeting");
        const QString notARecord = m_dir.filePath("garbage.cw7call");
        // The content begins with a zero byte, so its length of 30 is passed along; taken as a C
        // string it would end at once.
        QFile garbage(notARecord);
        if (garbage.open(QIODevice::WriteOnly))
            garbage.write("\x00\x01 this is not a property list", 30);
        garbage.close();
        // A well-formed property list whose value has the wrong type, which is refused by the
        // check of the record's values and not by the parser.
        const QString wrongType = m_dir.filePath("wrongtype.cw7fax");
        QFile typed(wrongType);
        if (typed.open(QIODevice::WriteOnly))
            typed.write(PropertyList::toData(QVariantMap{{"FAX-DEVICE-TYPE", "modem"}}).value());
        typed.close();
        // Only the path is made up; no file is created there.
        const QString missing = m_dir.filePath("missing.cw7chat");

        QTest::newRow("e-mail") << email << "com.cobalt-wren.cw7email"
                                << "Cardwell Communication mdImporter: can not get metadata for file:" + email
                                       + " , UTI:com.cobalt-wren.cw7email\n"
                                << "";
        QTest::newRow("meeting") << meeting << "com.cobalt-wren.cw7meeting"
                                 << "Cardwell Communication mdImporter: can not get metadata for file:" + meeting
                                        + " , UTI:com.cobalt-wren.cw7meeting\n"
                                 << "";
        // The expected text stops after the path because the reason from the parser follows it.
        QTest::newRow("garbage") << notARecord << "" << "" << "QCMKCall: initWithContentsOfFile: " + notARecord + ": ";
        QTest::newRow("wrong value type")
            << wrongType << "" << ""
            << "QCMKFax: initWithContentsOfFile: " + wrongType
                   + ": the value of \"FAX-DEVICE-TYPE\" is a string where a number was expected";
        QTest::newRow("missing file") << missing << "" << ""
                                      << "QCMKChat: initWithContentsOfFile: " + missing + " failed!";
    }

    // Standard output is compared in full, but the error output only has to contain the expected
    // part, since the host adds its own line about missing attributes. The exit code must be 1 in
    // both kinds of refusal.
    void refusesOtherKindsAndGarbage()
    {
        QFETCH(QString, file);
        QFETCH(QString, contentType);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const HostRun run = runHost(file, contentType);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.out), out);
        QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
        QVERIFY(run.err.contains("mdimport: " + file.toUtf8() + ": the importer found no attributes"));
    }

    // Uses the plug-in directly through its C functions, without the host. The factory gives one
    // reference and the two successful queries add one each, so the three releases must return 2,
    // 1 and 0.
    void factoryAndInterface()
    {
        // RTLD_NOW makes a missing symbol show up here and not at some later call. RTLD_LOCAL
        // keeps the importer's symbols out of the look-ups of other libraries.
        void *library = ::dlopen(QFile::encodeName(Importer).constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library, ::dlerror());
        auto factory = reinterpret_cast<SearchImporterFactory>(::dlsym(library, "MetadataImporterPluginFactory"));
        QVERIFY(factory);
        // The factory answers to one type id; another id, or none, gives null.
        QVERIFY(!factory(nullptr, "00000000-0000-0000-0000-000000000000"));
        QVERIFY(!factory(nullptr, nullptr));

        void *base = factory(nullptr, "8b08c4bf-415b-11d8-b3f9-0003936726fc");
        QVERIFY(base);
        SearchImporterInterface *interface = *asInstance(base);
        void *importer = nullptr;
        QCOMPARE(interface->query_interface(base, SEARCH_IMPORTER_INTERFACE_ID, &importer), SEARCH_IMPORTER_OK);
        // A query returns the same object with one more reference, not a new object.
        QCOMPARE(importer, base);
        void *unknown = nullptr;
        QCOMPARE(interface->query_interface(base, SEARCH_IMPORTER_BASE_INTERFACE_ID, &unknown), SEARCH_IMPORTER_OK);
        // Starts out non-null so that the check below can tell that a refused query resets it.
        void *other = base;
        QCOMPARE(interface->query_interface(base, "11111111-2222-3333-4444-555555555555", &other),
                 SEARCH_IMPORTER_NO_INTERFACE);
        QVERIFY(!other);
        QCOMPARE(interface->release(base), 2u);
        QCOMPARE(interface->release(unknown), 1u);
        // The function in the table and the one exported by name must be the same, whichever way
        // the caller reaches it.
        QVERIFY(interface->import_data
                == reinterpret_cast<decltype(interface->import_data)>(::dlsym(library, "GetMetadataForFile")));

        // Calls from many threads at once, as the search may make them.
        QCMKFax fax;
        QVERIFY(fax.setValueForProperty(QStringList{"P1:ABPerson"}, kQCMKRelatedPeopleProperty).ok());
        const QByteArray faxPath = QFile::encodeName(write(fax, "threads"));
        // Counted from four threads at once, hence atomic.
        std::atomic<int> filled{0};
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // The lambda captures local variables by reference, so the threads have to end before
            // this function does; the loop below waits for them.
            threads << QThread::create([&] {
                for (int i = 0; i < 20; ++i) {
                    // Each call fills a dictionary of its own, freed in the same round. The
                    // threads share the importer and the path.
                    plist_t attributes = plist_new_dict();
                    // More than five entries means that the importer went beyond the attributes
                    // common to the records.
                    if (interface->import_data(importer, attributes, "com.cobalt-wren.cw7fax", faxPath.constData())
                        && plist_dict_get_size(attributes) > 5)
                        ++filled;
                    plist_free(attributes);
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // A QThread may not be deleted while it is running.
            thread->wait();
            delete thread;
        }
        // Four threads with 20 rounds each: one failed or half-filled import would leave the count
        // below 80.
        QCOMPARE(filled.load(), 80);
        // With no dictionary to fill, the import must report failure.
        QVERIFY(!interface->import_data(importer, nullptr, "com.cobalt-wren.cw7fax", faxPath.constData()));
        // Gives back the last reference, so the importer must not be used after this line.
        QCOMPARE(interface->release(importer), 0u);
    }

    // Checks the built library itself with readelf: which libraries it needs when loaded, and
    // which names it offers to the process that loads it.
    void importerLinksNothingOfOurs()
    {
        const QString readelf = QStandardPaths::findExecutable("readelf");
        if (readelf.isEmpty())
            QSKIP("readelf is not installed");
        QProcess dynamic;
        dynamic.start(readelf, {"-d", "-W", Importer});
        QVERIFY(dynamic.waitForFinished());
        const QString section = QString::fromUtf8(dynamic.readAllStandardOutput());
        // Without this check, empty output from readelf would pass the test for unwanted names
        // below.
        QVERIFY(section.contains("(NEEDED)"));
        QVERIFY2(!section.contains("libCardwell") && !section.contains("libQuillComKit"), qPrintable(section));

        // Only the two C entry points are visible to the loading process.
        QProcess symbols;
        symbols.start(readelf, {"--dyn-syms", "-W", Importer});
        QVERIFY(symbols.waitForFinished());
        QStringList exported;
        // A row of the symbol table has the columns number, value, size, type, binding,
        // visibility, section and name. Field 4 is therefore the binding, field 6 the section,
        // with UND for symbols taken from elsewhere, and field 7 the name.
        for (const QString &line : QString::fromUtf8(symbols.readAllStandardOutput()).split('\n')) {
            // Runs of spaces are reduced to one first, so that the field numbers hold.
            const QStringList fields = line.simplified().split(' ');
            if (fields.size() >= 8 && fields.at(4) == "GLOBAL" && fields.at(6) != "UND")
                exported << fields.at(7);
        }
        // The order in the symbol table is not fixed, so the names are sorted before they are
        // compared.
        exported.sort();
        QCOMPARE(exported, (QStringList{"GetMetadataForFile", "MetadataImporterPluginFactory"}));
    }
};

CW_TEST_MAIN(TestCardwellCommunicationImporter)
#include "tst_CardwellCommunicationImporter.moc"
