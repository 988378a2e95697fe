#include "Controllers/QABMenuController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Controllers/OpenedDocuments.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"

#include <QDir>

const QString QABMenuController::DefaultSettingsResource = QStringLiteral(":/Cardwell/UserDefaults.plist");

namespace {

void bringMainWindowToFront()
{
    if (QABController *controller = QABController::sharedInstance())
        controller->mainWindow()->makeKeyAndOrderFront();
}

} // namespace

void QABMenuController::initializeClass()
{
    const Expected<QVariantMap> defaults = PropertyList::readDictionary(DefaultSettingsResource);
    if (defaults)
        UserDefaults::standardUserDefaults()->registerDefaults(defaults.value());
    else
        Log::line(QStringLiteral("QABMenuController: no default settings: %@"), defaults.error());

    QDir().mkpath(Paths::communicationsFolder()); // a failure shows later, in the writers

    if (!Paths::prepareTemporaryFolder())
        Log::line(QStringLiteral("QABMenuController: problem creating tmp directories at path: %@"),
                  Paths::nominalTemporaryFolder());
}

QABMenuController::QABMenuController(QObject *parent)
    : QObject(parent)
{
    if (auto *documents = ClassRegistry::find<MessageDocumentController>(ClassName::QMEKDocumentController))
        documents->setCanCreateDocuments(false);
    if (QABApplication *application = QABApplication::sharedInstance())
        application->setDelegate(this);
}

QABMenuController::~QABMenuController()
{
    QABApplication *application = QABApplication::sharedInstance();
    if (application && application->delegate() == this)
        application->setDelegate(nullptr);
}

void QABMenuController::applicationWillFinishLaunching()
{
    m_will = true;
}

void QABMenuController::applicationDidFinishLaunching()
{
    m_will = false;
    QABController::sharedInstance()->applicationIsStarting();
    m_openQueuedDocuments.schedule(OpenQueuedDocumentsDelayMsecs,
                                   [] { QABController::sharedInstance()->openDoubleClickedFiles(); });
}

bool QABMenuController::applicationOpenFile(const QString &path)
{
    if (OpenedDocuments::kindOfPath(path) == OpenedDocuments::Kind::Unknown)
        return false;
    if (m_will)
        addFileToOpenPathes(path);
    else
        OpenedDocuments::open({path}, bringMainWindowToFront);
    return true; // also when the task or the record is not found
}

bool QABMenuController::applicationShouldHandleReopenHasVisibleWindows(bool)
{
    bringMainWindowToFront();
    return true;
}

QABApplicationDelegate::TerminateReply QABMenuController::applicationShouldTerminate()
{
    return QABController::sharedInstance()->applicationShouldTerminate();
}
