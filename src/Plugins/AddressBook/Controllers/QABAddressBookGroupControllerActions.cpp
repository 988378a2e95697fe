// The group commands of the group pane: buttons and modifier keys, menus, sheets, smart and
// enterprise groups, removal, moves by drag, mail and export.
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "QuillFoundationKit/QFKNodeGroupSorting.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/AddressBookGroup.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "Plugins/AddressBook/Controllers/QABSmartTigerGroup.h"
#include "Plugins/AddressBook/Views/QABGroupOvDelegate.h"
#include "Platform/StringTables.h"
#include "Plugins/AddressBook/Controllers/ContactModeServices.h"
#include "Plugins/AddressBook/Controllers/GroupNodeKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {


// Lets the sharing service republish its nodes after groups were added, renamed or removed. The
// service is looked up by class name at each call, and when the registry has none the call does
// nothing.
void tellSharing()
{
    if (auto *server = ClassRegistry::find<SharedNodesServer>(ClassName::QABRDVServer))
        server->updateSharedNodes();
}

// The desktop theme's icon wins. The bundled PNG is only the fallback that QIcon::fromTheme
// returns when the current theme has no icon of that name.
QIcon buttonIcon(const char *theme, const char *bundled)
{
    return QIcon::fromTheme(QString::fromLatin1(theme),
                            QIcon(QStringLiteral(":/AddressBook/%1.png").arg(QString::fromLatin1(bundled))));
}

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

int shownDisplayMode()
{
    return int(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("QABGroupViewDisplayMode")));
}

} // namespace

// Helpers ------------------------------------------------------------------------------------------

QWidget *QABAddressBookGroupController::sheetWindow() const
{
    // Sheets and alerts attach to the window that holds the group outline. Before the outline
    // exists this is null, so callers hand a null parent on to Sheet::begin, Alert::begin or the
    // smart group editor.
    return m_groupOutlineView ? m_groupOutlineView->window() : nullptr;
}

void QABAddressBookGroupController::beep()
{
    ++m_beepCount;
    QApplication::beep();
}

// Maps a tree node to its group record through the UID kept in the node data. Null means no node,
// one of the two built-in nodes, a node without UID, a UID the book no longer knows, or a record
// that is no group. Callers must handle null, and many read it as "top level".
QCKGroupPtr QABAddressBookGroupController::groupForNode(const QFKNodePtr &node) const
{
    if (!node || node == m_ABNode || node == m_importNode)
        return nullptr;
    const QString uid = node->nodeData().value(UIDKey).toString();
    return uid.isEmpty() ? nullptr
                         : std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
}

// Enterprise membership is not marked on the node: the store is asked whether it holds the node's
// UID. A null node, a node without UID or an absent store all give false.
bool QABAddressBookGroupController::isEnterpriseNode(const QFKNodePtr &node) const
{
    EnterpriseGroups *store = enterpriseStore();
    const QString uid = node ? node->nodeData().value(UIDKey).toString() : QString();
    return store && !uid.isEmpty() && store->containsGroupUID(uid);
}

// An empty key means "no category" and removes the link of the given record. Any other key links
// it to that category. Both the category menu and the name panels rely on this convention.
void QABAddressBookGroupController::applyCategory(const QString &id, const QString &key)
{
    CategoryService *service = categories();
    if (!service || id.isEmpty())
        return;
    if (key.isEmpty())
        service->removeLink(id);
    else
        service->addLinkForKey(key, id);
}

// The add button and the modifier keys ---------------------------------------------------------------

void QABAddressBookGroupController::setAddButtonState(AddButtonState state)
{
    // The state is kept even when there is no button yet, because alternateKeyPressed,
    // addSmartGroup and addEnterpriseGroup decide by it.
    m_addButtonState = state;
    if (!m_addGroupButton)
        return;
    struct Look
    {
        const char *image, *theme, *bundled, *tip;
    };
    // The table is indexed by the numeric value of the state, so its rows must stay in the order
    // of the AddButtonState values. A new state needs a row at the matching place.
    static const Look looks[] = {{"AddDisabled", "list-add", "Group16", nullptr},
                                 {"AddMetal", "list-add", "Group16", "Add Group"},
                                 {"SmartMetal", "folder-saved-search", "SmartGroup16", "Add Smart Group"},
                                 {"EnterpriseMetal", "x-office-address-book", "EnterGroup16", "Add Enterprise Group"}};
    const Look &look = looks[int(state)];
    m_addGroupButton->setProperty("imageName", QString::fromLatin1(look.image));
    m_addGroupButton->setIcon(buttonIcon(look.theme, look.bundled));
    // The disabled look has no tip of its own, so the button keeps the tip of the state it was in
    // before.
    if (look.tip)
        m_addGroupButton->setToolTip(abText(look.tip));
    m_addGroupButton->setEnabled(state != AddButtonState::Disabled);
}

void QABAddressBookGroupController::alternateKeyPressed(Qt::KeyboardModifiers flags)
{
    // Modifier keys must not bring a disabled button back to life, since each of the states set
    // below enables it.
    if (m_addButtonState == AddButtonState::Disabled)
        return;
    // The highlights are emptied on every key change and filled again only for Alt alone, so
    // releasing Alt or adding Shift clears them at the repaint below.
    m_highlightedContactGroups.clear();
    // Alt with Shift has to be tested before Alt alone, because the second test is also true for
    // the combination and would hide the enterprise state.
    if ((flags & Qt::AltModifier) && (flags & Qt::ShiftModifier)) {
        setAddButtonState(AddButtonState::AddEnterpriseGroup);
    } else if (flags & Qt::AltModifier) {
        setAddButtonState(AddButtonState::AddSmartGroup);
        // With Alt held, every group that contains one of the selected contacts is collected by
        // UID. The set takes care of contacts that share a group.
        for (const QCKPersonPtr &person : contacts()->selectedObjects()) {
            for (const QString &uid : person->parentGroupUids())
                m_highlightedContactGroups.insert(uid);
        }
    } else {
        setAddButtonState(AddButtonState::AddGroup);
    }
    if (m_groupView)
        m_groupView->update();
    if (m_groupOutlineView)
        m_groupOutlineView->viewport()->update();
}

