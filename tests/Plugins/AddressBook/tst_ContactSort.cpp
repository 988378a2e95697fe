#include "TestMain.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Plugins/AddressBook/Controllers/ContactSort.h"

#include <QtTest>

namespace {

QCKPersonPtr person(const QString &last)
{
    QCKPersonPtr p = QCKPerson::create();
    if (!last.isEmpty())
        p->setValueForProperty(last, kABLastNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(p);
    return p;
}

QStringList lastNames(const QList<QCKPersonPtr> &persons)
{
    QStringList names;
    for (const QCKPersonPtr &p : persons)
        names << p->valueForProperty(kABLastNameProperty).toString();
    return names;
}

} // namespace

class tst_ContactSort : public QObject
{
    Q_OBJECT

private slots:
    void byTextBothWaysWithTies()
    {
        const QList<QCKPersonPtr> persons{person(QStringLiteral("roe")), person(QStringLiteral("Lee")),
                                          person(QString()), person(QStringLiteral("lee"))};
        const ContactSort::Compare compare = ContactSort::byProperty(kABLastNameProperty);
        const QList<QCKPersonPtr> ascending = ContactSort::sorted(persons, compare, -1);
        QCOMPARE(lastNames(ascending).mid(0, 2).join(u',').toLower(), QStringLiteral("lee,lee"));
        QCOMPARE(lastNames(ascending).at(2), QStringLiteral("roe"));
        QVERIFY(lastNames(ascending).at(3).isEmpty()); // without a value: last
        QList<QCKPersonPtr> reversed = ascending;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(ContactSort::sorted(persons, compare, 1), reversed);
        QCOMPARE(ContactSort::sorted(persons, compare, 0), persons);
    }

    void membersKeepTheListOrder()
    {
        const QList<QCKPersonPtr> all{person(QStringLiteral("a")), person(QStringLiteral("b")),
                                      person(QStringLiteral("c")), person(QStringLiteral("d"))};
        const QCKPersonPtr outsider = person(QStringLiteral("x"));
        QCOMPARE(ContactSort::membersInOrder(all, {all[3].get(), all[1].get()}), (QList<QCKPersonPtr>{all[1], all[3]}));
        QCOMPARE(ContactSort::membersInOrder(all, {outsider.get(), all[0].get()}), QList<QCKPersonPtr>{all[0]});
        QVERIFY(ContactSort::membersInOrder(all, {}).isEmpty());
    }
};

CW_TEST_MAIN(tst_ContactSort)
#include "tst_ContactSort.moc"
