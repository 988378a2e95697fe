// The task tables' sort orders and the task list's stored column layout, without widgets.
#include "TestMain.h"

#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "Plugins/TaskLocal/Models/TaskTableLayout.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QHash>

using Column = TaskSortOrder::Column;

namespace {

// A day of March 2026, at nine local time unless another hour is given.
QDateTime at(int day, int hour = 9)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
}

// Categories and attachments by task UID, counting what the sort asks.
struct FakeServices
{
    QHash<QString, QString> categoryKeys;
    QHash<QString, int> attachments;
    // Counts category keys and attachment counts asked for. Looking up a category's name does not
    // count, so the number shows how often the sort reads a task's value.
    int asked = 0;

    // The functions hold this object's address, so it must stay in place for as long as the
    // services are used.
    TaskSortOrder::Services services()
    {
        TaskSortOrder::Services s;
        s.categoryKey = [this](const QString &uid) {
            ++asked;
            return categoryKeys.value(uid);
        };
        // Two keys may share a name: "home1" and "home2" are both "Home".
        s.categoryName = [](const QString &key) { return key.startsWith(u"home") ? QStringLiteral("Home") : key; };
        s.attachmentCount = [this](const QVKCalendarTodoPtr &task) {
            ++asked;
            return attachments.value(task->objectForKey(kQVKUIDProperty).toString());
        };
        return s;
    }
};

// A task with the UID and the values given; "reminder" (a date), "category" (a key) and
// "attachments" (a number) go to the task's reminders and the fake services.
QVKCalendarTodoPtr makeTask(const QString &uid, const QVariantMap &values, FakeServices &fakes)
{
    auto task = std::make_shared<QVKCalendarTodo>();
    task->setObjectForKey(uid, kQVKUIDProperty);
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key() == u"reminder") {
            auto earlier = std::make_shared<QVKCalendarReminder>();
            // Gives each task with a reminder the same early one on 1 March. If the sort read the
            // first reminder, two such tasks would tie and the UID would decide; the row with 20
            // and 25 March expects 1 and would get -1.
            earlier->setRunTimeCalendarDate(at(1));
            auto last = std::make_shared<QVKCalendarReminder>();
            last->setRunTimeCalendarDate(it.value().toDateTime());
            task->addReminder(earlier);
            task->addReminder(last);
        } else if (it.key() == u"category") {
            fakes.categoryKeys.insert(uid, it.value().toString());
        } else if (it.key() == u"attachments") {
            fakes.attachments.insert(uid, it.value().toInt());
        } else {
            task->setObjectForKey(it.value(), it.key());
        }
    }
    return task;
}

QStringList uids(const QList<QVKCalendarTodoPtr> &tasks)
{
    QStringList list;
    for (const QVKCalendarTodoPtr &task : tasks)
        list << task->objectForKey(kQVKUIDProperty).toString();
    return list;
}

const QString Completed = QStringLiteral("COMPLETED");

} // namespace

class tst_TaskSortOrder : public QObject
{
    Q_OBJECT

private slots:
    void identifiersRoundTrip()
    {
        QCOMPARE(TaskSortOrder::identifier(Column::Status), QString("TASK_STATUS"));
        QCOMPARE(TaskSortOrder::identifier(Column::CompletedDate), QString("TASK_COMPLETEDDATE"));
        // Goes through the columns by number, so their values must run from 0 without gaps. A
        // column added without an identifier of its own fails here.
        for (int i = 0; i < TaskSortOrder::ColumnCount; ++i)
            QCOMPARE(TaskSortOrder::columnWithIdentifier(TaskSortOrder::identifier(Column(i))), std::optional(Column(i)));
        QVERIFY(!TaskSortOrder::columnWithIdentifier("TASK_NOTHING"));
        // The table layout must offer as many columns as can be sorted; adding a column in one
        // place alone breaks this.
        QCOMPARE(TaskTableLayout::columns().size(), qsizetype(TaskSortOrder::ColumnCount));
    }

