// The program as cardwell starts it (the same start and libraries), which writes a line once its
// main window is painted (FirstWindowPaint.h) and then quits the ordinary way. Run by
// bench_StartUp, which times it from exec.
#include "FirstWindowPaint.h"

#include "Controllers/CrashHandler.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    CrashHandler::install(CrashHandler::defaultCatcherPath());
    QABApplication application(argc, argv);
    const FirstWindowPaint painted(sinceMain, [&application] { application.terminate(nullptr); });
    return QABApplicationMain(application);
}
