// The memory the program keeps, over a user's stores (100,000 bench-data cards), each figure the
// resident memory (VmRSS) of the program (bench_ImportMemoryProgram: cardwell's start and
// libraries) once everything it was doing is written and the event loop has idled 2 s:
// - importIntoTenThousand: the tasks mode over the 10,000 bench-data tasks, each linked to a
//   contact, imports a calendar file of 10,000 more through the import's controller
//   ("importedMiB"); then a fresh start over the stores that import left, 20,000 tasks
//   ("freshMiB", and "freshPaintedMiB" at its painted window). "ratio", importedMiB / freshMiB,
//   is at most 1.10. The time is the importing program's, from exec to its figure.
// - bookWithoutTasks: no task at all, the contacts mode or the tasks mode shown: "paintedMiB" at
//   the painted window, "idleMiB" once idle, at most 150. The time is the program's, from exec to
//   its figure.
// Run with TZ unset.
#include "ProgramRuns.h"
#include "QtBenchmarkMain.h"
#include "UserStores.h"

#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <vector>

namespace {

using ProgramRuns::median;

constexpr int ContactsMode = 0;
constexpr int TasksMode = 1;

struct MemoryRun
{
    bool ok = false;
    double paintedMiB = 0;
    double nowMiB = 0; // once the work is written and the program has idled
    qsizetype tasks = 0;
    double ms = 0; // from exec to the figure
};

// Execs the program, importing `importPath` when it is not empty, and reads its line
// "memory <MiB at the paint> <MiB now> <tasks>".
MemoryRun runProgram(const QString &importPath = {})
{
    if (importPath.isEmpty())
        qunsetenv("CW_BENCH_IMPORT");
    else
        qputenv("CW_BENCH_IMPORT", QFile::encodeName(importPath));
    const ProgramRuns::Run run = ProgramRuns::run(QStringLiteral("bench_ImportMemoryProgram"), "memory");
    qunsetenv("CW_BENCH_IMPORT");
    MemoryRun memory;
    memory.ok = run.ok && run.fields.size() == 4;
    memory.paintedMiB = run.fields.value(1).toDouble();
    memory.nowMiB = run.fields.value(2).toDouble();
    memory.tasks = run.fields.value(3).toLongLong();
    memory.ms = run.lineMs;
    return memory;
}

// The mode the next start opens on, as the last quit left it.
bool openOn(int mode)
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->synchronize(); // the settings the program wrote at its quit
    defaults->setIntegerForKey(mode, QStringLiteral("QABDefaultMode"));
    return defaults->synchronize();
}

// The files of the task store: the archive, the calendar file and their copies in the data
// folder, the metadata files and their mark in the cache folder.
QStringList taskStorePaths()
{
    QStringList paths;
    for (const QFileInfo &file : QDir(Paths::dataFolder()).entryInfoList({QStringLiteral("CardwellTodo*")}, QDir::Files))
        paths.append(file.absoluteFilePath());
    for (const QString &path : {Paths::taskMetadataFolder(), Paths::taskMetadataFolder() + QStringLiteral(".pending")}) {
        if (QFileInfo::exists(path))
            paths.append(path);
    }
    return paths;
}

bool removeTaskStore()
{
    for (const QString &path : taskStorePaths()) {
        if (QFileInfo(path).isDir() ? !QDir(path).removeRecursively() : !QFile::remove(path))
            return false;
    }
    return true;
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isDir())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    QDirIterator files(from, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QFileInfo file = files.nextFileInfo();
        if (!QFile::copy(file.absoluteFilePath(), to + u'/' + file.fileName()))
            return false;
    }
    return true;
}

// A copy of the task store's files kept in the home, put back as it was: the paths kept,
// relative to the home.
QString keptStoreFolder()
{
    return ProgramRuns::home().filePath(QStringLiteral("tenThousandTasks"));
}

QStringList &keptPaths()
{
    static QStringList paths;
    return paths;
}

