// The floor of StartUp: an empty main window of Qt's, shown in a fresh process, with the same
// line once it is painted.
#include "FirstWindowPaint.h"

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication application(argc, argv);
    const FirstWindowPaint painted(sinceMain, [] { QCoreApplication::quit(); });
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    return application.exec();
}
