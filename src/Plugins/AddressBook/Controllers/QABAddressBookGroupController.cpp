/*
 * Keeps the tree of contact groups and the pane that shows it. applicationIsStarting() makes the
 * lasting "All contacts" node and lets buildNodes() work, which derives the list of roots from the
 * address book, the categories and the user's filters and mode, then hands it to the outline's
 * delegate. Since group nodes are made anew each time, reselect() carries the selection across a
 * rebuild by UID. Imports add a "Last Import" node that rebuilds keep. The pane is made at the
 * first groupView() call, before or after the start, so methods that touch its widgets check for
 * them.
 */
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABHBox.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "QuillFoundationKit/QFKNodeGroupSorting.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Kits/QuillToolKit/QTKPopUpButton.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/ContactSort.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "Plugins/AddressBook/Controllers/QABSmartTigerGroup.h"
#include "Plugins/AddressBook/Views/QABGroupOvDelegate.h"
#include "Platform/StringTables.h"
#include "Plugins/AddressBook/Controllers/ContactModeServices.h"
#include "Plugins/AddressBook/Controllers/GroupNodeKeys.h"

#include <QActionGroup>
#include <QLabel>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString FilterKey = QStringLiteral("QABGroupViewFilter");
const QString DisplayModeKey = QStringLiteral("QABGroupViewDisplayMode");
const QString TooltipKey = QStringLiteral("Tooltip");
const QString ControllerName = QStringLiteral("QABAddressBookController");

// Row icons: the theme's, else the pane's own. Made once; a tree of a thousand groups shares them.
QIcon rowIcon(const char *themeName, const char *bundled)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QIcon(QStringLiteral(":/AddressBook/%1.png").arg(QString::fromLatin1(bundled))));
}

// The local static is made at the first call, when the application object exists; a QIcon at
// namespace level would be made before it. The other icon functions follow the same pattern.
const QIcon &groupIcon()
{
    static const QIcon icon = rowIcon("system-users", "Group16");
    return icon;
}

const QIcon &enterpriseIcon()
{
    static const QIcon icon = rowIcon("x-office-address-book", "EnterGroup16");
    return icon;
}

const QIcon &smartGroupIcon()
{
    static const QIcon icon = rowIcon("folder-saved-search", "SmartGroup16");
    return icon;
}

const QIcon &categoryIcon()
{
    static const QIcon icon = rowIcon("folder", "contacts");
    return icon;
}

// An invalid number leaves NumberKey out altogether, so a row without a count differs from one
// that counts zero. No UID is set here: callers add one, and "All contacts" goes without.
QVariantMap nodeDictionary(const QString &name, const QVariant &number, const QIcon &image, const QString &tooltip)
{
    QVariantMap data{{NameKey, name},
                     {ImageKey, image},
                     {TooltipKey, tooltip},
                     {QStringLiteral("Controller"), ControllerName},
                     {QStringLiteral("TabId"), ControllerName},
                     {QStringLiteral("Search"), QString()}};
    if (number.isValid())
        data.insert(NumberKey, number);
    return data;
}

// A stable sort leaves groups of equal name in the order they came, so they do not change places
// between rebuilds while the store keeps its order.
void sortByName(QList<QFKNodePtr> &nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const QFKNodePtr &a, const QFKNodePtr &b) {
        return QFKNodeGroupSorting::compareGroupByName(*a, *b) < 0;
    });
}

// buildNodes() takes 0 as the tree and 1 as the flat list; any other value shows no groups. The
// mode is read from the defaults at each call, while the filters are kept in m_filters.
int displayMode()
{
    return int(UserDefaults::standardUserDefaults()->integerForKey(DisplayModeKey));
}

} // namespace

