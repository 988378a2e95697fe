// Importing a calendar file of 10,000 to-dos (half with a reminder to come, a third completed)
// into an empty local task store, the save included: under 1 s.
#include "QtBenchmarkMain.h"
#include "BenchData.h"
#include "TaskFileBatchWait.h"

#include "Contracts/ClassNames.h"
#include "FakeClock.h"
#include "Modules/ImportTasks/QABTaskImportController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int TaskCount = 10000;

QString g_path;

void emptyStore(QABTaskLocalModel *model)
{
    if (QVKCalendarTodoManager *store = model->todoManager()) {
        for (const QVKCalendarTodoPtr &todo : store->todoArray()) {
            for (const QVKCalendarReminderPtr &reminder : todo->reminders())
                QVKCalendarReminderManager::sharedInstance()->removeReminder(reminder);
        }
    }
    QFile::remove(Paths::dataFile("CardwellTodo.data"));
    model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data")); // missing: empty
}

void importCalendar(benchmark::State &state)
{
    FakeClock clock(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    QABTaskImportController *controller = QABTaskImportController::sharedInstance();
    double answerMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyStore(model);
        state.ResumeTiming();
        QElapsedTimer answering;
        answering.start();
        controller->importTasksWithFilenames({g_path});
        answerMs += double(answering.elapsed());
        waitForTheFileBatch(); // the files left to the batch
        if (model->todoManager()->todoArray().size() != TaskCount)
            state.SkipWithError("the tasks were not all imported");
    }
    // Until the window answers again; the time of the benchmark runs until everything is written.
    state.counters["answerMs"] = answerMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["peak MiB"] = BenchData::peakMiB();
    emptyStore(model);
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing of the user's: a home of its own, no display needed.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir().mkpath(Paths::dataFolder());
    const QByteArray text = BenchData::generated(QStringLiteral("gen-tasks.py"), TaskCount);
    if (text.isEmpty())
        return 1;
    g_path = home.filePath(QStringLiteral("tasks.ics"));
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    file.close();
    BenchData::registerWithZones("importCalendar", importCalendar, [](benchmark::internal::Benchmark *bench) {
        bench->Unit(benchmark::kMillisecond)->Iterations(3);
    });
    return cwRunBenchmarks(argc, argv);
}