// Menus ----------------------------------------------------------------------------------------------

void QABAddressBookGroupController::buildGroupMenus()
{
    const auto add = [this](QMenu *menu, const char *title, const char *action) {
        QFKMenuItem *item =
            QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(abText(title), action, this, QString(), menu);
        menu->addAction(item);
        return item;
    };
    // The order of these items is fixed: menuNeedsUpdate rewrites titles by position. Separators
    // count too, so the two of them sit at 4 and 10, and Edit, Delete and Export at 7, 9 and 11.
    // An item inserted further up shifts those positions and must be matched there.
    add(m_popGroupMenu, "New Group", "addGroup");
    add(m_popGroupMenu, "New Group From Selection", "addGroupWithSelection");
    add(m_popGroupMenu, "New Smart Group...", "addSmartGroup");
    add(m_popGroupMenu, "New Enterprise Group...", "addEnterpriseGroup");
    m_popGroupMenu->addSeparator();
    m_categoryMenu = new QMenu(abText("Category"), m_popGroupMenu);
    // The submenu's title item carries the same action name as the entries inside it, so one rule
    // in validateMenuItem greys out the title and its entries alike for nodes that can't have a
    // category.
    QFKMenuItem *category = add(m_popGroupMenu, "Category", "markGroupWithLabelActivated");
    category->setMenu(m_categoryMenu);
    m_sendMailToGroupMenu = new QMenu(abText("Send Mail"), m_popGroupMenu);
    QFKMenuItem *mail = add(m_popGroupMenu, "Send Mail", "sendMailToGroup");
    mail->setMenu(m_sendMailToGroupMenu);
    add(m_popGroupMenu, "Edit Group...", "editGroup");                   // 7
    add(m_popGroupMenu, "Edit Group Contacts...", "editGroupContacts");  // 8
    add(m_popGroupMenu, "Delete Group", "removeGroup");                  // 9
    m_popGroupMenu->addSeparator();                                      // 10
    add(m_popGroupMenu, "Export Group...", "exportGroup");               // 11
    add(m_sendMailToGroupMenu, "New Message", "sendMailTo");
    m_sendMailToGroupMenu->addSeparator();

    // Only QFKMenuItem entries are validated. Separators and plain actions, such as the one for
    // editing categories, fail the cast and keep their enabled state. Submenus are not entered,
    // which is why each of the three menus connects its own aboutToShow.
    const auto validate = [this](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (auto *item = qobject_cast<QFKMenuItem *>(action))
                item->setEnabled(validateMenuItem(item));
        }
    };
    connect(m_popGroupMenu, &QMenu::aboutToShow, this, [this, validate] {
        menuNeedsUpdate(m_popGroupMenu);
        validate(m_popGroupMenu);
    });
    connect(m_categoryMenu, &QMenu::aboutToShow, this, [this, validate] { validate(m_categoryMenu); });
    // The order matters: the template service first gets the chance to change the menu, then the
    // items are pointed at this controller, and only then are they validated. Validating earlier
    // would miss items the service has just added.
    connect(m_sendMailToGroupMenu, &QMenu::aboutToShow, this, [this, validate] {
        if (auto *templates = ClassRegistry::find<MailTemplateService>(ClassName::QABAddressBookMailTemplates))
            templates->menuNeedsUpdate(m_sendMailToGroupMenu);
        for (QAction *action : m_sendMailToGroupMenu->actions()) {
            if (auto *item = qobject_cast<QFKMenuItem *>(action))
                item->setTarget(this); // the templates' items come to the group's mail
        }
        validate(m_sendMailToGroupMenu);
    });
    rebuildCategoryMenu();
}

void QABAddressBookGroupController::rebuildCategoryMenu()
{
    // Does nothing until buildGroupMenus has created the menu, so it may be called at any time
    // when the categories change.
    if (!m_categoryMenu)
        return;
    m_categoryMenu->clear();
    const auto item = [this](const QString &title, const QIcon &icon, const QVariant &key) {
        QFKMenuItem *entry = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
            title, "markGroupWithLabelActivated", this, QString(), m_categoryMenu);
        entry->setIcon(icon);
        entry->setData(key);
        entry->setCheckable(true);
        m_categoryMenu->addAction(entry);
    };
    // This entry gets an invalid QVariant as its data. validateMenuItem recognises it by that, and
    // markGroupWithLabelActivated turns it into an empty key, which removes the link.
    item(abText("No Category"), QIcon(QStringLiteral(":/AddressBook/None.png")), QVariant());
    CategoryService *service = categories();
    if (service) {
        for (const QString &key : service->getGroupKeys())
            item(service->nameForKey(key), QIcon(QPixmap::fromImage(service->imageForKey(key))), key);
    }
    m_categoryMenu->addSeparator();
    // A plain QAction rather than a QFKMenuItem, so the validation pass skips it and it stays
    // usable even when no group is selected.
    QAction *edit = m_categoryMenu->addAction(Strings::localized("TasksStrings", QStringLiteral("Edit Categories...")));
    connect(edit, &QAction::triggered, this, [] {
        if (CategoryService *s = categories())
            s->createNewCategory(nullptr);
    });
}

