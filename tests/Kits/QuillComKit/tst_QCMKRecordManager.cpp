// The record store over a folder of the test's HOME: queries, storing and reopening, bad files,
// backup and restore, metadata files, deletion, opening and printing.

#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "RecordingUrlOpener.h"
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKMetadataFiles.h"
#include "Kits/QuillComKit/QCMKPrintManager.h"
#include "Kits/QuillComKit/QCMKRecordArchive.h"
#include "Kits/QuillComKit/QCMKRecordEditionController.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Platform/Archive.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Classes/QCMKMeeting.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTextDocument>
#include <QTimeZone>
#include <QtEndian>

#include <cstring>

namespace {

// Noon UTC in April 2006, so order and equality do not depend on the machine's time zone. The
// number must be 1 to 30; day(1).addDays(-1) reaches 31 March.
QDateTime day(int number)
{
    return QDateTime(QDate(2006, 4, number), QTime(12, 0), QTimeZone::utc());
}

// A file that cannot be opened answers empty bytes, just as an empty file does, so tests that care
// about presence also ask QFileInfo::exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, since opening a QFile for writing does not create them. An
// existing file is replaced, and the bytes are flushed when the QFile goes out of scope, so
// callers can open a store on the path straight away.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A record of the kind over a dictionary: unique id, main date, persons, direction.
QCMKRecordPtr record(const QString &className, const QString &uid, const QDateTime &date, const QStringList &people,
                     int direction = 0)
{
    // Direction 0, the default, is what the queries below find as INCOMING; 1 is OUTGOING. The
    // number goes in as qint64, the width the second-format test reads back with toLongLong().
    QVariantMap dictionary{{kQCMKUIDProperty, uid}, {kQCMKDirectionProperty, qint64(direction)}};
    // E-mails keep their date and person under keys of their own, and the sender is a single
    // string: from a list of several people only the first is used. An empty list leaves the
    // person key out altogether.
    if (className == QCMKEmail::ClassName) {
        dictionary.insert(kQCMKEmailReceptionDateProperty, date);
        if (!people.isEmpty())
            dictionary.insert(kQCMKEmailSenderProperty, people.first());
    } else {
        // An invalid date is inserted as it is; filesOutOfOrderAreTakenInOrder uses that for its
        // record without date. The people are turned from a QStringList into a QVariantList
        // because the store refuses a plain QStringList under this key, as
        // storeSaveUnstoreAndReopen checks.
        dictionary.insert(kQCMKDateProperty, date);
        if (!people.isEmpty())
            dictionary.insert(kQCMKRelatedPeopleProperty, QVariant(people).toList());
    }
    return QCMKRecordPtr(QCMKRecordFactory::makeRecord(className, dictionary));
}

// Keeps the order of the records, so each comparison against a list of ids also checks how the
// store sorted its answer.
QStringList uids(const QList<QCMKRecordPtr> &records)
{
    QStringList ids;
    for (const QCMKRecordPtr &each : records)
        ids.append(each->uniqueId());
    return ids;
}

// "Kind=uid,uid;Kind=…" in key order.
QString describe(const QHash<QString, QList<QCMKRecordPtr>> &answer)
{
    // QHash has no fixed order, hence the sort. A kind without matches still gives "Kind=", while
    // a kind absent from the answer gives nothing, so the expected strings can tell the two apart.
    QStringList keys = answer.keys();
    keys.sort();
    QStringList parts;
    for (const QString &key : keys)
        parts.append(key + u'=' + uids(answer.value(key)).join(u','));
    return parts.join(u';');
}

// An invalid variant means no filter at all, whereas a valid but empty list stays a list and
// matches no record. With calls stored, no filter on persons answers all three, an empty list
// none.
std::optional<QStringList> listOrNil(const QVariant &value)
{
    return value.isValid() ? std::optional<QStringList>(value.toStringList()) : std::nullopt;
}

// Stands in for the categories service with two record categories, "red" and "blue", and links
// that the test sets directly. The methods the record tests do not depend on answer empty or fixed
// values.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    QStringList keys{QStringLiteral("red"), QStringLiteral("blue")};
    // Maps a record's unique id to its category key, so an object has one category at most.
    // addLinkForKey takes the key first and the object second, but stores them the other way
    // round.
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
    QStringList getRecordKeys() override { return keys; }
    // The name differs from the key, "red" becoming "RED", so a test can see that a label went
    // through this service. An unknown key has an empty name.
    QString nameForKey(const QString &key) override { return keys.contains(key) ? key.toUpper() : QString(); }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::red; }
    QImage imageForKey(const QString &) override
    {
        // A new QImage has undefined pixels, so it is filled before use. Its size only has to make
        // it non-null, which is what the label image test looks at.
        QImage swatch(8, 8, QImage::Format_ARGB32);
        swatch.fill(Qt::red);
        return swatch;
    }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &objectId) override { links.insert(objectId, key); }
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &) override {}
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
};

// Notes the unique ids of records sent to separate windows, in order and across calls. Opening is
// the one request it records.
class FakeWindows : public QObject, public ComWindowManager
{
    Q_OBJECT

public:
    QStringList opened;

    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void openInSeparateWindow(const QList<QCMKRecordPtr> &records) override { opened += uids(records); }
    void editInSeparateWindow(const QList<QCMKRecordPtr> &) override {}
    void editInSeparateWindowIsEdited(const QCMKRecordPtr &, bool) override {}
    void forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &) override {}
    void reloadRecordLabel(const QCMKRecordPtr &) override {}
};

} // namespace

// The categories fake and the address book are shared by all tests and set up in initTestCase,
// while each test works on store folders of its own. Many checks open a second manager on the same
// folder: it knows only what is on disk, so it shows what was really written, while the first one
// may answer from memory.
class tst_QCMKRecordManager : public QObject
{
    Q_OBJECT

    FakeCategories m_categories;
    // Created in initTestCase and lent to each store as a plain pointer, so it has to outlive them
    // all. The persons' ids are made when the persons are, which is why the query table writes
    // "P1" and "P2" instead.
    std::unique_ptr<QCKAddressBook> m_book;
    QString m_p1;
    QString m_p2;
    int m_folders = 0;

    // Only names a folder, and a different one at each call: Communications-1, then
    // Communications-2. Each data row thus starts without files, and nothing exists until a store
    // or writeBytes makes it.
    QString newFolder() { return Paths::home() + QStringLiteral("/Communications-%1").arg(++m_folders); }