// Notifications can arrive before the start. buildNodes() and reselect() return at once until
// m_started is set, so registering this early does no work on a half-made tree.
QABAddressBookGroupController::QABAddressBookGroupController()
    : m_filters(int(UserDefaults::standardUserDefaults()->integerForKey(FilterKey)))
    , m_groupOvDelegate(new QABGroupOvDelegate(this, this))
{
    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->addObserver(this, QStringLiteral("QABLabelChangedNotification"), nullptr,
                        [this](const Notification &) { labelChanged(); });
    center->addObserver(this, QStringLiteral("QABLabelLinkAddedNotification"), nullptr,
                        [this](const Notification &n) { labelLinkChanged(n); });
    center->addObserver(this, QStringLiteral("QABLabelLinkRemovedNotification"), nullptr,
                        [this](const Notification &n) { labelLinkChanged(n); });
    center->addObserver(this, categoryLinksWrittenNotification(), nullptr,
                        [this](const Notification &) { categoryLinksWritten(); });
    center->addObserver(this, QStringLiteral("QABSomeModifierKeysPressed"), nullptr, [this](const Notification &n) {
        alternateKeyPressed(Qt::KeyboardModifiers(n.userInfo.value(QStringLiteral("modifierFlags")).toInt()));
    });
    // The address book given as sender limits this observer to changes of the shared book.
    center->addObserver(this, kQCKDatabaseChangedExternallyNotification, QCKAddressBook::sharedAddressBook(),
                        [this](const Notification &) { databaseChangedExternally(); });
}

QABAddressBookGroupController::~QABAddressBookGroupController()
{
    // The callbacks capture this controller's raw pointer, so they have to be withdrawn before it
    // is gone.
    NotificationCenter::defaultCenter()->removeObserver(this);
    delete m_groupView; // until the mode's window takes it, the pane is ours
}

// The order matters: buildNodes() puts m_ABNode at the head of the list and returns early unless
// m_started is set, so both must be in place before it is called.
void QABAddressBookGroupController::applicationIsStarting()
{
    m_ABNode = std::make_shared<QFKNode>(
        nodeDictionary(abText("All contacts"),
                       QString::number(QCKAddressBook::sharedAddressBook()->people().size()),
                       QIcon(QStringLiteral(":/QuillAddressBookKit/smallAB.png")), abText("All contacts")));
    m_selectedGroupNode = m_ABNode;
    m_started = true;
    buildNodes();
}

// The string is null for "All contacts", whose node has no UID entry, and when nothing is
// selected. findNodeForUid() reads a null UID as "All contacts", so the pair brings that selection
// back.
QString QABAddressBookGroupController::selectedGroupUID() const
{
    return m_selectedGroupNode ? m_selectedGroupNode->nodeData().value(UIDKey).toString() : QString();
}

// Sets the bits of the mask and stores the result: filters 1 with mask 4 become 5, and
// removeFilter(4) brings them back to 1. Neither method rebuilds the tree; modifyGroupViewFilter()
// does that after them.
void QABAddressBookGroupController::addFilter(int mask)
{
    m_filters |= mask;
    UserDefaults::standardUserDefaults()->setIntegerForKey(m_filters, FilterKey);
}

void QABAddressBookGroupController::removeFilter(int mask)
{
    m_filters &= ~mask;
    UserDefaults::standardUserDefaults()->setIntegerForKey(m_filters, FilterKey);
}

// The tree ------------------------------------------------------------------------------------

QFKNodePtr QABAddressBookGroupController::makeGroupNode(const QCKGroup &group, bool enterprise) const
{
    const QString name = group.valueForProperty(kABGroupNameProperty).toString();
    QVariantMap data = nodeDictionary(name, QString::number(group.members().size()),
                                      enterprise ? enterpriseIcon() : groupIcon(), name);
    // The UID is the lasting link from a node to its group: findNodeForUid() searches by it, and
    // updateNumberOfMembersOfNode() fetches the group with it.
    data.insert(UIDKey, group.uniqueId());
    return std::make_shared<QFKNode>(std::move(data));
}

// Gives null for a missing group, a smart group, or one no longer in m_allGroupsSet because it has
// its place already. The set must therefore be filled before the first call. It is searched by
// pointer, which relies on subgroups() giving the same objects as the book's groups().
QFKNodePtr QABAddressBookGroupController::group2node(const QCKGroupPtr &group)
{
    if (!group || group->kind() == QCKRecord::Kind::SmartGroup || !m_allGroupsSet.contains(group.get()))
        return nullptr;
    EnterpriseGroups *store = enterpriseStore();
    const QFKNodePtr node = makeGroupNode(*group, store && store->containsGroup(group));
    // Out of the set before going down: a group under two parents, or in a cycle, is placed once.
    m_allGroupsSet.remove(group.get());
    // If A holds B and C, and C holds B too, B is placed under A first. When C is reached, B is
    // out of the set, group2node() gives null, and C stays without it.
    for (const QCKGroupPtr &subgroup : group->subgroups()) {
        if (const QFKNodePtr child = group2node(subgroup))
            node->appendChild(child);
    }
    return node;
}