void QABAddressBookGroupController::menuNeedsUpdate(QMenu *menu)
{
    if (menu != m_popGroupMenu)
        return;
    const QList<QAction *> items = menu->actions();
    // The positions used below exist only in the complete menu of twelve entries. A shorter menu
    // is left alone rather than read past its end.
    if (items.size() < 12)
        return;
    const QFKNodePtr node = m_selectedGroupNode;
    // Each call starts from the plain titles, so the wording goes back when an ordinary group is
    // selected after a smart or enterprise one. Smart groups keep the plain export title.
    const char *titles[3] = {"Edit Group...", "Delete Group", "Export Group"};
    if (dynamic_cast<const QABSmartTigerGroup *>(node.get())) {
        titles[0] = "Edit Smart Group...";
        titles[1] = "Delete Smart Group";
    } else if (isEnterpriseNode(node)) {
        titles[0] = "Edit Enterprise Group...";
        titles[1] = "Delete Enterprise Group";
        titles[2] = "Export Enterprise Group";
    }
    items.at(7)->setText(abText(titles[0]));
    items.at(9)->setText(abText(titles[1]));
    items.at(11)->setText(abText(titles[2]));
}

// Returns whether the item is enabled for the selected node and sets its check mark on the way.
// The kind of node is decided first, and the first matching branch wins. An action that no branch
// refuses falls through to the view settings at the end, and unknown actions are enabled.
bool QABAddressBookGroupController::validateMenuItem(QFKMenuItem *item)
{
    if (!item)
        return false;
    const QByteArray action = item->action();
    const QFKNodePtr node = m_selectedGroupNode;
    const auto isOneOf = [&action](std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(), [&action](const char *name) { return action == name; });
    };
    // The mark is cleared before any early return, so an entry that gets disabled for the new node
    // doesn't keep the check mark of the group selected before.
    if (action == "markGroupWithLabelActivated")
        item->setChecked(false);
    if (!node) {
        if (isOneOf({"sendMailToGroup", "markGroupWithLabelActivated", "editGroup", "editGroupContacts",
                     "editGroupMenuItemActivated", "removeGroup", "deleteGroupMenuItemActivated", "exportGroup",
                     "exportGroupMenuItemActivated"}))
            return false;
    } else if (node == m_ABNode) {
        // The node for the whole address book can't be renamed, removed or given a category, but
        // mail and export stay enabled: personsOfSelectedNode answers with everybody for it.
        if (isOneOf({"markGroupWithLabelActivated", "editGroup", "editGroupMenuItemActivated",
                     "deleteGroupMenuItemActivated", "removeGroup"}))
            return false;
    } else if (node == m_importNode || dynamic_cast<const QABSmartGroup *>(node.get())) {
        if (isOneOf({"newCardMenuItemActivated", "markGroupWithLabelActivated", "editGroupContacts", "addGroup",
                     "addGroupWithSelection", "addEnterpriseGroup", "newEnterpriseGroupMenuItemActivated",
                     "newGroupMenuItemActivated"}))
            return false;
        if (isOneOf({"removeGroup", "deleteGroupMenuItemActivated"})) {
            // The import node is no QABSmartGroup, so the cast gives null and removal is allowed.
            // A smart group decides for itself, by the same isRemovable test that removeGroup
            // makes.
            const auto *smart = dynamic_cast<const QABSmartGroup *>(node.get());
            return !smart || smart->isRemovable();
        }
        if (isOneOf({"editGroup", "editGroupMenuItemActivated"}))
            return dynamic_cast<const QABSmartTigerGroup *>(node.get()) != nullptr;
    } else if (action == "markGroupWithLabelActivated") {
        CategoryService *service = categories();
        const QString key = service ? service->linkForKey(node->nodeData().value(UIDKey).toString()) : QString();
        // An entry with data is checked when its key equals the group's linked key, and the entry
        // without data when there is no link. With the link "work", the "work" entry is checked
        // and "No Category" is not; with no link it is the other way round.
        item->setChecked(item->data().isValid() ? item->data().toString() == key : key.isEmpty());
        return true;
    }
    if (action == "modifyGroupViewFilter") {
        item->setChecked(containsFilter(item->data().toInt()));
        return true;
    }
    if (action == "modifyGroupViewMode") {
        // The current mode is read from the user defaults for each item, so the check marks follow
        // a change of the setting without further bookkeeping.
        item->setChecked(item->data().toInt() == shownDisplayMode());
        return true;
    }
    return true;
}

// The new-group and rename sheets -------------------------------------------------------------------------

QABGroupNamePanel *QABAddressBookGroupController::groupPanel()
{
    // The panel is built on first use and then kept, so the buttons are connected exactly once.
    // Connecting them at each showing would run the OK handler several times for one click.
    if (!m_groupPanel) {
        m_groupPanel = new QABGroupNamePanel(QStringLiteral("groupPanel"), abText("New Group"));
        connect(m_groupPanel->okButton, &QPushButton::clicked, this, [this] { groupPanelOKActivated(); });
        connect(m_groupPanel->cancelButton, &QPushButton::clicked, this, [this] { groupPanelCancelActivated(); });
    }
    return m_groupPanel;
}

QABGroupNamePanel *QABAddressBookGroupController::renameGroupPanel()
{
    if (!m_renameGroupPanel) {
        m_renameGroupPanel = new QABGroupNamePanel(QStringLiteral("renameGroupPanel"), abText("Rename Group"));
        connect(m_renameGroupPanel->okButton, &QPushButton::clicked, this, [this] { renameGroupPanelOKActivated(); });
        connect(m_renameGroupPanel->cancelButton, &QPushButton::clicked, this,
                [this] { renameGroupPanelCancelActivated(); });
    }
    return m_renameGroupPanel;
}

void QABAddressBookGroupController::addGroup(QObject *)
{
    showGroupPanelAsSheet();
}

void QABAddressBookGroupController::addGroupWithSelection(QObject *)
{
    showGroupPanelAsSheet();
}

