/*
 * Builds the state behind the task list's criteria table on three known tasks and checks, without
 * widgets, which criterion stays selected, which titles are shown and what the count label says.
 * The fixture hands the state its store, categories, contacts and date format through callbacks,
 * so a test changes the store and the next rebuild sees it. Data flows in a fixed order: a rebuild
 * for all tasks, a week or a day, then the selection of a row, then setupSearchedTasks, after
 * which the displayed list and the label are read. Search text belongs to the selected criterion,
 * so several cases move between rows or periods and look at what comes back.
 */
#include "TestMain.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Plugins/TaskLocal/Controllers/TaskListState.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QHash>
#include <QTest>

namespace {

// Due dates and periods are counted from this fixed day, so the fixture itself reads no clock.
const QDate Day(2026, 4, 1);

QStringList titles(const QList<QVKCalendarTodoPtr> &tasks)
{
    QStringList result;
    for (const QVKCalendarTodoPtr &todo : tasks)
        result << todo->objectForKey(kQVKSummaryProperty).toString();
    return result;
}

// Tasks: "a" open today in Work with p1, "b" completed today in Work, "c" open in three days with p1.
struct Fixture
{
    QVKCalendarTodoManager store;
    QHash<QString, QString> categories;
    // The callbacks hold the fixture's address, so a Fixture must not be copied or moved. The
    // store and the categories are declared before the state, so they exist before it and outlive
    // it.
    TaskListState state{{[this] { return &store; }, [] { return QStringList{QStringLiteral("Work")}; },
                         [this](const QString &uid) { return categories.value(uid); },
                         [](const QString &id) { return id == u"p1" ? QCKPerson::create() : QCKPersonPtr(); },
                         [] { return QStringLiteral("%Y-%m-%d"); }}};

    Fixture()
    {
        add("a", 0, false, "Work", {"p1"});
        add("b", 0, true, "Work", {});
        add("c", 3, false, "", {"p1"});
    }

    void add(const char *title, int day, bool completed, const QString &category, const QStringList &contacts)
    {
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(QString::fromLatin1(title), kQVKSummaryProperty);
        task->setObjectForKey(QDateTime(Day.addDays(day), QTime(9, 0)), kQVKDueProperty);
        if (completed)
            task->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        if (!contacts.isEmpty())
            task->setObjectForKey(contacts, kQVKContactIdProperty);
        // The category is kept beside the task, under its UID. The new task must therefore have
        // its own UID already here, before it enters the store.
        if (!category.isEmpty())
            categories.insert(task->objectForKey(kQVKUIDProperty).toString(), category);
        store.addTodo(task);
    }

    // As the criteria table does after a rebuild: selects the row to select, then the list follows.
    void select(int row)
    {
        state.setSelectedRow(row);
        state.setupSearchedTasks();
    }
    void all()
    {
        state.setupAllTasks();
        select(state.filterIndex());
    }
    void week()
    {
        // Seven days around Day, from -2 to +4: 30 March to 5 April 2026. Task "c", due on 4
        // April, lies inside.
        QList<QDate> days;
        for (int i = -2; i < 5; ++i)
            days << Day.addDays(i);
        state.setupTasks(days, Day);
        select(state.filterIndex());
    }
    void day()
    {
        // With no list of days, the reference day alone is the period, so "c" drops out and "a"
        // and "b" remain.
        state.setupTasks({}, Day);
        select(state.filterIndex());
    }
};

} // namespace

class tst_TaskListState : public QObject
{
    Q_OBJECT

private slots:
    void firstBuildSelectsAllTasks();
    void criterionKeptAcrossPeriods_data();
    void criterionKeptAcrossPeriods();
    void eachCriterionKeepsItsSearch();
    void categorySearchSurvivesItsTasksChanging();
    void noCriterionChangesNothing();
};

void tst_TaskListState::firstBuildSelectsAllTasks()
{
    Fixture f;
    f.all();
    QCOMPARE(f.state.filterIndex(), 0);
    QCOMPARE(titles(f.state.displayedTasks()), (QStringList{"a", "b", "c"}));
    QCOMPARE(f.state.countLabel(), QString());
}