// With all parts present the roots read: "All contacts", "Last Import", a separator, the
// categories, a separator, the smart groups, then the groups. In the flat mode a further separator
// and the enterprise groups close the list. In the mode without groups, smart groups are left out
// as well, since placeFlat() is not called.
void QABAddressBookGroupController::buildNodes()
{
    if (!m_started)
        return; // nothing to show before the start
    // The outline still points at the old nodes until its reload: they live until then.
    const QList<QFKNodePtr> previous = m_ABArray;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    EnterpriseGroups *store = enterpriseStore();
    const bool showEnterprise = containsFilter(EnterpriseFilter);
    const bool showSmart = containsFilter(SmartFilter);

    m_smartGroupsArray.clear();
    if (containsFilter(CategoryFilter)) {
        if (auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController)) {
            // Counted first, then one node per key in the order keys first appear.
            QHash<QString, int> counts;
            QStringList keys;
            for (const QCKPersonPtr &person : book->people()) {
                const QString key = categories->linkForKey(person->uniqueId());
                if (key.isEmpty())
                    continue;
                // The reference counts and detects a first appearance in one lookup. Persons with
                // the keys A, B, A give the list A, B and the counts 2 and 1; persons without a
                // category are skipped.
                int &count = counts[key];
                if (count++ == 0)
                    keys.append(key);
            }
            for (const QString &key : std::as_const(keys)) {
                const QString name = categories->nameForKey(key);
                QVariantMap data = nodeDictionary(name, QVariant(counts.value(key)), categoryIcon(),
                                                  Strings::format(abText("\"%@\" contacts"), name));
                // The category key takes the place of a UID, so reselect() can find a selected
                // category again after a rebuild.
                data.insert(UIDKey, key);
                m_smartGroupsArray.append(std::make_shared<QABSmartGroup>(std::move(data)));
            }
        }
        sortByName(m_smartGroupsArray);
        // The separators go in after the sort, which would otherwise move them among the names.
        // With no category in use neither is added.
        if (!m_smartGroupsArray.isEmpty()) {
            m_smartGroupsArray.prepend(QABSmartGroup::separator());
            m_smartGroupsArray.append(QABSmartGroup::separator());
        }
    }

    // This must be asked before the list is reset on the next line; afterwards the import node
    // would not be found in it and would vanish at the next rebuild.
    const bool hadImport = m_importNode && m_ABArray.contains(m_importNode);
    m_ABArray = {m_ABNode};
    m_enterpriseGroups.clear();

    const QList<QCKGroupPtr> groups = book->groups();
    // The set holds raw pointers; the local list above keeps the groups alive while the set is
    // used in this method.
    m_allGroupsSet.clear();
    for (const QCKGroupPtr &group : groups)
        m_allGroupsSet.insert(group.get());

    const int mode = displayMode();
    // The flat pass: every group given, without subgroups.
    const auto placeFlat = [&](const QList<QCKGroupPtr> &list, bool flatMode) {
        QList<QFKNodePtr> smart;
        for (const QCKGroupPtr &group : list) {
            if (group->kind() == QCKRecord::Kind::SmartGroup) {
                if (showSmart) {
                    const QString name = group->valueForProperty(kABGroupNameProperty).toString();
                    QVariantMap data = nodeDictionary(name, QVariant(), smartGroupIcon(), name);
                    data.insert(UIDKey, group->uniqueId());
                    smart.append(std::make_shared<QABSmartTigerGroup>(std::move(data)));
                }
                continue;
            }
            const bool enterprise = store && store->containsGroup(group);
            const QFKNodePtr node = makeGroupNode(*group, enterprise);
            // With the enterprise filter off, an enterprise group gets no row here. With it on,
            // the flat mode gathers such groups apart for the end of the list, while the leftovers
            // of the tree mode go in among the others.
            if (!enterprise)
                m_ABArray.append(node);
            else if (showEnterprise)
                (flatMode ? m_enterpriseGroups : m_ABArray).append(node);
        }
        if (showSmart && !smart.isEmpty()) {
            sortByName(smart);
            m_smartGroupsArray.append(smart);
        }
    };

    if (mode == 0) {
        // Roots: the groups no group holds, in store order (a smart group is never a subgroup).
        QSet<const QCKGroup *> held;
        // Collects every group that another one holds. If A holds B, only A can become a root, and
        // B is reached by group2node() from A.
        for (const QCKGroupPtr &group : groups) {
            if (group->kind() == QCKRecord::Kind::SmartGroup)
                continue;
            for (const QCKGroupPtr &subgroup : group->subgroups())
                held.insert(subgroup.get());
        }
        for (const QCKGroupPtr &group : groups) {
            // Smart groups pass this test but get null from group2node(), which leaves them in the
            // set. That is how they reach the flat pass below.
            if (held.contains(group.get()) || !m_allGroupsSet.contains(group.get()))
                continue;
            const QFKNodePtr node = group2node(group);
            if (!node)
                continue;
            // The filter is asked for the root alone. When an enterprise root is hidden, the
            // groups beneath it are hidden too, because group2node() has already taken them out of
            // the set and they cannot turn up among the leftovers.
            if (!(store && store->containsGroup(group)) || showEnterprise)
                m_ABArray.append(node);
            m_allGroupsSet.remove(group.get());
        }
        // What remains are the smart groups and groups caught in a ring. If A holds B and B holds
        // A, both are held and neither is a root; the flat pass still gives each of them a row.
        QList<QCKGroupPtr> leftovers;
        for (const QCKGroupPtr &group : groups) {
            if (m_allGroupsSet.contains(group.get()))
                leftovers.append(group);
        }
        placeFlat(leftovers, false);
    } else if (mode == 1) {
        placeFlat(groups, true);
    }

    // "All contacts" is taken out for the sort and put back in front, so it stays first whatever
    // its name is in the user's language.
    m_ABArray.removeOne(m_ABNode);
    sortByName(m_ABArray);
    m_ABArray.prepend(m_ABNode);
    if (mode == 1) {
        sortByName(m_enterpriseGroups);
        if (!m_enterpriseGroups.isEmpty())
            m_enterpriseGroups.prepend(QABSmartGroup::separator());
        m_ABArray.append(m_enterpriseGroups);
    }
    if (hadImport)
        m_ABArray.insert(1, m_importNode);
    bool hasChildren = false;
    for (const QFKNodePtr &node : std::as_const(m_ABArray)) {
        hasChildren = hasChildren || node->numberOfChildren() > 0;
        node->recursiveSortChildrenWithSelector(QFKNodeGroupSorting::compareGroupByName);
    }
    if (containsFilter(CategoryFilter) || containsFilter(SmartFilter)) {
        // The import node, if present, sits at index 1, so the categories and smart groups start
        // at 2, otherwise at 1. Adding i keeps their own order: the first goes to 2, the next to
        // 3.
        const qsizetype at = hadImport ? 2 : 1;
        for (qsizetype i = 0; i < m_smartGroupsArray.size(); ++i)
            m_ABArray.insert(at + i, m_smartGroupsArray.at(i));
    }
    // The delegate must have the new roots before the outline reloads from it. The old nodes are
    // released only when the method returns, after that reload.
    m_groupOvDelegate->setGroupArray(m_ABArray);
    if (m_groupOutlineView) {
        // Without a single nested group the indentation is dropped, so that a flat list starts at
        // the edge.
        m_groupOutlineView->setIndentationPerLevel(hasChildren ? 16 : 0);
        m_groupOutlineView->reloadData();
    }
}

