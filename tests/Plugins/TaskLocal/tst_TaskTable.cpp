// The task list's table over a store read at start: its eleven columns and cells, the stored
// layout, header clicks, star and check-box clicks, completion, double clicks, keys and the
// refresh after a change.
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Contracts/TaskWindows.h"
#include "Contracts/Tasks.h"
#include "FakeClock.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "LogCapture.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalFilterController.h"
#include "Plugins/TaskLocal/Controllers/TaskListTableModel.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QMessageBox>
#include <QHBoxLayout>
#include <QMenu>

namespace {

// The time the fake clock starts at. It is one hour after day(3, 18), so a task due on that day is
// already late.
const QDateTime Now(QDate(2026, 3, 18), QTime(10, 0));

// Nine in the morning of a day in 2026, the same year as Now, so dates compare by month and day
// alone.
QDateTime day(int month, int dayOfMonth)
{
    return QDateTime(QDate(2026, month, dayOfMonth), QTime(9, 0));
}

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// One list shared by the fakes, in the order they were called, so a test can check the sequence
// across several of them. It is returned by reference for appending and is emptied before each
// test.
QStringList &calls()
{
    static QStringList lines;
    return lines;
}

QImage swatch(const QColor &color)
{
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

// Two categories, "red" named Errands and "blue" named Calls, with the links from tasks to them.
// The rest of the contract answers with empty or harmless values.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // Task UID to category key, filled in initTestCase. A task without an entry gets an empty key,
    // which means no category: "Write report" and "Tax form" are such tasks.
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {"red", "blue"}; }
    QStringList getRecordKeys() override { return {}; }
    QString nameForKey(const QString &key) override { return key == u"red" ? "Errands" : key == u"blue" ? "Calls" : QString(); }
    QString keyForName(const QString &) override { return {}; }
    // Any key but "red" gives blue, an empty one too, so callers that may hold an empty key have
    // to test for it first.
    QColor colorForKey(const QString &key) override { return key == u"red" ? Qt::red : Qt::blue; }
    // Darker than the colours of colorForKey, so that a test can tell whether a text took the text
    // colour or the category's own.
    QColor textColorForKey(const QString &key) override { return key == u"red" ? Qt::darkRed : Qt::darkBlue; }
    QImage imageForKey(const QString &key) override { return swatch(colorForKey(key)); }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &, const QString &) override {}
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &) override {}
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
    // An empty key passes an invalid QColor, because colorForKey would answer blue for it. The
    // cells test compares the check box with an image made from just such a colour.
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

class FakeAttachments : public QObject, public AttachmentModel
{
    Q_OBJECT

public:
    // Task UID to attached paths. Only "Buy milk" gets an entry, of two paths; the other tasks are
    // answered with an empty list.
    QHash<QString, QStringList> files;

    QStringList attachedFilesForTask(const QVKCalendarTodoPtr &task) override
    {
        return files.value(task->objectForKey(kQVKUIDProperty).toString());
    }
    QStringList attachedFilesForContact(const QCKPersonPtr &) override { return {}; }
    void addAttachedFileToContact(const QString &, const QCKPersonPtr &) override {}
    void addAttachedFileToTask(const QString &, const QVKCalendarTodoPtr &) override {}
    void removeAttachedFileFromContact(const QString &, const QCKPersonPtr &) override {}
    void removeAttachedFileFromTask(const QString &, const QVKCalendarTodoPtr &) override {}
    void clearAttachedFilesForContact(const QCKPersonPtr &) override {}
    void clearAttachedFilesForTask(const QVKCalendarTodoPtr &) override {}
    Status save() override { return Status::success(); }
};

// The task windows: which tasks are being edited, and what they were asked.
class FakeTaskWindows : public QObject, public TaskWindows
{
    Q_OBJECT

public:
    // Summaries of the tasks to be taken as open for editing. A test that fills it empties it
    // again, or later tests would find that task grey and locked.
    QStringList edited;

    bool editedTask(const QVKCalendarTodoPtr &task) override { return edited.contains(summary(task)); }
    void editInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) override
    {
        calls() << "QABTaskWindowController.editInSeparateWindowWithTask(" + summary(task) + ')';
    }
    // Keeps the order of the tasks as handed over, so the record also shows in which order the
    // list passes its selection.
    void openInSeparateWindow(const QList<QVKCalendarTodoPtr> &tasks) override
    {
        QStringList titles;
        for (const QVKCalendarTodoPtr &task : tasks)
            titles << summary(task);
        calls() << "QABTaskWindowController.openInSeparateWindow(" + titles.join(", ") + ')';
    }
    void reloadTaskLabel(const QVKCalendarTodoPtr &task) override
    {
        calls() << "QABTaskWindowController.reloadTaskLabel(" + summary(task) + ')';
    }
    void reloadWebViewForTask(const QVKCalendarTodoPtr &task) override
    {
        calls() << "QABTaskWindowController.reloadWebViewForTask(" + summary(task) + ')';
    }
    // Not asked by the table.
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &) override {}
    void editInSeparateWindowWithTaskIsEdited(const QVKCalendarTodoPtr &, bool) override {}
    void editInSeparateWindow(const QList<QVKCalendarTodoPtr> &) override {}
    void forceClosingWindowForTask(const QVKCalendarTodoPtr &) override {}
    void forceClosingWindowForTasks(const QList<QVKCalendarTodoPtr> &) override {}
    void closeTask(const QVKCalendarTodoPtr &) override {}

    // Static, so that the doubleClicks test can build its expected text with the same function
    // that made the record.
    static QString summary(const QVKCalendarTodoPtr &task) { return task->objectForKey(kQVKSummaryProperty).toString(); }
};

