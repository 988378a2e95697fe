/*
 * Checks persons, groups, smart groups and organization groups, the multi-values they hold, and
 * the codec that turns values into plain ones. `init` opens an address book for each test function
 * and `cleanup` closes it. Most checks make records free of any book, add them, and then look at
 * what the book, the groups and the persons say of each other. Many calls report a refusal by
 * returning false, so the checks look at the return value as well as at the state left behind.
 */
#include "ContactFixtures.h"
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "LogCapture.h"
#include "TestMain.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <memory>

// Records, multi-values, groups and enterprise groups in memory.
class TestQCKRecords : public QObject
{
    Q_OBJECT

private:
    // One folder for all test functions. It is declared before the book, so it is destroyed after
    // it and the files are deleted only once the book is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<QCKAddressBook> m_book;

    QCKAddressBook *book() { return m_book.get(); }

private slots:
    // The file is named after the running function, so no book opens the data of another function.
    // The rows of a table would share one name, so a table that used the book would need a
    // different name for each row.
    void init() { m_book = std::make_unique<QCKAddressBook>(m_dir.filePath(QStringLiteral("%1.sqlite").arg(QTest::currentTestFunction()))); }
    void cleanup() { m_book.reset(); }

    // An id is a random part followed by the kind of record. The kind matters for lookups, where
    // only persons may be asked for without it.
    void uniqueIdsNameTheirKind()
    {
        const QCKPersonPtr person = QCKPerson::create();
        const QCKGroupPtr group = QCKGroup::create();
        const QCKSmartGroupPtr smart = QCKSmartGroup::create();
        QVERIFY(person->uniqueId().endsWith(QLatin1String(":ABPerson")));
        QVERIFY(group->uniqueId().endsWith(QLatin1String(":ABGroup")));
        // A smart group has the suffix of a plain group, so the id alone doesn't tell the two
        // apart.
        QVERIFY(smart->uniqueId().endsWith(QLatin1String(":ABGroup")));
        QVERIFY(person->uniqueId() != QCKPerson::create()->uniqueId());
        QCOMPARE(person->valueForProperty(kABUIDProperty).toString(), person->uniqueId());
        // The id can be read like any other property but not written, since lookups rely on it
        // staying the same.
        QVERIFY(!person->setValueForProperty(QStringLiteral("other"), kABUIDProperty));

        QVERIFY(book()->addRecord(person));
        QVERIFY(book()->addRecord(group));
        // Cuts off the suffix, which leaves the UUID alone.
        const QString bare = person->uniqueId().chopped(int(qstrlen(":ABPerson")));
        // A random UUID, in upper case.
        const QUuid uuid = QUuid::fromString(bare);
        QVERIFY(!uuid.isNull());
        QCOMPARE(uuid.version(), QUuid::Random);
        QCOMPARE(uuid.variant(), QUuid::DCE);
        // Writing the parsed UUID out again gives the same text only if it had no braces and no
        // lower-case letters.
        QCOMPARE(bare, uuid.toString(QUuid::WithoutBraces).toUpper());
        // A bare id is taken to mean a person. The group's bare id further down finds nothing,
        // although the group is in the book.
        QCOMPARE(book()->recordForUniqueId(bare), QCKRecordPtr(person));
        QCOMPARE(book()->recordForUniqueId(person->uniqueId()), QCKRecordPtr(person));
        QCOMPARE(book()->recordForUniqueId(group->uniqueId()), QCKRecordPtr(group));
        QVERIFY(!book()->recordForUniqueId(group->uniqueId().chopped(int(qstrlen(":ABGroup")))));
        QVERIFY(!book()->recordForUniqueId(QStringLiteral("nobody:ABPerson")));
        QVERIFY(!book()->recordForUniqueId(QString()));
    }