QFKNodePtr QABAddressBookGroupController::findNodeForUid(const QString &uid) const
{
    // A null UID is the answer selectedGroupUID() gives for "All contacts". The other roots are
    // searched with their branches, in list order; an unknown UID gives null.
    if (uid.isNull())
        return m_ABNode;
    for (const QFKNodePtr &root : m_ABArray) {
        if (QFKNodePtr found = QFKNodeGroupSorting::nodeForUid(root, uid))
            return found;
    }
    return nullptr;
}

// Does nothing without an outline or a node. The outline scrolls only if the node has a row; a
// node that is not on show gives a row below 0.
void QABAddressBookGroupController::selectNodeRow(const QFKNodePtr &node)
{
    if (!m_groupOutlineView || !node)
        return;
    const int row = m_groupOutlineView->rowForItem(node.get());
    m_groupOutlineView->selectRow(row);
    if (row >= 0)
        m_groupOutlineView->scrollTo(m_groupOvDelegate->indexForItem(node.get()));
}

// Rebuilds the tree and puts the selection back on the node with the same UID. The old node cannot
// be reused, since buildNodes() makes new objects for the groups.
void QABAddressBookGroupController::reselect()
{
    if (!m_started)
        return; // nothing is shown yet
    const QString uid = selectedGroupUID();
    buildNodes();
    QFKNodePtr node = findNodeForUid(uid);
    // A node inside a closed branch has no row to select, so the branch is opened from its root
    // first.
    if (node && m_groupOutlineView) {
        QFKNode *root = node->rootNode();
        m_groupOutlineView->expandRecursively(m_groupOvDelegate->indexForItem(root));
    }
    // The group may be deleted, or hidden by a filter or mode just changed. The selection then
    // falls back to "All contacts".
    if (!node)
        node = m_ABNode;
    setSelectedGroupNode(node);
    if (m_groupOutlineView)
        m_groupOutlineView->clearSelection(); // the same row selected anew still shows its persons
    selectNodeRow(node);
    // Normally the selection change brings up the persons. If there is no outline, or it did not
    // take the node, nothing would report it, so the contacts controller is told directly.
    if (!m_groupOutlineView || m_groupOutlineView->selectedItem() != node.get())
        QABAddressBookController::sharedInstance()->updateDisplayViewWithItem(node);
}

