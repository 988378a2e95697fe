// The program itself (the start and the libraries of cardwell) with a driver for the quit tests.
// Once its event loop runs it does what CW_QUIT_CHILD_STEP asks ("backup:<package path>": a
// backup through the File menu's command; "menu:<action>": that menu command), then prints
// "ready", so that a test knows when to send it a signal.
#include "Controllers/QABApplication.h"
#include "Controllers/QABApplicationMain.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Modules/Backup/QABDBBackupController.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <cstdio>

namespace {

void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

bool triggerMenuCommand(const QByteArray &action)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QFKMenuItem *item : window->findChildren<QFKMenuItem *>()) {
            if (item->action() == action && item->validate()) {
                item->trigger();
                return true;
            }
        }
    }
    std::printf("no menu command %s\n", action.constData());
    return false;
}

QFileDialog *openFilePanel()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<QFileDialog *>(window); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

void runStep(const QString &step)
{
    if (step.startsWith(QLatin1String("menu:"))) {
        if (triggerMenuCommand(step.mid(5).toLatin1()))
            ready();
        return;
    }
    if (step.startsWith(QLatin1String("backup:"))) {
        QObject::connect(QABDBBackupController::sharedInstance(), &QABDBBackupController::backupFinished, qApp,
                         [](bool written) {
                             if (written)
                                 ready();
                         });
        if (!triggerMenuCommand("backupDBMenuItemActivated"))
            return;
        QFileDialog *panel = openFilePanel();
        if (!panel) {
            std::printf("no save panel\n");
            return;
        }
        panel->selectFile(step.mid(7));
        static_cast<QDialog *>(panel)->accept(); // the panel's Save button
        return;
    }
    ready();
}

} // namespace

int main(int argc, char *argv[])
{
    QABApplication application(argc, argv);
    const QString step = qEnvironmentVariable("CW_QUIT_CHILD_STEP");
    QTimer::singleShot(0, &application, [step] { runStep(step); });
    return QABApplicationMain(application);
}
