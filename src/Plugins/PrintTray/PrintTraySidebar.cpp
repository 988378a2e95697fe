/*
 * Builds a tray's sidebar and keeps its one row, its count and its buttons in step. The
 * constructor makes the widgets, but the outline has no row until applicationIsStarting creates
 * the node and selects it; the selection callback then stores that node and hands it to the owner,
 * which is how the tray comes to be shown. Counts arrive through setSelectedNodeNumber and live as
 * text in the node, where the row and the menu check read them. Requests to clear or print pass
 * through slots that look at the button's image before they reach the owner.
 */
#include "Plugins/PrintTray/PrintTraySidebar.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/QABPDPrefController.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Spelled like the slots they stand for: the menu items carry these names as their action and
// validateMenuItem compares against them, so a renamed slot needs its name changed here too.
const QString ClearAction = QStringLiteral("clearPrintButtonActivated");
const QString PrintAllAction = QStringLiteral("printAllButtonActivated");

// A key the node lacks gives an empty text, which toInt() reads as 0.
QString nodeText(const QFKNode &node, const char *key)
{
    return node.nodeData().value(QLatin1String(key)).toString();
}

} // namespace

PrintTraySidebar::PrintTraySidebar(PrintTraySidebarOwner *tray, SetUp setUp, QObject *parent)
    : QTKOutlineViewTreeDelegate(parent)
    , m_tray(tray)
    , m_setUp(std::move(setUp))
{
    auto *view = new QWidget;
    m_groupView = view;
    auto *clear = new PDImageButton(PrintTray::pdString("Clear Print"), QStringLiteral("edit-clear"));
    auto *printAll = new PDImageButton(PrintTray::pdString("Print All"), QStringLiteral("document-print"));
    auto *printPref = new PDImageButton(PrintTray::pdString("Open PrintTray Preferences"), QStringLiteral("preferences-system"));
    m_clearPrintButton = clear;
    m_printAllButton = printAll;
    m_printPrefButton = printPref;
    // Clear and Print All start on disabled images, so their slots ignore clicks until the images
    // are swapped for enabled ones; the preferences button has no such state.
    clear->setImages(QStringLiteral("ClearDisabled"), QStringLiteral("ClearDisabled"));
    printAll->setImages(QStringLiteral("PrintAllDisabled.tiff"), QStringLiteral("PrintAllDisabled.tiff"));
    printPref->setImages(QStringLiteral("PrintPref"), QStringLiteral("PrintPrefDown"));
    connect(clear, &QToolButton::clicked, this, [this] { clearPrintButtonActivated(m_clearPrintButton); });
    connect(printAll, &QToolButton::clicked, this, [this] { printAllButtonActivated(m_printAllButton); });
    connect(printPref, &QToolButton::clicked, this, [this] { printPrefButtonActivated(m_printPrefButton); });

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(3);
    buttons->addWidget(clear);
    buttons->addWidget(printAll);
    buttons->addWidget(printPref);
    buttons->addStretch();

    auto *outline = new QTKOutlineView;
    m_outline = outline;
    outline->setTableColumnIdentifier(QLatin1String(ColumnIdentifier));
    outline->setTreeDelegate(this);
    outline->setIndentationPerLevel(0);
    outline->setRootIsDecorated(false);
    auto *cell = new QTKImageTextCell(outline);
    cell->setDrawPatternBackground(m_setUp.patternBackground);
    outline->setItemDelegate(cell);
    outline->setIconSize(QSize(16, 16));
    QPalette palette = outline->palette();
    palette.setColor(QPalette::AlternateBase, Qt::white);
    outline->setPalette(palette);
    outline->header()->setStretchLastSection(true);
    outline->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outline->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outline->setFocusPolicy(Qt::StrongFocus);

    // The menu is a child of the outline and goes with it, while its items target the sidebar.
    auto *menu = new QMenu(outline);
    m_popGroupMenu = menu;
    menu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        PrintTray::pdString("Clear Print"), ClearAction.toLatin1(), this, QString(), menu));
    menu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        PrintTray::pdString("Print All"), PrintAllAction.toLatin1(), this, QString(), menu));
    outline->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(outline, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // Checked again before each showing, because the count may have changed since the last
        // one. The position is relative to the viewport, not to the outline with its header, hence
        // the mapping through the viewport.
        validatePopGroupMenu();
        m_popGroupMenu->popup(m_outline->viewport()->mapToGlobal(position));
    });

    auto *box = new QGroupBox(PrintTray::pdString("Deposits"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    boxLayout->addWidget(outline);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(box, 1);
    // Focus given to the whole view lands on the outline, so the keyboard works there at once.
    view->setFocusProxy(outline);
}

// The outline may outlive the sidebar inside someone else's window, so it is cut from its model
// first. The view is deleted here only while it has no parent; once placed, it belongs to that
// parent, and if it is already gone the guarded pointers are null.
PrintTraySidebar::~PrintTraySidebar()
{
    if (m_outline)
        m_outline->setModel(nullptr);
    if (m_groupView && !m_groupView->parent())
        delete m_groupView;
}

void PrintTraySidebar::applicationIsStarting()
{
    const QString name = PrintTray::pdString(m_setUp.name);
    m_groupArray = {std::make_shared<QFKNode>(QVariantMap{
        {QLatin1String(SourceNodeKey::Name), name},
        {QLatin1String(SourceNodeKey::Number), QStringLiteral("0")},
        {QLatin1String(SourceNodeKey::Image), m_setUp.nodeImage},
        {QLatin1String(SourceNodeKey::Tooltip), name},
        {QLatin1String(SourceNodeKey::Controller), QLatin1String(m_setUp.controller)},
        {QLatin1String(SourceNodeKey::Search), QString()},
    })};
    if (!m_outline)
        return;
    // The outline must know the new node before row 0 can be selected.
    m_outline->reloadData();
    // No empty selection: the node is selected at once, which shows the tray.
    m_outline->selectRow(0);
}

// Needs a selected node: a count given before applicationIsStarting has selected one is dropped,
// not kept for later.
void PrintTraySidebar::setSelectedNodeNumber(int count)
{
    if (!m_selectedGroupNode)
        return;
    PrintTray::setNodeNumber(m_selectedGroupNode, count);
    if (m_outline)
        m_outline->reloadItem(m_selectedGroupNode.get());
}

void PrintTraySidebar::clearPrintButtonDisabled()
{
    if (m_clearPrintButton)
        m_clearPrintButton->setImages(QStringLiteral("ClearDisabled.tiff"), QStringLiteral("ClearDisabled.tiff"));
}

void PrintTraySidebar::clearPrintButtonEnabled()
{
    if (m_clearPrintButton)
        m_clearPrintButton->setImages(QStringLiteral("ClearMetal.tiff"), QStringLiteral("ClearDown.tiff"));
}

void PrintTraySidebar::printAllButtonDisabled()
{
    if (m_printAllButton)
        m_printAllButton->setImages(QStringLiteral("PrintAllDisabled.tiff"), QStringLiteral("PrintAllDisabled.tiff"));
}

void PrintTraySidebar::printAllButtonEnabled()
{
    if (m_printAllButton)
        m_printAllButton->setImages(QStringLiteral("PrintAllMetal.tiff"), QStringLiteral("PrintAllDown.tiff"));
}

// The images are the state itself, there is no separate flag: the slots below ask the button
// whether its image is a disabled one.
void PrintTraySidebar::setClearAndPrintAllEnabled(bool enabled)
{
    if (enabled) {
        printAllButtonEnabled();
        clearPrintButtonEnabled();
    } else {
        printAllButtonDisabled();
        clearPrintButtonDisabled();
    }
}

// The owner is asked first; the selected node's count then goes to 0 whatever the owner did, as
// the call reports nothing back.
void PrintTraySidebar::clearPrintButtonActivated(QObject *)
{
    if (!m_clearPrintButton || m_clearPrintButton->isImageDisabled())
        return;
    m_tray->clearPrintButtonActivated(this);
    setSelectedNodeNumber(0);
}

// Unlike Clear, this leaves the count in the node alone.
void PrintTraySidebar::printAllButtonActivated(QObject *)
{
    if (!m_printAllButton || m_printAllButton->isImageDisabled())
        return;
    m_tray->printAllButtonActivated(this);
}

// Does nothing when no preferences opener is registered under that class name.
void PrintTraySidebar::printPrefButtonActivated(QObject *)
{
    if (auto *opener = ClassRegistry::find<PreferencesOpener>(ClassName::QABController))
        opener->openPrefWithClient(QABPDPrefController::sharedInstance());
}

// Judged by the count in the first row's node, not by the button images: "3" enables both items,
// while "0", a text that is no number or a missing row disables them. Other actions, and a null
// item, get the set-up's fixed answer.
bool PrintTraySidebar::validateMenuItem(QFKMenuItem *item)
{
    const QString action = item ? QString::fromLatin1(item->action()) : QString();
    if (action != ClearAction && action != PrintAllAction)
        return m_setUp.otherItemsEnabled;
    QFKNode *first = m_outline ? nodeAt(m_outline->itemAtRow(0)) : nullptr;
    return first && nodeText(*first, SourceNodeKey::Number).toInt() > 0;
}

// Actions that are not a QFKMenuItem keep the state they have.
void PrintTraySidebar::validatePopGroupMenu()
{
    for (QAction *action : m_popGroupMenu->actions()) {
        if (auto *item = qobject_cast<QFKMenuItem *>(action))
            item->setEnabled(validateMenuItem(item));
    }
}

// The outline's items are bare addresses of QFKNode objects, so the cast holds only while nothing
// else is handed out as an item. They own nothing; m_groupArray keeps the top node alive.
QFKNode *PrintTraySidebar::nodeAt(void *item) const
{
    return static_cast<QFKNode *>(item);
}

// A null item stands for the invisible root, whose children are the nodes of m_groupArray.
int PrintTraySidebar::outlineViewNumberOfChildrenOfItem(void *item) const
{
    return item ? nodeAt(item)->numberOfChildren() : int(m_groupArray.size());
}

void *PrintTraySidebar::outlineViewChildOfItem(int index, void *item) const
{
    if (item)
        return nodeAt(item)->childAtIndex(index).get();
    return index >= 0 && index < m_groupArray.size() ? m_groupArray.at(index).get() : nullptr;
}

void *PrintTraySidebar::outlineViewParentOfItem(void *item) const
{
    return item ? nodeAt(item)->nodeParent() : nullptr;
}

// With "ShowItems" on, name and count travel in one string parted by the cell's marker: a name
// "Tray" and a count "3" give "Tray", the marker, "3". The setting is read at each call, so a
// change shows at the next redraw.
QVariant PrintTraySidebar::outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier, void *item) const
{
    if (!item || columnIdentifier != QLatin1String(ColumnIdentifier))
        return {};
    const QFKNode &node = *nodeAt(item);
    const QString name = nodeText(node, SourceNodeKey::Name);
    if (!UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("ShowItems")))
        return name;
    return name + QTKImageTextCell::Marker + nodeText(node, SourceNodeKey::Number);
}

