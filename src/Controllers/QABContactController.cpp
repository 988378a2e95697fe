/*
 * Connects the page of the contacts mode with the source controllers, which it knows only by the
 * class name stored in each source node. Commands read the name from the selected node at the time
 * of the call, find the controller in the ClassRegistry and pass the call on, or do nothing when
 * there is none. contactMainView() builds the split views and page stacks and has to run before
 * applicationIsStarting(), which puts the dividers back and starts the sources. From then on
 * updateContactMainViewForPluginNode() adds and selects pages, and applicationIsTerminating()
 * stores the dividers and stops the sources.
 */
#include "Controllers/QABContactController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "QuillFoundationKit/QFKTabView.h"
#include "Kits/QuillToolKit/QTKBigStringStatusWindow.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StandardDefaults.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <optional>

CW_REGISTER_SHARED_CLASS(QABContactController, ContactModeFrame, ModeController, ApplicationLifecycle, MenuValidation);

// The positions are kept in the user defaults under these strings, so renaming one loses what
// users have stored.
const QString QABContactController::VerticalSplitPositionKey = QStringLiteral("QABContactVerticalSplitPosition");
const QString QABContactController::HorizSplitPositionKey = QStringLiteral("QABContactHorizSplitPosition");

namespace {

ContactSourceList *sourceList()
{
    return ClassRegistry::find<ContactSourceList>(ClassName::QABContactPluginController);
}

MainWindowController *shell()
{
    return ClassRegistry::find<MainWindowController>(ClassName::QABController);
}

// An empty string stands both for no node and for a node that names no controller. Callers take it
// as "no source" and do not ask the registry.
QString controllerName(const QFKNodePtr &node)
{
    return node ? node->nodeData().value(QLatin1String(SourceNodeKey::Controller)).toString() : QString();
}

// The name of the controller of the node selected in the contact source list.
QString selectedControllerName()
{
    ContactSourceList *list = sourceList();
    return list ? controllerName(list->selectedNode()) : QString();
}

QABPluginProtocol *selectedSource()
{
    const QString name = selectedControllerName();
    return name.isEmpty() ? nullptr : ClassRegistry::find<QABPluginProtocol>(name);
}

// A class that is not registered is passed over, so one absent source does not keep the others
// from starting.
void start(const char *className)
{
    if (auto *controller = ClassRegistry::find<ApplicationLifecycle>(className))
        controller->applicationIsStarting();
}

void stop(const char *className)
{
    if (auto *controller = ClassRegistry::find<ApplicationLifecycle>(className))
        controller->applicationIsTerminating();
}

// The group commands, validated by the source's group pane.
bool isGroupCommand(const QByteArray &action)
{
    // The names have to match the menu items' actions exactly. A group command left out of this
    // list would be put to the source controller instead of its group pane.
    static const QList<QByteArray> commands = {
        "newCardMenuItemActivated",   "newGroupMenuItemActivated",  "newEnterpriseGroupMenuItemActivated",
        "exportGroupMenuItemActivated", "editGroupMenuItemActivated", "deleteGroupMenuItemActivated",
    };
    return commands.contains(action);
}

} // namespace

QABContactController *QABContactController::sharedInstance()
{
    static QABContactController *const instance = new QABContactController; // never destroyed
    return instance;
}

QABContactController::QABContactController()
{
    // Both calls set static state of QCKPerson, so they hold for all persons, and this class reads
    // the two defaults only here. For the name order 0 gives true and any other number gives
    // false.
    QCKPerson::setHtmlMode(defaults()->boolForKey(QStringLiteral("ContactViewMode")));
    QCKPerson::fullNameWithFirstAndLast(defaults()->integerForKey(QStringLiteral("FullNameOrder")) == 0);
}

// Deleting the outer split view deletes its panes too, as they are its Qt children. If the main
// window has already destroyed the page, the QPointer is null and nothing is deleted twice.
QABContactController::~QABContactController()
{
    // The page is the main window's once shown there; a page never shown is still ours.
    if (m_vertSplitView && !m_vertSplitView->parent())
        delete m_vertSplitView;
}

