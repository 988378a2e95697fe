// The program as cardwell starts it (the same start and libraries), opening on the tasks mode:
// once its main window is painted, every task of the list is selected (all periods, the
// criterion of all tasks) and Space pressed in the task table, which completes them (or reopens
// them when all are completed); once the archive is written and the metadata files of the tasks
// are handed to the file batch, the program quits the ordinary way, those files still pending. Once the application's last step before it
// leaves (aboutToQuit) has run, it writes "quit <milliseconds from the quit> <writes pending at
// the quit> <tasks changed>". Run by bench_Quit.
#include "FirstWindowPaint.h"

#include "Controllers/CrashHandler.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    CrashHandler::install(CrashHandler::defaultCatcherPath());
    QABApplication application(argc, argv);
    QuitAfterBulkChange change(application);
    const FirstWindowPaint painted(sinceMain, [&change] { change.start(); });
    return QABApplicationMain(application);
}
