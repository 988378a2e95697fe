/*
 * Checks how TaskListSets picks the tasks of a period, builds the filter rows for them, lists the
 * tasks behind a row, searches them, and keeps selection and date when the period changes. Tests
 * describe their tasks as short text specs; Fixture turns these into a store plus a separate map
 * of categories, and its criteria() passes that map and a counting contact lookup to the code
 * under test. The results are flattened by describe() and titles() into text or string lists, so a
 * comparison covers order as well as content. Dates are offsets from one fixed day, which keeps
 * the outcome independent of the current date.
 */
#include "TestMain.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Plugins/TaskLocal/Controllers/TaskListSets.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QHash>
#include <QTest>

namespace {

// A Monday two days before a month ends, so the week from here runs from March 30 to April 5. The
// keptDate rows depend on that crossing.
const QDate Base(2026, 3, 30);

QDateTime at(const QDate &day)
{
    return QDateTime(day, QTime(9, 0));
}

// "title|due offset|start offset|status|priority|category|contacts", offsets in days from Base, "-" for none.
QVKCalendarTodoPtr task(const QString &spec)
{
    // A spec needs all seven fields. A missing one reads as an empty string, which is not "-": a
    // left out due offset would become 0 and make the task due on Base. The sixth field, the
    // category, is not used here but read by Fixture.
    const QStringList f = spec.split(u'|');
    auto todo = std::make_shared<QVKCalendarTodo>();
    todo->setObjectForKey(f.value(0), kQVKSummaryProperty);
    if (f.value(1) != u"-")
        todo->setObjectForKey(at(Base.addDays(f.value(1).toInt())), kQVKDueProperty);
    if (f.value(2) != u"-")
        todo->setObjectForKey(at(Base.addDays(f.value(2).toInt())), kQVKDTStartProperty);
    // A completed task also gets a completion date, always March 29, the day before Base. The
    // search test finds "report draft" through it.
    if (f.value(3) == u"C") {
        todo->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        todo->setObjectForKey(at(Base.addDays(-1)), kQVKCompletedProperty);
    }
    if (f.value(4) != u"-")
        todo->setObjectForKey(f.value(4), kQVKPriorityProperty);
    // The ids are stored as a list with duplicates kept, so "p2,p2" gives two entries, as a
    // criteriaRows case requires.
    if (f.value(6) != u"-")
        todo->setObjectForKey(f.value(6).split(u','), kQVKContactIdProperty);
    return todo;
}

// A store and its category links, from task specs.
struct Fixture
{
    QVKCalendarTodoManager store;
    // Categories are kept outside the tasks, so the code under test can learn them only through
    // the callback given in criteria().
    QHash<QString, QString> categories; // task UID → key
    QStringList knownPeople{QStringLiteral("p1"), QStringLiteral("p2")};
    // Counts the calls of the contact callback; it is mutable because criteria() is const.
    mutable int lookups = 0;

    explicit Fixture(const QStringList &specs)
    {
        for (const QString &spec : specs) {
            const QVKCalendarTodoPtr todo = task(spec);
            const QString category = spec.section(u'|', 5, 5);
            // The UID is read before the task enters the store, so a new task must already have
            // one of its own. With equal UIDs a later category would overwrite an earlier one.
            if (category != u"-")
                categories.insert(todo->objectForKey(kQVKUIDProperty).toString(), category);
            store.addTodo(todo);
        }
    }

