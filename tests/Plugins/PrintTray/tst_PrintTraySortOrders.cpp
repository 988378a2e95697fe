/*
 * Checks how a print tray queue is ordered by name, count, deposit date and id, for contacts and
 * for tasks. Table rows describe elements as Sample values, which makeElement() turns into real
 * contacts or tasks. sortedLabels() queues them, sorts the queue and answers the resulting order
 * as a string of letters, so an expected order reads as "cdab". A second test calls the pairwise
 * comparison functions directly and looks at the sign of their results, mainly where a key is
 * missing.
 */
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include "TestMain.h"

#include <QTest>

namespace {

// One queued element of a table row: its name ("Org:" for a company), id (tasks only), count and
// deposit day (-1 for no date). Empty texts stand for no key.
struct Sample {
    QString name;
    QString id;
    QString number;
    int day;
};

// Day n of a sample is this moment plus n days. Only the distance between dates matters to the
// tests.
const QDateTime Start(QDate(2026, 3, 1), QTime(9, 30));

// The second parameter is never read. Its type alone picks the overload, which lets sortedLabels()
// call makeElement() with a null pointer of its element type.
QCKPersonPtr makeElement(const Sample &sample, QCKPerson *)
{
    QCKPersonPtr person = QCKPerson::create();
    if (sample.name.startsWith(QLatin1String("Org:"))) {
        // Skips the four characters of the "Org:" mark, so "Org:Acme" becomes the organisation
        // "Acme".
        person->setValueForProperty(sample.name.mid(4), kABOrganizationProperty);
        person->setValueForProperty(kABShowAsCompany, kABPersonFlags);
        // A company sorts by its organisation alone, never by the person's name.
        person->setValueForProperty(QStringLiteral("Zed"), kABFirstNameProperty);
    } else if (!sample.name.isEmpty()) {
        person->setValueForProperty(sample.name, kABFirstNameProperty);
    }
    return person;
}

QVKCalendarTodoPtr makeElement(const Sample &sample, QVKCalendarTodo *)
{
    auto task = std::make_shared<QVKCalendarTodo>();
    if (!sample.name.isEmpty())
        task->setObjectForKey(sample.name, kQVKSummaryProperty);
    // Unlike the summary, the id is set even when it is empty.
    task->setObjectForKey(sample.id, kQVKUIDProperty);
    return task;
}

// Queues the samples (labelled a, b, c… in order), sorts by the column and answers the labels.
template <class Element>
QString sortedLabels(const QList<Sample> &samples, const QString &column, bool descending)
{
    PrintTrayQueue<Element> queue;
    // Keyed by address, so elements with equal content, as in the ties row, can still be told
    // apart. The pointers are only looked up, never followed.
    QHash<const Element *, QChar> labels;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const auto element = makeElement(samples[i], static_cast<Element *>(nullptr));
        // A negative day becomes a null QDateTime, the queue's form of no deposit date. Date and
        // count are handed to the queue and not stored on the element.
        queue.append(element, samples[i].day < 0 ? QDateTime() : Start.addDays(samples[i].day), samples[i].number);
        labels.insert(element.get(), QChar(char16_t(u'a' + i)));
    }
    // An unknown column makes sortQueue() answer false. The word returned then cannot be mistaken
    // for an order, because labels here run only from a to d.
    if (!PrintTray::sortQueue(queue, column, descending))
        return QStringLiteral("unsorted");
    QString order;
    for (const auto &element : queue.displayedPrints())
        order.append(labels.value(element.get()));
    return order;
}

} // namespace

// Lets the test data table carry a list of samples as a column. It has to stand outside the
// unnamed namespace and ahead of the first use of that column type.
Q_DECLARE_METATYPE(QList<Sample>)