    // The records of the query table, stored (and written) in `store`.
    void fillQueryFixture(QCMKRecordManager &store)
    {
        // The order and values are chosen for the query table. call-b is stored before call-a on
        // the same date, to show that ties go by id; "ghost:ABPerson" is an id the address book
        // does not hold; call-a and doc-1 are the outgoing records.
        const QList<QCMKRecordPtr> records{
            record(QCMKCall::ClassName, "call-1", day(1), {m_p1}),
            record(QCMKCall::ClassName, "call-b", day(2), {m_p1}),
            record(QCMKCall::ClassName, "call-a", day(2), {m_p2}, 1),
            record(QCMKChat::ClassName, "chat-0", day(1).addDays(-1), {}),
            record(QCMKChat::ClassName, "chat-3", day(3), {"ghost:ABPerson"}),
            record(QCMKFax::ClassName, "fax-1", day(1), {m_p1, "ghost:ABPerson"}),
            record(QCMKDocument::ClassName, "doc-1", day(2), {m_p1}, 1),
            record(QCMKEmail::ClassName, "mail-1", day(4), {m_p2}),
            record(QCMKMeeting::ClassName, "meet-1", day(5), {m_p1}),
        };
        // Passing false keeps the records in memory, and the save below then writes the kinds out
        // together. Without that save, the second store that queries() opens on the folder would
        // find nothing.
        for (const QCMKRecordPtr &each : records)
            QVERIFY(store.storeRecord(each, false).ok());
        QVERIFY(store.saveDatasToDisk().ok());
    }

private slots:
    void initTestCase()
    {
        // Registered before the first store exists, because labels and category queries look for
        // the service in the registry. The links name ids of the query fixture and hold for any
        // store that has a record with such an id.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        m_categories.links.insert("call-1", "red");
        m_categories.links.insert("chat-3", "red");
        m_categories.links.insert("call-a", "blue");
        m_book = std::make_unique<QCKAddressBook>(Paths::home() + "/book/AddressBook.sqlite");
        const QCKPersonPtr first = QCKPerson::create();
        const QCKPersonPtr second = QCKPerson::create();
        QVERIFY(m_book->addRecord(first));
        QVERIFY(m_book->addRecord(second));
        // Read from the persons themselves, since create() chooses the ids. Which of the two sorts
        // first is therefore unknown, and tests that compare both have to sort them.
        m_p1 = first->uniqueId();
        m_p2 = second->uniqueId();
    }

    void queries_data()
    {
        // Labels and persons are QVariant columns so that a row can leave them unset, which a
        // QStringList column could not tell from an empty list.
        QTest::addColumn<QString>("recordClass");
        QTest::addColumn<QVariant>("labels");
        QTest::addColumn<QVariant>("persons");
        QTest::addColumn<QString>("expected");

        const QVariant nil;
        const auto list = [](const QStringList &items) { return QVariant(items); };
        // call-1 is of 1 April; call-a and call-b are both of 2 April and come in id order
        // although call-b was stored first.
        QTest::newRow("calls, everybody, equal dates by id")
            << "QCMKCall" << nil << nil << "QCMKCall=call-1,call-a,call-b";
        QTest::newRow("calls of one person") << "QCMKCall" << nil << list({"P1"}) << "QCMKCall=call-1,call-b";
        QTest::newRow("unknown person") << "QCMKCall" << nil << list({"nobody"}) << "QCMKCall=";
        QTest::newRow("no persons") << "QCMKCall" << nil << list({}) << "QCMKCall=";
        // chat-0 has no person at all and chat-3 only one the book does not hold; both count as
        // belonging to others.
        QTest::newRow("others: no person or none known")
            << "QCMKChat" << nil << list({"OTHERS"}) << "QCMKChat=chat-0,chat-3";
        // fax-1 names P1 as well as the unknown person, and one known person is enough to keep it
        // out of the others.
        QTest::newRow("others: one person known") << "QCMKFax" << nil << list({"OTHERS"}) << "QCMKFax=";
        QTest::newRow("incoming") << "QCMKCall" << list({"INCOMING"}) << nil << "QCMKCall=call-1,call-b";
        QTest::newRow("outgoing") << "QCMKCall" << list({"OUTGOING"}) << nil << "QCMKCall=call-a";
        // ALL restricts nothing by itself, so the person filter decides: of the three calls only
        // call-a belongs to P2. Labels and persons must both match.
        QTest::newRow("all with a person") << "QCMKCall" << list({"ALL"}) << list({"P2"}) << "QCMKCall=call-a";
        QTest::newRow("category") << "QCMKCall" << list({"red"}) << nil << "QCMKCall=call-1";
        QTest::newRow("unknown category") << "QCMKCall" << list({"green"}) << nil << "QCMKCall=";
        // QCMKRecord asks for all kinds: each gets its own entry, even when empty, and the
        // QCMKRecord entry merges them by date. Here call-1 of 1 April comes before chat-3 of 3
        // April.
        QTest::newRow("every kind in a category")
            << "QCMKRecord" << list({"red"}) << nil
            << "QCMKCall=call-1;QCMKChat=chat-3;QCMKDocument=;QCMKEmail=;QCMKFax=;QCMKMeeting=;QCMKRecord=call-1,chat-3";
        // Several persons are joined by "or". By date the merged list runs chat-0 (31 March),
        // call-1 and fax-1 (1 April), call-b and doc-1 (2 April), chat-3 (3 April), meet-1 (5
        // April). call-a and mail-1 belong to P2 alone and stay out.
        QTest::newRow("every kind, a person and others")
            << "QCMKRecord" << nil << list({"P1", "OTHERS"})
            << "QCMKCall=call-1,call-b;QCMKChat=chat-0,chat-3;QCMKDocument=doc-1;QCMKEmail=;QCMKFax=fax-1;"
               "QCMKMeeting=meet-1;QCMKRecord=chat-0,call-1,fax-1,call-b,doc-1,chat-3,meet-1";
        // An e-mail has no list of related people in this fixture; it is found through its sender.
        QTest::newRow("e-mails of their sender") << "QCMKEmail" << nil << list({"P2"}) << "QCMKEmail=mail-1";
        QTest::newRow("documents without faxes") << "QCMKDocument" << nil << nil << "QCMKDocument=doc-1";
        // An unknown kind gives an empty answer, not an entry with an empty list, so the expected
        // text is "" and not "QCMKBogus=".
        QTest::newRow("no such kind") << "QCMKBogus" << nil << nil << "";
    }

    void queries()
    {
        QFETCH(QString, recordClass);
        QFETCH(QVariant, labels);
        QFETCH(QVariant, persons);
        QFETCH(QString, expected);
        QCMKRecordManager store(newFolder(), m_book.get());
        fillQueryFixture(store);
        // The placeholders are replaced here because the table is built from fixed text. The
        // anchors ^ and $ make only a whole item match, so "OTHERS" and "nobody" pass unchanged,
        // and an unset filter has nothing to replace.
        std::optional<QStringList> personIds = listOrNil(persons);
        if (personIds)
            personIds->replaceInStrings(QRegularExpression("^P1$"), m_p1).replaceInStrings(QRegularExpression("^P2$"), m_p2);

        QCOMPARE(describe(store.recordsForClassLabelsPersonsUID(recordClass, listOrNil(labels), personIds)), expected);
        // A store reading the same files answers the same.
        QCMKRecordManager reopened(store.communicationsFolder(), m_book.get());
        QCOMPARE(describe(reopened.recordsForClassLabelsPersonsUID(recordClass, listOrNil(labels), personIds)), expected);
    }