    QList<TaskCriterion> criteria(const QList<QVKCalendarTodoPtr> &period) const
    {
        // The key list sets the order of the category rows: Work comes before Home although the
        // alphabet says otherwise. No spec uses Idle, so it shows that a key without tasks gets no
        // row.
        return TaskListSets::criteria(
            period, {QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Idle")},
            [this](const QString &uid) { return categories.value(uid); },
            [this](const QString &id) {
                ++lookups;
                // A blank person is enough for a known id, because describe() reads only the row's
                // key and count. The null pointer stands for a contact that cannot be found.
                return knownPeople.contains(id) ? QCKPerson::create() : QCKPersonPtr();
            });
    }
};

// "A3 NC2 C1 - Work2 - p1:3" from the rows.
QString describe(const QList<TaskCriterion> &rows)
{
    QStringList parts;
    for (const TaskCriterion &row : rows) {
        switch (row.kind) {
        case TaskCriterion::Kind::AllTasks: parts << QStringLiteral("A%1").arg(row.count); break;
        case TaskCriterion::Kind::Uncompleted: parts << QStringLiteral("NC%1").arg(row.count); break;
        case TaskCriterion::Kind::Completed: parts << QStringLiteral("C%1").arg(row.count); break;
        case TaskCriterion::Kind::Separator: parts << QStringLiteral("-"); break;
        // The first arg() result is scanned again by the second, so test keys must not contain a
        // marker such as %1.
        case TaskCriterion::Kind::Category: parts << QStringLiteral("%1%2").arg(row.key).arg(row.count); break;
        case TaskCriterion::Kind::Contact: parts << QStringLiteral("%1:%2").arg(row.key).arg(row.count); break;
        }
    }
    return parts.join(u' ');
}

QStringList titles(const QList<QVKCalendarTodoPtr> &tasks)
{
    QStringList result;
    for (const QVKCalendarTodoPtr &todo : tasks)
        result << todo->objectForKey(kQVKSummaryProperty).toString();
    return result;
}

QList<QDate> days(int from, int count)
{
    // A count of 0 gives an empty list, which periodSet takes as a case of its own.
    QList<QDate> result;
    for (int i = 0; i < count; ++i)
        result << Base.addDays(from + i);
    return result;
}

} // namespace

class tst_TaskListSets : public QObject
{
    Q_OBJECT

private slots:
    void periodSet_data();
    void periodSet();
    void criteriaRows_data();
    void criteriaRows();
    void contactsLookedUpOnce();
    void reselection_data();
    void reselection();
    void criterionTasks_data();
    void criterionTasks();
    void search_data();
    void search();
    void periodContainsDate();
    void keptDate_data();
    void keptDate();
};

void tst_TaskListSets::periodSet_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    // a: due and starting in the week, b: starts before and due after, c: due next month.
    QTest::newRow("week counts a task due and starting in it once") << 0 << 7 << QStringList{"a", "b"};
    QTest::newRow("one day") << 2 << 1 << QStringList{"b"};
    // With an empty day list the calendar date passed as the last argument, Base, is used instead,
    // and a is the task due on it.
    QTest::newRow("no days stands for the calendar date") << 0 << 0 << QStringList{"a"};
    QTest::newRow("a day without tasks") << 20 << 1 << QStringList{};
}

void tst_TaskListSets::periodSet()
{
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    const Fixture fixture({"a|0|1|-|-|-|-", "b|8|2|-|-|-|-", "c|40|-|-|-|-|-"});
    QCOMPARE(titles(TaskListSets::periodSet(fixture.store, days(from, count), Base)), expected);
}

void tst_TaskListSets::criteriaRows_data()
{
    QTest::addColumn<QStringList>("specs");
    QTest::addColumn<QString>("expected");
    // The three fixed rows and one separator are present even with no tasks, so rows 0 to 2 can be
    // relied on.
    QTest::newRow("no tasks") << QStringList{} << "A0 NC0 C0 -";
    QTest::newRow("neither categories nor contacts")
        << QStringList{"a|0|-|-|-|-|-", "b|0|-|C|-|-|-"} << "A2 NC1 C1 -";
    // The closing separator follows the categories although no contacts come after it. Task d has
    // no category and adds to the fixed rows only.
    QTest::newRow("categories in key order, empty keys left out, one separator")
        << QStringList{"a|0|-|-|-|Home|-", "b|0|-|C|-|Work|-", "c|0|-|-|-|Home|-", "d|0|-|-|-|-|-"}
        << "A4 NC3 C1 - Work1 Home2 -";
    // p2 gets 3, one from a and two from c; p1 gets 2, from b and the completed d. p2 comes first
    // because task a is met before b, so contacts are not sorted by id.
    QTest::newRow("contacts in the order met, unknown ids skipped, twice in one task counts twice")
        << QStringList{"a|0|-|-|-|-|p2", "b|0|-|-|-|-|p1,gone", "c|0|-|-|-|-|p2,p2", "d|0|-|C|-|Work|p1"}
        << "A4 NC3 C1 - Work1 - p2:3 p1:2";
}

