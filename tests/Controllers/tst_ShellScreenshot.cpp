// The program's own start (everything main does after the crash handler) with an empty profile,
// offscreen: its main window must come up. The window is saved as a PNG under the build folder
// (SCREENSHOT) and must not be blank.
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "Controllers/QABController.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Paths.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

int fail(const char *why)
{
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}

int checkMainWindow(qint64 startMsecs)
{
    QABController *controller = QABController::sharedInstance();
    if (!controller)
        return fail("no main window controller");
    QABMainWindow *window = controller->mainWindow();
    if (!window->isVisible() || !QTest::qWaitForWindowExposed(window))
        return fail("the main window is not shown");
    std::printf("main window shown %lld ms after the application object was made\n", startMsecs);
    // Its decorations included, and no larger than the screen allows.
    const QSize least = QSize(QABController::MinimumWidth, QABController::MinimumHeight)
                            .boundedTo(WindowPlacement::availableArea(window->screen()).size());
    const QSize frame = window->size().grownBy(WindowPlacement::decorations(window));
    if (frame.width() < least.width() || frame.height() < least.height())
        return fail("the main window is smaller than 800 x 600 or its screen");

    const QImage shot = window->grab().toImage();
    QDir().mkpath(QFileInfo(QStringLiteral(SCREENSHOT)).path());
    if (!shot.save(QStringLiteral(SCREENSHOT)))
        return fail("the screenshot cannot be saved");
    std::printf("saved %s (%d x %d)\n", SCREENSHOT, shot.width(), shot.height());

    // Not blank: the bar, the mode images and the search field bring many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y));
    }
    if (colours.size() < 16)
        return fail("the main window looks blank");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    // The single-instance socket of this run alone, never a running Cardwell's.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QElapsedTimer clock;
    clock.start();
    QABApplication application(argc, argv);
    int result = 1;
    QTimer::singleShot(0, &application, [&] {
        result = checkMainWindow(clock.elapsed());
        QDir(Paths::temporaryFolder()).removeRecursively();
        QCoreApplication::exit(result);
    });
    const int code = QABApplicationMain(application);
    return code != 0 ? code : result;
}