class tst_PrintTraySortOrders : public QObject
{
    Q_OBJECT

private slots:
    void sortsTheQueueByColumn_data()
    {
        QTest::addColumn<bool>("tasks");
        QTest::addColumn<QList<Sample>>("samples");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("expected");

        // Labels follow the position: a is bob, b has no name, c is Ann, d is ann. Ascending gives
        // Ann, ann, bob, none, hence "cdab". The ids 3, 1, 2, 4 give "bcad" for the same list.
        const QList<Sample> names{{"bob", "3", "1", 0}, {"", "1", "1", 0}, {"Ann", "2", "1", 0}, {"ann", "4", "1", 0}};
        // By organisation the order is Acme, Bea, Initech, which is "cba". Were the companies
        // sorted by their first name Zed, Bea would come first and the result would differ.
        const QList<Sample> companies{{"Org:Initech", "", "0", 0}, {"Bea", "", "0", 0}, {"Org:Acme", "", "0", 0}};
        const QList<Sample> counts{{"x", "", "9", 0}, {"x", "", "10", 0}, {"x", "", "", 0}, {"x", "", "2", 0}};
        // Days 5, none, 1 and 3 give "cdab" ascending, with the missing date last. Descending is
        // the exact reverse, so the missing date comes first.
        const QList<Sample> dates{{"x", "", "0", 5}, {"x", "", "0", -1}, {"x", "", "0", 1}, {"x", "", "0", 3}};
        const QList<Sample> ties{{"same", "", "1", 0}, {"same", "", "1", 0}, {"same", "", "1", 0}};

        // Upper case before lower case; no name last ascending, first descending.
        QTest::newRow("contact names ascending") << false << names << "PRINT_NAME" << false << "cdab";
        QTest::newRow("contact names descending") << false << names << "PRINT_NAME" << true << "badc";
        QTest::newRow("company by organisation") << false << companies << "PRINT_NAME" << false << "cba";
        QTest::newRow("task summaries ascending") << true << names << "PRINT_NAME" << false << "cdab";
        QTest::newRow("task summaries descending") << true << names << "PRINT_NAME" << true << "badc";
        // Counts compare as texts: "10" < "2" < "9".
        QTest::newRow("counts ascending") << false << counts << "PRINT_NUMBER" << false << "bdac";
        QTest::newRow("counts descending") << false << counts << "PRINT_NUMBER" << true << "cadb";
        QTest::newRow("task counts ascending") << true << counts << "PRINT_NUMBER" << false << "bdac";
        QTest::newRow("dates ascending") << false << dates << "PRINT_DATE" << false << "cdab";
        QTest::newRow("dates descending") << false << dates << "PRINT_DATE" << true << "badc";
        QTest::newRow("task dates descending") << true << dates << "PRINT_DATE" << true << "badc";
        QTest::newRow("task ids ascending") << true << names << "PRINT_ICONE" << false << "bcad";
        QTest::newRow("task ids descending") << true << names << "PRINT_ICONE" << true << "dacb";
        // Descending is the telling direction: a sort that merely reversed the ascending result
        // would answer "cba".
        QTest::newRow("ties keep their order") << false << ties << "PRINT_NAME" << true << "abc";
        QTest::newRow("unknown column") << false << names << "PRINT_OTHER" << false << "unsorted";
    }

    void sortsTheQueueByColumn()
    {
        QFETCH(bool, tasks);
        QFETCH(QList<Sample>, samples);
        QFETCH(QString, column);
        QFETCH(bool, descending);
        QFETCH(QString, expected);
        // The element type is a template argument, so the flag from the table has to choose
        // between two instantiations at run time.
        const QString order = tasks ? sortedLabels<QVKCalendarTodo>(samples, column, descending)
                                    : sortedLabels<QCKPerson>(samples, column, descending);
        QCOMPARE(order, expected);
    }

    // The named orders agree with the table sort, and two elements without a key are equal in
    // both directions, so that a sort never sees a contradiction.
    void pairOrdersPlaceMissingKeys()
    {
        PrintTrayQueue<QCKPerson> queue;
        // Only the name of these samples reaches the person. The date and count used by the
        // comparisons are the ones passed to append() below.
        const QCKPersonPtr named = makeElement({"Ann", "", "1", 0}, static_cast<QCKPerson *>(nullptr));
        const QCKPersonPtr unnamed = makeElement({"", "", "", -1}, static_cast<QCKPerson *>(nullptr));
        const QCKPersonPtr alsoUnnamed = makeElement({"", "", "", -1}, static_cast<QCKPerson *>(nullptr));
        queue.append(named, Start, QStringLiteral("1"));
        queue.append(unnamed, QDateTime(), QString());
        queue.append(alsoUnnamed, QDateTime(), QString());

        // The name orders need just the two elements, while the date and count orders also take
        // the queue, since that is where those values are kept.
        QVERIFY(PrintTray::ascendingPrintNameOrder(*named, *unnamed) < 0);
        QVERIFY(PrintTray::descendingPrintNameOrder(*named, *unnamed) > 0);
        // The arguments are swapped against the name checks: the element without a date comes
        // first, so a positive result again means that it sorts last.
        QVERIFY(PrintTray::ascendingPrintDateOrder(unnamed, named, queue) > 0);
        QVERIFY(PrintTray::descendingPrintDateOrder(unnamed, named, queue) < 0);
        QVERIFY(PrintTray::ascendingPrintNumberOrder(unnamed, named, queue) > 0);
        QVERIFY(PrintTray::descendingPrintNumberOrder(unnamed, named, queue) < 0);
        QVERIFY(PrintTray::ascendingPrintNameOrder(*unnamed, *alsoUnnamed) == 0);
        QVERIFY(PrintTray::descendingPrintDateOrder(unnamed, alsoUnnamed, queue) == 0);
        QVERIFY(PrintTray::ascendingPrintNumberOrder(unnamed, alsoUnnamed, queue) == 0);
        // The ids are not set by the test, so the expected sign is worked out from the actual ids.
        QCOMPARE(PrintTray::ascendingPrintIconeOrder(*named, *unnamed) < 0, named->uniqueId() < unnamed->uniqueId());
    }
};

CW_TEST_MAIN(tst_PrintTraySortOrders)
#include "tst_PrintTraySortOrders.moc"