    void addAndRemoveRecords()
    {
        const QCKPersonPtr person = personNamed(QStringLiteral("Ann"), QStringLiteral("Lee"));
        QVERIFY(!person->addressBook());
        QVERIFY(book()->addRecord(person));
        QCOMPARE(person->addressBook(), book());
        // A record belongs to one book at most. Adding it again is refused, both here and by the
        // second book below, and so is adding null.
        QVERIFY(!book()->addRecord(person));
        QVERIFY(!book()->addRecord(nullptr));
        QCKAddressBook other(m_dir.filePath(QStringLiteral("other.sqlite")));
        QVERIFY(!other.addRecord(person));
        QCOMPARE(book()->people(), QList<QCKPersonPtr>{person});

        // Makes the person a member and the "me" card first, so that the removal below has both
        // references to clear.
        const QCKGroupPtr group = QCKGroup::create();
        QVERIFY(book()->addRecord(group));
        QVERIFY(group->addMember(person));
        QVERIFY(book()->setMe(person));
        QCOMPARE(book()->me(), person);
        // The "me" card must be in the book already; a person just created is refused.
        QVERIFY(!book()->setMe(QCKPerson::create()));

        // Removal frees the person from the book, empties the group and clears "me", while the
        // group itself stays. A second removal has nothing to do and returns false.
        QVERIFY(book()->removeRecord(person));
        QVERIFY(!book()->removeRecord(person));
        QVERIFY(!person->addressBook());
        QVERIFY(book()->people().isEmpty());
        QVERIFY(group->members().isEmpty());
        QVERIFY(!book()->me());
        QCOMPARE(book()->groups(), QList<QCKGroupPtr>{group});
    }

    void valuesAreTyped_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored"); // invalid: refused

