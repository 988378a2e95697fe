// The program's own start (everything main does after the crash handler). It prints "ready" once
// its event loop runs, so that a test knows when to send it a signal.
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QABApplication application(argc, argv);
    QTimer::singleShot(0, &application, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QABApplicationMain(application);
}
