// The contact table's column layout across runs: what the last run stored is shown (unknown
// identifiers passed over), and what the user changed is stored at quit, never the role column.
#include "TestMain.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QHeaderView>
#include <QTest>

namespace {

// The two arrays are parallel: entry n of the sizes is the width of the column named by entry n of
// the identifiers. Both must therefore keep the same length and order.
const QString ColumnsKey = QStringLiteral("2.0_ContactTableViewColumns");
const QString SizesKey = QStringLiteral("2.0_ContactTableViewColumnsSize");

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QStringList strings(const QVariantList &list)
{
    QStringList result;
    for (const QVariant &value : list)
        result.append(value.toString());
    return result;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and both tests use the one shared
// controller. The quit test builds on the layout that the first one only reads.
class tst_ContactTableLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the last run left it: "Job Title" hidden, "Main Email" moved first and widened, and
        // an identifier this table does not have.
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        // Written before applicationIsStarting(), since the table takes its layout from these
        // defaults at start.
        defaults->setObjectForKey(QVariantList{kABEmailProperty, kABPersonFlags, kABFirstNameProperty,
                                               kABLastNameProperty, QStringLiteral("Nickname"), kABOrganizationProperty},
                                  ColumnsKey);
        // There are six widths for six identifiers, the unknown "Nickname" with its 60 included.
        // Index 0 gives the email column 210 and index 3 gives the last name 95.
        defaults->setObjectForKey(QVariantList{210, 24, 90, 95, 60, 130}, SizesKey);
        contacts()->applicationIsStarting();
        contacts()->displayView()->resize(1000, 400);
    }

    void theStoredLayoutIsShown()
    {
        QABContactTableView *table = contacts()->contactTableView();
        QCOMPARE(table->shownColumnIdentifiers(),
                 (QStringList{kABEmailProperty, kABPersonFlags, kABFirstNameProperty, kABLastNameProperty,
                              kABOrganizationProperty}));
        QCOMPARE(table->columnWidth(table->columnWithIdentifier(kABEmailProperty)), 210);
        QCOMPARE(table->columnWidth(table->columnWithIdentifier(kABLastNameProperty)), 95);
    }

    void quitStoresTheLayoutWithoutTheRoleColumn()
    {
        QABContactTableView *table = contacts()->contactTableView();
        table->showTableColumn(QStringLiteral("Rating"));
        contacts()->addEnterpriseGroupRoleColumn();
        // The role column is visible here, so its absence from the stored list cannot come from
        // its having been hidden.
        QCOMPARE(table->shownColumnIdentifiers().last(), QStringLiteral("EnterpriseGroupRole"));
        table->setColumnWidth(table->columnWithIdentifier(kABLastNameProperty), 150);
        contacts()->applicationIsTerminating();

        const QStringList stored = strings(UserDefaults::standardUserDefaults()->arrayForKey(ColumnsKey));
        // The table is read after the quit. With the check below, this means the role column has
        // also left the table itself.
        QCOMPARE(stored, table->shownColumnIdentifiers());
        QVERIFY(!stored.contains(QStringLiteral("EnterpriseGroupRole")));
        QCOMPARE(stored.first(), kABEmailProperty);
        QVERIFY(stored.contains(QStringLiteral("Rating")));
        const QVariantList sizes = UserDefaults::standardUserDefaults()->arrayForKey(SizesKey);
        QCOMPARE(sizes.size(), stored.size());
        QCOMPARE(sizes.at(stored.indexOf(kABEmailProperty)).toInt(), 210);
        // 150 is the width set above in place of the stored 95, while the email column keeps the
        // 210 it started with.
        QCOMPARE(sizes.at(stored.indexOf(kABLastNameProperty)).toInt(), 150);
    }
};

CW_TEST_MAIN(tst_ContactTableLayout)
#include "tst_ContactTableLayout.moc"
