// The per-contact task table over the real store and the real task list's save path: the rows of
// the selected contacts, completion and stars (one store write, reminders), the drag, the header
// cycle, the stored layout, categories, the add and remove commands, export.
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/TaskWindows.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "LogCapture.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskForContactController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuietContactMode.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// One log shared by the fake windows and the tests. FakeTaskWindows appends a line for each
// request it records, in call order, and init() empties the log before each test function, so a
// comparison sees no entries from an earlier one.
QStringList &calls()
{
    static QStringList lines;
    return lines;
}

// A null task gives the text "nil", so a missing task shows up as a readable difference in a
// comparison instead of being dereferenced.
QString summary(const QVKCalendarTodoPtr &task)
{
    return task ? task->objectForKey(kQVKSummaryProperty).toString() : QStringLiteral("nil");
}

// Has no null check, unlike summary(): the task must exist, so a title passed through task() has
// to be in the store.
QString uid(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKUIDProperty).toString();
}

QImage swatch(const QColor &color)
{
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

// An in-memory category service with two categories, "2" (Work, red) and "10" (Home, blue).
// Numeric key order puts Work first while name order puts Home first, which lets headerCycle tell
// a sort by name from a sort by number.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // Maps an object's id to its category key. There is one key per object, so a new link replaces
    // the old one, and an object without an entry has no category.
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {"2", "10"}; }
    QStringList getRecordKeys() override { return {}; }
    // An unknown key, the empty one included, gives a null string rather than a name.
    QString nameForKey(const QString &key) override { return key == u"2" ? "Work" : key == u"10" ? "Home" : QString(); }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &key) override { return key == u"2" ? Qt::red : Qt::blue; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &key) override { return swatch(colorForKey(key)); }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    // The arguments come as key then object, the reverse of how the hash is keyed.
    void addLinkForKey(const QString &key, const QString &objectId) override { links.insert(objectId, key); }
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &objectId) override { links.remove(objectId); }
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
    // An empty key stands for no category and is passed on as an invalid QColor; without this test
    // colorForKey would answer blue for it, the colour of Home.
    QImage switchImageForKey(const QString &key, bool enabled) override
    {
        return QTKImage::emptyImageWithColor(key.isEmpty() ? QColor() : colorForKey(key), enabled);
    }
    QImage checkedImageForKey(const QString &key, bool enabled) override
    {
        return QTKImage::checkedImageWithColor(key.isEmpty() ? QColor() : colorForKey(key), enabled);
    }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
};

// The task windows, recording what they are asked.
class FakeTaskWindows : public QObject, public TaskWindows
{
    Q_OBJECT

public:
    // Joins the titles in the order given and does not sort, so a comparison with its result
    // checks the order of the tasks too. It is static because drag() uses it without a window
    // object.
    static QString titles(const QList<QVKCalendarTodoPtr> &tasks)
    {
        QStringList all;
        for (const QVKCalendarTodoPtr &task : tasks)
            all << summary(task);
        return all.join(", ");
    }
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &) override {}
    void editInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) override { calls() << "editWithTask(" + summary(task) + ')'; }
    // Records the contact ids of the new task joined by "+", for instance "editNew(a+b, YES)" for
    // two contacts. A task without contacts leaves the place empty: "editNew(, YES)".
    void editInSeparateWindowWithTaskIsEdited(const QVKCalendarTodoPtr &task, bool edited) override
    {
        calls() << QStringLiteral("editNew(%1, %2)")
                       .arg(task->objectForKey(kQVKContactIdProperty).toStringList().join(u'+'), edited ? "YES" : "NO");
    }
    void openInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks) override { calls() << "open(" + titles(tasks) + ')'; }
    void editInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks) override { calls() << "edit(" + titles(tasks) + ')'; }
    bool editedTask(const QVKCalendarTodoPtr &) override { return false; }
    void reloadWebViewForTask(const QVKCalendarTodoPtr &) override {}
    void reloadTaskLabel(const QVKCalendarTodoPtr &task) override { calls() << "reloadTaskLabel(" + summary(task) + ')'; }
    void forceClosingWindowForTask(const QVKCalendarTodoPtr &) override {}
    void forceClosingWindowForTasks(const QList<QVKCalendarTodoPtr> &) override {}
    void closeTask(const QVKCalendarTodoPtr &) override {}
};

// Counts the writes of the store: the model tells its outside copy after each.
class FakeMirror : public QObject, public TaskMirror
{
    Q_OBJECT

public:
    // Never set back to zero, so a test notes the value before an action and compares the
    // difference afterwards.
    int saves = 0;
    void updateTasks() override { ++saves; }
};

// Stands in for the contacts mode; a test sets its selection directly through the list. It is
// registered in addTaskCommand and not in initTestCase, because that test first needs the mode to
// be absent.
class FakeContactMode : public QuietContactMode
{
    Q_OBJECT

public:
    QList<QCKPersonPtr> selected;
    QList<QCKPersonPtr> selectedObjects() override { return selected; }
};

// The table, the task list, the model and the reminder manager are shared instances, and the
// fixture tasks are created once, so the test functions work on common state. Qt runs them in the
// order of declaration. A test that changes a fixture task's priority, completion or category
// therefore puts it back at its end, since later ones count on those values.
class tst_QABTaskForContactController : public QObject
{
    Q_OBJECT