// Prepares the panel for a fresh entry; the sheet is reused, so text from the last use has to go.
// The title names the selected group as the future parent, or the address book when the node maps
// to no group.
void QABAddressBookGroupController::setupGroupPanel()
{
    QABGroupNamePanel *panel = groupPanel();
    panel->nameTextField->clear();
    const QCKGroupPtr group = groupForNode(m_selectedGroupNode);
    if (!group || m_selectedGroupNode == m_ABNode)
        panel->titleField->setText(abText("The new group will be included into Address Book.\nPlease, give a name to the new group."));
    else
        panel->titleField->setText(Strings::format(abText("The new group will be included into \"%@\" group.\nPlease give a name to the new group."),
                                                   group->valueForProperty(kABGroupNameProperty).toString()));
    panel->fillCategories();
    // The name field has just been emptied, so OK starts out disabled. groupPanelOKActivated tests
    // for an empty name again and then leaves the sheet open.
    panel->okButton->setEnabled(false);
}

void QABAddressBookGroupController::showGroupPanelAsSheet()
{
    // This must come first: it creates the panel through groupPanel(), and the lines below use the
    // member pointer directly.
    setupGroupPanel();
    m_groupPanel->nameTextField->setFocus();
    Sheet::begin(m_groupPanel, sheetWindow());
}

void QABAddressBookGroupController::groupPanelOKActivated()
{
    QABGroupNamePanel *panel = groupPanel();
    const QString name = panel->nameTextField->text();
    if (name.isEmpty())
        return;
    // The name and the category are both read from the panel before the sheet ends; the group
    // itself is created only afterwards, so cancelling leaves no record behind.
    const QString category = panel->chosenCategory();
    Sheet::end(panel, 1);
    const QCKGroupPtr group = QCKGroup::create();
    group->setValueForProperty(name, kABGroupNameProperty);
    addGroupToAddressBook(group, category);
}

void QABAddressBookGroupController::groupPanelCancelActivated()
{
    Sheet::end(groupPanel(), 0);
}

void QABAddressBookGroupController::setupRenameGroupPanel()
{
    QABGroupNamePanel *panel = renameGroupPanel();
    const QCKGroupPtr group = groupForNode(m_selectedGroupNode);
    const QString name = group ? group->valueForProperty(kABGroupNameProperty).toString() : QString();
    panel->titleField->setText(Strings::format(abText("Rename the Group \"%@\""), name));
    panel->nameTextField->setText(name);
    panel->fillCategories();
    CategoryService *service = categories();
    const QString key = service && group ? service->linkForKey(group->uniqueId()) : QString();
    // Row 0 serves groups without a category. findData gives -1 for a key that is not in the
    // popup, for instance when its category is gone, and the clamp below turns that into row 0
    // instead of an empty selection.
    const int index = key.isEmpty() ? 0 : panel->labelPopupButton->findData(key);
    panel->labelPopupButton->setCurrentIndex(std::max(0, index));
    panel->okButton->setEnabled(!name.isEmpty());
}

void QABAddressBookGroupController::showRenameGroupPanelAsSheet()
{
    setupRenameGroupPanel();
    m_renameGroupPanel->nameTextField->setFocus();
    m_renameGroupPanel->nameTextField->selectAll();
    Sheet::begin(m_renameGroupPanel, sheetWindow());
}

// Takes the new name and category into the record. An empty name keeps the sheet open. When the
// selected node has no group record, nothing is stored and the sheet just closes.
void QABAddressBookGroupController::renameGroupPanelOKActivated()
{
    QABGroupNamePanel *panel = renameGroupPanel();
    const QString name = panel->nameTextField->text();
    const QCKGroupPtr group = groupForNode(m_selectedGroupNode);
    if (name.isEmpty())
        return;
    if (group) {
        const QString old = group->valueForProperty(kABGroupNameProperty).toString();
        // An unchanged name is not written again, which spares the save and the message to the
        // sharing service.
        if (old.isEmpty() || old != name) {
            group->setValueForProperty(name, kABGroupNameProperty);
            // The node carries its own copy of the name. It is updated by hand because the tree is
            // only reloaded below, not rebuilt from the records.
            m_selectedGroupNode->nodeData()[NameKey] = name;
            tellSharing();
            contacts()->saveAddressBook();
        }
        // Outside the name test on purpose of the flow: the user may change only the category and
        // leave the name as it was.
        applyCategory(group->uniqueId(), panel->chosenCategory());
    }
    if (m_groupOutlineView)
        m_groupOutlineView->reloadData();
    selectNodeRow(m_selectedGroupNode);
    Sheet::end(panel, 1);
}

void QABAddressBookGroupController::renameGroupPanelCancelActivated()
{
    Sheet::end(renameGroupPanel(), 0);
}

// Puts a finished group into the book, links it to its parent and category, then rebuilds the tree
// and selects the new group. The caller must have set the name already. If the book refuses the
// record, nothing else is changed.
void QABAddressBookGroupController::addGroupToAddressBook(const QCKGroupPtr &group, const QString &category)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    if (!group || !book->addRecord(group))
        return;
    for (const QCKPersonPtr &person : contacts()->selectedObjects())
        group->addMember(person);
    // The new group goes below the selected one only if that is an ordinary group. The address
    // book and import nodes map to no group, and smart groups are ruled out by record kind and by
    // node class, so in those cases it stays at the top level. This reads the selected node and so
    // must run before the rebuild.
    if (const QCKGroupPtr parent = groupForNode(m_selectedGroupNode);
        parent && parent->kind() != QCKRecord::Kind::SmartGroup && !dynamic_cast<const QABSmartGroup *>(m_selectedGroupNode.get()))
        parent->addSubgroup(group);
    buildNodes();
    // The node can be looked up only after buildNodes, which makes the tree reflect the record
    // just added.
    QFKNodePtr node = findNodeForUid(group->uniqueId());
    tellSharing();
    applyCategory(group->uniqueId(), category);
    // Expanding from the root of the new node's branch opens every level above it. A group added
    // to "Sales" inside "Work" opens "Work" and all below it, so the new row can be selected.
    if (node && m_groupOutlineView)
        m_groupOutlineView->expandRecursively(m_groupOvDelegate->indexForItem(node->rootNode()));
    // The rebuilt tree may hold no node for the group; the selection then falls back to the whole
    // address book.
    if (!node)
        node = m_ABNode;
    contacts()->saveAddressBook();
    setSelectedGroupNode(node);
    if (m_groupOutlineView)
        m_groupOutlineView->clearSelection();
    selectNodeRow(node);
    contacts()->updateDisplayViewWithItem(node);
}

