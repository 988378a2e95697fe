// The quit with the files of 10,000 changed tasks still pending, as the program quits: the
// program (bench_QuitProgram) execed over a user's stores (100,000 bench-data cards, the
// 10,000 bench-data tasks each linked to one of them), opening on the tasks mode; once painted it
// completes (or reopens) every task from the task list and quits once the archive is written,
// the metadata files of the changed tasks handed to the file batch and pending. The time is the program's, from the quit to the end of the quit's writing (the
// application's last step before it leaves); "endMs" from the quit to the process's end, which
// must be under 1 s whatever is pending, also pinned to one busy core (taskset); "pendingWrites"
// counts the batch's writes pending at the quit (the metadata files of the changed tasks),
// "exitMs" the time from the end of the writing to the program's end. The quit waits for none of
// those files: it leaves them to the next start, whose check the mark in the data folder asks
// for (the next run's start checks them, off the window's thread).
#include "ProgramRuns.h"
#include "QtBenchmarkMain.h"
#include "UserStores.h"

#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKTaskMetadataFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

namespace {

void quitWithTenThousandPending(benchmark::State &state)
{
    std::vector<double> quit, exit, ended, pending;
    double changed = 0;
    for (auto _ : state) {
        const ProgramRuns::Run run = ProgramRuns::run(QStringLiteral("bench_QuitProgram"), "quit");
        if (!run.ok || run.fields.size() != 4) {
            state.SkipWithError("the program did not change the tasks, quit and end (see errors.txt in its home)");
            return;
        }
        if (run.fields.at(2).toDouble() > 0 && !QFileInfo::exists(QVKTaskMetadataFiles::markPath())) {
            state.SkipWithError("the quit dropped metadata files without leaving the mark");
            return;
        }
        const double endMs = run.fields.at(1).toDouble() + run.exitMs;
        state.SetIterationTime(endMs / 1e3);
        quit.push_back(run.fields.at(1).toDouble());
        ended.push_back(endMs);
        pending.push_back(run.fields.at(2).toDouble());
        changed = run.fields.at(3).toDouble();
        exit.push_back(run.exitMs);
    }
    state.counters["medianMs"] = ProgramRuns::median(quit);
    state.counters["endMs"] = ProgramRuns::median(ended);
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
