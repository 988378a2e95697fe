/*
 * Fills the source list of the communications mode from two constant tables, one entry for all
 * records and one for each record kind. The nodes built from the tables go to the tree delegate,
 * and a node the user selects goes from the delegate's selectionStep() on to the communications
 * mode. The view and its delegate are made together by the first pluginView(), so that call has to
 * come before the first load: until then loading and selecting do nothing and selectedNode()
 * answers null.
 */
#include "Controllers/QABComPluginController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Modes.h"
#include "Contracts/SourceProviders.h"
#include "Controllers/SourceListView.h"
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "QuillFoundationKit/QFKImage.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"

#include <QPixmap>

#include <algorithm>

CW_REGISTER_SHARED_CLASS(QABComPluginController, ComSourceList, SourceList);

namespace {

// The comma expression runs the registration while statics are initialised, so the bundle is known
// before makeNode() looks up an image under the same class name. The constant itself just holds
// true.
const bool bundleRegistered =
    (QFK::registerBundleForClass(QStringLiteral("QABComPluginController"), QStringLiteral(":/Cardwell")), true);

struct Kind
{
    // Name and tooltip are also the keys looked up in the ComStrings table, so a text reworded
    // here needs the same change there to keep its translation.
    const char *name;
    const char *tooltip;
    const char *image;     // in the controller's bundle
    const char *themeIcon; // the desktop's icon, when its theme has one
    // Must differ between entries: a reload finds the selected kind again by this value.
    const char *recordClass;
};

constexpr Kind AllKinds = {"All Communications", "List all Communications", "ComCenterPluginRecord.tiff",
                           "internet-mail", "QCMKRecord"};
// The order here is not the order shown, since communicationNodes() sorts by translated name. It
// only decides between two names that compare equal.
constexpr Kind Kinds[] = {
    {"Chats", "List all Chats started from Cardwell", "ComCenterPluginChat.tiff", "internet-group-chat", "QCMKChat"},
    {"Emails", "List all Emails created in Apple Mail Application or Cardwell", "ComCenterPluginEmail.tiff",
     "mail-unread", "QCMKEmail"},
    {"Faxes", "List all Faxes", "ComCenterPluginFax.tiff", "printer", "QCMKFax"},
    {"Mailings", "List all Mailings", "ComCenterPluginDoc.tiff", "x-office-document", "QCMKDocument"},
    {"Phone Calls", "List all Phone Calls", "ComCenterPluginPhone.tiff", "call-start", "QCMKCall"},
};

QString comString(const char *key)
{
    return Strings::localized("ComStrings", QLatin1String(key));
}

QFKNodePtr makeNode(const Kind &kind)
{
    const QImage bundled = QFK::imageNamedInBundleForClass(QLatin1String(kind.image), QStringLiteral("QABComPluginController"));
    const QIcon image = QIcon::fromTheme(QLatin1String(kind.themeIcon), QIcon(QPixmap::fromImage(bundled)));
    // A new node starts with a count of 0 and takes nothing over from the node it replaces.
    return std::make_shared<QFKNode>(QVariantMap{
        {QLatin1String(SourceNodeKey::Name), comString(kind.name)},
        {QLatin1String(SourceNodeKey::Tooltip), comString(kind.tooltip)},
        {QLatin1String(SourceNodeKey::Image), image},
        {QLatin1String(SourceNodeKey::Number), 0},
        {QLatin1String(SourceNodeKey::Class), QLatin1String(kind.recordClass)},
    });
}

QString nodeName(const QFKNodePtr &node)
{
    return node->nodeData().value(QLatin1String(SourceNodeKey::Name)).toString();
}

} // namespace

QABComPluginOvDelegate::QABComPluginOvDelegate(QObject *parent)
    : QABSourceListDelegate(SourceNodes::CountStyle::Parentheses, parent)
{
}

Qt::DropAction QABComPluginOvDelegate::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *,
                                                                                           const QMimeData *, void *,
                                                                                           int) const
{
    return Qt::IgnoreAction;
}

bool QABComPluginOvDelegate::outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, void *, int)
{
    return false;
}

// The search is emptied before the mode gets the node, so the new kind is not shown through the
// search typed for the last one. Either controller may be absent from the registry without
// stopping the other step.
void QABComPluginOvDelegate::selectionStep(const QFKNodePtr &node)
{
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->resetSearch();
    if (auto *communications = ClassRegistry::find<ComModeController>(ClassName::QABComCenterController))
        communications->updateContactMainViewForPluginNode(node);
}

QABComPluginController *QABComPluginController::sharedInstance()
{
    static auto *instance = new QABComPluginController; // never destroyed
    return instance;
}

QList<QFKNodePtr> QABComPluginController::communicationNodes()
{
    QList<QFKNodePtr> kinds;
    for (const Kind &kind : Kinds)
        kinds.append(makeNode(kind));
    std::stable_sort(kinds.begin(), kinds.end(), [](const QFKNodePtr &a, const QFKNodePtr &b) {
        return QString::compare(nodeName(a), nodeName(b), Qt::CaseInsensitive) < 0;
    });
    // Added after the sort, so it stays on top in a language where its translated name would sort
    // further down.
    kinds.prepend(makeNode(AllKinds));
    return kinds;
}

QWidget *QABComPluginController::pluginView()
{
    if (!m_pluginView) {
        m_treeDelegate = new QABComPluginOvDelegate(this);
        const SourceListView view = SourceListView::make(m_treeDelegate, 1000, {});
        m_pluginView = view.pluginView;
        m_comPluginOutlineView = view.outlineView;
    }
    return m_pluginView;
}

void QABComPluginController::loadOutlineViewWithLocalPluginNode()
{
    if (!m_treeDelegate)
        return;
    // The nodes are made anew: the kind selected before is found again by its record class.
    m_treeDelegate->load(communicationNodes(), [](const QFKNodePtr &before, const QFKNodePtr &node) {
        // Pointers cannot match, because communicationNodes() makes new objects on each call. With
        // Emails selected, the old node holds QCMKEmail and the one new node with that value is
        // its match, whatever the names read.
        return before->nodeData().value(QLatin1String(SourceNodeKey::Class)) ==
               node->nodeData().value(QLatin1String(SourceNodeKey::Class));
    });
}

void QABComPluginController::reloadComPluginNode(const QFKNodePtr &node)
{
    // The row is named by the node's address, so pass a node that the list was loaded with, not an
    // equal one made since.
    if (m_comPluginOutlineView)
        m_comPluginOutlineView->reloadItem(node.get());
}

QFKNodePtr QABComPluginController::selectedNode()
{
    return m_treeDelegate ? m_treeDelegate->selectedNode() : nullptr;
}

void QABComPluginController::selectPluginNode(const QFKNodePtr &node)
{
    if (m_treeDelegate)
        m_treeDelegate->selectNode(node);
}
