// The local task list as the tasks mode shows it, over a store read at start: its period,
// criteria and search, the delayed selection handling, the badge and day counts, the category
// menu, double clicks, menu validation, the divider and the quit.
#include "Platform/Gui/RowHeight.h"
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "FakeClock.h"
#include "Kits/QuillABPluginBaseKit/QABTaskFilterController.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKPopUpButton.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "LogCapture.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalFilterController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QCalendarWidget>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Every expected date hangs on this instant: the week shown starts on Monday 16 March, today's
// badge counts tasks due on the 18th, and the quit test's seven days reach back to 11 March.
// Moving it means recomputing those values.
const QDateTime Now(QDate(2026, 3, 18), QTime(10, 0)); // a Wednesday

// Builds a 2026 date at 09:00, one hour before Now. A task made with day(3, 18) is therefore
// already past its due time when the tests start, yet is expected to count as due today, which
// pins the comparison to days and not to hours.
QDateTime day(int month, int dayOfMonth)
{
    return QDateTime(QDate(2026, month, dayOfMonth), QTime(9, 0));
}

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

} // namespace

// Stands in for the category plug-in with fixed keys. A name is its key in capitals, so the key
// "red" shows up as "RED" in the criteria rows and in the category menu, and a test can tell at
// once whether the list used the key or the name.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // The order here is the order the category menu is expected to have. "green" is last and
    // linked to no task, so categoryMenuFollowsTheCategories can remove it without changing the
    // criteria rows that later tests look up.
    QStringList keys{QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("green")};
    // Task UID to category key, filled in initTestCase. The add and remove methods below leave it
    // alone, so a link changes only when a test edits this hash directly.
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return keys; }
    QStringList getRecordKeys() override { return {}; }
    // An unknown key gives a null string instead of an invented name, so a key taken out of the
    // list above loses its name at once.
    QString nameForKey(const QString &key) override { return keys.contains(key) ? key.toUpper() : QString(); }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &key) override { return key == u"red" ? Qt::red : Qt::blue; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    // The fill matters: a QImage built from a size and a format starts with uninitialised pixels.
    QImage imageForKey(const QString &key) override
    {
        QImage swatch(8, 8, QImage::Format_ARGB32);
        swatch.fill(colorForKey(key));
        return swatch;
    }
    // A task without a link gets an empty string, and the lookup does not insert anything. "Write
    // report" relies on this to count as having no category.
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &, const QString &) override {}
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &) override {}
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
};

// Records what the list sends to the main window. It offers no window and no search field, which
// is why the search tests pass their own QLineEdit to searchActivated.
class FakeShell : public QObject, public MainWindowController
{
    Q_OBJECT

public:
    // Texts pushed into the search field, in call order. Tests clear it before an action so that
    // an exact comparison also proves how often the list pushed a text.
    QStringList searchTexts;
    // A log of calls and not the latest value, so a test can tell "no badge call was made" from
    // "the same badge was sent again".
    QStringList badges;

    QABMainWindow *mainWindow() const override { return nullptr; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &text) override { searchTexts << text; }
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &text) override { badges << text; }
};

// Keeps the ids of contacts opened by id; the two calls that take person lists are ignored, so
// opening through them would leave the log empty and fail the double click test.
class FakeContactWindows : public QObject, public ContactWindowOpener
{
    Q_OBJECT

public:
    QStringList opened;
    void openInSeparateWindowWithContactId(const QString &uniqueId) override { opened << uniqueId; }
    void editInSeparateWindow(const QList<QCKPersonPtr> &) override {}
    void openInSeparateWindow(const QList<QCKPersonPtr> &) override {}
};

// Notes which tasks are handed over and how often the trash is written. It is registered only in
// the middle of the quit test, so the first quit there runs without a trash and the second with
// one.
class FakeTrash : public QObject, public TaskTrash
{
    Q_OBJECT

public:
    QStringList trashed;
    int saves = 0;
    // Stores the summary and not the pointer, so the check reads plainly and the fake does not
    // keep a deleted task alive.
    void trashTask(const QVKCalendarTodoPtr &task) override { trashed << task->objectForKey(kQVKSummaryProperty).toString(); }
    void saveToDisk() override { ++saves; }
};

// The attachments page, made per use: the last one made is the list's.
class FakeAttachments : public QObject, public AttachmentPane
{
    Q_OBJECT

public:
    // The registry creates these objects itself, so this pointer is the test's way to reach the
    // one in use. It is null until the list has made its page, hence it is read only after the
    // start test has run.
    static inline FakeAttachments *last = nullptr;
    FakeAttachments() { last = this; }

    AttachmentOwner shown;
    QWidget page;

