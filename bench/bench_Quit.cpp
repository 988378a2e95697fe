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
// quitAfterImport/n: over the same stores, once everything the start began is written, the program
// imports a calendar file of n more tasks (10,000 and 50,000, each linked to a contact) through
// the task import's controller and quits at the import's end. "endMs" from the import's end to the
// process's end, at most 1 s for 10,000 and 2 s for 50,000 on two idle cores; "quitMs" from the
// import's end to the end of the quit's writing, "quitProcessorMs" the processor time all the
// program's threads took meanwhile (what it costs on idle cores, whatever the load); "importMs" the
// import's own time. The stores are put back as they were before each run (not timed).
#include "ProgramRuns.h"
#include "QtBenchmarkMain.h"
#include "UserStores.h"

#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKTaskMetadataFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <map>
#include <vector>

namespace {

// The calendar files to import, by their count of tasks (written once, after prepareHome).
std::map<int, QString> g_imported;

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

// The program's folders as prepareHome left them, and put back from there.
const QString SavedStores = QStringLiteral("stores-before");

std::vector<std::pair<std::filesystem::path, std::filesystem::path>> storeFolders()
{
    const std::filesystem::path saved = QFile::encodeName(ProgramRuns::home().filePath(SavedStores)).toStdString();
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> folders;
    for (const auto &[name, folder] : {std::pair{"data", Paths::dataHome()}, {"cache", Paths::cacheHome()}, {"config", Paths::configHome()}})
        folders.emplace_back(QFile::encodeName(folder).toStdString(), saved / name);
    return folders;
}

void saveStores()
{
    for (const auto &[folder, saved] : storeFolders()) {
        std::filesystem::remove_all(saved);
        std::filesystem::create_directories(saved);
        if (std::filesystem::exists(folder))
            std::filesystem::copy(folder, saved, std::filesystem::copy_options::recursive);
    }
}

void putStoresBack()
{
    for (const auto &[folder, saved] : storeFolders()) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy(saved, folder, std::filesystem::copy_options::recursive);
    }
}

void quitAfterImport(benchmark::State &state)
{
    const QString importPath = g_imported.at(int(state.range(0)));
    std::vector<double> ended, quit, imported, pending, processor;
    double tasks = 0;
    qputenv("CW_BENCH_IMPORT", QFile::encodeName(importPath));
    for (auto _ : state) {
        putStoresBack();
        const ProgramRuns::Run run = ProgramRuns::run(QStringLiteral("bench_QuitProgram"), "quit");
        if (!run.ok || run.fields.size() != 6) {
            state.SkipWithError("the program did not import, quit and end (see errors.txt in its home)");
            break;
        }
        const double endMs = run.fields.at(1).toDouble() + run.exitMs;
        state.SetIterationTime(endMs / 1e3);
        ended.push_back(endMs);
        quit.push_back(run.fields.at(1).toDouble());
        pending.push_back(run.fields.at(2).toDouble());
        tasks = run.fields.at(3).toDouble();
        imported.push_back(run.fields.at(4).toDouble());
        processor.push_back(run.fields.at(5).toDouble());
    }
    qunsetenv("CW_BENCH_IMPORT");
    putStoresBack(); // for the benchmarks after this one
    state.counters["endMs"] = ProgramRuns::median(ended);
    state.counters["quitMs"] = ProgramRuns::median(quit);
    state.counters["quitProcessorMs"] = ProgramRuns::median(processor);
    state.counters["importMs"] = ProgramRuns::median(imported);
    state.counters["pendingWrites"] = ProgramRuns::median(pending);
    state.counters["tasksAfter"] = tasks;
}
BENCHMARK(quitAfterImport)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The stores the program finds at start, its settings as after the first start's assistant with
// the tasks mode last shown, and the files of a first run made by a first start (not timed).
void prepareHome()
{
    const QStringList contacts = UserStores::writeBook();
    const QByteArray tasks = UserStores::linkedCalendar(contacts);
    if (tasks.isEmpty() || !QDir().mkpath(Paths::dataFolder()) || !UserStores::writeFile(Paths::dataFile(QStringLiteral("CardwellTodo.ics")), tasks))
        qFatal("cannot write the benchmark tasks");
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    defaults->setIntegerForKey(1, QStringLiteral("QABDefaultMode")); // the tasks mode
    if (!defaults->synchronize())
        qFatal("cannot write the settings");
    if (!ProgramRuns::run(QStringLiteral("bench_QuitProgram"), "quit").ok)
        qFatal("the program did not start and quit (see errors.txt in its home)");
    saveStores();
    for (const int count : {10000, 50000}) {
        const QString path = ProgramRuns::home().filePath(QStringLiteral("import-%1.ics").arg(count));
        if (!UserStores::writeFile(path, UserStores::linkedCalendar(contacts, BenchData::sized(count), "imported-")))
            qFatal("cannot write the calendar to import");
        g_imported[count] = path;
    }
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
