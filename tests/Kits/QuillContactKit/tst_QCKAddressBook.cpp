/*
 * Tests the address book through its file: a typical test fills a book, saves it, lets it go and
 * opens the same path again, so that what is checked has been through SQLite. Two books open on
 * one file stand for two programs, and separate SQLite connections read marks, damage rows or hold
 * the write lock behind a book's back. The helpers at the top turn a book or its file into values
 * that can be compared. The tests share one temporary folder and work in files named after the
 * test function or the data row.
 */
#include "ContactFixtures.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <QTimeZone>

#include <sqlite3.h>

#include <atomic>
#include <memory>

namespace {

// Keeps the order of the list, so a comparison of ids checks the order of the persons as well as
// which ones are there.
QStringList uniqueIds(const QList<QCKPersonPtr> &persons)
{
    QStringList ids;
    for (const QCKPersonPtr &person : persons)
        ids.append(person->uniqueId());
    return ids;
}

// Gives null both for an id the book does not hold and for one that belongs to a group, since the
// cast fails then.
QCKPersonPtr person(QCKAddressBook &book, const QString &id)
{
    return std::dynamic_pointer_cast<QCKPerson>(book.recordForUniqueId(id));
}

// Two cards of every kind of value: lists, an address, a date, texts beyond ASCII.
const QByteArray MixedCards = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nORG:Acme;Sales\r\n"
                              "TITLE:Manager\r\nEMAIL;type=INTERNET;type=WORK:ann@acme.com\r\n"
                              "TEL;type=CELL:+1 555 0100\r\nTEL;type=WORK:+1 555 0101\r\n"
                              "item1.ADR;type=WORK:;;1 Main Street\\nSuite 5;Springfield;IL;62704;USA\r\n"
                              "item1.X-ABADR:us\r\nBDAY;value=date:1970-01-02\r\nURL:https://acme.example\r\n"
                              "X-AIM;type=HOME:annlee\r\nNOTE:Léa's friend\\, met in Lyon\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:Müller;Jörg;;;\r\nTEL;WORK:01 02\r\n"
                              "ADR;HOME:;;Hauptstraße 1;Köln;;50667;Germany\r\nEND:VCARD\r\n";

// Smart groups pass this cast too, being groups themselves; a person's id gives null.
QCKGroupPtr group(QCKAddressBook &book, const QString &id)
{
    return std::dynamic_pointer_cast<QCKGroup>(book.recordForUniqueId(id));
}

// Every person's properties, by unique id, as a comparable text.
QMap<QString, QString> snapshot(QCKAddressBook &book)
{
    // The map is ordered by id, so two snapshots are equal whatever order the books list their
    // records in. The order of emails within a person and of members within a group does count.
    QMap<QString, QString> out;
    for (const QCKPersonPtr &p : book.people()) {
        QStringList parts;
        // An absent property adds an empty part rather than none, so the parts keep their places:
        // Ann Lee without a note gives "Ann|Lee||" and then her emails.
        for (const QString &property : {kABFirstNameProperty, kABLastNameProperty, kABNoteProperty})
            parts.append(p->valueForProperty(property).toString());
        const QCKMultiValue emails = p->valueForProperty(kABEmailProperty).value<QCKMultiValue>();
        // Identifiers go in beside the values: a list rebuilt with the same texts but other
        // identifiers gives another snapshot.
        for (int i = 0; i < emails.count(); ++i)
            parts.append(emails.identifierAtIndex(i) + u'=' + emails.valueAtIndex(i).toString());
        out.insert(p->uniqueId(), parts.join(u'|'));
    }
    // The members of a smart group come from its search, so this line also covers that the search
    // still finds the same persons in the same order.
    for (const QCKGroupPtr &g : book.groups())
        out.insert(g->uniqueId(), g->valueForProperty(kABGroupNameProperty).toString() + u'|' + uniqueIds(g->members()).join(u','));
    // An empty text stands for no "me", so a "me" that was lost or that moved to another person
    // shows in the comparison too.
    out.insert(QStringLiteral("me"), book.me() ? book.me()->uniqueId() : QString());
    return out;
}

// Counts the notifications of one name from one store while it lives.
class Listener : public QObject
{
public:
    Listener(const QString &name, QObject *store)
    {
        // Listens to the given store alone, which lets two books on one file be counted apart.
        NotificationCenter::defaultCenter()->addObserver(this, name, store, [this](const Notification &n) {
            ++count;
            // Replaced each time: ids holds what the last notification named, while count adds up.
            // A notification without this entry leaves the list empty.
            ids = n.userInfo.value(kABUpdatedRecords).toStringList();
        });
    }
    int count = 0;
    QStringList ids;
};

// Reads the change number of each row through a read-only connection of its own, so it sees what
// has been committed to the file and not what a book holds in memory. Comparing two of these maps
// tells which rows a save has written.
QMap<QString, qint64> changeMarks(const QString &path)
{
    QMap<QString, qint64> marks;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT unique_id, change_seq FROM records", -1, &statement, nullptr);
    // The text SQLite hands out lasts only until the next step, so it is copied into a QString
    // while the row is current. Any result other than a row ends the loop.
    while (sqlite3_step(statement) == SQLITE_ROW)
        marks.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))), sqlite3_column_int64(statement, 1));
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return marks;
}

// The members and subgroups a group's row names, as the file holds them.
QByteArray storedRelations(const QString &path, const QString &id)
{
    // An id that has no row gives an empty array. Ids stand in these bytes as plain UTF-8, which
    // is why callers can look for one with contains().
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT relations FROM records WHERE unique_id = ?1", -1, &statement, nullptr);
    const QByteArray key = id.toUtf8();
    // The id is bound rather than joined to the SQL text, and SQLITE_TRANSIENT has SQLite take a
    // copy of its own.
    sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    QByteArray relations;
    if (sqlite3_step(statement) == SQLITE_ROW)
        relations = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return relations;
}

} // namespace

// The store as stored: reopening, other processes, backups and threads.
class TestQCKAddressBook : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the files of all its tests lie side by side in this
    // folder until the end.
    QTemporaryDir m_dir;
    // The function's name is the same for each of its data rows, so rows that use this path share
    // one file. Tests that need a new file for each row build the name from the row's tag instead.
    QString path() const { return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".sqlite")); }

    // A small book: two persons, a group holding both, a subgroup, a smart group.
    void fill(QCKAddressBook &book)
    {
        const QCKPersonPtr ann = personNamed(QStringLiteral("Ann"), QStringLiteral("Lee"));
        ann->setValueForProperty(multiValue({{kABWorkLabel, QStringLiteral("ann@acme.com")}}), kABEmailProperty);
        const QCKPersonPtr bob = personNamed(QStringLiteral("Bob"), QStringLiteral("Smith"));
        const QCKGroupPtr friends = QCKGroup::create();
        friends->setValueForProperty(QStringLiteral("Friends"), kABGroupNameProperty);
        const QCKSmartGroupPtr smiths = QCKSmartGroup::create();
        smiths->setValueForProperty(QStringLiteral("Smiths"), kABGroupNameProperty);
        // Finds Bob, whose last name is exactly "Smith", and not Ann.
        smiths->setSearchElement(QCKPerson::searchElementForProperty(kABLastNameProperty, QString(), QString(), QStringLiteral("Smith"),
                                                                     QCKSearchComparison::Equal));
        // The order of adding fixes the places the tests rely on: Ann is the first person and Bob
        // the second, Friends is the first group and Smiths the last. The casts give the list one
        // element type.
        for (const QCKRecordPtr &record : {QCKRecordPtr(ann), QCKRecordPtr(bob), QCKRecordPtr(friends), QCKRecordPtr(smiths)})
            QVERIFY(book.addRecord(record));
        // Bob goes in before Ann, the reverse of the book's order, so that a member list sorted
        // like the book would be noticed.
        QVERIFY(friends->addMember(bob));
        QVERIFY(friends->addMember(ann));
        QVERIFY(book.setMe(ann));
        // Leaves the file complete, so callers may open a second book or connection on it right
        // away. A check that fails in here returns from fill() alone; the calling test is marked
        // as failed but goes on.
        QVERIFY(book.save());
    }

