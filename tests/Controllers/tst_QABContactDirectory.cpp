/*
 * Puts a person, a person flagged as a company and a group into the shared address book, then
 * looks up their names through a directory built afterwards. Several expected names come from the
 * records' own display methods, so both routes to a name must agree. Group ids and unknown ids
 * must give an empty optional.
 */
#include "Controllers/QABContactDirectory.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "TestMain.h"

class TestQABContactDirectory : public QObject
{
    Q_OBJECT

private slots:
    void namesPeopleOfTheAddressBook()
    {
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        const QCKPersonPtr ann = QCKPerson::create();
        ann->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
        ann->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty);
        ann->setValueForProperty(QStringLiteral("Acme"), kABOrganizationProperty);
        const QCKPersonPtr acme = QCKPerson::create();
        acme->setValueForProperty(QStringLiteral("Bob"), kABFirstNameProperty);
        acme->setValueForProperty(QStringLiteral("Widgets Ltd"), kABOrganizationProperty);
        // The record also has the first name Bob; with this flag the lookup must answer "Widgets
        // Ltd" instead.
        acme->setValueForProperty(kABShowAsCompany, kABPersonFlags);
        const QCKGroupPtr group = QCKGroup::create();
        for (const QCKRecordPtr &record : {QCKRecordPtr(ann), QCKRecordPtr(acme), QCKRecordPtr(group)})
            QVERIFY(book->addRecord(record));

        const QABContactDirectory directory;
        QCOMPARE(directory.displayName(ann->uniqueId()), std::optional<QString>(ann->displayName()));
        QCOMPARE(directory.nameWithOrganization(ann->uniqueId()), std::optional<QString>(ann->displayFullNameWithOrgName()));
        QCOMPARE(directory.displayName(acme->uniqueId()), std::optional<QString>(QStringLiteral("Widgets Ltd")));
        QCOMPARE(directory.nameWithOrganization(acme->uniqueId()), std::optional<QString>(acme->displayOrgNameWithFullName()));
        // Keeps the text before the first colon, as "missing:ABPerson" would become "missing"; a
        // person must be found without the type part too.
        QVERIFY(directory.displayName(ann->uniqueId().section(u':', 0, 0)).has_value()); // a bare id
        QVERIFY(!directory.displayName(group->uniqueId()).has_value());
        QVERIFY(!directory.nameWithOrganization(QStringLiteral("missing:ABPerson")).has_value());
    }
};

CW_TEST_MAIN(TestQABContactDirectory)
#include "tst_QABContactDirectory.moc"
