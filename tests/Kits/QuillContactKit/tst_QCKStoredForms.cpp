/*
 * Compares address books as lists of text lines. describe() turns a whole book into lines, and the
 * wanted lines come either from a text file beside a stored book or from describe() on a book that
 * fill() has just made. The tests open a book, compare, change it, save it and open the file again
 * in a new object, so that the last comparison rests on what was written. The codec's tables of
 * numbered texts are state shared by all the tests: a test grows them before it opens a book, and
 * cleanup() puts them back after each run.
 */
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QTemporaryDir>
#include <QTimeZone>

// Stored forms over time: books written by each earlier form of the stored rows, and books read
// by a later build whose tables of numbered texts (property names, keys of addresses) have grown.
// Every record reads back as it was written, and again once written back in today's form.
//
// The books under data/books were written by the builds of each form from the values fill()
// gives, each with the text describe() gave of it as that build read it back:
//   names-written-out: names and dictionary keys written out, lists in their long form;
//   keys-numbered: the same, but lists of hex identifiers in their short form and the keys of
//     addresses numbered;
//   names-numbered: property names numbered as well.
namespace {

// QCK_TEST_DATA is joined to the folder name by the compiler, so it has to be a string literal
// itself.
QString fixture(const QString &name)
{
    return QStringLiteral(QCK_TEST_DATA "/books/") + name;
}

// Gives each value a text that also shows its type, so that a number that came back as a string is
// noticed: qint64(7) gives int:7 and the string 7 gives '7'. Maps and lists call it again for
// their parts, to any depth.
QString render(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        QString text = value.toString();
        // The backslash is replaced first; done later, it would double the backslashes that the
        // other two replacements put in. The line break must go because expected() splits its file
        // at line breaks: Ann's note has to stay on one line, with a backslash and an n in its
        // middle.
        text.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'")).replace(u'\n', QLatin1String("\\n"));
        return u'\'' + text + u'\'';
    }
    // Whole numbers are matched as 64-bit only. A plain int would end in the default branch and
    // show as ?int, so a change of width fails the comparison.
    case QMetaType::LongLong:
        return QStringLiteral("int:") + QString::number(value.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits tell any two doubles apart, so X-Ratio shows as
        // real:0.10000000000000001 and the loss of its last bit would be seen.
        return QStringLiteral("real:") + QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        // Milliseconds since the epoch do not depend on the time zone the date object carries, so
        // the text is the same on every machine.
        return QStringLiteral("date:") + QString::number(value.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QByteArray:
        return QStringLiteral("data:") + QString::fromLatin1(value.toByteArray().toHex());
    // QVariantMap is sorted by key, so the order of the members does not depend on how the map was
    // filled. An empty key is shown as a pair of quotes.
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QStringList members;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            members.append(render(it.key()) + QStringLiteral(": ") + render(it.value()));
        return u'{' + members.join(QLatin1String(", ")) + u'}';
    }
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(render(item));
        return u'[' + items.join(QLatin1String(", ")) + u']';
    }
    default:
        // A type without a case is shown by its name after a question mark, which differs from
        // every form above.
        return QStringLiteral("?") + QLatin1String(value.metaType().name());
    }
}

// A template because it is given the members of a group and its subgroups, which are lists of
// different pointer types. The identifiers keep the order of the list.
template <typename Records>
QStringList ids(const Records &records)
{
    QStringList list;
    for (const auto &record : records)
        list.append(record->uniqueId());
    return list;
}