QWidget *QABContactController::contactMainView()
{
    // Later calls give back the same page. The member is a QPointer, so a page destroyed with its
    // window reads as null and is built anew.
    if (m_vertSplitView)
        return m_vertSplitView;

    m_horizSplitView = new QTKSplitView;
    m_horizSplitView->setObjectName(QStringLiteral("horizSplitView"));
    m_horizSplitView->resize(100, 100);
    m_horizSplitView->setSmallMetalSplitter(true);
    m_horizSplitView->setDelegate(this);
    // This view stacks its panes, source list above groups, while the outer one below sets its
    // columns side by side.
    m_horizSplitView->setVertical(false);

    m_vertSplitView = new QTKSplitView;
    m_vertSplitView->setObjectName(QStringLiteral("vertSplitView"));
    m_vertSplitView->resize(100, 100);
    m_vertSplitView->setVertical(true);
    m_vertSplitView->setDelegate(this);

    // The address book's pages come first; its views are asked for here and never again.
    auto *addressBook = ClassRegistry::find<QABPluginProtocol>(ClassName::QABAddressBookController);
    const QString addressBookName = QLatin1String(ClassName::QABAddressBookController);
    m_displayTabView = new PageStack;
    m_displayTabView->setObjectName(QStringLiteral("displayTabView"));
    m_displayTabView->resize(100, 100);
    // The identifier is the controller's class name, the same one
    // updateContactMainViewForPluginNode() checks for. Selecting an address book node therefore
    // finds this page instead of asking for the views a second time.
    m_displayTabView->addPageWithIdentifier(addressBookName, addressBook ? addressBook->displayView() : nullptr);

    ContactSourceList *list = sourceList();
    QWidget *listView = list ? list->pluginView() : nullptr;
    // An empty widget takes the place of a missing list, so the group pane stays second and index
    // 0 still means the source list when its height is stored or limited.
    m_horizSplitView->addWidget(listView ? listView : new QWidget);

    m_groupTabView = new PageStack;
    m_groupTabView->setObjectName(QStringLiteral("groupTabView"));
    m_groupTabView->resize(100, 100);
    m_groupTabView->addPageWithIdentifier(addressBookName, addressBook ? addressBook->groupView() : nullptr);
    m_horizSplitView->addWidget(m_groupTabView);

    // Only the limits below bound the left column, not the sizes its panes would like.
    m_horizSplitView->setMinimumWidth(1);
    // The order of adding sets the indexes: the left column is 0, the one whose width is stored at
    // quit, and the display pages are 1.
    m_vertSplitView->addWidget(m_horizSplitView);
    m_vertSplitView->addWidget(m_displayTabView);
    // Directions once both split views have their panes: the source list keeps its height, the
    // left column its width, when the window changes size.
    m_horizSplitView->setDirection(0);
    m_vertSplitView->setDirection(3);
    return m_vertSplitView;
}

std::optional<double> QABContactController::storedPosition(const QString &key)
{
    // Tells a missing value from a stored 0: the first gives no position at all, the second a pane
    // that was closed.
    if (!defaults()->objectForKey(key).isValid())
        return std::nullopt;
    const double position = defaults()->doubleForKey(key); // a value that is not a number reads as 0
    // The finite test has to come first, because std::max(NaN, 0.0) would give NaN back. So NaN
    // and infinity become 0, -20 becomes 0 and 215.5 stays as it is.
    return std::isfinite(position) ? std::max(position, 0.0) : 0;
}

double QABContactController::sourceListHeight(double stored)
{
    // Within the limits of a drag, so the source list can always be dragged back.
    const double least = splitViewConstrainMinCoordinateOfSubviewAt(m_horizSplitView, 0, 0);
    const double most = splitViewConstrainMaxCoordinateOfSubviewAt(m_horizSplitView, stored, 0);
    // The minimum is applied last and wins when the limits cross, which std::clamp does not allow
    // for. In a window 900 high the maximum is 420, so a stored 500 gives 420 and a stored 100
    // gives 180; in one 600 high the maximum is only 120 and the result is 180.
    return std::max(std::min(stored, most), least);
}

