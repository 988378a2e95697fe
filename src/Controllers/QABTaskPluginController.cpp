/*
 * Builds the outline of task sources and hands the picked source to the tasks mode. Providers are
 * looked up by class name in the ClassRegistry, and the nodes they return become the rows, held by
 * the tree delegate. A pick first passes outlineViewShouldSelectItem, then selectionStep reads the
 * controller name and model from the node's data and passes them on. The controller refills the
 * rows whenever a task node change is notified.
 */
#include "Controllers/QABTaskPluginController.h"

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
#include "Platform/Strings.h"

CW_REGISTER_SHARED_CLASS(QABTaskPluginController, TaskSourceList, SourceList);

namespace {

// The task sources, in the order of their rows.
constexpr const char *TaskProviders[] = {
    ClassName::QABTaskLocalModel, ClassName::QABTaskRDVClient,    ClassName::QABIpodModel,
    ClassName::QABSBModel,        ClassName::QABPhoneObexModel,   ClassName::QABPDTaskController,
    ClassName::QABTrashTaskController,
};

// A class that is not registered gives null silently, since a source may simply be absent. One
// that is registered but does not implement QABTaskPluginProtocol is logged as well. Callers must
// check for null.
QFKNodePtr taskProviderNode(const char *className)
{
    if (auto *provider = ClassRegistry::find<QABTaskPluginProtocol>(className))
        return provider->pluginTaskNode();
    if (ClassRegistry::hasClass(QLatin1String(className)))
        Log::line(QStringLiteral("QABTaskPluginController: %@ is not a task source"), className);
    return nullptr;
}

// The node must not be null. A node without a controller entry gives an empty name.
QString controllerName(const QFKNode *node)
{
    return node->nodeData().value(QLatin1String(SourceNodeKey::Controller)).toString();
}

} // namespace

QABTaskPluginOutlineViewDelegate::QABTaskPluginOutlineViewDelegate(QObject *parent)
    : QABSourceListDelegate(SourceNodes::CountStyle::Marker, parent)
{
}

bool QABTaskPluginOutlineViewDelegate::outlineViewShouldSelectItem(void *item) const
{
    const QFKNodePtr node = nodeForItem(item);
    // A row with children is a group: refusing it here keeps both the selection and the window
    // title as they were.
    if (!node || node->numberOfChildren() > 0)
        return false;
    if (QWidget *window = outlineView()->window()) {
        const QString name = node->nodeData().value(QLatin1String(SourceNodeKey::Name)).toString();
        window->setWindowTitle(Strings::format(Strings::localized("CW7Strings", QStringLiteral("Cardwell - %@")), name));
    }
    return true;
}

void QABTaskPluginOutlineViewDelegate::selectionStep(const QFKNodePtr &node)
{
    // The model is set before the controller is displayed, so that the tasks mode does not show it
    // with the previous node's model. A node without a model passes a null object.
    const QString name = controllerName(node.get());
    auto *controller = ClassRegistry::find<TaskSourceController>(name);
    if (controller)
        controller->setDataModel(qvariant_cast<QObject *>(node->nodeData().value(QLatin1String(SourceNodeKey::Model))));
    // The controller is looked up again by name because displayWithController takes the registry's
    // shared instance, not the TaskSourceController interface. If no such controller was found,
    // null is passed.
    if (auto *tasks = ClassRegistry::find<TaskModeController>(ClassName::QABTaskController))
        tasks->displayWithController(controller ? ClassRegistry::sharedInstance(name) : nullptr);
}

QABTaskPluginController *QABTaskPluginController::sharedInstance()
{
    // Being never destroyed, the instance keeps the observer's captured pointer valid. The first
    // call creates widgets, so the QApplication must exist by then.
    static auto *instance = new QABTaskPluginController; // never destroyed
    return instance;
}

QABTaskPluginController::QABTaskPluginController()
    : m_treeDelegate(new QABTaskPluginOutlineViewDelegate(this))
{
    const SourceListView view = SourceListView::make(
        m_treeDelegate, 2000,
        {QStringLiteral("QABUIDTask"), QStringLiteral("QABPBUIDTask"), QStringLiteral("QABSBUIDTask"),
         QStringLiteral("QABRDVUIDTask"), QStringLiteral("QABIPODUIDTask")});
    m_pluginView = view.pluginView;
    m_taskPluginOutlineView = view.outlineView;
    NotificationCenter::defaultCenter()->addObserver(this, QLatin1String(QABTaskNodeChangedNotification), nullptr,
                                                     [this](const Notification &) { reloadPluginData(); });
}

QWidget *QABTaskPluginController::pluginView()
{
    return m_pluginView;
}

void QABTaskPluginController::loadOutlineViewWithLocalPluginNode()
{
    const QFKNodePtr local = taskProviderNode(ClassName::QABTaskLocalModel);
    // A missing local source leaves an empty list, not a list holding a null node.
    m_treeDelegate->setPluginsArray(local ? QList<QFKNodePtr>{local} : QList<QFKNodePtr>{});
    m_taskPluginOutlineView->reloadData();
}

void QABTaskPluginController::reloadPluginData()
{
    QList<QFKNodePtr> nodes;
    for (const char *provider : TaskProviders) {
        // Absent sources are skipped, so the rows close up while keeping the order of
        // TaskProviders.
        if (QFKNodePtr node = taskProviderNode(provider))
            nodes.append(node);
    }
    // The iPod task source shows a remembered child again.
    m_treeDelegate->rebuild(nodes, [](const QFKNodePtr &old) {
        return controllerName(old.get()) == QLatin1String(ClassName::QABIpodTaskController);
    });
}

void QABTaskPluginController::reloadTaskPluginNode(const QFKNodePtr &node)
{
    // The outline identifies its items by the raw node pointer, so this must be the very node that
    // is shown, not an equal copy.
    m_taskPluginOutlineView->reloadItem(node.get());
}

QFKNodePtr QABTaskPluginController::selectedNode()
{
    return m_treeDelegate->selectedNode();
}