    void setOwner(const AttachmentOwner &owner) override { shown = owner; }
    AttachmentOwner owner() const override { return shown; }
    void load() override {}
    void flush() override {}
    void save() override {}
    void addAttachedFile(const QString &) override {}
    void removeAttachedFile(const QString &) override {}
    QStringList attachedFiles() const override { return {}; }
    bool attachedFileIsURL(const QString &) const override { return false; }
    QString displayNameForFile(const QString &file) const override { return file; }
    bool fileExists(const QString &) const override { return false; }
    QIcon imageForFile(const QString &) const override { return {}; }
    QAbstractItemModel *outlineModel() override { return nullptr; }
    QWidget *filesAttachmentView() override { return &page; }
};

// Qt Test runs the private slots in the order they are declared, between initTestCase and
// cleanupTestCase, and they all work on one shared list and store. The start test must come first
// because it brings the list up, and the quit test last because it deletes tasks the others count
// on. Period, criterion and selection carry over from one test to the next.
class tst_QABTaskLocalController : public QObject
{
    Q_OBJECT

private:
    FakeClock *m_clock = nullptr;
    FakeCategories m_categories;
    FakeShell m_shell;
    FakeContactWindows m_windows;
    // Address book ids of the two contacts, known only once the records exist. Tasks refer to
    // people by these ids, and the double click test expects one of them back.
    QString m_ada;
    QString m_bob;
    QMainWindow m_mainWindow;
    // Owned by the menu bar of m_mainWindow. Its actions stand in the order all, month, week, day,
    // so the position of an action equals the stored TaskPeriodeIndex: 1 for month, 2 for week.
    QMenu *m_taskMenu = nullptr;

    QABTaskLocalController *list() { return QABTaskLocalController::sharedInstance(); }
    QVKCalendarTodoManager *store() { return QABTaskLocalModel::sharedInstance()->todoManager(); }

    // Returns the first task with this summary, so the summaries in the test data must stay
    // unique. Null means the store no longer has it, which the quit test uses as its proof of
    // deletion.
    QVKCalendarTodoPtr task(const QString &summary)
    {
        for (const QVKCalendarTodoPtr &todo : store()->todoArray()) {
            if (todo->objectForKey(kQVKSummaryProperty).toString() == summary)
                return todo;
        }
        return nullptr;
    }

    // Sorted, so the comparisons do not depend on the table's sort order. Expected lists must
    // therefore be written alphabetically, and a position in this list is not a row number for
    // selectTasks.
    QStringList displayed()
    {
        QStringList titles;
        for (const QVKCalendarTodoPtr &todo : list()->state().displayedTasks())
            titles << todo->objectForKey(kQVKSummaryProperty).toString();
        titles.sort();
        return titles;
    }

    // The criteria rows as the table draws them: name and count, "-" for a separator.
    QStringList criteriaRows()
    {
        QStringList rows;
        // Separators take a place in the result too, so an index here equals the table row: in
        // March, row 3 is "-" and row 4 is "RED 1".
        for (const QABTaskFilterRow &row : list()->filterController()->rows())
            rows << (row.kind == QABTaskFilterRow::Kind::Separator ? QStringLiteral("-")
                                                                    : row.name + u' ' + QString::number(row.count));
        return rows;
    }

