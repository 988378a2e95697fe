// The local task list over 10,000 tasks spread over two years, 20 categories, 500 linked
// contacts, reminders and attachments, shown offscreen: each period switch, a criterion change,
// one search keystroke, and the task table sorted by each column both ways, with the table
// reload and its repaint.
#include "QtBenchmarkMain.h"

#include "BenchCategories.h"

#include "Contracts/ClassNames.h"
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

constexpr int TaskCount = 10000;
constexpr int CategoryCount = 20;
constexpr int ContactCount = 500;
// A fixed day, given to the fake clock, so that the periods hold the same tasks whenever the
// benchmark is run.
const QDateTime Today(QDate(2026, 3, 18), QTime(10, 0));

// Answers for the attachments of tasks from a table in memory, keyed by task UID; a task not in it
// has none. The changing methods do nothing and save reports success, so no file work enters the
// timings.
class BenchAttachments : public QObject, public AttachmentModel
{
public:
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

// The stores and the shown list that all benchmarks here share. The members are made before the
// constructor's body runs, so the clock stands at Today before any task or controller is made.
struct Fixture
{
    FakeClock clock{Today};
    BenchCategories categories;
    BenchAttachments attachments;
    QWidget *panes = nullptr;

    Fixture()
    {
        // Both services are put under their class names before the list's controller is first
        // asked for.
        ClassRegistry::registerObject<BenchCategories, CategoryService>(ClassName::QABLabelController, &categories);
        ClassRegistry::registerObject<BenchAttachments, AttachmentModel>(ClassName::QABAttachmentModel, &attachments);
        for (int i = 0; i < CategoryCount; ++i)
            categories.keys << QStringLiteral("cat%1").arg(i);
        QStringList contacts;
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        for (int i = 0; i < ContactCount; ++i) {
            const QCKPersonPtr person = QCKPerson::create();
            person->setValueForProperty(QStringLiteral("Person %1").arg(i), kABLastNameProperty);
            // The people go into the shared address book, so the ids stored in the tasks belong to
            // records that can be found there.
            book->addRecord(person);
            contacts << person->uniqueId();
        }

        QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
        model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        QVKCalendarTodoManager *store = model->todoManager();
        // With 730 days from here, the due dates run from 18 March 2025 to 17 March 2027 and then
        // start again. Today is day 365 of them, so tasks 365, 1095 and so on up to 9855 are due
        // on it: 14 tasks.
        const QDateTime first = Today.addYears(-1);
        for (int i = 0; i < TaskCount; ++i) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Task number %1").arg(i), kQVKSummaryProperty);
            const QDateTime due = first.addDays(i % 730);
            task->setObjectForKey(due, kQVKDueProperty);
            if (i % 3 == 0)
                task->setObjectForKey(due.addDays(-2), kQVKDTStartProperty);
            if (i % 4 == 0) {
                task->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
                task->setObjectForKey(due, kQVKCompletedProperty);
            }
            task->setObjectForKey(QString::number(1 + 2 * (i % 5)), kQVKPriorityProperty);
            // Task 2 gets contacts 2 and 14. When i is a multiple of 250 both indexes are equal
            // (250 * 7 % 500 is 250), so the list then holds the same id twice.
            if (i % 2 == 0)
                task->setObjectForKey(QStringList{contacts.at(i % ContactCount), contacts.at((i * 7) % ContactCount)},
                                      kQVKContactIdProperty);
            // Tasks with i divisible by 5 have no category, which leaves cat0, cat5, cat10 and
            // cat15 without tasks; each of the other 16 gets 500.
            if (i % 5 != 0)
                categories.links.insert(task->objectForKey(kQVKUIDProperty).toString(), categories.keys.at(i % CategoryCount));
            if (i % 3 == 1) {
                auto reminder = std::make_shared<QVKCalendarReminder>();
                // The reminder comes i % 48 hours before the due time. As only every third i gets
                // here, that is from 1 hour (i = 1) to 46 hours (i = 46).
                reminder->setRunTimeCalendarDate(due.addSecs(-3600 * (i % 48)));
                task->addReminder(reminder);
            }
            // One to three entries of the same path: one for task 0, two for task 7, three for
            // task 14. The path is only text that BenchAttachments hands back.
            if (i % 7 == 0)
                attachments.files.insert(task->objectForKey(kQVKUIDProperty).toString(),
                                         QStringList(1 + i % 3, QStringLiteral("/home/someone/file.pdf")));
            store->addTodo(task);
        }

        QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
        // The controller is told of the start before its views are asked for and laid out.
        list->applicationIsStarting();
        panes = new QWidget;
        panes->resize(1000, 620);
        auto *layout = new QHBoxLayout(panes);
        layout->addWidget(list->filterView());
        layout->addWidget(list->mainView(), 1);
        panes->show();
        // The first layout and painting are done here, outside the timed loops.
        QApplication::processEvents();
    }
};

Fixture &fixture()
{
    // Made by the first benchmark that asks, which is after main has made the QApplication that
    // the widgets need.
    static auto *made = new Fixture; // kept to the end: the application goes first
    return *made;
}