// Recounts a whole branch, children before their parent. Category and smart group nodes keep what
// they have, as their UID does not lead to a plain list of members. A UID without a group gives
// "0".
void QABAddressBookGroupController::updateNumberOfMembersOfNode(const QFKNodePtr &node)
{
    if (!node || dynamic_cast<const QABSmartGroup *>(node.get()))
        return;
    for (int i = 0; i < node->numberOfChildren(); ++i)
        updateNumberOfMembersOfNode(node->childAtIndex(i));
    const QString uid = node->nodeData().value(UIDKey).toString();
    const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
    node->nodeData()[NumberKey] = QString::number(group ? group->members().size() : 0);
    // The row is redrawn with the others at the next paint: finding one row of a large tree
    // walks the tree, once per node of a recount.
    if (m_groupOutlineView)
        m_groupOutlineView->viewport()->update();
}

// Turns the part of the tree on if it is off and off if it is on, then rebuilds with the selection
// kept.
void QABAddressBookGroupController::modifyGroupViewFilter(int mask)
{
    if (containsFilter(mask))
        removeFilter(mask);
    else
        addFilter(mask);
    reselect();
}

void QABAddressBookGroupController::modifyGroupViewMode(int mode)
{
    UserDefaults::standardUserDefaults()->setIntegerForKey(mode, DisplayModeKey);
    reselect();
}

// "Last Import" --------------------------------------------------------------------------------

void QABAddressBookGroupController::makeImportNode()
{
    // There is one import node at most: that of the former import leaves the list before a new one
    // is made.
    if (m_importNode)
        m_ABArray.removeOne(m_importNode);
    QVariantMap data = nodeDictionary(abText("Last Import"), QStringLiteral("0"),
                                      rowIcon("document-import", "LastImport"), abText("Last Imported Contacts"));
    data.insert(UIDKey, ImportGroupUid);
    m_importNode = std::make_shared<QFKNode>(std::move(data));
    // The place is right after "All contacts". For a list still empty before the first build, qMin
    // gives 0, as inserting at 1 would be out of range. The outline is not reloaded here;
    // addRecordToImportedGroup() does so once the counts are set.
    m_ABArray.insert(qMin(qsizetype(1), m_ABArray.size()), m_importNode);
    m_groupOvDelegate->setGroupArray(m_ABArray);
    m_groupOvDelegate->setImportedGroup(true);
}

