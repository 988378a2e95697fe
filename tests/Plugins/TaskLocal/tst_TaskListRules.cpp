/*
 * Checks the TaskListRules functions against tables of inputs and expected results: menu item
 * state, divider limits, label texts, a count of high priority tasks, and the reading of stored
 * settings. Qt Test runs a slot once for each row added by its partner ending in _data, and QFETCH
 * takes the values out by column name and type, so the two sides have to agree. Where a rule may
 * give no answer, the table holds a marker such as -1 or an invalid date, and the slot turns an
 * empty optional into that marker before comparing. The one input with state is the small task
 * store built in highPriorityCount.
 */
#include "TestMain.h"

#include "Plugins/TaskLocal/Controllers/TaskListRules.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QTest>

// Qt Test finds its tests through the meta-object, so a new test has to be declared among the
// private slots to run at all.
class tst_TaskListRules : public QObject
{
    Q_OBJECT

private slots:
    void menuValidation_data();
    void menuValidation();
    void divider_data();
    void divider();
    void foundLabel();
    void selectionLabel_data();
    void selectionLabel();
    void highPriorityCount_data();
    void highPriorityCount();
    void storedPeriod_data();
    void storedPeriod();
    void storedFilterRow_data();
    void storedFilterRow();
    void storedLastDate_data();
    void storedLastDate();
};

void tst_TaskListRules::menuValidation_data()
{
    // A bare string literal enters a row as a QString, so the action names are wrapped in
    // QByteArray to fit this column's type.
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QVariant>("represented");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("taskCategory");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("ticked"); // -1 untouched, 0 unticked, 1 ticked

    // An invalid QVariant is what the No Category item represents, while a task without a category
    // arrives as an empty string; the rule has to treat these two as a match.
    const QVariant none;
    const QVariant work(QStringLiteral("Work"));
    QTest::newRow("print needs a selection") << QByteArray("print:") << none << 0 << "" << false << -1;
    QTest::newRow("edit needs a selection") << QByteArray("edit:") << none << 0 << "" << false << -1;
    QTest::newRow("delete needs a selection") << QByteArray("delete:") << none << 0 << "" << false << -1;
    // With nothing selected the item is disabled and its tick is left as it was, which is why -1
    // is expected here and not 0.
    QTest::newRow("category item needs a selection") << QByteArray("markTaskWithLabelActivated:") << work << 0 << ""
                                                     << false << -1;
    QTest::newRow("other items stay on") << QByteArray("addTask:") << none << 0 << "" << true << -1;
    QTest::newRow("one task without category ticks No Category")
        << QByteArray("markTaskWithLabelActivated:") << none << 1 << "" << true << 1;
    QTest::newRow("one task without category unticks a category")
        << QByteArray("markTaskWithLabelActivated:") << work << 1 << "" << true << 0;
    // This selector differs from the one in the other category rows; both must be handled as
    // category items.
    QTest::newRow("one task of the category ticks it")
        << QByteArray("markTaskWithLabelMenuItemActivated:") << work << 1 << "Work" << true << 1;
    // The category matches here, yet the expected tick is 0: a match counts only when exactly one
    // task is selected. The item itself stays enabled, so several tasks can be marked together.
    QTest::newRow("two tasks tick nothing") << QByteArray("markTaskWithLabelActivated:") << work << 2 << "Work"
                                            << true << 0;
    QTest::newRow("two tasks, print on") << QByteArray("print:") << none << 2 << "" << true << -1;
}

void tst_TaskListRules::menuValidation()
{
    QFETCH(QByteArray, action);
    QFETCH(QVariant, represented);
    QFETCH(int, selected);
    QFETCH(QString, taskCategory);
    QFETCH(bool, enabled);
    QFETCH(int, ticked);
    const TaskListRules::MenuDecision decision =
        TaskListRules::validateMenuItem(action, represented, selected, taskCategory);
    QCOMPARE(decision.enabled, enabled);
    // The optional has three states to tell apart: no value becomes -1, false becomes 0 and true
    // becomes 1. Comparing the bool alone would merge "untouched" with "unticked".
    QCOMPARE(decision.ticked.has_value() ? int(*decision.ticked) : -1, ticked);
}

