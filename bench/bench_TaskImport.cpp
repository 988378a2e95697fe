// Importing a calendar file of 10,000 to-dos (half with a reminder, a third completed, each
// linked to a contact of the book) into a user's task list (TaskListFixture.h: 100,000 contacts,
// 10,000 tasks), through the import's controller as the Import command's file panel hands the
// file over, the list shown: the window never stops answering for more than 200 ms
// ("longestStallMs", the longest time the event loop did not turn from the command until
// everything was written), the import ends within 1.5 s ("importMs", until the import's end);
// "answerMs" until the first turn of the event loop after the command, the benchmark's time
// until the archive, the pages and the metadata files are written.
#include "QtBenchmarkMain.h"
#include "BenchData.h"
#include "CommandTiming.h"
#include "TaskListFixture.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Modules/ImportTasks/QABTaskImportController.h"
#include "Platform/Paths.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString g_importedPath;
QString g_heldPath; // a copy of the list's archive before any import

// The list's store read again from the copy of its archive: the 10,000 tasks alone, the
// metadata files of an earlier import gone (each import writes them anew).
bool holdOnlyTheListsTasks()
{
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    if (!model->loadTodoManagerWithContentsOfFile(g_heldPath))
        return false;
    QDir metadata(Paths::taskMetadataFolder());
    for (const QString &name : metadata.entryList({QStringLiteral("imported-*")}, QDir::Files))
        metadata.remove(name);
    model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
    model->saveDataSource();
    QABTaskLocalController::sharedInstance()->fullReload();
    waitForTheFileBatch();
    // The book the fixture wrote through a book of its own is taken in now, not in a timed turn.
    QCKAddressBook::sharedAddressBook()->checkForOutsideChanges();
    return model->todoManager()->todoArray().size() == UserStores::taskCount();
}

void importTenThousandIntoTenThousand(benchmark::State &state)
{
    if (g_heldPath.isEmpty()) {
        g_heldPath = QFileInfo(g_importedPath).dir().filePath(QStringLiteral("held.data"));
        QFile::remove(g_heldPath);
        if (!QFile::copy(QABTaskLocalModel::archivePath(), g_heldPath)) {
            state.SkipWithError("cannot copy the list's archive");
            return;
        }
    }
    QABTaskImportController *controller = QABTaskImportController::sharedInstance();
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    CommandTimes times;
    double importMs = 0;
    for (auto _ : state) {
        if (!holdOnlyTheListsTasks()) {
            state.SkipWithError("the list's tasks do not read back");
            return;
        }
        QElapsedTimer importing;
        bool ended = false;
        const QMetaObject::Connection end = QObject::connect(controller, &QABTaskImportController::importationEnded, [&] {
            ended = true;
            importMs += double(importing.nsecsElapsed()) / 1e6;
        });
        const auto import = [&] {
            importing.start();
            controller->importTasksWithFilenames({g_importedPath});
        };
        // The import's end, the archive written by the task model's writer, then its files.
        const CommandTiming::Times taken = CommandTiming::run(
            {.command = import,
             .written = [&ended, model] { return ended && !model->isSaving() && CommandTiming::taskFilesWritten(); },
             .watch = [model](QObject *context, const std::function<void()> &check) {
                 QObject::connect(model, &QABTaskLocalModel::savesEnded, context, check);
             }});
        QObject::disconnect(end);
        if (!times.add(state, taken))
            return;
        if (model->todoManager()->todoArray().size() != 2 * UserStores::taskCount()) {
            state.SkipWithError("the tasks were not all imported");
            return;
        }
    }
    times.report(state);
    state.counters["importMs"] = importMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["peak MiB"] = BenchData::peakMiB();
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
    const QStringList contacts = TaskListFixture::shared().contactIds;
    const QByteArray calendar = UserStores::linkedCalendar(contacts, UserStores::taskCount(), "imported-");
    g_importedPath = home.filePath(QStringLiteral("tasks.ics"));
    if (calendar.isEmpty() || !UserStores::writeFile(g_importedPath, calendar))
        return 1;
    BenchData::registerWithZones("importTenThousandIntoTenThousand", importTenThousandIntoTenThousand,
                                 [](benchmark::internal::Benchmark *bench) {
                                     bench->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
                                 });
    return cwRunBenchmarks(argc, argv);
}
