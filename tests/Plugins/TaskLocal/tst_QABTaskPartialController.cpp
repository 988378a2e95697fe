// The partial task table with this test as its caller: a table of four columns, the rows it hands
// in, sorting, the notifications it follows, the shortened texts, completion through the save
// path, opening, and a table that outlives its controller.
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Contracts/Tasks.h"
#include "FakeClock.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskPartialController.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDir>
#include <QHeaderView>

namespace {

// The dates of the sample tasks lie on both sides of this moment: 1 and 10 March are past, 20 and
// 25 March are still to come. Moving it across one of them changes which rows carry an alert
// image.
const QDateTime Now(QDate(2026, 3, 18), QTime(10, 0));

// The task is dereferenced without a check, so rows() works on the condition that the controller
// has dropped the null entry init() hands in.
QString summary(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKSummaryProperty).toString();
}

QString uid(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKUIDProperty).toString();
}

} // namespace

// Answers the category questions from two fixed keys. The name of "1" is short enough for the
// label column, that of "2" is not until the column is widened, and shortenedTexts() depends on
// both.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // Maps a task's UID to a category key. It is filled once in initTestCase(), and a task without
    // an entry, such as "Minutes", gets an empty key and so an empty label cell.
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {"1", "2"}; }
    QStringList getRecordKeys() override { return {}; }
    // A key other than "1" and "2", the empty one included, gives a null string instead of a
    // placeholder name.
    QString nameForKey(const QString &key) override
    {
        return key == u"1" ? "Home" : key == u"2" ? "Quarterly reporting and planning for the board" : QString();
    }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override { return {}; }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &, const QString &) override {}
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &) override {}
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool enabled) override { return QTKImage::emptyImageWithColor(Qt::red, enabled); }
    QImage checkedImageForKey(const QString &, bool enabled) override { return QTKImage::checkedImageWithColor(Qt::red, enabled); }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
};

// Stands in for the window manager and notes which tasks it was asked to open. The list is not
// emptied between tests, so a second test that opens tasks would have to allow for the titles left
// by completion().
class FakeTaskWindows : public QObject, public TaskWindows
{
    Q_OBJECT

public:
    QStringList opened;
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &) override {}
    void editInSeparateWindowWithTask(const QVKCalendarTodoPtr &) override {}
    void editInSeparateWindowWithTaskIsEdited(const QVKCalendarTodoPtr &, bool) override {}
    // Titles are kept in the order handed over, so a comparison also checks the order in which the
    // controller gathered the rows.
    void openInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks) override
    {
        for (const QVKCalendarTodoPtr &task : tasks)
            opened << summary(task);
    }
    void editInSeparateWindow(const QList<QVKCalendarTodoPtr> &) override {}
    bool editedTask(const QVKCalendarTodoPtr &) override { return false; }
    void reloadWebViewForTask(const QVKCalendarTodoPtr &) override {}
    void reloadTaskLabel(const QVKCalendarTodoPtr &) override {}
    void forceClosingWindowForTask(const QVKCalendarTodoPtr &) override {}
    void forceClosingWindowForTasks(const QList<QVKCalendarTodoPtr> &) override {}
    void closeTask(const QVKCalendarTodoPtr &) override {}
};

class FakeMirror : public QObject, public TaskMirror
{
    Q_OBJECT

public:
    // Counts every call of updateTasks() over the whole run and is not reset, which is why
    // completion() compares differences and not totals.
    int saves = 0;
    void updateTasks() override { ++saves; }
};

// The tasks, the store and the fakes last for the whole run, while each test gets a new table and
// controller from init(). A test that alters a task therefore has to put it back, or the later
// ones start from other titles and dates.
class tst_QABTaskPartialController : public QObject
{
    Q_OBJECT

    FakeClock *m_clock = nullptr;
    // The fakes are members because initTestCase() registers their addresses, which must stay
    // valid through every test function.
    FakeCategories m_categories;
    FakeTaskWindows m_windows;
    FakeMirror m_mirror;
    QList<QVKCalendarTodoPtr> m_tasks;
    // Declared before the controller, so that even plain member destruction takes the controller
    // down first and the table it was lent second.
    std::unique_ptr<QTKTableView> m_table;
    std::unique_ptr<QABTaskPartialController> m_partial;

    // Finds a task by its present summary: once "Minutes" has been renamed to "Actions", the old
    // title gives a null pointer and the new one finds the same object. With equal titles the
    // first in the list wins.
    QVKCalendarTodoPtr task(const QString &title)
    {
        for (const QVKCalendarTodoPtr &todo : std::as_const(m_tasks)) {
            if (summary(todo) == title)
                return todo;
        }
        return nullptr;
    }

