/*
 * Counts the missing metadata files of each present keeper and has those that lack some write them
 * strictly one after another. presentKeepers wraps the managers and the task store in a common
 * Keeper form, and startCheckingKeepers does the counting and picks out the ones with work. A
 * shared CheckRun then carries the sequence: writeNext starts a keeper, whose completion callback
 * calls writeNext again until the list is used up. A large enough total brings up a busy panel,
 * which the run closes at the end.
 */
#include "Modules/Metadata/QABMetadataCheckerController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Tasks.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

CW_REGISTER_CREATABLE_CLASS(QABMetadataCheckerController, MetadataChecker);

QABMetadataCheckerController::QABMetadataCheckerController() = default;

QABMetadataCheckerController::~QABMetadataCheckerController() = default;

// The lambdas hold bare pointers to the managers and the store, so these must stay alive until the
// run has finished with them.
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
                            // Called even when writing failed, so that one manager's failure does
                            // not hold up the keepers after it.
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
    // Guarded pointers, because the panel may be destroyed before the run ends; they then read as
    // null and the closing steps are skipped.
    QPointer<QDialog> panel;
    QPointer<QProgressBar> progress;
    // With the panel up, each keeper writes at a turn of the event loop of its own, so that the
    // panel is drawn and the user's events go through before it; without, at once.
    bool turns = false;

    void writeNext()
    {
        if (next == lacking.size()) {
            if (panel) {
                if (progress)
                    progress->setRange(0, 1);
                panel->close();
                panel->deleteLater();
            }
            return;
        }
        if (!turns) {
            write();
            return;
        }
        // The lambda's shared pointer keeps the run alive until the turn comes. The context is
        // qApp and not the controller, whose destruction would otherwise cancel the call.
        QTimer::singleShot(0, qApp, [run = shared_from_this()] { run->write(); });
    }

    void write()
    {
        // next moves on before the keeper is called, because a keeper may call back at once and
        // writeNext must then see the following one. A keeper that never calls back ends the
        // sequence there, with the panel still up.
        const QABMetadataCheckerController::Keeper &keeper = lacking.at(next++);
        keeper.createLackingMetadataFiles([run = shared_from_this()] { run->writeNext(); });
    }
};

} // namespace

void QABMetadataCheckerController::startCheckingKeepers(const QList<Keeper> &keepers)
{
    auto run = std::make_shared<CheckRun>();
    qint64 sum = 0;
    for (const Keeper &keeper : keepers) {
        const qint64 missing = keeper.checkMetadataFiles();
        // Counts of 120, 0 and 85 with a signed -10 give a sum of 205, which reaches the threshold
        // of 200; adding the -10 would give 195 and no panel. Only the keepers with 120 and 85 are
        // kept.
        if (keeper.signedCount ? missing <= 0 : missing == 0)
            continue;
        sum += missing;
        run->lacking.append(keeper);
    }
    if (sum >= PanelThreshold) {
        loadPanel();
        metadataCheckerPanel->show();
        metadataCheckerPanel->raise();
        // An equal minimum and maximum of 0 makes QProgressBar show a busy indicator instead of a
        // percentage.
        metadataCheckerProgress->setRange(0, 0);
        run->panel = metadataCheckerPanel;
        run->progress = metadataCheckerProgress;
        run->turns = true;
    }
    // With nothing lacking this returns at once, since next already equals the empty list's size.
    run->writeNext();
}

// The interface file "QABMetadataChecker".
void QABMetadataCheckerController::loadPanel()
{
    // The panel has no parent to delete it, so the run does so. The hints ask for a title bar
    // without a close button.
    metadataCheckerPanel = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    metadataCheckerPanel->setObjectName(QStringLiteral("QABMetadataChecker"));
    metadataCheckerPanel->setWindowTitle(Strings::localized("CW7Strings", QStringLiteral("Search Metadata")));
    auto *label = new QLabel(Strings::localized("CW7Strings", QStringLiteral("Creating search metadata files…")));
    metadataCheckerProgress = new QProgressBar;
    metadataCheckerProgress->setTextVisible(false);
    auto *layout = new QVBoxLayout(metadataCheckerPanel);
    layout->addWidget(label);
    layout->addWidget(metadataCheckerProgress);
    metadataCheckerPanel->setFixedWidth(320);
    // The size has to be settled before centring, which uses the panel's rect.
    metadataCheckerPanel->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        metadataCheckerPanel->move(screen->availableGeometry().center() - metadataCheckerPanel->rect().center());
}
