// Over a user's stores (TaskListFixture.h: 100,000 contacts, 10,000 tasks), the task list shown
// offscreen: saving one task edited in its window, with the list in month mode, the whole save
// and its costly steps apart (the archive write, the list's period refresh); completing,
// reopening and deleting all 10,000 tasks at once with the list's keys, the question of the
// deletion, and a header click sorting the list with the 10,000 selected.
#include "QtBenchmarkMain.h"

#include "CommandTiming.h"
#include "TaskListFixture.h"

#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskWindowController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskCompletion.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>

namespace {

TaskListFixture &fixture()
{
    return TaskListFixture::shared();
}

// The task saved: one of the month shown, open in its window.
QVKCalendarTodoPtr savedTask()
{
    static QVKCalendarTodoPtr task;
    if (!task) {
        fixture();
        QABTaskLocalController::sharedInstance()->monthTasksActivated();
        QCoreApplication::processEvents();
        const QList<QVKCalendarTodoPtr> due =
            QABTaskLocalModel::sharedInstance()->todoManager()->findTodoWithDatePropertyAndValue(kQVKDueProperty, QStringLiteral("20260318"));
        task = due.first();
        QABTaskWindowController::sharedInstance()->openInSeparateWindowWithTask(task);
        QCoreApplication::processEvents();
    }
    return task;
}

void BM_SaveEditedTask(benchmark::State &state)
{
    const QVKCalendarTodoPtr task = savedTask();
    QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
    int round = 0;
    for (auto _ : state) {
        task->setObjectForKey(QStringLiteral("Edited %1").arg(++round), kQVKSummaryProperty);
        list->saveEditedTask(task);
    }
}
BENCHMARK(BM_SaveEditedTask)->Unit(benchmark::kMillisecond);

// The steps of the save that cost most, one by one.
void BM_StepReindexAndPage(benchmark::State &state)
{
    const QVKCalendarTodoPtr task = savedTask();
    for (auto _ : state) {
        QABTaskLocalModel::sharedInstance()->todoManager()->reloadTodo(task);
        QVKTaskFileBatch::sharedInstance()->finishAll(); // the page, written after the change
    }
}
BENCHMARK(BM_StepReindexAndPage)->Unit(benchmark::kMillisecond);

void BM_StepArchiveWrite(benchmark::State &state)
{
    savedTask();
    for (auto _ : state)
        QABTaskLocalModel::sharedInstance()->saveDataSource();
}
BENCHMARK(BM_StepArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_StepPeriodRefresh(benchmark::State &state)
{
    savedTask();
    for (auto _ : state)
        QABTaskLocalController::sharedInstance()->updateTasks();
}
BENCHMARK(BM_StepPeriodRefresh)->Unit(benchmark::kMillisecond);

void BM_StepWindowReload(benchmark::State &state)
{
    const QVKCalendarTodoPtr task = savedTask();
    for (auto _ : state)
        QABTaskWindowController::sharedInstance()->reloadWebViewForTask(task);
}
BENCHMARK(BM_StepWindowReload)->Unit(benchmark::kMillisecond);

// The bulk commands of the list over all 10,000 tasks, selected in the table (all periods, the
// criterion of all tasks) and changed with the list's own keys. Each reports the window's answer
// (until the first turn of the event loop after the command), the longest time the event loop
// did not turn after it (the delayed selection handling run meanwhile), and the time until the
// archive, the pages and the metadata files are written: the benchmark's time.

QABTaskLocalController *list()
{
    return QABTaskLocalController::sharedInstance();
}

QVKCalendarTodoManager *store()
{
    return QABTaskLocalModel::sharedInstance()->todoManager();
}

bool everyTaskCompleted()
{
    const QList<QVKCalendarTodoPtr> &all = store()->todoArray();
    return std::all_of(all.begin(), all.end(), [](const QVKCalendarTodoPtr &task) { return TaskCompletion::isCompleted(task); });
}

// The archive (written by the model's own thread), then the files that follow it.
bool listSettled()
{
    return !QABTaskLocalModel::sharedInstance()->isSaving() && CommandTiming::taskFilesWritten()
        && !list()->selectionHandlingPending();
}

// The command, the selection handling due after it, and the files left to the batch.
CommandTiming::Times timeListCommand(const std::function<void()> &command)
{
    TaskListFixture &f = fixture();
    return CommandTiming::run(
        {.command = command,
         .answered = [&f] { f.clock.advance(QABTaskLocalController::SelectionDelayMsecs); },
         .written = &listSettled,
         .watch = [](QObject *context, const std::function<void()> &check) {
             QObject::connect(QABTaskLocalModel::sharedInstance(), &QABTaskLocalModel::savesEnded, context, check);
         }});
}

// Space with every task selected: completes them, or reopens them when all are completed.
void pressSpaceOnEveryTask()
{
    fixture().selectEveryTask();
    TaskListFixture::pressKeyInTaskTable(Qt::Key_Space);
}

void bulkCompletion(benchmark::State &state, bool completing)
{
    fixture();
    CommandTimes times;
    for (auto _ : state) {
        // Outside the clock: the tasks brought to the state the command starts from, the
        // selection handling and the files of that change done.
        if (everyTaskCompleted() == completing) {
            pressSpaceOnEveryTask();
            timeListCommand([] {});
        }
        fixture().selectEveryTask();
        if (list()->selectedObjects().size() != UserStores::taskCount()) {
            state.SkipWithError("the tasks are not all selected");
            return;
        }
        if (!times.add(state, timeListCommand([] { TaskListFixture::pressKeyInTaskTable(Qt::Key_Space); })))
            return;
        if (everyTaskCompleted() != completing) {
            state.SkipWithError(completing ? "tasks are left open" : "tasks are left completed");
            return;
        }
    }
    times.report(state);
    state.counters["tasks"] = double(store()->todoArray().size());
}

void BM_CompleteTenThousandTasks(benchmark::State &state)
{
    bulkCompletion(state, true);
}
BENCHMARK(BM_CompleteTenThousandTasks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_ReopenTenThousandTasks(benchmark::State &state)
{
    bulkCompletion(state, false);
}
BENCHMARK(BM_ReopenTenThousandTasks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Delete with every task selected, the question answered "Delete" (no trash plug-in): the
// command is the answer. Outside the clock the tasks come back afterwards, at the end of the
// list.
void BM_DeleteTenThousandTasks(benchmark::State &state)
{
    fixture();
    const QList<QVKCalendarTodoPtr> all = store()->todoArray();
    CommandTimes times;
    for (auto _ : state) {
        fixture().selectEveryTask();
        TaskListFixture::pressKeyInTaskTable(Qt::Key_Delete);
        QMessageBox *sheet = list()->removalSheet();
        QAbstractButton *answer = nullptr;
        for (QAbstractButton *button : sheet ? sheet->buttons() : QList<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("Delete"))
                answer = button;
        }
        if (!answer) {
            state.SkipWithError("no question asked");
            return;
        }
        if (!times.add(state, timeListCommand([answer] { answer->click(); })))
            return;
        if (!store()->todoArray().isEmpty()) {
            state.SkipWithError("tasks are left");
            return;
        }
        store()->addTodos(all);
        QABTaskLocalModel::sharedInstance()->saveDataSource();
        list()->fullReload();
        waitForTheFileBatch();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    times.report(state);
    state.counters["tasks"] = double(all.size());
}
BENCHMARK(BM_DeleteTenThousandTasks)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Delete pressed with every task selected, until the question is shown; answered "Cancel"
// outside the clock.
void BM_AskToDeleteTenThousandTasks(benchmark::State &state)
{
    fixture().selectEveryTask();
    for (auto _ : state) {
        TaskListFixture::pressKeyInTaskTable(Qt::Key_Delete);
        state.PauseTiming();
        QMessageBox *sheet = list()->removalSheet();
        QAbstractButton *cancel = nullptr;
        for (QAbstractButton *button : sheet ? sheet->buttons() : QList<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("Cancel"))
                cancel = button;
        }
        if (!cancel) {
            state.SkipWithError("no question asked");
            return;
        }
        cancel->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["tasks"] = double(list()->selectedObjects().size());
}
BENCHMARK(BM_AskToDeleteTenThousandTasks)->Unit(benchmark::kMillisecond);

// A click on the header of the title column with every task selected: the list sorted by it
// (ascending and descending in turn) and reloaded, the tasks kept selected.
void clickHeader(QHeaderView *header, int section)
{
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, header->viewport()->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &event);
    }
}

void BM_HeaderClickTenThousandSelected(benchmark::State &state)
{
    fixture();
    QTKTableView *table = list()->taskTableView();
    const QString title = TaskSortOrder::identifier(TaskSortOrder::Column::Title);
    const int section = table->columnWithIdentifier(title);
    CommandTimes times;
    for (auto _ : state) {
        fixture().selectEveryTask();
        const QString before = table->indicatorImageInTableColumn(title);
        if (!times.add(state, timeListCommand([table, section] { clickHeader(table->horizontalHeader(), section); })))
            return;
        if (table->highlightedTableColumn() != title || table->indicatorImageInTableColumn(title) == before) {
            state.SkipWithError("the click did not sort by the title");
            return;
        }
        if (list()->selectedObjects().size() != UserStores::taskCount()) {
            state.SkipWithError("the tasks did not stay selected");
            return;
        }
    }
    times.report(state);
}
BENCHMARK(BM_HeaderClickTenThousandSelected)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return cwRunBenchmarks(argc, argv);
}