    // Reads the order from the controller, not from the view, and so needs a live m_partial. After
    // the controller is gone it must not be called.
    QStringList rows()
    {
        QStringList titles;
        for (const QVKCalendarTodoPtr &todo : m_partial->displayedDistantTasks())
            titles << summary(todo);
        return titles;
    }

    // Turns selected view rows into titles through rows(), which holds as long as the view and the
    // controller number their rows alike. Sorting makes the result independent of the order in
    // which the selection model reports rows.
    QStringList selected()
    {
        QStringList titles;
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            titles << rows().at(index.row());
        titles.sort();
        return titles;
    }

    // The title has to be listed at the time of the call, since an unknown one gives row -1.
    void select(const QString &title)
    {
        m_table->clearSelection();
        // The Rows flag spreads the selection over all columns. That is needed because
        // selectedRows(), used by selected(), reports a row only when it is selected across its
        // full width.
        m_table->selectionModel()->select(m_table->model()->index(int(rows().indexOf(title)), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Asks the model directly with the enum value as column number, so a cell can be read even
    // when the table's layout leaves its column out. The title must be listed.
    QVariant cell(const QString &title, TaskSortOrder::Column column, int role = Qt::DisplayRole)
    {
        return m_table->model()->index(int(rows().indexOf(title)), int(column)).data(role);
    }

    // The summary goes in first and the other values follow, so a summary among the values would
    // replace the title. No UID is set here.
    static QVKCalendarTodoPtr makeTask(const QString &title, const QVariantMap &values)
    {
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(title, kQVKSummaryProperty);
        for (auto it = values.begin(); it != values.end(); ++it)
            todo->setObjectForKey(it.value(), it.key());
        return todo;
    }

private slots:
    // Runs once. The clock and the fake services are put in place before the shared task model is
    // first asked for.
    void initTestCase()
    {
        m_clock = new FakeClock(Now);
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeTaskWindows, TaskWindows>(ClassName::QABTaskWindowController, &m_windows);
        ClassRegistry::registerObject<FakeMirror, TaskMirror>(ClassName::QABIpodModel, &m_mirror);
        // mkpath() also succeeds when the folder is already there. A failure at this point makes
        // Qt Test leave out all the test functions.
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QABTaskLocalModel::sharedInstance()->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        // "Quote" is overdue but starts later, "Agenda" has started but is due later, and
        // "Minutes" has neither date. Switching the reference from due to start thus swaps the
        // alert between the first two. The twelve contacts of "Quote" give the people column a
        // count of two digits.
        m_tasks = {makeTask("Quote", {{kQVKDueProperty, QDateTime(QDate(2026, 3, 10), QTime(9, 0))},
                                      {kQVKDTStartProperty, QDateTime(QDate(2026, 3, 20), QTime(9, 0))},
                                      {kQVKContactIdProperty, QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}}}),
                   makeTask("Agenda", {{kQVKDueProperty, QDateTime(QDate(2026, 3, 25), QTime(9, 0))},
                                       {kQVKDTStartProperty, QDateTime(QDate(2026, 3, 1), QTime(9, 0))}}),
                   makeTask("Minutes", {})};
        for (const QVKCalendarTodoPtr &todo : std::as_const(m_tasks))
            QABTaskLocalModel::sharedInstance()->todoManager()->addTodo(todo);
        // Links are keyed by UID, which is read here after the tasks have joined the store.
        // "Minutes" stays without one on purpose.
        m_categories.links.insert(uid(task("Quote")), "2");
        m_categories.links.insert(uid(task("Agenda")), "1");
    }

    void cleanupTestCase() { delete m_clock; }

    // The caller's way: a table, the controller, the tasks, a reload.
    void init()
    {
        m_table = std::make_unique<QTKTableView>();
        m_partial = std::make_unique<QABTaskPartialController>();
        m_partial->setLocalTableView(m_table.get());
        // Widths pair with identifiers by position: 120 for the title and 90 for the label, the
        // limit shortenedTexts() measures against. Together they take 280 points, so the 400 wide
        // table shows every column without scrolling.
        m_table->setColumnLayout({"TASK_STATUS", "TASK_WARNING", "TASK_TITLE", "TASK_PEOPLE", "TASK_LABEL"}, {20, 20, 120, 30, 90});
        // The null in the middle checks that empty entries are dropped: four are handed in and
        // three rows are expected.
        m_partial->setTasks({task("Quote"), task("Agenda"), nullptr, task("Minutes")});
        m_partial->reloadTaskTableView();
        m_table->resize(400, 200);
        m_table->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_table.get()));
    }