void QABAddressBookGroupController::markGroupWithLabelActivated(QObject *sender)
{
    const auto *item = qobject_cast<QAction *>(sender);
    const QCKGroupPtr group = groupForNode(m_selectedGroupNode);
    if (!item || !group)
        return;
    // The "No Category" entry has no valid data, so toString() is empty here and applyCategory
    // removes the link.
    applyCategory(group->uniqueId(), item->data().toString());
    if (m_groupOutlineView)
        m_groupOutlineView->reloadData();
    selectNodeRow(m_selectedGroupNode);
}

void QABAddressBookGroupController::editGroupContacts(QObject *)
{
    contacts()->editGroupContacts(this);
}

// Editing -----------------------------------------------------------------------------------------

void QABAddressBookGroupController::editGroup(QObject *)
{
    const QFKNodePtr node = m_selectedGroupNode;
    if (!node || node == m_ABNode || node == m_importNode)
        return;
    if (isEnterpriseNode(node)) {
        auto *store = ClassRegistry::find<EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController);
        auto *windows = ClassRegistry::find<EnterpriseGroupWindowOpener>(ClassName::QABGroupWindowController);
        const QCKOrganizationGroupPtr company = store ? store->entGroupWithGroupUid(node->nodeData().value(UIDKey).toString())
                                                      : nullptr;
        // Both the store and the window opener come from the registry and may be absent. Without
        // them, or without a matching organization group, the command ends quietly and does not
        // fall back to the rename sheet.
        if (windows && company)
            windows->editInSeparateWindowIsEdited(company, false);
        return;
    }
    if (dynamic_cast<const QABSmartTigerGroup *>(node.get())) {
        // smartPanelClosedWithData reads this flag when the sheet closes and then changes the
        // selected record instead of creating a new one. addSmartGroup sets it back to false.
        m_isEditingSmartGroup = true;
        const auto record = std::dynamic_pointer_cast<QCKSmartGroup>(groupForNode(node));
        if (!record)
            return;
        if (m_smartList)
            m_smartList->deleteLater();
        m_smartList = new QABSmartListDatasource;
        m_smartList->setDelegate(this);
        // The existing criteria have to be loaded before the sheet is shown; addSmartGroup leaves
        // this step out and so starts with an empty editor.
        m_smartList->setEditionData(record);
        m_smartList->showModalOnWindow(sheetWindow());
        return;
    }
    if (dynamic_cast<const QABSmartGroup *>(node.get())) {
        beep();
        return;
    }
    showRenameGroupPanelAsSheet();
}

void QABAddressBookGroupController::addSmartGroup(QObject *)
{
    m_isEditingSmartGroup = false;
    // Puts the button back to its plain look after an Alt click. A disabled button is skipped,
    // since setAddButtonState would enable it.
    if (m_addButtonState != AddButtonState::Disabled)
        setAddButtonState(AddButtonState::AddGroup);
    if (m_smartList)
        m_smartList->deleteLater();
    m_smartList = new QABSmartListDatasource;
    m_smartList->setDelegate(this);
    m_smartList->showModalOnWindow(sheetWindow());
}

// Called by the criteria editor when its sheet closes. A null element means there is nothing to
// store, so only the editor is let go. Otherwise the criteria and title go into the selected smart
// group or a new one, depending on m_isEditingSmartGroup.
void QABAddressBookGroupController::smartPanelClosedWithData(const QCKSearchElementPtr &element)
{
    QPointer<QABSmartListDatasource> editor = m_smartList;
    // The member is cleared at once so that a later addSmartGroup or editGroup doesn't delete this
    // editor a second time. The local pointer stays usable: deleteLater takes effect only back in
    // the event loop, so the title can still be read below.
    m_smartList = nullptr;
    if (editor)
        editor->deleteLater(); // it is still ending its sheet
    if (!element)
        return;
    const QString title = editor ? editor->smartTitle() : QString();
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    if (m_isEditingSmartGroup) {
        if (const auto record = std::dynamic_pointer_cast<QCKSmartGroup>(groupForNode(m_selectedGroupNode))) {
            record->setSearchElement(element);
            record->setValueForProperty(title, kABGroupNameProperty);
        }
    } else {
        const QCKSmartGroupPtr group = QCKSmartGroup::create();
        group->setSearchElement(element);
        group->setValueForProperty(title, kABGroupNameProperty);
        book->addRecord(group);
    }
    contacts()->saveAddressBook();
    reselect();
}

void QABAddressBookGroupController::addEnterpriseGroup(QObject *)
{
    if (dynamic_cast<const QABSmartGroup *>(m_selectedGroupNode.get()))
        return;
    if (m_addButtonState != AddButtonState::Disabled)
        setAddButtonState(AddButtonState::AddGroup);
    if (EnterpriseGroups *store = enterpriseStore())
        store->newEnterpriseGroup();
}

// Removal -----------------------------------------------------------------------------------------------