private slots:
    void sharedStoreLivesInTheAddressBookFolder()
    {
        QCKAddressBook *shared = QCKAddressBook::sharedAddressBook();
        // The second call has to hand back the object the first one made, not another book on the
        // same file.
        QCOMPARE(QCKAddressBook::sharedAddressBook(), shared);
        QCOMPARE(QCKAddressBook::defaultDatabasePath(), Paths::addressBookFolder() + QStringLiteral("/AddressBook.sqlite"));
        // Spelled out from the environment instead of through Paths, so the folder is checked
        // against something other than the code that computes it. The file has to exist once the
        // shared book has been asked for.
        QVERIFY(QFileInfo::exists(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Cardwell/AddressBook/AddressBook.sqlite")));
        QVERIFY(shared->openProblem().isEmpty());
    }

    void recordsRoundTripThroughReopen()
    {
        // Given in UTC, so the comparison after reopening does not depend on the time zone of the
        // machine.
        const QDateTime birthday(QDate(1962, 8, 3), QTime(12, 0), QTimeZone::utc()); // before 1970: negative
        QString annId, bobId, friendsId, colleaguesId, teamId, smartId, homeId;
        // Both lists live outside the block because addValue() makes their identifiers, and these
        // are needed to compare what the second book reads.
        QCKMultiValue emails;
        QCKMultiValue addresses;
        {
            // Ends with its block, before the second book opens, so nothing checked further down
            // can be answered from this book's memory.
            QCKAddressBook book(path());
            // Quotes and a whole SQL statement inside a name: if values were pasted into the SQL
            // text, the save would fail or do damage, and the name would not come back letter for
            // letter.
            const QCKPersonPtr ann = personNamed(QStringLiteral("Hélène"), QStringLiteral("O'Brien\"; DROP TABLE records; --"));
            ann->setValueForProperty(QStringLiteral("Marie"), kABMiddleNameProperty);
            ann->setValueForProperty(QStringLiteral("Acme"), kABOrganizationProperty);
            ann->setValueForProperty(1, kABPersonFlags);
            ann->setValueForProperty(birthday, kABBirthdayProperty);
            ann->setValueForProperty(QStringLiteral("line one\nline two"), kABNoteProperty);
            // The length is given because the data begins with a zero byte: three control bytes
            // and the five of "image" make 8. Without it the constructor would stop at the first
            // byte and give an empty array.
            ann->setValueForProperty(QByteArray("\0\1\2image", 8), QStringLiteral("Image"));
            ann->setValueForProperty(2.5, QStringLiteral("Rating"));
            ann->setValueForProperty(-5, QStringLiteral("Offset"));
            emails.addValue(QStringLiteral("ann@acme.com"), kABWorkLabel);
            homeId = emails.addValue(QStringLiteral("ann@home.org"), kABHomeLabel);
            // Picks the second entry, so a reader that falls back on the first one as the primary
            // is caught.
            emails.setPrimaryIdentifier(homeId);
            ann->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
            addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("1 rue X")}, {kABAddressCityKey, QStringLiteral("Paris")},
                                           {kABAddressZIPKey, QStringLiteral("75001")}},
                               kABWorkLabel);
            ann->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
            ann->setValueForProperty(multiValue({{kABAnniversaryLabel, birthday.addYears(30)}}), kABOtherDatesProperty);
            ann->setValueForProperty(QString(), kABJobTitleProperty); // empty, yet present
            // A null last name is not set at all. After reopening it must be invalid, unlike Ann's
            // job title, which is there and empty.
            const QCKPersonPtr bob = personNamed(QStringLiteral("Bob"), QString());
            const QCKGroupPtr friends = QCKGroup::create();
            friends->setValueForProperty(QStringLiteral("Friends"), kABGroupNameProperty);
            const QCKGroupPtr colleagues = QCKGroup::create();
            const QCKGroupPtr team = QCKGroup::create();
            const QCKSmartGroupPtr smart = QCKSmartGroup::create();
            // Ann is found through "ACME" inside her work email, whatever the case; her city is
            // Paris, and her birthday is not before itself. Bob has nothing but a first name, so
            // he can only be found through a property he lacks.
            smart->setSearchElement(QCKSearchElement::searchElementForConjunction(
                QCKSearchConjunction::Or,
                {QCKPerson::searchElementForProperty(kABEmailProperty, kABWorkLabel, QString(), QStringLiteral("ACME"),
                                                     QCKSearchComparison::ContainsSubStringCaseInsensitive),
                 QCKPerson::searchElementForProperty(kABAddressProperty, QString(), kABAddressCityKey, QStringLiteral("Lyon"),
                                                     QCKSearchComparison::Equal),
                 QCKPerson::searchElementForProperty(kABBirthdayProperty, QString(), QString(), birthday, QCKSearchComparison::LessThan),
                 QCKPerson::searchElementForProperty(kABLastNameProperty, QString(), QString(), QVariant(), QCKSearchComparison::Equal)}));
            for (const QCKRecordPtr &record : {QCKRecordPtr(ann), QCKRecordPtr(bob), QCKRecordPtr(friends), QCKRecordPtr(colleagues),
                                               QCKRecordPtr(team), QCKRecordPtr(smart)})
                QVERIFY(book.addRecord(record));
            QVERIFY(friends->addMember(bob));
            QVERIFY(friends->addMember(ann));
            // Team gets two parents. The reopened book must show it as a subgroup of Friends and
            // name both parents, Friends first.
            QVERIFY(friends->addSubgroup(team));
            QVERIFY(colleagues->addSubgroup(team));
            QVERIFY(book.setMe(ann));
            QVERIFY(book.save());
            // Only texts leave the block; the reopened book has its own objects for these ids.
            annId = ann->uniqueId();
            bobId = bob->uniqueId();
            friendsId = friends->uniqueId();
            colleaguesId = colleagues->uniqueId();
            teamId = team->uniqueId();
            smartId = smart->uniqueId();
            // Checked before the reopening as well, so that a difference at the later check points
            // to how the search was stored and not to the search itself.
            QCOMPARE(smart->members(), (QList<QCKPersonPtr>{ann, bob}));
        }
        QCKAddressBook book(path());
        QVERIFY(book.openProblem().isEmpty());
        QCOMPARE(uniqueIds(book.people()), (QStringList{annId, bobId}));
        const QCKPersonPtr ann = person(book, annId);
        QCOMPARE(ann->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Hélène"));
        QCOMPARE(ann->valueForProperty(kABLastNameProperty).toString(), QStringLiteral("O'Brien\"; DROP TABLE records; --"));
        QCOMPARE(ann->valueForProperty(kABMiddleNameProperty).toString(), QStringLiteral("Marie"));
        QCOMPARE(ann->valueForProperty(kABOrganizationProperty).toString(), QStringLiteral("Acme"));
        QCOMPARE(ann->valueForProperty(kABPersonFlags), QVariant(qint64(1)));
        QCOMPARE(ann->valueForProperty(kABBirthdayProperty), QVariant(birthday));
        QCOMPARE(ann->valueForProperty(kABNoteProperty).toString(), QStringLiteral("line one\nline two"));
        QCOMPARE(ann->valueForProperty(QStringLiteral("Image")), QVariant(QByteArray("\0\1\2image", 8)));
        QCOMPARE(ann->valueForProperty(QStringLiteral("Rating")), QVariant(2.5));
        QCOMPARE(ann->valueForProperty(QStringLiteral("Offset")), QVariant(qint64(-5)));
        QCOMPARE(ann->valueForProperty(kABJobTitleProperty), QVariant(QStringLiteral("")));
        const QCKMultiValue storedEmails = ann->valueForProperty(kABEmailProperty).value<QCKMultiValue>();
        QCOMPARE(storedEmails, emails);
        QCOMPARE(storedEmails.primaryIdentifier(), homeId);
        QCOMPARE(storedEmails.primaryValue().toString(), QStringLiteral("ann@home.org"));
        QCOMPARE(ann->valueForProperty(kABAddressProperty).value<QCKMultiValue>(), addresses);
        QCOMPARE(ann->valueForProperty(kABOtherDatesProperty).value<QCKMultiValue>().valueAtIndex(0), QVariant(birthday.addYears(30)));
        QVERIFY(!person(book, bobId)->valueForProperty(kABLastNameProperty).isValid());

        // Compares pointers: the "me" is the very object the lookup by id gives, not a second one
        // for the same row.
        QCOMPARE(book.me(), ann);
        const QCKGroupPtr friends = group(book, friendsId);
        QCOMPARE(friends->valueForProperty(kABGroupNameProperty).toString(), QStringLiteral("Friends"));
        // The order in which the members were added, Bob first, and not the order of the book.
        QCOMPARE(uniqueIds(friends->members()), (QStringList{bobId, annId}));
        const QCKGroupPtr team = group(book, teamId);
        QCOMPARE(friends->subgroups(), QList<QCKGroupPtr>{team});
        QCOMPARE(team->parentGroups(), (QList<QCKGroupPtr>{friends, group(book, colleaguesId)}));
        const auto smart = std::dynamic_pointer_cast<QCKSmartGroup>(book.recordForUniqueId(smartId));
        QVERIFY(smart);
        QCOMPARE(uniqueIds(smart->members()), (QStringList{annId, bobId}));
        // Each child is then asked for the part that matters in it: the comparison and label of
        // the first, the key of the second, the value of the third.
        QCOMPARE(smart->searchElement()->children().size(), 4);
        QCOMPARE(smart->searchElement()->children().at(0)->comparison(), QCKSearchComparison::ContainsSubStringCaseInsensitive);
        QCOMPARE(smart->searchElement()->children().at(0)->label(), kABWorkLabel);
        QCOMPARE(smart->searchElement()->children().at(1)->key(), kABAddressCityKey);
        QCOMPARE(smart->searchElement()->children().at(2)->value(), QVariant(birthday));
        // A search for no value has to stay invalid and must not turn into a search for an empty
        // text, since a property can be present and empty.
        QVERIFY(!smart->searchElement()->children().at(3)->value().isValid());
    }

    // A person read from the file decodes its values only when one is first asked for; until
    // then searches, its search text, copies and saves of its names see every value as stored.
    void valuesNotYetAskedForBehaveAsRead()
    {
        QString annId, flat;
        {
            QCKAddressBook book(path());
            fill(book);
            const QCKPersonPtr ann = book.me();
            ann->setValueForProperty(QStringLiteral("Acme"), kABOrganizationProperty);
            ann->setValueForProperty(QStringLiteral("met in Lyon"), kABNoteProperty);
            QVERIFY(book.save());
            annId = ann->uniqueId();
            // Taken while the values are the ones set in memory, to be compared with the text a
            // freshly read person gives.
            flat = ann->flatStringRepresentation();
        }
        const auto byEmail = QCKPerson::searchElementForProperty(kABEmailProperty, kABWorkLabel, QString(), QStringLiteral("ANN@acme.com"),
                                                                 QCKSearchComparison::EqualCaseInsensitive);
        {
            QCKAddressBook book(path());
            QCOMPARE(uniqueIds(book.recordsMatchingSearchElement(byEmail)), QStringList{annId});
            const QCKPersonPtr ann = person(book, annId);
            QCOMPARE(ann->flatStringRepresentation(), flat);
            // Copied while none of Ann's values has been asked for; the copy must have the note
            // all the same.
            const QCKPersonPtr copy = QCKPerson::createWithQCKPerson(*ann);
            QCOMPARE(copy->valueForProperty(kABNoteProperty).toString(), QStringLiteral("met in Lyon"));
            // One value is replaced and one removed before any of Ann's others is asked for. Those
            // left alone, such as the email and the note, have to survive the save that follows.
            QVERIFY(ann->setValueForProperty(QStringLiteral("Anne"), kABFirstNameProperty));
            QVERIFY(ann->removeValueForProperty(kABOrganizationProperty));
            // The text does not follow the order of setting: the email comes first though it was
            // set after the names, and the organization last though it was set before the note.
            QCOMPARE(flat, QStringLiteral("ann@acme.com Ann Lee met in Lyon Acme"));
            // The replaced name shows in its old place, and the removed organization leaves no
            // blank at the end.
            QCOMPARE(ann->flatStringRepresentation(), QStringLiteral("ann@acme.com Anne Lee met in Lyon"));
            QVERIFY(book.save());
        }
        QCKAddressBook book(path());
        const QCKPersonPtr ann = person(book, annId);
        QCOMPARE(ann->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Anne"));
        QVERIFY(!ann->valueForProperty(kABOrganizationProperty).isValid());
        QCOMPARE(ann->valueForProperty(kABNoteProperty).toString(), QStringLiteral("met in Lyon"));
        QCOMPARE(ann->valueForProperty(kABEmailProperty).value<QCKMultiValue>().valueAtIndex(0).toString(), QStringLiteral("ann@acme.com"));
        // The same search as in the block before, only now after the values have been asked for;
        // both ways must find Ann.
        QCOMPARE(uniqueIds(book.recordsMatchingSearchElement(byEmail)), QStringList{annId});
    }

    // The search text read from a stored form is the one its decoded values give: lists, an
    // address's parts in the order of their keys, values that are no texts left out, whether the
    // form was written by the store or by the vCard reader (members in the card's order).
    void searchTextOfStoredFormAsDecoded()
    {
        // Works on a copy, so the person passed in keeps its stored form and its own text can be
        // compared with the one returned here.
        const auto decodedSearchText = [](const QCKPersonPtr &stored) {
            const QCKPersonPtr decoded = QCKPerson::createWithQCKPerson(*stored);
            decoded->valueForProperty(kABNoteProperty); // decodes every stored value
            return decoded->flatStringRepresentation();
        };
        QStringList ids;
        {
            QCKAddressBook book(path());
            for (const QCKPersonPtr &card : QCKPerson::peopleFromVCardData(MixedCards)) {
                // Compared before the card enters the book, while its form is still the one the
                // vCard reader built.
                QCOMPARE(card->flatStringRepresentation(), decodedSearchText(card));
                book.addRecord(card);
                ids.append(card->uniqueId());
            }
            // Were the reader to return no cards, the loops would check nothing and pass.
            QCOMPARE(ids.size(), 2);
            QVERIFY(book.save());
        }
        QCKAddressBook book(path());
        for (const QString &id : std::as_const(ids)) {
            const QCKPersonPtr stored = person(book, id);
            const QString flat = stored->flatStringRepresentation();
            QCOMPARE(flat, decodedSearchText(stored));
            // Looks for the city of the first card or of the second. Without this, two texts that
            // both left the address out would count as equal.
            QVERIFY(flat.contains(QStringLiteral("Springfield")) || flat.contains(QStringLiteral("Köln")));
        }
    }

    // One value read from a stored form is the one decoding the whole form gives, for every kind
    // of value (of a list also its primary value alone, the first entry or another), stored by
    // the vCard reader or by the store; reading it changes nothing, and every
    // change gives the person a stamp no other record has.
    void peekedValueAsDecoded()
    {
        // Neither card has a nickname, so an absent property is compared as well.
        const QStringList properties{kABFirstNameProperty, kABLastNameProperty, kABOrganizationProperty, kABJobTitleProperty,
                                     kABEmailProperty,     kABPhoneProperty,    kABAddressProperty,      kABBirthdayProperty,
                                     kABURLsProperty,      kABAIMInstantProperty, kABNoteProperty,       kABNicknameProperty,
                                     kABUIDProperty};
        // Answers with a bool, because a QtTest check inside a lambda returns from the lambda and
        // not from the test. The callers wrap it in QVERIFY.
        const auto peeksAsDecoded = [&](const QCKPersonPtr &stored) {
            const quint64 stamp = stored->changeStamp();
            const QCKPersonPtr decoded = QCKPerson::createWithQCKPerson(*stored);
            decoded->valueForProperty(kABNoteProperty); // decodes every stored value
            for (const QString &property : properties) {
                // The unique id has to be that of the person itself, not the one of the copy that
                // was decoded.
                const QVariant expected = property == kABUIDProperty ? QVariant(stored->uniqueId()) : decoded->valueForProperty(property);
                // For a list the primary value is that of its primary entry; for anything else, an
                // absent value included, it is the value itself.
                const QVariant expectedPrimary = expected.metaType() == QMetaType::fromType<QCKMultiValue>()
                                                     ? expected.value<QCKMultiValue>().primaryValue()
                                                     : expected;
                const QVariant peeked = stored->peekValueForProperty(property);
                const QVariant primary = stored->peekPrimaryValueForProperty(property);
                // The types are compared besides the values, because QVariant finds numbers of
                // different types equal when their values are.
                if (peeked != expected || peeked.metaType() != expected.metaType() || primary != expectedPrimary ||
                    primary.metaType() != expectedPrimary.metaType()) {
                    qWarning() << property << peeked << expected << primary << expectedPrimary;
                    return false;
                }
            }
            // Peeking must leave the person's stamp as it was, and the copy must carry a different
            // one.
            return stored->changeStamp() == stamp && decoded->changeStamp() != stamp;
        };
        QStringList ids;
        {
            QCKAddressBook book(path());
            for (const QCKPersonPtr &card : QCKPerson::peopleFromVCardData(MixedCards)) {
                QVERIFY(peeksAsDecoded(card));
                book.addRecord(card);
                ids.append(card->uniqueId());
            }
            // A list whose primary entry is not its first.
            const QCKPersonPtr made = QCKPerson::create();
            QCKMultiValue phones;
            phones.addValue(QStringLiteral("01 02"), kABPhoneWorkLabel);
            // addValue() returns the identifier of the new entry, so the second entry, "03 04",
            // becomes the primary one. A peek that took the first entry would give "01 02".
            QVERIFY(phones.setPrimaryIdentifier(phones.addValue(QStringLiteral("03 04"), kABPhoneMobileLabel)));
            QVERIFY(made->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty));
            QCOMPARE(made->peekPrimaryValueForProperty(kABPhoneProperty).toString(), QStringLiteral("03 04"));
            book.addRecord(made);
            ids.append(made->uniqueId());
            QVERIFY(book.save());
        }
        QCKAddressBook book(path());
        for (const QString &id : std::as_const(ids)) {
            const QCKPersonPtr stored = person(book, id);
            QVERIFY(peeksAsDecoded(stored));
            // The two cards have addresses; the person made by hand has none and is recognised by
            // the primary phone number.
            QVERIFY(stored->peekValueForProperty(kABAddressProperty).isValid() || stored->peekPrimaryValueForProperty(kABPhoneProperty) == QStringLiteral("03 04"));
            // Taken anew before each change, so that setting and removing are each shown to move
            // the stamp.
            quint64 stamp = stored->changeStamp();
            QVERIFY(stored->setValueForProperty(QStringLiteral("Chef de projet"), kABJobTitleProperty));
            QVERIFY(stored->changeStamp() != stamp);
            // On the first card the new title takes the place of a stored "Manager", so a peek
            // that still looked at the stored form would be caught.
            QCOMPARE(stored->peekValueForProperty(kABJobTitleProperty).toString(), QStringLiteral("Chef de projet"));
            stamp = stored->changeStamp();
            QVERIFY(stored->removeValueForProperty(kABJobTitleProperty));
            QVERIFY(stored->changeStamp() != stamp);
            QVERIFY(!stored->peekValueForProperty(kABJobTitleProperty).isValid());
        }
    }

    void personsReadOutliveTheirBook()
    {
        // Persons read together share blocks with their stored forms (of every length, so none
        // is aligned by chance); those kept read as written once the book is gone, and go in any order.
        QMap<QString, QString> written;
        {
            QCKAddressBook book(path());
            for (int i = 0; i < 3000; ++i) {
                const QCKPersonPtr made = personNamed(QStringLiteral("First %1").arg(i), QStringLiteral("Last"));
                // The lengths go round from 0 to 96, and number 0, 97, 194 and so on have an empty
                // note.
                const QString note = QString(i % 97, u'n');
                made->setValueForProperty(note, kABNoteProperty);
                made->setValueForProperty(multiValue({{kABWorkLabel, QStringLiteral("p%1@example.com").arg(i)}}), kABEmailProperty);
                // One person in three has an image, of between 1 and 700 bytes: number 702 gets
                // 702 % 700 + 1 = 3.
                if (i % 3 == 0)
                    made->setImageData(QByteArray(i % 700 + 1, char(i)));
                QVERIFY(book.addRecord(made));
                // Remembered by id from the persons as made, before the book is saved.
                written.insert(made->uniqueId(), made->flatStringRepresentation());
            }
            QVERIFY(book.save());
        }
        QList<QCKPersonPtr> kept;
        {
            QCKAddressBook book(path());
            const QList<QCKPersonPtr> people = book.people();
            QCOMPARE(people.size(), written.size());
            // Keeps every second person, 1500 in all. The others go when the list and the book do,
            // so the memory around those kept is partly given up.
            for (qsizetype i = 0; i < people.size(); i += 2)
                kept.append(people.at(i));
        }
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const QCKPersonPtr &p = kept.at(i);
            // The remainder is 0 only at an address where an object of this type may lie.
            QCOMPARE(quintptr(p.get()) % alignof(QCKPerson), quintptr(0));
            QCOMPARE(p->flatStringRepresentation(), written.value(p->uniqueId()));
            // The first name tells which person this is: "First 702" gives 702, from which the
            // size of the image can be worked out again. Persons without an image must answer with
            // 0 bytes.
            const int number = p->valueForProperty(kABFirstNameProperty).toString().section(u' ', 1).toInt();
            QCOMPARE(p->imageData().size(), number % 3 == 0 ? number % 700 + 1 : 0);
            // Lets go of 500 of the 1500 during the walk, each between neighbours that have to
            // stay readable. The reference above is not used after this.
            if (i % 3 == 0)
                kept[i].reset();
        }
        kept.removeIf([](const QCKPersonPtr &p) { return !p; });
        // Turns the list round so that the rest goes from the last one read to the first. Each is
        // read once more just before it goes, when those behind it are gone already.
        std::reverse(kept.begin(), kept.end());
        while (!kept.isEmpty()) {
            QVERIFY(kept.first()->valueForProperty(kABEmailProperty).isValid());
            kept.removeFirst();
        }
    }

    void removalsAndMeSurviveReopen()
    {
        QString bobId, friendsId;
        {
            QCKAddressBook book(path());
            fill(book);
            // Ann is both the "me" and a member of Friends, so her removal has to reach three
            // places in the file.
            const QCKPersonPtr ann = book.me();
            bobId = uniqueIds(book.people()).at(1);
            friendsId = book.groups().first()->uniqueId();
            QVERIFY(book.removeRecord(ann));
            QVERIFY(book.save());
        }
        QCKAddressBook book(path());
        QCOMPARE(uniqueIds(book.people()), QStringList{bobId});
        QVERIFY(!book.me());
        QCOMPARE(uniqueIds(group(book, friendsId)->members()), QStringList{bobId});
    }

    // A group removed leaves the group that held it: put back, it stands alone, and the file no
    // longer names it in that group. Persons removed leave a smart group as it was stored.
    void removalsLeaveTheOtherGroupsRight()
    {
        QString friendsId, teamId, smithsId;
        QDateTime smithsModified;
        {
            QCKAddressBook book(path());
            fill(book);
            const QCKGroupPtr friends = book.groups().first();
            friendsId = friends->uniqueId();
            // groups() lists smart groups together with plain ones. The check of the kind guards
            // the assumption that fill() adds Smiths last.
            const QCKGroupPtr smiths = book.groups().last();
            QCOMPARE(smiths->kind(), QCKRecord::Kind::SmartGroup);
            smithsId = smiths->uniqueId();
            const QCKGroupPtr team = QCKGroup::create();
            teamId = team->uniqueId();
            QVERIFY(team->setValueForProperty(QStringLiteral("Team"), kABGroupNameProperty));
            QVERIFY(book.addRecord(team));
            QVERIFY(friends->addSubgroup(team));
            QVERIFY(book.save());
            // Shows that the id can be found in the stored bytes at all; without this, its absence
            // further down would prove nothing.
            QVERIFY(storedRelations(path(), friendsId).contains(teamId.toUtf8()));
            smithsModified = smiths->modificationDate();
            // Read after the save that wrote the subgroup, so only the next save could still
            // change it.
            const qint64 smithsMark = changeMarks(path()).value(smithsId);

            QVERIFY(book.removeRecord(team));
            QVERIFY(friends->subgroups().isEmpty());
            // The same object with the same id comes back, so a tie remembered by either side
            // would show in the check that follows.
            QVERIFY(book.addRecord(team));
            QVERIFY(friends->subgroups().isEmpty());
            QVERIFY(book.removeRecord(team));
            // Ann and Bob, the only two persons. Bob is the one Smiths finds, so what the smart
            // group shows changes although nothing stored in it does.
            QCOMPARE(book.removeRecords({book.people().first(), book.people().last()}), qsizetype(2));
            QCOMPARE(smiths->modificationDate(), smithsModified);
            QVERIFY(book.save());
            QVERIFY(!storedRelations(path(), friendsId).contains(teamId.toUtf8()));
            // The row has kept its number, so the save did not write it.
            QCOMPARE(changeMarks(path()).value(smithsId), smithsMark);
        }
        QCKAddressBook book(path());
        QVERIFY(group(book, friendsId)->subgroups().isEmpty());
        QVERIFY(group(book, friendsId)->members().isEmpty());
        const auto smiths = std::dynamic_pointer_cast<QCKSmartGroup>(book.recordForUniqueId(smithsId));
        QVERIFY(smiths);
        QCOMPARE(smiths->modificationDate(), smithsModified);
        QVERIFY(smiths->searchElement());
    }

    // Many records out in one call: one given twice or not in the store is passed over, the
    // others leave in one pass with the "me" and their group memberships, and stay out after a
    // save; the persons left keep their order.
    void removingManyAtOnce()
    {
        QString carolId, friendsId;
        {
            QCKAddressBook book(path());
            fill(book);
            const QCKPersonPtr ann = book.me();
            const QCKPersonPtr bob = person(book, uniqueIds(book.people()).at(1));
            const QCKPersonPtr carol = personNamed(QStringLiteral("Carol"), QStringLiteral("Ray"));
            QVERIFY(book.addRecord(carol));
            carolId = carol->uniqueId();
            const QCKGroupPtr friends = book.groups().first();
            friendsId = friends->uniqueId();
            QVERIFY(friends->addMember(carol));
            const QCKPersonPtr stranger = personNamed(QStringLiteral("Dan"), QStringLiteral("Far"));
            // Five entries give 2: the stranger is not in this book, Bob's second entry finds him
            // gone already, and the null is passed over.
            QCOMPARE(book.removeRecords({bob, stranger, ann, bob, nullptr}), qsizetype(2));
            QCOMPARE(uniqueIds(book.people()), QStringList{carolId});
            QVERIFY(!book.me());
            QVERIFY(!book.recordForUniqueId(bob->uniqueId()));
            // Carol was added to the group last and is the only member left, without any call on
            // the group itself.
            QCOMPARE(uniqueIds(friends->members()), QStringList{carolId});
            QVERIFY(book.save());
            // Members leave a group many at once too.
            QVERIFY(!friends->removeMembers({stranger}));
            // True as soon as one of those given was a member; the stranger alone gave false.
            QVERIFY(friends->removeMembers({stranger, carol}));
            QVERIFY(friends->members().isEmpty());
            // Brings the group back to what the save wrote, which is also what the reopened book
            // has to show.
            QVERIFY(friends->addMember(carol));
        }
        QCKAddressBook book(path());
        QCOMPARE(uniqueIds(book.people()), QStringList{carolId});
        QVERIFY(!book.me());
        QCOMPARE(uniqueIds(group(book, friendsId)->members()), QStringList{carolId});
    }

    // Many records in and out, so that ids meet in the store's table: each is still found, and
    // only while it is in the store.
    void manyAddsAndRemovalsKeepEveryIdFound()
    {
        QCKAddressBook book(path());
        QList<QCKPersonPtr> people;
        for (int i = 0; i < 500; ++i) {
            people.append(QCKPerson::create());
            QVERIFY(book.addRecord(people.last()));
        }
        // Takes out 0, 3, 6 up to 498, which is 167 of the 500.
        for (int i = 0; i < people.size(); i += 3)
            QVERIFY(book.removeRecord(people.at(i)));
        // Of those taken out, the ones whose number also divides by 7 come back: 0, 21, 42 up to
        // 483, 24 in all.
        for (int i = 0; i < people.size(); i += 7) {
            if (i % 3 == 0)
                QVERIFY(book.addRecord(people.at(i)));
        }
        for (int i = 0; i < people.size(); ++i) {
            // So 10 is in because it was not taken out, 21 is in because it was put back, and 9 is
            // out.
            const bool in = i % 3 != 0 || i % 7 == 0;
            QCOMPARE(book.recordForUniqueId(people.at(i)->uniqueId()).get(), in ? people.at(i).get() : nullptr);
            // Each lookup is followed by a removal, so the later lookups are made while the table
            // empties. Removing a record that is out answers false.
            QCOMPARE(book.removeRecord(people.at(i)), in);
        }
        QVERIFY(book.people().isEmpty());
    }

    // Reading a book makes room for its persons in runs: a book of more than one run, with rows
    // removed from the middle so that the room asked for is more than the persons, reads back
    // whole and in order.
    void largeBookReopensWhole()
    {
        QStringList ids;
        {
            QCKAddressBook book(path());
            QList<QCKPersonPtr> people;
            for (int i = 0; i < 20000; ++i) {
                people.append(personNamed(QStringLiteral("First %1").arg(i), QStringLiteral("Last")));
                QVERIFY(book.addRecord(people.last()));
            }
            // Saved in full first, so the removals leave gaps among rows that were really in the
            // file.
            QVERIFY(book.save());
            for (int i = 0; i < people.size(); ++i) {
                // Takes out 1, 5, 9 up to 7997: 2000 persons, which leaves 18000. The ids of those
                // left are collected in their order on the way.
                if (i % 4 == 1 && i < 8000)
                    QVERIFY(book.removeRecord(people.at(i)));
                else
                    ids.append(people.at(i)->uniqueId());
            }
            QVERIFY(book.save());
        }
        QCKAddressBook book(path());
        const QList<QCKPersonPtr> people = book.people();
        QCOMPARE(people.size(), ids.size());
        for (qsizetype i = 0; i < people.size(); ++i) {
            // The id must be in the place it had before, and the lookup by that id must lead to
            // the very object in the list.
            QCOMPARE(people.at(i)->uniqueId(), ids.at(i));
            QCOMPARE(book.recordForUniqueId(ids.at(i)).get(), people.at(i).get());
        }
        // 19999 % 4 is 3, so the person made last was not taken out and is still the last.
        QCOMPARE(people.last()->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("First 19999"));
    }

    void saveWritesOnlyWhatChanged()
    {
        QCKAddressBook book(path());
        fill(book);
        // The numbers left by the save in fill(), against which both later saves are measured.
        const QMap<QString, qint64> before = changeMarks(path());
        QVERIFY(book.save()); // nothing to do
        QCOMPARE(changeMarks(path()), before);
        const QCKPersonPtr bob = book.people().at(1);
        bob->setValueForProperty(QStringLiteral("Robert"), kABFirstNameProperty);
        QVERIFY(book.save());
        const QMap<QString, qint64> after = changeMarks(path());
        // Both sides are bools: a row's number has changed exactly when the row is Bob's. Friends,
        // which has him as a member, and Smiths, which finds him, must keep theirs.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()) != it.value(), it.key() == bob->uniqueId());
    }

    void outsideChangesAreMergedAndAnnounced()
    {
        QCKAddressBook mine(path());
        fill(mine);
        QCKAddressBook other(path());
        // One listener for each book, so a book that is told of its own save shows up as well.
        Listener mineHears(kQCKDatabaseChangedExternallyNotification, &mine);
        Listener otherHears(kQCKDatabaseChangedExternallyNotification, &other);
        const QCKPersonPtr ann = mine.me();
        const QCKPersonPtr bob = mine.people().at(1);

        // Another instance edits one person, adds one and removes one.
        person(other, ann->uniqueId())->setValueForProperty(QStringLiteral("Annie"), kABFirstNameProperty);
        const QCKPersonPtr cy = personNamed(QStringLiteral("Cy"), QString());
        QVERIFY(other.addRecord(cy));
        // Bob's removal also changes Friends in the first book, which is why the group's id is
        // among those expected there.
        QVERIFY(other.removeRecord(person(other, bob->uniqueId())));
        QVERIFY(other.save());

        // The notification arrives through the event loop, which QTRY_COMPARE keeps running while
        // it waits; a plain QCOMPARE would look too early.
        QTRY_COMPARE(mineHears.count, 1);
        QStringList expected{ann->uniqueId(), bob->uniqueId(), cy->uniqueId(), mine.groups().first()->uniqueId()};
        QStringList heard = mineHears.ids;
        // The order of the ids in the notification is left open, so both lists are sorted before
        // they are compared.
        expected.sort();
        heard.sort();
        QCOMPARE(heard, expected);
        QCOMPARE(mine.me(), ann); // the same object, brought up to date
        QCOMPARE(ann->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Annie"));
        QVERIFY(!mine.recordForUniqueId(bob->uniqueId()));
        // The object held here lives on after the merge, but it belongs to no book any more.
        QVERIFY(!bob->addressBook());
        QCOMPARE(uniqueIds(mine.people()), (QStringList{ann->uniqueId(), cy->uniqueId()}));
        QCOMPARE(uniqueIds(std::static_pointer_cast<QCKGroup>(mine.groups().first())->members()), QStringList{ann->uniqueId()});
        QCOMPARE(otherHears.count, 0);

        // Our own saves are not outside changes for us; an unsaved edit here outlives theirs.
        ann->setValueForProperty(QStringLiteral("Mine"), kABNoteProperty);
        QVERIFY(mine.save());
        QTRY_COMPARE(otherHears.count, 1);
        QCOMPARE(otherHears.ids, QStringList{ann->uniqueId()});
        // Not saved here, so when the other book's save comes in, Ann has a change pending on this
        // side and Cy has none.
        ann->setValueForProperty(QStringLiteral("Unsaved"), kABNoteProperty);
        person(other, ann->uniqueId())->setValueForProperty(QStringLiteral("Theirs"), kABNoteProperty);
        person(other, cy->uniqueId())->setValueForProperty(QStringLiteral("Cyrus"), kABFirstNameProperty);
        QVERIFY(other.save());
        QTRY_COMPARE(mineHears.count, 2);
        // Cy was merged and is named. Ann was passed over and must not be announced, as nothing
        // about her changed here.
        QCOMPARE(mineHears.ids, QStringList{cy->uniqueId()});
        QCOMPARE(ann->valueForProperty(kABNoteProperty).toString(), QStringLiteral("Unsaved"));
        // Gives a late or doubled notification time to arrive before both counts are checked
        // again.
        QTest::qWait(300);
        QCOMPARE(mineHears.count, 2);
        QCOMPARE(otherHears.count, 1);
        QVERIFY(mine.save());
        // The later save replaces "Theirs" in the file. It reaches the other book, which has
        // nothing unsaved of Ann by then and so takes it over.
        QTRY_COMPARE(person(other, ann->uniqueId())->valueForProperty(kABNoteProperty).toString(), QStringLiteral("Unsaved"));

        // A removal not yet saved here outlives their edit of the same person.
        QVERIFY(mine.removeRecord(mine.recordForUniqueId(cy->uniqueId())));
        person(other, cy->uniqueId())->setValueForProperty(QStringLiteral("Cy again"), kABFirstNameProperty);
        person(other, ann->uniqueId())->setValueForProperty(QStringLiteral("Theirs again"), kABNoteProperty);
        QVERIFY(other.save());
        QTRY_COMPARE(mineHears.count, 3);
        // Ann was saved in the meantime, so the edit of her is merged this time. Cy's removal is
        // still pending here, so he is not named.
        QCOMPARE(mineHears.ids, QStringList{ann->uniqueId()});
        QVERIFY(!mine.recordForUniqueId(cy->uniqueId()));
        QCOMPARE(uniqueIds(mine.people()), QStringList{ann->uniqueId()});
        // Carries the removal into the file although the other book has written Cy's row since.
        QVERIFY(mine.save());
        QCKAddressBook reopened(path());
        QCOMPARE(uniqueIds(reopened.people()), QStringList{ann->uniqueId()});
    }

    // Persons whose display name is about to change are told before the change, once per call:
    // a name property changed (not set to what it is), a person leaving; persons changed by
    // another program once merged. Nothing for other properties, groups or records in no store.
    void namesAboutToChangeAreTold()
    {
        QCKAddressBook mine(path());
        fill(mine);
        const QCKPersonPtr ann = mine.people().at(0);
        const QCKPersonPtr bob = mine.people().at(1);
        QList<QStringList> told;
        QStringList namesWhenTold;
        // Ids are sorted because one call may name several in any order. Ann's name is read inside
        // the slot to find out whether the change has already been made at that moment.
        connect(&mine, &QCKAddressBook::personNamesChanging, this, [&](const QStringList &ids) {
            QStringList sorted = ids;
            sorted.sort();
            told.append(sorted);
            namesWhenTold.append(ann->displayName());
        });

        ann->setValueForProperty(QStringLiteral("Anna"), kABFirstNameProperty);
        QCOMPARE(told, QList<QStringList>{{ann->uniqueId()}});
        // Still the old name, so the signal came ahead of the change.
        QCOMPARE(namesWhenTold, QStringList{"Ann Lee"});
        ann->setValueForProperty(QStringLiteral("Anna"), kABFirstNameProperty);
        ann->setValueForProperty(QStringLiteral("Boss"), kABJobTitleProperty);
        ann->setValueForProperty(QStringLiteral("A note"), kABNoteProperty);
        mine.groups().first()->setValueForProperty(QStringLiteral("Pals"), kABGroupNameProperty);
        QCKPersonPtr alone = personNamed(QStringLiteral("Al"), QStringLiteral("One"));
        alone->setValueForProperty(QStringLiteral("Alan"), kABFirstNameProperty);
        QCOMPARE(told.size(), 1);
        for (const QString &property : {kABMiddleNameProperty, kABOrganizationProperty})
            bob->setValueForProperty(QStringLiteral("X"), property);
        // Whether a card is shown as a company can decide which name is displayed, so the flags
        // are tested along with the names.
        bob->setValueForProperty(kABShowAsCompany, kABPersonFlags);
        bob->removeValueForProperty(kABLastNameProperty);
        bob->removeValueForProperty(kABLastNameProperty);
        // The count goes from 1 to 5: two for the middle name and the organization, one for the
        // flags, one for the last name. Removing the last name a second time changes nothing and
        // adds nothing.
        QCOMPARE(told.size(), 5);
        QCOMPARE(told.last(), QStringList{bob->uniqueId()});

        QVERIFY(mine.addRecord(alone));
        // Coming into the book changes nobody's name, so the count stays at 5.
        QCOMPARE(told.size(), 5);
        QStringList leaving{ann->uniqueId(), alone->uniqueId()};
        leaving.sort();
        // Ann, the group and the person added last make 3; Ann's second entry adds nothing. The
        // one signal that goes with the call must name the two persons and leave the group out.
        QCOMPARE(mine.removeRecords({ann, mine.groups().first(), alone, ann}), 3);
        QCOMPARE(told.size(), 6);
        QCOMPARE(told.last(), leaving);
        QVERIFY(mine.save());

        // Opened after the save, so it starts without the records just removed and has Bob as its
        // only person.
        QCKAddressBook other(path());
        person(other, bob->uniqueId())->setValueForProperty(QStringLiteral("Robert"), kABFirstNameProperty);
        QVERIFY(other.save());
        // This book did not touch Bob; the signal comes while the other book's save is merged, so
        // it needs the event loop.
        QTRY_COMPARE(told.size(), 7);
        QCOMPARE(told.last(), QStringList{bob->uniqueId()});
        QCOMPARE(bob->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Robert"));
    }

    void backupThenRevertRestoresEveryRecord()
    {
        QCKAddressBook book(path());
        fill(book);
        const QMap<QString, QString> saved = snapshot(book);
        // Neither of the two folders exists yet. Checking for a backup there must fail, and making
        // one has to create both.
        const QString backup = m_dir.filePath(QStringLiteral("package.cw7backup/ab.abbu"));
        QVERIFY(QCKAddressBook::checkBackupAtPath(backup).ok() == false);
        QVERIFY(book.backupDatabaseToPath(backup));
        // The backup is a folder, with the database inside under its usual name.
        QVERIFY(QFileInfo(backup + QStringLiteral("/AddressBook.sqlite")).isFile());
        QVERIFY(QCKAddressBook::checkBackupAtPath(backup));

        // What a restore does first: empty the book.
        const QList<QCKPersonPtr> before = book.people();
        for (const QCKPersonPtr &p : before)
            QVERIFY(book.removeRecord(p));
        for (const QCKGroupPtr &g : book.groups())
            QVERIFY(book.removeRecord(g));
        // In the book but not in the backup, so this person has to be gone after the revert.
        QVERIFY(book.addRecord(personNamed(QStringLiteral("Stray"), QString())));
        QVERIFY(book.save());
        QCOMPARE(book.people().size(), 1);

        // Set up after the saves above, so it counts only what the revert brings.
        Listener reload(kABSuicideReloadNotification, &book);
        QVERIFY(book.revertToBackupFromPath(backup));
        QCOMPARE(reload.count, 0); // posted once the caller has its answer
        QTRY_COMPARE(reload.count, 1);
        // The snapshot covers the "me", the groups with their members and the identifiers of the
        // emails, so each of these has to be back as it was.
        QCOMPARE(snapshot(book), saved);
        // Ann is in the book again, but as a new object; the one held since before the removal
        // stays outside.
        QVERIFY(!before.first()->addressBook());
        QTest::qWait(200);
        QCOMPARE(reload.count, 1);
        // A change after the revert still goes into the book's own file, which the reopened book
        // shows.
        book.people().first()->setValueForProperty(QStringLiteral("After"), kABNoteProperty);
        QVERIFY(book.save());
        QCKAddressBook reopened(path());
        QCOMPARE(reopened.people().first()->valueForProperty(kABNoteProperty).toString(), QStringLiteral("After"));
    }

    void unusableBackupLeavesTheBookAsItWas_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no backup") << "missing";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("truncated") << "truncated";
    }

    void unusableBackupLeavesTheBookAsItWas()
    {
        QFETCH(QString, kind);
        // path() is the same for the three rows, so each adds to the book the row before it left:
        // 202 persons, then 404, then 606. That is why the checks compare snapshots and not fixed
        // numbers.
        QCKAddressBook book(path());
        fill(book);
        // Gives the database some bulk, so that half of the file is a proper beginning whose later
        // part is gone.
        for (int i = 0; i < 200; ++i)
            QVERIFY(book.addRecord(personNamed(QStringLiteral("Filler %1").arg(i), QString(80, u'z'))));
        QVERIFY(book.save());
        // The kind is part of the folder's name, so each row spoils a backup of its own.
        const QString backup = m_dir.filePath(kind + QStringLiteral(".cw7backup/ab.abbu"));
        QVERIFY(book.backupDatabaseToPath(backup));
        const QString file = backup + QStringLiteral("/AddressBook.sqlite");
        // Read before the file is spoilt, because the truncated kind writes the first half of it
        // back.
        const QByteArray bytes = TestFiles::read(file);
        if (kind == QLatin1String("missing"))
            QVERIFY(QDir(backup).removeRecursively());
        else
            QVERIFY(TestFiles::write(file, kind == QLatin1String("garbage") ? QByteArray(4096, 'g') : bytes.left(bytes.size() / 2)));
        const QMap<QString, QString> current = snapshot(book);

        // Set up ahead of the revert, so that the message it logs can be looked for.
        LogCapture log;
        Listener reload(kABSuicideReloadNotification, &book);
        QVERIFY(!QCKAddressBook::checkBackupAtPath(backup));
        QVERIFY(!book.revertToBackupFromPath(backup));
        QVERIFY(log.contains(QStringLiteral("QCKAddressBook: cannot revert")));
        // Compared twice: here the book in memory, and below the file as a second book reads it.
        QCOMPARE(snapshot(book), current);
        QCKAddressBook reopened(path());
        QCOMPARE(snapshot(reopened), current);
        // A reload would arrive through the event loop, so some time has to pass before its
        // absence means anything.
        QTest::qWait(100);
        QCOMPARE(reload.count, 0);
    }

    void saveOnAWorkerWhileTheMainThreadEdits()
    {
        QCKAddressBook book(path());
        fill(book);
        const QCKGroupPtr friends = book.groups().first();
        // The flags and the counter are used by both threads while the saver runs, hence the
        // atomics.
        std::atomic_bool done = false;
        std::atomic_bool failed = false;
        std::atomic_int saves = 0;
        QSemaphore saved; // one for each save done, so the edits can wait for saves between them
        QThread *saver = QThread::create([&] {
            while (!done) {
                // Once a save has failed, the || skips all further saves. The loop still releases
                // the semaphore, so the acquire() on the main thread is not left waiting.
                failed = failed || !book.save();
                ++saves;
                saved.release();
            }
        });
        saver->start();
        QList<QCKPersonPtr> added;
        for (int i = 0; i < 300; ++i) {
            const QCKPersonPtr p = personNamed(QStringLiteral("P%1").arg(i), QString());
            QVERIFY(book.addRecord(p));
            added.append(p);
            // Set after the person is in the book, so a save may fall between the two steps. A
            // later save then has to write the note as well.
            p->setValueForProperty(QStringLiteral("note %1").arg(i), kABNoteProperty);
            QVERIFY(friends->addMember(p));
            // Removes the oldest ones while new ones come in: i = 0 takes out P0, just added, i =
            // 3 takes P1, and i = 297 takes P99. That makes 100.
            if (i % 3 == 0)
                QVERIFY(book.removeRecord(added.at(i / 3)));
            // Six times in the run, at 0, 50 and so on up to 250, the edits wait until a save has
            // been counted. Saves that were done earlier count too.
            if (i % 50 == 0)
                saved.acquire();
        }
        // Has to come before the wait, as the saver's loop ends only when it sees this.
        done = true;
        saver->wait();
        delete saver;
        QVERIFY(saves > 0);
        QVERIFY(!failed);
        // The saver's last save may have begun before the last edits, so one more writes what is
        // left.
        QVERIFY(book.save());
        const QMap<QString, QString> expected = snapshot(book);
        QCKAddressBook reopened(path());
        QCOMPARE(snapshot(reopened), expected);
        // The two persons of fill(), 300 added and 100 removed, which makes 202.
        QCOMPARE(reopened.people().size(), 2 + 300 - 100);
    }

    // A row whose stored form does not end where its reader does is left out, never half read.
    // Lists are stored in a short form when every identifier is sixteen upper-case hex digits, as
    // the program makes them, and as they are otherwise: either way a list read back has the same
    // identifiers, labels, values and primary entry, whole, peeked, searched and written as a card;
    // so has an address whose keys are partly numbered in its stored form.
    void listsReadBackAsTheyWereStored_data()
    {
        QTest::addColumn<QStringList>("identifiers"); // empty: made by the list
        QTest::addColumn<int>("primary");
        QTest::newRow("made by the list, first primary") << QStringList() << 0;
        QTest::newRow("made by the list, last primary") << QStringList() << 2;
        // Both ends of what eight bytes can hold are in this row, the highest number and the
        // lowest.
        QTest::newRow("hex digits") << QStringList{QStringLiteral("0123456789ABCDEF"), QStringLiteral("FFFFFFFFFFFFFFFF"),
                                                   QStringLiteral("0000000000000000")}
                                    << 1;
        QTest::newRow("lower-case digits") << QStringList{QStringLiteral("0123456789abcdef"), QStringLiteral("A"), QStringLiteral("B")} << 1;
        // Only its case keeps this list from the short form, which would give it back upper-case.
        QTest::newRow("lower-case digits among hex digits") << QStringList{QStringLiteral("0123456789ABCDEF"), QStringLiteral("fedcba9876543210"),
                                                                          QStringLiteral("1123456789ABCDEF")}
                                                           << 1;
        // One digit short: packed into eight bytes, it could not be told from the same digits with
        // a zero in front.
        QTest::newRow("fifteen digits") << QStringList{QStringLiteral("0123456789ABCDE"), QStringLiteral("0123456789ABCDEF"),
                                                       QStringLiteral("1123456789ABCDEF")}
                                        << 2;
        // One digit more than eight bytes can hold, so packing it would lose a digit.
        QTest::newRow("seventeen digits") << QStringList{QStringLiteral("0123456789ABCDEF0"), QStringLiteral("1123456789ABCDEF"),
                                                         QStringLiteral("2123456789ABCDEF")}
                                          << 0;
        // Sixteen characters, but the last is no hex digit and takes two bytes in UTF-8. The
        // number of characters alone must not select the short form.
        QTest::newRow("beyond ASCII") << QStringList{QStringLiteral("0123456789ABCDEÉ"), QStringLiteral("x"), QStringLiteral("y")} << 0;
    }

    void listsReadBackAsTheyWereStored()
    {
        QFETCH(QStringList, identifiers);
        QFETCH(int, primary);
        const QStringList emails{QStringLiteral("ann@acme.com"), QStringLiteral("ann@home.example"), QStringLiteral("ann@lyon.example")};
        const QStringList labels{kABWorkLabel, kABHomeLabel, kABOtherLabel};
        QCKMultiValue list;
        // addValue() makes the identifiers itself, so lists with chosen ones have to be built
        // through the codec's plain form.
        if (identifiers.isEmpty()) {
            for (qsizetype i = 0; i < emails.size(); ++i)
                list.addValue(emails.at(i), labels.at(i));
        } else {
            QVariantList entries;
            for (qsizetype i = 0; i < emails.size(); ++i)
                entries.append(QVariantMap{{QStringLiteral("identifier"), identifiers.at(i)},
                                           {QStringLiteral("label"), labels.at(i)},
                                           {QStringLiteral("value"), emails.at(i)}});
            // Names the first entry as the primary in every row; the choice that belongs to the
            // row is made just after, by index.
            const std::optional<QVariant> plain = QCKRecordCodec::valueFromPlain(
                QVariantMap{{QStringLiteral("QCKMultiValueEntries"), entries}, {QStringLiteral("QCKMultiValuePrimary"), identifiers.at(0)}});
            QVERIFY(plain);
            list = plain->value<QCKMultiValue>();
        }
        QVERIFY(list.setPrimaryIdentifier(list.identifierAtIndex(primary)));
        const QCKPersonPtr made = personNamed(QStringLiteral("Ann"), QStringLiteral("Lee"));
        QVERIFY(made->setValueForProperty(QVariant::fromValue(list), kABEmailProperty));
        QVERIFY(made->setValueForProperty(multiValue({{kABHomeLabel, QStringLiteral("annlee")}}), kABAIMInstantProperty));
        // Keys of addresses are stored as numbers, others written out.
        const QVariantMap address{{kABAddressStreetKey, QStringLiteral("1 Main Street")}, {kABAddressZIPKey, QStringLiteral("62704")},
                                  {kABAddressCountryCodeKey, QStringLiteral("us")}, {QStringLiteral("Floor"), QStringLiteral("third")},
                                  {QStringLiteral("Étage"), QStringLiteral("troisième")}};
        QVERIFY(made->setValueForProperty(multiValue({{kABWorkLabel, address}}), kABAddressProperty));
        // The card and the search text are taken before the person is stored, to be compared in
        // both rounds.
        const QString card = made->vCardRepresentationAsString();
        const QString flat = made->flatStringRepresentation();
        // The tag keeps the files of the rows apart; with path() a row would find the persons
        // stored by the rows before it.
        const QString file = m_dir.filePath(QStringLiteral("lists-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".sqlite"));
        {
            QCKAddressBook book(file);
            QVERIFY(book.addRecord(made));
            QVERIFY(book.save());
        }
        // Twice: as written from decoded values, then as written back from the stored form.
        for (int round = 0; round < 2; ++round) {
            QCKAddressBook book(file);
            const QCKPersonPtr stored = person(book, made->uniqueId());
            QVERIFY(stored);
            // The peek, the search text, the card and the search all come before the round's first
            // call of valueForProperty(), so they are asked of a person as it came from the file.
            QCOMPARE(stored->peekPrimaryValueForProperty(kABEmailProperty).toString(), emails.at(primary));
            QCOMPARE(stored->flatStringRepresentation(), flat);
            QCOMPARE(stored->vCardRepresentationAsString(), card);
            // Looks for the second entry by its label and value, whichever entry is the primary
            // one in this row.
            const auto byEmail = QCKPerson::searchElementForProperty(kABEmailProperty, labels.at(1), QString(), emails.at(1),
                                                                     QCKSearchComparison::Equal);
            QCOMPARE(book.recordsMatchingSearchElement(byEmail), QList<QCKPersonPtr>{stored});
            const QCKMultiValue read = stored->valueForProperty(kABEmailProperty).value<QCKMultiValue>();
            QCOMPARE(read, list);
            QCOMPARE(read.primaryIdentifier(), list.identifierAtIndex(primary));
            // The identifiers are compared one by one besides the lists as a whole, since they are
            // what the choice between the two stored forms could alter.
            for (int i = 0; i < list.count(); ++i)
                QCOMPARE(read.identifierAtIndex(i), list.identifierAtIndex(i));
            QCOMPARE(stored->valueForProperty(kABAIMInstantProperty).value<QCKMultiValue>().valueAtIndex(0).toString(), QStringLiteral("annlee"));
            // Known keys and free ones, among them one beyond ASCII, must come back together as
            // the same map.
            QCOMPARE(stored->valueForProperty(kABAddressProperty).value<QCKMultiValue>().valueAtIndex(0).toMap(), address);
            QVERIFY(stored->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty)); // written again at the save
            QVERIFY(book.save());
        }
    }

    void damagedRowsAreLeftOut_data()
    {
        QTest::addColumn<QString>("column");
        // An SQL expression that gives the column its spoilt content.
        QTest::addColumn<QString>("change");
        // The word the log message uses for the damaged content, which differs from the column's
        // name for relations.
        QTest::addColumn<QString>("part");
        QTest::newRow("properties with a stray byte") << "properties" << "properties || x'00'" << "properties";
        QTest::newRow("properties cut short") << "properties" << "substr(properties, 1, length(properties) - 1)" << "properties";
        // Keeps one byte, so the form is named and nothing follows it.
        QTest::newRow("properties cut after their form") << "properties" << "substr(properties, 1, 1)" << "properties";
        QTest::newRow("members with a stray byte") << "relations" << "relations || x'00'" << "members";
    }

    void damagedRowsAreLeftOut()
    {
        QFETCH(QString, column);
        QFETCH(QString, change);
        QFETCH(QString, part);
        const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".sqlite"));
        QString damagedId, keptId;
        {
            QCKAddressBook book(file);
            fill(book);
            // The row about relations spoils Friends, as members belong to a group; the others
            // spoil Ann. Bob stays whole in every row and must still be read.
            const QCKRecordPtr damaged = column == QLatin1String("relations") ? QCKRecordPtr(book.groups().first()) : QCKRecordPtr(book.me());
            damagedId = damaged->uniqueId();
            keptId = book.people().at(1)->uniqueId();
        }
        // Done after the book has closed and through a separate connection, so the next open is
        // the first to meet the changed row.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // A column name and an expression cannot be bound as parameters, so they are put into the
        // text; they come from the data rows. The id is bound.
        const QByteArray sql = QStringLiteral("UPDATE records SET %1 = %2 WHERE unique_id = ?").arg(column, change).toUtf8();
        const QByteArray id = damagedId.toUtf8();
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        // The result is kept and checked once the connection is closed, because a failing check
        // returns from the test at once.
        const int stepped = sqlite3_step(statement);
        sqlite3_finalize(statement);
        const int changed = sqlite3_changes(db);
        sqlite3_close_v2(db);
        QCOMPARE(stepped, SQLITE_DONE);
        // Exactly one row was changed. Had none been, the book would open whole and the test would
        // not have tried any damage.
        QCOMPARE(changed, 1);

        // Set up ahead of the book, because the message is logged while the book opens.
        LogCapture log;
        QCKAddressBook book(file);
        QVERIFY(!book.recordForUniqueId(damagedId));
        QVERIFY(book.recordForUniqueId(keptId));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("QCKAddressBook: the %1 of record %2 cannot be read; it is left out").arg(part, damagedId)});
        // Counts persons alone, so a damaged group leaves it at 0.
        QCOMPARE(book.unreadablePersons(), column == QLatin1String("relations") ? 0 : 1);
    }

    // Stored forms written by hand: one property "Test". The check at open takes exactly what the
    // reader takes, so what it keeps is read back both by a search, value by value, and whole.
    void storedFormsAreCheckedAsTheyAreRead_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("value"); // invalid: the record is left out
        QTest::addColumn<QString>("key");    // where the value is in a dictionary
        const QByteArray test = QByteArray::fromHex("0454657374"); // "Test"
        const QByteArray text = test + QByteArray::fromHex("01026869"); // "hi"
        // Puts seventeen other properties ahead of the one given, which allows the check for
        // repeated names to be tried on a longer list.
        const auto many = [](const QByteArray &last) {
            QByteArray form = QByteArray::fromHex("0112");
            for (char c = 'a'; c < 'a' + 17; ++c)
                form += QByteArray::fromHex("0258") + c + QByteArray::fromHex("0100"); // "Xa" .. "Xq", empty texts
            return form + last;
        };
        QTest::newRow("text") << QByteArray::fromHex("0101") + text << QVariant(QStringLiteral("hi")) << QString();
        // Ten bytes are still read as an integer; "integer never ending" further down has one byte
        // more and is left out.
        QTest::newRow("integer of ten bytes") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("0280808080808080808001")
                                              << QVariant(qint64(1) << 62) << QString();
        // The value sits in the dictionary of the list's first entry, so both the search and the
        // comparison have to go through the key "k".
        QTest::newRow("dictionary in a list") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("0700010161000601016b010176")
                                              << QVariant(QStringLiteral("v")) << QStringLiteral("k");
        // A name for which the store has a column may stand in the form even twice without the
        // record being left out. The last check of the test still finds the first name Bob.
        QTest::newRow("a column's name twice") << QByteArray::fromHex("0103") + text + QByteArray::fromHex("054669727374010178")
                                                          + QByteArray::fromHex("054669727374010179")
                                               << QVariant(QStringLiteral("hi")) << QString();
        QTest::newRow("many names") << many(text) << QVariant(QStringLiteral("hi")) << QString();
        // The short form of lists: the primary entry's index, the count, 8 bytes per identifier.
        const QByteArray identifier = QByteArray::fromHex("0123456789abcdef");
        QTest::newRow("dictionary in a short list") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("080001") + identifier
                                                           + QByteArray::fromHex("01610601016b010176")
                                                    << QVariant(QStringLiteral("v")) << QStringLiteral("k");
        QTest::newRow("short list, primary past its entries") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("080101") + identifier
                                                                     + QByteArray::fromHex("01610100")
                                                              << QVariant() << QString();
        QTest::newRow("short list without entries") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("080000") << QVariant() << QString();
        QTest::newRow("short list, identifier cut short") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("080001") + identifier.left(5)
                                                          << QVariant() << QString();
        // The short form is accepted as the value of a property only; inside a list or a
        // dictionary it makes the record unreadable.
        QTest::newRow("short list in a list") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("0700010161000800010123456789abcdef01610100")
                                              << QVariant() << QString();
        QTest::newRow("short list in a dictionary") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("0601016b0800010123456789abcdef01610100")
                                                    << QVariant() << QString();
        // Dictionaries whose keys are numbered: below 8 a known key (0 "Street"), above a text.
        const QByteArray inList = QByteArray::fromHex("0101") + test + QByteArray::fromHex("07000101610009");
        QTest::newRow("numbered key") << inList + QByteArray::fromHex("0100010176") << QVariant(QStringLiteral("v")) << kABAddressStreetKey;
        QTest::newRow("key written out") << inList + QByteArray::fromHex("01096b010176") << QVariant(QStringLiteral("v")) << QStringLiteral("k");
        QTest::newRow("key longer than the bytes") << inList + QByteArray::fromHex("010c6b") << QVariant() << QString();
        QTest::newRow("numbered keys in a dictionary") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("0601016b0900") << QVariant() << QString();
        // Keys numbered as now: 0 and a text written out, or n for the (n-1)th known key.
        const QByteArray inListNow = QByteArray::fromHex("0101") + test + QByteArray::fromHex("0700010161000a");
        QTest::newRow("key numbered as now") << inListNow + QByteArray::fromHex("0101010176") << QVariant(QStringLiteral("v")) << kABAddressStreetKey;
        QTest::newRow("key written out as now") << inListNow + QByteArray::fromHex("0100016b010176") << QVariant(QStringLiteral("v"))
                                                << QStringLiteral("k");
        QTest::newRow("key numbered past the known ones") << inListNow + QByteArray::fromHex("017f010176") << QVariant() << QString();
        // Format 2 numbers names: below 47 one of the program's (16 "Note"), above a text.
        QTest::newRow("name written out in format 2") << QByteArray::fromHex("020133") + QByteArray("Test") + QByteArray::fromHex("01026869")
                                                      << QVariant(QStringLiteral("hi")) << QString();
        QTest::newRow("name longer than the bytes in format 2") << QByteArray::fromHex("02017f") + QByteArray("Test") << QVariant() << QString();
        // The same name once as a number and once written out still counts as a name given twice.
        QTest::newRow("a name twice, once numbered") << QByteArray::fromHex("020210010033") + QByteArray("Note") + QByteArray::fromHex("0100")
                                                     << QVariant() << QString();
        // Format 3 numbers names as now: 0 and a text written out, or n for the (n-1)th name (17 "Note").
        QTest::newRow("name written out in format 3") << QByteArray::fromHex("03010004") + QByteArray("Test") + QByteArray::fromHex("01026869")
                                                      << QVariant(QStringLiteral("hi")) << QString();
        QTest::newRow("name numbered past the known ones in format 3") << QByteArray::fromHex("03017f01026869") << QVariant() << QString();
        QTest::newRow("a name twice, once numbered, in format 3") << QByteArray::fromHex("030211010000") + QByteArray::fromHex("04") + QByteArray("Note")
                                                                         + QByteArray::fromHex("0100")
                                                                  << QVariant() << QString();
        QTest::newRow("integer never ending") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("028080808080808080808001") << QVariant() << QString();
        QTest::newRow("real cut short") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("0300000000000000") << QVariant() << QString();
        QTest::newRow("dictionary in a dictionary") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("0601016b0600") << QVariant() << QString();
        QTest::newRow("list in a list") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("07000101610007000000") << QVariant() << QString();
        QTest::newRow("unknown tag") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("0b") << QVariant() << QString();
        QTest::newRow("more than the bytes hold") << QByteArray::fromHex("017f") + text << QVariant() << QString();
        QTest::newRow("text longer than the bytes") << QByteArray::fromHex("0101") + test + QByteArray::fromHex("010568") << QVariant() << QString();
        // Formats 2 and 3 are read in rows above; 4 is one no reader here knows.
        QTest::newRow("unknown format") << QByteArray::fromHex("0401") + text << QVariant() << QString();
        QTest::newRow("a name twice") << QByteArray::fromHex("0102") + text + text << QVariant() << QString();
        // Repeats "Xa", the first of the seventeen, at the very end, so a check that compared only
        // neighbouring names would miss it.
        QTest::newRow("a name twice among many") << many(QByteArray::fromHex("025861") + QByteArray::fromHex("0100")) << QVariant() << QString();
    }

    void storedFormsAreCheckedAsTheyAreRead()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        const QString file = m_dir.filePath(QStringLiteral("stored-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".sqlite"));
        QString id;
        {
            QCKAddressBook book(file);
            fill(book);
            // Bob's row is the one rewritten. Ann's stays as it is and accounts for the person
            // left when his cannot be read.
            id = book.people().at(1)->uniqueId();
        }
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        // Replaces the properties column and nothing else; Bob's first name is read again at the
        // end although the new bytes do not hold it.
        sqlite3_prepare_v2(db, "UPDATE records SET properties = ?1 WHERE unique_id = ?2", -1, &statement, nullptr);
        const QByteArray utf8Id = id.toUtf8();
        // Bound as a blob with its length, so zero bytes inside it are kept. The arrays outlive
        // the statement, which is what SQLITE_STATIC asks for.
        sqlite3_bind_blob(statement, 1, stored.constData(), int(stored.size()), SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, utf8Id.constData(), int(utf8Id.size()), SQLITE_STATIC);
        const int stepped = sqlite3_step(statement);
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
        QCOMPARE(stepped, SQLITE_DONE);

        LogCapture log;
        QCKAddressBook book(file);
        const QCKPersonPtr read = person(book, id);
        // An invalid expected value means the record has to be missing. The counts follow from
        // that: one person left instead of two, and one reported as unreadable.
        QCOMPARE(bool(read), value.isValid());
        QCOMPARE(book.people().size(), value.isValid() ? 2 : 1);
        QCOMPARE(book.unreadablePersons(), value.isValid() ? 0 : 1);
        if (!read) {
            // Exactly one message, naming the record. Nothing is left to read in such a row, so
            // the test ends here.
            QCOMPARE(log.lines(), QStringList{QStringLiteral("QCKAddressBook: the properties of record %1 cannot be read; it is left out").arg(id)});
            return;
        }
        QVERIFY(log.lines().isEmpty());
        const QString test = QStringLiteral("Test");
        const auto found = [&](const QVariant &wanted) {
            return book.recordsMatchingSearchElement(QCKPerson::searchElementForProperty(test, QString(), key, wanted,
                                                                                         QCKSearchComparison::Equal));
        };
        // Searched before the value is asked for, so the match is made on a form not yet read
        // whole; valueForProperty() then reads it.
        QCOMPARE(found(value), QList<QCKPersonPtr>{read});
        QVariant whole = read->valueForProperty(test);
        // For a list the comparison goes to the first entry, takes its dictionary and looks up the
        // key, such as "v" under "k". In the other rows the value is compared as it is.
        if (whole.metaType() == QMetaType::fromType<QCKMultiValue>())
            whole = whole.value<QCKMultiValue>().valueAtIndex(0).toMap().value(key);
        QCOMPARE(whole, value);
        QCOMPARE(read->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Bob"));
    }

    void unreadableDatabaseOffersAnEmptyBook()
    {
        // 21 characters 300 times over, so 6300 bytes that do not begin the way an SQLite file
        // does.
        QVERIFY(TestFiles::write(path(), QByteArray("not a database at all").repeated(300)));
        LogCapture log;
        QCKAddressBook book(path());
        // The problem is reported even though the book can be used, so a caller can tell this book
        // from one that was merely empty.
        QVERIFY(!book.openProblem().isEmpty());
        QVERIFY(book.people().isEmpty());
        // The wildcard stands for an ending that differs from time to time. Exactly one file of
        // this kind must lie beside the book.
        const QStringList aside = QDir(m_dir.path()).entryList({QFileInfo(path()).fileName() + QStringLiteral(".unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(book.addRecord(personNamed(QStringLiteral("New"), QString())));
        QVERIFY(book.save());
        // Opens without a problem, so the save has left a proper database under the old name.
        QCKAddressBook reopened(path());
        QCOMPARE(reopened.people().size(), 1);
        QVERIFY(reopened.openProblem().isEmpty());
    }

    // Another program holds the write lock: the changes the save could not write are kept in
    // the journal beside the book, the next open applies them, and its first save writes them
    // and drops the journal.
    void changesASaveCouldNotWriteOutliveTheProcess()
    {
        QString annId, bobId;
        {
            QCKAddressBook book(path());
            fill(book);
            const QCKPersonPtr ann = book.me();
            annId = ann->uniqueId();
            bobId = book.people().at(1)->uniqueId();
            // A connection of its own, which plays the other program.
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);
            // Takes the write lock at once instead of at the first write, so the book's save finds
            // it held.
            QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            // Three kinds of change have to reach the journal: a changed value, a removed person
            // and a "me" that was cleared.
            ann->setValueForProperty(QStringLiteral("Renamed"), kABLastNameProperty);
            QVERIFY(book.removeRecord(book.people().at(1)));
            QVERIFY(book.setMe(nullptr));
            LogCapture log;
            QVERIFY(!book.save());
            QVERIFY(book.unsavedChangesAreJournaled());
            QVERIFY(QFileInfo::exists(book.journalPath()));
            // Gives the lock back, so that the save of the next book can go through.
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            // A change made since is not in the journal yet.
            ann->setValueForProperty(QStringLiteral("Later"), kABNoteProperty);
            QVERIFY(!book.unsavedChangesAreJournaled());
        }
        {
            QCKAddressBook book(path());
            QVERIFY(book.openedWithJournaledChanges());
            // The database still has Bob and the old last name at this point, so these answers can
            // only come from the journal applied over it.
            QCOMPARE(uniqueIds(book.people()), QStringList{annId});
            QCOMPARE(person(book, annId)->valueForProperty(kABLastNameProperty).toString(), QStringLiteral("Renamed"));
            QVERIFY(!book.me());
            QVERIFY(book.save());
            QVERIFY(!QFileInfo::exists(book.journalPath()));
        }
        // With the journal gone, the same state has to come from the database alone.
        QCKAddressBook book(path());
        QVERIFY(!book.openedWithJournaledChanges());
        QCOMPARE(uniqueIds(book.people()), QStringList{annId});
        QCOMPARE(person(book, annId)->valueForProperty(kABLastNameProperty).toString(), QStringLiteral("Renamed"));
        QVERIFY(!book.me());
        QVERIFY(!book.recordForUniqueId(bobId));
    }

    void bookThatCannotBeOpenedRefusesToSave()
    {
        // A folder where the file should be: something exists at the path, but SQLite cannot open
        // it as a database.
        QVERIFY(QDir().mkpath(path()));
        LogCapture log;
        QCKAddressBook book(path());
        QVERIFY(!book.openProblem().isEmpty());
        // Records are still accepted in memory; it is the save that refuses.
        QVERIFY(book.addRecord(personNamed(QStringLiteral("Kept"), QString())));
        const Status saved = book.save();
        QVERIFY(!saved);
        // The message names the path, so whoever reads it knows which file could not be written.
        QVERIFY(saved.error().contains(path()));
        // Neither opening nor saving may move or replace what lies at the path.
        QVERIFY(QFileInfo(path()).isDir());
    }

    void enterpriseRolesLiveInTheGroup()
    {
        QString annId, groupId;
        {
            QCKAddressBook book(path());
            fill(book);
            QCKOrganizationGroup company;
            // The company works on the Friends group and no save of its own is called here, so the
            // role has to go into the file with the group when the book is saved.
            company.setGroupRef(book.groups().first());
            QVERIFY(company.setRoleLabelForMember(kQCKSalesRoleLabel, book.me()));
            QVERIFY(book.save());
            annId = book.me()->uniqueId();
            groupId = book.groups().first()->uniqueId();
        }
        QCKAddressBook book(path());
        QCKOrganizationGroup company;
        // A new object that has nothing but the reopened group to take the role from.
        company.setGroupRef(group(book, groupId));
        QCOMPARE(company.roleLabelForMember(person(book, annId)), kQCKSalesRoleLabel);
    }
};

// The include after this line brings in the code moc generates for the test class, needed because
// a class with Q_OBJECT is defined in this source file and not in a header.
CW_TEST_MAIN(TestQCKAddressBook)
#include "tst_QCKAddressBook.moc"