    // Each rule with values on both sides, one side, neither, and equal values. Task "a" has UID
    // "A" unless the row says "B", so the UID tie-break is seen. Descending is always the reverse.
    void comparators_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("uidOfA");
        QTest::addColumn<QVariantMap>("a");
        QTest::addColumn<QVariantMap>("b");
        // The expected result is -1 when task "a" comes first, 1 when it comes after and 0 when
        // the order leaves the two equal.
        QTest::addColumn<int>("ascending");

        const QString A = QStringLiteral("A");
        const QString B = QStringLiteral("B");
        const auto row = [](const char *name, Column column, const QString &uid, const QVariantMap &a, const QVariantMap &b,
                            int expected) { QTest::newRow(name) << int(column) << uid << a << b << expected; };
        const QString summary = kQVKSummaryProperty;
        const QString due = kQVKDueProperty;
        const QString start = kQVKDTStartProperty;
        const QString status = kQVKStatusProperty;
        const QString priority = kQVKPriorityProperty;
        const QString done = kQVKCompletedProperty;
        const QString contacts = kQVKContactIdProperty;

        // The UID is chosen to pull the other way. With UID "A" a tie would give -1, so the 1
        // shows that the titles decided. The rows with missing values use the same method.
        row("title both", Column::Title, A, {{summary, "Banana"}}, {{summary, "Apple"}}, 1);
        // Compared by character code, capitals come before small letters, so "Banana" precedes
        // "apple".
        row("title case-sensitive", Column::Title, A, {{summary, "apple"}}, {{summary, "Banana"}}, 1);
        // A task with a value comes before one without, and this holds for titles, dates, status
        // and priority. When neither has one, the UID decides.
        row("title first only", Column::Title, B, {{summary, "Zoo"}}, {}, -1);
        row("title second only", Column::Title, A, {}, {{summary, "Zoo"}}, 1);
        row("title neither", Column::Title, B, {}, {}, 1);
        row("title equal", Column::Title, B, {{summary, "Same"}}, {{summary, "Same"}}, 1);
        row("due both", Column::DueDate, B, {{due, at(3)}}, {{due, at(4)}}, -1);
        row("due first only", Column::DueDate, B, {{due, at(3)}}, {}, -1);
        row("due neither", Column::DueDate, A, {}, {}, -1);
        row("due equal", Column::DueDate, B, {{due, at(3)}}, {{due, at(3)}}, 1);
        // Moments are compared, not clock times. In a local zone one hour ahead of UTC, 9:00 is
        // 8:00 UTC, so 8:30 UTC is later and gives 1. The row needs a local zone more than half an
        // hour ahead of UTC.
        row("due in another zone", Column::DueDate, A, {{due, QDateTime(QDate(2026, 3, 3), QTime(8, 30), Qt::UTC)}},
            {{due, at(3)}}, 1);
        row("start both", Column::StartDate, A, {{start, at(5)}}, {{start, at(4)}}, 1);
        row("start second only", Column::StartDate, A, {}, {{start, at(4)}}, 1);
        row("status first only", Column::Status, B, {{status, Completed}}, {}, -1);
        row("status equal", Column::Status, A, {{status, Completed}}, {{status, Completed}}, -1);
        row("priority fewest stars first", Column::Priority, B, {{priority, "1"}}, {{priority, "9"}}, -1);
        row("priority both", Column::Priority, A, {{priority, "7"}}, {{priority, "3"}}, 1);
        row("priority second only", Column::Priority, A, {}, {{priority, "3"}}, 1);
        row("completed both", Column::CompletedDate, B, {{done, at(2)}}, {{done, at(9)}}, -1);
        row("completed neither", Column::CompletedDate, B, {}, {}, 1);
        // Reminders run against the other dates: the later one comes first, so 25 March precedes
        // 20 March even in ascending order.
        row("reminder latest first", Column::Reminder, A, {{"reminder", at(20)}}, {{"reminder", at(25)}}, 1);
        row("reminder equal", Column::Reminder, B, {{"reminder", at(20)}}, {{"reminder", at(20)}}, 1);
        row("reminder first only", Column::Reminder, B, {{"reminder", at(20)}}, {}, -1);
        row("reminder second only", Column::Reminder, A, {}, {{"reminder", at(20)}}, 1);
        row("reminder neither", Column::Reminder, B, {}, {}, 1);
        // The number of contacts is compared, not who they are: one comes before two, and one
        // against one falls back to the UID.
        row("people fewer first", Column::People, B, {{contacts, QStringList{"x"}}}, {{contacts, QStringList{"x", "y"}}}, -1);
        row("people equal counts", Column::People, B, {{contacts, QStringList{"x"}}}, {{contacts, QStringList{"y"}}}, 1);
        // Unlike a missing date, a missing contact list comes first in ascending order.
        row("people list after none", Column::People, A, {{contacts, QStringList{"x"}}}, {}, 1);
        row("people none before list", Column::People, B, {}, {{contacts, QStringList{"x"}}}, -1);
        row("people neither", Column::People, A, {}, {}, -1);
        // A task unknown to the fake has 0 attachments, so it comes before the one with 2.
        row("attachments fewer first", Column::Attach, B, {}, {{"attachments", 2}}, -1);
        row("attachments equal", Column::Attach, B, {{"attachments", 2}}, {{"attachments", 2}}, 1);
        // Completion weighs more than the date: the open task due on the 9th precedes the
        // completed one due on the 2nd.
        row("warning open before completed", Column::Warning, A, {{due, at(9)}}, {{due, at(2)}, {status, Completed}}, -1);
        row("warning completed after open", Column::Warning, B, {{due, at(2)}, {status, Completed}}, {{due, at(9)}}, 1);
        row("warning both open", Column::Warning, B, {{due, at(2)}}, {{due, at(9)}}, -1);
        // Equal warning dates give 0 and not a UID order, so a stable sort leaves such tasks as
        // they were. With no date on either side the UID does decide.
        row("warning equal dates", Column::Warning, B, {{due, at(2)}}, {{due, at(2)}}, 0);
        // The due date is the reference in these rows, so the start date of the second task does
        // not count and it is treated as undated.
        row("warning first only", Column::Warning, B, {{due, at(2)}}, {{start, at(1)}}, -1);
        row("warning second only", Column::Warning, A, {}, {{due, at(2)}}, 1);
        row("warning neither", Column::Warning, B, {}, {}, 1);
        row("category by name", Column::Label, A, {{"category", "Work"}}, {{"category", "home1"}}, 1);
        // Different keys with the same name, "Home", are equal, and the UID is not used. Two tasks
        // without a category also give 0.
        row("category equal names", Column::Label, B, {{"category", "home1"}}, {{"category", "home2"}}, 0);
        row("category first only", Column::Label, B, {{"category", "Work"}}, {}, -1);
        row("category second only", Column::Label, A, {}, {{"category", "Work"}}, 1);
        row("category neither", Column::Label, B, {}, {}, 0);
    }

    void comparators()
    {
        QFETCH(int, column);
        QFETCH(QString, uidOfA);
        QFETCH(QVariantMap, a);
        QFETCH(QVariantMap, b);
        QFETCH(int, ascending);

        FakeServices fakes;
        const QVKCalendarTodoPtr first = makeTask(uidOfA, a, fakes);
        // The second task takes the other letter, so the UIDs differ in each row and a tie-break
        // has a definite result.
        const QVKCalendarTodoPtr second = makeTask(uidOfA == u"A" ? QStringLiteral("B") : QStringLiteral("A"), b, fakes);
        const TaskSortOrder::Services services = fakes.services();
        const QString key = TaskSortOrder::warningDateKey(false);
        // Each row is checked four ways. Swapping the tasks or asking for descending order must
        // turn the sign round, and doing both must restore it; an expected 0 stays 0 throughout.
        QCOMPARE(TaskSortOrder::compare(first, second, Column(column), false, services, key), ascending);
        QCOMPARE(TaskSortOrder::compare(second, first, Column(column), false, services, key), -ascending);
        QCOMPARE(TaskSortOrder::compare(first, second, Column(column), true, services, key), -ascending);
        QCOMPARE(TaskSortOrder::compare(second, first, Column(column), true, services, key), ascending);
    }

    // The warning order reads the reference date named by its context.
    void warningFollowsTheReferenceDate()
    {
        FakeServices fakes;
        const auto early = makeTask("A", {{kQVKDTStartProperty, at(9)}, {kQVKDueProperty, at(1)}}, fakes);
        const auto late = makeTask("B", {{kQVKDTStartProperty, at(2)}, {kQVKDueProperty, at(20)}}, fakes);
        // The two dates are set against each other. By due date, the 1st comes before the 20th and
        // gives -1; by start date, the 9th comes after the 2nd and gives 1.
        QCOMPARE(TaskSortOrder::compare(early, late, Column::Warning, false, {}, TaskSortOrder::warningDateKey(false)), -1);
        QCOMPARE(TaskSortOrder::compare(early, late, Column::Warning, false, {}, TaskSortOrder::warningDateKey(true)), 1);
    }

    // The per-contact tables keep equal lengths in UID order both ways; everything else reverses.
    void contactTablesKeepEqualLengthsByUid()
    {
        FakeServices fakes;
        const auto one = makeTask("A", {{kQVKContactIdProperty, QStringList{"x"}}}, fakes);
        const auto other = makeTask("B", {{kQVKContactIdProperty, QStringList{"y"}}}, fakes);
        const auto two = makeTask("C", {{kQVKContactIdProperty, QStringList{"x", "y"}}}, fakes);
        const auto none = makeTask("D", {}, fakes);
        const auto noneEither = makeTask("E", {}, fakes);
        const auto contacts = TaskSortOrder::Table::ContactTasks;
        // The same pair in the same direction differs by table: with one contact each, the contact
        // table keeps A before B even when descending, while the default table turns them round.
        QCOMPARE(TaskSortOrder::compare(one, other, Column::People, true, {}, {}, contacts), -1);
        QCOMPARE(TaskSortOrder::compare(one, other, Column::People, true, {}, {}), 1);
        QCOMPARE(TaskSortOrder::compare(one, two, Column::People, true, {}, {}, contacts), 1);
        QCOMPARE(TaskSortOrder::compare(none, one, Column::People, true, {}, {}, contacts), 1);
        // Neither task has a contact list, so this is not a case of equal lengths: the UID order
        // is turned round and D comes after E.
        QCOMPARE(TaskSortOrder::compare(none, noneEither, Column::People, true, {}, {}, contacts), 1);

        QList<QVKCalendarTodoPtr> tasks{two, none, other, one};
        TaskSortOrder::sortTasks(tasks, Column::People, true, {}, {}, contacts);
        // Descending by length: C has two contacts, A and B have one each and stay in UID order,
        // and D has none and comes last.
        QCOMPARE(uids(tasks), QStringList({"C", "A", "B", "D"}));
    }

    // Equal keys keep their order, both ways, and each task's key is read once per sort.
    void sortIsStableAndReadsEachKeyOnce()
    {
        FakeServices fakes;
        QList<QVKCalendarTodoPtr> tasks{makeTask("Z", {{"category", "home1"}}, fakes), makeTask("X", {}, fakes),
                                        makeTask("Y", {{"category", "home2"}}, fakes), makeTask("W", {{"category", "Alpha"}}, fakes),
                                        makeTask("V", {{"category", "home1"}}, fakes)};
        const TaskSortOrder::Services services = fakes.services();
        TaskSortOrder::sortTasks(tasks, Column::Label, false, services, {});
        // By name this is Alpha, then Home three times, then the task without a category. Z, Y and
        // V keep the order they had in the list, although the key of Y differs.
        QCOMPARE(uids(tasks), QStringList({"W", "Z", "Y", "V", "X"}));
        // Five tasks, five questions. Asking inside the comparison would repeat them as the tasks
        // are compared with one another.
        QCOMPARE(fakes.asked, 5);
        TaskSortOrder::sortTasks(tasks, Column::Label, true, services, {});
        // The groups change places, but Z, Y and V still stand in their earlier order, which
        // reversing the finished list would not give.
        QCOMPARE(uids(tasks), QStringList({"X", "Z", "Y", "V", "W"}));

        fakes.asked = 0;
        TaskSortOrder::sortTasks(tasks, Column::Attach, false, services, {});
        QCOMPARE(fakes.asked, 5);
    }

    // Due dates ascending: dated ones earliest first, then the undated ones by UID.
    void dueDatesPutUndatedTasksLast()
    {
        FakeServices fakes;
        QList<QVKCalendarTodoPtr> tasks{makeTask("U2", {}, fakes), makeTask("D2", {{kQVKDueProperty, at(9)}}, fakes),
                                        makeTask("U1", {}, fakes), makeTask("D1", {{kQVKDueProperty, at(3)}}, fakes)};
        TaskSortOrder::sortTasks(tasks, Column::DueDate, false, {}, {});
        QCOMPARE(uids(tasks), QStringList({"D1", "D2", "U1", "U2"}));
        TaskSortOrder::sortTasks(tasks, Column::DueDate, true, {}, {});
        // Descending is the full reverse, so the undated tasks move to the top and their UID order
        // is turned round as well.
        QCOMPARE(uids(tasks), QStringList({"U2", "U1", "D2", "D1"}));
    }

    // Each row gives four stored values and what becomes of them. An unused layout is reported as
    // a problem when columns or widths were stored but could not be read, and not when neither was
    // stored.
    void storedLayout_data()
    {
        QTest::addColumn<QVariant>("columns");
        QTest::addColumn<QVariant>("sizes");
        QTest::addColumn<QVariant>("highlighted");
        QTest::addColumn<QVariant>("order");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QStringList>("identifiers");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QString>("sortColumn");
        QTest::addColumn<bool>("downArrow");
        QTest::addColumn<bool>("logged");

        const QVariant none;
        const QString descending = QStringLiteral("QTKDescendingSortIndicator");
        // A sort column alone does not make a layout, but it is no sign of damage either, so
        // nothing is reported.
        QTest::newRow("nothing stored") << none << none << QVariant("TASK_TITLE") << none << false << QStringList()
                                        << QList<int>() << QString() << false << false;
        // The width 180.0 is a floating-point number and is accepted as 180. The descending
        // indicator becomes a down arrow.
        QTest::newRow("whole") << QVariant(QVariantList{"TASK_WARNING", "TASK_TITLE", "TASK_DUEDATE"})
                               << QVariant(QVariantList{20, 180.0, 90}) << QVariant("TASK_DUEDATE") << QVariant(descending)
                               << true << QStringList{"TASK_WARNING", "TASK_TITLE", "TASK_DUEDATE"} << QList<int>{20, 180, 90}
                               << "TASK_DUEDATE" << true << false;
        // A stored layout without the warning column gets it directly before the title, with a
        // width of 20, so three columns become four and the other widths keep their places.
        QTest::newRow("missing warning column")
            << QVariant(QVariantList{"TASK_STATUS", "TASK_TITLE", "TASK_DUEDATE"}) << QVariant(QVariantList{20, 180, 90})
            << QVariant("TASK_TITLE") << QVariant("QTKAscendingSortIndicator") << true
            << QStringList{"TASK_STATUS", "TASK_WARNING", "TASK_TITLE", "TASK_DUEDATE"} << QList<int>{20, 20, 180, 90}
            << "TASK_TITLE" << false << false;
        // Without a title there is no place to insert the warning column, so the list stays as
        // stored.
        QTest::newRow("no warning and no title") << QVariant(QVariantList{"TASK_DUEDATE"}) << QVariant(QVariantList{90})
                                                 << none << none << true << QStringList{"TASK_DUEDATE"} << QList<int>{90}
                                                 << QString() << false << false;
        // The unknown column goes together with its width of 50, which keeps names and widths
        // paired. It was also the sort column, so no sort column remains and the stored descending
        // order gives no down arrow.
        QTest::newRow("unknown identifier")
            << QVariant(QVariantList{"TASK_WARNING", "TASK_GONE", "TASK_TITLE"}) << QVariant(QVariantList{20, 50, 180})
            << QVariant("TASK_GONE") << QVariant(descending) << true << QStringList{"TASK_WARNING", "TASK_TITLE"}
            << QList<int>{20, 180} << QString() << false << false;
        // With two names and one width the pairs are uncertain, so the whole layout is refused and
        // no part of it is used.
        QTest::newRow("unequal lists") << QVariant(QVariantList{"TASK_WARNING", "TASK_TITLE"}) << QVariant(QVariantList{20})
                                       << QVariant("TASK_TITLE") << none << false << QStringList() << QList<int>()
                                       << QString() << false << true;
        QTest::newRow("widths missing") << QVariant(QVariantList{"TASK_TITLE"}) << none << none << none << false
                                        << QStringList() << QList<int>() << QString() << false << true;
        QTest::newRow("a number for a name") << QVariant(QVariantList{"TASK_TITLE", 7}) << QVariant(QVariantList{20, 30})
                                             << none << none << false << QStringList() << QList<int>() << QString()
                                             << false << true;
        // A width given as text is refused and not converted, even though "20" could be read as a
        // number.
        QTest::newRow("a text for a width") << QVariant(QVariantList{"TASK_TITLE"}) << QVariant(QVariantList{"20"})
                                            << none << none << false << QStringList() << QList<int>() << QString()
                                            << false << true;
        QTest::newRow("not a list") << QVariant("TASK_TITLE") << QVariant(20) << none << none << false << QStringList()
                                    << QList<int>() << QString() << false << true;
        // Dropping the unknown column leaves no columns at all, so the layout is refused, unlike
        // the row above where known ones remain.
        QTest::newRow("no known column") << QVariant(QVariantList{"TASK_GONE"}) << QVariant(QVariantList{20}) << none
                                         << none << false << QStringList() << QList<int>() << QString() << false << true;
    }

    void storedLayout()
    {
        QFETCH(QVariant, columns);
        QFETCH(QVariant, sizes);
        QFETCH(QVariant, highlighted);
        QFETCH(QVariant, order);
        QFETCH(bool, used);
        QFETCH(QStringList, identifiers);
        QFETCH(QList<int>, widths);
        QFETCH(QString, sortColumn);
        QFETCH(bool, downArrow);
        QFETCH(bool, logged);

        QString problem;
        const std::optional<TaskTableLayout::Layout> layout =
            TaskTableLayout::fromStored(columns, sizes, highlighted, order, &problem);
        QCOMPARE(layout.has_value(), used);
        QCOMPARE(!problem.isEmpty(), logged);
        // A refused layout has no contents to compare, and reading the empty optional below would
        // be undefined.
        if (!layout)
            return;
        QCOMPARE(layout->identifiers, identifiers);
        QCOMPARE(layout->widths, widths);
        QCOMPARE(layout->highlighted, sortColumn);
        QCOMPARE(layout->downArrow, downArrow);
    }
};

CW_TEST_MAIN(tst_TaskSortOrder)
#include "tst_TaskSortOrder.moc"