// Moves the clock to the pending selection handling and lets it run.
void settle(Fixture &f)
{
    // The clock is a fake one, so the delay itself takes no real time: a timed round contains the
    // work of the handling but not the wait for it. The posted events are then sent and the rest
    // processed, so that nothing is left over for the next round.
    f.clock.advance(QABTaskLocalController::SelectionDelayMsecs);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void switchPeriod(benchmark::State &state, const char *mode)
{
    Fixture &f = fixture();
    QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
    const QString wanted = QString::fromLatin1(mode);
    for (auto _ : state) {
        list->taskCalendarView()->setActivateMode(wanted);
        // The criteria table's handling, due 0.2 s later, reloads the table once more.
        settle(f);
    }
    // Tells how many tasks the period showed, without which the times of the periods cannot be
    // compared.
    state.counters["shown"] = double(list->state().displayedTasks().size());
}

void BM_PeriodAll(benchmark::State &state) { switchPeriod(state, "All"); }
void BM_PeriodMonth(benchmark::State &state) { switchPeriod(state, "Month"); }
void BM_PeriodWeek(benchmark::State &state) { switchPeriod(state, "Week"); }
void BM_PeriodDay(benchmark::State &state) { switchPeriod(state, "Day"); }
BENCHMARK(BM_PeriodAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeriodDay)->Unit(benchmark::kMillisecond);

// Alternates between the open tasks and the first category of all tasks.
void BM_CriterionChange(benchmark::State &state)
{
    Fixture &f = fixture();
    QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
    // Starts from the same period whatever benchmark ran before, with the pending handling
    // finished before the clock starts.
    list->taskCalendarView()->setActivateMode(QStringLiteral("All"));
    settle(f);
    int row = 1;
    for (auto _ : state) {
        list->taskFilterTableView()->selectRow(row);
        settle(f);
        // Going from row 1 to 4 and back makes each round after the first a real change of
        // selection. The reported time is thus an average over both criteria.
        row = row == 1 ? 4 : 1;
    }
    // Read after the loop, so it is the count for the row selected last, not for both.
    state.counters["shown"] = double(list->state().displayedTasks().size());
}
BENCHMARK(BM_CriterionChange)->Unit(benchmark::kMillisecond);

// One keystroke more or less in the search field over all tasks.
void BM_SearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
    list->taskCalendarView()->setActivateMode(QStringLiteral("All"));
    // The row of all tasks, so that the search goes over the whole list and not over a criterion
    // left by another benchmark.
    list->taskFilterTableView()->selectRow(0);
    settle(f);
    QLineEdit field;
    bool longer = false;
    for (auto _ : state) {
        // The first round searches "number 1", the next "number 12", and so on in turn. Of the
        // titles, 1,111 contain the first text and 111 the second, so the rounds alternate between
        // a longer and a shorter result.
        field.setText(longer ? QStringLiteral("number 12") : QStringLiteral("number 1"));
        list->searchActivated(&field);
        // Grabbing the viewport paints it at once, so the round includes the drawing of the rows
        // without waiting for the event loop.
        benchmark::DoNotOptimize(list->taskTableView()->viewport()->grab());
        longer = !longer;
    }
    state.counters["shown"] = double(list->state().displayedTasks().size());
    // The list is shared, so the search is ended with an empty text; otherwise the next benchmark
    // would start with a filtered list.
    field.clear();
    list->searchActivated(&field);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// Sorts all tasks by one column, ascending or descending, and reloads the table until it is
// painted. No search is left from the benchmarks before: every task is sorted.
void sortByColumn(benchmark::State &state, TaskSortOrder::Column column, bool descending)
{
    Fixture &f = fixture();
    QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
    list->taskCalendarView()->setActivateMode(QStringLiteral("All"));
    list->taskFilterTableView()->selectRow(0);
    QLineEdit noSearch;
    list->searchActivated(&noSearch);
    // The handling that the row selection left pending is done now; it would otherwise still be
    // due when the loop starts.
    settle(f);
    QTKTableView *table = list->taskTableView();
    const QString identifier = TaskSortOrder::identifier(column);
    // The column and direction are set on the table before the loop, the up arrow standing for
    // descending. Each round then only reloads and paints.
    table->setIndicatorImageInTableColumn(descending ? QTKImage::arrowUpImage() : QTKImage::arrowDownImage(), identifier);
    table->setHighlightedTableColumn(identifier);
    for (auto _ : state) {
        list->reloadTaskTableViewWithSelection(false);
        benchmark::DoNotOptimize(table->viewport()->grab());
    }
    state.counters["shown"] = double(list->state().displayedTasks().size());
    // Guards the comparison between columns: if a period, criterion or search still narrowed the
    // list, the benchmark reports an error instead of a time for fewer tasks.
    if (list->state().displayedTasks().size() != TaskCount)
        state.SkipWithError("not every task was sorted");
    // Takes the highlight away again, so that this column does not stay marked in the shared table
    // for the next benchmark.
    table->setHighlightedTableColumn(QString());
}

// Called from main, since the names are built from the column identifiers. Column and direction
// are captured by value because the loops are over when the lambdas run. TaskSortOrder::Column
// must count from 0 without gaps for the cast to reach each column.
void registerSortBenchmarks()
{
    for (int i = 0; i < TaskSortOrder::ColumnCount; ++i) {
        for (const bool descending : {false, true}) {
            const auto column = TaskSortOrder::Column(i);
            const std::string name = "BM_Sort/" + TaskSortOrder::identifier(column).toStdString() + (descending ? "/descending" : "/ascending");
            benchmark::RegisterBenchmark(name.c_str(), [column, descending](benchmark::State &state) {
                sortByColumn(state, column, descending);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // The home is changed before the application or any store exists, so paths worked out from
    // HOME lead into the temporary folder. The platform too is read when QApplication is made, so
    // setting it later would have no effect.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerSortBenchmarks();
    return cwRunBenchmarks(argc, argv);
}