    FakeCategories m_categories;
    FakeTaskWindows m_windows;
    FakeMirror m_mirror;
    FakeContactMode m_contacts;
    QCKPersonPtr m_ada = QCKPerson::create();
    QCKPersonPtr m_bob = QCKPerson::create();
    // Has no task in the fixture, which gives rowsForTheSelectedContacts a known contact with no
    // rows; modelNotificationSearchesAgain adds one for a moment.
    QCKPersonPtr m_cy = QCKPerson::create();
    QWidget m_window;

    QABTaskForContactController *table() { return QABTaskForContactController::sharedInstance(); }
    QTKTableView *view() { return table()->taskTableView(); }
    QVKCalendarTodoManager *store() { return QABTaskLocalModel::sharedInstance()->todoManager(); }

    // Searches the store and not the table, so it also finds tasks that have no row at present.
    // The first match wins, which means titles have to be unique; an unknown title gives null.
    QVKCalendarTodoPtr task(const QString &title)
    {
        for (const QVKCalendarTodoPtr &todo : store()->todoArray()) {
            if (summary(todo) == title)
                return todo;
        }
        return nullptr;
    }

    // The titles in the order in which the table lists them, for tests that check sorting.
    QStringList rows()
    {
        QStringList titles;
        for (const QVKCalendarTodoPtr &todo : table()->displayedDistantTasks())
            titles << summary(todo);
        return titles;
    }

    // For tests that care about which tasks are listed and not about the order, which depends on
    // the current sort column.
    QStringList sortedRows()
    {
        QStringList titles = rows();
        titles.sort();
        return titles;
    }

    // Sorted by title, so expected lists have to be alphabetical whatever order the rows have:
    // selecting "Lunch" and "Call back" reads back as "Call back", "Lunch".
    QStringList selected()
    {
        QStringList titles;
        for (const QVKCalendarTodoPtr &todo : table()->selectedObjects())
            titles << summary(todo);
        titles.sort();
        return titles;
    }