    // Runs after a failed test too. The controller goes before the table it works on, and
    // resetting it a second time after tableOutlivesController() does nothing. The preference is
    // removed so that the start date chosen in warningReference() does not carry over to the next
    // test.
    void cleanup()
    {
        m_partial.reset();
        m_table.reset();
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("WarningDateRef"));
    }

    void rowsAndHeaderCycle()
    {
        // Before a header click the rows keep the order in which they were handed in.
        QCOMPARE(rows(), QStringList({"Quote", "Agenda", "Minutes"}));
        select("Agenda");
        m_partial->tableViewDidClickTableColumn("TASK_TITLE");
        QCOMPARE(m_table->indicatorImageInTableColumn("TASK_TITLE"), QTKImage::arrowDownImage());
        QCOMPARE(rows(), QStringList({"Agenda", "Minutes", "Quote"}));
        // Emitting the table's own signal, where the first click called the method directly, also
        // proves that the controller is connected to the table. The order turns to descending, and
        // a third click brings ascending back, not the unsorted order.
        emit m_table->didClickTableColumn("TASK_TITLE");
        QCOMPARE(rows(), QStringList({"Quote", "Minutes", "Agenda"}));
        // "Agenda" went from row 1 to row 0 and then to row 2, so the selection has to follow the
        // task and not the row number.
        QCOMPARE(selected(), QStringList{"Agenda"});
        emit m_table->didClickTableColumn("TASK_TITLE");
        QCOMPARE(rows(), QStringList({"Agenda", "Minutes", "Quote"}));
        QVERIFY(!m_partial->tableViewColumnShouldHide("TASK_WARNING"));
        QVERIFY(m_partial->tableViewColumnShouldHide("TASK_PEOPLE"));
    }

    // A change of a listed task re-sorts keeping the selection; of another task, nothing.
    void followsItsOwnTasks()
    {
        m_partial->tableViewDidClickTableColumn("TASK_TITLE");
        select("Minutes");
        int resets = 0;
        // A model reset clears the selection of a view, so the check of selected() further down
        // also shows that the controller restores it.
        connect(m_partial->model(), &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        NotificationCenter *center = NotificationCenter::defaultCenter();
        const auto changed = [center](const QString &id) {
            center->postNotification(QLatin1String(QABTaskHasChangedNotification), nullptr,
                                     {{QLatin1String(QABTaskHasChangedUIDKey), id}});
        };
        changed(QStringLiteral("not-listed"));
        QCOMPARE(resets, 0);
        // The value is changed first and announced afterwards. One reset is expected for both
        // steps together, and "Actions" moves ahead of "Agenda", from row 1 to row 0.
        task("Minutes")->setObjectForKey(QStringLiteral("Actions"), kQVKSummaryProperty);
        changed(uid(task("Actions")));
        QCOMPARE(resets, 1);
        QCOMPARE(rows(), QStringList({"Actions", "Agenda", "Quote"}));
        QCOMPARE(selected(), QStringList{"Actions"});
        // Gives the shared task its old title back, because the later tests look it up as
        // "Minutes".
        task("Actions")->setObjectForKey(QStringLiteral("Minutes"), kQVKSummaryProperty);
    }

    // The warning reference changed in the Tasks pane moves the alert images at once.
    void warningReference()
    {
        using C = TaskSortOrder::Column;
        QVERIFY(!cell("Quote", C::Warning, Qt::DecorationRole).isNull()); // due on the 10th
        QVERIFY(cell("Agenda", C::Warning, Qt::DecorationRole).isNull());
        // The value must be stored before the notification goes out, as the controller answers the
        // notification by taking up the new reference. Here 1 selects the start date, which
        // warningProperty() confirms.
        UserDefaults::standardUserDefaults()->setIntegerForKey(1, QStringLiteral("WarningDateRef"));
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABWarningRefDateChanged), nullptr);
        QCOMPARE(m_partial->warningProperty(), QString("DTSTART"));
        QVERIFY(cell("Quote", C::Warning, Qt::DecorationRole).isNull()); // starts on the 20th
        QVERIFY(!cell("Agenda", C::Warning, Qt::DecorationRole).isNull());
    }

    // A category name or contact count too wide for its column ends in the ellipsis; short ones stay whole.
    void shortenedTexts()
    {
        using C = TaskSortOrder::Column;
        const QString longName = cell("Quote", C::Label).toString();
        QVERIFY2(longName.endsWith(u'\u2026'), qPrintable(longName));
        // Rules out a cell reduced to the bare ellipsis: part of the name has to survive.
        QVERIFY(longName.size() > 1);
        // The width is measured with the ellipsis included and in the table's own font, against
        // the 90 points given in init().
        QVERIFY(m_table->fontMetrics().horizontalAdvance(longName) <= 90);
        QCOMPARE(cell("Agenda", C::Label).toString(), QString("Home"));
        QCOMPARE(cell("Minutes", C::Label).toString(), QString());
        // A header does not make a section narrower than its minimum size, so the minimum has to
        // drop before the 14 point column below can take effect.
        m_table->horizontalHeader()->setMinimumSectionSize(4);
        m_table->setColumnLayout({"TASK_TITLE", "TASK_PEOPLE", "TASK_LABEL"}, {120, 14, 400});
        // Both texts follow the new widths: the count no longer fits into 14 points, while the
        // long name that was cut at 90 is whole at 400.
        QVERIFY(cell("Quote", C::People).toString().endsWith(u'\u2026'));
        QCOMPARE(cell("Quote", C::Label).toString(), QString("Quarterly reporting and planning for the board"));
    }

    // Completion toggles both values, disarms and re-arms, and writes the store once; stars and
    // double clicks change nothing.
    void completion()
    {
        const QVKCalendarTodoPtr agenda = task("Agenda");
        auto reminder = std::make_shared<QVKCalendarReminder>();
        // The date lies years after the fixed clock, so the reminder is still to come when the
        // task is reopened and its timer can be armed again.
        reminder->setRunTimeCalendarDate(QDateTime(QDate(2030, 1, 1), QTime(9, 0)));
        reminder->setReferenceUID(uid(agenda));
        agenda->addReminder(reminder);
        QVKCalendarReminderManager *reminders = QVKCalendarReminderManager::sharedInstance();
        reminders->addReminder(reminder);
        int saves = m_mirror.saves;
        m_partial->completeTaskAtIndex(int(rows().indexOf("Agenda")));
        // Status and completion date both change, yet the store may be written just once.
        QCOMPARE(m_mirror.saves - saves, 1);
        QCOMPARE(agenda->objectForKey(kQVKStatusProperty).toString(), QString("COMPLETED"));
        // The stamp equals the fixed moment exactly because the time comes from the fake clock.
        QCOMPARE(agenda->objectForKey(kQVKCompletedProperty).toDateTime(), Now);
        QVERIFY(!reminders->timerForReminderUID(reminder->reminderUID()));
        saves = m_mirror.saves;
        m_partial->completeTaskAtIndex(int(rows().indexOf("Agenda")));
        QCOMPARE(m_mirror.saves - saves, 1);
        // Reopening removes both values altogether; an empty or different status would still be
        // valid and fail here.
        QVERIFY(!agenda->objectForKey(kQVKStatusProperty).isValid());
        QVERIFY(!agenda->objectForKey(kQVKCompletedProperty).isValid());
        QVERIFY(reminders->timerForReminderUID(reminder->reminderUID()));
        m_partial->completeTaskAtIndex(99); // past the end: nothing

        // The priority column is not part of the layout set in init(), so its index is taken from
        // the model itself.
        const QModelIndex stars = m_table->model()->index(0, int(TaskSortOrder::Column::Priority));
        QVERIFY(!m_table->model()->setData(stars, QStringLiteral("3"), Qt::EditRole));
        QVERIFY(!(m_table->model()->flags(stars) & Qt::ItemIsEditable));
        QCOMPARE(m_table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The new controller has not been sorted, so rows 0 and 2 are "Quote" and "Minutes". Row 7
        // does not exist among the three and is passed over.
        m_partial->openTaskInSeparateWindow({0, 2, 7});
        QCOMPARE(m_windows.opened, QStringList({"Quote", "Minutes"}));
    }

    // The table outlives its controller: no rows, no dangling model, no reaction to changes.
    void tableOutlivesController()
    {
        m_partial.reset();
        QVERIFY(!m_table->model());
        // The first two columns end at 40 and the title column reaches to 160, so this point would
        // hit the title cell of the first row if rows were left.
        QVERIFY(!m_table->indexAt(QPoint(60, 5)).isValid());
        // The UID belongs to a task that was listed, so a subscription left behind would now call
        // into the destroyed controller. The header click below tests the table's connection in
        // the same way.
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABTaskHasChangedNotification), nullptr,
                                                              {{QLatin1String(QABTaskHasChangedUIDKey), uid(task("Quote"))}});
        emit m_table->didClickTableColumn("TASK_TITLE");
        // Grabbing renders the widget, which takes the painting code through a table without a
        // model.
        QVERIFY(!m_table->grab().isNull());
    }
};

CW_TEST_MAIN(tst_QABTaskPartialController)
#include "tst_QABTaskPartialController.moc"