// Copies the persons into the book and, where a plain group is selected, into that group, then
// brings the sorted list, the counts and the rows up to date. Without persons no import node is
// made.
void QABAddressBookGroupController::addRecordToImportedGroup(const QList<QCKPersonPtr> &persons)
{
    QABAddressBookController *contacts = QABAddressBookController::sharedInstance();
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    const QList<QFKNodePtr> previous = m_ABArray; // the outline's rows until its reload
    if (!persons.isEmpty())
        makeImportNode();
    const QFKNodePtr selected = m_selectedGroupNode;
    QCKGroupPtr group;
    // The group stays null for "All contacts" and for a node whose UID leads to no group; the
    // persons then go into the book only.
    if (selected && selected != m_ABNode)
        group = std::dynamic_pointer_cast<QCKGroup>(book->recordForUniqueId(selectedGroupUID()));
    if (group && group->kind() == QCKRecord::Kind::SmartGroup)
        group.reset(); // its members follow its query

    // Counted before anything is added, to tell whether the sorted list was the whole book. With
    // 100 persons in both and 3 added, the 3 are merged in. A list of 40 does not match, and all
    // 103 are sorted afresh.
    const qsizetype before = book->people().size();
    QList<QCKPersonPtr> added;
    for (const QCKPersonPtr &person : persons) {
        if (!person)
            continue;
        // The book gets its own copies, so the caller's persons stay untouched. Only copies the
        // book accepts go into the list used for the group, the import count and the merge.
        const QCKPersonPtr copy = QCKPerson::createWithQCKPerson(*person);
        if (!book->addRecord(copy))
            continue; // refused by the store: dropped
        added.append(copy);
        if (group)
            group->addMember(copy);
    }
    // Card pages are made when a card is shown, not one per imported person.
    contacts->setImportArray(added);
    // The new cards merged into the sorted list rather than the whole book sorted again. A list
    // that is not the book's is made again from the book.
    const QList<QCKPersonPtr> sorted = contacts->allSortedContacts();
    contacts->setAllSortedContacts(sorted.size() == before ? ContactSort::mergedForColumn(sorted, added, contacts->sortingProperty(),
                                                                                          contacts->sortingOrder())
                                                           : ContactSort::sortedForColumn(book->people(), contacts->sortingProperty(),
                                                                                          contacts->sortingOrder()));
    // On the saver's thread: a large import or a book another program holds never holds the
    // window; the saver tells a failure.
    contacts->saveAddressBook();

    if (selected)
        contacts->updateDisplayViewWithItem(selected);
    // The counts are written into the nodes before the outline reloads below, so the reload draws
    // the new numbers. Smart nodes and the import node are passed over here; the latter gets its
    // count from the persons added.
    if (group && selected && !dynamic_cast<const QABSmartGroup *>(selected.get()) && selected != m_importNode)
        selected->nodeData()[NumberKey] = QVariant(int(group->members().size()));
    if (m_importNode)
        m_importNode->nodeData()[NumberKey] = QString::number(added.size());
    if (m_ABNode)
        m_ABNode->nodeData()[NumberKey] = QString::number(book->people().size());
    contacts->updateContacts();
    if (m_groupOutlineView) {
        m_groupOutlineView->reloadData();
        selectNodeRow(selected);
    }
}

// Change handlers ----------------------------------------------------------------------------------

void QABAddressBookGroupController::labelChanged()
{
    rebuildCategoryMenu();
    buildNodes();
}

void QABAddressBookGroupController::labelLinkChanged(const Notification &notification)
{
    // Categories can be tied to other objects too. Only the last UID is looked at, and the tree is
    // rebuilt if it names a person; an empty list is ignored.
    const QStringList ids = notification.userInfo.value(QStringLiteral("ObjectUids")).toStringList();
    if (!ids.isEmpty() && ids.last().contains(QLatin1String("ABPerson")))
        reselect();
}

void QABAddressBookGroupController::databaseChangedExternally()
{
    // The selected group may have been deleted by the other connection: "All contacts" then.
    reselect();
}

// The pane ---------------------------------------------------------------------------------------

QWidget *QABAddressBookGroupController::groupView()
{
    if (!m_groupView)
        buildPane();
    return m_groupView;
}