    void sourceLabelsAndPersons()
    {
        QCMKRecordManager store(newFolder(), m_book.get());
        fillQueryFixture(store);
        // The three fixed labels come first, followed by the categories in the order in which the
        // service lists its keys.
        QCOMPARE(store.labelsForSource("QCMKCall"), QStringList({"ALL", "INCOMING", "OUTGOING", "red", "blue"}));
        // A category is shown under the name the service gives for its key, a fixed label under
        // the store's own wording.
        QCOMPARE(store.nicerLabelForSourceForLabel("QCMKCall", "red"), QString("RED"));
        QCOMPARE(store.nicerLabelForSourceForLabel("QCMKCall", "INCOMING"), QString("Incoming"));
        QVERIFY(!store.imageForSourceForLabel("QCMKCall", "OUTGOING").isNull());
        QVERIFY(!store.imageForSourceForLabel("QCMKCall", "red").isNull());

        // The ids are sorted before they are compared, because the order in which the store lists
        // persons is not part of this test.
        const auto personIds = [&](const QString &recordClass, const std::optional<QStringList> &labels) {
            QStringList ids;
            for (const QCKPersonPtr &person : store.personsForSourceForLabels(recordClass, labels))
                ids.append(person->uniqueId());
            ids.sort();
            return ids;
        };
        QStringList both{m_p1, m_p2};
        both.sort();
        // call-1 and call-b bring the first person, call-a the second. With the label "red" only
        // call-1 is left, so only the first person is.
        QCOMPARE(personIds("QCMKCall", QStringList{"ALL"}), both);
        QCOMPARE(personIds("QCMKCall", QStringList{"red"}), QStringList{m_p1});
        QCOMPARE(personIds("QCMKChat", std::nullopt), QStringList()); // only a person the book lacks
        // Over all kinds the outgoing records are call-a, which gives the second person, and
        // doc-1, which gives the first.
        QCOMPARE(personIds("QCMKRecord", QStringList{"OUTGOING"}), both);

        // Without the categories service there are no categories.
        ClassRegistry::unregisterClass(ClassName::QABLabelController);
        QCOMPARE(store.labelsForSource("QCMKCall"), QStringList({"ALL", "INCOMING", "OUTGOING"}));
        // A category label without the service matches nothing; it is not dropped as if no filter
        // had been asked for.
        QCOMPARE(uids(store.recordsOfKind("QCMKCall", QStringList{"red"}, std::nullopt)), QStringList());
        // The registry is shared by the whole process, so the fake has to be put back for the
        // tests that follow.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
    }