// The split views exist only once contactMainView() has run. Without them the sources still start,
// but the stored positions are not applied.
void QABContactController::applicationIsStarting()
{
    if (ContactSourceList *list = sourceList())
        list->applicationIsStarting();
    // With nothing stored or registered the panes start closed, as they always did.
    const std::optional<double> column = storedPosition(VerticalSplitPositionKey);
    // The height is copied into the function handed to the split view below, because this local is
    // gone if the function is called after the method has returned.
    const std::optional<double> sources = storedPosition(HorizSplitPositionKey);
    // The stored width passes through the same limits as a drag, so a width of 400 in the defaults
    // opens the column at 250.
    if (m_vertSplitView)
        m_vertSplitView->adjustTwoSubviewsWithFirstAndSecond(
            column ? splitViewConstrainSplitPositionOfSubviewAt(m_vertSplitView, *column, 0) : 0, -1);
    // Against the window as the desktop shows it (restored, maximised), not as it stands before
    // it is shown.
    if (m_horizSplitView && sources)
        m_horizSplitView->adjustFirstSubviewWith([this, stored = *sources] { return sourceListHeight(stored); });
    else if (m_horizSplitView)
        m_horizSplitView->adjustTwoSubviewsWithFirstAndSecond(0, -1);
    start(ClassName::QABAddressBookController);
    start(ClassName::QABRDVController);
    start(ClassName::QABPJController);
    start(ClassName::QABMapController);
    // Runs two seconds after the other starts. Holding it in m_ipodStart is what lets
    // applicationIsTerminating() call it off.
    m_ipodStart.schedule(IpodStartDelayMsecs, [] { start(ClassName::QABIpodContactController); });
    start(ClassName::QABPDController);
    start(ClassName::QABTrashController);
    // Comes after the starts above, so the list reloads from sources that are already running. The
    // iPod source is still waiting for its delay at this point.
    if (ContactSourceList *list = sourceList())
        list->reloadPluginData();
}

// When the quit comes within the iPod delay, that source gets a stop without ever having had its
// start, so its stop has to cope with that.
void QABContactController::applicationIsTerminating()
{
    // A quit within the delay must not start the iPod source after its stop.
    m_ipodStart.cancel();
    // Kept until the user moves them: a start that could not show them loses nothing.
    if (m_vertSplitView && m_vertSplitView->movedByUser())
        defaults()->setDoubleForKey(m_vertSplitView->sizeOfSubviewAt(0), VerticalSplitPositionKey);
    // Each divider is judged by itself: moving only one leaves the stored value of the other
    // untouched.
    if (m_horizSplitView && m_horizSplitView->movedByUser())
        defaults()->setDoubleForKey(m_horizSplitView->sizeOfSubviewAt(0), HorizSplitPositionKey);
    // The map source gets no stop.
    for (const char *className :
         {ClassName::QABAddressBookController, ClassName::QABRDVController, ClassName::QABIpodContactController,
          ClassName::QABPJController, ClassName::QABPDController, ClassName::QABTrashController})
        stop(className);
}

// A null node, or one without a controller name, leaves the pages shown as they are but clears the
// placeholder of the search field and disables it. The window title changes whenever there is a
// node, even if its controller is absent.
void QABContactController::updateContactMainViewForPluginNode(const QFKNodePtr &node)
{
    const QString name = controllerName(node);
    QABPluginProtocol *controller = name.isEmpty() ? nullptr : ClassRegistry::find<QABPluginProtocol>(name);

    if (m_displayTabView && m_groupTabView && !name.isEmpty()) {
        // Both stacks get their page for a name together, here and in contactMainView(), so
        // looking in one of them is enough.
        if (!QFK::hasItemWithIdentifier(m_displayTabView, name)) {
            // An absent controller gets empty pages.
            m_displayTabView->addPageWithIdentifier(name, controller ? controller->displayView() : nullptr);
            m_groupTabView->addPageWithIdentifier(name, controller ? controller->groupView() : nullptr);
        }
        m_displayTabView->selectPageWithIdentifier(name);
        m_groupTabView->selectPageWithIdentifier(name);
    }

    MainWindowController *mainController = shell();
    QLineEdit *field = mainController ? mainController->searchTextField() : nullptr;
    if (controller && field)
        field->setText(controller->lastResearch()); // empty when the source keeps none
    // The source's last search text is back in the field before the source hears of the node, so a
    // source that reads the field while updating finds its own text and not that of the source
    // left.
    if (auto *follower = name.isEmpty() ? nullptr : ClassRegistry::find<SelectedNodeFollower>(name))
        follower->multiPluginNeedsUpdate(node);
    // Asked after the source has been given the node, so that its placeholder and whether it can
    // be searched may depend on that node.
    if (field) {
        field->setPlaceholderText(controller ? controller->searchTextFieldPlaceHolderString() : QString());
        field->setEnabled(controller && controller->isSearchable());
    }
    QABMainWindow *window = mainController ? mainController->mainWindow() : nullptr;
    if (window && node) {
        const QString title = node->nodeData().value(QLatin1String(SourceNodeKey::Name)).toString();
        window->setWindowTitle(Strings::format(QStringLiteral("Cardwell - %@"), title));
    }
}

