// The program as cardwell starts it (the same start and libraries), opening on the tasks mode:
// once its main window is painted, every task of the list is selected (all periods, the
// criterion of all tasks) and Space pressed in the task table, which completes them (or reopens
// them when all are completed); once the archive is written and the metadata files of the tasks
// are handed to the file batch, the program quits the ordinary way, those files still pending. Once the application's last step before it
// leaves (aboutToQuit) has run, it writes "quit <milliseconds from the quit> <writes pending at
// the quit> <tasks changed>".
// With $CW_BENCH_IMPORT naming a calendar file, it rather waits until everything the start began
// is written, imports that file through the task import's controller as the Import command's file
// panel hands it over and quits at the import's end; once aboutToQuit has run, it writes
// "quit <milliseconds from the import's end> <writes pending at the quit> <tasks in the store>
// <milliseconds of the import> <processor milliseconds of all its threads since the import's end>".
// Run by bench_Quit.
#include "FirstWindowPaint.h"
#include "WhenSettled.h"

#include "Controllers/CrashHandler.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Modules/ImportTasks/QABTaskImportController.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace {

// The processor time of every thread of the process so far.
double processorMs()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

class QuitAfterBulkChange : public QObject
{
public:
    explicit QuitAfterBulkChange(QABApplication &application) : m_application(application) {}

    void start()
    {
        QABTaskLocalController *list = QABTaskLocalController::sharedInstance();
        list->allTasksActivated();
        list->taskFilterTableView()->selectRow(0);
        afterSelectionHandling([this, list] {
            list->taskTableView()->selectAll();
            afterSelectionHandling([this, list] {
                m_changed = list->selectedObjects().size();
                QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QCoreApplication::sendEvent(list->taskTableView(), &space);
                QTimer::singleShot(0, this, [this] { quitWithFilesPending(); });
            });
        });
    }

private:
    // `then` once the list's delayed selection handling has run, as a user waits for it.
    void afterSelectionHandling(std::function<void()> then)
    {
        if (QABTaskLocalController::sharedInstance()->selectionHandlingPending()) {
            QTimer::singleShot(20, this, [this, then = std::move(then)]() mutable { afterSelectionHandling(std::move(then)); });
            return;
        }
        then();
    }

    // The metadata files go to the batch when the archive's write ends: the quit waits for that,
    // so that it finds them pending (at once when nothing is written any more).
    void quitWithFilesPending()
    {
        QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
        if (QVKTaskFileBatch::sharedInstance()->pendingCount() > 0 || !model->isSaving()) {
            quit();
            return;
        }
        connect(model, &QABTaskLocalModel::savesEnded, this, [this] { quitWithFilesPending(); }, Qt::SingleShotConnection);
    }

    void quit()
    {
        const qsizetype pending = QVKTaskFileBatch::sharedInstance()->pendingCount();
        // After the batch's own handler, connected when it was made.
        connect(&m_application, &QCoreApplication::aboutToQuit, this, [this, pending] {
            std::printf("quit %.3f %lld %lld\n", double(m_sinceQuit.nsecsElapsed()) / 1e6, static_cast<long long>(pending),
                        static_cast<long long>(m_changed));
            std::fflush(stdout);
        });
        m_sinceQuit.start();
        m_application.terminate(nullptr);
    }

    QABApplication &m_application;
    QElapsedTimer m_sinceQuit;
    qsizetype m_changed = 0;
};

class QuitAfterImport : public QObject
{
public:
    QuitAfterImport(QABApplication &application, QString importPath)
        : m_application(application), m_importPath(std::move(importPath))
    {
    }

    void start()
    {
        WhenSettled::call(this, [this] {
            QABTaskImportController *import = QABTaskImportController::sharedInstance();
            // The quit right at the import's end: what it waits for is what that end began.
            connect(import, &QABTaskImportController::importationEnded, this, [this] { quit(); }, Qt::SingleShotConnection);
            m_sinceImport.start();
            import->importTasksWithFilenames({m_importPath});
        });
    }

private:
    void quit()
    {
        const double importMs = double(m_sinceImport.nsecsElapsed()) / 1e6;
        QElapsedTimer sinceEnd;
        sinceEnd.start();
        const double processorAtEnd = processorMs();
        const qsizetype pending = QVKTaskFileBatch::sharedInstance()->pendingCount();
        connect(&m_application, &QCoreApplication::aboutToQuit, this, [sinceEnd, pending, importMs, processorAtEnd] {
            const QVKCalendarTodoManager *store = QABTaskLocalModel::sharedInstance()->todoManager();
            std::printf("quit %.3f %lld %lld %.3f %.3f\n", double(sinceEnd.nsecsElapsed()) / 1e6, static_cast<long long>(pending),
                        static_cast<long long>(store ? store->todoArray().size() : 0), importMs, processorMs() - processorAtEnd);
            std::fflush(stdout);
        });
        m_application.terminate(nullptr);
    }

    QABApplication &m_application;
    const QString m_importPath;
    QElapsedTimer m_sinceImport;
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    CrashHandler::install(CrashHandler::defaultCatcherPath());
    QABApplication application(argc, argv);
    const QString importPath = qEnvironmentVariable("CW_BENCH_IMPORT");
    QuitAfterBulkChange change(application);
    QuitAfterImport import(application, importPath);
    const FirstWindowPaint painted(sinceMain, [&] {
        if (importPath.isEmpty())
            change.start();
        else
            import.start();
    });
    return QABApplicationMain(application);
}