void QABAddressBookGroupController::buildPane()
{
    m_groupView = new QWidget;
    m_groupView->setObjectName(QStringLiteral("groupView"));
    m_groupView->setMinimumSize(100, 100);
    auto *layout = new QVBoxLayout(m_groupView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *buttons = new QABHBox(24, m_groupView);
    // Buttons start disabled; the calls after their making set the real state. The one for the add
    // button uses m_addButtonState, which may have been set before the pane existed.
    const auto makeButton = [buttons](const char *tip, const char *theme, const char *bundled) {
        auto *button = new QToolButton(buttons);
        button->setAutoRaise(true);
        button->setFixedSize(22, 22);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(theme),
                                         QIcon(QStringLiteral(":/QuillAddressBookKit/%1.png").arg(QString::fromLatin1(bundled)))));
        button->setToolTip(abText(tip));
        button->setEnabled(false);
        buttons->addSubview(button);
        return button;
    };
    m_addGroupButton = makeButton("Add Group", "list-add", "list-add");
    m_removeGroupButton = makeButton("Remove Group", "list-remove", "list-remove");
    setAddButtonState(m_addButtonState);
    removeGroupButtonDisabled();
    // One button adds three kinds of group. The state is read at the click and not when
    // connecting, so a later change of state needs no new connection.
    connect(m_addGroupButton, &QToolButton::clicked, this, [this] {
        switch (m_addButtonState) {
        case AddButtonState::AddSmartGroup:
            addSmartGroup(m_addGroupButton);
            break;
        case AddButtonState::AddEnterpriseGroup:
            addEnterpriseGroup(m_addGroupButton);
            break;
        case AddButtonState::AddGroup:
            addGroup(m_addGroupButton);
            break;
        case AddButtonState::Disabled:
            break;
        }
    });
    connect(m_removeGroupButton, &QToolButton::clicked, this, [this] { removeGroup(m_removeGroupButton); });
    m_popGroupMenu = new QMenu(m_groupView);
    m_actionsGroupButton = new QTKPopUpButton(true, buttons);
    m_actionsGroupButton->setFixedSize(27, 20);
    m_actionsGroupButton->setToolTip(abText("Actions on Group"));
    m_actionsGroupButton->setIcon(rowIcon("emblem-system", "ActionsMetal"));
    m_actionsGroupButton->setPopUpMenu(m_popGroupMenu);
    buttons->addSubview(m_actionsGroupButton);
    buildGroupMenus();
    layout->addWidget(buttons);

    // The titled box: its title bar holds the view options button.
    auto *box = new QWidget(m_groupView);
    box->setObjectName(QStringLiteral("QABGroupView"));
    box->setMinimumSize(150, 150);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(1);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(4, 0, 2, 0);
    auto *title = new QLabel(abText("Groups"), box);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    m_filterButton = new QTKPopUpButton(true, box);
    m_filterButton->setFixedSize(16, 16);
    m_filterButton->setToolTip(abText("Group View Options"));
    m_filterButton->setIcon(rowIcon("pan-down-symbolic", "pane_header-down"));
    m_filterButton->setAccessibleName(abText("Group View Options"));
    buildViewOptionsMenu();
    titleRow->addWidget(m_filterButton);
    boxLayout->addLayout(titleRow);

    m_groupOutlineView = new QTKOutlineView(box);
    m_groupOutlineView->setObjectName(QStringLiteral("groupOutlineView"));
    m_groupOutlineView->setTableColumnIdentifier(QStringLiteral("GROUP_NAME"));
    m_groupOutlineView->setItemDelegate(new QTKImageTextCell(m_groupOutlineView));
    m_groupOutlineView->setIndentationPerLevel(16);
    m_groupOutlineView->setTreeDelegate(m_groupOvDelegate);
    m_groupOutlineView->registerForDraggedTypes({QStringLiteral("QABUIDGroup"), QStringLiteral("QABUIDPerson"),
                                                 QStringLiteral("QABPJUIDPerson"), QStringLiteral("QABRDVUIDPerson"),
                                                 QStringLiteral("text/uri-list")});
    m_groupOutlineView->setDragEnabled(true);
    m_groupOutlineView->setDragDropMode(QAbstractItemView::DragDrop);
    m_groupOutlineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_groupOutlineView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_groupOutlineView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_groupOvDelegate->setPopupMenu(m_popGroupMenu);
    connect(m_groupOutlineView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QModelIndex index = m_groupOutlineView->indexAt(at);
        // The menu key may report a place where there is no row; the current row stands in for it.
        if (!index.isValid())
            index = m_groupOutlineView->currentIndex(); // the menu key
        // The row under the pointer is selected before the menu opens, so the entries act on the
        // group that was clicked and not on the one selected earlier.
        if (index.isValid())
            m_groupOutlineView->selectRow(m_groupOutlineView->rowForItem(QTKOutlineViewTreeDelegate::itemForIndex(index)));
        if (!m_popGroupMenu->isEmpty())
            m_popGroupMenu->popup(m_groupOutlineView->viewport()->mapToGlobal(at));
    });
    connect(m_groupOutlineView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        m_groupOvDelegate->doubleClick(static_cast<const QFKNode *>(QTKOutlineViewTreeDelegate::itemForIndex(index)));
    });
    m_groupOutlineView->installEventFilter(this); // the delete keys
    boxLayout->addWidget(m_groupOutlineView, 1);
    layout->addWidget(box, 1);

    // Nodes made at the start had no outline to load into, so they are made again now that there
    // is one. "All contacts" is the same object through rebuilds, so it can still be selected
    // here. Before the start the first call returns at once and the second finds no node.
    buildNodes();
    selectNodeRow(m_selectedGroupNode);
}