void tst_TaskListRules::divider_data()
{
    QTest::addColumn<double>("proposed");
    QTest::addColumn<double>("expected");
    QTest::newRow("too high stops at 100") << 50.0 << 100.0;
    QTest::newRow("100 stays") << 100.0 << 100.0;
    QTest::newRow("middle stays") << 300.0 << 300.0;
    // With the height of 528 used in divider(), the lower limit is 528 - 100 = 428. That position
    // is still accepted, while 429 leaves less than 100 below it and jumps to the full 528.
    QTest::newRow("at the limit stays") << 428.0 << 428.0;
    QTest::newRow("near the bottom closes the pane") << 429.0 << 528.0;
}

void tst_TaskListRules::divider()
{
    QFETCH(double, proposed);
    QFETCH(double, expected);
    QCOMPARE(TaskListRules::constrainedDividerPosition(proposed, 528), expected);
}

void tst_TaskListRules::foundLabel()
{
    // The "(s)" is part of the fixed text and does not change with the number, unlike the wording
    // in selectionLabel.
    QCOMPARE(TaskListRules::foundLabel(0), QStringLiteral("0 task(s) found"));
    QCOMPARE(TaskListRules::foundLabel(12), QStringLiteral("12 task(s) found"));
}

void tst_TaskListRules::selectionLabel_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("searching");
    QTest::addColumn<QString>("label");
    // Without a search and without a selection the label is empty, so the found count must not
    // leak into it.
    QTest::newRow("none") << 0 << false << "";
    QTest::newRow("none, searching") << 0 << true << "7 task(s) found";
    QTest::newRow("one") << 1 << false << "1 task selected";
    QTest::newRow("one, searching") << 1 << true << "7 task(s) found - 1 task selected";
    QTest::newRow("two") << 2 << false << "2 tasks selected";
    // No space before the dash.
    QTest::newRow("two, searching") << 2 << true << "7 task(s) found- 2 tasks selected";
}

void tst_TaskListRules::selectionLabel()
{
    QFETCH(int, selected);
    QFETCH(bool, searching);
    QFETCH(QString, label);
    // The found count is fixed at 7 and differs from the selected counts in the table, so swapping
    // the first two arguments would show up in the text.
    QCOMPARE(TaskListRules::selectionLabel(7, selected, searching), label);
}

void tst_TaskListRules::highPriorityCount_data()
{
    QTest::addColumn<bool>("startIsReference");
    QTest::addColumn<int>("expected");
    // Only the first task counts by due date: the second and fifth are due three days later, the
    // third has priority 7 and the fourth is completed. By start date the second joins the first,
    // which gives 2.
    QTest::newRow("by due date") << false << 1;
    QTest::newRow("by start date") << true << 2;
}

void tst_TaskListRules::highPriorityCount()
{
    QFETCH(bool, startIsReference);
    QFETCH(int, expected);
    const QDate today(2026, 4, 1);
    const QDateTime at(today, QTime(10, 0));
    QVKCalendarTodoManager store;
    // "priority|due today|start today|completed"
    for (const char *spec : {"9|1|1|0", "9|0|1|0", "7|1|1|0", "9|1|1|1", "9|0|0|0"}) {
        const QList<QByteArray> f = QByteArray(spec).split('|');
        auto task = std::make_shared<QVKCalendarTodo>();
        // The priority is stored as text, not as a number, so the count has to cope with a string
        // value.
        task->setObjectForKey(QString::fromLatin1(f.at(0)), kQVKPriorityProperty);
        // A 0 in the due field still sets a due date, three days ahead, whereas a 0 in the start
        // field leaves that property out. The fifth task therefore also covers counting by start
        // date when there is none.
        task->setObjectForKey(f.at(1) == "1" ? at : at.addDays(3), kQVKDueProperty);
        if (f.at(2) == "1")
            task->setObjectForKey(at, kQVKDTStartProperty);
        if (f.at(3) == "1")
            task->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        store.addTodo(task);
    }
    QCOMPARE(TaskListRules::highPriorityCount(store, today, startIsReference), expected);
    // One day later nothing matches in either mode. Tasks dated April 1 are not carried over as
    // overdue, so the date has to be equal, not merely earlier.
    QCOMPARE(TaskListRules::highPriorityCount(store, today.addDays(1), startIsReference), 0);
}