    // Gives -1 when nothing is selected, so a lost selection fails a comparison instead of passing
    // for row 0.
    int selectedCriterion()
    {
        const QModelIndexList rows = list()->taskFilterTableView()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    // Moves the clock to the pending handlings and lets their timers run.
    void settle() { advance(QABTaskLocalController::SelectionDelayMsecs); }

    // Moves the fake time first, then drains the Qt event queue, so that work queued by the move
    // has run before the caller looks at the result. Without the draining a check could still see
    // the state from before the move.
    void advance(qint64 msecs)
    {
        m_clock->advance(msecs);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Selecting a row only schedules the handling; the task table is filled when the delay is
    // over. Settling here lets callers read displayed() straight away, at the price of moving the
    // clock on a little with every call.
    void selectCriterion(int row)
    {
        list()->taskFilterTableView()->selectRow(row);
        settle();
    }

    // Leaves the clock alone on purpose, so that selectionHandling can look at the moments before
    // the delay ends; other callers settle themselves when they need the handling. An empty list
    // just clears the selection.
    void selectTasks(const QList<int> &rows)
    {
        QTKTableView *table = list()->taskTableView();
        table->clearSelection();
        // Rows are added with Select, because selectRow would replace the row chosen before it.
        // Several rows thus cause several selection changes, of which the last one counts for the
        // delay.
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Makes a task that belongs to no store yet. The map is walked in key order, not in the order
    // written at the call, so the values must not depend on being set one after another.
    static QVKCalendarTodoPtr makeTask(const QString &summary, const QVariantMap &values)
    {
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(summary, kQVKSummaryProperty);
        for (auto it = values.begin(); it != values.end(); ++it)
            todo->setObjectForKey(it.value(), it.key());
        return todo;
    }

private slots:
    // Puts everything in place that the list reads when it starts: services, Task menu, contacts,
    // tasks file and preferences. None of it may move behind the first use of the list. If a check
    // fails here, Qt Test skips the test functions.
    void initTestCase()
    {
        // Comes first so that whatever follows already lives at the fixed time.
        m_clock = new FakeClock(Now);
        // These three are registered as existing objects, so the list calls the very members the
        // tests inspect.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &m_shell);
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowOpener>(ClassName::QABContactWindowController,
                                                                               &m_windows);
        // Registered as a type and not as an object: an instance is made on request, and the test
        // finds it through FakeAttachments::last.
        ClassRegistry::registerCreatable<FakeAttachments, AttachmentPane>(ClassName::QABTaskAttachmentController);

        // The main window's Task menu, whose period items the list ticks.
        m_taskMenu = m_mainWindow.menuBar()->addMenu(QStringLiteral("Task"));
        // Tests address these actions by position, so the order is part of the set-up: at(0) is
        // all tasks, at(1) month, at(2) week.
        for (const char *title : {"All Tasks", "Tasks per month", "Tasks per week", "Tasks per day"})
            m_taskMenu->addAction(QString::fromLatin1(title));

        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        const QCKPersonPtr ada = QCKPerson::create();
        ada->setValueForProperty(QStringLiteral("Ada"), kABFirstNameProperty);
        ada->setValueForProperty(QStringLiteral("Lovelace"), kABLastNameProperty);
        const QCKPersonPtr bob = QCKPerson::create();
        bob->setValueForProperty(QStringLiteral("Bob"), kABFirstNameProperty);
        QVERIFY(book->addRecord(ada));
        QVERIFY(book->addRecord(bob));
        // Read after the records were added, so that the tasks below carry ids the address book
        // can resolve. The extra id "gone-person" on "Call Bob" matches no record and must not
        // produce a criteria row.
        m_ada = ada->uniqueId();
        m_bob = bob->uniqueId();

        // The tasks file the tasks mode reads at start.
        const QList<QVKCalendarTodoPtr> tasks{
            makeTask("Buy milk", {{kQVKDueProperty, day(3, 18)}, {kQVKPriorityProperty, "9"},
                                  {kQVKContactIdProperty, QStringList{m_ada}}}),
            makeTask("Call Bob", {{kQVKDTStartProperty, day(3, 18)}, {kQVKDueProperty, day(3, 19)},
                                  {kQVKStatusProperty, "COMPLETED"}, {kQVKCompletedProperty, day(3, 17)},
                                  {kQVKContactIdProperty, QStringList{m_ada, m_bob, "gone-person"}}}),
            makeTask("Write report", {{kQVKDueProperty, day(3, 30)}, {kQVKPriorityProperty, "7"}}),
            makeTask("Old receipt", {{kQVKDueProperty, day(3, 2)}, {kQVKStatusProperty, "COMPLETED"},
                                     {kQVKCompletedProperty, day(3, 10)}}),
            makeTask("Tax form", {{kQVKDueProperty, day(3, 3)}, {kQVKStatusProperty, "COMPLETED"},
                                  {kQVKCompletedProperty, day(3, 11)}, {kQVKPriorityProperty, "9"}}),
            makeTask("Plan trip", {{kQVKDueProperty, day(4, 2)}, {kQVKPriorityProperty, "5"}}),
        };
        // Tasks 0 and 5, "Buy milk" and "Plan trip", are red, and task 1, "Call Bob", is blue. The
        // red ones are due in March and in April, so RED counts 1 in the March view and 2 over all
        // tasks; periodSwitchKeepsTheCriterion checks both numbers.
        m_categories.links.insert(tasks.at(0)->objectForKey(kQVKUIDProperty).toString(), "red");
        m_categories.links.insert(tasks.at(1)->objectForKey(kQVKUIDProperty).toString(), "blue");
        m_categories.links.insert(tasks.at(5)->objectForKey(kQVKUIDProperty).toString(), "red");
        // The folder must exist before the file can be written into it. mkpath also succeeds when
        // the folder is already there.
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QVERIFY(QVKCalendarTodoManager::saveToIcsFile(QABTaskLocalModel::calendarPath(), tasks));

        // A number of days, stored as text. It takes effect in the quit test, which switches the
        // deletion on with TaskDeleteActivate.
        defaults()->setObjectForKey(QStringLiteral("7"), QStringLiteral("TaskDeletePeriod"));
        defaults()->setBoolForKey(true, QStringLiteral("TaskBadge"));
        // Makes the week of Wednesday 18 March begin on the 16th, the date the week test expects.
        defaults()->setBoolForKey(true, QStringLiteral("WeekStartsOnMonday"));
        // Together these three are the state of an earlier session: index 1 is the month, the date
        // is written as yyyyMMdd, and filter index 1 is the second criteria row, the uncompleted
        // tasks.
        defaults()->setIntegerForKey(1, QStringLiteral("TaskPeriodeIndex"));
        defaults()->setObjectForKey(QStringLiteral("20260318"), QStringLiteral("TaskLastDate"));
        defaults()->setIntegerForKey(1, QStringLiteral("TaskFilterIndex"));
    }

    // Runs after the last test, so the clock is there for every test that settles.
    void cleanupTestCase() { delete m_clock; }

    // The tasks mode starts the list, which comes back on its stored period, date and criterion.
    void startShowsTheStoredPeriodDateAndCriterion()
    {
        QABTaskController *mode = QABTaskController::sharedInstance();
        mode->applicationIsStarting();
        // The stored criterion is selected during the start, but its handling is delayed like any
        // other; without this step the task table would not be filled yet.
        settle();
        auto *source = ClassRegistry::find<TaskSourceController>(ClassName::QABTaskLocalController);
        // The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(source, static_cast<TaskSourceController *>(list()));
        mode->displayWithController(list());
        QCOMPARE(mode->filterTabView()->selectedIdentifier(), QString("QABTaskLocalController"));
        QCOMPARE(mode->mainTabView()->currentWidget(), list()->mainView());

        // Five of the six tasks are due in March; "Plan trip" is due on 2 April. Two of the five
        // are open and three completed, which gives the counts 5, 2 and 3 below.
        QCOMPARE(list()->taskCalendarView()->activateMode(), QString("Month"));
        QCOMPARE(list()->taskCalendarView()->calendarDate(), QDate(2026, 3, 18));
        QCOMPARE(QABTaskLocalModel::sharedInstance()->taskMode(), 1);
        // The person no longer in the address book has no row; Ada counts twice.
        QCOMPARE(criteriaRows(), QStringList({"All Tasks 5", "Uncompleted Tasks 2", "Completed Tasks 3", "-", "RED 1",
                                              "BLUE 1", "-", "Ada Lovelace 2", "Bob 1"}));
        QCOMPARE(selectedCriterion(), 1);
        // The open tasks of March. "Plan trip" is open as well but lies outside the month.
        QCOMPARE(displayed(), QStringList({"Buy milk", "Write report"}));
        QVERIFY(m_taskMenu->actions().at(1)->isChecked());
        QVERIFY(!m_taskMenu->actions().at(0)->isChecked());
        QCOMPARE(list()->addButtonImage(), QString("AddMetal"));
        // Nothing is selected yet, so there is nothing to remove; selectionHandling sees the image
        // change once tasks are selected.
        QCOMPARE(list()->removeButtonImage(), QString("RemoveDisabled"));
        QCOMPARE(list()->actionsTaskButton()->menu(), list()->popTaskMenu());
        QVERIFY(list()->mainSplitView()->isSplitterLocked());
        // Today has one open task of the highest priority: the badge shows it.
        QCOMPARE(m_shell.badges, QStringList({"1"}));
    }

    // In these rows reference 0 counts by due date and 1 by start date. A day counts tasks that
    // are both open and of priority 9, and each row with result 0 breaks one of these conditions.
    void dayCounts_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("count");
        // "Buy milk": priority 9, open, due that day.
        QTest::newRow("open, highest, due today") << QDate(2026, 3, 18) << 0 << 1;
        // "Tax form" has priority 9 and is due that day, but it is completed.
        QTest::newRow("completed highest") << QDate(2026, 3, 3) << 0 << 0;
        // "Write report" is open and due that day, but its priority is 7.
        QTest::newRow("priority 7") << QDate(2026, 3, 30) << 0 << 0;
        // "Call Bob" starts on this day but is completed, and "Buy milk" has no start date, so the
        // same day that gives 1 by due date gives 0 here.
        QTest::newRow("by start date, none open") << QDate(2026, 3, 18) << 1 << 0;
    }

    void dayCounts()
    {
        QFETCH(QDate, date);
        QFETCH(int, reference);
        QFETCH(int, count);
        defaults()->setIntegerForKey(reference, QStringLiteral("WarningDateRef"));
        QCOMPARE(list()->numberOfTasksForCalendarDate(date), count);
        // Back to the due date, because the badge test that follows expects the "1" that comes
        // from the task due today.
        defaults()->setIntegerForKey(0, QStringLiteral("WarningDateRef"));
    }

    void badgeFollowsThePreference()
    {
        m_shell.badges.clear();
        defaults()->setBoolForKey(false, QStringLiteral("TaskBadge"));
        list()->applyPreferences(false);
        // With the preference off the shell gets no call at all, not even one with an empty text.
        QVERIFY(m_shell.badges.isEmpty());
        defaults()->setBoolForKey(true, QStringLiteral("TaskBadge"));
        list()->applyPreferences(false);
        QCOMPARE(m_shell.badges, QStringList({"1"}));
    }

    // Each period keeps the criterion by its identity when it still exists, else row 0.
    void periodSwitchKeepsTheCriterion()
    {
        selectCriterion(4); // RED
        QCOMPARE(displayed(), QStringList({"Buy milk"}));
        list()->weekTasksActivated();
        settle();
        // The first date of the period is the Monday before the 18th, as WeekStartsOnMonday asks.
        QCOMPARE(list()->taskCalendarView()->periodeCalendarDate().value(0), QDate(2026, 3, 16));
        // Compared by the row's text, not its number, because the rows are rebuilt for each period
        // and a category may land elsewhere.
        QCOMPARE(criteriaRows().value(selectedCriterion()), QString("RED 1"));
        QCOMPARE(displayed(), QStringList({"Buy milk"}));
        QCOMPARE(defaults()->integerForKey(QStringLiteral("TaskPeriodeIndex")), 2);
        QVERIFY(m_taskMenu->actions().at(2)->isChecked());

        list()->allTasksActivated();
        settle();
        // All tasks have no date to choose, so the calendar is off; the switch to a day below
        // turns it on again.
        QVERIFY(!list()->taskCalendarView()->isCalendarEnabled());
        QCOMPARE(criteriaRows().value(selectedCriterion()), QString("RED 2"));
        QCOMPARE(displayed(), QStringList({"Buy milk", "Plan trip"}));
        QCOMPARE(defaults()->integerForKey(QStringLiteral("TaskPeriodeIndex")), 0);

        // A day without red tasks: back to all tasks of that day.
        list()->taskCalendarView()->setActivateMode(QStringLiteral("Day"));
        QVERIFY(list()->taskCalendarView()->isCalendarEnabled());
        // "Write report" is the one task due on 30 March and has no category, so there is no RED
        // row to return to and the selection falls back to row 0.
        list()->taskCalendarView()->setCalendarDate(QDate(2026, 3, 30));
        settle();
        QCOMPARE(selectedCriterion(), 0);
        QCOMPARE(displayed(), QStringList({"Write report"}));
        QCOMPARE(list()->localCalendarDate(), QDate(2026, 3, 30));
        QVERIFY(list()->isDayMode());
    }

    // Double clicks on the calendar pick the week (its date kept) or the day.
    void calendarDoubleClicks()
    {
        // The previous test left the list in day mode on 30 March; this brings the date back to
        // the 18th.
        list()->todayActivated();
        settle();
        QCOMPARE(list()->currentCalendarDate(), QDate(2026, 3, 18));
        // Emitted by hand in place of a real double click, for which QCalendarWidget sends this
        // signal. "Call Bob" is the task due on the 19th.
        emit list()->taskCalendarView()->calendarWidget()->activated(QDate(2026, 3, 19));
        settle();
        QVERIFY(list()->isDayMode());
        QCOMPARE(list()->localCalendarDate(), QDate(2026, 3, 19));
        QCOMPARE(displayed(), QStringList({"Call Bob"}));
    }

    // Each criterion keeps its own search text.
    void searchIsKeptPerCriterion()
    {
        // The calendar test ended in day mode, and the numbers below are those of the whole of
        // March.
        list()->monthTasksActivated();
        settle();
        selectCriterion(2); // completed
        QLineEdit field;
        // Lower case on purpose: it has to find "Call Bob" among the three completed tasks.
        field.setText(QStringLiteral("call"));
        list()->searchActivated(&field);
        // No settle before this check: a search filters at once, unlike a change of selection.
        QCOMPARE(displayed(), QStringList({"Call Bob"}));
        QCOMPARE(list()->searchFoundTextField()->text(), QString("1 task(s) found"));
        QCOMPARE(list()->lastResearch(), QString("call"));

        m_shell.searchTexts.clear();
        selectCriterion(0);
        // "All Tasks" has had no search yet, so exactly one empty text goes to the field, and the
        // filter and the "found" text vanish with it.
        QCOMPARE(m_shell.searchTexts, QStringList({""}));
        QCOMPARE(displayed().size(), 5);
        QCOMPARE(list()->searchFoundTextField()->text(), QString());

        selectCriterion(2);
        // Coming back restores the text in the field and also applies it, so the list is filtered
        // again without another searchActivated.
        QCOMPARE(m_shell.searchTexts.last(), QString("call"));
        QCOMPARE(displayed(), QStringList({"Call Bob"}));

        // Priority names ignore case; an empty text lifts the filter.
        selectCriterion(0);
        // Matches the priority and not the summary: "Buy milk" and "Tax form" have priority 9,
        // "Write report" 7. The other two tasks of March have no priority and drop out.
        field.setText(QStringLiteral("HIGH"));
        list()->searchActivated(&field);
        QCOMPARE(displayed(), QStringList({"Buy milk", "Tax form", "Write report"}));
        field.clear();
        list()->searchActivated(&field);
        QCOMPARE(displayed().size(), 5);
        QCOMPARE(list()->searchFoundTextField()->text(), QString());
    }

    // The handling runs 0.2 s after the change; a newer change of the same table replaces it.
    void selectionHandling()
    {
        selectCriterion(1); // Buy milk, Write report
        selectTasks({0});
        // With the delay of 200 ms: the first change at 0 would be handled at 200, and the clock
        // stops at 199. The second change at 199 moves the handling to 399, so at 398 there is
        // still no text although the first deadline has passed. The last millisecond triggers it.
        advance(QABTaskLocalController::SelectionDelayMsecs - 1);
        QCOMPARE(list()->searchFoundTextField()->text(), QString());
        selectTasks({0, 1});
        advance(QABTaskLocalController::SelectionDelayMsecs - 1);
        QCOMPARE(list()->searchFoundTextField()->text(), QString());
        advance(1);
        QVERIFY(!list()->selectionHandlingPending());
        QCOMPARE(list()->searchFoundTextField()->text(), QString("2 tasks selected"));
        QCOMPARE(list()->removeButtonImage(), QString("RemoveMetal"));
        // Attachments belong to a single task, so two selected tasks leave the page without an
        // owner, while the web view gets both.
        QVERIFY(std::holds_alternative<std::monostate>(FakeAttachments::last->shown));
        QCOMPARE(list()->webViewController()->owners().size(), 2);

        selectTasks({1});
        settle();
        QCOMPARE(list()->searchFoundTextField()->text(), QString("1 task selected"));
        const auto *owner = std::get_if<QVKCalendarTodoPtr>(&FakeAttachments::last->shown);
        // get_if returns null when the variant holds something else; this check must come before
        // the pointer is followed.
        QVERIFY(owner);
        QCOMPARE(*owner, list()->selectedObjects().value(0));
        QCOMPARE(list()->webViewController()->owners(), list()->selectedObjects());

        // Clearing the selection takes the same delayed path, so it needs a settle before the
        // checks too.
        selectTasks({});
        settle();
        QCOMPARE(list()->searchFoundTextField()->text(), QString());
        QCOMPARE(list()->removeButtonImage(), QString("RemoveDisabled"));
        QVERIFY(list()->webViewController()->owners().isEmpty());
    }

    // An invalid category value stands for the "No Category" item. Row 0 is "Buy milk", which is
    // red, and row 1 is "Write report", which has no category.
    void menuValidation_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QVariant>("category");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("ticked");
        // Printing needs a selection, while import in the next row is possible without one.
        QTest::newRow("print, none") << QList<int>{} << QByteArray("print:") << QVariant() << false << false;
        QTest::newRow("import, none") << QList<int>{} << QByteArray("import:") << QVariant() << true << false;
        QTest::newRow("own category, one") << QList<int>{0} << QByteArray("markTaskWithLabelActivated:")
                                           << QVariant("red") << true << true;
        QTest::newRow("no category, one with") << QList<int>{0} << QByteArray("markTaskWithLabelActivated:")
                                               << QVariant() << true << false;
        QTest::newRow("no category, one without") << QList<int>{1} << QByteArray("markTaskWithLabelActivated:")
                                                  << QVariant() << true << true;
        // With two tasks the item can still be used, but it gets no tick, although the first of
        // them is red.
        QTest::newRow("own category, two") << QList<int>{0, 1} << QByteArray("markTaskWithLabelActivated:")
                                           << QVariant("red") << true << false;
    }

    void menuValidation()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QByteArray, action);
        QFETCH(QVariant, category);
        QFETCH(bool, enabled);
        QFETCH(bool, ticked);
        selectCriterion(1); // Buy milk (red), Write report (none)
        // There is no settle after this, so validation has to answer from the selection as it
        // stands in the table, not from the last handled one.
        selectTasks(rows);
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent("item", action, nullptr, {}, this);
        // The category key travels in the item's data, the same place where the items of the
        // category menu keep theirs.
        item->setData(category);
        QCOMPARE(list()->validateMenuItem(item), enabled);
        QCOMPARE(item->isChecked(), ticked);
        delete item;
    }

    // For a split view 528 high: 50 is raised to the minimum of 100, 250 passes unchanged, and
    // 450, which would leave 78 for the lower part, jumps to the full height and so closes it.
    void dividerLimits_data()
    {
        QTest::addColumn<double>("proposed");
        QTest::addColumn<double>("result");
        QTest::newRow("too high") << 50.0 << 100.0;
        QTest::newRow("free") << 250.0 << 250.0;
        QTest::newRow("near the bottom closes") << 450.0 << 528.0;
    }

    void dividerLimits()
    {
        QFETCH(double, proposed);
        QFETCH(double, result);
        QTKSplitView *middle = list()->middleSplitView();
        // The limits depend on the view's current height, so it is fixed first; otherwise the
        // result 528 would depend on the layout.
        middle->resize(198, 528);
        QCOMPARE(list()->splitViewConstrainSplitPositionOfSubviewAt(middle, proposed, 0), result);
        // The limits hold for the middle divider alone: the same 50 passes unchanged through the
        // main split view.
        QCOMPARE(list()->splitViewConstrainSplitPositionOfSubviewAt(list()->mainSplitView(), 50, 0), 50.0);
    }

    // Sizes are the texts "0" to "2". Small and medium share the height 17 and differ only in the
    // font, so the font check is what tells them apart.
    void rowSizes_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("height");
        QTest::newRow("small") << "0" << 11 << 17;
        QTest::newRow("medium") << "1" << 13 << 17;
        QTest::newRow("large") << "2" << 15 << 23;
    }

    void rowSizes()
    {
        QFETCH(QString, size);
        QFETCH(int, points);
        QFETCH(int, height);
        // Sets the font as well as the height. The expected height below is worked out from the
        // table's font, so it has to be read after this call.
        list()->setRowSizeForTaskTableView(size);
        QCOMPARE(list()->taskTableView()->font().pointSize(), points);
        QCOMPARE(list()->taskTableView()->verticalHeader()->defaultSectionSize(),
                 RowHeight::pixels(height, list()->taskTableView()->font(), list()->taskTableView()));
    }

    // The category menu and the criteria names follow the categories.
    void categoryMenuFollowsTheCategories()
    {
        const auto titles = [this] {
            QStringList result;
            for (QAction *item : list()->categoryTaskMenu()->actions())
                result << (item->isSeparator() ? QStringLiteral("-") : item->text());
            return result;
        };
        QCOMPARE(titles(), QStringList({"No Category", "RED", "BLUE", "GREEN", "-", "Edit Categories..."}));
        // Changing the fake's keys tells nobody; the menu is rebuilt when the notification on the
        // next line arrives, with the categories as its sender.
        m_categories.keys.removeLast();
        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("QABLabelChangedNotification"), &m_categories);
        QCOMPARE(titles(), QStringList({"No Category", "RED", "BLUE", "-", "Edit Categories..."}));
        // The data holds the key "red", not the shown name "RED", since links are stored by key.
        QCOMPARE(list()->categoryTaskMenu()->actions().at(1)->data().toString(), QString("red"));
    }

    void criteriaDoubleClickOpensContacts()
    {
        // Looked up by text, so it needs the March view with all its tasks. If the row is missing,
        // indexOf gives -1 and the next check stops the test before an invalid index is used.
        const int adaRow = int(criteriaRows().indexOf("Ada Lovelace 2"));
        QVERIFY(adaRow > 0);
        QTKTableView *table = list()->taskFilterTableView();
        // A double click on "All Tasks" must open nothing; the exact comparison at the end proves
        // this together with Ada's single window.
        emit table->doubleClicked(table->model()->index(0, 0));
        emit table->doubleClicked(table->model()->index(adaRow, 0));
        QCOMPARE(m_windows.opened, QStringList({m_ada}));
    }

    void screenshot()
    {
        list()->setRowSizeForTaskTableView(QStringLiteral("0"));
        selectCriterion(0);
        selectTasks({0});
        // Lets the details of the selected task appear before the picture is taken.
        settle();
        QWidget *page = QABTaskController::sharedInstance()->taskMainView();
        page->resize(1000, 620);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(page->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/tasks-list.png")));
        // The next test starts from a hidden list, so the page must not stay open.
        page->hide();
    }

    // A save while the list is not on screen leaves its period as built; showing the list builds
    // the period the save asked for (all tasks, for a task outside the month shown).
    void aSaveWhileHiddenIsShownWithThePeriodItAskedFor()
    {
        list()->monthTasksActivated();
        selectCriterion(0);
        // Checks the premise: if the list were visible, the save could switch the period at once
        // and the test would prove nothing.
        QVERIFY(!list()->mainView()->isVisible());
        QVERIFY(!displayed().contains(QStringLiteral("Plan trip"))); // due in April
        // "Plan trip" is due on 2 April, so the March view cannot show it. The save asks for all
        // tasks, but the two checks after it still find March.
        list()->saveEditedTask(task(QStringLiteral("Plan trip")));
        QCOMPARE(list()->taskCalendarView()->activateMode(), QString("Month"));
        QVERIFY(!displayed().contains(QStringLiteral("Plan trip")));

        QWidget *page = QABTaskController::sharedInstance()->taskMainView();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QCOMPARE(list()->taskCalendarView()->activateMode(), QString("All"));
        QVERIFY(displayed().contains(QStringLiteral("Plan trip")));
        // Shown again, the list keeps what was built.
        page->hide();
        // Choosing the month while hidden takes effect by itself. Showing the page again must not
        // bring back "All", because that request was used up the first time.
        list()->monthTasksActivated();
        page->show();
        QCOMPARE(list()->taskCalendarView()->activateMode(), QString("Month"));
        page->hide();
        // Saves finish in the background; waiting here keeps this one from running into the quit
        // test's own writing.
        QABTaskLocalModel::sharedInstance()->waitForSaves();
    }

    // At quit, completed tasks older than the period go (for good without a trash), then the
    // date and criterion are kept and the store written: the quit's own change alone, over an
    // archive that held every task, is written too.
    void quitRemovesOldCompletedTasks()
    {
        QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
        // Writes an archive that holds all the tasks first. Only then does a shorter archive after
        // the quit prove that the quit wrote its own deletions.
        model->saveDataSource();
        model->waitForSaves();
        // Reads the archive from disk on every call, so it shows what was really written and not
        // what the store holds in memory. A failed read gives an empty list, which makes the
        // comparisons below fail.
        const auto archived = [] {
            const Expected<QVKCalendarTodoManager::Ptr> read =
                QVKCalendarTodoManager::initWithArchiveFile(QABTaskLocalModel::archivePath());
            QStringList summaries;
            for (const QVKCalendarTodoPtr &each : read ? read.value()->todoArray() : QList<QVKCalendarTodoPtr>())
                summaries.append(each->objectForKey(kQVKSummaryProperty).toString());
            summaries.sort();
            return summaries;
        };
        QVERIFY(archived().contains(QStringLiteral("Old receipt")));
        defaults()->setIntegerForKey(1, QStringLiteral("TaskDeleteActivate"));
        // Earlier tests moved the clock on with each settle, so it is set back to the exact start.
        m_clock->setNow(QDateTime(QDate(2026, 3, 18), QTime(10, 0))); // limit: 11 March
        // Differs from the index 1 stored at the set-up, so finding 2 below proves that the quit
        // stored it.
        selectCriterion(2);
        LogCapture log;
        list()->applicationIsTerminating();
        QVERIFY(!task("Old receipt"));   // completed 10 March, 8 days before
        // Completed at 09:00 with the quit at 10:00, so a little more than seven days ago, and
        // still kept: the limit is a matter of days, and the limit day itself stays.
        QVERIFY(task("Tax form"));       // completed 11 March, 7 days before
        QVERIFY(log.contains("1 old completed tasks deleted for good"));
        QCOMPARE(defaults()->stringForKey(QStringLiteral("TaskLastDate")), list()->localCalendarDate().toString("yyyyMMdd"));
        QCOMPARE(defaults()->integerForKey(QStringLiteral("TaskFilterIndex")), 2);
        // Checked without waiting for saves, so the quit has to have written the archive by the
        // time it returns.
        QCOMPARE(archived(), QStringList({"Buy milk", "Call Bob", "Plan trip", "Tax form", "Write report"}));

        // With the trash plug-in the tasks go there, and the trash is written once.
        FakeTrash trash;
        ClassRegistry::registerObject<FakeTrash, TaskTrash>(ClassName::QABTrashTaskController, &trash);
        // Moves the limit from 11 to 12 March, so "Tax form", completed on the 11th, is now too
        // old. "Call Bob", completed on the 17th, stays.
        m_clock->advanceDays(1);
        list()->applicationIsTerminating();
        // "Old receipt" is not listed: it left the store at the first quit, before there was a
        // trash.
        QCOMPARE(trash.trashed, QStringList({"Tax form"}));
        QCOMPARE(trash.saves, 1);
        QVERIFY(!task("Tax form"));
        QCOMPARE(archived(), QStringList({"Buy milk", "Call Bob", "Plan trip", "Write report"}));
        // The trash is a local object, so it must leave the registry before this function ends;
        // otherwise the registry would keep pointing at a destroyed object.
        ClassRegistry::unregisterClass(ClassName::QABTrashTaskController);
    }
};

// The classes with Q_OBJECT are defined in a .cpp file, so the generated .moc has to be included
// after them; without it their meta-object code would be missing at link time.
CW_TEST_MAIN(tst_QABTaskLocalController)
#include "tst_QABTaskLocalController.moc"