void QABAddressBookGroupController::removeGroup(QObject *)
{
    const QFKNodePtr node = m_selectedGroupNode;
    // The cast runs before the null test, which is fine because dynamic_cast of a null pointer
    // gives null.
    const auto *smart = dynamic_cast<const QABSmartGroup *>(node.get());
    if (!node || node == m_ABNode || (smart && !smart->isRemovable())) {
        beep();
        return;
    }
    Alert alert;
    // The import node has no group record and gets its own question and handler, which takes the
    // node out of the list and leaves the book alone.
    if (node == m_importNode) {
        alert.title = abText("Are you sure you want to remove \"Last Import\" group?");
        alert.defaultButton = abText("Remove Group");
        alert.alternateButton = abText("Don't Remove Group");
        m_currentSheet = alert.begin(sheetWindow(), [this](int code) { sheetRemoveLastImportGroup(code); });
        return;
    }
    const QCKGroupPtr group = groupForNode(node);
    // A node without a group record still gets a proper question, with the name taken from the
    // node data.
    const QString name = group ? group->valueForProperty(kABGroupNameProperty).toString()
                               : node->nodeData().value(NameKey).toString();
    const bool enterprise = isEnterpriseNode(node);
    const int children = node->numberOfChildren();
    if (children > 0) {
        alert.title = Strings::format(abText(enterprise ? "Are you sure you want to delete the enterprise group \"%@\" and its %d subgroup(s)?"
                                                          : "Are you sure you want to delete the group \"%@\" and its %d subgroup(s)?"),
                                      name, children);
        alert.message = Strings::format(abText("There are subgroups inside group \"%@\".\nYou can delete the group and all its subgroups, "
                                                 "or only delete the group \"%@\". In this case, subgroups will be moved to the parent group."),
                                        name, name);
        // The button roles carry the meaning for sheetRemoveGroup: default removes the group and
        // moves its subgroups up, alternate cancels, other removes the whole branch. Without
        // subgroups, default simply deletes the group, so the same handler serves both questions.
        alert.defaultButton = abText("Keep Subgroups");
        alert.alternateButton = abText("Cancel");
        alert.otherButton = abText("Delete All");
    } else {
        alert.title = Strings::format(abText(enterprise ? "Are you sure you want to delete the enterprise group \"%@\"?"
                                                          : "Are you sure you want to delete the group \"%@\"?"),
                                      name);
        alert.defaultButton = abText("Delete Group");
        alert.alternateButton = abText("Don't Delete Group");
    }
    // The node is captured by value, so the shared pointer keeps it alive while the sheet is open
    // and the answer applies to the node the question was about.
    m_currentSheet = alert.begin(sheetWindow(), [this, node](int code) { sheetRemoveGroup(code, node); });
}

void QABAddressBookGroupController::sheetRemoveLastImportGroup(int returnCode)
{
    // The import node is tested again because it may have gone while the sheet was open.
    if (returnCode != Alert::DefaultReturn || !m_importNode)
        return;
    // Only the tree changes here. No record is removed from the book, so the imported contacts
    // stay in it.
    m_ABArray.removeOne(m_importNode);
    m_importNode.reset();
    m_groupOvDelegate->setImportedGroup(false);
    m_groupOvDelegate->setGroupArray(m_ABArray);
    if (m_groupOutlineView)
        m_groupOutlineView->reloadData();
    setSelectedGroupNode(m_ABNode);
    selectNodeRow(m_ABNode);
    contacts()->updateDisplayViewWithItem(m_ABNode);
}

void QABAddressBookGroupController::sheetRemoveGroup(int returnCode, const QFKNodePtr &node)
{
    if (returnCode == Alert::AlternateReturn || !node)
        return;
    const QString uid = node->nodeData().value(UIDKey).toString();
    // The enterprise store keeps its own entry for the group, apart from the book's record, and
    // drops it first, while the UID is at hand.
    if (EnterpriseGroups *store = enterpriseStore(); store && store->containsGroupUID(uid))
        store->removeEnterpriseGroupWithUIDGroup(uid);
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    QFKNode *parentNode = node->nodeParent();
    if (returnCode == Alert::DefaultReturn) {
        const QCKGroupPtr group = groupForNode(node);
        const QCKGroupPtr parentGroup = parentNode ? std::dynamic_pointer_cast<QCKGroup>(book->recordForUniqueId(
                                                         parentNode->nodeData().value(UIDKey).toString()))
                                                   : nullptr;
        // The children are copied out first, because the loop below takes each of them from the
        // node and would otherwise skip entries as the indexes shift. The copies also keep the
        // nodes alive between the two parents.
        QList<QFKNodePtr> children;
        for (int i = 0; i < node->numberOfChildren(); ++i)
            children.append(node->childAtIndex(i));
        for (const QFKNodePtr &child : std::as_const(children)) {
            const QCKGroupPtr childGroup = groupForNode(child);
            // Records and nodes are moved in step. With "Work" holding "Sales" holding "East",
            // deleting "Sales" alone takes "East" out of "Sales" and puts it under "Work", in the
            // book and in the tree. Without a parent node, "East" becomes a root.
            if (group && childGroup)
                group->removeSubgroup(childGroup);
            node->removeChild(child.get());
            if (parentNode) {
                if (parentGroup && childGroup)
                    parentGroup->addSubgroup(childGroup);
                parentNode->appendChild(child);
            } else {
                m_ABArray.append(child);
            }
        }
        if (group)
            book->removeRecord(group);
        if (parentNode)
            parentNode->removeChild(node.get());
        else
            m_ABArray.removeOne(node);
    } else {
        // Every group of the removed tree, so that a subgroup also kept elsewhere stays there.
        QSet<QString> removed;
        const std::function<void(const QFKNode &)> collect = [&](const QFKNode &n) {
            removed.insert(n.nodeData().value(UIDKey).toString());
            for (int i = 0; i < n.numberOfChildren(); ++i)
                collect(*n.childAtIndex(i));
        };
        // The UIDs must be gathered before anything is removed, while the branch is still whole.
        // removeGroupAndChildren needs the full set to tell a parent inside the branch from one
        // outside it.
        collect(*node);
        removeGroupAndChildren(node, removed);
        // A subgroup kept under another parent shows there again.
        QCKAddressBook *store = QCKAddressBook::sharedAddressBook();
        // A record that survived belongs to a parent outside the branch, so the tree is built anew
        // from the book. If none survived, the nodes already removed by hand are enough.
        if (std::any_of(removed.cbegin(), removed.cend(), [store](const QString &id) { return store->recordForUniqueId(id); }))
            buildNodes();
    }
    finishRemoval();
}