// The per-contact task table, reached by a save through both of its task-list contracts.
class FakeContactTasks : public QObject, public ContactTaskTableSaves, public ContactTaskTable
{
    Q_OBJECT

public:
    // These two are counted by the tests, to show that a save refreshes the per-contact table once
    // and not once for each changed task.
    void updateTasks() override { calls() << "QABTaskForContactController.updateTasks"; }
    void reloadTaskTableView() override { calls() << "QABTaskForContactController.reloadTaskTableView"; }
    QWidget *displayView() override { return nullptr; }
    void updateTasksWithContacts(const QList<QCKPersonPtr> &) override {}
    void addTaskButtonEnabled() override {}
    void addTaskButtonDisabled() override {}
    void addTask(QObject *) override {}
    QList<QVKCalendarTodoPtr> draggedTasks() override { return {}; }
    void applyPreferences(bool) override {}
    void setColorForTaskTableView(const QColor &) override {}
    void setRowSizeForTaskTableView(const QString &) override {}
    void selectLastRowFromTaskTableView(const QVKCalendarTodoPtr &) override {}
};

// Records only the reload for all contacts, the call that updateAndNotifyTask is expected to make;
// the rest does nothing.
class FakeContactWindows : public QObject, public ContactWindowManager
{
    Q_OBJECT

public:
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void reloadSLViewForContact(const QCKPersonPtr &) override {}
    void reloadSLViewForAllContacts() override { calls() << "QABContactWindowController.reloadSLViewForAllContacts"; }
    void reloadWebViewForAllContacts() override {}
    void reloadIChatStatus() override {}
};

// The outside copy of the tasks, told after every write of the store: it counts the writes.
class FakeMirror : public QObject, public TaskMirror
{
    Q_OBJECT

public:
    // Never set back to zero, so tests note the value before an action and compare the difference
    // afterwards.
    int saves = 0;
    void updateTasks() override { ++saves; }
};

