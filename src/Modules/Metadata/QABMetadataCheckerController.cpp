#include "Modules/Metadata/QABMetadataCheckerController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Tasks.h"
#include "Platform/ClassRegistry.h"
#include "Platform/DelayedPerform.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Widgets/QABMainWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

CW_REGISTER_CREATABLE_CLASS(QABMetadataCheckerController, MetadataChecker);

QABMetadataCheckerController::QABMetadataCheckerController() = default;

QABMetadataCheckerController::~QABMetadataCheckerController() = default;

QList<QABMetadataCheckerController::Keeper> QABMetadataCheckerController::presentKeepers()
{
    QList<Keeper> keepers;
    for (const char *name : {ClassName::QCMKCallManager, ClassName::QCMKChatManager, ClassName::QCMKDocManager,
                             ClassName::QCMKFaxManager}) {
        MetadataKeeper *keeper = ClassRegistry::find<MetadataKeeper>(name);
        if (!keeper)
            continue;
        keepers.append({QString::fromLatin1(name), false, [keeper] { return qint64(keeper->checkMetadataFiles()); },
                        [keeper](const std::function<void()> &done) {
                            // A file that cannot be written is logged by the manager.
                            const bool written = keeper->createLackingMetadataFiles();
                            Q_UNUSED(written);
                            done();
                        }});
    }
    if (auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel)) {
        if (QVKCalendarTodoManager *store = model->todoManager()) {
            keepers.append({QString::fromLatin1(ClassName::QABTaskLocalModel), true,
                            [store] { return qint64(store->checkMetadataFiles()); },
                            [store](std::function<void()> done) { store->createLackingMetadataFiles(std::move(done)); }});
        }
    }
    return keepers;
}

void QABMetadataCheckerController::startCheckingMetadataFiles()
{
    startCheckingKeepers(presentKeepers());
}

namespace {

// The keepers still to write, one after the other, and the panel up meanwhile: the check outlives
// the object that began it.
struct CheckRun : std::enable_shared_from_this<CheckRun>
{
    QList<QABMetadataCheckerController::Keeper> lacking;
    qsizetype next = 0;
    bool done = false;
    QPointer<QDialog> panel;
    QPointer<QProgressBar> progress;
    std::unique_ptr<DelayedPerform> panelDelay;

    void writeNext()
    {
        if (next == lacking.size()) {
            done = true;
            panelDelay.reset();
            if (panel) {
                if (progress)
                    progress->setRange(0, 1);
                panel->close();
                panel->deleteLater();
            }
            return;
        }
        const QABMetadataCheckerController::Keeper &keeper = lacking.at(next++);
        keeper.createLackingMetadataFiles([run = shared_from_this()] {
            // At the next turn of the event loop: the panel is drawn, and the user's events go
            // through, before the next keeper writes.
            QTimer::singleShot(0, QCoreApplication::instance(), [run] { run->writeNext(); });
        });
    }
};

} // namespace

void QABMetadataCheckerController::startCheckingKeepers(const QList<Keeper> &keepers)
{
    auto run = std::make_shared<CheckRun>();
    qint64 sum = 0;
    for (const Keeper &keeper : keepers) {
        const qint64 missing = keeper.checkMetadataFiles();
        if (keeper.signedCount ? missing <= 0 : missing == 0)
            continue;
        sum += missing;
        run->lacking.append(keeper);
    }
    if (sum >= PanelThreshold) {
        // Shown only when the writing lasts long enough for the panel to be read, once the main
        // window had its time to come up; a check that ends sooner shows nothing.
        run->panelDelay = std::make_unique<DelayedPerform>();
        run->panelDelay->schedule(PanelDelayMsecs, [checker = QPointer(this), weak = std::weak_ptr<CheckRun>(run)] {
            const std::shared_ptr<CheckRun> pending = weak.lock();
            if (!pending || pending->done)
                return;
            auto [panel, progress] = makePanel();
            pending->panel = panel;
            pending->progress = progress;
            if (checker) {
                checker->metadataCheckerPanel = panel;
                checker->metadataCheckerProgress = progress;
            }
            progress->setRange(0, 0);
            panel->show();
            panel->raise();
        });
    }
    run->writeNext();
}

// The interface file "QABMetadataChecker": a panel over the main window (centred on the screen
// while none is on show).
std::pair<QDialog *, QProgressBar *> QABMetadataCheckerController::makePanel()
{
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    QWidget *main = shell ? shell->mainWindow() : nullptr;
    auto *panel = new QDialog(main && main->isVisible() ? main : nullptr,
                              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    panel->setObjectName(QStringLiteral("QABMetadataChecker"));
    panel->setWindowTitle(Strings::localized("CW7Strings", QStringLiteral("Search Metadata")));
    auto *label = new QLabel(Strings::localized("CW7Strings", QStringLiteral("Creating search metadata files…")));
    auto *progress = new QProgressBar;
    progress->setTextVisible(false);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(label);
    layout->addWidget(progress);
    panel->setFixedWidth(320);
    panel->adjustSize();
    return {panel, progress};
}
