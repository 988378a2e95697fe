// The quit with the files of 10,000 changed tasks still pending, as the program quits: the
// program (bench_QuitProgram) execed over a user's stores (100,000 bench-data cards, the
// 10,000 bench-data tasks each linked to one of them), opening on the tasks mode; once painted it
// completes (or reopens) every task from the task list and quits at the next turn of the event
// loop. The time is the program's, from the quit to the end of the quit's writing (the
// application's last step before it leaves), under 2 s; "pendingWrites" counts the batch's
// writes pending at the quit (pages and metadata files), "exitMs" the time from the end of the
// writing to the program's end. After each run the metadata files must be whole: no mark of
// pending writes is left.
#include "ProgramRuns.h"
#include "QtBenchmarkMain.h"
#include "UserStores.h"

#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

void quitWithTenThousandPending(benchmark::State &state)
{
    std::vector<double> quit, exit, pending;
    double changed = 0;
    for (auto _ : state) {
        const ProgramRuns::Run run = ProgramRuns::run(QStringLiteral("bench_QuitProgram"), "quit");
        if (!run.ok || run.fields.size() != 4) {
            state.SkipWithError("the program did not change the tasks, quit and end (see errors.txt in its home)");
            return;
        }
        if (QFileInfo::exists(Paths::taskMetadataFolder() + QStringLiteral(".pending"))) {
            state.SkipWithError("the quit left metadata files unwritten");
            return;
        }
        state.SetIterationTime(run.fields.at(1).toDouble() / 1e3);
        quit.push_back(run.fields.at(1).toDouble());
        pending.push_back(run.fields.at(2).toDouble());
        changed = run.fields.at(3).toDouble();
        exit.push_back(run.exitMs);
    }
    state.counters["medianMs"] = ProgramRuns::median(quit);
    state.counters["pendingWrites"] = ProgramRuns::median(pending);
    state.counters["tasksChanged"] = changed;
    state.counters["exitMs"] = ProgramRuns::median(exit);
}
BENCHMARK(quitWithTenThousandPending)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The stores the program finds at start, its settings as after the first start's assistant with
// the tasks mode last shown, and the files of a first run made by a first start (not timed).
void prepareHome()
{
    const QByteArray tasks = UserStores::linkedCalendar(UserStores::writeBook());
    if (tasks.isEmpty() || !QDir().mkpath(Paths::dataFolder()) || !UserStores::writeFile(Paths::dataFile(QStringLiteral("CardwellTodo.ics")), tasks))
        qFatal("cannot write the benchmark tasks");
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    defaults->setIntegerForKey(1, QStringLiteral("QABDefaultMode")); // the tasks mode
    if (!defaults->synchronize())
        qFatal("cannot write the settings");
    if (!ProgramRuns::run(QStringLiteral("bench_QuitProgram"), "quit").ok)
        qFatal("the program did not start and quit (see errors.txt in its home)");
}

} // namespace

int main(int argc, char **argv)
{
    if (!ProgramRuns::useTheHome())
        return 1;
    QApplication app(argc, argv);
    prepareHome();
    return cwRunBenchmarks(argc, argv);
}
