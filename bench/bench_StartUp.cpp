// Start-up with a 100,000-person book (the bench-data cards written to the book's file): the
// program (bench_StartUpProgram: cardwell's start and libraries) execed until its main window is
// painted, in turn with an empty Qt main window execed until painted (bench_BareWindow, the
// floor), offscreen, both in the same temporary home. The time is the program's from exec to the
// painted window; the counters give both medians, their ratio, each one's time from main and the
// most memory each held at its painted window.
#include "ProgramRuns.h"
#include "QtBenchmarkMain.h"
#include "UserStores.h"

#include "Platform/UserDefaults.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace {

using ProgramRuns::median;

struct WindowRun
{
    bool ok = false;
    double wallMs = 0;   // from exec to the line
    double fromMainMs = 0;
    double peakMiB = 0;  // at the painted window
};

// Execs `program`, reads its line "painted <ms from main> <peak MiB>", waits for its end.
WindowRun runUntilPainted(const QString &program)
{
    const ProgramRuns::Run run = ProgramRuns::run(program, "painted");
    WindowRun painted;
    painted.ok = run.ok && run.fields.size() == 3;
    painted.wallMs = run.lineMs;
    painted.fromMainMs = run.fields.value(1).toDouble();
    painted.peakMiB = run.fields.value(2).toDouble();
    return painted;
}

void startUpToMainWindow(benchmark::State &state)
{
    std::vector<double> ours, floor, oursFromMain, floorFromMain, oursPeak, floorPeak;
    for (auto _ : state) {
        const WindowRun program = runUntilPainted(QStringLiteral("bench_StartUpProgram"));
        const WindowRun bare = runUntilPainted(QStringLiteral("bench_BareWindow"));
        if (!program.ok || !bare.ok) {
            state.SkipWithError("a program did not paint its window and end (see errors.txt in its home)");
            return;
        }
        state.SetIterationTime(program.wallMs / 1e3);
        ours.push_back(program.wallMs);
        floor.push_back(bare.wallMs);
        oursFromMain.push_back(program.fromMainMs);
        floorFromMain.push_back(bare.fromMainMs);
        oursPeak.push_back(program.peakMiB);
        floorPeak.push_back(bare.peakMiB);
    }
    state.counters["medianMs"] = median(ours);
    state.counters["bareMedianMs"] = median(floor);
    state.counters["ratio"] = median(ours) / median(floor);
    state.counters["fromMainMs"] = median(oursFromMain);
    state.counters["bareFromMainMs"] = median(floorFromMain);
    state.counters["peakMiB"] = *std::max_element(oursPeak.begin(), oursPeak.end());
    state.counters["barePeakMiB"] = *std::max_element(floorPeak.begin(), floorPeak.end());
}
BENCHMARK(startUpToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(11)->UseManualTime();

// The book the program finds at start, and its settings as after the first start's assistant.
void prepareHome()
{
    UserStores::writeBook();
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    if (!UserDefaults::standardUserDefaults()->synchronize())
        qFatal("cannot write the settings");
    // The first start makes the folders and files of a first run: not timed.
    if (!runUntilPainted(QStringLiteral("bench_StartUpProgram")).ok)
        qFatal("the program did not start (see errors.txt in its home)");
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
