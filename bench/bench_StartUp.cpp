// Start-up with a 100,000-person book (the bench-data cards written to the book's file): the
// program (bench_StartUpProgram: cardwell's start and libraries) execed until its main window is
// painted, in turn with an empty Qt main window execed until painted (bench_BareWindow, the
// floor), offscreen, both in the same temporary home. The time is the program's from exec to the
// painted window; the counters give both medians, their ratio, each one's time from main and the
// most memory each held at its painted window.
#include "BenchData.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/UserDefaults.h"
#include "QtBenchmarkMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int PersonCount = 100000;

QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

struct WindowRun
{
    bool ok = false;
    double wallMs = 0;   // from exec to the line
    double fromMainMs = 0;
    double peakMiB = 0;  // at the painted window
};

// Execs `program` (built beside this one), reads its line, waits for its end.
WindowRun runUntilPainted(const QString &program)
{
    WindowRun run;
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath() + u'/' + program);
    const QByteArray errors = QFile::encodeName(home().filePath(QStringLiteral("errors.txt")));
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    char *const arguments[] = {const_cast<char *>(path.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, path.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    // Read up to the line that tells the paint; anything else written before it is passed over.
    QByteArray told;
    char buffer[256];
    qsizetype lineStart = -1;
    while ((lineStart = told.indexOf("painted ")) < 0 || told.indexOf('\n', lineStart) < 0) {
        const ssize_t read = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (read <= 0)
            break;
        told.append(buffer, read);
    }
    run.wallMs = double(timer.nsecsElapsed()) / 1e6;
    while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
    }
    close(pipeEnds[0]);
    int status = 0;
    const bool waited = waitpid(child, &status, 0) == child;
    if (lineStart < 0)
        return run;
    const QList<QByteArray> fields = told.mid(lineStart, told.indexOf('\n', lineStart) - lineStart).split(' ');
    run.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0 && fields.size() == 3;
    run.fromMainMs = fields.value(1).toDouble();
    run.peakMiB = fields.value(2).toDouble();
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
    const QList<QCKPersonPtr> cards = QCKPerson::peopleFromVCardData(BenchData::generated(QStringLiteral("gen-vcards.py"), PersonCount));
    if (cards.size() != PersonCount)
        qFatal("cannot read the benchmark cards");
    {
        QCKAddressBook writer(QCKAddressBook::defaultDatabasePath());
        for (const QCKPersonPtr &card : cards)
            writer.addRecord(card);
        if (!writer.save())
            qFatal("cannot write the benchmark book");
    }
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
    if (!home().isValid())
        return 1;
    const QByteArray folder = QFile::encodeName(home().path());
    for (const auto &[name, under] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
                                      {"XDG_CACHE_HOME", "/.cache"}, {"XDG_STATE_HOME", "/.local/state"}})
        qputenv(name, folder + under);
    // The single instance's socket lives in the runtime folder, which must be private.
    const QByteArray runtime = folder + "/runtime";
    if (mkdir(runtime.constData(), 0700) != 0)
        return 1;
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    prepareHome();
    return cwRunBenchmarks(argc, argv);
}
