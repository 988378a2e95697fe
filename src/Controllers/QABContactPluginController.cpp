/*
 * Builds the list of contact sources and keeps it in step with the sources that are present. Each
 * source is found by class name and asked for its node, and the nodes go to the tree delegate,
 * which fills the outline view and reports the selection to the contact-mode frame. At the start
 * the address book stands alone; a node-changed notification then brings in the other sources. The
 * delegate and both views are made together in pluginView(), so a null delegate means that there
 * is nothing to fill yet.
 */
#include "Controllers/QABContactPluginController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Modes.h"
#include "Contracts/SourceProviders.h"
#include "Controllers/SourceListView.h"
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

CW_REGISTER_SHARED_CLASS(QABContactPluginController, ContactSourceList, SourceList, ApplicationLifecycle);

namespace {

// The contact sources, in the order of their rows.
constexpr const char *Providers[] = {
    ClassName::QABAddressBookController, ClassName::QABRDVController, ClassName::QABIpodContactController,
    ClassName::QABPJController,          ClassName::QABMapController, ClassName::QABPDController,
    ClassName::QABTrashController,
};

// An absent source is passed over silently, while a class that is registered but does not offer
// the plug-in protocol is logged. Both give null, which the callers leave out of the list.
QFKNodePtr providerNode(const char *className)
{
    if (auto *provider = ClassRegistry::find<QABPluginProtocol>(className))
        return provider->pluginNode();
    if (ClassRegistry::hasClass(QLatin1String(className)))
        Log::line(QStringLiteral("QABContactPluginController: %@ is not a contact source"), className);
    return nullptr;
}

} // namespace

QABContactPluginOvDelegate::QABContactPluginOvDelegate(QObject *parent)
    : QABSourceListDelegate(SourceNodes::CountStyle::Marker, parent)
{
}

void QABContactPluginOvDelegate::selectionStep(const QFKNodePtr &node)
{
    if (auto *frame = ClassRegistry::find<ContactModeFrame>(ClassName::QABContactController))
        frame->updateContactMainViewForPluginNode(node);
}

QABContactPluginController *QABContactPluginController::sharedInstance()
{
    static auto *instance = new QABContactPluginController; // never destroyed
    return instance;
}

QABContactPluginController::QABContactPluginController()
{
    NotificationCenter::defaultCenter()->addObserver(this, QLatin1String(QABContactNodeChangedNotification), nullptr,
                                                     [this](const Notification &) { reloadPluginData(); });
}

QWidget *QABContactPluginController::pluginView()
{
    // The delegate and the views are made once and in this order, since the view is built around
    // the delegate; later calls return the same view.
    if (!m_pluginView) {
        m_treeDelegate = new QABContactPluginOvDelegate(this);
        const SourceListView view = SourceListView::make(
            m_treeDelegate, 2000,
            {QStringLiteral("QABUIDTask"), QStringLiteral("QABUIDPerson"), QStringLiteral("QABPJUIDPerson"),
             QStringLiteral("QABRDVUIDPerson"), QStringLiteral("QABIPODUIDPerson")});
        m_pluginView = view.pluginView;
        m_contactPluginOutlineView = view.outlineView;
    }
    return m_pluginView;
}

void QABContactPluginController::applicationIsStarting()
{
    loadOutlineViewWithLocalPluginNode();
}

void QABContactPluginController::loadOutlineViewWithLocalPluginNode()
{
    if (!m_treeDelegate)
        return;
    const QFKNodePtr addressBook = providerNode(ClassName::QABAddressBookController);
    // Without an address book the delegate gets an empty list, not a list holding a null node.
    m_treeDelegate->setPluginsArray(addressBook ? QList<QFKNodePtr>{addressBook} : QList<QFKNodePtr>{});
    m_contactPluginOutlineView->reloadData();
}

void QABContactPluginController::reloadPluginData()
{
    if (!m_treeDelegate)
        return;
    QList<QFKNodePtr> nodes;
    for (const char *provider : Providers) {
        if (QFKNodePtr node = providerNode(provider))
            nodes.append(node);
    }
    // The sharing and iPod sources show a remembered child again.
    QObject *sharing = ClassRegistry::sharedInstance(QLatin1String(ClassName::QABRDVController));
    // Either pointer may be null when its class is absent.
    QObject *ipod = ClassRegistry::sharedInstance(QLatin1String(ClassName::QABIpodContactController));
    m_treeDelegate->rebuild(nodes, [sharing, ipod](const QFKNodePtr &old) {
        QObject *controller =
            ClassRegistry::sharedInstance(old->nodeData().value(QLatin1String(SourceNodeKey::Controller)).toString());
        // The first test is needed because of those nulls: an old node whose controller is not
        // found would otherwise equal an absent source and count as one of the two.
        return controller && (controller == sharing || controller == ipod);
    });
}

void QABContactPluginController::reloadContactPluginNode(const QFKNodePtr &node)
{
    if (m_contactPluginOutlineView)
        m_contactPluginOutlineView->reloadItem(node.get());
}

QFKNodePtr QABContactPluginController::selectedNode()
{
    return m_treeDelegate ? m_treeDelegate->selectedNode() : nullptr;
}

void QABContactPluginController::selectPluginNode(const QFKNodePtr &node)
{
    // Before the first pluginView() a selection asked for here is dropped, not kept for later.
    if (m_treeDelegate)
        m_treeDelegate->selectNode(node);
}
