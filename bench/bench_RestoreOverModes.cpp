// A restore of the user's own stores over them, the modes that show them reloading
// (TaskListFixture.h: 100,000 contacts read by the contacts mode, 10,000 tasks in the tasks mode
// on screen). Target: the window never holding for more than 200 ms ("longestStallMs", the
// command's own hold included) from the question's answer until the files that follow the
// restored stores are written.
#include "QtBenchmarkMain.h"
#include "BenchData.h"
#include "RestoreTiming.h"
#include "TaskListFixture.h"

#include "Modules/Backup/QABDBBackupController.h"
#include "Platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString g_package;

void restoreOverTheModes(benchmark::State &state)
{
    timeRestores(state, g_package);
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing of the user's: a home of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir().mkpath(Paths::dataFolder());
    TaskListFixture::shared();
    g_package = home.filePath(QStringLiteral("Stores.cw7backup"));
    QABDBBackupController *controller = QABDBBackupController::sharedInstance();
    QEventLoop loop;
    bool written = false;
    QObject::connect(controller, &QABDBBackupController::backupFinished, &loop, [&](bool done) {
        written = done;
        loop.quit();
    });
    controller->writeBackupToPath(g_package);
    loop.exec();
    if (!written)
        return 1;
    BenchData::registerWithZones("restoreOverTheModes", restoreOverTheModes, [](benchmark::internal::Benchmark *bench) {
        bench->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
    });
    const int ran = cwRunBenchmarks(argc, argv);
    controller->waitForRemovals(); // before the home goes
    return ran;
}