// Every record of the book, its values in their plain form (list identifiers included), its
// members; then the user's own card.
QStringList describe(const QCKAddressBook &book)
{
    QStringList lines;
    // Takes the record by its base type, so the same lines serve persons and groups. The
    // properties come out sorted by name, whatever order they were set in.
    const auto properties = [&lines](const QCKRecord &record) {
        const QVariantMap plain = QCKRecordCodec::plainProperties(record);
        for (auto it = plain.cbegin(); it != plain.cend(); ++it)
            lines.append(QStringLiteral("  ") + render(it.key()) + QStringLiteral(" = ") + render(it.value()));
    };
    for (const QCKPersonPtr &person : book.people()) {
        lines.append(QStringLiteral("person ") + person->uniqueId());
        properties(*person);
    }
    for (const QCKGroupPtr &group : book.groups()) {
        // Smart groups come out of groups() beside the ordinary ones and are told apart by their
        // kind. They get a line of members too, but no line of subgroups.
        const bool smart = group->kind() == QCKRecord::Kind::SmartGroup;
        lines.append((smart ? QStringLiteral("smart group ") : QStringLiteral("group ")) + group->uniqueId());
        properties(*group);
        lines.append(QStringLiteral("  members: ") + ids(group->members()).join(QLatin1String(", ")));
        if (!smart)
            lines.append(QStringLiteral("  subgroups: ") + ids(group->subgroups()).join(QLatin1String(", ")));
    }
    // The line is there even when the book has no card for the user; it then ends after the blank,
    // so every description has the same closing line.
    lines.append(QStringLiteral("me ") + (book.me() ? book.me()->uniqueId() : QString()));
    return lines;
}

