// Company values copied into member cards as the enterprise settings say.
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QTest>

namespace {

// Every value gets the same work label, so the cases below compare values and their order and say
// nothing about labels.
QCKMultiValue entries(const QStringList &values)
{
    QCKMultiValue list;
    for (const QString &value : values)
        list.addValue(value, kABWorkLabel);
    return list;
}

// value<QCKMultiValue>() gives a default-constructed list when the property is unset or holds
// another type. A row that expects an empty QStringList is therefore met by a member that never
// had the property.
QStringList valuesOf(const QCKPerson &person, const QString &property)
{
    const QCKMultiValue list = person.valueForProperty(property).value<QCKMultiValue>();
    QStringList values;
    for (int i = 0; i < list.count(); ++i)
        values.append(list.valueAtIndex(i).toString());
    return values;
}

} // namespace

// QTest runs each row that copiesCompanyValues_data() adds through the slot of the same name
// without the suffix. The group and the cards are built anew for each row, while the settings live
// outside the test and carry over.
class tst_QCKOrganizationGroup : public QObject
{
    Q_OBJECT

private slots:
    void copiesCompanyValues_data()
    {
        QTest::addColumn<QStringList>("keysOn");
        QTest::addColumn<QString>("memberCompany");
        QTest::addColumn<QStringList>("memberPhones");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("urls");

        const QStringList all{"AddEnterpriseValues", "AddEnterpriseName", "AddEnterprisePhones",
                              "AddEnterpriseAddresses", "AddEnterpriseURL"};
        // The name and phone settings are on, but AddEnterpriseValues is not. It gates the others,
        // so the member keeps "Old" and "1" and the update reports no change.
        QTest::newRow("main box off: nothing") << QStringList{"AddEnterpriseName", "AddEnterprisePhones"} << "Old"
                                               << QStringList{"1"} << false << "Old" << QStringList{"1"}
                                               << QStringList{};
        QTest::newRow("all on, empty member") << all << "" << QStringList{} << true << "Acme"
                                              << QStringList{"555", "556"} << QStringList{"https://acme.example"};
        // The member's own entries keep their places and only missing company values are appended.
        // Of 555 and 556 the member already has 556, so 1, 556 becomes 1, 556, 555.
        QTest::newRow("own phones kept, missing added") << all << "Acme" << QStringList{"1", "556"} << true << "Acme"
                                                        << QStringList{"1", "556", "555"}
                                                        << QStringList{"https://acme.example"};
        // A single value such as the name is replaced, unlike a list, which is completed. The
        // phone setting is off, so "1" stays alone.
        QTest::newRow("name replaces the member's") << QStringList{"AddEnterpriseValues", "AddEnterpriseName"} << "Old"
                                                    << QStringList{"1"} << true << "Acme" << QStringList{"1"}
                                                    << QStringList{};
        // The member holds the company's phones in reverse order. That still counts as up to date:
        // what matters is whether a value is present, not where it stands.
        QTest::newRow("already up to date") << QStringList{"AddEnterpriseValues", "AddEnterpriseName", "AddEnterprisePhones"}
                                            << "Acme" << QStringList{"556", "555"} << false << "Acme"
                                            << QStringList{"556", "555"} << QStringList{};
        QTest::newRow("only phones") << QStringList{"AddEnterpriseValues", "AddEnterprisePhones"} << "Old"
                                     << QStringList{} << true << "Old" << QStringList{"555", "556"} << QStringList{};
    }

    void copiesCompanyValues()
    {
        QFETCH(QStringList, keysOn);
        QFETCH(QString, memberCompany);
        QFETCH(QStringList, memberPhones);
        QFETCH(bool, changed);
        QFETCH(QString, company);
        QFETCH(QStringList, phones);
        QFETCH(QStringList, urls);

        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        // All five keys are written for each row, true or false. Setting only the listed ones
        // would let a setting from an earlier row leak into this one.
        for (const char *key : {"AddEnterpriseValues", "AddEnterpriseName", "AddEnterprisePhones",
                                "AddEnterpriseAddresses", "AddEnterpriseURL"})
            defaults->setBoolForKey(keysOn.contains(QLatin1String(key)), QString::fromLatin1(key));

        QCKOrganizationGroup group;
        QVERIFY(group.orgContactFromDictionary({{kABOrganizationProperty, QStringLiteral("Acme")}}));
        QCKPersonPtr card = group.orgContact();
        // The values are set through the pointer that orgContact() returned, and the update has to
        // find them. This holds only while orgContact() hands out the group's own card and not a
        // copy.
        card->setValueForProperty(QVariant::fromValue(entries({"555", "556"})), kABPhoneProperty);
        card->setValueForProperty(QVariant::fromValue(entries({"https://acme.example"})), kABURLsProperty);

        QCKPersonPtr member = QCKPerson::create();
        // An empty column leaves the property unset instead of storing an empty text or list, so
        // the "empty member" row starts from a card that lacks both.
        if (!memberCompany.isEmpty())
            member->setValueForProperty(memberCompany, kABOrganizationProperty);
        if (!memberPhones.isEmpty())
            member->setValueForProperty(QVariant::fromValue(entries(memberPhones)), kABPhoneProperty);

        // The null entry must be skipped without a crash and without affecting the result. Members
        // are changed in place, so the checks below read the same card that was passed in.
        QCOMPARE(group.updateContactsIfNecessary({member, nullptr}), changed);
        QCOMPARE(member->valueForProperty(kABOrganizationProperty).toString(), company);
        QCOMPARE(valuesOf(*member, kABPhoneProperty), phones);
        QCOMPARE(valuesOf(*member, kABURLsProperty), urls);
    }
};

CW_TEST_MAIN(tst_QCKOrganizationGroup)
#include "tst_QCKOrganizationGroup.moc"
