#include "Plugins/PrintTray/QABPDController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Widgets/QABMainWindow.h"

#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMutex>

CW_REGISTER_SHARED_CLASS(QABPDController, ContactPrintTray, QABPluginProtocol, SourceDropTarget, ApplicationLifecycle,
                         MenuValidation);

namespace {

const QString DragType = QStringLiteral("QABUIDPerson");

QMenu *pluginsMenu()
{
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    QMainWindow *window = shell ? shell->mainWindow() : nullptr;
    auto *bar = window ? qobject_cast<QMenuBar *>(window->menuWidget()) : nullptr;
    if (!bar)
        return nullptr;
    for (QAction *action : bar->actions()) {
        if (action->menu() && action->text().remove(u'&') == QLatin1String("Plug-ins"))
            return action->menu();
    }
    return nullptr;
}

} // namespace

QABPDController *QABPDController::sharedInstance()
{
    static QMutex lock;
    static QABPDController *instance = nullptr;
    QMutexLocker locker(&lock);
    if (!instance)
        instance = new QABPDController; // lives until the program ends
    return instance;
}

QABPDController::QABPDController()
    : m_pluginNode(PrintTray::makeTrayNode(ClassName::QABPDController, nullptr))
{
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("canAddPluginMenusNowNotification"), nullptr,
                                                     [this](const Notification &) { canAddaPluginMenuItem(); });
}

QString QABPDController::searchTextFieldPlaceHolderString()
{
    return PrintTray::pdString("Search Deposits");
}

QString QABPDController::statusContactString() const
{
    return PrintTray::pdString("Print Tray");
}

QWidget *QABPDController::displayView()
{
    if (!m_printView)
        m_printView = PrintTray::makeUnavailableView(PrintTray::pdString("The print tray's table and preview are not available in this version."));
    return m_printView;
}

QWidget *QABPDController::groupView()
{
    if (!m_groupView)
        m_groupView = PrintTray::makeUnavailableView(PrintTray::pdString("Print Tray"));
    return m_groupView;
}

bool QABPDController::validateMenuItem(QFKMenuItem *item)
{
    const QByteArray action = item ? item->action() : QByteArray();
    return action != "newSmartGroupMenuItemActivated" && action != "importContacts" && action != "importTasks";
}

void QABPDController::applicationIsStarting()
{
    if (!PrintTray::keepsTrays())
        return;
    PrintTray::restore<QCKPerson>(m_queue, PrintTrayFile::ContactsKey, ClassName::QABPDController, [](const QString &uniqueId) {
        return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uniqueId));
    });
    reloadNodes();
}

void QABPDController::applicationIsTerminating()
{
    if (PrintTray::keepsTrays())
        PrintTray::save<QCKPerson>(m_queue, PrintTrayFile::ContactsKey, ClassName::QABPDController,
                                   [](const QCKPerson &person) { return person.uniqueId(); });
    UserDefaults::standardUserDefaults()->synchronize();
}

Qt::DropAction QABPDController::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *,
                                                                                      const QMimeData *info,
                                                                                      const QFKNodePtr &, int)
{
    return info && info->hasFormat(DragType) ? Qt::CopyAction : Qt::IgnoreAction;
}

bool QABPDController::outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                          const QFKNodePtr &, int)
{
    if (!info || !info->hasFormat(DragType))
        return false;
    const QString source = QString::fromUtf8(info->data(DragType));
    auto *dragSource = ClassRegistry::find<QABPluginProtocol>(source);
    const QList<QCKPersonPtr> dragged = dragSource ? dragSource->draggedContacts() : QList<QCKPersonPtr>();
    m_queue.add(dragged, QDateTime::currentDateTime());
    reloadNodes();
    if (outlineView)
        outlineView->reloadData();
    if (PrintTray::printsOnDrop() && !dragged.isEmpty())
        startPrintWithContacts(dragged);
    return true;
}

void QABPDController::addContacts(const QList<QCKPersonPtr> &persons)
{
    m_queue.add(persons, QDateTime::currentDateTime());
    reloadNodes();
}

void QABPDController::removeContacts(const QList<QCKPersonPtr> &persons)
{
    m_queue.remove(persons);
    reloadNodes();
}

void QABPDController::clearPrintButtonActivated(QObject *)
{
    m_queue.clear();
    reloadNodes();
}

void QABPDController::reloadNodes()
{
    PrintTray::setNodeNumber(m_pluginNode, m_queue.count());
    if (auto *sourceList = ClassRegistry::find<ContactSourceList>(ClassName::QABContactPluginController))
        sourceList->reloadContactPluginNode(m_pluginNode);
}

void QABPDController::canAddaPluginMenuItem()
{
    QMenu *plugins = pluginsMenu();
    if (!plugins)
        return;
    auto *submenu = new QMenu(PrintTray::pdString("Print tray"), plugins);
    // What the three items do is not decided yet: they name operations no class answers.
    submenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        PrintTray::pdString("All deposits"), "selectAllDepositsNode", this, QString(), submenu));
    submenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        PrintTray::pdString("Contacts deposits"), "selectContactDepositsNode", this, QString(), submenu));
    submenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        PrintTray::pdString("Tasks deposits"), "selectTaskDepositsNode", this, QString(), submenu));
    plugins->addMenu(submenu);
}

void QABPDController::startPrintWithContacts(const QList<QCKPersonPtr> &persons)
{
    PrintTray::reportInstantPrintUnavailable(ClassName::QABPDController, int(persons.size()));
}