QStringList expected(const QString &name)
{
    // The line break that ends the file leaves one empty string after the split, which is taken
    // off below. An empty file gives an empty list in the same way, and the caller's check of the
    // count then fails.
    QStringList lines = QString::fromUtf8(TestFiles::read(fixture(name))).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A list of (identifier, label, value) entries; identifiers left empty are made by the list.
QVariant list(const QList<QStringList> &entries, int primary)
{
    // The first entry alone decides how the list is built: if its identifier is empty, the
    // identifiers of all entries are passed over. At least one entry is needed, and all of them
    // should be of the same kind.
    QCKMultiValue multi;
    if (entries.at(0).at(0).isEmpty()) {
        // An entry holds its label before its value, while addValue() takes the value first, hence
        // index 2 before index 1.
        for (const QStringList &entry : entries)
            multi.addValue(entry.at(2), entry.at(1));
    } else {
        // Identifiers chosen by the caller go in through the codec's plain form, the one that
        // carries an identifier for each entry.
        QVariantList plain;
        for (const QStringList &entry : entries)
            plain.append(QVariantMap{{QStringLiteral("identifier"), entry.at(0)}, {QStringLiteral("label"), entry.at(1)},
                                     {QStringLiteral("value"), entry.at(2)}});
        // The plain form names a primary entry as well; the first one stands in until the line
        // after this branch sets the wanted one. The result is used without a check, so the map
        // must have the shape that the codec takes for a list.
        multi = QCKRecordCodec::valueFromPlain(QVariantMap{{QStringLiteral("QCKMultiValueEntries"), plain},
                                                           {QStringLiteral("QCKMultiValuePrimary"), entries.at(0).at(0)}})
                    ->value<QCKMultiValue>();
    }
    // The primary entry is given by its place. For X-Tags the list is built with t1 as primary,
    // and index 1 then makes it t2.
    multi.setPrimaryIdentifier(multi.identifierAtIndex(primary));
    return QVariant::fromValue(multi);
}

// The entry's identifier is made by the list and so differs from run to run. Compare such a value
// only with a description of the same book.
QVariant oneValue(const QString &label, const QVariant &value)
{
    QCKMultiValue multi;
    multi.addValue(value, label);
    return QVariant::fromValue(multi);
}

// The zone is given outright, so that the stored moment does not move with the zone of the
// machine. The hour is noon unless given, as for birthdays; X-Met asks for 7 to have another time
// of day.
QDateTime utc(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

// Three persons, two groups, a smart group: every kind of value, custom property names (one
// beyond ASCII, one long), addresses with numbers, custom keys and an empty key, lists of every
// kind of identifier.
void fill(QCKAddressBook &book)
{
    // The check returns from this lambda only: a property that is refused marks the test as
    // failed, but fill() goes on with the next one.
    const auto set = [](const QCKRecordPtr &record, const QVariant &value, const QString &property) {
        QVERIFY2(record->setValueForProperty(value, property), qPrintable(property));
    };
    // Ann holds most of the value types: text with a line break, dates, data with a zero byte, a
    // real, a whole number, a map with an empty key and a list without entries.
    const QCKPersonPtr ann = QCKPerson::create();
    set(ann, QStringLiteral("Ann"), kABFirstNameProperty);
    set(ann, QStringLiteral("Lee"), kABLastNameProperty);
    set(ann, QStringLiteral("Acme"), kABOrganizationProperty);
    set(ann, QStringLiteral("Line one\nLine two"), kABNoteProperty);
    set(ann, utc(1975, 3, 14), kABBirthdayProperty);
    set(ann, QStringLiteral("Chemist"), kABJobTitleProperty);
    set(ann, QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"), kQCKImageDataProperty);
    set(ann, list({{QString(), kABWorkLabel, QStringLiteral("ann@acme.example")}, {QString(), kABHomeLabel, QStringLiteral("ann@home.example")}}, 1),
        kABEmailProperty);
    set(ann, list({{QStringLiteral("a1"), kABPhoneMobileLabel, QStringLiteral("+33 6 12 34 56 78")},
                   {QStringLiteral("b2"), QStringLiteral("lab bench"), QStringLiteral("+33 1 23 45 67 89")}},
                  0),
        kABPhoneProperty);
    // ZIP and country code are numbers here, while the second address has its ZIP as text: both
    // types must come back as they were. Floor is one of the keys that LaterKeys numbers.
    QCKMultiValue addresses;
    addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("1 Main St")},
                                   {kABAddressCityKey, QStringLiteral("Paris")},
                                   {kABAddressZIPKey, qint64(75001)},
                                   {kABAddressCountryCodeKey, qint64(33)},
                                   {kABAddressCountryKey, QStringLiteral("France")},
                                   {kQCKAddressExtensionKey, QStringLiteral("Bldg 4")},
                                   {QStringLiteral("Floor"), QStringLiteral("third")},
                                   {QString(), QStringLiteral("empty key")}},
                       kABWorkLabel);
    // The key Étage is also the name of one of Ann's own properties below, so the same text is
    // stored once as a key and once as a name.
    addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("2 Rue de l'Église")},
                                   {kABAddressZIPKey, QStringLiteral("75002")},
                                   {kQCKAddressPostalBoxKey, QStringLiteral("BP 12")},
                                   {QStringLiteral("Étage"), QStringLiteral("trois")}},
                       kABHomeLabel);
    set(ann, QVariant::fromValue(addresses), kABAddressProperty);
    set(ann, oneValue(kABAnniversaryLabel, utc(1995, 6, 17)), kABOtherDatesProperty);
    set(ann, oneValue(kABSpouseLabel, QStringLiteral("Bob Roe")), kABRelatedNamesProperty);
    set(ann, qint64(43), QStringLiteral("X-Shoe"));
    set(ann, 0.1, QStringLiteral("X-Ratio"));
    set(ann, utc(2001, 9, 8, 7), QStringLiteral("X-Met"));
    set(ann, QByteArray("\x00\x01\xff", 3), QStringLiteral("X-Blob"));
    set(ann, QVariantMap{{QString(), QStringLiteral("blank")}, {QStringLiteral("color"), QStringLiteral("blue")}, {QStringLiteral("n"), qint64(7)}},
        QStringLiteral("X-Prefs"));
    set(ann, list({{QStringLiteral("t1"), QStringLiteral("one"), QStringLiteral("red")}, {QStringLiteral("t2"), QStringLiteral("two"), QStringLiteral("green")}}, 1),
        QStringLiteral("X-Tags"));
    set(ann, QStringLiteral("deux"), QStringLiteral("Étage"));
    set(ann, QVariant::fromValue(QCKMultiValue()), QStringLiteral("X-Empty"));

    // Bob's two long lists differ in the case of their first identifier, abcdef in one and ABCDEF
    // in the other. Since describe() prints identifiers as they are, a short form that lost the
    // case would show. The custom name of 87 characters, X- and 85 letters, is the long one.
    const QCKPersonPtr bob = QCKPerson::create();
    set(bob, QStringLiteral("Bob"), kABFirstNameProperty);
    set(bob, QStringLiteral("Roe"), kABLastNameProperty);
    set(bob, QStringLiteral("Roe Inc"), kABOrganizationProperty);
    set(bob, kABShowAsCompany, kABPersonFlags);
    set(bob, QStringLiteral("long"), QStringLiteral("X-") + QString(85, u'L'));
    set(bob, oneValue(kABWorkLabel, QStringLiteral("bob@roe.example")), kABEmailProperty);
    set(bob, list({{QStringLiteral("0123456789abcdef"), kABWorkLabel, QStringLiteral("http://roe.example")},
                   {QStringLiteral("FEDCBA9876543210"), QStringLiteral("blog"), QStringLiteral("http://blog.roe.example")}},
                  1),
        kABURLsProperty);
    set(bob, list({{QStringLiteral("0123456789ABCDEF"), kABHomeLabel, QStringLiteral("bobroe")},
                   {QStringLiteral("FEDCBA9876543210"), kABWorkLabel, QStringLiteral("roe.work")}},
                  1),
        kABAIMInstantProperty);

    // Zoé has a single property, the smallest person in the book.
    const QCKPersonPtr zoe = QCKPerson::create();
    set(zoe, QStringLiteral("Zoé"), kABFirstNameProperty);

    const QCKGroupPtr friends = QCKGroup::create();
    set(friends, QStringLiteral("Friends"), kABGroupNameProperty);
    const QCKGroupPtr inner = QCKGroup::create();
    set(inner, QStringLiteral("Inner"), kABGroupNameProperty);
    set(inner, QStringLiteral("kept"), QStringLiteral("X-Group note"));
    const QCKSmartGroupPtr lees = QCKSmartGroup::create();
    set(lees, QStringLiteral("Lees"), kABGroupNameProperty);
    // The label and the key of the search are left empty, and the last name has to equal Lee: Ann
    // has that name, Bob does not.
    lees->setSearchElement(QCKPerson::searchElementForProperty(kABLastNameProperty, QString(), QString(), QStringLiteral("Lee"),
                                                               QCKSearchComparison::Equal));
    // Each pointer is turned into a QCKRecordPtr by hand because a braced list in a for loop needs
    // one type for all its elements.
    for (const QCKRecordPtr &record : {QCKRecordPtr(ann), QCKRecordPtr(bob), QCKRecordPtr(zoe), QCKRecordPtr(friends), QCKRecordPtr(inner),
                                       QCKRecordPtr(lees)})
        QVERIFY(book.addRecord(record));
    // Memberships, the subgroup and the user's card are set once all the records are in the book,
    // and the one save at the end writes them together.
    QVERIFY(friends->addMember(ann));
    QVERIFY(friends->addMember(bob));
    QVERIFY(inner->addMember(zoe));
    QVERIFY(friends->addSubgroup(inner));
    QVERIFY(book.setMe(ann));
    QVERIFY(book.save());
}