// Removes a branch from the bottom up, so each group has lost its own subgroups by the time its
// turn comes. A group leaves the parent it is shown under in any case, but its record is deleted
// only if no group outside the removed set still holds it.
void QABAddressBookGroupController::removeGroupAndChildren(const QFKNodePtr &node, const QSet<QString> &removed)
{
    QList<QFKNodePtr> children;
    for (int i = 0; i < node->numberOfChildren(); ++i)
        children.append(node->childAtIndex(i));
    for (const QFKNodePtr &child : std::as_const(children))
        removeGroupAndChildren(child, removed);
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    QFKNode *parentNode = node->nodeParent();
    // The selected node is the one the user asked to delete, so its record goes even if another
    // group also contains it.
    const bool top = node == m_selectedGroupNode;
    if (const QCKGroupPtr group = groupForNode(node)) {
        if (parentNode) {
            if (const auto parentGroup = std::dynamic_pointer_cast<QCKGroup>(
                    book->recordForUniqueId(parentNode->nodeData().value(UIDKey).toString())))
                parentGroup->removeSubgroup(group);
        }
        // Read after the removal from the shown parent, so that one no longer counts. If "East" is
        // in "Sales", which is being deleted, and also in "Club", which is not, the list still
        // holds "Club" and the record of "East" stays.
        const QList<QCKGroupPtr> parents = group->parentGroups();
        const bool keptElsewhere = !top && std::any_of(parents.cbegin(), parents.cend(), [&removed](const QCKGroupPtr &p) {
            return !removed.contains(p->uniqueId());
        });
        if (!keptElsewhere)
            book->removeRecord(group);
    }
    if (parentNode)
        parentNode->removeChild(node.get());
    else
        m_ABArray.removeOne(node);
}

// The common end of both ways to remove a group. It passes the new tree to the views, moves the
// selection to the whole address book, because the selected node may be gone, and saves once for
// all the record changes.
void QABAddressBookGroupController::finishRemoval()
{
    if (auto *ipod = ClassRegistry::find<GroupMirror>(ClassName::QABIpodController))
        ipod->updateGroups();
    tellSharing();
    const bool nested = std::any_of(m_ABArray.cbegin(), m_ABArray.cend(),
                                    [](const QFKNodePtr &n) { return n->numberOfChildren() > 0; });
    m_groupOvDelegate->setGroupArray(m_ABArray);
    if (m_groupOutlineView) {
        // Indentation is needed only while some root has children; a flat list is drawn without
        // it.
        m_groupOutlineView->setIndentationPerLevel(nested ? 16 : 0);
        m_groupOutlineView->reloadData();
    }
    setSelectedGroupNode(m_ABNode);
    if (m_groupOutlineView)
        m_groupOutlineView->clearSelection();
    selectNodeRow(m_ABNode);
    contacts()->updateDisplayViewWithItem(m_ABNode);
    contacts()->updateContacts();
    contacts()->saveAddressBook();
}

// Moves by drag -----------------------------------------------------------------------------------------

bool QABAddressBookGroupController::outlineViewWriteItemsToPasteboard(const QList<QFKNodePtr> &items, QMimeData *data)
{
    // Only the last of the dragged items is carried. The built-in nodes and smart groups can't be
    // moved, so for them no drag starts.
    const QFKNodePtr node = items.isEmpty() ? nullptr : items.last();
    if (!node || !data || node == m_ABNode || node == m_importNode || dynamic_cast<const QABSmartGroup *>(node.get()))
        return false;
    // The pasteboard holds just the UID, while the move needs the node itself. acceptGroupDrop
    // compares the two and refuses a drop whose UID doesn't belong to this node.
    m_draggedItemNode = node;
    data->setData(GroupDragType, node->nodeData().value(UIDKey).toString().toUtf8());
    return true;
}

// Judges a drop while the mouse is still moving and changes nothing. MoveAction stands for a place
// between rows at the root or within the present parent, CopyAction for another group, and
// IgnoreAction for no drop. acceptGroupDrop repeats the essential tests.
Qt::DropAction QABAddressBookGroupController::validateGroupDrop(const QFKNodePtr &item, int index) const
{
    const QFKNodePtr dragged = m_draggedItemNode;
    if (shownDisplayMode() == 1 || !dragged)
        return Qt::IgnoreAction;
    if (!item) // between root rows: the outline's data source judges those
        return Qt::MoveAction;
    if (item.get() == dragged->nodeParent())
        return index == -1 ? Qt::IgnoreAction : Qt::MoveAction;
    if (item->isDescendantOfNodeInArray({dragged}))
        return Qt::IgnoreAction;
    if (item == m_importNode || dynamic_cast<const QABSmartGroup *>(item.get()))
        return Qt::IgnoreAction;
    return Qt::CopyAction;
}

