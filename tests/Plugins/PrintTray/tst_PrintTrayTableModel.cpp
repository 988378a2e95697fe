/*
 * Checks how a print queue is presented as table rows and column headers, for contacts and for
 * tasks. Each test builds its own queue and a model over it; where rows are needed, elements are
 * appended straight to the queue, reload is called, and the cells are read back through the
 * ordinary Qt item roles. The date formats are set once at the start and reach the model through
 * the user defaults, so the expected strings in the tests depend on them.
 */
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Day and month differ and the hour is past noon, so swapped date fields or a 24-hour time would
// show in the expected strings.
const QDateTime Deposit(QDate(2026, 3, 4), QTime(14, 5));

QCKPersonPtr person(const QString &first, const QString &last)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    return person;
}

// Renders the icon to pixels because QIcon has no equality operator. A variant without an icon
// ends as a null image, which the callers test for.
QImage imageOf(const QVariant &icon)
{
    return icon.value<QIcon>().pixmap(16, 16).toImage();
}

} // namespace

class tst_PrintTrayTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The formats differ so that a test can tell which one a column uses: contact rows combine
        // the first two, task rows use the third.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%d/%m/%Y"), QStringLiteral("NSDateFormatString"));
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%I:%M %p"), QStringLiteral("NSTimeDateFormatString"));
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%Y-%m-%d"), QStringLiteral("NSShortDateFormatString"));
    }

    void headersNameTheColumnsInBuiltOrder()
    {
        PrintTrayQueue<QCKPerson> queue;
        PrintTrayElementModel<QCKPerson> model(queue);
        QStringList identifiers, titles;
        for (int column = 0; column < model.columnCount(); ++column) {
            identifiers << model.headerData(column, Qt::Horizontal, PrintTrayTableModel::IdentifierRole).toString();
            titles << model.headerData(column, Qt::Horizontal).toString();
        }
        QCOMPARE(identifiers, QStringList({"PRINT_ICONE", "PRINT_NAME", "PRINT_NUMBER", "PRINT_DATE"}));
        QCOMPARE(titles, QStringList({"", "Element", "# Printed", "Deposit Date"}));
        // Until this is switched on the icon column has an empty title; afterwards it reads Type.
        model.setIconeTitleShown(true);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Type"));
        QVERIFY(!imageOf(model.headerData(0, Qt::Horizontal, Qt::DecorationRole)).isNull());
        QCOMPARE(PrintTrayTableModel::columnOf(QStringLiteral("PRINT_DATE")), 3);
        QCOMPARE(PrintTrayTableModel::columnOf(QStringLiteral("OTHER")), -1);
    }

    void contactRowsShowTheQueue()
    {
        PrintTrayQueue<QCKPerson> queue;
        PrintTrayElementModel<QCKPerson> model(queue);
        const QCKPersonPtr ann = person(QStringLiteral("Ann"), QStringLiteral("Lee"));
        const QCKPersonPtr initech = person(QStringLiteral("Bo"), QStringLiteral("Ray"));
        initech->setValueForProperty(QStringLiteral("Initech"), kABOrganizationProperty);
        // The flag makes the second person a company, which changes both the shown name and the
        // icon compared further down.
        initech->setValueForProperty(kABShowAsCompany, kABPersonFlags);
        queue.append(ann, Deposit, QStringLiteral("3"));
        // An invalid date is accepted as a deposit date and must give an empty cell.
        queue.append(initech, QDateTime(), QStringLiteral("0"));
        model.reload();

        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Ann Lee"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), initech->displayOrgNameWithFullName());
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("3"));
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        // The hour loses its leading zero although the format uses %I: 14:05 on 4 March reads
        // 04/03/2026 2:05 PM.
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("04/03/2026 2:05 PM"));
        QCOMPARE(model.data(model.index(1, 3)).toString(), QString());
        QCOMPARE(model.data(model.index(0, 1), Qt::FontRole).value<QFont>().pointSize(), 11);
        QVERIFY(model.data(model.index(0, 0)).isNull());
        const QImage personImage = imageOf(model.data(model.index(0, 0), Qt::DecorationRole));
        const QImage companyImage = imageOf(model.data(model.index(1, 0), Qt::DecorationRole));
        QVERIFY(!personImage.isNull() && !companyImage.isNull());
        QVERIFY(personImage != companyImage);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        QCOMPARE(model.elementAt(1), initech);
        QCOMPARE(model.rowOf(ann), 0);
        QCOMPARE(model.rowOfKey(model.elementKey(1)), 1);
        // This person was not queued, so its key matches no row. In the same spirit elementAt
        // answers null for row 2, one past the end.
        QCOMPARE(model.rowOfKey(person(QString(), QString()).get()), -1);
        QVERIFY(!model.elementAt(2));
    }

    // The model reads the queue itself: a sort shows at the next reload, without copying.
    void followsTheQueueOrder()
    {
        PrintTrayQueue<QVKCalendarTodo> queue;
        PrintTrayElementModel<QVKCalendarTodo> model(queue);
        for (const char *summary : {"Write", "Call", "Buy"}) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QString::fromLatin1(summary), kQVKSummaryProperty);
            queue.append(task, Deposit, QStringLiteral("0"));
        }
        // The spy starts after the appends, so the single reset it counts belongs to reload;
        // sorting the queue does not signal the model.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // With false the summaries come out ascending: Write, Call, Buy becomes Buy, Call, Write.
        QVERIFY(PrintTray::sortQueue(queue, QStringLiteral("PRINT_NAME"), false));
        model.reload();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Buy"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Write"));
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("2026-03-04"));
        QVERIFY(!imageOf(model.data(model.index(0, 0), Qt::DecorationRole)).isNull());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not a header.
CW_TEST_MAIN(tst_PrintTrayTableModel)
#include "tst_PrintTrayTableModel.moc"