// Every record holding stored values is changed (one of them set again), so that the next save
// writes its row anew, in today's form.
void touchEveryRecord(QCKAddressBook &book)
{
    // Persons and groups are gathered as base pointers first, so that one loop serves both and the
    // book's own lists are not being walked while records change.
    QList<QCKRecordPtr> records;
    for (const QCKPersonPtr &person : book.people())
        records.append(person);
    for (const QCKGroupPtr &group : book.groups())
        records.append(group);
    for (const QCKRecordPtr &record : std::as_const(records)) {
        const QVariantMap plain = QCKRecordCodec::plainProperties(*record);
        for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
            // Column properties are passed over, because changing one would not show that the
            // stored values are written anew. One other property is enough for a record, hence the
            // break; a record that has none is left as it is.
            if (!QCKRecordCodec::isColumnProperty(it.key())) {
                // The value set is the one valueForProperty() gives, not the plain form from the
                // map, which shows a list as a map of its entries.
                QVERIFY(record->setValueForProperty(record->valueForProperty(it.key()), it.key()));
                break;
            }
        }
    }
}

// Texts a later build may number: some of them used here already as custom names and keys.
const QStringList LaterNames{QStringLiteral("X-Shoe"), QStringLiteral("X-Later")};
// Each table gets one text the books use already, X-Shoe as a property and Floor as a key in Ann's
// first address, and one that appears only once bookReadByALaterBuild() adds a person.
const QStringList LaterKeys{QStringLiteral("Floor"), QStringLiteral("Later")};

} // namespace