void tst_TaskListState::criterionKeptAcrossPeriods_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("afterDay");
    QTest::addColumn<QStringList>("shown");
    // All: A NC C - Work - p1 (rows 0-6). Day: A NC C - Work - p1 (only "a" and "b").
    QTest::newRow("completed stays by number") << 2 << 2 << QStringList{"b"};
    QTest::newRow("category by key") << 4 << 4 << QStringList{"a", "b"};
    // Over all tasks this contact has "a" and "c". Row 6 stays selected for the day, but "c" is
    // due three days later, so just "a" is shown.
    QTest::newRow("contact by id") << 6 << 6 << QStringList{"a"};
}

void tst_TaskListState::criterionKeptAcrossPeriods()
{
    QFETCH(int, row);
    QFETCH(int, afterDay);
    QFETCH(QStringList, shown);
    Fixture f;
    f.all();
    f.select(row);
    f.day();
    QCOMPARE(f.state.filterIndex(), afterDay);
    QCOMPARE(titles(f.state.displayedTasks()), shown);
}

void tst_TaskListState::eachCriterionKeepsItsSearch()
{
    Fixture f;
    f.all();
    f.select(2);
    // The upper-case text finds the title "b", so the search ignores case. Setting the text does
    // not refresh the list here; setupSearchedTasks does that next.
    f.state.setSearchText(QStringLiteral("B"));
    f.state.setupSearchedTasks();
    QCOMPARE(titles(f.state.displayedTasks()), QStringList{"b"});
    QCOMPARE(f.state.countLabel(), QStringLiteral("1 task(s) found"));

    // Another criterion has its own search, still empty, so the whole list and an empty label
    // return. Going back to row 2 below must bring "B" back without setting it again.
    f.select(0);
    QCOMPARE(f.state.lastResearch(), QString());
    QCOMPARE(titles(f.state.displayedTasks()), (QStringList{"a", "b", "c"}));
    QCOMPARE(f.state.countLabel(), QString());

    f.select(2);
    QCOMPARE(f.state.lastResearch(), QStringLiteral("B"));
    QCOMPARE(f.state.countLabel(), QStringLiteral("1 task(s) found"));

    f.week(); // the text stays across a period switch
    QCOMPARE(f.state.lastResearch(), QStringLiteral("B"));
    QCOMPARE(titles(f.state.displayedTasks()), QStringList{"b"});

    // Clearing the text also clears what the criterion remembers, and the label becomes empty
    // instead of giving a count.
    f.state.setSearchText(QString());
    f.state.setupSearchedTasks();
    QCOMPARE(f.state.lastResearch(), QString());
    QCOMPARE(f.state.countLabel(), QString());
}

void tst_TaskListState::categorySearchSurvivesItsTasksChanging()
{
    Fixture f;
    f.all();
    f.select(4);
    f.state.setSearchText(QStringLiteral("a"));
    // Work now holds "a", "b" and "another". A search remembered by the category's task list would
    // be lost here; remembered by the criterion, it survives the rebuild and filters out "b".
    f.add("another", 0, false, "Work", {}); // the category's tasks change
    f.all();
    QCOMPARE(f.state.filterIndex(), 4);
    QCOMPARE(f.state.lastResearch(), QStringLiteral("a"));
    QCOMPARE(titles(f.state.displayedTasks()), (QStringList{"a", "another"}));
}

void tst_TaskListState::noCriterionChangesNothing()
{
    Fixture f;
    f.all();
    // Row 3 lies between the completed row and Work. Selecting it leaves the earlier list in
    // place, and text set meanwhile is not kept, since there is no criterion to keep it for.
    f.select(3); // a separator is never a criterion
    QCOMPARE(titles(f.state.displayedTasks()), (QStringList{"a", "b", "c"}));
    f.state.setSearchText(QStringLiteral("zzz"));
    QCOMPARE(f.state.lastResearch(), QString());
}

CW_TEST_MAIN(tst_TaskListState)
#include "tst_TaskListState.moc"
