// The program as cardwell starts it (the same start and libraries), which tells how much memory it
// holds. Once its main window is painted it notes its resident memory, waits until everything the
// start began is written (the task archive, the task file batch, the metadata check) and, when
// $CW_BENCH_IMPORT names a calendar file, imports it through the task import's controller as the
// Import command's file panel hands it over and waits until everything is written again. Then,
// the contacts' search texts made, it lets the event loop idle for IdleMsecs and writes
// "memory <MiB at the paint> <MiB now> <tasks in the store>" (resident memory, VmRSS) before it
// quits the ordinary way. Run by bench_ImportMemory.
#include "FirstWindowPaint.h"
#include "WhenSettled.h"

#include "Controllers/CrashHandler.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "Modules/ImportTasks/QABTaskImportController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr int IdleMsecs = 2000;

// VmRSS of /proc/self/status, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

class MemoryAfterWork : public QObject
{
public:
    MemoryAfterWork(QABApplication &application, QString importPath)
        : m_application(application), m_importPath(std::move(importPath))
    {
    }

    void start()
    {
        m_paintedMiB = residentMiB();
        whenSettled([this] {
            if (m_importPath.isEmpty()) {
                idleThenReport();
                return;
            }
            QABTaskImportController::sharedInstance()->importTasksWithFilenames({m_importPath});
            whenSettled([this] { idleThenReport(); });
        });
    }

private:
    void whenSettled(std::function<void()> then) { WhenSettled::call(this, std::move(then)); }

    void idleThenReport()
    {
        // The contacts' search texts, made in the background once the contacts mode is shown, are
        // part of what it holds once idle, however long a loaded processor keeps them waiting.
        QABAddressBookController::sharedInstance()->searchTexts().waitForPreparation();
        QTimer::singleShot(IdleMsecs, this, [this] {
            const QVKCalendarTodoManager *store = QABTaskLocalModel::sharedInstance()->todoManager();
            std::printf("memory %.1f %.1f %lld\n", m_paintedMiB, residentMiB(),
                        static_cast<long long>(store ? store->todoArray().size() : 0));
            std::fflush(stdout);
            m_application.terminate(nullptr);
        });
    }

    QABApplication &m_application;
    const QString m_importPath;
    double m_paintedMiB = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    CrashHandler::install(CrashHandler::defaultCatcherPath());
    QABApplication application(argc, argv);
    MemoryAfterWork work(application, qEnvironmentVariable("CW_BENCH_IMPORT"));
    const FirstWindowPaint painted(sinceMain, [&work] { work.start(); });
    return QABApplicationMain(application);
}