class TestQCKStoredForms : public QObject
{
    Q_OBJECT

private:
    // One folder serves all the tests of the object and goes away with it, so file names must keep
    // the books apart.
    QTemporaryDir m_dir;

    // The tests save into the books they open, so they work on a copy and the stored fixture stays
    // as it was. An empty result means the copy could not be written. The name comes from the
    // current data row, so call this only from a test that has rows.
    QString copyOf(const QString &name)
    {
        // For example, the row "keys-numbered, tables grown" gives
        // keys-numbered,-tables-grown.sqlite, apart from the copy of the row with today's tables.
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + QStringLiteral(".sqlite"));
        if (!TestFiles::write(path, TestFiles::read(fixture(name))))
            return QString();
        return path;
    }

private slots:
    // Qt Test calls this after every data row, also after one that failed and returned early, so
    // grown tables do not leak into the next test.
    void cleanup() { QCKRecordCodec::growNumberedTextsForTest({}, {}); }

    void earlierFormsReadWhole_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<bool>("grown");
        // Each form is read twice, with today's tables and with grown ones, which makes six rows.
        for (const char *name : {"names-written-out", "keys-numbered", "names-numbered"}) {
            QTest::addRow("%s", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s, tables grown", name) << QString::fromLatin1(name) << true;
        }
    }

    void earlierFormsReadWhole()
    {
        QFETCH(QString, book);
        QFETCH(bool, grown);
        const QStringList wanted = expected(book + QStringLiteral(".txt"));
        // Guards the fixture itself: a text file that is missing or cut short must not pass for a
        // smaller book.
        QCOMPARE(wanted.size(), 45);
        const QString path = copyOf(book + QStringLiteral(".sqlite"));
        QVERIFY(!path.isEmpty());
        // The tables grow before the book is opened, so that reading and writing back both use the
        // grown ones.
        if (grown)
            QCKRecordCodec::growNumberedTextsForTest(LaterNames, LaterKeys);
        // Starts before the first book is opened and lives past the second, so the check at the
        // end covers both readings and the save.
        LogCapture log;
        {
            // The block closes the first book before the second opens, so the second can take its
            // records from nowhere but the file.
            QCKAddressBook read(path);
            QCOMPARE(describe(read), wanted);
            touchEveryRecord(read);
            QVERIFY(read.save());
        }
        QCKAddressBook again(path);
        QCOMPARE(describe(again), wanted);
        QCOMPARE(log.lines(), QStringList());
    }

    void earlierFormsSearchedAndExported_data()
    {
        QTest::addColumn<QString>("book");
        for (const char *name : {"names-written-out", "keys-numbered", "names-numbered"})
            QTest::addRow("%s", name) << QString::fromLatin1(name);
    }

    // A person read from a row of an earlier form, none of its values decoded yet: its search text
    // and its vCard hold its addresses.
    void earlierFormsSearchedAndExported()
    {
        QFETCH(QString, book);
        const QString path = copyOf(book + QStringLiteral(".sqlite"));
        QVERIFY(!path.isEmpty());
        QCKAddressBook read(path);
        QCKPersonPtr ann;
        // Only the last name is asked for before the two texts are made; no line here asks for an
        // address first.
        for (const QCKPersonPtr &person : read.people()) {
            if (person->valueForProperty(kABLastNameProperty).toString() == QStringLiteral("Lee"))
                ann = person;
        }
        QVERIFY(ann);
        const QString flat = ann->flatStringRepresentation();
        const QString card = ann->vCardRepresentationAsString();
        for (const QString &part : {QStringLiteral("1 Main St"), QStringLiteral("Paris"), QStringLiteral("2 Rue de l'Église")}) {
            QVERIFY2(flat.contains(part), qPrintable(flat));
            QVERIFY2(card.contains(part), qPrintable(card));
        }
    }

    // Written with today's tables, read by a build whose tables have grown: a custom name or key
    // that the later build numbers reads as itself, and so does every other.
    void bookReadByALaterBuild()
    {
        const QString path = m_dir.filePath(QStringLiteral("later.sqlite"));
        QStringList written;
        {
            QCKAddressBook book(path);
            fill(book);
            // Taken from the book in memory, so the comparison further down sets what was read
            // from the file against what was put in.
            written = describe(book);
        }
        QCKRecordCodec::growNumberedTextsForTest(LaterNames, LaterKeys);
        LogCapture log;
        // Kept outside the blocks because three book objects, one after the other, look for this
        // person.
        QString laterId;
        {
            QCKAddressBook later(path);
            QCOMPARE(describe(later), written);
            // A person holding what only the later build numbers.
            const QCKPersonPtr person = QCKPerson::create();
            // Uses the text that only the grown tables number, once as a property name and, in the
            // address below, once as a key.
            QVERIFY(person->setValueForProperty(QStringLiteral("soon"), QStringLiteral("X-Later")));
            QVERIFY(person->setValueForProperty(oneValue(kABHomeLabel, QVariantMap{{QStringLiteral("Later"), QStringLiteral("on")}}),
                                                kABAddressProperty));
            laterId = person->uniqueId();
            QVERIFY(later.addRecord(person));
            QVERIFY(later.save());
        }
        {
            QCKAddressBook again(path);
            const QCKPersonPtr person = std::dynamic_pointer_cast<QCKPerson>(again.recordForUniqueId(laterId));
            QVERIFY(person);
            QCOMPARE(person->valueForProperty(QStringLiteral("X-Later")).toString(), QStringLiteral("soon"));
            const QCKMultiValue address = person->valueForProperty(kABAddressProperty).value<QCKMultiValue>();
            // The map stands in parentheses because the preprocessor would otherwise split the
            // macro's arguments at the commas inside its braces.
            QCOMPARE(address.valueAtIndex(0).toMap(), (QVariantMap{{QStringLiteral("Later"), QStringLiteral("on")}}));
            // With the added person gone from memory, the rest can be compared with the first
            // description. The file still holds the person, which the last part of the test
            // depends on.
            QVERIFY(again.removeRecord(person)); // not saved
            QCOMPARE(describe(again), written);
        }
        QCOMPARE(log.lines(), QStringList());

        // Back to today's tables: the texts it does not know are never taken for others.
        QCKRecordCodec::growNumberedTextsForTest({}, {});
        // The file now holds a row with numbers that these tables do not have. That record is left
        // out as a whole and reported, while the others still read as they were written.
        QCKAddressBook earlier(path);
        QVERIFY(!earlier.recordForUniqueId(laterId));
        QCOMPARE(describe(earlier), written);
        // The capture has been running since before the later build opened the book and was empty
        // a moment ago, so this one message is all that the last reading logged.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("QCKAddressBook: the properties of record %1 cannot be read; it is left out").arg(laterId)});
    }
};

// The class with Q_OBJECT stands in this source file, so its moc output has to be included here,
// after the class.
CW_TEST_MAIN(TestQCKStoredForms)
#include "tst_QCKStoredForms.moc"