void QABContactController::searchActivated(QObject *sender)
{
    if (QABPluginProtocol *controller = selectedSource())
        controller->searchActivated(sender);
}

void QABContactController::exportGroup(QObject *sender)
{
    if (QABPluginProtocol *controller = selectedSource())
        controller->exportGroup(sender);
}

void QABContactController::openInSeparateWindow()
{
    if (QABPluginProtocol *controller = selectedSource())
        controller->openInSeparateWindow();
}

bool QABContactController::validateMenuItem(QFKMenuItem *item)
{
    const QString name = selectedControllerName();
    if (name.isEmpty() || !item)
        return false;
    const QByteArray action = item->action();
    // The group pane alone decides on these commands. A source without one gets them disabled, and
    // they never fall through to the source controller below.
    if (isGroupCommand(action)) {
        auto *owner = ClassRegistry::find<GroupCommandsOwner>(name);
        MenuValidation *groups = owner ? owner->groupController() : nullptr;
        return groups && groups->validateMenuItem(item);
    }
    // New tasks belong to the user's own address book alone, not to a source derived from it.
    if (action == "newTaskMenuItemActivated" && name != QLatin1String(ClassName::QABAddressBookController))
        return false;
    // A source that does not offer MenuValidation has all its remaining items disabled.
    auto *controller = ClassRegistry::find<MenuValidation>(name);
    return controller && controller->validateMenuItem(item);
}

// Either view may be null, before the page is made or after it is destroyed. A lock asked for then
// is not remembered for a page made later.
void QABContactController::lockSplitViews()
{
    for (QTKSplitView *view : {m_vertSplitView.data(), m_horizSplitView.data()})
        if (view)
            view->lockSplitter();
}

void QABContactController::unlockSplitViews()
{
    for (QTKSplitView *view : {m_vertSplitView.data(), m_horizSplitView.data()})
        if (view)
            view->unlockSplitter();
}

void QABContactController::displayText(const QString &text)
{
    auto *window = new QTKBigStringStatusWindow(text); // deletes itself when closed
    window->showCentered();
}

// Only the divider under the source list has a minimum. For any other split view the proposed
// value comes back unchanged.
double QABContactController::splitViewConstrainMinCoordinateOfSubviewAt(QTKSplitView *splitView, double proposedMin, int)
{
    return splitView && splitView == m_horizSplitView ? SourceListMinimumHeight : proposedMin;
}

double QABContactController::splitViewConstrainMaxCoordinateOfSubviewAt(QTKSplitView *splitView, double proposedMax, int)
{
    if (!splitView || splitView != m_horizSplitView)
        return proposedMax;
    // The maximum follows the window: a height of 1000 allows 520. Below a height of 660 it falls
    // under the minimum of 180, the case sourceListHeight() settles.
    return WindowPlacement::frame(splitView->window()).height() - WindowHeightLeftToGroups;
}

double QABContactController::splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView,
                                                                        double proposedPosition, int)
{
    if (!splitView || splitView != m_vertSplitView)
        return proposedPosition;
    // The left column is either closed or at least 80 wide: 79 snaps to 0, 80 stays 80 and 300 is
    // cut to 250.
    if (proposedPosition < LeftColumnClosesUnder)
        return 0;
    return std::min(proposedPosition, LeftColumnMaximumWidth);
}
