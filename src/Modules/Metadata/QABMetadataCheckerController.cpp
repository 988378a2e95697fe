#include "Modules/Metadata/QABMetadataCheckerController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Tasks.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

CW_REGISTER_CREATABLE_CLASS(QABMetadataCheckerController, MetadataChecker);

QABMetadataCheckerController::QABMetadataCheckerController() = default;

QABMetadataCheckerController::~QABMetadataCheckerController()
{
    delete metadataCheckerPanel;
}

QList<QABMetadataCheckerController::Keeper> QABMetadataCheckerController::presentKeepers()
{
    QList<Keeper> keepers;
    for (const char *name : {ClassName::QCMKCallManager, ClassName::QCMKChatManager, ClassName::QCMKDocManager,
                             ClassName::QCMKFaxManager}) {
        MetadataKeeper *keeper = ClassRegistry::find<MetadataKeeper>(name);
        if (!keeper)
            continue;
        keepers.append({QString::fromLatin1(name), false, [keeper] { return qint64(keeper->checkMetadataFiles()); },
                        [keeper] { (void)keeper->createLackingMetadataFiles(); }});
    }
    if (auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel)) {
        if (QVKCalendarTodoManager *store = model->todoManager()) {
            keepers.append({QString::fromLatin1(ClassName::QABTaskLocalModel), true,
                            [store] { return qint64(store->checkMetadataFiles()); },
                            [store] { (void)store->createLackingMetadataFiles(); }});
        }
    }
    return keepers;
}

void QABMetadataCheckerController::startCheckingMetadataFiles()
{
    startCheckingKeepers(presentKeepers());
}

void QABMetadataCheckerController::startCheckingKeepers(const QList<Keeper> &keepers)
{
    qint64 sum = 0;
    QList<const Keeper *> lacking;
    for (const Keeper &keeper : keepers) {
        const qint64 missing = keeper.checkMetadataFiles();
        if (keeper.signedCount ? missing <= 0 : missing == 0)
            continue;
        sum += missing;
        lacking.append(&keeper);
    }
    if (sum >= PanelThreshold) {
        loadPanel();
        metadataCheckerPanel->show();
        metadataCheckerPanel->raise();
        metadataCheckerProgress->setRange(0, 0);
    }
    for (const Keeper *keeper : std::as_const(lacking)) {
        // The panel is drawn, and the user's events go through, before each keeper writes.
        QCoreApplication::processEvents();
        keeper->createLackingMetadataFiles();
    }
    if (metadataCheckerPanel) {
        metadataCheckerProgress->setRange(0, 1);
        metadataCheckerPanel->close();
    }
}

// The interface file "QABMetadataChecker".
void QABMetadataCheckerController::loadPanel()
{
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
    metadataCheckerPanel->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        metadataCheckerPanel->move(screen->availableGeometry().center() - metadataCheckerPanel->rect().center());
}