bool keepTaskStore()
{
    const QDir home(ProgramRuns::home().path());
    for (const QString &path : taskStorePaths()) {
        const QString relative = home.relativeFilePath(path);
        const QString copy = keptStoreFolder() + u'/' + relative;
        if (!QDir().mkpath(QFileInfo(copy).path()) || !copyTree(path, copy))
            return false;
        keptPaths().append(relative);
    }
    return true;
}

bool putTaskStoreBack()
{
    if (!removeTaskStore())
        return false;
    for (const QString &relative : std::as_const(keptPaths())) {
        if (!copyTree(keptStoreFolder() + u'/' + relative, ProgramRuns::home().filePath(relative)))
            return false;
    }
    return true;
}

QString importedCalendarPath()
{
    return ProgramRuns::home().filePath(QStringLiteral("imported.ics"));
}

void importIntoTenThousand(benchmark::State &state)
{
    std::vector<double> imported, fresh, freshPainted;
    for (auto _ : state) {
        if (!putTaskStoreBack() || !openOn(TasksMode)) {
            state.SkipWithError("cannot put the 10,000 tasks back");
            return;
        }
        const MemoryRun importing = runProgram(importedCalendarPath());
        const MemoryRun starting = runProgram();
        if (!importing.ok || !starting.ok) {
            state.SkipWithError("the program did not import, idle and end (see errors.txt in its home)");
            return;
        }
        if (importing.tasks != 2 * UserStores::taskCount() || starting.tasks != importing.tasks) {
            state.SkipWithError("the tasks were not all imported and read back");
            return;
        }
        state.SetIterationTime(importing.ms / 1e3);
        imported.push_back(importing.nowMiB);
        fresh.push_back(starting.nowMiB);
        freshPainted.push_back(starting.paintedMiB);
    }
    state.counters["importedMiB"] = median(imported);
    state.counters["freshMiB"] = median(fresh);
    state.counters["freshPaintedMiB"] = median(freshPainted);
    state.counters["ratio"] = median(imported) / median(fresh);
}
BENCHMARK(importIntoTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void bookWithoutTasks(benchmark::State &state, int mode)
{
    std::vector<double> painted, idle;
    for (auto _ : state) {
        if (!removeTaskStore() || !openOn(mode)) {
            state.SkipWithError("cannot take the tasks away");
            return;
        }
        const MemoryRun run = runProgram();
        if (!run.ok || run.tasks != 0) {
            state.SkipWithError("the program did not start, idle and end without tasks (see errors.txt in its home)");
            return;
        }
        state.SetIterationTime(run.ms / 1e3);
        painted.push_back(run.paintedMiB);
        idle.push_back(run.nowMiB);
    }
    state.counters["paintedMiB"] = median(painted);
    state.counters["idleMiB"] = median(idle);
}
BENCHMARK_CAPTURE(bookWithoutTasks, contactsMode, ContactsMode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK_CAPTURE(bookWithoutTasks, tasksMode, TasksMode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The book, the 10,000 tasks as a first start left them (archive and metadata files written),
// kept aside, the calendar to import, and the settings after the first start's assistant.
void prepareHome()
{
    const QStringList contacts = UserStores::writeBook();
    const QByteArray tasks = UserStores::linkedCalendar(contacts);
    const QByteArray imported = UserStores::linkedCalendar(contacts, UserStores::taskCount(), "imported-");
    if (tasks.isEmpty() || imported.isEmpty() || !QDir().mkpath(Paths::dataFolder()) ||
        !UserStores::writeFile(Paths::dataFile(QStringLiteral("CardwellTodo.ics")), tasks) ||
        !UserStores::writeFile(importedCalendarPath(), imported))
        qFatal("cannot write the benchmark tasks");
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    if (!openOn(TasksMode))
        qFatal("cannot write the settings");
    if (runProgram().tasks != UserStores::taskCount())
        qFatal("the program did not start over the tasks (see errors.txt in its home)");
    if (!keepTaskStore())
        qFatal("cannot keep a copy of the task store");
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
