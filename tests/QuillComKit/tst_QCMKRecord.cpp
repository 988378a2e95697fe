/*
 * Exercises the record classes through their public calls: creating, changing, comparing,
 * searching, saving, loading and archiving a record. Qt Test runs the private slots one by one,
 * and a slot with a `_data` twin runs once per row of that twin. Expected dates are worked out
 * from a fake clock started at a fixed instant, and messages are checked with a log capture that
 * must exist before the call it observes. Files go into one temporary directory shared by the
 * slots, so a name used twice meets the earlier file.
 */
#include "FakeClock.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "Platform/PropertyList.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

namespace {

// Builds the instant in UTC, so an expected date does not depend on the machine's time zone. With
// the time left out it is noon: utc(2006, 1, 2) is 12:00:00 on that day.
QDateTime utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// A whole second, because records keep dates to the second; a fraction here would be lost in
// storage and the comparisons with Start would fail.
const QDateTime Start = utc(2006, 4, 5, 10, 0, 0);

} // namespace

class TestQCMKRecord : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, not one slot: files stay until the run ends, and then the
    // directory is removed with them.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A failed QVERIFY returns from this helper alone and the calling test goes on, though the
    // failure is recorded. The file is closed, and so flushed, when it leaves scope, before the
    // caller reads it.
    void writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void newRecordHoldsItsFourProperties()
    {
        FakeClock clock(Start);
        QCMKCall call;
        const QVariantMap stored = call.dictionaryRepresentation();
        // QVariantMap keeps its keys sorted, so the expected list has to be in alphabetical order.
        // The exact match also proves that a new record has no modification date.
        QCOMPARE(stored.keys(), (QStringList{"CREATION-DATE", "FORMAT-VERSION", "MAIN-DATE", "UID"}));
        // fromString gives a null id for text it cannot parse, so this checks the form of the id;
        // the next line checks its upper case.
        QVERIFY(!QUuid::fromString(call.uniqueId()).isNull());
        QCOMPARE(call.uniqueId(), call.uniqueId().toUpper());
        QCOMPARE(stored.value("CREATION-DATE").toDateTime(), Start);
        QCOMPARE(stored.value("MAIN-DATE").toDateTime(), Start);
        QCOMPARE(stored.value("FORMAT-VERSION").metaType().id(), int(QMetaType::Double));
        QCOMPARE(stored.value("FORMAT-VERSION").toDouble(), 1.0);
        QVERIFY(QCMKRecord().uniqueId() != call.uniqueId());

        // Written at once: the four keys, the version as a real, the kind's extension.
        QVERIFY(call.writeToFile(path("new")).ok());
        // writeToFile was given "new" and added the extension itself.
        QFile file(path("new.cw7call"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        QVERIFY(xml.contains("<key>FORMAT-VERSION</key>\n\t<real>1"));
        QCOMPARE(PropertyList::readDictionary(file.fileName()).value(), stored);
    }

    void changesStampTheModificationDate()
    {
        FakeClock clock(Start);
        QCMKRecord record;
        QVERIFY(!record.dictionaryRepresentation().contains("MODIFICATION-DATE"));
        // The fake clock counts in milliseconds, so each step of 60'000 is one minute: the three
        // changes below are stamped at 60, 120 and 180 seconds after Start.
        clock.advance(60'000);
        QVERIFY(record.setValueForProperty("Lunch", kQCMKSubjectProperty).ok());
        QCOMPARE(record.valueForProperty(kQCMKModificationDateProperty).toDateTime(), Start.addSecs(60));

        // Setting the modification date itself is overwritten by the stamp.
        clock.advance(60'000);
        QVERIFY(record.setValueForProperty(utc(1999, 1, 1), kQCMKModificationDateProperty).ok());
        QCOMPARE(record.valueForProperty(kQCMKModificationDateProperty).toDateTime(), Start.addSecs(120));

        clock.advance(60'000);
        // Removing a value counts as a change too and moves the stamp to the third minute.
        record.removeValueForProperty(kQCMKSubjectProperty);
        QVERIFY(!record.valueForProperty(kQCMKSubjectProperty).isValid());
        QCOMPARE(record.valueForProperty(kQCMKModificationDateProperty).toDateTime(), Start.addSecs(180));
    }

    void valuesAreStoredInTheirPropertyListForm()
    {
        QCMKRecord record;
        // Paris is at UTC+2 on this day, so 14:30 there must be stored as 12:30 UTC.
        const QDateTime paris(QDate(2006, 4, 5), QTime(14, 30), QTimeZone("Europe/Paris"));
        QVERIFY(record.setValueForProperty(paris, kQCMKDateProperty).ok());
        const QVariant stored = record.valueForProperty(kQCMKDateProperty);
        // QDateTime compares instants whatever their zone, so the comparison below would pass for
        // an unconverted Paris time; the offset shows that it was converted.
        QCOMPARE(stored.toDateTime().offsetFromUtc(), 0);
        QCOMPARE(stored.toDateTime(), utc(2006, 4, 5, 12, 30));
        // To the second, as record files hold dates.
        QVERIFY(record.setValueForProperty(paris.addMSecs(999), kQCMKDateProperty).ok());
        // The fraction is cut off, not rounded: 12:30:00.999 is stored as 12:30:00, where rounding
        // would give 12:30:01.
        QCOMPARE(record.valueForProperty(kQCMKDateProperty).toDateTime(), utc(2006, 4, 5, 12, 30));

        QVERIFY(record.setValueForProperty(QStringList{"A:ABPerson"}, kQCMKRelatedPeopleProperty).ok());
        // The input types are widened on storing, QStringList to QVariantList and, below, int to a
        // 64-bit integer. This is what lets a record compare equal to one read back from a file.
        QCOMPARE(record.valueForProperty(kQCMKRelatedPeopleProperty).metaType().id(), int(QMetaType::QVariantList));
        QVERIFY(record.setValueForProperty(1, kQCMKDirectionProperty).ok());
        QCOMPARE(record.valueForProperty(kQCMKDirectionProperty).metaType().id(), int(QMetaType::LongLong));

        QVERIFY(!record.writeToFile(path("dated")).ok()); // a bare record has no extension
        // A record without a kind of its own takes the extension from this property, so the same
        // call that was just refused now succeeds.
        QVERIFY(record.setValueForProperty("cw7fax", kQCMKFileExtensionProperty).ok());
        QVERIFY(record.writeToFile(path("dated")).ok());
        QFile file(path("dated.cw7fax"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<key>MAIN-DATE</key>\n\t<date>2006-04-05T12:30:00Z</date>"));
    }

    void refusedValuesStoreNothing_data()
    {
        // Each row is a refused value, its key, and a part of the error text; the test looks for
        // that part within the message.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no value") << QVariant() << "SUBJECT" << "trying to set nil value for property:SUBJECT";
        QTest::newRow("no key") << QVariant("x") << QString() << "trying to set value:x for a nil property!";
        QTest::newRow("not a property-list value") << QVariant(QPoint(1, 2)) << "SUBJECT" << "cannot set property SUBJECT";
        QTest::newRow("string as direction") << QVariant("out") << "DIRECTION"
                                             << "the value of \"DIRECTION\" is a string where a number was expected";
        QTest::newRow("number as subject") << QVariant(3) << "SUBJECT"
                                           << "the value of \"SUBJECT\" is an integer where a string was expected";
        // The outer type is right here, a list; its element, the integer 1, causes the refusal.
        // Elements are therefore checked as well as the container.
        QTest::newRow("people not strings") << QVariant(QVariantList{1}) << "RELATED-PEOPLE"
                                            << "where an array of strings was expected";
    }

    void refusedValuesStoreNothing()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        LogCapture log;
        QCMKCall call;
        // A call changed by nothing has no modification date, so comparing against this copy also
        // catches a refused value that still stamps the record.
        const QVariantMap before = call.dictionaryRepresentation();
        const Status status = call.setValueForProperty(value, key);
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(reason), qPrintable(status.error()));
        QCOMPARE(call.dictionaryRepresentation(), before);
        QCOMPARE(log.lines().size(), 1);
        // The line starts with the class of the object, QCMKCall, even though the setter is shared
        // by the records.
        QVERIFY(log.lines().first().startsWith("QCMKCall: "));
    }

    void transactionsStampOnce()
    {
        FakeClock clock(Start);
        QCMKRecord record;
        QVERIFY(record.beginTransaction().ok());
        // Three changes, one second apart. Their values take effect at once, but the stamp is held
        // back until the transaction ends.
        for (const char *subject : {"a", "b", "c"}) {
            clock.advance(1000);
            QVERIFY(record.setValueForProperty(QString::fromLatin1(subject), kQCMKSubjectProperty).ok());
        }
        // The comment was never set; removing it inside the transaction must not bring out a stamp
        // either.
        record.removeValueForProperty(kQCMKCommentProperty);
        QVERIFY(!record.valueForProperty(kQCMKModificationDateProperty).isValid());

        LogCapture log;
        // Transactions do not nest. The second begin is refused and leaves the first one running,
        // so a single endTransaction closes it.
        QCOMPARE(record.beginTransaction().error(), QStringLiteral("a transaction is already running!"));
        QVERIFY(record.isInTransaction());
        QVERIFY(log.contains("QCMKRecord: a transaction is already running!"));

        // Separates the end of the transaction from the last change: changes at 1, 2 and 3
        // seconds, end at 4. The expected stamp of 4 shows that the time of the end is used.
        clock.advance(1000);
        record.endTransaction();
        QVERIFY(!record.isInTransaction());
        QCOMPARE(record.valueForProperty(kQCMKModificationDateProperty).toDateTime(), Start.addSecs(4));
        QCOMPARE(record.valueForProperty(kQCMKSubjectProperty).toString(), QStringLiteral("c"));
    }

    void uniqueIdCannotBeRemoved()
    {
        QCMKRecord record;
        const QString id = record.uniqueId();
        // The removal is quietly ignored: comparison, equality and lookup rest on the id, so a
        // record must keep it.
        record.removeValueForProperty(kQCMKUIDProperty);
        QCOMPARE(record.uniqueId(), id);
    }

    void recordsSortByMainDateThenId()
    {
        QCMKRecord a(QVariantMap{{"UID", "A"}, {"MAIN-DATE", utc(2006, 1, 2)}});
        QCMKRecord b(QVariantMap{{"UID", "B"}, {"MAIN-DATE", utc(2006, 1, 2)}});
        QCMKRecord early(QVariantMap{{"UID", "Z"}, {"MAIN-DATE", utc(2006, 1, 1)}});
        // No main date is filled in for a record built from a dictionary, and a record without one
        // sorts before the dated ones.
        QCMKRecord undated(QVariantMap{{"UID", "Y"}});
        QCOMPARE(a.compare(b), -1);
        QCOMPARE(b.compare(a), 1);
        QCOMPARE(a.compare(a), 0);
        QCOMPARE(early.compare(a), -1);
        QCOMPARE(undated.compare(early), -1);

        // A document sorts by its derived main date.
        QCMKRecord derived(QVariantMap{{"UID", "0"}, {"MAIN-DATE", utc(2007, 1, 1)}});
        // The stored main dates are equal, so by them the ids would decide and "0" would come
        // before "1". The fax comes first only because its reception date, 2005, takes the place
        // of the stored date.
        QCMKFax fax(QVariantMap{{"UID", "1"}, {"MAIN-DATE", utc(2007, 1, 1)}, {"DOCUMENT-RECEPTION-DATE", utc(2005, 1, 1)}});
        QCOMPARE(fax.compare(derived), -1);

        QCOMPARE(QCMKCompareByMainDate(a.dictionaryRepresentation(), b.dictionaryRepresentation()), -1);
        QCOMPARE(QCMKCompareByMainDate(early.dictionaryRepresentation(), a.dictionaryRepresentation()), -1);
        // By the stored date: the fax's reception date does not count here.
        QCOMPARE(QCMKCompareByMainDate(fax.dictionaryRepresentation(), derived.dictionaryRepresentation()), 1);
    }

    void sortingByIdLooksRecordsUp()
    {
        const auto record = [](const char *id, const QDateTime &date) {
            return std::make_shared<QCMKRecord>(QVariantMap{{"UID", QString::fromLatin1(id)}, {"MAIN-DATE", date}});
        };
        // The hash key repeats the UID of the record, as the comparison is given ids and finds the
        // dates through this table.
        const QHash<QString, std::shared_ptr<QCMKRecord>> records{{"late", record("late", utc(2006, 2, 1))},
                                                                   {"early", record("early", utc(2006, 1, 1))}};
        QCOMPARE(QCMKRecordCompareUsingUID("early", "late", records), -1);
        QCOMPARE(QCMKRecordCompareUsingUID("late", "early", records), 1);
        // An id that is not in the table sorts after one that is. Alphabetical order would give
        // the opposite here, "gone" before "late".
        QCOMPARE(QCMKRecordCompareUsingUID("late", "gone", records), -1);
        QCOMPARE(QCMKRecordCompareUsingUID("gone", "early", records), 1);
        // Two unknown ids count as equal although they differ, so a result of 0 does not mean the
        // same record.
        QCOMPARE(QCMKRecordCompareUsingUID("gone", "lost", records), 0);

        QHash<QString, QVariantMap> dictionaries;
        // The same records as plain dictionaries, to hold the second comparison function to the
        // same order and the same treatment of unknown ids.
        for (auto it = records.cbegin(); it != records.cend(); ++it)
            dictionaries.insert(it.key(), it.value()->dictionaryRepresentation());
        QCOMPARE(QCMKRecordDictionaryRepresentationCompareUsingUID("early", "late", dictionaries), -1);
        QCOMPARE(QCMKRecordDictionaryRepresentationCompareUsingUID("gone", "late", dictionaries), 1);
        QCOMPARE(QCMKRecordDictionaryRepresentationCompareUsingUID("gone", "lost", dictionaries), 0);
    }

    void equalityAndHashFollowTheUniqueId()
    {
        // One id for records of several kinds, so that differences in the results below come from
        // the class, not from the id.
        const QVariantMap same{{"UID", "SAME"}};
        QCMKRecord base(same);
        QCMKCall call(same);
        QCMKCall otherCall(same);
        QCMKFax fax(same);
        QCMKCall different(QVariantMap{{"UID", "OTHER"}});

        QVERIFY(call.isEqual(&otherCall));
        QCOMPARE(call.hash(), otherCall.hash());
        // Equality is not symmetric: the other record must be of the receiver's class or derived
        // from it. Swapping the two sides, as in the next line, changes the answer.
        QVERIFY(base.isEqual(&call));  // a call is a record
        QVERIFY(!call.isEqual(&base)); // a record is no call
        QVERIFY(!call.isEqual(&fax));
        QVERIFY(!call.isEqual(&different));
        QVERIFY(!call.isEqual(nullptr));
        QVERIFY(fax.isKindOfClass(u"QCMKDocument"));
        QVERIFY(fax.isKindOfClass(u"QCMKRecord"));
        QVERIFY(!fax.isKindOfClass(u"QCMKCall"));

        QCMKEmail mail(same);
        QCMKEmail otherMail(same);
        // An email equals itself but not another email with the same id, so emails go by object
        // where calls go by id.
        QVERIFY(mail.isEqual(&mail));
        QVERIFY(!mail.isEqual(&otherMail));
        QVERIFY(!mail.isEqualToRecord(otherMail));
    }

    void flatStringHoldsTheSearchableValues()
    {
        QCMKRecord record(QVariantMap{{"UID", "U"}, {"MAIN-DATE", utc(2006, 4, 5, 12, 30)}});
        QVERIFY(record.setValueForProperty("Budget", kQCMKSubjectProperty).ok());
        QVERIFY(record.setValueForProperty("call back", kQCMKCommentProperty).ok());
        QVERIFY(record.setValueForProperty("not searched", "OTHER-KEY").ok());
        // Dictionary order, each value after a line feed; Paris is two hours ahead in April.
        QCOMPARE(record.flatStringRepresentation(),
                 QStringLiteral("\ncall back\n2006-04-05 14:30:00 +0200\nBudget"));

        // Arrays are walked; inside dictionaries only searchable keys count.
        QCMKRecord nested(QVariantMap{{"SUMMARY", QVariantList{"one", QVariantList{"two", 3}}},
                                      {"COMMENT", QVariantMap{{"SUBJECT", "kept"}, {"x", "skipped"}}}});
        // Each value is preceded by a line feed, and a container adds one of its own before those
        // of its contents. COMMENT gives "\n" and "\nkept"; SUMMARY gives "\n", "\none", then "\n"
        // for the inner array with "\ntwo" and "\n3". Numbers are written as text.
        QCOMPARE(nested.flatStringRepresentation(), QStringLiteral("\n\nkept\n\none\n\ntwo\n3"));
        QCOMPARE(QCMKRecord(QVariantMap{{"UID", "only"}}).flatStringRepresentation(), QString());

        // A kind's keys, once it is used, are searched in every record.
        QCMKRecord titled(QVariantMap{{"EMAIL-TITLE", "Invitation"}});
        // Creating an email is enough to make its keys searchable. The titled record already
        // exists at this point, so the set of keys is looked up when the text is made, not when a
        // record is built.
        QCMKEmail used;
        QCOMPARE(titled.flatStringRepresentation(), QStringLiteral("\nInvitation"));
    }

    // Texts made under a LocalTimeScope (offsets remembered per day) are those made without one,
    // around the changes of offset (Paris) and where the scope leaves the date to QDateTime.
    void localTimeScopeWritesDatesAsQDateTime_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("winter") << utc(2006, 1, 15, 23, 59, 59);
        // 22:30:05 UTC is 00:30:05 on 2 July in Paris, so an offset remembered per day must not
        // mix up the UTC day with the local one.
        QTest::newRow("summer, local day after the UTC day") << utc(2006, 7, 1, 22, 30, 5);
        QTest::newRow("before the spring change") << utc(2006, 3, 26, 0, 59, 59);
        // This row is one second after the previous one, yet local time jumps from 01:59:59 +0100
        // to 03:00:00 +0200. A single offset for the whole day would get one of the two wrong.
        QTest::newRow("at the spring change") << utc(2006, 3, 26, 1, 0, 0);
        QTest::newRow("day after the spring change") << utc(2006, 3, 27, 0, 0, 0);
        QTest::newRow("before the autumn change") << utc(2006, 10, 29, 0, 59, 59);
        // Two seconds after the previous row the local clock has gone back, from 02:59:59 +0200 to
        // 02:00:01 +0100.
        QTest::newRow("after the autumn change") << utc(2006, 10, 29, 1, 0, 1);
        // Lies before the epoch, so its count of seconds is negative.
        QTest::newRow("before 1970") << utc(1950, 6, 1, 3, 4, 5);
        QTest::newRow("milliseconds") << utc(2006, 5, 1).addMSecs(999);
        QTest::newRow("year 900") << utc(900, 5, 1);
        QTest::newRow("in local time") << QDateTime(QDate(2006, 8, 1), QTime(1, 30));
        QTest::newRow("invalid") << QDateTime();
    }

    void localTimeScopeWritesDatesAsQDateTime()
    {
        QFETCH(QDateTime, date);
        // The date appears as a direct value and inside an array, to cover both places. The "x"
        // keeps the text from being empty in the row with the invalid date.
        const QCMKRecord record(QVariantMap{{"MAIN-DATE", date}, {"COMMENT", QVariantList{date, "x"}}});
        // Must be taken before the scope below is created, or the scoped texts would be compared
        // with one another instead of with the plain form.
        const QString plain = record.flatStringRepresentation();
        QVERIFY(plain.startsWith(u'\n'));
        const QCMKRecord::LocalTimeScope scope;
        // Twice: the second reads the days remembered by the first.
        QCOMPARE(record.flatStringRepresentation(), plain);
        QCOMPARE(record.flatStringRepresentation(), plain);
        // Scopes may be nested; a second one opened while the first is alive must leave the text
        // unchanged.
        const QCMKRecord::LocalTimeScope inner;
        QCOMPARE(record.flatStringRepresentation(), plain);
    }

    void descriptionListsStoredKeysAsRead()
    {
        // The keys listed are those stored, but each value comes from reading the property.
        // DURATION is answered from CALL-DURATION, so it shows 5 and not the stored "ignored".
        QCMKCall call(QVariantMap{{"UID", "U"}, {"CALL-DURATION", 5}, {"DURATION", "ignored"}});
        QCOMPARE(call.description(), QStringLiteral("QCMKCall {\n\tCALL-DURATION = 5\n\tDURATION = 5\n\tUID = U\n}"));
    }

    void fileRoundTripKeepsUnknownKeys()
    {
        QCMKFax fax;
        QVERIFY(fax.setValueForProperty("Contract", kQCMKDocumentTitleProperty).ok());
        QVERIFY(fax.setValueForProperty(QVariantMap{{"a", "Bob"}}, kQCMKDocumentRecipientsProperty).ok());
        // A key no class knows, with a boolean, a real and raw bytes nested in it: types that must
        // survive the file without turning into one another.
        QVERIFY(fax.setValueForProperty(QVariantMap{{"nested", QVariantList{true, 2.5, QByteArray("\x01\x02")}}},
                                        "FUTURE-KEY")
                    .ok());
        QVERIFY(fax.setValueForProperty("kept as it is", kQCMKDocumentPrivacyProperty).ok());
        QVERIFY(fax.writeToFile(path("roundtrip")).ok());

        // Reading takes the complete file name, whereas writeToFile adds the extension itself.
        const Expected<std::unique_ptr<QCMKFax>> read = QCMKRecord::fromFile<QCMKFax>(path("roundtrip.cw7fax"));
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(read.value()->dictionaryRepresentation(), fax.dictionaryRepresentation());

        // Written again, byte for byte the same file.
        QVERIFY(read.value()->writeToFile(path("again")).ok());
        QFile first(path("roundtrip.cw7fax"));
        QFile second(path("again.cw7fax"));
        QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        // Identical bytes mean that loading and saving neither stamps the record nor changes the
        // order of its keys.
        QCOMPARE(second.readAll(), first.readAll());
    }

    void unreadableFilesGiveClearErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // A valid opening, so that the rows built on it fail for the fault they name and not for a
        // missing header.
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
        QTest::newRow("empty") << QByteArray() << "empty property list";
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n not a record") << "not a property list";
        QTest::newRow("truncated") << QByteArray(head + "<dict><key>UID</key><string>x") << "malformed property list";
        QTest::newRow("array at the root") << QByteArray(head + "<array><string>x</string></array></plist>")
                                           << "holds an array where a dictionary was expected";
        // Loading applies the same type rules, with the same wording, as setting a property does;
        // a file cannot bring in a value the setter would refuse.
        QTest::newRow("string duration")
            << QByteArray(head + "<dict><key>CALL-DURATION</key><string>long</string></dict></plist>")
            << "the value of \"CALL-DURATION\" is a string where a number was expected";
        QTest::newRow("date as subject")
            << QByteArray(head + "<dict><key>SUBJECT</key><date>2006-01-01T00:00:00Z</date></dict></plist>")
            << "the value of \"SUBJECT\" is a date where a string was expected";
        // One byte over the limit, the smallest size that is refused.
        QTest::newRow("oversized") << QByteArray(QCMKRecord::MaxFileSize + 1, ' ') << "is too large";
    }

    void unreadableFilesGiveClearErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // The rows share one file name; opening for writing truncates the file, so nothing of the
        // previous row remains.
        writeBytes("bad.cw7call", bytes);
        LogCapture log;
        const Expected<std::unique_ptr<QCMKCall>> read = QCMKRecord::fromFile<QCMKCall>(path("bad.cw7call"));
        QVERIFY(!read.ok());
        QVERIFY2(read.error().contains(reason), qPrintable(read.error()));
        // The failure reaches the caller as an error and the log as exactly one line, which names
        // the kind asked for and the path.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith("QCMKCall: initWithContentsOfFile: " + path("bad.cw7call")),
                 qPrintable(log.lines().first()));
    }

    void missingFileIsLoggedAsFailed()
    {
        LogCapture log;
        QVERIFY(!QCMKRecord::fromFile<QCMKChat>(path("absent.cw7chat")).ok());
        QCOMPARE(log.lines(), QStringList{"QCMKChat: initWithContentsOfFile: " + path("absent.cw7chat") + " failed!"});
    }

    void fileExtensionIsOnlyEverARecordKind_data()
    {
        // An empty "written" means that the write must be refused; otherwise it is the name of the
        // one file expected.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("none") << QVariant() << QString();
        QTest::newRow("a kind") << QVariant("cw7meeting") << "x.cw7meeting";
        QTest::newRow("a path") << QVariant("../escape") << QString();
        QTest::newRow("another type") << QVariant("exe") << QString();
    }

    void fileExtensionIsOnlyEverARecordKind()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, written);
        // A directory of its own for each row, since the listing below must hold nothing but what
        // this row wrote.
        QTemporaryDir dir;
        QVariantMap dictionary{{"UID", "U"}};
        // Goes in through the constructor's dictionary, as it would from a file, so the extension
        // has to be checked when writing.
        if (stored.isValid())
            dictionary.insert("FILE-EXTENSION", stored);
        const Status status = QCMKRecord(dictionary).writeToFile(dir.filePath("x"));
        QCOMPARE(status.ok(), !written.isEmpty());
        // A refused write must leave no file behind. The listing is taken before the call below is
        // saved, which adds a file to the same directory.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), written.isEmpty() ? QStringList() : QStringList{written});
        // A kind always writes its own extension, whatever the dictionary holds.
        QVERIFY(QCMKCall(dictionary).writeToFile(dir.filePath("call")).ok());
        QVERIFY(QFile::exists(dir.filePath("call.cw7call")));
    }

    void factoryReadsTheKindTheExtensionNames()
    {
        QCMKFax fax;
        QVERIFY(fax.writeToFile(path("kind")).ok());
        const Expected<std::unique_ptr<QCMKRecord>> read = QCMKRecordFactory::readFile(path("kind.cw7fax"));
        QVERIFY(read.ok());
        // The static type is the base record; className shows that the factory really built a fax.
        QCOMPARE(read.value()->className(), QStringLiteral("QCMKFax"));
        QCOMPARE(read.value()->uniqueId(), fax.uniqueId());

        // The same readable bytes under another extension, so the extension alone can be the
        // reason for the refusal.
        QVERIFY(QFile::copy(path("kind.cw7fax"), path("kind.cw7unknown")));
        LogCapture log;
        const Expected<std::unique_ptr<QCMKRecord>> unknown = QCMKRecordFactory::readFile(path("kind.cw7unknown"));
        QVERIFY(!unknown.ok());
        QVERIFY(unknown.error().contains("unknown record kind \"cw7unknown\""));
        QCOMPARE(log.lines().size(), 1);
    }

    void archiveKeepsKindAndDictionary()
    {
        QCMKCall call;
        QVERIFY(call.setValueForProperty(42, kQCMKCallDurationProperty).ok());
        QByteArray bytes;
        {
            // The inner block ends the writing stream before the bytes are read.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            call.encodeWithCoder(out);
        }
        QDataStream in(bytes);
        const std::unique_ptr<QCMKRecord> back = QCMKRecordFactory::decode(in);
        QVERIFY(back);
        QCOMPARE(back->className(), QStringLiteral("QCMKCall"));
        QCOMPARE(back->dictionaryRepresentation(), call.dictionaryRepresentation());
        QVERIFY(!back->isInTransaction());

        QByteArray foreign;
        {
            QDataStream out(&foreign, QIODevice::WriteOnly);
            // A class name the factory does not know, followed by a sound dictionary.
            out << QStringLiteral("QCMKTelegram") << call.dictionaryRepresentation();
        }
        QDataStream unknown(foreign);
        QVERIFY(!QCMKRecordFactory::decode(unknown));
        // Besides the null result the stream itself is marked corrupt, so a caller reading further
        // from it can tell that decoding failed.
        QCOMPARE(unknown.status(), QDataStream::ReadCorruptData);
    }
};

// The class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included here, after the class.
CW_TEST_MAIN(TestQCMKRecord)
#include "tst_QCMKRecord.moc"