bool QABAddressBookGroupController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_groupOutlineView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's delete key carries the keypad modifier, so that one is let through. With
        // Shift, Ctrl or Alt held, the event goes on to the outline as usual. A key handled here
        // is consumed.
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            m_groupOvDelegate->outlineViewDeleteItems();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void QABAddressBookGroupController::buildViewOptionsMenu()
{
    m_popGroupTopRightMenu = new QMenu(m_groupView);
    m_popGroupTopRightMenu->addAction(abText("Group View Options")); // a pull-down's title, never shown
    const struct
    {
        const char *title;
        int bit;
    } filters[] = {{"Show Categories", CategoryFilter},
                   {"Show Enterprise Groups", EnterpriseFilter},
                   {"Show Smart Groups", SmartFilter}};
    QList<QAction *> filterItems;
    // Each item keeps its bit both as data, for the check marks, and as a copy in its handler,
    // since the loop variable is gone when the handler runs.
    for (const auto &filter : filters) {
        QAction *item = m_popGroupTopRightMenu->addAction(abText(filter.title));
        item->setCheckable(true);
        item->setData(filter.bit);
        connect(item, &QAction::triggered, this, [this, bit = filter.bit] { modifyGroupViewFilter(bit); });
        filterItems.append(item);
    }
    m_popGroupTopRightMenu->addSeparator();
    const char *modes[] = {"Groups as a Tree", "Flat Groups", "No Groups"};
    QList<QAction *> modeItems;
    // The position in the list of titles is the stored mode: 0 for the tree, 1 for the flat list,
    // 2 for no groups. A reordering of the titles would change the meaning of modes already
    // stored.
    for (int mode = 0; mode < 3; ++mode) {
        QAction *item = m_popGroupTopRightMenu->addAction(abText(modes[mode]));
        item->setCheckable(true);
        item->setData(mode);
        connect(item, &QAction::triggered, this, [this, mode] { modifyGroupViewMode(mode); });
        modeItems.append(item);
    }
    // The check marks are set afresh each time the menu opens, from m_filters and the stored mode.
    // A click may have toggled an item by itself, and this also keeps the modes exclusive without
    // an action group.
    connect(m_popGroupTopRightMenu, &QMenu::aboutToShow, this, [this, filterItems, modeItems] {
        for (QAction *item : filterItems)
            item->setChecked(containsFilter(item->data().toInt()));
        const int mode = displayMode();
        for (QAction *item : modeItems)
            item->setChecked(item->data().toInt() == mode);
    });
    m_filterButton->setPopUpMenu(m_popGroupTopRightMenu);
}

// Goes back to adding plain groups, whatever the button added before; the smart and enterprise
// states have to be set through setAddButtonState().
void QABAddressBookGroupController::addGroupButtonEnabled()
{
    setAddButtonState(AddButtonState::AddGroup);
}

void QABAddressBookGroupController::addGroupButtonDisabled()
{
    setAddButtonState(AddButtonState::Disabled);
}

// The image name is kept as a property and changes together with the enabled state. Before
// buildPane() there is no button and the call is dropped; the pane starts with this button
// disabled.
void QABAddressBookGroupController::removeGroupButtonEnabled()
{
    if (m_removeGroupButton) {
        m_removeGroupButton->setEnabled(true);
        m_removeGroupButton->setProperty("imageName", QStringLiteral("RemoveMetal.tiff"));
    }
}

void QABAddressBookGroupController::removeGroupButtonDisabled()
{
    if (m_removeGroupButton) {
        m_removeGroupButton->setEnabled(false);
        m_removeGroupButton->setProperty("imageName", QStringLiteral("RemoveDisabled.tiff"));
    }
}
