// Hundreds of selected tasks completed, reopened and sorted as the user does it (Ctrl+A, Space or
// Return, header clicks), in the task list and in the per-contact task table: the store and its
// archive end as the command says, the contacts' links stay, the same tasks stay selected, and the
// selection is held as one range per run of adjacent rows (a range per row makes every paint and
// every reading of the selection walk them all).
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Tasks.h"
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskForContactController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int TaskCount = 300;
const QDateTime Now(QDate(2026, 3, 18), QTime(10, 0));

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QString uid(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKUIDProperty).toString();
}

bool completed(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKStatusProperty).toString() == QLatin1String("COMPLETED");
}

QSet<QString> uids(const QList<QVKCalendarTodoPtr> &tasks)
{
    QSet<QString> found;
    for (const QVKCalendarTodoPtr &task : tasks)
        found.insert(uid(task));
    return found;
}

// The runs of adjacent rows that the tasks stand in: the fewest ranges that select them.
int runs(const QList<QVKCalendarTodoPtr> &shown, const QSet<QString> &tasks)
{
    int count = 0;
    bool inRun = false;
    for (const QVKCalendarTodoPtr &task : shown) {
        const bool in = tasks.contains(uid(task));
        count += in && !inRun ? 1 : 0;
        inRun = in;
    }
    return count;
}

// The rows the selection model itself reports as wholly selected.
int wholeRowsSelected(QTKTableView *table)
{
    return int(table->selectionModel()->selectedRows().size());
}

} // namespace

// The outside copy of the tasks, told after every write of the store: it counts the writes.
class FakeMirror : public QObject, public TaskMirror
{
    Q_OBJECT

public:
    int saves = 0;
    void updateTasks() override { ++saves; }
};

class tst_TaskLargeSelection : public QObject
{
    Q_OBJECT

    FakeClock *m_clock = nullptr;
    FakeMirror m_mirror;
    QWidget m_window;
    QList<QCKPersonPtr> m_contacts{QCKPerson::create(), QCKPerson::create(), QCKPerson::create()};
    QHash<QString, QStringList> m_links; // each task's contact ids, by UID

    QABTaskLocalController *list() { return QABTaskLocalController::sharedInstance(); }
    QTKTableView *listTable() { return list()->taskTableView(); }
    QABTaskForContactController *contactTable() { return QABTaskForContactController::sharedInstance(); }
    QVKCalendarTodoManager *store() { return QABTaskLocalModel::sharedInstance()->todoManager(); }