void tst_TaskListSets::criteriaRows()
{
    QFETCH(QStringList, specs);
    QFETCH(QString, expected);
    const Fixture fixture(specs);
    QCOMPARE(describe(fixture.criteria(fixture.store.todoArray())), expected);
}

void tst_TaskListSets::contactsLookedUpOnce()
{
    const Fixture fixture({"a|0|-|-|-|-|p1,gone", "b|0|-|-|-|-|p1,gone", "c|0|-|-|-|-|p2"});
    (void)fixture.criteria(fixture.store.todoArray());
    // The specs name five contact ids, three of them different. Failed lookups must be remembered
    // too: asking again for "gone" would make this 4.
    QCOMPARE(fixture.lookups, 3);
}

void tst_TaskListSets::reselection_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<int>("expected");
    // Before: A NC C - Work Home - p1 p2; after (a later period): A NC C - Home - p2.
    QTest::newRow("a fixed row stays") << 2 << 0 << 2;
    // Home sits at row 5 before and at row 4 after, as Work has gone. Keeping the plain index
    // would land on the separator at 5.
    QTest::newRow("a category by its key") << 5 << 0 << 4;
    QTest::newRow("a contact by its id") << 8 << 0 << 6;
    // The filter index is 2 here so that a wrong fallback to it would be noticed; a vanished row
    // has to lead to 0. The index counts only when nothing was selected, as in the last row.
    QTest::newRow("a category gone gives row 0") << 4 << 2 << 0;
    QTest::newRow("a contact gone gives row 0") << 7 << 2 << 0;
    QTest::newRow("nothing selected keeps the index") << -1 << 1 << 1;
}

void tst_TaskListSets::reselection()
{
    QFETCH(int, selected);
    QFETCH(int, filterIndex);
    QFETCH(int, expected);
    const Fixture fixture({"a|0|-|-|-|Work|p1", "b|0|-|-|-|Home|p2", "c|20|-|-|-|Home|p2"});
    const QList<TaskCriterion> before = fixture.criteria(fixture.store.todoArray());
    // Pins the layout that the row numbers in the table refer to, so a change in the rows fails
    // here and not in a puzzling index below.
    QCOMPARE(describe(before), QStringLiteral("A3 NC3 C0 - Work1 Home2 - p1:1 p2:2"));
    const QList<TaskCriterion> after = fixture.criteria(TaskListSets::periodSet(fixture.store, days(20, 1), Base));
    QCOMPARE(TaskListSets::reselectedRow(before, selected, filterIndex, after), expected);
}

void tst_TaskListSets::criterionTasks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("searchKey");
    // Rows: A NC C - Work - p1
    QTest::newRow("all") << 0 << QStringList{"a", "b", "c"} << "All";
    QTest::newRow("uncompleted") << 1 << QStringList{"a", "c"} << "NC";
    QTest::newRow("completed") << 2 << QStringList{"b"} << "C";
    // Row 3 is a separator and is skipped. The category includes the completed task b, since
    // category and contact rows do not filter by status.
    QTest::newRow("category") << 4 << QStringList{"a", "b"} << "Work";
    QTest::newRow("contact") << 6 << QStringList{"b", "c"} << "p1";
}