        // Noon in Paris on that day is 11:00 in UTC.
        const QDateTime paris(QDate(1970, 5, 12), QTime(12, 0), QTimeZone("Europe/Paris"));
        QTest::newRow("text") << kABFirstNameProperty << QVariant(QStringLiteral("Ann")) << QVariant(QStringLiteral("Ann"));
        // Values are not converted between kinds: a number is no name, and the text "1" two rows
        // down is no flag.
        QTest::newRow("number as a name") << kABFirstNameProperty << QVariant(5) << QVariant();
        // An int is widened on the way in, so readers of integer properties always meet a qint64.
        QTest::newRow("flags from int") << kABPersonFlags << QVariant(1) << QVariant(qint64(1));
        QTest::newRow("flags from text") << kABPersonFlags << QVariant(QStringLiteral("1")) << QVariant();
        QTest::newRow("date kept in UTC") << kABBirthdayProperty << QVariant(paris) << QVariant(paris.toUTC());
        // A plain date is refused for a date property, which takes a date with a time.
        QTest::newRow("date without time") << kABBirthdayProperty << QVariant(QDate(1970, 5, 12)) << QVariant();
        const QVariant emails = multiValue({{kABWorkLabel, QStringLiteral("a@b.c")}});
        QTest::newRow("e-mails") << kABEmailProperty << emails << emails;
        QTest::newRow("e-mail as text") << kABEmailProperty << QVariant(QStringLiteral("a@b.c")) << QVariant();
        // One entry of the wrong type is enough to refuse the whole list; nothing of it is stored.
        QTest::newRow("number among e-mails") << kABEmailProperty << multiValue({{kABWorkLabel, 5}}) << QVariant();
        // An address entry has to be a map of its parts, so a text is refused even inside a
        // multi-value.
        QTest::newRow("address as text") << kABAddressProperty << multiValue({{kABHomeLabel, QStringLiteral("Paris")}}) << QVariant();
        // A property the program doesn't know has no fixed type, but still takes only simple kinds
        // of value: a real number is kept and a list is refused.
        QTest::newRow("unknown property, real") << QStringLiteral("Custom") << QVariant(2.5) << QVariant(2.5);
        // A bool has no type of its own in the store and reads back as the integer 1.
        QTest::newRow("unknown property, flag") << QStringLiteral("Custom") << QVariant(true) << QVariant(qint64(1));
        QTest::newRow("unknown property, list") << QStringLiteral("Custom") << QVariant(QVariantList{1, 2}) << QVariant();
        QTest::newRow("empty name") << QString() << QVariant(QStringLiteral("x")) << QVariant();
    }

    // An invalid `stored` stands for a refusal: the setter returns false and the property stays
    // unset, so reading it gives the same invalid value.
    void valuesAreTyped()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        const QCKPersonPtr person = QCKPerson::create();
        QCOMPARE(person->setValueForProperty(value, property), stored.isValid());
        QCOMPARE(person->valueForProperty(property), stored);
        QCOMPARE(person->objectForKey(property), stored);
        if (stored.isValid()) {
            QVERIFY(person->removeValueForProperty(property));
            QVERIFY(!person->valueForProperty(property).isValid());
        }
        // Runs for accepted and refused rows alike. By now the property is unset either way, and
        // removing an absent one returns false.
        QVERIFY(!person->removeValueForProperty(property));
    }

    // Walks one list through its edits. Identifiers, not positions, are what name an entry over
    // time, so the checks look up the index anew before each edit.
    void multiValueEntries()
    {
        // An empty list answers each question with an empty identifier or an invalid value, so
        // callers needn't check the count first.
        QCKMultiValue empty;
        QVERIFY(empty.primaryIdentifier().isEmpty());
        QVERIFY(!empty.primaryValue().isValid());
        QVERIFY(!empty.valueAtIndex(0).isValid());

        QCKMultiValue phones;
        const QString work = phones.addValue(QStringLiteral("01"), kABPhoneWorkLabel);
        const QString mobile = phones.addValue(QStringLiteral("06"), kABPhoneMobileLabel);
        // An index below zero counts as 0, so "00" goes to the front.
        const QString first = phones.insertValue(QStringLiteral("00"), kABPhoneMainLabel, -5);
        QVERIFY(!work.isEmpty() && work != mobile && work != first);
        QCOMPARE(phones.count(), 3);
        QCOMPARE(phones.identifierAtIndex(0), first);
        // No primary entry has been chosen yet, so the first one counts as primary. After the
        // insertion that is "00" and no longer "01".
        QCOMPARE(phones.primaryIdentifier(), first);
        QCOMPARE(phones.primaryValue(), QVariant(QStringLiteral("00")));
        QCOMPARE(phones.valueForLabel(kABPhoneMobileLabel), QVariant(QStringLiteral("06")));
        QVERIFY(!phones.valueForLabel(kABPhonePagerLabel).isValid());

        QVERIFY(phones.setPrimaryIdentifier(mobile));
        // An unknown identifier is refused and leaves the earlier choice in place, as the next
        // line shows.
        QVERIFY(!phones.setPrimaryIdentifier(QStringLiteral("nope")));
        QCOMPARE(phones.primaryValue(), QVariant(QStringLiteral("06")));
        // Edits keep identifiers; a copy is independent.
        QCKMultiValue copy = phones;
        // The entry is found through its identifier and edited in place, so it keeps both its
        // identifier and its place at index 2.
        QVERIFY(copy.replaceValueAtIndex(copy.indexForIdentifier(mobile), QStringLiteral("07")));
        QVERIFY(copy.replaceLabelAtIndex(copy.indexForIdentifier(mobile), kABPhonePagerLabel));
        QCOMPARE(copy.identifierAtIndex(2), mobile);
        // The copy now holds "07", yet the original still says "06".
        QCOMPARE(phones.primaryValue(), QVariant(QStringLiteral("06")));
        QVERIFY(copy != phones);
        // Removing the primary entry makes the first one primary.
        QVERIFY(copy.removeValueAndLabelAtIndex(copy.indexForIdentifier(mobile)));
        // The primary entry was the one removed, so the choice falls back to the first entry left
        // and doesn't point at an entry that is gone.
        QCOMPARE(copy.primaryIdentifier(), first);
        // Two entries are left, so 7 is past the end; it is refused, as is -1 below, and the list
        // is left as it was. Unlike inserting, removing and replacing don't clamp the index.
        QVERIFY(!copy.removeValueAndLabelAtIndex(7));
        QVERIFY(!copy.replaceValueAtIndex(-1, QStringLiteral("x")));
        QCOMPARE(copy.indexForIdentifier(mobile), -1);
        // The identifier of a removed entry is not given out again, so an old reference can't come
        // to mean a new entry.
        QVERIFY(copy.addValue(QStringLiteral("08"), kABPhoneHomeLabel) != mobile);

        const QCKPersonPtr person = QCKPerson::create();
        QVERIFY(person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty));
        QCOMPARE(person->valueForProperty(kABPhoneProperty).value<QCKMultiValue>(), phones);
    }

    void modificationDateFollowsChanges()
    {
        const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc());
        // Has to exist before the records are created, because their first modification date is
        // read from the clock.
        FakeClock clock(start);
        const QCKPersonPtr person = QCKPerson::create();
        const QCKGroupPtr group = QCKGroup::create();
        QCOMPARE(person->modificationDate(), start);
        // The clock is advanced in milliseconds: 60000 is the one minute that `addSecs(60)`
        // expects.
        clock.advance(60000);
        person->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
        QCOMPARE(person->modificationDate(), start.addSecs(60));
        clock.advance(60000);
        // Membership is a change of the group. Its date moves to 120 seconds, while the person's
        // stays at 60.
        group->addMember(person);
        QCOMPARE(group->modificationDate(), start.addSecs(120));
        QCOMPARE(person->modificationDate(), start.addSecs(60));
    }

    void groupsKeepMembersInOrder()
    {
        const QCKPersonPtr ann = personNamed(QStringLiteral("Ann"), QString());
        const QCKPersonPtr bob = personNamed(QStringLiteral("Bob"), QString());
        const QCKGroupPtr group = QCKGroup::create();
        // The casts give the list a single element type, since persons and groups are held by
        // different pointer types.
        for (const QCKRecordPtr &record : {QCKRecordPtr(ann), QCKRecordPtr(bob), QCKRecordPtr(group)})
            QVERIFY(book()->addRecord(record));
        // Bob goes in first, against the alphabet and against the order in the book, so the
        // expected list can only come from the order of adding.
        QVERIFY(group->addMember(bob));
        QVERIFY(group->addMember(ann));
        // A member is held once: adding it again returns false and doesn't move it. Null is
        // refused too.
        QVERIFY(!group->addMember(ann));
        QVERIFY(!group->addMember(nullptr));
        QCOMPARE(group->members(), (QList<QCKPersonPtr>{bob, ann}));
        QCOMPARE(ann->parentGroups(), QList<QCKGroupPtr>{group});
        // The link can be read from the person's side as well, as groups or as their unique ids.
        QCOMPARE(ann->parentGroupUids(), QStringList{group->uniqueId()});
        QVERIFY(group->removeMember(bob));
        QVERIFY(!group->removeMember(bob));
        QCOMPARE(group->members(), QList<QCKPersonPtr>{ann});
        QVERIFY(bob->parentGroups().isEmpty());
        QVERIFY(group->removeAllMembers());
        // Each removal returns true only if something was removed, so the second call on an empty
        // group gives false.
        QVERIFY(!group->removeAllMembers());
        QVERIFY(group->members().isEmpty());
    }

    // Subgroups may share children but may not form a ring, since a walk down such groups would
    // never end. The check builds a over b over c, tries each way back up, and then adds d as a
    // second path from a to c.
    void subgroupsRefuseCycles()
    {
        QCKGroupPtr a = QCKGroup::create(), b = QCKGroup::create(), c = QCKGroup::create(), d = QCKGroup::create();
        for (const QCKGroupPtr &group : {a, b, c, d})
            QVERIFY(book()->addRecord(group));
        QVERIFY(a->addSubgroup(b));
        QVERIFY(b->addSubgroup(c));
        // The next five are refused: b is already a child of a, a can't hold itself, b can't hold
        // its parent a, c can't hold a, which is two levels up, and c can't hold its parent b.
        QVERIFY(!a->addSubgroup(b));
        QVERIFY(!a->addSubgroup(a));
        QVERIFY(!b->addSubgroup(a));
        QVERIFY(!c->addSubgroup(a));
        QVERIFY(!c->addSubgroup(b));
        // Several parents are fine.
        QVERIFY(d->addSubgroup(c));
        // Now c is reached from a by two paths, through b and through d. That is allowed, because
        // both paths lead downwards.
        QVERIFY(a->addSubgroup(d));
        QCOMPARE(c->parentGroups(), (QList<QCKGroupPtr>{b, d}));
        QCOMPARE(a->subgroups(), (QList<QCKGroupPtr>{b, d}));
        QVERIFY(a->parentGroups().isEmpty());
        QVERIFY(!c->addSubgroup(d));
        // A smart group is never a subgroup.
        const QCKSmartGroupPtr smart = QCKSmartGroup::create();
        QVERIFY(book()->addRecord(smart));
        // Neither way round is allowed: a smart group can't be put into a group, and it can't hold
        // subgroups either.
        QVERIFY(!a->addSubgroup(smart));
        QVERIFY(!smart->addSubgroup(a));

        QVERIFY(a->removeSubgroup(b));
        QVERIFY(!a->removeSubgroup(b));
        QVERIFY(c->addSubgroup(a) == false); // still a child of d, which a holds
        // Taking d out of the book cuts both of its links, the one from a and the one to c. That
        // was the last path from a to c.
        QVERIFY(book()->removeRecord(d));
        QVERIFY(a->subgroups().isEmpty());
        // The very call that was refused above succeeds now, so the check for rings looks at the
        // links as they are and not at a record of past ones.
        QVERIFY(c->addSubgroup(a));
    }

    void smartGroupMembershipFollowsEdits()
    {
        const QCKPersonPtr john = personNamed(QStringLiteral("John"), QStringLiteral("Smith"));
        const QCKPersonPtr jane = personNamed(QStringLiteral("Jane"), QStringLiteral("Doe"));
        const QCKSmartGroupPtr smiths = QCKSmartGroup::create();
        smiths->setValueForProperty(QStringLiteral("Smiths"), kABGroupNameProperty);
        // Outside a book a smart group has no persons to choose from, so it is empty.
        QVERIFY(smiths->members().isEmpty());
        for (const QCKRecordPtr &record : {QCKRecordPtr(john), QCKRecordPtr(jane), QCKRecordPtr(smiths)})
            QVERIFY(book()->addRecord(record));
        QVERIFY(smiths->members().isEmpty()); // no search element yet
        // Matches the start of the last name without regard to case, so "Smith", "Smithson" and
        // "SMITH" all belong to the group and "Doe" doesn't.
        smiths->setSearchElement(QCKPerson::searchElementForProperty(kABLastNameProperty, QString(), QString(), QStringLiteral("smith"),
                                                                     QCKSearchComparison::PrefixMatchCaseInsensitive));
        QCOMPARE(smiths->members(), QList<QCKPersonPtr>{john});
        QCOMPARE(john->parentGroups(), QList<QCKGroupPtr>{smiths});

        // Nothing is told to the group: the next call finds Jane because members follow the
        // persons' current values.
        jane->setValueForProperty(QStringLiteral("Smithson"), kABLastNameProperty);
        QCOMPARE(smiths->members(), (QList<QCKPersonPtr>{john, jane}));
        // An absent last name matches no prefix, so John drops out though he is still in the book.
        john->removeValueForProperty(kABLastNameProperty);
        QCOMPARE(smiths->members(), QList<QCKPersonPtr>{jane});
        const QCKPersonPtr late = personNamed(QString(), QStringLiteral("SMITH"));
        QVERIFY(book()->addRecord(late));
        QCOMPARE(smiths->members(), (QList<QCKPersonPtr>{jane, late}));
        QVERIFY(book()->removeRecord(jane));
        QCOMPARE(smiths->members(), QList<QCKPersonPtr>{late});

        // Membership follows from the search alone, so adding John, who doesn't match, and
        // removing the one who does are both refused.
        QVERIFY(!smiths->addMember(john));
        QVERIFY(!smiths->removeMember(late));
        QVERIFY(smiths->subgroups().isEmpty());
        // The book lists smart groups together with the plain ones.
        QCOMPARE(book()->groups(), QList<QCKGroupPtr>{smiths});
    }

    // A copy takes over the values but neither the id nor the book, so it can be added next to the
    // original without a clash.
    void copiedPersonIsNew()
    {
        const QCKPersonPtr original = personNamed(QStringLiteral("Ann"), QStringLiteral("Lee"));
        original->setValueForProperty(multiValue({{kABHomeLabel, QStringLiteral("ann@lee.org")}}), kABEmailProperty);
        QVERIFY(book()->addRecord(original));
        const QCKPersonPtr copy = QCKPerson::createWithQCKPerson(*original);
        QVERIFY(copy->uniqueId() != original->uniqueId());
        QVERIFY(!copy->addressBook());
        QCOMPARE(copy->valueForProperty(kABEmailProperty), original->valueForProperty(kABEmailProperty));
        // Changing the copy must not reach the original, even if the two were to share data until
        // one is changed.
        copy->setValueForProperty(QStringLiteral("Bea"), kABFirstNameProperty);
        QCOMPARE(original->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
    }

    void flatTextHoldsEveryText()
    {
        const QCKPersonPtr person = personNamed(QStringLiteral("John"), QStringLiteral("Smith"));
        person->setValueForProperty(multiValue({{kABWorkLabel, QStringLiteral("john@acme.com")}}), kABEmailProperty);
        person->setValueForProperty(multiValue({{kABWorkLabel, QVariantMap{{kABAddressCityKey, QStringLiteral("Paris")}}}}), kABAddressProperty);
        // Flags are a number and must not get into the search text; otherwise a search for "1"
        // would find this person.
        person->setValueForProperty(1, kABPersonFlags);
        const QString flat = person->flatStringRepresentation();
        for (const char *part : {"John", "Smith", "john@acme.com", "Paris"})
            QVERIFY2(flat.contains(QLatin1String(part)), qPrintable(flat));
        QVERIFY(!flat.contains(QLatin1String("Work")));
        // None of the texts set above has a 1 in it, so a hit could come only from a value that is
        // not text.
        QVERIFY(!flat.contains(u'1'));
        person->setValueForProperty(QStringLiteral("Smythe"), kABLastNameProperty);
        QVERIFY(person->flatStringRepresentation().contains(QLatin1String("Smythe")));
        // "Smythe" doesn't contain "Smith", so a search text kept from before the change would be
        // noticed here.
        QVERIFY(!person->flatStringRepresentation().contains(QLatin1String("Smith")));
    }

    void flatTextFollowsEveryChange()
    {
        // Each way a person changes makes its kept search text again; a copy keeps its own.
        const QCKPersonPtr person = personNamed(QStringLiteral("Ann"), QStringLiteral("Lee"));
        // Reading the text before each change matters: only then is there a kept one that could go
        // stale.
        QCOMPARE(person->flatStringRepresentation(), QStringLiteral("Ann Lee"));
        QVERIFY(person->setValueForProperty(QStringLiteral("Acme"), kABOrganizationProperty));
        QCOMPARE(person->flatStringRepresentation(), QStringLiteral("Ann Lee Acme"));
        QVERIFY(person->removeValueForProperty(kABFirstNameProperty));
        QCOMPARE(person->flatStringRepresentation(), QStringLiteral("Lee Acme"));
        const QCKPersonPtr other = personNamed(QStringLiteral("Bob"), QStringLiteral("Roe"));
        QCOMPARE(other->flatStringRepresentation(), QStringLiteral("Bob Roe"));
        // Replaces the values as a whole rather than one property at a time, which must drop the
        // kept text too.
        person->replaceWithQCKPerson(*other);
        QCOMPARE(person->flatStringRepresentation(), QStringLiteral("Bob Roe"));
        const QCKPersonPtr copy = QCKPerson::createWithQCKPerson(*person);
        QVERIFY(copy->setValueForProperty(QStringLiteral("Cy"), kABFirstNameProperty));
        QCOMPARE(copy->flatStringRepresentation(), QStringLiteral("Cy Roe"));
        QCOMPARE(person->flatStringRepresentation(), QStringLiteral("Bob Roe"));
        QString appended;
        // Appends the search text to the given string and returns the person's change stamp, which
        // a caller can compare later to see whether the text still holds.
        QCOMPARE(person->appendFlatStringRepresentation(&appended), person->changeStamp());
        QCOMPARE(appended, QStringLiteral("Bob Roe"));
    }

    void propertyNamesOfEveryKindNameTheirValues()
    {
        // The program's names, names given once by a file (more than are kept for good) and names
        // too long to keep: each reads back its own value, in name order, also from a copy that
        // outlives the person it was copied from.
        QStringList names{kABFirstNameProperty, kABNoteProperty, QString(80, u'x'), QString(80, u'x') + u'y'};
        for (int i = 0; i < 4200; ++i)
            names.append(QStringLiteral("X-Custom-%1").arg(i));
        QCKPersonPtr person = QCKPerson::create();
        // Each value is its own name with "=" added, so a value that ended up under a wrong name
        // is noticed.
        for (const QString &name : std::as_const(names))
            QVERIFY(person->setValueForProperty(QString(name + u'='), name));
        const QCKPersonPtr copy = QCKPerson::createWithQCKPerson(*person);
        // The first person goes away before anything is read, so the copy can't lean on names that
        // the person owned.
        person.reset();
        // Removes every second name, which leaves 2102 of the 4204. The gaps make sure that
        // removing one name doesn't disturb its neighbours.
        for (qsizetype i = 0; i < names.size(); i += 2)
            QVERIFY(copy->removeValueForProperty(names.at(i)));
        QStringList left;
        for (qsizetype i = 1; i < names.size(); i += 2) {
            QCOMPARE(copy->valueForProperty(names.at(i)).toString(), names.at(i) + u'=');
            left.append(names.at(i));
        }
        // Index 2 is the name of 80 characters and was removed, while the one at index 3, longer
        // by a single "y", is still there.
        QVERIFY(!copy->valueForProperty(names.at(2)).isValid());
        std::sort(left.begin(), left.end());
        // Comparing the whole list of keys also shows that no removed name is left and no other
        // has come in. The names are sorted first, because the keys of a map come out in order.
        QCOMPARE(QCKRecordCodec::plainProperties(*copy).keys(), left);

        // A name made twice is the same name, kept or not; order is the texts' order.
        const QString longName(80, u'z');
        // The two texts are built separately, so they are equal only if the characters are
        // compared and not the place in memory.
        QVERIFY(QCKPropertyName(longName) == QCKPropertyName(QString(80, u'z')));
        // Equal names must not be less than each other, or a sorted container would hold the same
        // name twice.
        QVERIFY(!(QCKPropertyName(longName) < QCKPropertyName(QString(80, u'z'))));
        QVERIFY(QCKPropertyName(kABFirstNameProperty) == kABFirstNameProperty);
        QVERIFY(QCKPropertyName(QStringLiteral("A")) < QCKPropertyName(longName));
        // A name can be compared with a plain QString on either side, and the result is the same
        // as between two names.
        QVERIFY(QCKPropertyName(QStringLiteral("A")) < longName && longName < QCKPropertyName(longName + u'z'));
        QCOMPARE(QCKPropertyName().toString(), QString());
    }

    void organizationGroupKeepsCardAndRoles()
    {
        const QCKPersonPtr ann = personNamed(QStringLiteral("Ann"), QString());
        const QCKPersonPtr bob = personNamed(QStringLiteral("Bob"), QString());
        const QCKGroupPtr group = QCKGroup::create();
        for (const QCKRecordPtr &record : {QCKRecordPtr(ann), QCKRecordPtr(bob), QCKRecordPtr(group)})
            QVERIFY(book()->addRecord(record));

        // Without a group behind it there is no id and nowhere to keep a role, so setting one is
        // refused until `setGroupRef` is called.
        QCKOrganizationGroup company;
        QVERIFY(company.uniqueId().isEmpty());
        QVERIFY(!company.setRoleLabelForMember(kQCKSalesRoleLabel, ann));
        company.setGroupRef(group);
        QCOMPARE(company.uniqueId(), group->uniqueId());
        QVERIFY(company.setRoleLabelForMember(kQCKSalesRoleLabel, ann));
        QVERIFY(company.setRoleLabelForMember(kQCKITRoleLabel, bob));
        // Ann's second role replaces her first one; a member has one role at a time.
        QVERIFY(company.setRoleLabelForMember(kQCKExecutiveRoleLabel, ann));
        QCOMPARE(company.roleLabelForMember(ann), kQCKExecutiveRoleLabel);
        QCOMPARE(company.roleLabelForMember(bob), kQCKITRoleLabel);
        // An empty label takes the role away.
        QVERIFY(company.setRoleLabelForMember(QString(), bob));
        QVERIFY(company.roleLabelForMember(bob).isEmpty());
        // Roles are kept in the group's related names, one entry for each member with a role.
        // Three were set, but one replaced Ann's earlier role and Bob's was removed, which leaves
        // 1.
        QCOMPARE(group->valueForProperty(kABRelatedNamesProperty).value<QCKMultiValue>().count(), 1);

        const QCKPersonPtr card = company.orgContact();
        // The card is a person of its own outside the book, so it doesn't turn up among the book's
        // people.
        QVERIFY(card && !card->addressBook());
        card->setValueForProperty(QStringLiteral("Acme"), kABOrganizationProperty);
        card->setValueForProperty(QStringLiteral("R&D"), kQCKDivisionProperty);
        card->setValueForProperty(multiValue({{kABWorkLabel, QStringLiteral("01")}, {kQCKPhoneMainWorkLabel, QStringLiteral("02")}}),
                                  kABPhoneProperty);
        // The length is given because the data holds a zero byte, at which a plain C string would
        // end: 1 + 3 + 1 + 4 makes 9.
        company.setImageData(QByteArray("\x89PNG\0data", 9));

        const QVariantMap plain = company.orgContactAsDictionary();
        // The dictionary must hold plain values only, so that code that doesn't know QCKMultiValue
        // can store it.
        for (const QVariant &value : plain)
            QVERIFY(value.metaType() != QMetaType::fromType<QCKMultiValue>());
        QCKOrganizationGroup reread;
        QVERIFY(reread.orgContactFromDictionary(plain));
        // The lists are compared as wholes after the way out and back.
        QCOMPARE(reread.orgContact()->valueForProperty(kABPhoneProperty), card->valueForProperty(kABPhoneProperty));
        QCOMPARE(reread.orgContact()->valueForProperty(kQCKDivisionProperty).toString(), QStringLiteral("R&D"));
        QCOMPARE(company.imageData(), QByteArray("\x89PNG\0data", 9));

        LogCapture log;
        QVariantMap bad = plain;
        // The flags must be a number, so this one entry can't be taken over.
        bad.insert(kABPersonFlags, QStringLiteral("not a number"));
        QCKOrganizationGroup partial;
        // A bad entry makes the call return false and is named in the log, but the other entries
        // are still read, as the organization's name shows.
        QVERIFY(!partial.orgContactFromDictionary(bad));
        QVERIFY(log.contains(QStringLiteral("ABPersonFlags")));
        QCOMPARE(partial.orgContact()->valueForProperty(kABOrganizationProperty).toString(), QStringLiteral("Acme"));
    }

    void plainValuesKeepMultiValueIdentity()
    {
        QCKMultiValue emails;
        emails.addValue(QStringLiteral("a@b.c"), kABWorkLabel);
        const QString home = emails.addValue(QStringLiteral("d@e.f"), kABHomeLabel);
        // Makes the second entry primary. Had the choice been lost on the way, the first one would
        // count as primary.
        emails.setPrimaryIdentifier(home);
        // The result is optional, so a plain value that can't be read is told apart from a valid
        // one.
        const std::optional<QVariant> back = QCKRecordCodec::valueFromPlain(QCKRecordCodec::plainValue(QVariant::fromValue(emails)));
        QVERIFY(back);
        QCOMPARE(back->value<QCKMultiValue>(), emails);
        // The key marks the map as a multi-value, but its entries are a number and not a list.
        // That gives no result at all, rather than an empty list or the map itself.
        QVERIFY(!QCKRecordCodec::valueFromPlain(QVariantMap{{QStringLiteral("QCKMultiValueEntries"), 5}}));
    }
};

CW_TEST_MAIN(TestQCKRecords)
#include "tst_QCKRecords.moc"
