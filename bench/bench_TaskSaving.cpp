// Saving one task edited in its window among 10,000 (spread over two years, 20 categories, 500
// linked contacts), with the task list shown offscreen in month mode and the task's window open:
// the whole save, and its costly steps apart (the archive write, the list's period refresh);
// deleting all 10,000 at once.
#include "QtBenchmarkMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskWindowController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

constexpr int TaskCount = 10000;
constexpr int CategoryCount = 20;
constexpr int ContactCount = 500;
const QDateTime Today(QDate(2026, 3, 18), QTime(10, 0));

class BenchCategories : public QObject, public CategoryService
{
public:
    QStringList keys;
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return keys; }
    QStringList getRecordKeys() override { return {}; }
    QString nameForKey(const QString &key) override { return QStringLiteral("Category ") + key; }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::darkGreen; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override { return {}; }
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

struct Fixture
{
    FakeClock clock{Today};
    BenchCategories categories;
    QVKTodoPageWriter pageWriter;
    QWidget *panes = nullptr;

    Fixture()
    {
        ClassRegistry::registerObject<BenchCategories, CategoryService>(ClassName::QABLabelController, &categories);
        for (int i = 0; i < CategoryCount; ++i)
            categories.keys << QStringLiteral("cat%1").arg(i);
        QStringList contacts;
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        for (int i = 0; i < ContactCount; ++i) {
            const QCKPersonPtr person = QCKPerson::create();
            person->setValueForProperty(QStringLiteral("Person %1").arg(i), kABLastNameProperty);
            book->addRecord(person);
            contacts << person->uniqueId();
        }

        QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
        model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        QVKCalendarTodoManager *store = model->todoManager();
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
            if (i % 2 == 0)
                task->setObjectForKey(QStringList{contacts.at(i % ContactCount), contacts.at((i * 7) % ContactCount)},
                                      kQVKContactIdProperty);
            if (i % 5 != 0)
                categories.links.insert(task->objectForKey(kQVKUIDProperty).toString(), categories.keys.at(i % CategoryCount));
            store->addTodo(task);
        }

        QVKTodoPageCache::createHtmlCache();
        model->setStoreObservers({&pageWriter});
        QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
        list->applicationIsStarting();
        panes = new QWidget;
        panes->resize(1000, 620);
        auto *layout = new QHBoxLayout(panes);
        layout->addWidget(list->filterView());
        layout->addWidget(list->mainView(), 1);
        panes->show();
        QApplication::processEvents();
    }
};

Fixture &fixture()
{
    static auto *made = new Fixture; // kept to the end: the application goes first
    return *made;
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

// All 10,000 tasks selected and deleted with the list's own command, the question answered
// "Delete" (no trash plug-in), until the list is redrawn and every file is written; under 1 s.
// Last: the tasks come back afterwards, at the end of the list.
void BM_DeleteTenThousandTasks(benchmark::State &state)
{
    savedTask();
    QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
    QVKCalendarTodoManager *store = QABTaskLocalModel::sharedInstance()->todoManager();
    const QList<QVKCalendarTodoPtr> all = store->todoArray();
    for (auto _ : state) {
        list->removeTasks(all);
        QMessageBox *sheet = list->removalSheet();
        if (!sheet) {
            state.SkipWithError("no question asked");
            break;
        }
        for (QAbstractButton *button : sheet->buttons()) {
            if (button->text() == QStringLiteral("Delete"))
                button->click();
        }
        QVKTaskFileBatch::sharedInstance()->finishAll();
        state.PauseTiming();
        if (!store->todoArray().isEmpty())
            state.SkipWithError("tasks are left");
        for (const QVKCalendarTodoPtr &task : all)
            store->addTodo(task);
        QVKTaskFileBatch::sharedInstance()->finishAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["tasks"] = double(all.size());
}
BENCHMARK(BM_DeleteTenThousandTasks)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return cwRunBenchmarks(argc, argv);
}
