/*
 * Checks the sign of the three-way comparison of two role labels against a table of pairs, each
 * row giving both labels and the sign expected for that order.
 */
#include "TestMain.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Enterprise/QABeGroupCompareLocalizedRoleLabels.h"

#include <QTest>

class tst_QABeGroupCompareLocalizedRoleLabels : public QObject
{
    Q_OBJECT

private slots:
    void order_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // A null label sorts before a present one, and two null labels tie.
        QTest::newRow("missing first") << QString() << kQCKSalesRoleLabel << -1;
        QTest::newRow("missing last") << kQCKSalesRoleLabel << QString() << 1;
        QTest::newRow("both missing") << QString() << QString() << 0;
        // By display name: "IT" sorts after "Engineering" though its key is shorter.
        QTest::newRow("display names") << kQCKITRoleLabel << kQCKEngineeringRoleLabel << 1;
        QTest::newRow("custom against known") << QStringLiteral("Buyer") << kQCKAdministrationRoleLabel << 1;
        // Labels that differ only in case tie, so the expected sign is 0.
        QTest::newRow("case ignored") << QStringLiteral("sales") << kQCKSalesRoleLabel << 0;
        QTest::newRow("customs") << QStringLiteral("Zoo keeper") << QStringLiteral("baker") << 1;
    }

    void order()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = QABeGroupCompareLocalizedRoleLabels(a, b);
        // Reduces the result to -1, 0 or 1, so its magnitude is free: 7 gives 1 - 0 = 1 and -3
        // gives 0 - 1 = -1.
        QCOMPARE((result > 0) - (result < 0), sign);
    }
};

CW_TEST_MAIN(tst_QABeGroupCompareLocalizedRoleLabels)
#include "tst_QABeGroupCompareLocalizedRoleLabels.moc"