// The same image for each row, taken from the set-up and not from the node's own "Image" entry.
QIcon PrintTraySidebar::outlineViewImageForItem(void *) const
{
    return m_setUp.rowImage;
}

QFont PrintTraySidebar::outlineViewFontForItem(void *) const
{
    QFont font = QApplication::font();
    font.setPointSize(11);
    return font;
}

QVariant PrintTraySidebar::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole && index.isValid())
        return nodeText(*nodeAt(itemForIndex(index)), SourceNodeKey::Tooltip);
    return QTKOutlineViewTreeDelegate::data(index, role);
}

// The outline answers with a bare address, so the loop looks up the shared pointer that owns it.
// With nothing selected, or a node outside m_groupArray, the stored node becomes null and neither
// the shell nor the owner is told.
void PrintTraySidebar::outlineViewSelectionDidChange()
{
    QFKNode *selected = m_outline ? nodeAt(m_outline->selectedItem()) : nullptr;
    m_selectedGroupNode = nullptr;
    for (const QFKNodePtr &node : std::as_const(m_groupArray)) {
        if (node.get() == selected)
            m_selectedGroupNode = node;
    }
    if (!m_selectedGroupNode)
        return;
    // Skipped when no shell is registered; the owner is told either way.
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->tintin(nodeText(*m_selectedGroupNode, SourceNodeKey::Search));
    m_tray->updateDisplayViewWithItem(m_selectedGroupNode);
}
