/*
 * Builds records of several kinds from small property dictionaries and checks what they answer:
 * summaries, derived dates, numbers and people, whether they can be opened or edited, and what a
 * change writes back. Most cases are table rows: a _data slot streams a class name, a stored
 * dictionary and the expected answer, and the slot of the same name fetches them by column name
 * and asks a record built by make(). The other slots build a concrete class directly. One rule
 * runs through the tables: a record without a DIRECTION entry counts as incoming.
 */
#include "FakeClock.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "QuillComKit/Classes/QCMKPhoneNumberFormat.h"
#include "Platform/PropertyList.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Classes/QCMKMeeting.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}

// Hands over ownership of a record of the named class. An unknown name gives a null pointer from
// the factory, and qFatal then aborts the whole run, so callers need no check of their own.
std::unique_ptr<QCMKRecord> make(const QString &className, const QVariantMap &dictionary)
{
    std::unique_ptr<QCMKRecord> record = QCMKRecordFactory::makeRecord(className, dictionary);
    if (!record)
        qFatal("no record class %s", qPrintable(className));
    return record;
}

} // namespace

// Stands in for the program's phone format model, looked up by class name.
class FakePhoneFormatter : public QCMKPhoneNumberFormatter
{
public:
    QString autoFormatPhoneNumber(const QString &number) const override { return "formatted " + number; }
};