    void settle()
    {
        m_clock->advance(QABTaskLocalController::SelectionDelayMsecs);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void clickHeader(QTKTableView *table, TaskSortOrder::Column column)
    {
        QHeaderView *header = table->horizontalHeader();
        const int logical = int(column);
        const QPoint centre(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    // The archive as the next start reads it: its completed tasks and everyone's contact ids.
    struct Archive
    {
        bool read = false;
        QSet<QString> completed;
        QHash<QString, QStringList> links;
    };

    static Archive readArchive()
    {
        QABTaskLocalModel::sharedInstance()->waitForSaves();
        Archive archive;
        const Expected<QVKCalendarTodoManager::Ptr> read = QVKCalendarTodoManager::initWithArchiveFile(QABTaskLocalModel::archivePath());
        archive.read = bool(read);
        for (const QVKCalendarTodoPtr &task : read ? read.value()->todoArray() : QList<QVKCalendarTodoPtr>()) {
            if (completed(task))
                archive.completed.insert(uid(task));
            archive.links.insert(uid(task), task->objectForKey(kQVKContactIdProperty).toStringList());
        }
        return archive;
    }

    void checkArchive(const QSet<QString> &done)
    {
        const Archive archive = readArchive();
        QVERIFY(archive.read);
        QCOMPARE(archive.completed, done);
        QCOMPARE(archive.links, m_links);
    }

    QSet<QString> completedInTheStore()
    {
        QSet<QString> done;
        for (const QVKCalendarTodoPtr &task : store()->todoArray()) {
            if (completed(task))
                done.insert(uid(task));
        }
        return done;
    }

    void reopenAll()
    {
        for (const QVKCalendarTodoPtr &task : store()->todoArray()) {
            task->removeObjectForKey(kQVKStatusProperty);
            task->removeObjectForKey(kQVKCompletedProperty);
        }
        list()->reloadTaskTableViewWithSelection(false);
        contactTable()->reloadTaskTableView();
    }

private slots:
    void initTestCase()
    {
        m_clock = new FakeClock(Now);
        ClassRegistry::registerObject<FakeMirror, TaskMirror>(ClassName::QABIpodModel, &m_mirror);
        // Titles in one order, due dates in the other, tasks linked to one contact in turn; a
        // few completed already.
        QList<QVKCalendarTodoPtr> tasks;
        for (int i = 0; i < TaskCount; ++i) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Task %1").arg(i, 3, 10, QLatin1Char('0')), kQVKSummaryProperty);
            task->setObjectForKey(Now.addDays(TaskCount - i), kQVKDueProperty);
            task->setObjectForKey(QStringList{m_contacts.at(i % 3)->uniqueId()}, kQVKContactIdProperty);
            if (i % 7 == 0) {
                task->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
                task->setObjectForKey(Now.addDays(-1), kQVKCompletedProperty);
            }
            m_links.insert(uid(task), task->objectForKey(kQVKContactIdProperty).toStringList());
            tasks.append(task);
        }
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QVERIFY(QVKCalendarTodoManager::saveToIcsFile(QABTaskLocalModel::calendarPath(), tasks));
        defaults()->setIntegerForKey(0, QStringLiteral("TaskPeriodeIndex"));
        defaults()->setIntegerForKey(0, QStringLiteral("TaskFilterIndex"));
        QABTaskController::sharedInstance()->applicationIsStarting();
        settle();

        m_window.resize(1100, 700);
        auto *layout = new QVBoxLayout(&m_window);
        auto *panes = new QHBoxLayout;
        panes->addWidget(list()->filterView());
        panes->addWidget(list()->mainView(), 1);
        layout->addLayout(panes, 1);
        layout->addWidget(contactTable()->displayView(), 1);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        QCOMPARE(list()->state().displayedTasks().size(), TaskCount);
    }

    void cleanupTestCase() { delete m_clock; }

    void init() { reopenAll(); }

    // Ctrl+A and Space complete every task, Space again reopens them all; each time the store
    // is written once and every task stays selected, in one range.
    void everyTaskCompletedThenReopened()
    {
        QTKTableView *table = listTable();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list()->selectedObjects().size(), TaskCount);
        const QSet<QString> all = uids(store()->todoArray());
        for (const bool completing : {true, false}) {
            const int saves = m_mirror.saves;
            QTest::keyClick(table, Qt::Key_Space);
            settle();
            QCOMPARE(m_mirror.saves - saves, 1);
            QCOMPARE(completedInTheStore(), completing ? all : QSet<QString>());
            checkArchive(completing ? all : QSet<QString>());
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(uids(list()->selectedObjects()), all);
            QCOMPARE(wholeRowsSelected(table), TaskCount);
            QCOMPARE(table->selectionModel()->selection().size(), 1);
        }
    }

    // A selection in blocks: sorting by another column keeps the same tasks selected, in as
    // many ranges as they make runs of rows; Space completes exactly them.
    void blocksSortedThenCompleted()
    {
        QTKTableView *table = listTable();
        clickHeader(table, TaskSortOrder::Column::Title);
        QSet<QString> chosen;
        table->clearSelection();
        const QList<QVKCalendarTodoPtr> shown = list()->state().displayedTasks();
        for (int row = 0; row < shown.size(); ++row) {
            if (row % 10 < 4) { // as Ctrl+clicks select them
                table->selectionModel()->select(table->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                chosen.insert(uid(shown.at(row)));
            }
        }
        clickHeader(table, TaskSortOrder::Column::DueDate);
        QVERIFY(list()->state().displayedTasks() != shown);
        const int expectedRuns = runs(list()->state().displayedTasks(), chosen);
        QCOMPARE(expectedRuns, TaskCount / 10);
        QCOMPARE(uids(list()->selectedObjects()), chosen);
        QCOMPARE(wholeRowsSelected(table), int(chosen.size()));
        QCOMPARE(table->selectionModel()->selection().size(), expectedRuns);

        table->setFocus();
        QTest::keyClick(table, Qt::Key_Space);
        settle();
        QCOMPARE(completedInTheStore(), chosen);
        checkArchive(chosen);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(uids(list()->selectedObjects()), chosen);
        QCOMPARE(table->selectionModel()->selection().size(), runs(list()->state().displayedTasks(), chosen));
    }

    // The per-contact table: the tasks of two contacts, all selected, completed with Return,
    // sorted by a header click and reopened; the third contact's tasks are left as they are.
    void contactTasksCompletedSortedAndReopened()
    {
        contactTable()->updateTasksWithContacts({m_contacts.at(0), m_contacts.at(1)});
        QTKTableView *table = contactTable()->taskTableView();
        const QSet<QString> theirs = uids(contactTable()->displayedDistantTasks());
        QCOMPARE(theirs.size(), TaskCount / 3 * 2);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        const int saves = m_mirror.saves;
        QTest::keyClick(table, Qt::Key_Return);
        settle();
        QCOMPARE(m_mirror.saves - saves, 1);
        QCOMPARE(completedInTheStore(), theirs);
        checkArchive(theirs);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(uids(contactTable()->selectedObjects()), theirs);
        QCOMPARE(wholeRowsSelected(table), int(theirs.size()));
        QCOMPARE(table->selectionModel()->selection().size(), 1);

        clickHeader(table, TaskSortOrder::Column::DueDate);
        QCOMPARE(uids(contactTable()->selectedObjects()), theirs);
        QCOMPARE(table->selectionModel()->selection().size(), 1);

        QTest::keyClick(table, Qt::Key_Return);
        settle();
        QCOMPARE(completedInTheStore(), QSet<QString>());
        checkArchive({});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(uids(contactTable()->selectedObjects()), theirs);
        QCOMPARE(table->selectionModel()->selection().size(), 1);
    }
};

CW_TEST_MAIN(tst_TaskLargeSelection)
#include "tst_TaskLargeSelection.moc"