// A shell with no main window and no search field: both are answered with null and the remaining
// calls do nothing.
class FakeShell : public QObject, public MainWindowController
{
    Q_OBJECT

public:
    QABMainWindow *mainWindow() const override { return nullptr; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

// The store is loaded once and shared by the tests, which Qt Test runs in the order they are
// declared. Most of what a test changes is put back at its end, but the sort order left by
// headerClicksKeepTheSelection is used by completionByKeys, so moving tests around can break them.
class tst_TaskTable : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase before the program's start is run, and deleted in cleanupTestCase.
    FakeClock *m_clock = nullptr;
    FakeCategories m_categories;
    FakeAttachments m_attachments;
    FakeTaskWindows m_windows;
    FakeContactTasks m_contactTasks;
    FakeContactWindows m_contactWindows;
    FakeMirror m_mirror;
    FakeShell m_shell;
    // Holds the filter list and the task list side by side. They need a shown window for real
    // clicks, key presses and column widths.
    QWidget m_panes;

    QABTaskLocalController *list() { return QABTaskLocalController::sharedInstance(); }
    QTKTableView *table() { return list()->taskTableView(); }
    TaskListTableModel *model() { return list()->taskTableModel(); }
    QVKCalendarTodoManager *store() { return QABTaskLocalModel::sharedInstance()->todoManager(); }

    // Finds a task by its summary, which is unique among the five, or gives null. It searches the
    // whole store, so it also finds tasks that the current filter hides.
    QVKCalendarTodoPtr task(const QString &summary)
    {
        for (const QVKCalendarTodoPtr &todo : store()->todoArray()) {
            if (todo->objectForKey(kQVKSummaryProperty).toString() == summary)
                return todo;
        }
        return nullptr;
    }

    // The row in the present order, or -1 for a task that is not displayed. Sorting and filtering
    // change it, so tests ask again instead of keeping a number.
    int rowOf(const QString &summary)
    {
        return int(list()->state().displayedTasks().indexOf(task(summary)));
    }

    QStringList rows()
    {
        QStringList titles;
        for (const QVKCalendarTodoPtr &todo : list()->state().displayedTasks())
            titles << todo->objectForKey(kQVKSummaryProperty).toString();
        return titles;
    }

    // Sorted by title, so the answer says which tasks are selected whatever order the table has at
    // the time.
    QStringList selected()
    {
        QStringList titles;
        for (const QVKCalendarTodoPtr &todo : list()->selectedObjects())
            titles << todo->objectForKey(kQVKSummaryProperty).toString();
        titles.sort();
        return titles;
    }

    QVariant cell(const QString &summary, TaskSortOrder::Column column, int role = Qt::DisplayRole)
    {
        return model()->index(rowOf(summary), int(column)).data(role);
    }

    // Clears first and then adds row by row, which gives a selection of several tasks without
    // clicks and modifier keys. Each title is turned into its present row.
    void select(const QStringList &summaries)
    {
        table()->clearSelection();
        for (const QString &summary : summaries)
            table()->selectionModel()->select(model()->index(rowOf(summary), 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Lets delayed work finish: the clock moves on by the list's selection delay, then posted and
    // pending events are delivered. The clock goes first, so that whatever it sets off is handled
    // by the event calls.
    void settle()
    {
        m_clock->advance(QABTaskLocalController::SelectionDelayMsecs);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The column's value is its logical index, which stays the same when columns are moved, and
    // the header turns it into a position. The middle is clicked because a press near an edge
    // would start resizing.
    void clickHeader(TaskSortOrder::Column column)
    {
        QHeaderView *header = table()->horizontalHeader();
        const int logical = int(column);
        const QPoint centre(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    // Looks at the first reminder only and needs the task to have one. In this test those are "Buy
    // milk", "Write report" and "Call Bob".
    bool armed(const QVKCalendarTodoPtr &todo)
    {
        return QVKCalendarReminderManager::sharedInstance()->timerForReminderUID(todo->reminders().constFirst()->reminderUID());
    }

    // No UID is set here; initTestCase reads the UID from the finished task to link its category
    // and attachments.
    static QVKCalendarTodoPtr makeTask(const QString &summary, const QVariantMap &values)
    {
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(summary, kQVKSummaryProperty);
        for (auto it = values.begin(); it != values.end(); ++it)
            todo->setObjectForKey(it.value(), it.key());
        return todo;
    }

    // The task has to be in the store already. The reminder is always added to the task, but it is
    // handed to the reminder manager only when the task has no status. So completed "Call Bob"
    // starts with a reminder that is not armed, as completionByKeys expects.
    void addReminder(const QString &summary, const QDateTime &at)
    {
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(at);
        reminder->setReferenceUID(task(summary)->objectForKey(kQVKUIDProperty).toString());
        task(summary)->addReminder(reminder);
        if (!task(summary)->objectForKey(kQVKStatusProperty).isValid())
            QVKCalendarReminderManager::sharedInstance()->addReminder(reminder);
    }

private slots:
    void initTestCase()
    {
        // Set before the store is written and loaded, so that the start already runs under the
        // fixed time.
        m_clock = new FakeClock(Now);
        // The registry is given addresses of members, which live as long as the test object.
        // Registration precedes the program's start, so that code looking for a service finds the
        // fake.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeAttachments, AttachmentModel>(ClassName::QABAttachmentModel, &m_attachments);
        ClassRegistry::registerObject<FakeTaskWindows, TaskWindows>(ClassName::QABTaskWindowController, &m_windows);
        // Registered under both contracts, since a save reaches this table through each of them.
        ClassRegistry::registerObject<FakeContactTasks, ContactTaskTableSaves, ContactTaskTable>(ClassName::QABTaskForContactController,
                                                                                      &m_contactTasks);
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowManager>(ClassName::QABContactWindowController,
                                                                                &m_contactWindows);
        ClassRegistry::registerObject<FakeMirror, TaskMirror>(ClassName::QABIpodModel, &m_mirror);
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &m_shell);

        // Chosen around Now: "Buy milk" is an hour late and open, "Tax form" is long past but
        // completed, and the due dates of the other three are still ahead. The priorities 9, 7, 5,
        // 3 and 1 stand for five, four, three, two and one star.
        const QList<QVKCalendarTodoPtr> tasks{
            makeTask("Buy milk", {{kQVKDueProperty, day(3, 18)}, {kQVKPriorityProperty, "9"},
                                  {kQVKContactIdProperty, QStringList{"ada"}}}),
            makeTask("Call Bob", {{kQVKDTStartProperty, day(3, 18)}, {kQVKDueProperty, day(3, 19)},
                                  {kQVKStatusProperty, "COMPLETED"}, {kQVKCompletedProperty, day(3, 17)},
                                  {kQVKContactIdProperty, QStringList{"ada", "bob", "cy"}}, {kQVKPriorityProperty, "3"}}),
            makeTask("Write report", {{kQVKDueProperty, day(3, 30)}, {kQVKPriorityProperty, "7"}}),
            makeTask("Plan trip", {{kQVKDueProperty, day(4, 2)}, {kQVKPriorityProperty, "5"}}),
            makeTask("Tax form", {{kQVKDueProperty, day(3, 3)}, {kQVKStatusProperty, "COMPLETED"},
                                  {kQVKCompletedProperty, day(3, 11)}, {kQVKPriorityProperty, "1"}}),
        };
        // Keyed by UID because the start reads the tasks from the file as new objects. The UIDs
        // are written with the tasks, so the links fit the loaded ones too.
        m_categories.links.insert(tasks.at(0)->objectForKey(kQVKUIDProperty).toString(), "red");
        m_categories.links.insert(tasks.at(1)->objectForKey(kQVKUIDProperty).toString(), "blue");
        m_categories.links.insert(tasks.at(3)->objectForKey(kQVKUIDProperty).toString(), "red");
        m_attachments.files.insert(tasks.at(0)->objectForKey(kQVKUIDProperty).toString(), {"/a", "/b"});
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QVERIFY(QVKCalendarTodoManager::saveToIcsFile(QABTaskLocalModel::calendarPath(), tasks));

        // With both indexes at 0 the list shows all five tasks, which the last check of this
        // method confirms.
        defaults()->setIntegerForKey(0, QStringLiteral("TaskPeriodeIndex"));
        defaults()->setIntegerForKey(0, QStringLiteral("TaskFilterIndex"));
        // Fixes the form of the dates, so that 18 March reads "18/03/2026" in the cells test on
        // any machine.
        defaults()->setObjectForKey(QStringLiteral("%d/%m/%Y"), QStringLiteral("NSShortDateFormatString"));
        // Loads the file written above. The settings, services and store file must be in place by
        // now, and settle then lets the delayed part of the start run.
        QABTaskController::sharedInstance()->applicationIsStarting();
        settle();
        // Added to the loaded tasks, so they have to come after the start. All three times lie
        // after Now.
        addReminder("Buy milk", day(3, 20));
        addReminder("Write report", day(3, 25));
        addReminder("Call Bob", day(3, 26));

        m_panes.resize(1100, 420);
        auto *layout = new QHBoxLayout(&m_panes);
        layout->addWidget(list()->filterView());
        // The stretch of 1 gives the list the width that the filter view does not need.
        layout->addWidget(list()->mainView(), 1);
        m_panes.show();
        // Positions and sizes can be relied on only once the window is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&m_panes));
        QCOMPARE(rows().size(), 5);
    }

    void cleanupTestCase() { delete m_clock; }

    // Also runs before each row of a table, so recorded calls never carry over.
    void init() { calls().clear(); }

    // A first launch shows all eleven columns in order, none sorted; four cannot be hidden.
    void firstLaunchShowsElevenColumnsUnsorted()
    {
        // Has to be the first test, while no layout has been stored or sort column clicked yet.
        QCOMPARE(table()->shownColumnIdentifiers(),
                 QStringList({"TASK_STATUS", "TASK_REMINDER", "TASK_ATTACH", "TASK_PEOPLE", "TASK_WARNING", "TASK_TITLE",
                              "TASK_PRIORITY", "TASK_STARTDATE", "TASK_DUEDATE", "TASK_COMPLETEDDATE", "TASK_LABEL"}));
        QVERIFY(table()->highlightedTableColumn().isEmpty());
        QVERIFY(!table()->horizontalHeader()->isSortIndicatorShown());
        // Sorted here because without a sort column the order of the rows is not part of what is
        // promised.
        QStringList titles = rows();
        titles.sort();
        QCOMPARE(titles, QStringList({"Buy milk", "Call Bob", "Plan trip", "Tax form", "Write report"}));
        QStringList kept;
        // The list is asked about each column. The four it refuses to hide are the ones a person
        // could otherwise lose from the header menu.
        for (const QString &identifier : table()->shownColumnIdentifiers()) {
            if (!list()->tableViewColumnShouldHide(identifier))
                kept << identifier;
        }
        QCOMPARE(kept, QStringList({"TASK_STATUS", "TASK_WARNING", "TASK_TITLE", "TASK_STARTDATE"}));
        QCOMPARE(table()->columnWidth(int(TaskSortOrder::Column::Priority)), 86);
        QCOMPARE(table()->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Status"));
    }

    void cells()
    {
        using C = TaskSortOrder::Column;
        QCOMPARE(cell("Buy milk", C::Title).toString(), QString("Buy milk"));
        // A count and not the names: two paths give "2". A task without attachments has an empty
        // cell and not "0", and the contacts column works the same way.
        QCOMPARE(cell("Buy milk", C::Attach).toString(), QString("2"));
        QCOMPARE(cell("Write report", C::Attach).toString(), QString());
        QCOMPARE(cell("Call Bob", C::People).toString(), QString("3"));
        QCOMPARE(cell("Write report", C::People).toString(), QString());
        QCOMPARE(cell("Call Bob", C::StartDate).toString(), QString("18/03/2026"));
        QCOMPARE(cell("Buy milk", C::StartDate).toString(), QString());
        QCOMPARE(cell("Call Bob", C::CompletedDate).toString(), QString("17/03/2026"));
        QCOMPARE(cell("Plan trip", C::Label).toString(), QString("Errands"));
        QCOMPARE(cell("Write report", C::Label).toString(), QString());
        // The cell holds stars, not the stored number: priority 9 is five stars and priority 1 is
        // one.
        QCOMPARE(cell("Buy milk", C::Priority).toInt(), 5);
        QCOMPARE(cell("Tax form", C::Priority).toInt(), 1);
        QCOMPARE(cell("Call Bob", C::Status, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(cell("Buy milk", C::Status, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(cell("Buy milk", C::Status).toString().isEmpty());
        // The picture depends on the task having a reminder, and "Plan trip" was given none.
        QVERIFY(!cell("Buy milk", C::Reminder, Qt::DecorationRole).value<QImage>().isNull());
        QVERIFY(!cell("Plan trip", C::Reminder, Qt::DecorationRole).isValid());
        QVERIFY(!cell("Buy milk", C::Title, Qt::ToolTipRole).isValid());

        // Due this morning and open: the warning; completed or due later: none. By start date,
        // only the task started already, and it is completed.
        QVERIFY(!cell("Buy milk", C::Warning, Qt::DecorationRole).value<QImage>().isNull());
        QVERIFY(!cell("Tax form", C::Warning, Qt::DecorationRole).isValid());
        QVERIFY(!cell("Write report", C::Warning, Qt::DecorationRole).isValid());
        // The value 1 makes the start date count instead of the due date. "Buy milk" has no start
        // date and so loses its warning, although it is still late.
        defaults()->setIntegerForKey(1, QStringLiteral("WarningDateRef"));
        QVERIFY(!cell("Buy milk", C::Warning, Qt::DecorationRole).isValid());
        QVERIFY(!cell("Call Bob", C::Warning, Qt::DecorationRole).isValid());
        defaults()->setIntegerForKey(0, QStringLiteral("WarningDateRef"));

        // Struck titles of completed tasks while "TaskStripped" is on.
        defaults()->setBoolForKey(true, QStringLiteral("TaskStripped"));
        // For the other tasks the role answers with nothing at all, which leaves the view its own
        // font.
        QVERIFY(cell("Call Bob", C::Title, Qt::FontRole).value<QFont>().strikeOut());
        QVERIFY(!cell("Buy milk", C::Title, Qt::FontRole).isValid());
        defaults()->setBoolForKey(false, QStringLiteral("TaskStripped"));
        QVERIFY(!cell("Call Bob", C::Title, Qt::FontRole).isValid());

        // Category colours: the check box and stars follow "ColorWithLabel", texts
        // "QABLabelControllerColorText".
        defaults()->setBoolForKey(true, QStringLiteral("ColorWithLabel"));
        // Images are compared pixel by pixel with ones made from the category's colour: red and
        // empty for "Buy milk", blue and ticked for "Call Bob".
        QCOMPARE(cell("Buy milk", C::Status, Qt::DecorationRole).value<QImage>(), QTKImage::emptyImageWithColor(Qt::red));
        QCOMPARE(cell("Call Bob", C::Status, Qt::DecorationRole).value<QImage>(), QTKImage::checkedImageWithColor(Qt::blue));
        QVERIFY(cell("Buy milk", C::Priority, QTKMultiEditableImageCell::WithColorRole).toBool());
        defaults()->setBoolForKey(false, QStringLiteral("ColorWithLabel"));
        // With the setting off, the same category gives the image of an invalid colour, the one
        // for a task without category.
        QCOMPARE(cell("Buy milk", C::Status, Qt::DecorationRole).value<QImage>(), QTKImage::emptyImageWithColor(QColor()));
        QVERIFY(!cell("Buy milk", C::Priority, QTKMultiEditableImageCell::WithColorRole).toBool());
        QCOMPARE(cell("Buy milk", C::Title, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        defaults()->setBoolForKey(true, QStringLiteral("QABLabelControllerColorText"));
        // Dark red and not red shows that the text follows textColorForKey. "Write report" has no
        // category and stays black even while the setting is on.
        QCOMPARE(cell("Buy milk", C::Title, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkRed));
        QCOMPARE(cell("Write report", C::DueDate, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        defaults()->setBoolForKey(false, QStringLiteral("QABLabelControllerColorText"));
    }

    void layoutRestore_data()
    {
        // "columns" and "sizes" are the stored lists, which belong together entry by entry, and
        // "highlighted" is the stored sort column. The other four say what the table must show and
        // whether a log line is due.
        QTest::addColumn<QVariant>("columns");
        QTest::addColumn<QVariant>("sizes");
        QTest::addColumn<QString>("highlighted");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("sortColumn");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<bool>("logged");

        const QStringList all{"TASK_STATUS",    "TASK_REMINDER", "TASK_ATTACH",        "TASK_PEOPLE",
                              "TASK_WARNING",   "TASK_TITLE",    "TASK_PRIORITY",      "TASK_STARTDATE",
                              "TASK_DUEDATE",   "TASK_COMPLETEDDATE", "TASK_LABEL"};
        // Nothing is stored but a sort column, and that alone is not enough: the default columns
        // appear and none is highlighted.
        QTest::newRow("none") << QVariant() << QVariant() << "TASK_TITLE" << all << QString() << QString() << false;
        // A column that may not be hidden is put back when the stored list lacks it, here between
        // the status and the title, while the other absent columns stay hidden.
        QTest::newRow("missing warning column")
            << QVariant(QVariantList{"TASK_STATUS", "TASK_TITLE", "TASK_DUEDATE"}) << QVariant(QVariantList{20, 200, 95})
            << "TASK_DUEDATE" << QStringList{"TASK_STATUS", "TASK_WARNING", "TASK_TITLE", "TASK_DUEDATE"} << "TASK_DUEDATE"
            << QTKImage::arrowUpImage() << false;
        // An identifier the table does not know is left out together with its size. It is also the
        // stored sort column, so no column ends up highlighted.
        QTest::newRow("unknown identifier") << QVariant(QVariantList{"TASK_TITLE", "TASK_GONE", "TASK_WARNING"})
                                            << QVariant(QVariantList{200, 40, 20}) << "TASK_GONE"
                                            << QStringList{"TASK_TITLE", "TASK_WARNING"} << QString() << QString() << false;
        // Two columns with one size cannot be paired, so the whole layout is refused, all columns
        // are shown and the refusal is logged.
        QTest::newRow("unequal lists") << QVariant(QVariantList{"TASK_TITLE", "TASK_WARNING"}) << QVariant(QVariantList{200})
                                       << "TASK_TITLE" << all << QString() << QString() << true;
    }

    void layoutRestore()
    {
        QFETCH(QVariant, columns);
        QFETCH(QVariant, sizes);
        QFETCH(QString, highlighted);
        QFETCH(QStringList, shown);
        QFETCH(QString, sortColumn);
        QFETCH(QString, indicator);
        QFETCH(bool, logged);

        defaults()->setObjectForKey(columns, QStringLiteral("1.1_TaskTableViewColumns"));
        defaults()->setObjectForKey(sizes, QStringLiteral("1.1_TaskTableViewColumnsSize"));
        defaults()->setObjectForKey(highlighted, QStringLiteral("TaskTableViewHighlightedColumn"));
        defaults()->setObjectForKey(QStringLiteral("Ascending"), QStringLiteral("TaskTableViewOrder"));
        // Opened before the set-up, which reads the four values just stored and writes the message
        // looked for below.
        LogCapture log;
        list()->setupTaskTableView();
        QCOMPARE(table()->shownColumnIdentifiers(), shown);
        QCOMPARE(table()->highlightedTableColumn(), sortColumn);
        QCOMPARE(table()->indicatorImageInTableColumn(sortColumn), indicator);
        QCOMPARE(log.contains("the stored task table layout is not used"), logged);
        // Only the row with the missing warning column shows four columns. No size was stored for
        // that column, so the width of 20 comes from the table itself.
        if (shown.size() == 4)
            QCOMPARE(table()->columnWidth(table()->columnWithIdentifier("TASK_WARNING")), 20);
        // Takes the stored values away and sets the table up once more, so that the next row and
        // the next test begin with the default layout.
        for (const char *key : {"1.1_TaskTableViewColumns", "1.1_TaskTableViewColumnsSize", "TaskTableViewHighlightedColumn",
                                "TaskTableViewOrder"})
            defaults()->removeObjectForKey(QLatin1String(key));
        list()->setupTaskTableView();
    }

    // What the quit saves comes back at the next start.
    void layoutSurvivesAQuit()
    {
        // Changes everything the layout is meant to keep: a hidden column, the order, a width and
        // the sort column with its direction.
        table()->hideTableColumn("TASK_PEOPLE");
        // moveSection counts by visual position, so the column's logical index is converted first;
        // resizeSection takes the logical index as it is.
        table()->horizontalHeader()->moveSection(table()->horizontalHeader()->visualIndex(int(TaskSortOrder::Column::Label)), 0);
        table()->horizontalHeader()->resizeSection(int(TaskSortOrder::Column::DueDate), 122);
        list()->tableViewDidClickTableColumn("TASK_DUEDATE");
        // The second click on the same column turns the sort round, so the restored direction
        // differs from that of a single click.
        list()->tableViewDidClickTableColumn("TASK_DUEDATE");
        const QStringList shown = table()->shownColumnIdentifiers();
        QCOMPARE(shown.first(), QString("TASK_LABEL"));
        QVERIFY(!shown.contains("TASK_PEOPLE"));
        list()->saveTaskTableLayout();
        QCOMPARE(defaults()->stringForKey("TaskTableViewHighlightedColumn"), QString("TASK_DUEDATE"));

        // Setting the table up again reads the saved values, as the next start would.
        list()->setupTaskTableView();
        QCOMPARE(table()->shownColumnIdentifiers(), shown);
        QCOMPARE(table()->columnWidth(int(TaskSortOrder::Column::DueDate)), 122);
        QCOMPARE(table()->highlightedTableColumn(), QString("TASK_DUEDATE"));
        // The second click had set this same arrow, so the direction came back along with the
        // column.
        QCOMPARE(table()->indicatorImageInTableColumn("TASK_DUEDATE"), QTKImage::arrowUpImage());

        for (const char *key : {"1.1_TaskTableViewColumns", "1.1_TaskTableViewColumnsSize", "TaskTableViewHighlightedColumn",
                                "TaskTableViewOrder"})
            defaults()->removeObjectForKey(QLatin1String(key));
        list()->setupTaskTableView();
        QCOMPARE(table()->shownColumnIdentifiers().size(), 11);
        QVERIFY(table()->highlightedTableColumn().isEmpty());
    }

    // In a list 960 pixels wide the title takes the width the other columns leave: it is the
    // widest, and every column is shown whole.
    void titleTakesTheRoomLeft()
    {
        // Widens the window by what the list lacks to 960. If its viewport were 900 wide, the
        // window would go from 1100 to 1160. The check after the events makes sure that the filter
        // view took none of the difference.
        m_panes.resize(m_panes.width() - table()->viewport()->width() + 960, 420);
        QCoreApplication::processEvents();
        QCOMPARE(table()->viewport()->width(), 960);
        int shown = 0;
        const int title = table()->columnWidth(int(TaskSortOrder::Column::Title));
        for (const QString &identifier : table()->shownColumnIdentifiers()) {
            const int width = table()->columnWidth(table()->columnWithIdentifier(identifier));
            shown += width;
            // The title is left out, as it cannot be wider than itself. The identifier is printed
            // when another column is as wide or wider.
            if (identifier != QLatin1String("TASK_TITLE"))
                QVERIFY2(title > width, qPrintable(identifier));
        }
        QVERIFY2(shown <= table()->viewport()->width(), qPrintable(QStringLiteral("%1 in %2").arg(shown).arg(table()->viewport()->width())));
        m_panes.resize(1100, 420);
        QCoreApplication::processEvents();
    }

    // Three header clicks sort ascending, descending, ascending; the selected tasks stay selected.
    void headerClicksKeepTheSelection()
    {
        // Drops any sort left over, so that the first click below is the first one for this
        // column.
        list()->setupTaskTableView();
        list()->reloadTaskTableViewWithSelection(false);
        select({"Plan trip", "Tax form"});
        // By due date: 3, 18, 19 and 30 March, then 2 April.
        const QStringList ascending{"Tax form", "Buy milk", "Call Bob", "Write report", "Plan trip"};
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        const QList<QStringList> orders{ascending, descending, ascending};
        // Ascending rows go with the down arrow and descending rows with the up arrow.
        const QStringList indicators{QTKImage::arrowDownImage(), QTKImage::arrowUpImage(), QTKImage::arrowDownImage()};
        for (int click = 0; click < 3; ++click) {
            clickHeader(TaskSortOrder::Column::DueDate);
            QCOMPARE(rows(), orders.at(click));
            QCOMPARE(table()->highlightedTableColumn(), QString("TASK_DUEDATE"));
            QCOMPARE(table()->indicatorImageInTableColumn("TASK_DUEDATE"), indicators.at(click));
            QCOMPARE(selected(), QStringList({"Plan trip", "Tax form"}));
        }
        // Another column takes the indicator.
        clickHeader(TaskSortOrder::Column::Priority);
        QVERIFY(table()->indicatorImageInTableColumn("TASK_DUEDATE").isEmpty());
        // Priorities 1, 3, 5, 7 and 9 from top to bottom. The list stays sorted this way, and
        // completionByKeys relies on it.
        QCOMPARE(rows(), QStringList({"Tax form", "Call Bob", "Plan trip", "Write report", "Buy milk"}));
        // "Plan trip" moved from the last row to the middle one. A selection kept by row number
        // would now hold "Buy milk" instead.
        QCOMPARE(selected(), QStringList({"Plan trip", "Tax form"}));
    }

    void starClicks_data()
    {
        // Star n stores 2n - 1, so the second star gives 3 and the fifth gives 9. Clicking the
        // last lit star takes it away: priority 5 is three stars, and the third star leaves two,
        // stored as 3. From one star that leads to 0. A sixth star gives 0 too, and a value that
        // is not a text changes nothing.
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QVariant>("star");
        QTest::addColumn<QString>("result");
        QTest::newRow("third star of three") << "5" << QVariant("3") << "3";
        QTest::newRow("fifth star of four") << "7" << QVariant("5") << "9";
        QTest::newRow("first star of one") << "1" << QVariant("1") << "0";
        QTest::newRow("second star of none") << "0" << QVariant("2") << "3";
        QTest::newRow("no such star") << "9" << QVariant("6") << "0";
        QTest::newRow("not a text") << "5" << QVariant(2) << "5";
    }

    void starClicks()
    {
        QFETCH(QString, priority);
        QFETCH(QVariant, star);
        QFETCH(QString, result);

        const QVKCalendarTodoPtr plan = task("Plan trip");
        plan->setObjectForKey(priority, kQVKPriorityProperty);
        // Another task is selected first, to show that a counted click moves the selection to the
        // clicked row.
        select({"Buy milk"});
        const int saves = m_mirror.saves;
        model()->setData(model()->index(rowOf("Plan trip"), int(TaskSortOrder::Column::Priority)), star, Qt::EditRole);
        QCOMPARE(plan->objectForKey(kQVKPriorityProperty).toString(), result);
        // Only a text counts as a click on a star. The text "6" does count, although there is no
        // such star: the priority becomes 0 and the store is written.
        const bool counted = star.typeId() == QMetaType::QString;
        QCOMPARE(m_mirror.saves - saves, counted ? 1 : 0);
        QCOMPARE(calls().count("QABTaskForContactController.updateTasks"), counted ? 1 : 0);
        QCOMPARE(calls().count("QABTaskForContactController.reloadTaskTableView"), counted ? 1 : 0);
        QCOMPARE(selected(), counted ? QStringList{"Plan trip"} : QStringList{"Buy milk"});
        if (counted)
            QVERIFY(calls().contains("QABTaskWindowController.reloadTaskLabel(Plan trip)"));
        // Set directly on the task, without a save, so that the next row and the later tests find
        // three stars again.
        plan->setObjectForKey(QStringLiteral("5"), kQVKPriorityProperty);
    }

    // Completing a mixed selection completes all and disarms their reminders; completing one
    // all completed reopens all and arms them again. The store is written once each time.
    void completionByKeys()
    {
        const QVKCalendarTodoPtr milk = task("Buy milk");
        const QVKCalendarTodoPtr bob = task("Call Bob");
        // Checked first, since the disarming and arming below would mean little from another
        // beginning.
        QVERIFY(armed(milk));
        QVERIFY(!armed(bob));
        select({"Buy milk", "Call Bob"});
        table()->setFocus();
        int saves = m_mirror.saves;
        // Cleared after the selection and the focus, so that only calls caused by the key are
        // counted.
        calls().clear();
        QTest::keyClick(table(), Qt::Key_Return);
        QCOMPARE(m_mirror.saves - saves, 1);
        // Two tasks changed, one refresh of the per-contact table.
        QCOMPARE(calls().count("QABTaskForContactController.updateTasks"), 1);
        QCOMPARE(calls().count("QABTaskForContactController.reloadTaskTableView"), 1);
        QCOMPARE(milk->objectForKey(kQVKStatusProperty).toString(), QString("COMPLETED"));
        QCOMPARE(milk->objectForKey(kQVKPercentCompleteProperty).toString(), QString("100"));
        // "Call Bob" was already completed on 17 March. Completing the mixed selection gives it a
        // new completion date as well.
        QVERIFY(bob->objectForKey(kQVKCompletedProperty).toDateTime() >= Now);
        QVERIFY(!armed(milk));
        QCOMPARE(selected(), QStringList({"Buy milk", "Call Bob"}));
        // Row 1 of the filter counts the open tasks, now "Write report" and "Plan trip". Row 2
        // counts the completed ones, now "Buy milk", "Call Bob" and "Tax form".
        QCOMPARE(list()->filterController()->rows().at(1).count, 2);
        QCOMPARE(list()->filterController()->rows().at(2).count, 3);

        saves = m_mirror.saves;
        // Space acts like Return. Both selected tasks are completed now, so this time they are
        // reopened, and the status and completion date are removed rather than emptied.
        QTest::keyClick(table(), Qt::Key_Space);
        QCOMPARE(m_mirror.saves - saves, 1);
        QVERIFY(!milk->objectForKey(kQVKStatusProperty).isValid());
        QVERIFY(!bob->objectForKey(kQVKCompletedProperty).isValid());
        QVERIFY(armed(milk));
        // Its reminder was never armed before, as the task was completed when it was added.
        // Reopening arms it for the first time.
        QVERIFY(armed(bob));
        QCOMPARE(list()->filterController()->rows().at(1).count, 4);

        // A click on a check box does the same for the selection.
        select({"Call Bob"});
        model()->setData(model()->index(rowOf("Call Bob"), int(TaskSortOrder::Column::Status)), Qt::Checked,
                         Qt::CheckStateRole);
        QCOMPARE(bob->objectForKey(kQVKStatusProperty).toString(), QString("COMPLETED"));
        QVERIFY(!armed(bob));

        // With the completed tasks shown, a reopened task leaves the list and nothing stays selected.
        list()->taskFilterTableView()->selectRow(2);
        settle();
        QCOMPARE(rows(), QStringList({"Tax form", "Call Bob"})); // by priority
        select({"Call Bob"});
        list()->completedActivated(table());
        QCOMPARE(rows(), QStringList({"Tax form"}));
        QVERIFY(selected().isEmpty());
        // Back to the first filter row, so that the following tests see all tasks again.
        list()->taskFilterTableView()->selectRow(0);
        settle();
    }

    // Real clicks on a star and on a check box.
    void mouseClicksOnCells()
    {
        const QVKCalendarTodoPtr report = task("Write report");
        // Four stars, so that the second star is not the last lit one and the click sets two stars
        // instead of taking one away.
        report->setObjectForKey(QStringLiteral("7"), kQVKPriorityProperty);
        const QRect stars = table()->visualRect(model()->index(rowOf("Write report"), int(TaskSortOrder::Column::Priority)));
        QPoint second;
        // Walks along the middle of the cell to the first pixel that the cell itself counts as the
        // second star, so the test needs no knowledge of star widths or margins.
        for (int x = stars.left(); x <= stars.right() && second.isNull(); ++x) {
            if (QTKMultiEditableImageCell::starAtPosition(stars, QPoint(x, stars.center().y())) == 2)
                second = QPoint(x, stars.center().y());
        }
        QVERIFY(!second.isNull());
        // Goes through the view and its cell, where starClicks calls the model directly.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QCOMPARE(report->objectForKey(kQVKPriorityProperty).toString(), QString("3"));
        QCOMPARE(selected(), QStringList({"Write report"}));

        // The place is asked for only now: the list is sorted by priority and the star click
        // changed it from 7 to 3, so the row may have moved. The second click on the box looks it
        // up again for the same kind of reason.
        const QRect box = table()->visualRect(model()->index(rowOf("Write report"), int(TaskSortOrder::Column::Status)));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        QCOMPARE(report->objectForKey(kQVKStatusProperty).toString(), QString("COMPLETED"));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table()->visualRect(model()->index(rowOf("Write report"), int(TaskSortOrder::Column::Status))).center());
        QVERIFY(!report->objectForKey(kQVKStatusProperty).isValid());
        report->setObjectForKey(QStringLiteral("7"), kQVKPriorityProperty);
    }

    // A task open in its window is grey; its stars and check box take no click.
    void editedTaskIsGreyAndRefusesClicks()
    {
        m_windows.edited = QStringList{"Plan trip"};
        using C = TaskSortOrder::Column;
        QCOMPARE(cell("Plan trip", C::Title, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
        QCOMPARE(cell("Plan trip", C::Label, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
        const QModelIndex stars = model()->index(rowOf("Plan trip"), int(C::Priority));
        const QModelIndex box = model()->index(rowOf("Plan trip"), int(C::Status));
        // The two cells that react to clicks are disabled one by one, while the title cell stays
        // enabled.
        QVERIFY(!(stars.flags() & Qt::ItemIsEnabled));
        QVERIFY(!(box.flags() & Qt::ItemIsEnabled));
        QVERIFY(model()->index(rowOf("Plan trip"), int(C::Title)).flags() & Qt::ItemIsEnabled);
        const int saves = m_mirror.saves;
        // Called directly, past the disabled flags, to show that the model refuses on its own: the
        // priority and status stay, and nothing is written.
        QVERIFY(!model()->setData(stars, QStringLiteral("1"), Qt::EditRole));
        QVERIFY(!model()->setData(box, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(task("Plan trip")->objectForKey(kQVKPriorityProperty).toString(), QString("5"));
        QVERIFY(!task("Plan trip")->objectForKey(kQVKStatusProperty).isValid());
        QCOMPARE(m_mirror.saves, saves);
        QCOMPARE(cell("Buy milk", C::Title, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        m_windows.edited.clear();
    }

    void doubleClicks()
    {
        select({"Buy milk", "Plan trip"});
        defaults()->setIntegerForKey(0, QStringLiteral("TaskDoubleActionIndex"));
        // The answer says whether the cell itself is to be edited. That is so for the stars and
        // not for the check box, and neither of them opens a window.
        QVERIFY(list()->tableViewShouldEditTableColumnRow("TASK_PRIORITY", rowOf("Plan trip")));
        QVERIFY(!list()->tableViewShouldEditTableColumnRow("TASK_STATUS", rowOf("Plan trip")));
        QVERIFY(calls().isEmpty());
        // With 0 the task of the double-clicked row alone is opened for editing. With 1, below,
        // the whole selection is opened, whichever of its rows was hit.
        QVERIFY(!list()->tableViewShouldEditTableColumnRow("TASK_TITLE", rowOf("Plan trip")));
        defaults()->setIntegerForKey(1, QStringLiteral("TaskDoubleActionIndex"));
        QVERIFY(!list()->tableViewShouldEditTableColumnRow("TASK_DUEDATE", rowOf("Plan trip")));
        // The order of the selection depends on the current sort, so the expected text is built
        // from the list's own answer.
        QStringList inRowOrder;
        for (const QVKCalendarTodoPtr &todo : list()->selectedObjects())
            inRowOrder << FakeTaskWindows::summary(todo);
        QCOMPARE(calls(), QStringList({"QABTaskWindowController.editInSeparateWindowWithTask(Plan trip)",
                                       "QABTaskWindowController.openInSeparateWindow(" + inRowOrder.join(", ") + ')'}));
        defaults()->setIntegerForKey(0, QStringLiteral("TaskDoubleActionIndex"));
    }

    // The Delete key reaches the list, which asks first without a trash; Cancel keeps the task.
    void deleteKeyAsksFirst()
    {
        select({"Buy milk"});
        QTest::keyClick(table(), Qt::Key_Delete);
        // The question does not block: the key press returns with the sheet still open, so the
        // test can answer it. After reject the list must no longer hand it out.
        QMessageBox *sheet = list()->removalSheet();
        QVERIFY(sheet);
        sheet->reject();
        QVERIFY(!list()->removalSheet());
        QVERIFY(task("Buy milk"));
    }

    // After a change every view that shows the task follows, and the notification names it.
    void updateAndNotifyTellsEveryView()
    {
        QString notified;
        NotificationCenter::defaultCenter()->addObserver(this, QLatin1String(QABTaskHasChangedNotification), nullptr,
                                                         [&notified](const Notification &note) {
                                                             notified = note.userInfo.value(QABTaskHasChangedUIDKey).toString();
                                                         });
        const QVKCalendarTodoPtr report = task("Write report");
        // Without a sequence the update begins counting at 1, which the last check expects.
        report->removeObjectForKey(kQVKSequenceProperty);
        list()->updateAndNotifyTask(report);
        // Removed before the first check, because a failing check returns at once and the observer
        // would go on referring to the local text.
        NotificationCenter::defaultCenter()->removeObserver(this);
        // The order counts too: the label first, then the web view, then the contact windows.
        QCOMPARE(calls(), QStringList({"QABTaskWindowController.reloadTaskLabel(Write report)",
                                       "QABTaskWindowController.reloadWebViewForTask(Write report)",
                                       "QABContactWindowController.reloadSLViewForAllContacts"}));
        QCOMPARE(notified, report->objectForKey(kQVKUIDProperty).toString());
        QCOMPARE(report->objectForKey(kQVKSequenceProperty).toString(), QString("1"));
    }

    // The header menu lists every column by its title, image headers included; the four kept
    // columns stay when unticked.
    void headerMenuHidesWhatMayGo()
    {
        QHeaderView *header = table()->horizontalHeader();
        // Asks for the header menu as a right click would and looks for an entry by its text,
        // giving null when there is none. The last menu under the table is used, as earlier
        // requests may have left theirs there.
        const auto menuAction = [header, this](const QString &title) -> QAction * {
            emit header->customContextMenuRequested(QPoint(5, 5));
            const QList<QMenu *> menus = table()->findChildren<QMenu *>();
            for (QAction *action : menus.last()->actions()) {
                if (action->text() == title)
                    return action;
            }
            return nullptr;
        };
        for (const char *title : {"Status", "Reminder", "Attachment", "Contacts", "Warning", "Task", "Priority",
                                  "Start Date", "Due Date", "Completed Date", "Category"})
            QVERIFY2(menuAction(QLatin1String(title)), title);
        // Both entries are unticked in the same way, each in a newly requested menu, but only the
        // contacts column goes. It is shown again at the end for the tests after this one.
        menuAction(QStringLiteral("Warning"))->trigger();
        menuAction(QStringLiteral("Contacts"))->trigger();
        QVERIFY(table()->shownColumnIdentifiers().contains("TASK_WARNING"));
        QVERIFY(!table()->shownColumnIdentifiers().contains("TASK_PEOPLE"));
        table()->showTableColumn(QStringLiteral("TASK_PEOPLE"));
    }

    void screenshot()
    {
        // Switches on category colours, struck titles and coloured texts, so that the picture
        // shows these together with a sorted column, a selected row and a grey task.
        defaults()->setBoolForKey(true, QStringLiteral("ColorWithLabel"));
        defaults()->setBoolForKey(true, QStringLiteral("TaskStripped"));
        defaults()->setBoolForKey(true, QStringLiteral("QABLabelControllerColorText"));
        list()->setRowSizeForTaskTableView(QStringLiteral("0"));
        list()->tableViewDidClickTableColumn("TASK_DUEDATE");
        select({"Write report"});
        m_windows.edited = QStringList{"Plan trip"};
        table()->viewport()->update();
        QApplication::processEvents();
        // SCREENSHOT_DIR has to be a string literal from the build, since it is joined with the
        // file name below. The picture is compared with nothing; the test fails only when it
        // cannot be saved.
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(m_panes.grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/task-table.png")));
        m_windows.edited.clear();
    }
};

CW_TEST_MAIN(tst_TaskTable)
#include "tst_TaskTable.moc"