void tst_TaskListRules::storedPeriod_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("mode");
    QTest::newRow("absent") << QVariant() << "All";
    QTest::newRow("0") << QVariant(0) << "All";
    QTest::newRow("1") << QVariant(1) << "Month";
    // The width of the integer must not matter: a 64-bit 2 is read just like an int.
    QTest::newRow("2") << QVariant(qlonglong(2)) << "Week";
    QTest::newRow("3") << QVariant(3) << "Day";
    QTest::newRow("5 out of range") << QVariant(5) << "All";
    QTest::newRow("-1") << QVariant(-1) << "All";
    // The type is checked before the value. The text "2" would convert to Week and 2.5 could be
    // cut to 2, but both have to fall back to All.
    QTest::newRow("a text") << QVariant(QStringLiteral("2")) << "All";
    QTest::newRow("a real") << QVariant(2.5) << "All";
}

void tst_TaskListRules::storedPeriod()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, mode);
    QCOMPARE(TaskListRules::periodModeFromStored(stored), mode);
    // The index made from a mode must read back as the same mode, so the two functions have to be
    // changed together. Rows with unusable input also pass through here, with All.
    QCOMPARE(TaskListRules::periodModeFromStored(TaskListRules::periodIndexOfMode(mode)), mode);
}

void tst_TaskListRules::storedFilterRow_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("row"); // -1: nothing selected
    // Six rows, separators at 3 and 5.
    QTest::newRow("absent") << QVariant() << -1;
    QTest::newRow("a criterion") << QVariant(4) << 4;
    // Row 0 is a valid selection, so "nothing selected" needs a marker outside the row range.
    QTest::newRow("row 0") << QVariant(0) << 0;
    QTest::newRow("a separator") << QVariant(3) << -1;
    // Six rows are numbered 0 to 5, which makes 6 the first index that no longer exists.
    QTest::newRow("beyond the rows") << QVariant(6) << -1;
    QTest::newRow("negative") << QVariant(-2) << -1;
    QTest::newRow("a text") << QVariant(QStringLiteral("1")) << -1;
}

void tst_TaskListRules::storedFilterRow()
{
    QFETCH(QVariant, stored);
    QFETCH(int, row);
    // The function learns about separators through the predicate alone, so the test needs no real
    // rows, just the count and the two separator positions.
    const std::optional<int> found =
        TaskListRules::filterRowFromStored(stored, 6, [](int r) { return r == 3 || r == 5; });
    QCOMPARE(found.value_or(-1), row);
}

void tst_TaskListRules::storedLastDate_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDate>("date");
    QTest::newRow("a day") << QVariant(QStringLiteral("20260401")) << QDate(2026, 4, 1);
    // Eight digits are not enough: February 31 does not exist, so the text must be rejected and
    // not rolled over into March.
    QTest::newRow("no such day") << QVariant(QStringLiteral("20260231")) << QDate();
    QTest::newRow("too long") << QVariant(QStringLiteral("202604011")) << QDate();
    // The same digits as an integer are refused, as is a real date value in the next row; the
    // stored form has to be text.
    QTest::newRow("a number") << QVariant(20260401) << QDate();
    QTest::newRow("a date") << QVariant(QDateTime(QDate(2026, 4, 1), QTime(0, 0))) << QDate();
    QTest::newRow("absent") << QVariant() << QDate();
}

void tst_TaskListRules::storedLastDate()
{
    QFETCH(QVariant, stored);
    QFETCH(QDate, date);
    // An invalid QDate stands for "no date". Two invalid dates compare equal, so the rejected rows
    // pass when the optional is empty.
    QCOMPARE(TaskListRules::lastDateFromStored(stored).value_or(QDate()), date);
}

// The Q_OBJECT class is declared in this source file, so the moc output has to be included here,
// after the class definition.
CW_TEST_MAIN(tst_TaskListRules)
#include "tst_TaskListRules.moc"