    void storeSaveUnstoreAndReopen()
    {
        const QString folder = newFolder();
        QCMKRecordManager store(folder, m_book.get());
        QCMKKindManager *calls = store.managerForClass("QCMKCall");
        QVERIFY(calls);
        // storeRecord on the kind's manager writes at once, while storeRecordSaveDatas with false
        // only changes memory. The store lists both calls straight away, but a manager newly
        // opened on the folder sees "a" alone until saveDatasToDisk has run.
        QVERIFY(calls->storeRecord(record("QCMKCall", "a", day(1), {m_p1})).ok());
        QVERIFY(calls->storeRecordSaveDatas(record("QCMKCall", "b", day(2), {}), false).ok());
        QCOMPARE(uids(calls->recordsForLabelPersonsUID(std::nullopt, std::nullopt)), QStringList({"a", "b"}));
        QCOMPARE(uids(QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKCall", std::nullopt, std::nullopt)),
                 QStringList{"a"});

        QVERIFY(calls->saveDatasToDisk().ok());
        QCOMPARE(uids(QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKCall", std::nullopt, std::nullopt)),
                 QStringList({"a", "b"}));

        // Stored again under the same id: listed once, as it is now, indexed again.
        QCMKRecordPtr moved = record("QCMKCall", "a", day(3), {m_p2});
        // Stored twice on purpose: the second time must replace the record too, not add a copy.
        QVERIFY(calls->storeRecord(moved).ok());
        QVERIFY(calls->storeRecord(moved).ok());
        // "a" moved from 1 to 3 April and now follows "b" of 2 April. Its person changed as well,
        // so a query for the first person must come back empty: the old index entry went with the
        // old version.
        QCOMPARE(uids(calls->recordsForLabelPersonsUID(std::nullopt, std::nullopt)), QStringList({"b", "a"}));
        QCOMPARE(uids(calls->recordsForLabelPersonsUID(std::nullopt, QStringList{m_p1})), QStringList());

        QVERIFY(calls->unstoreRecord(moved).ok());
        QVERIFY(calls->unstoreRecord(moved).ok()); // nothing left to remove
        // Reads the folder afresh, so the removal is shown to have reached the disk and not only
        // the list in memory.
        QCMKRecordManager reopened(folder, m_book.get());
        QCOMPARE(uids(reopened.recordsOfKind("QCMKCall", std::nullopt, std::nullopt)), QStringList{"b"});
        QVERIFY(!QFileInfo::exists(folder + "/Emails")); // nothing written for kinds never changed

        // E-mails go to their subfolder; a record without id or of no stored kind is refused.
        QVERIFY(store.storeRecord(record("QCMKEmail", "m", day(1), {}), true).ok());
        QVERIFY(QFileInfo::exists(folder + "/Emails/Emails.data"));
        // The first record is of the base class, which has no file of its own; the second is a
        // call without a unique id, by which records are replaced and removed.
        QVERIFY(!store.storeRecord(std::make_shared<QCMKRecord>(QVariantMap{{"UID", "r"}}), true).ok());
        QVERIFY(!store.storeRecord(std::make_shared<QCMKCall>(QVariantMap{}), true).ok());
        // Values that would not read back are refused, not lost at the next start.
        LogCapture log;
        // Related people must be a list of variants, so the QStringList is refused here, although
        // the same type is accepted under other keys. A QColor in the next record is refused
        // whatever its key.
        QVERIFY(!store.storeRecord(std::make_shared<QCMKCall>(QVariantMap{{"UID", "c"}, {"RELATED-PEOPLE", QStringList{"x"}}}), true).ok());
        QVERIFY(!store.storeRecord(std::make_shared<QCMKCall>(QVariantMap{{"UID", "c"}, {"X-COLOUR", QColor(Qt::red)}}), true).ok());
        // A refused record does not stay in memory either: "c" is not listed, and "b" is still the
        // only call.
        QCOMPARE(uids(store.recordsOfKind("QCMKCall", std::nullopt, std::nullopt)), QStringList{"b"});
    }

    // A kind is written from the forms read or written before, except for records changed since.
    void rewritesKeepUnchangedRecordsAndChangesInPlace()
    {
        const QString folder = newFolder();
        {
            // The inner scope ends this store before the next one opens the folder, so the records
            // changed below are ones read from the file and not the objects that were written.
            QCMKRecordManager store(folder, m_book.get());
            for (const char *uid : {"a", "b", "c"})
                QVERIFY(store.storeRecord(record("QCMKChat", uid, day(1), {m_p1}), false).ok());
            QVERIFY(store.saveDatasToDisk().ok());
        }
        QCMKRecordManager store(folder, m_book.get());
        const QList<QCMKRecordPtr> read = store.recordsOfKind("QCMKChat", std::nullopt, std::nullopt);
        QCOMPARE(uids(read), QStringList({"a", "b", "c"}));
        // Changed in place and never stored again: the next write of its kind still takes it.
        QVERIFY(read.at(1)->setValueForProperty(QStringLiteral("changed in place"), "SUBJECT").ok());
        // This write comes after the change to "b" and is followed by a removal and another store,
        // so the change has to survive a mix of single writes. From a, b, c the steps add d,
        // remove a and add e, which leaves b, c, d, e.
        QVERIFY(store.storeRecord(record("QCMKChat", "d", day(2), {}), true).ok());
        QVERIFY(store.unstoreRecord(read.at(0)).ok());
        QVERIFY(store.storeRecord(record("QCMKChat", "e", day(3), {m_p2}), true).ok());

        const QList<QCMKRecordPtr> reread =
            QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKChat", std::nullopt, std::nullopt);
        QCOMPARE(uids(reread), QStringList({"b", "c", "d", "e"}));
        QCOMPARE(reread.at(0)->valueForProperty("SUBJECT").toString(), QStringLiteral("changed in place"));
        // Starts at 1 because record 0 is "b", whose changed subject was just checked. The others
        // must read back with the same dictionaries that the writing store still holds.
        for (qsizetype i = 1; i < reread.size(); ++i)
            QCOMPARE(reread.at(i)->dictionaryRepresentation(),
                     store.recordsOfKind("QCMKChat", std::nullopt, std::nullopt).at(i)->dictionaryRepresentation());
    }

    void badFilesLoseNothing()
    {
        const QString folder = newFolder();
        // Two sorts of damage are set up. A file that cannot be read at all is moved aside as soon
        // as it is read; a readable file with a record of the wrong kind stays in place and is
        // copied aside only before the first write.
        const QByteArray garbage("not an archive at all");
        QVERIFY(writeBytes(folder + "/Calls.data", garbage));
        // A call inside the chats' file is left out; the file is kept as it was before it is written over.
        QVERIFY(QCMKRecordArchive::write(folder + "/Chats.data",
                                         {record("QCMKCall", "stray", day(1), {}), record("QCMKChat", "c", day(2), {})})
                    .ok());
        // Taken before any store touches the folder, to prove later that the copy set aside is the
        // file byte for byte.
        const QByteArray chats = contents(folder + "/Chats.data");

        // Has to exist before the store reads the folder, since the messages checked below are
        // logged while reading.
        LogCapture log;
        QCMKRecordManager store(folder, m_book.get());
        QCOMPARE(uids(store.recordsOfKind("QCMKCall", std::nullopt, std::nullopt)), QStringList());
        // The unreadable file is gone from its own name and found whole under ".damaged", so the
        // next save of the calls cannot overwrite it.
        QVERIFY(!QFileInfo::exists(folder + "/Calls.data"));
        QCOMPARE(contents(folder + "/Calls.data.damaged"), garbage);
        QVERIFY(log.contains("Calls.data cannot be read"));
        QCOMPARE(uids(store.recordsOfKind("QCMKChat", std::nullopt, std::nullopt)), QStringList{"c"});
        QVERIFY(log.contains("left out: a record of the kind \"QCMKCall\""));
        QVERIFY(!QFileInfo::exists(folder + "/Chats.data.left-out")); // reading wrote nothing

        // The first write of each kind after the damage. Calls start a new file and leave the one
        // set aside alone; for chats the old file must be copied to ".left-out" first, because the
        // rewritten file no longer holds the stray call.
        QVERIFY(store.storeRecord(record("QCMKCall", "new", day(3), {}), true).ok());
        QVERIFY(store.storeRecord(record("QCMKChat", "d", day(3), {}), true).ok());
        QCOMPARE(contents(folder + "/Calls.data.damaged"), garbage);
        QCOMPARE(contents(folder + "/Chats.data.left-out"), chats);
        QCMKRecordManager reopened(folder, m_book.get());
        QCOMPARE(uids(reopened.recordsOfKind("QCMKCall", std::nullopt, std::nullopt)), QStringList{"new"});
        QCOMPARE(uids(reopened.recordsOfKind("QCMKChat", std::nullopt, std::nullopt)), QStringList({"c", "d"}));

        // A second damaged file does not replace the first one set aside.
        QVERIFY(writeBytes(folder + "/Calls.data", "again"));
        QCMKRecordManager third(folder, m_book.get());
        QCOMPARE(uids(third.recordsOfKind("QCMKCall", std::nullopt, std::nullopt)), QStringList());
        QCOMPARE(contents(folder + "/Calls.data.damaged"), garbage);
        // The name already taken gets a number, so both damaged files are kept, each with its own
        // bytes.
        QCOMPARE(contents(folder + "/Calls.data.damaged-2"), QByteArray("again"));
    }

    void olderFilesAndDamagedRecords()
    {
        // A file of the first format (the count, then the archived forms) is read, and the
        // next write keeps every value.
        const QString folder = newFolder();
        const QList<QCMKRecordPtr> calls{record("QCMKCall", "a", day(1), {m_p1}), record("QCMKCall", "b", day(2), {})};
        QByteArray payload;
        {
            // Builds the payload by hand: a 32-bit count followed by each record's encoded form,
            // with nothing in front of a record to index it by. The stream version is set before
            // anything is written, because QDataStream's encoding of values depends on it.
            QDataStream out(&payload, QIODevice::WriteOnly);
            out.setVersion(Archive::StreamVersion);
            out << quint32(calls.size());
            for (const QCMKRecordPtr &call : calls)
                call->encodeWithCoder(out);
        }
        // The number 1 marks the format, by which the reader knows how to take the payload apart.
        QVERIFY(Archive::writePayload(folder + "/Calls.data", "QCMKRecords", 1, payload).ok());
        {
            QCMKRecordManager store(folder, m_book.get());
            // The person filter works although this format stores no index, so what a record is
            // indexed by has to come from the record itself.
            QCOMPARE(uids(store.recordsOfKind("QCMKCall", std::nullopt, QStringList{m_p1})), QStringList{"a"});
            QVERIFY(store.storeRecord(record("QCMKCall", "c", day(3), {}), true).ok());
        }
        const QList<QCMKRecordPtr> reread =
            QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKCall", std::nullopt, std::nullopt);
        QCOMPARE(uids(reread), QStringList({"a", "b", "c"}));
        // Only the two records from the old file are compared; "c" was added by the store after
        // reading.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(reread.at(i)->dictionaryRepresentation(), calls.at(i)->dictionaryRepresentation());

        // A record whose stored form holds a value of the wrong type is listed by what it is
        // indexed by and read as its unique id alone, with one log line.
        QCMKRecordPtr bad(QCMKRecordFactory::makeRecord(
            "QCMKChat", {{kQCMKUIDProperty, "bad"}, {kQCMKDateProperty, "not a date"}}));
        // Written through the archive directly and not through the store, so that the file really
        // holds the text where a date belongs.
        QVERIFY(QCMKRecordArchive::write(folder + "/Chats.data", {bad, record("QCMKChat", "good", day(1), {})}).ok());
        LogCapture log;
        QCMKRecordManager store(folder, m_book.get());
        const QList<QCMKRecordPtr> chats = store.recordsOfKind("QCMKChat", std::nullopt, std::nullopt);
        // Without a usable date "bad" sorts before "good" of 1 April, as does the record without
        // date in the next test.
        QCOMPARE(uids(chats), QStringList({"bad", "good"}));
        QCOMPARE(chats.at(0)->dictionaryRepresentation(), QVariantMap({{kQCMKUIDProperty, "bad"}}));
        QVERIFY(log.contains("record bad is read empty"));
        // The damage stays with its own record: the neighbour in the same file is read with its
        // date intact.
        QCOMPARE(chats.at(1)->valueForProperty(kQCMKDateProperty).toDateTime(), day(1));
    }

    // A file not written by the store: its records out of order, dates shared, a unique id
    // twice (the last one counts), a record without date. Read alone and with the other kinds.
    void filesOutOfOrderAreTakenInOrder_data()
    {
        QTest::addColumn<bool>("everyKind");
        QTest::newRow("one kind") << false;
        QTest::newRow("every kind") << true;
    }

    void filesOutOfOrderAreTakenInOrder()
    {
        QFETCH(bool, everyKind);
        const QString folder = newFolder();
        // Call "x" comes twice, on 9 April with the first person and on 1 April with the second.
        // The later entry in the file must win with both its date and its person, whatever the
        // dates say.
        QVERIFY(QCMKRecordArchive::write(folder + "/Calls.data",
                                         {record("QCMKCall", "d", day(3), {m_p1}), record("QCMKCall", "b", day(2), {m_p2}),
                                          record("QCMKCall", "x", day(9), {m_p1}), record("QCMKCall", "a", day(2), {}),
                                          record("QCMKCall", "x", day(1), {m_p2}), record("QCMKCall", "c", QDateTime(), {m_p2})})
                    .ok());
        QVERIFY(QCMKRecordArchive::write(folder + "/Faxes.data", {record("QCMKFax", "f", day(1), {m_p2})}).ok());
        QCMKRecordManager store(folder, m_book.get());
        const QHash<QString, QList<QCMKRecordPtr>> answer =
            everyKind ? store.recordsForClassLabelsPersonsUID("QCMKRecord", std::nullopt, std::nullopt)
                      : QHash<QString, QList<QCMKRecordPtr>>{
                            {"QCMKCall", store.recordsOfKind("QCMKCall", std::nullopt, std::nullopt)}};
        // No date comes first, so "c" leads; then "x" with its last date, 1 April, "a" and "b" of
        // 2 April by id, and "d" of 3 April.
        QCOMPARE(uids(answer.value("QCMKCall")), QStringList({"c", "x", "a", "b", "d"}));
        QCOMPARE(uids(store.recordsOfKind("QCMKCall", std::nullopt, QStringList{m_p2})), QStringList({"c", "x", "b"}));
        // Only "d" is left for the first person: the earlier "x" that named this person must have
        // left no trace in the index.
        QCOMPARE(uids(store.recordsOfKind("QCMKCall", std::nullopt, QStringList{m_p1})), QStringList{"d"});
        // The fax "f" and the call "x" share 1 April, and across kinds too the tie is settled by
        // id, "f" before "x".
        if (everyKind)
            QCOMPARE(uids(answer.value("QCMKRecord")), QStringList({"c", "f", "x", "a", "b", "d"}));
    }

    // Files of the second format (each record behind what it is indexed by) are read too.
    void secondFormatFiles()
    {
        const QString folder = newFolder();
        const QList<QCMKRecordPtr> faxes{record("QCMKFax", "f1", day(1), {m_p1}), record("QCMKFax", "f2", day(2), {m_p1, m_p2}, 1)};
        // Appends a number's raw bytes in little-endian order on any machine. QDataStream would
        // write big-endian by default, so it is used only for the record's encoded form.
        const auto little = [](QByteArray &bytes, auto value) {
            const auto stored = qToLittleEndian(value);
            bytes.append(reinterpret_cast<const char *>(&stored), sizeof stored);
        };
        // A text is its length in UTF-8 bytes, then the bytes. The length must not count
        // characters: an "é" is one character but two bytes.
        const auto text = [&](QByteArray &bytes, const QString &value) {
            little(bytes, quint32(value.toUtf8().size()));
            bytes.append(value.toUtf8());
        };
        QByteArray payload;
        little(payload, quint32(faxes.size()));
        for (const QCMKRecordPtr &fax : faxes) {
            QByteArray entry;
            // The index comes before the record, in this order: date in milliseconds since 1970,
            // direction flag, unique id, number of people and their ids. A reader can sort and
            // filter by it without decoding the record.
            little(entry, qint64(fax->valueForProperty(kQCMKDateProperty).toDateTime().toMSecsSinceEpoch()));
            // The flag says "incoming", the reverse of the stored direction: f1 with direction 0
            // gets 1, and f2 with direction 1 gets 0.
            entry.append(char(fax->valueForProperty(kQCMKDirectionProperty).toLongLong() == 0 ? 1 : 0));
            text(entry, fax->uniqueId());
            const QStringList people = fax->valueForProperty(kQCMKRelatedPeopleProperty).toStringList();
            little(entry, quint32(people.size()));
            for (const QString &person : people)
                text(entry, person);
            // Append makes the stream start behind the index. With WriteOnly alone it would start
            // at position 0 and write over the bytes just added.
            QDataStream out(&entry, QIODevice::WriteOnly | QIODevice::Append);
            out.setVersion(Archive::StreamVersion);
            fax->encodeWithCoder(out);
            // Each entry is preceded by its length in bytes, which lets a reader go on to the next
            // entry without understanding this one.
            little(payload, quint32(entry.size()));
            payload.append(entry);
        }
        QVERIFY(Archive::writePayload(folder + "/Faxes.data", "QCMKRecords", 2, payload).ok());
        {
            QCMKRecordManager store(folder, m_book.get());
            // Both filters are answered from the index of the file: f1 also names a known person
            // but is incoming, so only f2 is left.
            QCOMPARE(uids(store.recordsOfKind("QCMKFax", QStringList{"OUTGOING"}, QStringList{m_p2})), QStringList{"f2"});
            QVERIFY(store.storeRecord(record("QCMKFax", "f3", day(3), {}), true).ok());
        }
        const QList<QCMKRecordPtr> reread =
            QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKFax", std::nullopt, std::nullopt);
        QCOMPARE(uids(reread), QStringList({"f1", "f2", "f3"}));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(reread.at(i)->dictionaryRepresentation(), faxes.at(i)->dictionaryRepresentation());
    }

    // Every type of value a record may hold reads back as it was stored, from the kind's file
    // and from its journal alike.
    void valuesReadBackAsStored()
    {
        const QString folder = newFolder();
        // Covers nesting: a negative number and a list that mixes text, a fraction, a truth value
        // and an unset value.
        const QVariantMap nested{{"n", qint64(-5)}, {"list", QVariantList{QStringLiteral("x"), 2.5, true, QVariant()}}};
        // The values sit where a careless encoding would change them: a number beyond 32 bits,
        // 0.1, which has no exact binary form, bytes that begin with zero and so need their length
        // given, a date with an offset of one hour, an empty text, and a text equal to the first
        // record's own id.
        QVariantMap dictionary{{kQCMKDateProperty, day(1)},
                               {kQCMKRelatedPeopleProperty, QVariantList{m_p1, m_p2}},
                               {kQCMKSubjectProperty, QStringLiteral(u"\u00dcn\u00efcode \u2713")},
                               {"X-INT", int(-7)},
                               {"X-BIG", qint64(1) << 40},
                               {"X-DOUBLE", 0.1},
                               {"X-FALSE", false},
                               {"X-DATA", QByteArray("\0\1\2", 3)},
                               {"X-DAY", QDate(2006, 4, 2)},
                               {"X-ZONED", QDateTime(QDate(2006, 4, 2), QTime(8, 30), QTimeZone(3600))},
                               {"X-TEXTS", QStringList{"a", m_p1}},
                               {"X-MAP", nested},
                               {"X-EMPTY", QString("")},
                               {"X-SAME-AS-ID", "first"}};
        QList<QVariantMap> stored;
        {
            QCMKRecordManager store(folder, m_book.get());
            // With no file yet, the first record is written whole into Chats.data; only then can
            // the second go to the journal. The two ids thus take the same values through both
            // ways of writing.
            for (const char *uid : {"first", "second"}) { // the second goes to the journal
                dictionary.insert(kQCMKUIDProperty, QString::fromLatin1(uid));
                QVERIFY(store.storeRecord(QCMKRecordPtr(QCMKRecordFactory::makeRecord("QCMKChat", dictionary)), true).ok());
                stored.append(dictionary);
            }
            QVERIFY(QFileInfo::exists(folder + "/Chats.data.journal"));
        }
        // Asking for the second person also shows that both ways of reading index the whole list
        // of people and not only its first entry.
        const QList<QCMKRecordPtr> read =
            QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKChat", std::nullopt, QStringList{m_p2});
        QCOMPARE(uids(read), QStringList({"first", "second"}));
        for (qsizetype i = 0; i < read.size(); ++i) {
            const QVariantMap back = read.at(i)->dictionaryRepresentation();
            QCOMPARE(back, stored.at(i));
            // Comparing the maps is not enough, because QVariant holds numbers of different types
            // equal when their values are: an int -7 read back as qint64 -7 would pass. The types
            // are therefore compared key by key.
            for (auto value = back.cbegin(); value != back.cend(); ++value)
                QCOMPARE(value->metaType(), stored.at(i).value(value.key()).metaType());
        }
    }

    // Stores and removals between whole writes go to a journal beside the kind's file, which
    // saving folds in. A change cut short by a crash is left out; the changes before it are kept.
    void journalKeepsSingleChanges()
    {
        const QString folder = newFolder();
        const QString calls = folder + "/Calls.data";
        const QString journal = calls + ".journal";
        // Opens a new manager at each call, so the answer is always what the file and its journal
        // give together at that moment.
        const auto reread = [&] {
            return uids(QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKCall", std::nullopt, std::nullopt));
        };
        {
            QCMKRecordManager store(folder, m_book.get());
            QVERIFY(store.storeRecord(record("QCMKCall", "a", day(1), {m_p1}), true).ok()); // no file yet: written whole
            QVERIFY(!QFileInfo::exists(journal));
            // Kept to show that the next two stores and the removal leave Calls.data untouched and
            // go to the journal alone.
            const QByteArray whole = contents(calls);
            QVERIFY(store.storeRecord(record("QCMKCall", "b", day(2), {m_p2}), true).ok());
            QVERIFY(store.storeRecord(record("QCMKCall", "c", day(3), {}), true).ok());
            // The removal is given a new object without the person, not the one that was stored: a
            // record is found by its unique id.
            QVERIFY(store.unstoreRecord(record("QCMKCall", "a", day(1), {})).ok());
            QCOMPARE(contents(calls), whole);
        }
        QCOMPARE(reread(), QStringList({"b", "c"}));
        QCOMPARE(uids(QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKCall", std::nullopt, QStringList{m_p2})),
                 QStringList{"b"});

        const QByteArray full = contents(journal);
        // Three bytes less make the last change incomplete. The removal of "a" no longer counts,
        // so "a" is listed again, while "b" and "c" from the changes before it stay.
        QVERIFY(writeBytes(journal, full.chopped(3))); // the removal of "a" cut short
        {
            LogCapture log;
            QCMKRecordManager store(folder, m_book.get());
            QCOMPARE(uids(store.recordsOfKind("QCMKCall", std::nullopt, std::nullopt)), QStringList({"a", "b", "c"}));
            QVERIFY(log.contains("a change cut short"));
            QVERIFY(store.storeRecord(record("QCMKCall", "d", day(4), {}), true).ok()); // after the whole changes
        }
        // "d" reads back together with the earlier changes, so the new change was not put behind
        // the broken rest, where reading would have stopped before it.
        QCOMPARE(reread(), QStringList({"a", "b", "c", "d"}));

        // Saving writes the file whole and drops the journal; a journal left from before (a crash
        // between the two) extends another file and is ignored.
        const QByteArray earlier = contents(journal);
        {
            QCMKRecordManager store(folder, m_book.get());
            QVERIFY(store.storeRecord(record("QCMKCall", "e", day(5), {}), false).ok());
            QVERIFY(store.saveDatasToDisk().ok());
            QVERIFY(!QFileInfo::exists(journal));
        }
        QVERIFY(writeBytes(journal, earlier));
        QCOMPARE(reread(), QStringList({"a", "b", "c", "d", "e"}));

        // Bytes that are no journal are set aside; the file's records stay.
        QVERIFY(writeBytes(journal, "garbage"));
        LogCapture log;
        QCOMPARE(reread(), QStringList({"a", "b", "c", "d", "e"}));
        // Unlike the leftover journal, which is merely ignored, unreadable bytes are kept under
        // another name, and a log line names the journal and not the calls file.
        QCOMPARE(contents(journal + ".damaged"), QByteArray("garbage"));
        QVERIFY(log.contains("Calls.data.journal cannot be read"));
    }

    // A disk that fills up during a journal's append (here a file-size limit, which lets the
    // append write its first bytes) and then refuses the whole write: every failure names its
    // file and the system's reason.
    void fullDiskFailuresNameFileAndReason()
    {
        const QString folder = newFolder();
        const QString calls = folder + "/Calls.data";
        const QString journal = calls + ".journal";
        QCMKRecordManager store(folder, m_book.get());
        QVERIFY(store.storeRecord(record("QCMKCall", "a", day(1), {m_p1}), true).ok());
        // The second store creates the journal. It must exist before the limit is set, because the
        // limit is worked out from its size.
        QVERIFY(store.storeRecord(record("QCMKCall", "b", day(2), {}), true).ok());
        QVERIFY(QFileInfo::exists(journal));
        const QCMKRecordPtr big = record("QCMKCall", "c", day(3), {});
        // 4000 characters make the change far longer than the 16 bytes of room left below, so the
        // append must break off in the middle.
        QVERIFY(big->setValueForProperty(QString(4000, u'x'), kQCMKCommentProperty).ok());

        // EFBIG is the error a write reports beyond the file-size limit. The text is taken from
        // the system, so the comparison does not depend on its language.
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        LogCapture log;
        Status stored = Status::success();
        {
            // The limit holds for the whole process, so the scope contains nothing but the store's
            // own write. The checks, and the files they write, come after it is lifted, which is
            // why the status is declared outside.
            const FileSizeLimit limit(rlim_t(QFileInfo(journal).size() + 16));
            stored = store.storeRecord(big, true);
        }
        QVERIFY(!stored.ok());
        // The returned error speaks of the kind's file, the last write tried, while the log line
        // below names the journal, where the append failed first.
        QVERIFY2(stored.error().contains(calls) && stored.error().contains(reason), qPrintable(stored.error()));
        QVERIFY2(log.contains(QStringLiteral("cannot write %1: %2").arg(journal, reason)), qPrintable(log.lines().join(u'\n')));
        QVERIFY(!log.contains(QStringLiteral("Unknown error")));
        // The failed store left the record in memory: once there is room, an ordinary save writes
        // "c" with the others and nothing has to be stored again.
        QVERIFY(store.saveDatasToDisk().ok());
        QCOMPARE(uids(QCMKRecordManager(folder, m_book.get()).recordsOfKind("QCMKCall", std::nullopt, std::nullopt)),
                 QStringList({"a", "b", "c"}));
    }

    void backupThenRestore()
    {
        const QString folder = newFolder();
        QCMKRecordManager store(folder, m_book.get());
        // E-mails are not among these kinds. They live in their own subfolder, and backup and
        // restore leave them alone, which the e-mail checks in this test show.
        const QStringList kinds{"QCMKCall", "QCMKChat", "QCMKDocument", "QCMKFax", "QCMKMeeting"};
        QVERIFY(store.storeRecord(record("QCMKEmail", "mail-kept", day(1), {}), true).ok());
        const QByteArray emails = contents(folder + "/Emails/Emails.data");
        for (const QString &kind : kinds)
            QVERIFY(store.storeRecord(record(kind, "old-" + kind, day(1), {}), false).ok());
        QVERIFY(store.storeRecord(record("QCMKEmail", "mail-unsaved", day(2), {}), false).ok());

        QCMKKindManager *chats = store.managerForClass("QCMKChat");
        // Asked of the chats' manager, yet the unsaved records of all five kinds reach the disk.
        // The e-mail file keeps its bytes, so "mail-unsaved" is still only in memory.
        QVERIFY(chats->backupData());
        QCOMPARE(contents(folder + "/Emails/Emails.data"), emails);
        for (const QString &kind : kinds) {
            QCOMPARE(uids(QCMKRecordManager(folder, m_book.get()).recordsOfKind(kind, std::nullopt, std::nullopt)),
                     QStringList{"old-" + kind});
        }

        // The restore puts other files in place, outside "Emails".
        const QString restored = newFolder();
        {
            QCMKRecordManager other(restored, m_book.get());
            for (const QString &kind : kinds)
                QVERIFY(other.storeRecord(record(kind, "restored-" + kind, day(2), {}), true).ok());
        }
        QVERIFY(chats->checkBackupAtPath(restored).ok());
        // An unsaved change made between backup and restore. The restore has to forget it, or a
        // later save would put it on top of the restored file.
        QVERIFY(store.storeRecord(record("QCMKChat", "stale", day(3), {}), false).ok());
        // QDir::Files lists only the files at the top, so a subfolder is not touched. The old file
        // is removed first because QFile::copy refuses to overwrite an existing one.
        for (const QString &name : QDir(restored).entryList(QDir::Files)) {
            QVERIFY(QFile::remove(folder + u'/' + name));
            QVERIFY(QFile::copy(restored + u'/' + name, folder + u'/' + name));
        }
        const QByteArray restoredChats = contents(folder + "/Chats.data");

        // Makes the store drop what it holds for the five kinds and read the new files. E-mails
        // are not dropped, so even the unsaved one is still listed.
        QVERIFY(chats->restoreData());
        for (const QString &kind : kinds)
            QCOMPARE(uids(store.recordsOfKind(kind, std::nullopt, std::nullopt)), QStringList{"restored-" + kind});
        QCOMPARE(uids(store.recordsOfKind("QCMKEmail", std::nullopt, std::nullopt)),
                 QStringList({"mail-kept", "mail-unsaved"}));
        QCOMPARE(contents(folder + "/Emails/Emails.data"), emails);
        QVERIFY(store.saveBackedUpKinds().ok());
        QCOMPARE(contents(folder + "/Chats.data"), restoredChats); // the stale chat is not written back

        // The member check reads without installing anything.
        QVERIFY(writeBytes(restored + "/Faxes.data", "damaged"));
        // The check reports the damaged member by name and must leave it as it is: unlike a store
        // that reads its folder, it moves nothing aside.
        const Status check = chats->checkBackupAtPath(restored);
        QVERIFY(!check.ok());
        QVERIFY(check.error().contains("Faxes.data"));
        QCOMPARE(contents(restored + "/Faxes.data"), QByteArray("damaged"));
    }

    void metadataFiles()
    {
        // The metadata folder and the recorded count belong to the test's home and not to one
        // store, so calls stored by earlier tests would otherwise upset the numbers below.
        Paths::removeFolder(Paths::communicationsMetadataFolder());
        UserDefaults::standardUserDefaults()->removeObjectForKey("2.5_MetadataFiles_QCMKCallManager_Count");
        const QString folder = newFolder();
        {
            QCMKRecordManager writer(folder, m_book.get());
            // The third id contains slashes and "..". Its slashes are escaped as %2F in the file
            // name, so the file stays inside the calls' folder and no "up" folder appears beside
            // it.
            for (const char *uid : {"one", "two", "../up/three"})
                QVERIFY(writer.storeRecord(record("QCMKCall", uid, day(1), {}), true).ok());
        }
        const QString calls = Paths::communicationsMetadataFolder() + "/Calls";
        // QDir::Hidden is needed because the escaped third name begins with a dot, which would
        // leave it out of the listing on Unix.
        QCOMPARE(QDir(calls).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QVERIFY(QFileInfo::exists(calls + "/..%2Fup%2Fthree.cw7call"));
        QVERIFY(!QFileInfo::exists(Paths::communicationsMetadataFolder() + "/up"));
        QVERIFY(QFile::remove(calls + "/one.cw7call"));

        QCMKRecordManager store(folder, m_book.get());
        auto *keeper = ClassRegistry::find<MetadataKeeper>(ClassName::QCMKCallManager);
        QVERIFY(keeper); // the shared store's; this test asks its own store's manager
        auto *manager = dynamic_cast<QCMKCallManager *>(store.managerForClass("QCMKCall"));
        QVERIFY(manager);
        // Only one file was removed, but without a recorded count the check reports all three
        // calls. Creating the files records the count 3, and from then on the check reports just
        // the files that are gone: 0, then 1 after "two" is removed.
        QCOMPARE(manager->checkMetadataFiles(), 3u); // no count recorded yet: every record
        QVERIFY(manager->createLackingMetadataFiles());
        QCOMPARE(QDir(calls).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QCOMPARE(UserDefaults::standardUserDefaults()->objectForKey("2.5_MetadataFiles_QCMKCallManager_Count").toInt(), 3);
        QCOMPARE(manager->checkMetadataFiles(), 0u);
        QVERIFY(QFile::remove(calls + "/two.cw7call"));
        QCOMPARE(manager->checkMetadataFiles(), 1u);
        QVERIFY(manager->createLackingMetadataFiles());
        QCOMPARE(manager->checkMetadataFiles(), 0u);

        // Any of the three calls would do. Its file is looked up through the record's own path, so
        // the check does not depend on which call comes first.
        const QCMKRecordPtr one = store.recordsOfKind("QCMKCall", std::nullopt, std::nullopt).first();
        QVERIFY(manager->unstoreRecord(one).ok());
        QVERIFY(!QFileInfo::exists(QCMKMetadataFiles("Calls", {}).pathForRecord(*one)));

        // The importer reads a metadata file as the desktop search would.
        QCMKRecordPtr call = record("QCMKCall", "budget", day(2), {});
        QVERIFY(call->setValueForProperty("Budget", kQCMKSubjectProperty).ok());
        // Storing through the manager writes the metadata file as well, which gives the importer
        // something to read.
        QVERIFY(manager->storeRecord(call).ok());
        QProcess host;
        host.start(QStringLiteral(HOST_PATH), {"-g", QStringLiteral(IMPORTER_PATH), calls + "/budget.cw7call"});
        QVERIFY(host.waitForFinished(60'000));
        QCOMPARE(host.exitCode(), 0);
        // Output that is no property list becomes an empty map, so the comparison below fails with
        // a readable message.
        const QVariantMap attributes = PropertyList::fromData(host.readAllStandardOutput()).valueOr({}).toMap();
        QCOMPARE(attributes.value("kMDItemDisplayName").toString(), QString("Budget"));
    }

    void deleteRecordsPostsOnce()
    {
        QCMKRecordManager store(newFolder(), m_book.get());
        fillQueryFixture(store);
        int posted = 0;
        QObject observer;
        // The callback counts into a local variable by reference, so the observer must be removed
        // before the test returns.
        NotificationCenter::defaultCenter()->addObserver(&observer, "AsynchronousNewRecords", nullptr,
                                                         [&](const Notification &) { ++posted; });
        // The first person has call-1 and call-b, and the fax makes a third record of another
        // kind. One notification for all of them is expected, not one per record or per kind.
        const QList<QCMKRecordPtr> doomed = store.recordsOfKind("QCMKCall", std::nullopt, QStringList{m_p1});
        QCMKRecordEditionController(&store).deleteRecords(doomed + store.recordsOfKind("QCMKFax", std::nullopt, std::nullopt));
        NotificationCenter::defaultCenter()->removeObserver(&observer);
        QCOMPARE(posted, 1);
        // Nine records less three leave six, read back from disk: chat-0 of 31 March, call-a and
        // doc-1 of 2 April, then chat-3, mail-1 and meet-1.
        QCOMPARE(uids(QCMKRecordManager(store.communicationsFolder(), m_book.get())
                          .recordsForClassLabelsPersonsUID("QCMKRecord", std::nullopt, std::nullopt)
                          .value("QCMKRecord")),
                 QStringList({"chat-0", "call-a", "doc-1", "chat-3", "mail-1", "meet-1"}));
    }

    void registeredManagersAndOpening()
    {
        QVERIFY(ClassRegistry::find<RecordStore>(ClassName::QCMKRecordManager));
        // These are the managers of the shared store, registered under their class names and found
        // there by the interface they serve.
        for (const char *name : {ClassName::QCMKCallManager, ClassName::QCMKChatManager, ClassName::QCMKDocManager,
                                 ClassName::QCMKFaxManager, ClassName::QCMKEmailManager})
            QVERIFY2(ClassRegistry::find<RecordKindManager>(name), name);
        // E-mails have no metadata files of their own, so their manager must not be found under
        // that interface.
        QVERIFY(!ClassRegistry::find<MetadataKeeper>(ClassName::QCMKEmailManager));
        auto *mail = ClassRegistry::find<MailRecordPreferences>(ClassName::QCMKEmailManager);
        QVERIFY(mail);
        mail->setupPreferences();
        QVERIFY(mail->prefTabViewItems().isEmpty());
        QCOMPARE(QCMKRecordManager::manager("QCMKRecord")->recordClass(), QString("QCMKRecord"));
        // The page is written by hand to give the cleaning something to remove. The folder must
        // lie under the temporary folder, since cleaning deletes what it finds there.
        const QString page = QCMKRecordManager::htmlCacheFolder() + "/record.html";
        QVERIFY(page.startsWith(Paths::temporaryFolder() + u'/'));
        QVERIFY(writeBytes(page, "<html/>"));
        QCMKRecordManager::sharedInstance()->cleanHtmlCache();
        QVERIFY(!QFileInfo::exists(page));
        QVERIFY(!QCMKRecordManager::manager("QCMKBogus"));

        const QString file = Paths::home() + "/letter.txt";
        QVERIFY(writeBytes(file, "Dear"));
        // Catches the addresses that would be opened, so no real program starts during the test.
        RecordingUrlOpener opener;
        QCMKRecordPtr document = record("QCMKDocument", "d", day(1), {});
        QVERIFY(document->setValueForProperty(QStringList{file}, kQCMKDocumentFilePathesProperty).ok());
        // A document opens its file through the URL opener, while an e-mail, below, goes to a
        // separate window.
        QCMKRecordManager::manager(*document)->openRecord(document);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(file)});

        FakeWindows windows;
        QCMKRecordPtr email = record("QCMKEmail", "e", day(1), {});
        QCMKRecordManager::manager(*email)->openRecord(email); // no window manager: nothing
        ClassRegistry::registerObject<FakeWindows, ComWindowManager>(ClassName::QABComCenterWindowController, &windows);
        QCMKRecordManager::manager(*email)->openRecord(email);
        // The registry holds the address of a local object, so it must be taken out before
        // "windows" goes out of scope.
        ClassRegistry::unregisterClass(ClassName::QABComCenterWindowController);
        // "e" appears once, so the request made before there was a window manager was dropped and
        // not kept for later.
        QCOMPARE(windows.opened, QStringList{"e"});
        QCOMPARE(opener.opened.size(), 1);
    }

    void printing()
    {
        QCMKRecordPtr call = record("QCMKCall", "p", day(1), {});
        // A subject with markup, to show that it is printed as typed: the tags appear in the plain
        // text and nothing in the document turns bold.
        QVERIFY(call->setValueForProperty("<b>x</b>", kQCMKSubjectProperty).ok());
        // Created with new and never deleted here: it deletes itself after its print dialog has
        // gone, as the end of the test checks. It must not be held by a smart pointer or placed on
        // the stack.
        auto *manager = new QCMKPrintManager({call});
        manager->setDefaultProperties(QStringList{kQCMKSubjectProperty});
        QCOMPARE(manager->properties(), QStringList{kQCMKSubjectProperty});
        // A value that is no list of names falls back to all properties, so a stored setting of
        // the wrong type still prints something.
        manager->setDefaultProperties(QVariant(42));
        QCOMPARE(manager->properties(), QCMKPrintManager::allProperties());

        const std::unique_ptr<QTextDocument> document = manager->document();
        // The summary prints as one line, without the list marker between its parts.
        QVERIFY(document->toPlainText().contains("<b>x</b> - No Number - 00:00:00"));
        QVERIFY(!document->toPlainText().contains("NB--"));
        QVERIFY(!document->toHtml().contains("font-weight:700"));
        const QString pdf = Paths::home() + "/records.pdf";
        // Printing to a PDF file needs no installed printer, and the file's first bytes show that
        // something was really rendered.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        manager->print(&printer);
        QVERIFY(contents(pdf).startsWith("%PDF"));

        // The dialog attaches itself to the active window, so one has to be shown and made active
        // first; findChild then finds the dialog among its children.
        QWidget window;
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        manager->showWindow();
        QPrintDialog *dialog = window.findChild<QPrintDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // Saving an image does not create folders, so the one for the screenshot is made
        // beforehand.
        QDir().mkpath(QFileInfo(SCREENSHOT).absolutePath());
        QVERIFY(dialog->grab().save(SCREENSHOT));
        // A QPointer becomes null when its object is destroyed, so it can be asked about the
        // manager after the plain pointer is no longer valid. It is set before the dialog is
        // dismissed.
        QPointer<QCMKPrintManager> alive(manager);
        dialog->reject();
        // Waits with the event loop running, because the deletion may happen only after reject()
        // has returned.
        QTRY_VERIFY(alive.isNull()); // deletes itself once its dialog is gone
    }
};

// The moc include that follows is needed because the classes with Q_OBJECT are declared in this
// source file and not in a header.
CW_TEST_MAIN(tst_QCMKRecordManager)
#include "tst_QCMKRecordManager.moc"