void tst_TaskListSets::criterionTasks()
{
    QFETCH(int, row);
    QFETCH(QStringList, expected);
    QFETCH(QString, searchKey);
    const Fixture fixture({"a|0|-|-|-|Work|-", "b|0|-|C|-|Work|p1", "c|0|-|-|-|-|p1"});
    const QList<TaskCriterion> rows = fixture.criteria(fixture.store.todoArray());
    QCOMPARE(titles(TaskListSets::tasksOfCriterion(rows.at(row), fixture.store.todoArray())), expected);
    // The fixed rows have set words as search keys, while category and contact rows use their own
    // key.
    QCOMPARE(rows.at(row).searchKey(), searchKey);
}

void tst_TaskListSets::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Due dates 2026-03-30 (Mon), 2026-04-01 (Wed); "d" completed 2026-03-29; format "%d %b %Y".
    QTest::newRow("title ignores case") << "REPORT" << QStringList{"Report", "report draft"};
    // Call is due two days after Base, which the format turns into "01 Apr 2026"; the search is a
    // match on part of that text. The expected month names are the English short forms.
    QTest::newRow("due date in the short format") << "01 Apr" << QStringList{"Call"};
    QTest::newRow("completion date") << "29 Mar" << QStringList{"report draft"};
    // Titles and priority names ignore case but formatted dates do not, so "apr" fails where "01
    // Apr" succeeds.
    QTest::newRow("dates keep case") << "apr" << QStringList{};
    // Priorities 9 and 7 both have to yield a name containing "high", while 5 and a missing
    // priority must not.
    QTest::newRow("priority names ignore case") << "high" << QStringList{"Report", "Call"};
    QTest::newRow("empty keeps everything") << "" << QStringList{"Report", "Call", "report draft", "none"};
}

void tst_TaskListSets::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    const Fixture fixture({"Report|0|-|-|9|-|-", "Call|2|-|-|7|-|-", "report draft|-|-|C|5|-|-", "none|-|-|-|-|-|-"});
    QCOMPARE(titles(TaskListSets::searched(fixture.store.todoArray(), text, QStringLiteral("%d %b %Y"))), expected);
}

void tst_TaskListSets::periodContainsDate()
{
    const QList<QDate> week = days(0, 7);
    QVERIFY(TaskListSets::periodContainsDate(week, Base));
    QVERIFY(TaskListSets::periodContainsDate(week, Base.addDays(6)));
    QVERIFY(!TaskListSets::periodContainsDate(week, Base.addDays(7)));
    QVERIFY(!TaskListSets::periodContainsDate(week, Base.addDays(-1)));
    // An empty period contains no date, even though periodSet falls back to the calendar date for
    // the same empty list.
    QVERIFY(!TaskListSets::periodContainsDate({}, Base));
}

void tst_TaskListSets::keptDate_data()
{
    QTest::addColumn<bool>("week");
    QTest::addColumn<QDate>("calendarDate");
    QTest::addColumn<QDate>("expected");
    // The period: March 30 to April 5, 2026.
    QTest::newRow("week ending in the date's month keeps its last day") << true << QDate(2026, 4, 1) << QDate(2026, 4, 5);
    QTest::newRow("week ending in the next month keeps its first day") << true << QDate(2026, 3, 31) << QDate(2026, 3, 30);
    QTest::newRow("other modes keep the calendar date") << false << QDate(2026, 3, 31) << QDate(2026, 3, 31);
}

void tst_TaskListSets::keptDate()
{
    QFETCH(bool, week);
    QFETCH(QDate, calendarDate);
    QFETCH(QDate, expected);
    // The same seven days are passed in the last row too, so there the flag alone must keep the
    // period from moving the date.
    QCOMPARE(TaskListSets::keptCalendarDate(week, days(0, 7), calendarDate), expected);
}

CW_TEST_MAIN(tst_TaskListSets)
#include "tst_TaskListSets.moc"