// Moves the dragged group under another group, or to the top level when the item is null or the
// address book node. All refusals come before the first change, so a result of false leaves the
// book and the tree as they were.
bool QABAddressBookGroupController::acceptGroupDrop(const QMimeData *info, const QFKNodePtr &item, int index)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    const QFKNodePtr dragged = m_draggedItemNode;
    const QString uid = info ? QString::fromUtf8(info->data(GroupDragType)) : QString();
    const auto group = std::dynamic_pointer_cast<QCKGroup>(book->recordForUniqueId(uid));
    if (!dragged || !group || dragged->nodeData().value(UIDKey).toString() != uid)
        return false;
    if (item && (item->isDescendantOfNodeInArray({dragged}) || item == m_importNode ||
                 dynamic_cast<const QABSmartGroup *>(item.get())))
        return false; // onto itself, below itself, or a node holding no group
    // A null target stands for the top level. The next test keeps this apart from an item that
    // should be a group but has no record, which is refused.
    const QCKGroupPtr target = item == m_ABNode ? nullptr : groupForNode(item);
    if (item && item != m_ABNode && !target)
        return false;
    QFKNode *parent = dragged->nodeParent();
    const bool sameParent = item ? item.get() == parent : !parent;
    if (sameParent) {
        int position = -1;
        if (parent) {
            for (int i = 0; i < parent->numberOfChildren(); ++i)
                if (parent->childAtIndex(i) == dragged)
                    position = i;
        } else {
            position = int(m_ABArray.indexOf(dragged));
        }
        // Insertion indexes count the gaps between rows. For a group at position 1, gap 1 lies
        // just above it and gap 2 just below, and both leave it where it is.
        if (index == position || index == position + 1 || (item && index == -1))
            return false; // the same place
    }
    // The group leaves the parent its node was under, and only that one.
    const QCKGroupPtr oldParent = parent ? std::dynamic_pointer_cast<QCKGroup>(book->recordForUniqueId(
                                               parent->nodeData().value(UIDKey).toString()))
                                         : nullptr;
    // The new link is made before the old one is cut, because this is the step that may fail.
    // Cutting first would leave the group without its parent after a refusal.
    if (target && !target->subgroups().contains(group) && !target->addSubgroup(group))
        return false; // a cycle through another parent: nothing changes
    // Within the same parent the link stays. Other parents that hold the group also keep it, as
    // only the one the node was shown under is touched.
    if (oldParent && oldParent != target)
        oldParent->removeSubgroup(group);
    // The local shared pointer keeps the node alive between leaving the old place and entering the
    // new one.
    if (parent)
        parent->removeChild(dragged.get());
    else
        m_ABArray.removeOne(dragged);
    if (target)
        item->appendChild(dragged);
    else
        m_ABArray.append(dragged);
    // The node was appended at the end of its new list; this sorts the tree by name and hands it
    // to the delegate, so it has to run before the reload. The drop index therefore doesn't fix
    // the final place.
    reorderRoots();
    if (m_groupOutlineView) {
        m_groupOutlineView->reloadData();
        if (item)
            m_groupOutlineView->expand(m_groupOvDelegate->indexForItem(item.get()));
    }
    setSelectedGroupNode(dragged);
    if (m_groupOutlineView)
        m_groupOutlineView->clearSelection();
    selectNodeRow(dragged);
    contacts()->saveAddressBook();
    return true;
}

// Rebuilds the root list in its fixed order: address book, last import if there is one, smart
// groups if a filter shows them, then the ordinary groups by name with their children sorted
// likewise.
void QABAddressBookGroupController::reorderRoots()
{
    QList<QFKNodePtr> groupsOnly;
    for (const QFKNodePtr &node : std::as_const(m_ABArray)) {
        // Smart groups are left out here because they are added again below as a block, in their
        // own order. Keeping them would list them twice.
        if (node != m_ABNode && node != m_importNode && !m_smartGroupsArray.contains(node))
            groupsOnly.append(node);
    }
    // The stable sort keeps groups with equal names in their present order, so they don't swap
    // places from one drop to the next.
    std::stable_sort(groupsOnly.begin(), groupsOnly.end(), [](const QFKNodePtr &a, const QFKNodePtr &b) {
        return QFKNodeGroupSorting::compareGroupByName(*a, *b) < 0;
    });
    bool nested = false;
    for (const QFKNodePtr &node : std::as_const(groupsOnly)) {
        nested = nested || node->numberOfChildren() > 0;
        node->recursiveSortChildrenWithSelector(QFKNodeGroupSorting::compareGroupByName);
    }
    m_ABArray = {m_ABNode};
    if (m_importNode)
        m_ABArray.append(m_importNode);
    if (containsFilter(CategoryFilter) || containsFilter(SmartFilter))
        m_ABArray.append(m_smartGroupsArray);
    m_ABArray.append(groupsOnly);
    m_groupOvDelegate->setGroupArray(m_ABArray);
    if (m_groupOutlineView)
        m_groupOutlineView->setIndentationPerLevel(nested ? 16 : 0);
}

// Mail and export ----------------------------------------------------------------------------------------

QList<QCKPersonPtr> QABAddressBookGroupController::personsOfSelectedNode() const
{
    const QFKNodePtr node = m_selectedGroupNode;
    QABAddressBookController *mode = contacts();
    if (!node || node == m_ABNode)
        return QCKAddressBook::sharedAddressBook()->people();
    if (node == m_importNode)
        return mode->importArray();
    if (const auto *smart = dynamic_cast<const QABSmartGroup *>(node.get()))
        return smart->queryWithObject(mode->allSortedContacts());
    const QCKGroupPtr group = groupForNode(node);
    return group ? group->members() : QList<QCKPersonPtr>();
}

void QABAddressBookGroupController::sendMailTo(QObject *sender)
{
    auto *item = qobject_cast<QFKMenuItem *>(sender);
    // The item that opens the submenu has the submenu's title as its text and names no message or
    // template, so it is passed over.
    if (!item || (m_sendMailToGroupMenu && item->text() == m_sendMailToGroupMenu->title()))
        return;
    contacts()->sendMailToPersons(item, personsOfSelectedNode());
}

void QABAddressBookGroupController::exportGroup(QObject *)
{
    if (!m_selectedGroupNode)
        return;
    QString name = m_selectedGroupNode->nodeData().value(NameKey).toString();
    // The suggested file name drops everything from the first " (" on, so "Family (12)" becomes
    // "Family". A name without it is used whole.
    if (const qsizetype cut = name.indexOf(QLatin1String(" (")); cut >= 0)
        name.truncate(cut);
    contacts()->runExportPanel(true, name);
}