    // Replaces the selection through the view's selection model. The Rows flag extends each column
    // 0 index to its whole row, and Select adds to what the loop has chosen so far. Each title
    // must have a row at that moment, because its row number is used to build the index.
    void select(const QStringList &titles)
    {
        view()->clearSelection();
        for (const QString &title : titles)
            view()->selectionModel()->select(view()->model()->index(table()->getRowForTask(task(title)), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // True while the reminder manager holds a timer for the task's first reminder. The task must
    // have at least one reminder, as constFirst() may not be called on an empty list; in the
    // fixture that is Lunch.
    bool armed(const QVKCalendarTodoPtr &todo)
    {
        return QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(todo->reminders().constFirst()->reminderUID());
    }

    // Fills in the task completely before it goes to the store. With no persons the contact
    // property is left unset rather than set to an empty list. The extra values are written last,
    // so they win over the title and the contacts if a key is repeated.
    void addTask(const QString &title, const QList<QCKPersonPtr> &persons, const QVariantMap &values = {})
    {
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(title, kQVKSummaryProperty);
        QStringList ids;
        for (const QCKPersonPtr &person : persons)
            ids << person->uniqueId();
        if (!ids.isEmpty())
            todo->setObjectForKey(ids, kQVKContactIdProperty);
        for (auto it = values.begin(); it != values.end(); ++it)
            todo->setObjectForKey(it.value(), it.key());
        // Goes straight to the store without telling the table, so a new task gets its row when
        // the table next searches.
        store()->addTodo(todo);
    }

    // The menu rebuilt, as it opens.
    QFKMenuItem *categoryItem(const QString &title)
    {
        table()->menuNeedsUpdate(table()->categoryTaskMenu());
        return existingItem(title);
    }

    // Looks through the menu as it stands, without rebuilding it. After a call to categoryItem()
    // it therefore returns an item of the same build, and the two can be used side by side. Gives
    // null when no item has that title.
    QFKMenuItem *existingItem(const QString &title)
    {
        for (QAction *action : table()->categoryTaskMenu()->actions()) {
            if (action->text() == title)
                return qobject_cast<QFKMenuItem *>(action);
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // The fakes are registered before the model and the table are first used, so that a lookup
        // by class name finds them from the start.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeTaskWindows, TaskWindows>(ClassName::QABTaskWindowController, &m_windows);
        ClassRegistry::registerObject<FakeMirror, TaskMirror>(ClassName::QABIpodModel, &m_mirror);
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QABTaskLocalModel::sharedInstance()->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        // The priorities 9, 3 and 5 are all different, so a sort by priority has a single right
        // order. Ada has Send invoice, Bob has Call back, and both share Lunch.
        addTask("Send invoice", {m_ada}, {{kQVKPriorityProperty, "9"}, {kQVKDueProperty, QDateTime(QDate(2026, 3, 2), QTime(9, 0))}});
        addTask("Lunch", {m_ada, m_bob}, {{kQVKPriorityProperty, "3"}, {kQVKDueProperty, QDateTime(QDate(2026, 3, 9), QTime(9, 0))}});
        addTask("Call back", {m_bob}, {{kQVKPriorityProperty, "5"}, {kQVKStatusProperty, "COMPLETED"},
                                       {kQVKCompletedProperty, QDateTime(QDate(2026, 3, 1), QTime(9, 0))}});
        // Has no contact, so it must never appear in a table that lists tasks by contact; the row
        // comparisons would show it.
        addTask("Nobody's", {});
        // Links are stored by UID, which is read from the stored tasks, so they can be made only
        // after the tasks exist. Call back stays without a category on purpose of the tests that
        // need such a task.
        m_categories.links.insert(uid(task("Lunch")), "10");
        m_categories.links.insert(uid(task("Send invoice")), "2");
        // The reminder is set far ahead so that it does not come due during the run and its timer
        // stays pending. It is added to the task, where armed() finds its UID, and to the manager,
        // which holds the timer.
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(QDateTime(QDate(2030, 1, 1), QTime(9, 0)));
        reminder->setReferenceUID(uid(task("Lunch")));
        task("Lunch")->addReminder(reminder);
        QVKCalendarReminderManager::sharedInstance()->addReminder(reminder);

        m_window.resize(900, 260);
        auto *layout = new QVBoxLayout(&m_window);
        // The layout makes the table's view a child of m_window, so from here on the window owns
        // it and sets its size.
        layout->addWidget(table()->displayView());
        m_window.show();
        // Key clicks, focus and the measured column widths need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    // Runs before every test function and, for those with data, before every row. It brings the
    // table back to the tasks of Ada and Bob, whatever contacts the previous test chose.
    void init()
    {
        calls().clear();
        table()->updateTasksWithContacts({m_ada, m_bob});
    }

    // The tasks of the selected contacts, each once; unknown people and none give no rows.
    void rowsForTheSelectedContacts()
    {
        // Lunch belongs to both contacts and still has one row; the task without contacts has
        // none.
        QCOMPARE(sortedRows(), QStringList({"Call back", "Lunch", "Send invoice"}));
        table()->updateTasksWithContacts({m_ada});
        QCOMPARE(sortedRows(), QStringList({"Lunch", "Send invoice"}));
        table()->updateTasksWithContacts({m_cy});
        QVERIFY(rows().isEmpty());
        // A person nobody has tasks for and a null pointer in the same list: the null entry has to
        // be passed over.
        table()->updateTasksWithContacts({QCKPerson::create(), nullptr});
        QVERIFY(rows().isEmpty());
        table()->updateTasksWithContacts({});
        QVERIFY(rows().isEmpty());
        QCOMPARE(view()->model()->rowCount(), 0);
        // Row 0 of an empty table and the row number -1, which stands for no row, both give no
        // task.
        QVERIFY(!table()->getTableViewSelectedTask(0));
        QVERIFY(!table()->getTableViewSelectedTask(-1));
        QCOMPARE(table()->removeTaskLook(), QStringLiteral("RemoveDisabled"));
    }

    // A task the store no longer holds leaves at the next refresh; a row past the end is none.
    void removedTaskLeaves()
    {
        addTask("Gone soon", {m_bob});
        table()->updateTasksWithContacts({m_bob});
        QVERIFY(rows().contains("Gone soon"));
        // The table is not told of the removal; the two calls after it search again and then
        // reload the view.
        store()->removeTodo(task("Gone soon"));
        table()->updateTasks();
        table()->reloadTaskTableView();
        QVERIFY(!rows().contains("Gone soon"));
        // The number of rows is one past the last valid index, so this asks for the first row that
        // does not exist.
        QVERIFY(!table()->getTableViewSelectedTask(int(rows().size())));
    }

    // Completing a mixed selection completes both (renewing the completed one's date), disarms
    // the reminders, writes the store once and refreshes this table once; again reopens both.
    void completion()
    {
        // These are shared pointers to the store's own tasks, so what the controller changes can
        // be read through them without looking the tasks up again.
        const QVKCalendarTodoPtr lunch = task("Lunch");
        const QVKCalendarTodoPtr call = task("Call back");
        // Taken before the key press, because completing the task again overwrites it.
        const QDateTime before = call->objectForKey(kQVKCompletedProperty).toDateTime();
        QVERIFY(armed(lunch));
        select({"Lunch", "Call back"});
        // Each reload of the table resets its model, so the count shows whether two changed tasks
        // still lead to a single refresh.
        int resets = 0;
        const QMetaObject::Connection counting =
            connect(table()->taskTableModel(), &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        int saves = m_mirror.saves;
        view()->setFocus();
        // Return goes through the view's key handling to the same toggle that completeTask() runs
        // directly below. One selected task is open and the other completed, and the mixed
        // selection ends up completed.
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(m_mirror.saves - saves, 1);
        QCOMPARE(resets, 1);
        QCOMPARE(lunch->objectForKey(kQVKStatusProperty).toString(), QString("COMPLETED"));
        QCOMPARE(lunch->objectForKey(kQVKPercentCompleteProperty).toString(), QString("100"));
        QVERIFY(call->objectForKey(kQVKCompletedProperty).toDateTime() > before);
        QVERIFY(!armed(lunch));
        // A model reset clears the selection of a Qt view, so the rows must have been selected
        // again after the refresh.
        QCOMPARE(selected(), QStringList({"Call back", "Lunch"}));

        saves = m_mirror.saves;
        // Both tasks are completed now, so the same command reopens them, and the reminder gets
        // its timer back.
        table()->completeTask(nullptr);
        QCOMPARE(m_mirror.saves - saves, 1);
        QVERIFY(!lunch->objectForKey(kQVKStatusProperty).isValid());
        QVERIFY(!call->objectForKey(kQVKCompletedProperty).isValid());
        QVERIFY(armed(lunch));
        // The lambda refers to the local counter, while the connection would last as long as the
        // test object. Left connected, the next model reset would write to a variable that no
        // longer exists.
        disconnect(counting);
        // Call back starts out completed in the fixture and was reopened above, so its status and
        // its earlier date are put back.
        call->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        call->setObjectForKey(before, kQVKCompletedProperty);
    }

    // In these rows n stars are stored as priority 2n - 1: one star is 1, two are 3, three are 5,
    // four are 7. A click on a star sets that many, except that a click on the last lit star takes
    // it away.
    void stars_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QVariant>("star");
        QTest::addColumn<QString>("result");
        // Priority 5 shows three stars; the click on the third leaves two, stored as 3.
        QTest::newRow("third star of three") << "5" << QVariant("3") << "3";
        // Taking away the single star leaves none, stored as 0.
        QTest::newRow("first star of one") << "1" << QVariant("1") << "0";
        // Priority 3 shows two stars; the click on the fourth raises it to four, and 2 * 4 - 1 =
        // 7.
        QTest::newRow("fourth star of two") << "3" << QVariant("4") << "7";
        // A text that names no star clears the priority instead of leaving it at 9.
        QTest::newRow("no such star") << "9" << QVariant("6") << "0";
        // The star has to arrive as text. A number is ignored: the priority stays at 5 and nothing
        // is written.
        QTest::newRow("not a text") << "5" << QVariant(2) << "5";
    }

    void stars()
    {
        QFETCH(QString, priority);
        QFETCH(QVariant, star);
        QFETCH(QString, result);
        const QVKCalendarTodoPtr lunch = task("Lunch");
        // Sets the starting priority directly on the task, before the writes are counted.
        lunch->setObjectForKey(priority, kQVKPriorityProperty);
        // Another row is selected on purpose: the click must change the row it falls on and leave
        // the selection alone.
        select({"Send invoice"});
        const int saves = m_mirror.saves;
        table()->tableViewSetObjectValueForTableColumnRow(star, "TASK_PRIORITY", table()->getRowForTask(lunch));
        QCOMPARE(lunch->objectForKey(kQVKPriorityProperty).toString(), result);
        // One write for any text, even "6", which is no star; none for the number.
        QCOMPARE(m_mirror.saves - saves, star.typeId() == QMetaType::QString ? 1 : 0);
        QCOMPARE(selected(), QStringList{"Send invoice"});
        // Lunch goes back to priority 3, on which the sort order in headerCycle depends.
        lunch->setObjectForKey(QStringLiteral("3"), kQVKPriorityProperty);
    }

    // Every task a star click or a completion changes is told, then its contacts, in row order.
    void changeNotices_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("star");
        QTest::newRow("star click") << QStringList{"Lunch"} << true;
        // Both tasks are open, so the command completes them here and the second call at the end
        // of changeNotices reopens them.
        QTest::newRow("completion") << QStringList{"Lunch", "Send invoice"} << false;
    }

    void changeNotices()
    {
        QFETCH(QStringList, titles);
        QFETCH(bool, star);
        select(titles);
        QStringList expected;
        // Built before the action, from the selected tasks in the table's order. Each task gives a
        // pair of lines; for Lunch these are "changed" with its UID and a single "reload" with the
        // ids of Ada and Bob joined by "+".
        for (const QVKCalendarTodoPtr &todo : table()->selectedObjects()) {
            expected << "changed " + uid(todo)
                     << "reload " + todo->objectForKey(kQVKContactIdProperty).toStringList().join(u'+');
        }
        QStringList notices;
        QObject observer;
        NotificationCenter *center = NotificationCenter::defaultCenter();
        // Both observers append to the same list, so the comparison checks how the two kinds of
        // notice alternate and not just how many there are.
        center->addObserver(&observer, QLatin1String(QABTaskHasChangedNotification), nullptr,
                            [&notices](const Notification &notice) {
                                notices << "changed " + notice.userInfo.value(QABTaskHasChangedUIDKey).toString();
                            });
        center->addObserver(&observer, QLatin1String(QABTaskReloadNotification), nullptr,
                            [&notices](const Notification &notice) {
                                const QVariant ids = notice.userInfo.value(QABTaskReloadContactIdsKey);
                                notices << "reload " + ids.toStringList().join(u'+');
                            });
        if (star)
            table()->tableViewSetObjectValueForTableColumnRow(QStringLiteral("1"), "TASK_PRIORITY",
                                                              table()->getRowForTask(task(titles.first())));
        else
            table()->completeTask(nullptr);
        // Has to come before the comparison, which leaves the function when it fails, and before
        // the clean-up below, which would add notices of its own. The lambdas refer to the local
        // list.
        center->removeObserver(&observer);
        QCOMPARE(notices, expected);
        if (star)
            task("Lunch")->setObjectForKey(QStringLiteral("3"), kQVKPriorityProperty);
        else
            table()->completeTask(nullptr); // open again
    }

    // A drag from the status or priority column never starts; one from the title carries only the
    // class name under "QABUIDTask", and the receiver asks for draggedTasks.
    void drag()
    {
        // The rows are given as Lunch, then Call back, and the final comparison expects the tasks
        // in that order.
        const QList<int> both{table()->getRowForTask(task("Lunch")), table()->getRowForTask(task("Call back"))};
        for (const char *refused : {"TASK_STATUS", "TASK_PRIORITY"}) {
            // New data for each column, so the check that nothing was written covers that column
            // alone.
            QMimeData data;
            QVERIFY(!table()->tableViewWriteRowsToPasteboard(both, QLatin1String(refused), &data));
            QVERIFY(data.formats().isEmpty());
        }
        QMimeData data;
        QVERIFY(table()->tableViewWriteRowsToPasteboard(both, "TASK_TITLE", &data));
        QCOMPARE(data.formats(), QStringList{"QABUIDTask"});
        QCOMPARE(data.data("QABUIDTask"), QByteArray("QABTaskForContactController"));
        // The dragged data holds a name and no tasks. The receiver looks the name up in the
        // registry and gets the live table, which still knows the rows from the accepted drag.
        auto *receiver = ClassRegistry::find<ContactTaskTable>(QLatin1String(data.data("QABUIDTask")));
        QVERIFY(receiver);
        QCOMPARE(FakeTaskWindows::titles(receiver->draggedTasks()), QString("Lunch, Call back"));
    }

    // Ascending, descending, ascending; the selection stays.
    void headerCycle()
    {
        select({"Lunch"});
        // Ascending by stored priority: Lunch 3, Call back 5, Send invoice 9. The down arrow is
        // the image for ascending.
        table()->tableViewDidClickTableColumn("TASK_PRIORITY");
        QCOMPARE(view()->indicatorImageInTableColumn("TASK_PRIORITY"), QTKImage::arrowDownImage());
        QCOMPARE(rows(), QStringList({"Lunch", "Call back", "Send invoice"}));
        table()->tableViewDidClickTableColumn("TASK_PRIORITY");
        QCOMPARE(view()->indicatorImageInTableColumn("TASK_PRIORITY"), QTKImage::arrowUpImage());
        QCOMPARE(rows(), QStringList({"Send invoice", "Call back", "Lunch"}));
        // Moving to another column has to remove the arrow from the one sorted before.
        table()->tableViewDidClickTableColumn("TASK_LABEL");
        QVERIFY(view()->indicatorImageInTableColumn("TASK_PRIORITY").isEmpty());
        // By category name: Home before Work, none last.
        QCOMPARE(rows(), QStringList({"Lunch", "Send invoice", "Call back"}));
        QCOMPARE(selected(), QStringList{"Lunch"});
        // The priority column was descending when it was left. Coming back to it starts with
        // ascending again, so the direction is not remembered per column.
        table()->tableViewDidClickTableColumn("TASK_PRIORITY");
        QCOMPARE(view()->indicatorImageInTableColumn("TASK_PRIORITY"), QTKImage::arrowDownImage());
    }

    void layout_data()
    {
        // The stored identifiers and the stored widths are two parallel lists, matched by
        // position. Both are plain variants here so that rows can also hold values of the wrong
        // type or nothing at all.
        QTest::addColumn<QVariant>("columns");
        QTest::addColumn<QVariant>("sizes");
        QTest::addColumn<QString>("userChange"); // through the header: "warning last" or "last hidden"
        QTest::addColumn<QStringList>("shown");
        // Whether the setup must report in the log that it rejected the stored layout.
        QTest::addColumn<bool>("logged");
        const QVariantList three{"TASK_STATUS", "TASK_TITLE", "TASK_DUEDATE"};
        // The eleven columns in their default order, expected whenever the stored layout cannot be
        // used.
        const QStringList all{"TASK_STATUS", "TASK_REMINDER", "TASK_ATTACH", "TASK_PEOPLE", "TASK_WARNING", "TASK_TITLE",
                              "TASK_PRIORITY", "TASK_STARTDATE", "TASK_DUEDATE", "TASK_COMPLETEDDATE", "TASK_LABEL"};
        // The stored layout does not mention the warning column; it is put in just before the
        // title, so three stored columns become four.
        QTest::newRow("warning before the title")
            << QVariant(three) << QVariant(QVariantList{20, 200, 90}) << QString()
            << QStringList{"TASK_STATUS", "TASK_WARNING", "TASK_TITLE", "TASK_DUEDATE"} << false;
        // With no title to stand before, the added warning column goes to the end.
        QTest::newRow("no title: warning last") << QVariant(QVariantList{"TASK_STATUS", "TASK_DUEDATE"})
                                                << QVariant(QVariantList{20, 90}) << QString()
                                                << QStringList{"TASK_STATUS", "TASK_DUEDATE", "TASK_WARNING"} << false;
        // A warning column that is in the stored list keeps its place there, even after the title.
        QTest::newRow("stored last") << QVariant(QVariantList{"TASK_TITLE", "TASK_PRIORITY", "TASK_WARNING"})
                                     << QVariant(QVariantList{200, 90, 20}) << QString()
                                     << QStringList{"TASK_TITLE", "TASK_PRIORITY", "TASK_WARNING"} << false;
        // Three identifiers but one width: the lists cannot be matched, so the whole layout is
        // dropped and the default one is shown.
        QTest::newRow("unequal lists") << QVariant(three) << QVariant(QVariantList{20}) << QString() << all << true;
        QTest::newRow("not lists") << QVariant("TASK_TITLE") << QVariant(3) << QString() << all << true;
        // Gives the same default columns as a rejected layout, but having nothing stored is normal
        // and must not be logged.
        QTest::newRow("nothing stored") << QVariant() << QVariant() << QString() << all << false;
        // Neither layout fills the view: only a fitted last column keeps its limits.
        QTest::newRow("moved last by the user")
            << QVariant(three) << QVariant(QVariantList{20, 200, 90}) << QStringLiteral("warning last")
            << QStringList{"TASK_STATUS", "TASK_TITLE", "TASK_DUEDATE", "TASK_WARNING"} << false;
        // The stored widths 20, 200, 90 and 90 and the warning column's 20 make 420. Hiding the
        // due date leaves 330 of 700, with the priority column last and fixed at 90, so it must
        // not be stretched over the rest.
        QTest::newRow("last hidden by the user")
            << QVariant(QVariantList{"TASK_STATUS", "TASK_TITLE", "TASK_PRIORITY", "TASK_DUEDATE"})
            << QVariant(QVariantList{20, 200, 90, 90}) << QStringLiteral("last hidden")
            << QStringList{"TASK_STATUS", "TASK_WARNING", "TASK_TITLE", "TASK_PRIORITY"} << false;
    }

    // In a view 700 points wide every column keeps the widths its limits allow, the warning
    // column its 20 points wherever it is; a last column without a maximum fills what is left.
    void layout()
    {
        QFETCH(QVariant, columns);
        QFETCH(QVariant, sizes);
        QFETCH(QString, userChange);
        QFETCH(QStringList, shown);
        QFETCH(bool, logged);
        const QSize windowSize = m_window.size();
        // A failed comparison returns from the function at once; the guard gives the window its
        // old size on that way out too.
        const auto restore = qScopeGuard([this, windowSize] { m_window.resize(windowSize); });
        // Widens or narrows the window by what the view lacks to 700, keeping the margins around
        // it. With a view 880 wide in a window of 900, the new window width is 900 + 700 - 880 =
        // 720.
        m_window.resize(m_window.width() + 700 - view()->width(), m_window.height());
        QTRY_COMPARE(view()->width(), 700);
        // The stored values must be in place before setupTaskTableView(), which reads them.
        defaults()->setObjectForKey(columns, "1.1_TaskForContactTableViewColumns");
        defaults()->setObjectForKey(sizes, "1.1_TaskForContactTableViewColumnsSize");
        defaults()->setObjectForKey("TASK_DUEDATE", "TaskForContactTableViewHighlightedColumn");
        defaults()->setObjectForKey("QTKDescendingSortIndicator", "TaskForContactTableViewOrder");
        // Capturing starts right before the setup, so messages from earlier steps do not count.
        LogCapture log;
        table()->setupTaskTableView();
        QHeaderView *header = view()->horizontalHeader();
        if (userChange == QStringLiteral("warning last"))
            header->moveSection(header->visualIndex(view()->columnWithIdentifier("TASK_WARNING")), header->count() - 1);
        else if (userChange == QStringLiteral("last hidden"))
            view()->hideTableColumn(view()->shownColumnIdentifiers().constLast());
        QCOMPARE(view()->shownColumnIdentifiers(), shown);
        QCOMPARE(log.contains("the stored task table layout is not used"), logged);

        // The smallest and largest width allowed for each column. Equal numbers mean a fixed
        // width, and QWIDGETSIZE_MAX means no upper limit.
        const QHash<QString, std::pair<int, int>> limits{
            {"TASK_STATUS", {20, 20}},        {"TASK_REMINDER", {20, 20}},       {"TASK_ATTACH", {30, 70}},
            {"TASK_PEOPLE", {30, 70}},        {"TASK_WARNING", {20, 20}},        {"TASK_TITLE", {90, QWIDGETSIZE_MAX}},
            {"TASK_PRIORITY", {90, 90}},      {"TASK_STARTDATE", {90, QWIDGETSIZE_MAX}},
            {"TASK_DUEDATE", {0, QWIDGETSIZE_MAX}}, {"TASK_COMPLETEDDATE", {90, QWIDGETSIZE_MAX}},
            {"TASK_LABEL", {70, QWIDGETSIZE_MAX}}};
        const auto width = [this](const QString &identifier) { return view()->columnWidth(view()->columnWithIdentifier(identifier)); };
        const auto total = [&] {
            int sum = 0;
            for (const QString &identifier : shown)
                sum += width(identifier);
            return sum;
        };
        // Tried repeatedly, because the header may settle its widths only when events are
        // processed. The checks below read the widths once and rely on this wait.
        QTRY_COMPARE(width("TASK_WARNING"), 20);
        for (const QString &identifier : shown) {
            QVERIFY2(width(identifier) >= limits.value(identifier).first && width(identifier) <= limits.value(identifier).second,
                     qPrintable(QStringLiteral("%1 is %2 wide").arg(identifier).arg(width(identifier))));
        }
        // The columns have to reach the right edge only if the last one may grow. With the warning
        // column last, fixed at 20, empty space after it is correct.
        if (limits.value(shown.last()).second == QWIDGETSIZE_MAX)
            QTRY_VERIFY(total() >= view()->viewport()->width());
        if (QByteArray(QTest::currentDataTag()) == "no title: warning last")
            QVERIFY(m_window.grab().save(QStringLiteral(SCREENSHOT_DIR "/QABTaskForContactController-warning-last.png")));
    }

    // What the quit writes reads back the same.
    void layoutSavedAtQuit()
    {
        // Without a stored column list the setup shows the default eleven columns, whatever the
        // rows of layout() left behind.
        defaults()->removeObjectForKey("1.1_TaskForContactTableViewColumns");
        table()->setupTaskTableView();
        view()->hideTableColumn("TASK_LABEL");
        table()->tableViewDidClickTableColumn("TASK_DUEDATE");
        // Calls the quit handler directly, so the layout is written while the test goes on.
        table()->applicationIsTerminating();
        QStringList saved = defaults()->stringArrayForKey("1.1_TaskForContactTableViewColumns");
        // Eleven default columns less the hidden label column; the list of widths must have the
        // same length to be accepted when read back.
        QCOMPARE(saved.size(), 10);
        QVERIFY(!saved.contains("TASK_LABEL"));
        QCOMPARE(defaults()->arrayForKey("1.1_TaskForContactTableViewColumnsSize").size(), 10);
        QCOMPARE(defaults()->stringForKey("TaskForContactTableViewHighlightedColumn"), QString("TASK_DUEDATE"));
        // The order is stored as the name of the arrow image, here the one for ascending.
        QCOMPARE(defaults()->stringForKey("TaskForContactTableViewOrder"), QTKImage::arrowDownImage());
        table()->setupTaskTableView();
        QCOMPARE(view()->shownColumnIdentifiers(), saved);
        QCOMPARE(view()->highlightedTableColumn(), QString("TASK_DUEDATE"));
        QVERIFY(!table()->tableViewColumnShouldHide("TASK_TITLE"));
        QVERIFY(!table()->tableViewColumnShouldHide("TASK_WARNING"));
        QVERIFY(!table()->tableViewColumnShouldHide("TASK_STATUS"));
        QVERIFY(!table()->tableViewColumnShouldHide("TASK_STARTDATE"));
        // Asked while the label column is already hidden, so the answer does not depend on its
        // being shown.
        QVERIFY(table()->tableViewColumnShouldHide("TASK_LABEL"));
        // Returns to the default columns, so that the tests after this one do not run without the
        // label column.
        defaults()->removeObjectForKey("1.1_TaskForContactTableViewColumns");
        table()->setupTaskTableView();
    }

    // One selected row ticks its category ("No Category" without one); several tick nothing.
    // Choosing a category links every selected task and tells each change.
    void categories()
    {
        select({"Lunch"});
        // Home comes from a fresh build of the menu and Work from that same build; a second
        // rebuild in between could replace the first item.
        QFKMenuItem *home = categoryItem("Home");
        QFKMenuItem *work = existingItem("Work");
        QVERIFY(home->validate());
        QVERIFY(home->isChecked());
        QVERIFY(work->validate());
        QVERIFY(!work->isChecked());
        // Call back has no link, so the item for no category is the one that gets the tick.
        select({"Call back"});
        QFKMenuItem *none = categoryItem("No Category");
        QVERIFY(table()->validateMenuItem(none));
        QVERIFY(none->isChecked());
        // The three tasks have the categories Home, none and Work, so each of the items below
        // would fit one of them; still none may be ticked.
        select({"Lunch", "Call back", "Send invoice"});
        for (const char *title : {"No Category", "Home", "Work"}) {
            QFKMenuItem *item = categoryItem(QLatin1String(title));
            QVERIFY(table()->validateMenuItem(item));
            QVERIFY(!item->isChecked());
        }
        view()->clearSelection();
        // With nothing selected there is no task to mark, and the item is disabled.
        QVERIFY(!table()->validateMenuItem(categoryItem("Home")));

        select({"Lunch", "Call back", "Send invoice"});
        int posted = 0;
        QObject observer;
        NotificationCenter::defaultCenter()->addObserver(&observer, QLatin1String(QABTaskHasChangedNotification), nullptr,
                                                         [&posted](const Notification &) { ++posted; });
        table()->markTaskWithLabelActivated(categoryItem("Work"));
        NotificationCenter::defaultCenter()->removeObserver(&observer);
        // Send invoice was in Work already, and it is counted all the same: there is one notice
        // per selected task, not per task whose category differs.
        QCOMPARE(posted, 3);
        for (const char *title : {"Lunch", "Call back", "Send invoice"})
            QCOMPARE(m_categories.links.value(uid(task(QLatin1String(title)))), QString("2"));
        QCOMPARE(calls().filter("reloadTaskLabel").size(), 3);
        QCOMPARE(selected(), QStringList({"Call back", "Lunch", "Send invoice"}));
        select({"Call back"});
        // Choosing no category removes the link altogether instead of storing an empty key.
        table()->markTaskWithLabelActivated(categoryItem("No Category"));
        QVERIFY(!m_categories.links.contains(uid(task("Call back"))));
        // Call back is without a link again and Send invoice has kept "2", so Lunch is the one
        // left to put back.
        m_categories.links.insert(uid(task("Lunch")), "10");
    }

    // Add Task links the new task to the contacts selected in the contacts mode; without that
    // mode nothing opens; with none selected the task has no contact.
    void addTaskCommand()
    {
        // No contacts mode is registered at this point, so the command must do nothing.
        table()->addTask(nullptr);
        QVERIFY(calls().isEmpty());
        // The registration stays in force for the tests after this one. The table finds the mode
        // now although it did not a moment ago, so it has to look it up on each command.
        ClassRegistry::registerObject<FakeContactMode, ContactModeController>(ClassName::QABAddressBookController, &m_contacts);
        m_contacts.selected = {m_ada, m_bob};
        table()->addTask(nullptr);
        // Emptied before the second command, whose task must then carry no contacts.
        m_contacts.selected.clear();
        table()->addTask(nullptr);
        QCOMPARE(calls(), QStringList({QStringLiteral("editNew(%1+%2, YES)").arg(m_ada->uniqueId(), m_bob->uniqueId()),
                                       QStringLiteral("editNew(, YES)")}));
    }

    // Double clicks open or edit the selection, never from the status column; Delete hands the
    // selection to the task list, which asks first without a trash (here: Cancel).
    void doubleClickAndDelete()
    {
        select({"Lunch"});
        // False is returned in each of the three cases, so no cell opens for typing. The recorded
        // calls tell them apart: this one adds nothing to the log.
        QVERIFY(!table()->tableViewShouldEditTableColumnRow("TASK_STATUS", 0));
        QVERIFY(!table()->tableViewShouldEditTableColumnRow("TASK_TITLE", 0));
        // The setting picks the action: without it a double click edits, with 1 it opens the task.
        // It is removed again below.
        defaults()->setIntegerForKey(1, "TaskDoubleActionIndex");
        QVERIFY(!table()->tableViewShouldEditTableColumnRow("TASK_DUEDATE", 0));
        defaults()->removeObjectForKey("TaskDoubleActionIndex");
        QCOMPARE(calls(), QStringList({"edit(Lunch)", "open(Lunch)"}));
        view()->setFocus();
        QTest::keyClick(view(), Qt::Key_Delete);
        // The question belongs to the task list controller and does not block, so the test can
        // reach its buttons while it is open.
        QMessageBox *sheet = QABTaskLocalController::sharedInstance()->removalSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->text(), QString("Do you really want to delete this task?"));
        for (QAbstractButton *button : sheet->buttons()) {
            if (button->text() == u"Cancel") {
                button->click();
                QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            }
        }
        // Cancel has closed the question, and the task must still be in the store.
        QVERIFY(!QABTaskLocalController::sharedInstance()->removalSheet());
        QVERIFY(task("Lunch"));
    }

    // The export is an iCalendar file of the selected tasks.
    void exportWritesCalendar()
    {
        select({"Lunch", "Send invoice"});
        const QString path = QDir::home().filePath("Tasks.ics");
        QVERIFY(table()->exportTasksToFile(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("BEGIN:VCALENDAR"));
        // One entry for each selected task; the third task in the table is not selected and must
        // not be exported.
        QCOMPARE(text.count("BEGIN:VTODO"), 2);
        QVERIFY(text.contains("SUMMARY:Lunch"));
    }

    // The model's notification after birthday tasks searches again.
    void modelNotificationSearchesAgain()
    {
        // Cy has no tasks yet, so the table is empty, and adding one to the store does not change
        // that. The row can come only from the search that the notification starts.
        table()->updateTasksWithContacts({m_cy});
        addTask("Birthday of Cy", {m_cy});
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABTaskForContactDataSourceHasChangedNotification),
                                                              QABTaskLocalModel::sharedInstance());
        QCOMPARE(rows(), QStringList{"Birthday of Cy"});
        // Cy is left without tasks again.
        store()->removeTodo(task("Birthday of Cy"));
    }

    void screenshot()
    {
        table()->updateTasksWithContacts({m_ada, m_bob});
        table()->addTaskButtonEnabled();
        select({"Lunch"});
        // Creates the folder with its parents if needed; it also succeeds when the folder is
        // already there.
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
        QVERIFY(m_window.grab().save(QStringLiteral(SCREENSHOT_DIR "/QABTaskForContactController.png")));
    }
};

CW_TEST_MAIN(tst_QABTaskForContactController)
#include "tst_QABTaskForContactController.moc"
