// The task table of the contacts mode over a store of 10,000 tasks linked to 2,000 contacts, 20
// categories: showing the tasks of 200 selected contacts (search, sort, table reload), sorted by
// each column, shown offscreen.
#include "QtBenchmarkMain.h"

#include "BenchCategories.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Plugins/TaskLocal/Controllers/QABTaskForContactController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Plugins/TaskLocal/Models/TaskSortOrder.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int TaskCount = 10000;
constexpr int ContactCount = 2000;
// ContactCount divided by this is the step of the selection loop in Fixture, so it has to divide
// ContactCount evenly to select exactly this many: 2000 / 200 gives a step of 10.
constexpr int SelectedCount = 200;
constexpr int CategoryCount = 20;
const QDateTime First(QDate(2025, 3, 18), QTime(10, 0));

struct Fixture
{
    BenchCategories categories;
    QList<QCKPersonPtr> selected;
    QWidget *view = nullptr;

    Fixture()
    {
        // The category service is put under its class name before the model and the table's
        // controller are first asked for below.
        ClassRegistry::registerObject<BenchCategories, CategoryService>(ClassName::QABLabelController, &categories);
        for (int i = 0; i < CategoryCount; ++i)
            categories.keys << QString::number(i + 1);
        QList<QCKPersonPtr> contacts;
        for (int i = 0; i < ContactCount; ++i)
            contacts << QCKPerson::create();
        // Every tenth contact is selected.
        for (int i = 0; i < ContactCount; i += ContactCount / SelectedCount)
            selected << contacts.at(i);

        QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
        model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        QVKCalendarTodoManager *store = model->todoManager();
        for (int i = 0; i < TaskCount; ++i) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Task number %1").arg(i), kQVKSummaryProperty);
            // The due dates repeat every 730 tasks: task 730 is due on the same day as task 0.
            // Each day has 13 or 14 tasks, so a sort by date meets many equal values.
            task->setObjectForKey(First.addDays(i % 730), kQVKDueProperty);
            // Gives the priorities 1, 3, 5, 7 and 9 in turn.
            task->setObjectForKey(QString::number(1 + 2 * (i % 5)), kQVKPriorityProperty);
            if (i % 4 == 0)
                task->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
            // One or two contacts each, so that every contact has about seven tasks.
            QStringList ids{contacts.at(i % ContactCount)->uniqueId()};
            // For an even i this index is odd (i = 2 gives 17), so it never repeats the first
            // contact. The selected contacts sit at even indexes and get their tasks from the
            // first link alone: five each, 1,000 linked tasks together.
            if (i % 2 == 0)
                ids << contacts.at((i * 7 + 3) % ContactCount)->uniqueId();
            task->setObjectForKey(ids, kQVKContactIdProperty);
            // Every fifth task stays without a category. As 20 is a multiple of 5, the keys at
            // indexes 0, 5, 10 and 15 get no task and the other 16 get 500 each. The link is keyed
            // by the UID, read here before the store takes the task.
            if (i % 5 != 0)
                categories.links.insert(task->objectForKey(kQVKUIDProperty).toString(), categories.keys.at(i % CategoryCount));
            store->addTodo(task);
        }
        view = QABTaskForContactController::sharedInstance()->displayView();
        view->resize(900, 300);
        view->show();
        // Lets the first layout and painting happen here, so that they do not fall into a timed
        // round.
        QApplication::processEvents();
    }
};

Fixture &fixture()
{
    static auto *made = new Fixture; // kept to the end: the application goes first
    return *made;
}

// The contacts' tasks found, sorted by the column and shown.
void showTasks(benchmark::State &state, TaskSortOrder::Column column, bool descending)
{
    // The first benchmark to run builds the store here, before its loop, so the building is not
    // timed; the later ones share it.
    Fixture &f = fixture();
    QABTaskForContactController *table = QABTaskForContactController::sharedInstance();
    const QString identifier = TaskSortOrder::identifier(column);
    // The wanted order is set on the table's header, by arrow and highlighted column, before the
    // loop. The up arrow stands for descending.
    table->taskTableView()->setIndicatorImageInTableColumn(descending ? QTKImage::arrowUpImage() : QTKImage::arrowDownImage(),
                                                           identifier);
    table->taskTableView()->setHighlightedTableColumn(identifier);
    for (auto _ : state) {
        table->updateTasksWithContacts(f.selected);
        QApplication::processEvents(); // the table's redraw
    }
    state.counters["rows"] = double(table->displayedDistantTasks().size());
}

// Registers two benchmarks for each column, at run time because their names come from
// TaskSortOrder. The cast needs the columns to be numbered from 0 without gaps. The lambda
// captures by value, as it runs after these loops have ended.
void registerBenchmarks()
{
    for (int i = 0; i < TaskSortOrder::ColumnCount; ++i) {
        for (const bool descending : {false, true}) {
            const auto column = TaskSortOrder::Column(i);
            const std::string name = "BM_TasksOf200Contacts/" + TaskSortOrder::identifier(column).toStdString() +
                                     (descending ? "/descending" : "/ascending");
            benchmark::RegisterBenchmark(name.c_str(), [column, descending](benchmark::State &state) {
                showTasks(state, column, descending);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    // Both variables have to be set before QApplication is made, which picks its platform plug-in
    // in its constructor. The temporary home is declared first, so it is removed only after the
    // application is gone.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerBenchmarks();
    return cwRunBenchmarks(argc, argv);
}
