// The program's own start with an empty profile, offscreen, with the assistant present: the
// assistant comes up in place of the main window, and applying its last page ends in the main
// window, with the assistant not to come back at the next start.
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "Controllers/QABController.h"
#include "Modules/Assistant/QABAssistantController.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

int fail(const char *why)
{
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}

int walkThroughAssistant()
{
    QABAssistantController *assistant = QABAssistantController::sharedInstance();
    QWidget *main = QABController::sharedInstance()->mainWindow();
    QWidget *window = assistant->outlets().assistantWindow;
    if (!window || !window->isVisible())
        return fail("the assistant is not shown on a fresh profile");
    if (main->isVisible())
        return fail("the main window is shown beside the assistant");
    for (int pages = 0; assistant->outlets().assistantWindow && pages < 10; ++pages)
        assistant->outlets().nextButton->click();
    if (assistant->outlets().assistantWindow)
        return fail("the assistant did not close after its last page");
    if (!main->isVisible())
        return fail("the main window is not shown after the assistant");
    if (UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("QABAssistantShouldLaunchAssistant")))
        return fail("the assistant would come back at the next start");
    std::printf("fresh profile: assistant shown, applied, main window shown\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    // The single-instance socket of this run alone, never a running Cardwell's.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QABApplication application(argc, argv);
    int result = 1;
    QTimer::singleShot(0, &application, [&] {
        result = walkThroughAssistant();
        QDir(Paths::temporaryFolder()).removeRecursively();
        QCoreApplication::exit(result);
    });
    const int code = QABApplicationMain(application);
    return code != 0 ? code : result;
}
