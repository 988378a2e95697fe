/*
 * Starts the program; the crash handler is installed before the application object is built.
 */
#include "Controllers/CrashHandler.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"

int main(int argc, char **argv)
{
    CrashHandler::install(CrashHandler::defaultCatcherPath());
    QABApplication application(argc, argv);
    return QABApplicationMain(application);
}