class TestQCMKRecordKinds : public QObject
{
    Q_OBJECT

private slots:
    // The rows with an empty dictionary pin the fallback texts, so a change to one of those texts
    // has to be made here too. QTest turns a streamed string literal into a QString, which is why
    // the text columns have that type.
    void summaries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("summary");
        // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, which a call shows in
        // full as 01:02:05.
        QTest::newRow("call") << "QCMKCall"
                              << QVariantMap{{"SUBJECT", "Budget"}, {"CALL-PHONE-NUMBER", "+33 1 40 00 00 00"},
                                             {"CALL-DURATION", 3725}}
                              << "Budget<!--NB-->+33 1 40 00 00 00 - 01:02:05";
        QTest::newRow("empty call") << "QCMKCall" << QVariantMap{} << "No Subject<!--NB-->No Number - 00:00:00";
        // A chat shows hours and minutes only, so the same 3725 seconds end as 01:02. They are cut
        // off, not rounded: the 59 seconds of the next row stay 00:00.
        QTest::newRow("audio chat") << "QCMKChat" << QVariantMap{{"SUBJECT", "Hi"}, {"CHAT-TYPE", 1}, {"CHAT-DURATION", 3725}}
                                    << "Hi<!--NB-->Audio - 01:02";
        QTest::newRow("short video chat") << "QCMKChat" << QVariantMap{{"CHAT-TYPE", 2}, {"CHAT-DURATION", 59}}
                                          << "No Subject<!--NB-->Video - 00:00";
        // Type 1 reads as Audio and 2 as Video; a number without a name of its own, such as 7,
        // falls back to Text.
        QTest::newRow("chat of type 7") << "QCMKChat" << QVariantMap{{"CHAT-TYPE", 7}} << "No Subject<!--NB-->Text - 00:00";
        QTest::newRow("document") << "QCMKDocument" << QVariantMap{{"SUBJECT", "Mailing"}, {"DOCUMENT-TITLE", "Offer"}}
                                  << "Mailing<!--NB-->Offer";
        QTest::newRow("empty document") << "QCMKDocument" << QVariantMap{} << "No Subject<!--NB-->No Title";
        // DIRECTION 1 means outgoing, so the summary names the number that receives the fax, 0140,
        // and not the sending one.
        QTest::newRow("outgoing fax") << "QCMKFax"
                                      << QVariantMap{{"DIRECTION", 1}, {"FAX-RECEPTION-PHONE-NUMBER", "0140"},
                                                     {"FAX-SENDING-PHONE-NUMBER", "0299"}, {"SUBJECT", "Order"},
                                                     {"DOCUMENT-TITLE", "Form"}}
                                      << "0140 - Order<!--NB-->Form";
        QTest::newRow("empty fax") << "QCMKFax" << QVariantMap{} << "No Number - No Subject<!--NB-->No Title";
        // Location and duration go in as they are stored: 90 is not turned into hours and minutes,
        // and the text 1h of the next row passes unchanged.
        QTest::newRow("meeting") << "QCMKMeeting" << QVariantMap{{"MEETING-LOCATION", "Lyon"}, {"MEETING-DURATION", 90}}
                                 << "Meeting (location:Lyon, duration:90)";
        QTest::newRow("meeting without location") << "QCMKMeeting" << QVariantMap{{"MEETING-DURATION", "1h"}}
                                                  << "Meeting (location:, duration:1h)";
        QTest::newRow("e-mail") << "QCMKEmail" << QVariantMap{{"SUBJECT", "News"}} << "News";
        QTest::newRow("empty e-mail") << "QCMKEmail" << QVariantMap{} << "No Subject";
        // A stored SUMMARY wins over the derived one in each of these kinds. None of them would
        // build this text from the SUBJECT beside it, so a record that ignores the stored summary
        // fails.
        for (const char *kind : {"QCMKCall", "QCMKChat", "QCMKDocument", "QCMKFax", "QCMKMeeting", "QCMKEmail"}) {
            QTest::addRow("stored summary of %s", kind)
                << kind << QVariantMap{{"SUMMARY", "Kept<!--NB-->as is"}, {"SUBJECT", "other"}} << "Kept<!--NB-->as is";
        }
    }

    void summaries()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, stored);
        QFETCH(QString, summary);
        QCOMPARE(make(kind, stored)->valueForProperty(kQCMKSummaryProperty).toString(), summary);
    }

    void derivedValues_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // Each kind has a fixed extension that overrides the stored one; only the plain QCMKRecord
        // row gives the stored text back.
        const QVariantMap fileExtension{{"FILE-EXTENSION", "stored"}};
        QTest::newRow("call extension") << "QCMKCall" << fileExtension << "FILE-EXTENSION" << QVariant("cw7call");
        QTest::newRow("chat extension") << "QCMKChat" << fileExtension << "FILE-EXTENSION" << QVariant("cw7chat");
        QTest::newRow("document extension") << "QCMKDocument" << fileExtension << "FILE-EXTENSION" << QVariant("cw7document");
        QTest::newRow("fax extension") << "QCMKFax" << fileExtension << "FILE-EXTENSION" << QVariant("cw7fax");
        QTest::newRow("meeting extension") << "QCMKMeeting" << fileExtension << "FILE-EXTENSION" << QVariant("cw7meeting");
        QTest::newRow("e-mail extension") << "QCMKEmail" << fileExtension << "FILE-EXTENSION" << QVariant("cw7email");
        QTest::newRow("record extension") << "QCMKRecord" << fileExtension << "FILE-EXTENSION" << QVariant("stored");

        // Three different numbers tell which key is read: CALL-DURATION (2) for a call,
        // CHAT-DURATION (3) for a chat, and plain DURATION (1) for a meeting, although its summary
        // uses MEETING-DURATION.
        const QVariantMap durations{{"DURATION", 1}, {"CALL-DURATION", 2}, {"CHAT-DURATION", 3}};
        QTest::newRow("call duration") << "QCMKCall" << durations << "DURATION" << QVariant(2);
        QTest::newRow("chat duration") << "QCMKChat" << durations << "DURATION" << QVariant(3);
        QTest::newRow("meeting duration") << "QCMKMeeting" << durations << "DURATION" << QVariant(1);

        // A date in a different month for each key shows the source: outgoing gives the sending
        // date (2 February), incoming the reception date (3 March), and the stored MAIN-DATE of 1
        // January is passed over.
        const QVariantMap bothDates{{"MAIN-DATE", utc(2006, 1, 1)},
                                    {"DOCUMENT-SENDING-DATE", utc(2006, 2, 2)},
                                    {"DOCUMENT-RECEPTION-DATE", utc(2006, 3, 3)}};
        QVariantMap outgoing = bothDates;
        outgoing.insert("DIRECTION", 1);
        QTest::newRow("outgoing document") << "QCMKDocument" << outgoing << "MAIN-DATE" << QVariant(utc(2006, 2, 2));
        QTest::newRow("incoming document") << "QCMKDocument" << bothDates << "MAIN-DATE" << QVariant(utc(2006, 3, 3));
        QTest::newRow("incoming fax") << "QCMKFax" << bothDates << "MAIN-DATE" << QVariant(utc(2006, 3, 3));
        // Without a reception date an incoming document falls back to its stored MAIN-DATE; the
        // sending date does not take its place.
        QTest::newRow("document without reception")
            << "QCMKDocument" << QVariantMap{{"MAIN-DATE", utc(2006, 1, 1)}, {"DOCUMENT-SENDING-DATE", utc(2006, 2, 2)}}
            << "MAIN-DATE" << QVariant(utc(2006, 1, 1));

        // An e-mail has no such fallback: an outgoing one without a sending date answers with an
        // invalid QVariant even though a MAIN-DATE is stored.
        QTest::newRow("e-mail without sending date")
            << "QCMKEmail" << QVariantMap{{"DIRECTION", 1}, {"MAIN-DATE", utc(2006, 1, 1)}} << "MAIN-DATE" << QVariant();
        QTest::newRow("received e-mail")
            << "QCMKEmail" << QVariantMap{{"MAIN-DATE", utc(2006, 1, 1)}, {"EMAIL-RECEPTION-DATE", utc(2006, 4, 4)}}
            << "MAIN-DATE" << QVariant(utc(2006, 4, 4));
        // The people of an e-mail come from its addresses: a sent one gives the EMAIL-TO list, a
        // received one the sender as a single string and not as a list. A call keeps the stored
        // RELATED-PEOPLE.
        const QVariantMap addresses{{"EMAIL-TO", QVariantList{"to@example.org"}},
                                    {"EMAIL-SENDER", "from@example.org"},
                                    {"RELATED-PEOPLE", QVariantList{"P:ABPerson"}}};
        QVariantMap sent = addresses;
        sent.insert("DIRECTION", 1);
        QTest::newRow("sent e-mail people") << "QCMKEmail" << sent << "RELATED-PEOPLE" << QVariant(QVariantList{"to@example.org"});
        QTest::newRow("received e-mail people") << "QCMKEmail" << addresses << "RELATED-PEOPLE" << QVariant("from@example.org");
        QTest::newRow("call people") << "QCMKCall" << addresses << "RELATED-PEOPLE" << QVariant(QVariantList{"P:ABPerson"});

        const QVariantMap numbers{{"FAX-MAIN-PHONE-NUMBER", "stored"},
                                  {"FAX-RECEPTION-PHONE-NUMBER", "reception"},
                                  {"FAX-SENDING-PHONE-NUMBER", "sending"}};
        QVariantMap outgoingFax = numbers;
        // 2.5 is neither 1 nor a whole number and still counts as outgoing, so code that tests for
        // equality with 1 fails this row.
        outgoingFax.insert("DIRECTION", 2.5);
        QTest::newRow("outgoing fax number") << "QCMKFax" << outgoingFax << "FAX-MAIN-PHONE-NUMBER" << QVariant("reception");
        QTest::newRow("incoming fax number") << "QCMKFax" << numbers << "FAX-MAIN-PHONE-NUMBER" << QVariant("sending");
    }

    void derivedValues()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, stored);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const std::unique_ptr<QCMKRecord> record = make(kind, stored);
        QCOMPARE(record->valueForProperty(key), value);
        // Derived values are never stored.
        QCOMPARE(record->dictionaryRepresentation(), stored);
    }

    void durationIsStoredUnderTheKindsKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("storedKey");
        QTest::newRow("call") << "QCMKCall" << "CALL-DURATION";
        QTest::newRow("chat") << "QCMKChat" << "CHAT-DURATION";
        QTest::newRow("meeting") << "QCMKMeeting" << "DURATION";
        QTest::newRow("document") << "QCMKDocument" << "DURATION";
    }

    void durationIsStoredUnderTheKindsKey()
    {
        QFETCH(QString, kind);
        QFETCH(QString, storedKey);
        const std::unique_ptr<QCMKRecord> record = make(kind, {});
        QVERIFY(record->setValueForProperty(3725, kQCMKDurationProperty).ok());
        QVERIFY(record->dictionaryRepresentation().contains(kQCMKModificationDateProperty));
        // QMap hands out its keys sorted, and the duration keys of the table all sort before
        // MODIFICATION-DATE, so the order of this list is fixed. The record began empty, so these
        // two entries are all that one change adds.
        QCOMPARE(record->dictionaryRepresentation().keys(), (QStringList{storedKey, "MODIFICATION-DATE"}));
        QCOMPARE(record->valueForProperty(kQCMKDurationProperty).toLongLong(), 3725);
    }

    // The main number of a fax has no place of its own: writing and reading both look at DIRECTION
    // at that moment and use the other party's number, the sending one for an incoming fax and the
    // reception one for an outgoing fax.
    void faxMainNumberIsFiledByTheDirectionOfTheMoment()
    {
        QCMKFax fax(QVariantMap{{"SUBJECT", "Order"}});
        QVERIFY(fax.setValueForProperty("0140", kQCMKFaxPhoneNumberProperty).ok());
        QCOMPARE(fax.valueForProperty(kQCMKFaxSendingPhoneNumberProperty).toString(), QStringLiteral("0140"));
        QCOMPARE(fax.valueForProperty(kQCMKFaxPhoneNumberProperty).toString(), QStringLiteral("0140"));

        // Turning the fax round moves nothing: 0140 stays the sending number, so the main number,
        // now looked up as the reception number, is absent.
        QVERIFY(fax.setValueForProperty(1, kQCMKDirectionProperty).ok());
        QVERIFY(!fax.valueForProperty(kQCMKFaxPhoneNumberProperty).isValid());
        QCOMPARE(fax.valueForProperty(kQCMKSummaryProperty).toString(), QStringLiteral("No Number - Order<!--NB-->No Title"));

        QVERIFY(fax.setValueForProperty("0299", kQCMKFaxPhoneNumberProperty).ok());
        QCOMPARE(fax.valueForProperty(kQCMKFaxReceptionPhoneNumberProperty).toString(), QStringLiteral("0299"));
        QCOMPARE(fax.valueForProperty(kQCMKFaxSendingPhoneNumberProperty).toString(), QStringLiteral("0140"));
    }

    void openAndEdit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("openable");
        QTest::addColumn<bool>("editable");
        // The source of this test serves as a transcript that is known to exist, since a chat
        // needs a real file. A call does not: the path /x makes it openable though nothing here
        // creates it.
        const QString transcript = QFINDTESTDATA("tst_QCMKRecordKinds.cpp");
        QTest::newRow("record") << "QCMKRecord" << QVariantMap{} << false << true;
        QTest::newRow("call") << "QCMKCall" << QVariantMap{} << false << true;
        QTest::newRow("call for a file") << "QCMKCall" << QVariantMap{{"REPRESENTED-FILE-PATH", "/x"}} << true << true;
        QTest::newRow("chat, no transcript") << "QCMKChat" << QVariantMap{{"CHAT-LOG-FILES", "/no/such/file"}} << false << true;
        QTest::newRow("chat with transcript") << "QCMKChat" << QVariantMap{{"CHAT-LOG-FILES", transcript}} << true << true;
        QTest::newRow("document") << "QCMKDocument" << QVariantMap{} << false << true;
        // What counts is that the path list is stored, not that it holds anything: an empty list
        // already makes the document openable, a missing one does not.
        QTest::newRow("document, no paths") << "QCMKDocument" << QVariantMap{{"DOCUMENT-FILEPATHES", QVariantList{}}} << true
                                            << true;
        QTest::newRow("fax with paths") << "QCMKFax" << QVariantMap{{"DOCUMENT-FILEPATHES", QVariantList{"/f"}}} << true << true;
        QTest::newRow("meeting") << "QCMKMeeting" << QVariantMap{} << false << true;
        QTest::newRow("e-mail") << "QCMKEmail" << QVariantMap{} << true << false;
    }

    void openAndEdit()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, stored);
        QFETCH(bool, openable);
        QFETCH(bool, editable);
        const std::unique_ptr<QCMKRecord> record = make(kind, stored);
        QCOMPARE(record->isOpenable(), openable);
        QCOMPARE(record->isEditable(), editable);
    }

    void kindsAddTheirSearchableKeys()
    {
        // CALL-MODE is not a searchable key, so its text stays out. Each value found is led by a
        // newline, the first one included.
        QCMKCall call(QVariantMap{{"CALL-PHONE-NUMBER", "0140"}, {"CALL-DEVICE-NAME", "Nokia"}, {"CALL-MODE", "kept"}});
        QCOMPARE(call.flatStringRepresentation(), QStringLiteral("\nNokia\n0140"));
        QCMKFax fax(QVariantMap{{"DOCUMENT-TITLE", "Form"}, {"FAX-DEVICE-NAME", "Brother"}});
        QCOMPARE(fax.flatStringRepresentation(), QStringLiteral("\nForm\nBrother"));
    }

    void newEmailHasItsFormatNumbers()
    {
        // The clock is fixed before anything is made, since an e-mail can be given dates at that
        // moment, as the CREATION-DATE of the mirror below shows.
        FakeClock clock(QDateTime(QDate(2006, 5, 1), QTime(9, 0), QTimeZone::utc()));
        QCMKEmail mail;
        const QVariantMap stored = mail.dictionaryRepresentation();
        QCOMPARE(stored.size(), 6);
        QCOMPARE(stored.value("EMAIL-FORMAT-HTML"), QVariant(qint64(4)));
        QCOMPARE(stored.value("EMAIL-FORMAT-TEXT"), QVariant(qint64(4)));
        QVERIFY(!stored.contains("MODIFICATION-DATE"));

        // A mirror needs an id, and a null one gives no object. It takes that id as its UID and
        // goes without the two format numbers of a new mail.
        QVERIFY(!QCMKEmail::asMailAppEmail(QString()));
        const std::unique_ptr<QCMKEmail> mirror = QCMKEmail::asMailAppEmail("MAIL-1");
        QCOMPARE(mirror->uniqueId(), QStringLiteral("MAIL-1"));
        QCOMPARE(mirror->dictionaryRepresentation().keys(), (QStringList{"CREATION-DATE", "FORMAT-VERSION", "MAIN-DATE", "UID"}));
    }

    void emailRefusesRelatedPeople()
    {
        FakeClock clock(QDateTime(QDate(2006, 5, 1), QTime(9, 0), QTimeZone::utc()));
        QCMKEmail mail;
        LogCapture log;
        // The write is refused with an error and one log line, and nothing is stored under
        // RELATED-PEOPLE. The modification date is set all the same, as the check against the
        // clock shows.
        const Status status = mail.setValueForProperty(QStringList{"P:ABPerson"}, kQCMKRelatedPeopleProperty);
        QVERIFY(!status.ok());
        QVERIFY(status.error().startsWith("trying to set related people (property:kQCMKRelatedPeopleProperty) to a "
                                          "QCMKEmail manually."));
        QVERIFY(!mail.dictionaryRepresentation().contains("RELATED-PEOPLE"));
        QCOMPARE(mail.valueForProperty(kQCMKModificationDateProperty).toDateTime(), clock.now());
        QCOMPARE(log.lines().size(), 1);
    }

    void emailTemplateIsWrittenToTheExactPath()
    {
        QTemporaryDir dir;
        QCMKEmail mail;
        QVERIFY(mail.setValueForProperty("Greetings", kQCMKEmailTitleProperty).ok());
        const QString path = dir.filePath("Template-0.cw7email");
        // Saving marks the mail itself: EMAIL-EDITION becomes 1 in the object as well as in the
        // file, so the file matches the dictionary taken after the save and not the one before it.
        QVERIFY(mail.saveAsTemplateToPath(path).ok());
        const Expected<QVariantMap> written = PropertyList::readDictionary(path);
        QVERIFY(written.ok());
        QCOMPARE(written.value().value("EMAIL-EDITION"), QVariant(qint64(1)));
        QCOMPARE(written.value(), mail.dictionaryRepresentation());

        // A plain file stands where a directory is needed, so the path below it cannot be written.
        // The edition mark is set in the object even though the write fails.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QCMKEmail other;
        QVERIFY(!other.saveAsTemplateToPath(dir.filePath("file/below")).ok());
        QCOMPARE(other.valueForProperty(kQCMKEmailEditionModeProperty), QVariant(qint64(1)));
        QCOMPARE(QCMKEmailLocalizedPropertyOrLabel("EMAIL-TO"), QStringLiteral("EMAIL-TO"));
    }

    void callNumberGoesThroughThePhoneFormatterWhenInstalled()
    {
        QCMKCall call(QVariantMap{{"SUBJECT", "S"}, {"CALL-PHONE-NUMBER", "0140"}});
        FakePhoneFormatter formatter;
        // The formatter is a local object behind a global pointer, so it is taken out again before
        // the first QCOMPARE: a failing QCOMPARE returns at once and would leave the pointer to a
        // dead object for the tests that follow.
        QCMKPhoneNumberFormatter::setSharedFormatter(&formatter);
        const QString formatted = call.valueForProperty(kQCMKSummaryProperty).toString();
        QCMKPhoneNumberFormatter::setSharedFormatter(nullptr);
        QCOMPARE(formatted, QStringLiteral("S<!--NB-->formatted 0140 - 00:00:00"));
        // The same call gives the bare number again, so its summary is built at each request and
        // not kept from the first one.
        QCOMPARE(call.valueForProperty(kQCMKSummaryProperty).toString(), QStringLiteral("S<!--NB-->0140 - 00:00:00"));
    }
};

CW_TEST_MAIN(TestQCMKRecordKinds)
#include "tst_QCMKRecordKinds.moc"
