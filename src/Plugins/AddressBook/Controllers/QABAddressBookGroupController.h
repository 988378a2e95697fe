#pragma once

#include "Contracts/Contacts.h"
#include "Kits/QuillAddressBookKit/QABSmartListDatasource.h"
#include "Plugins/AddressBook/Controllers/ContactMassEdit.h"
#include "Plugins/AddressBook/Controllers/UnfinishedMassEdits.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QABEditGroupPanel;
class QABGroupNamePanel;
class QABGroupOvDelegate;
class QCKGroup;
class QMenu;
class QMimeData;
class QTKOutlineView;
class QTKPopUpButton;
class QToolButton;
class QWidget;
struct Notification;

// The group pane of the contacts mode: "All contacts", "Last Import" once an import made it,
// the category groups, the address-book smart groups, the address-book groups (as a tree or
// flat) and the enterprise groups, as nodes of an outline; the selected node, whose persons the
// mode shows; the view options (filter bits under "QABGroupViewFilter", display mode under
// "QABGroupViewDisplayMode"); member counts; and the group commands: the add and remove
// buttons with the modifier keys, the group menus, the new-group and rename sheets, smart groups,
// enterprise groups, removal, moves by drag, mail, export and the mass edit of contacts.
class QABAddressBookGroupController : public QObject, public ContactGroupController, public QABSmartListDelegate,
                                      public EnterpriseGroupPane
{
    Q_OBJECT

public:
    // Filter bits.
    enum Filter { CategoryFilter = 1, EnterpriseFilter = 2, SmartFilter = 4 };

    QABAddressBookGroupController();
    ~QABAddressBookGroupController() override;

    // Makes "All contacts" (counting the store's persons), selects it and builds the tree.
    void applicationIsStarting();

    // The pane: the button row over the titled box with the outline and the view options.
    QWidget *groupView();
    QTKOutlineView *groupOutlineView() const { return m_groupOutlineView; }
    QABGroupOvDelegate *groupOvDelegate() const { return m_groupOvDelegate; }
    const QList<QFKNodePtr> &ABArray() const { return m_ABArray; }
    QFKNodePtr ABNode() const { return m_ABNode; }
    QFKNodePtr importNode() const { return m_importNode; }
    QFKNodePtr selectedGroupNode() const { return m_selectedGroupNode; }
    void setSelectedGroupNode(const QFKNodePtr &node) { m_selectedGroupNode = node; }
    // The "UID" of the selected node; null for "All contacts" and for none.
    QString selectedGroupUID() const;
    const QSet<QString> &highlightedContactGroups() const { return m_highlightedContactGroups; }
    void setHighlightedContactGroups(const QSet<QString> &ids) { m_highlightedContactGroups = ids; }

    bool containsFilter(int mask) const { return (m_filters & mask) == mask; }
    void addFilter(int mask);
    void removeFilter(int mask);
    int filters() const { return m_filters; }

    // Rebuilds the roots from the store and reloads the outline; selection and expansion are
    // not kept (see reselect).
    void buildNodes();
    // The node of a group and its subtree; null for a smart group or a group placed already.
    QFKNodePtr group2node(const QCKGroupPtr &group);
    // "All contacts" for a null id; else the first node with that "UID", roots in order, each
    // depth first; null when none.
    QFKNodePtr findNodeForUid(const QString &uid) const;
    // Rebuilds, then selects the node of the same "UID" again (its root expanded with every
    // descendant), or "All contacts" when it is gone, and shows its persons.
    void reselect();
    // Recounts a group node and its children from the store; query nodes keep their count.
    void updateNumberOfMembersOfNode(const QFKNodePtr &node);

    // The view options: the filter bits of `mask` toggled, or the display mode set; then reselect.
    void modifyGroupViewFilter(int mask);
    void modifyGroupViewMode(int mode);

    // The pane's buttons, set by the outline's selection.
    void addGroupButtonEnabled();
    void addGroupButtonDisabled();
    void removeGroupButtonEnabled();
    void removeGroupButtonDisabled();
    QToolButton *addGroupButton() const { return m_addGroupButton; }
    QToolButton *removeGroupButton() const { return m_removeGroupButton; }
    QTKPopUpButton *filterButton() const { return m_filterButton; }
    QMenu *popGroupTopRightMenu() const { return m_popGroupTopRightMenu; }

    bool validateMenuItem(QFKMenuItem *item) override;
    Q_INVOKABLE void addGroup(QObject *sender) override;
    Q_INVOKABLE void addEnterpriseGroup(QObject *sender) override;
    Q_INVOKABLE void addSmartGroup(QObject *sender) override;
    Q_INVOKABLE void editGroup(QObject *sender) override;
    Q_INVOKABLE void removeGroup(QObject *sender) override;
    // Adds a copy of each person to the store, makes the copies the content of a new "Last
    // Import" node (second of the roots) and the members of the selected group, saves at once and
    // shows the selected node again; the copies become the contacts mode's import list. An empty
    // list changes no node.
    void addRecordToImportedGroup(const QList<QCKPersonPtr> &persons) override;

    // The group commands ---------------------------------------------------------------------
    // The add button's states; the image name of each is kept as the button's "imageName".
    enum class AddButtonState { Disabled, AddGroup, AddSmartGroup, AddEnterpriseGroup };
    AddButtonState addButtonState() const { return m_addButtonState; }
    void setAddButtonState(AddButtonState state);
    // The modifier keys (Alt is the old Option key): Alt and Shift offer a new enterprise group,
    // Alt alone a new smart group and highlights the groups of the selected contacts.
    void alternateKeyPressed(Qt::KeyboardModifiers flags);
    QMenu *popGroupMenu() const { return m_popGroupMenu; }
    QMenu *categoryMenu() const { return m_categoryMenu; }
    QMenu *sendMailToGroupMenu() const { return m_sendMailToGroupMenu; }
    // The category submenu: "No Category", the group categories, "Edit Categories...".
    void rebuildCategoryMenu();

    // The new-group and rename sheets.
    Q_INVOKABLE void addGroupWithSelection(QObject *sender);
    void setupGroupPanel();
    void showGroupPanelAsSheet();
    void groupPanelOKActivated();
    void groupPanelCancelActivated();
    void setupRenameGroupPanel();
    void showRenameGroupPanelAsSheet();
    void renameGroupPanelOKActivated();
    void renameGroupPanelCancelActivated();
    QABGroupNamePanel *groupPanel();
    QABGroupNamePanel *renameGroupPanel();
    // Adds the group to the store, the selected contacts to it, under the selected group; saves.
    void addGroupToAddressBook(const QCKGroupPtr &group, const QString &category = QString());
    // A category submenu item: the selected group takes its category (none for "No Category").
    Q_INVOKABLE void markGroupWithLabelActivated(QObject *sender);
    Q_INVOKABLE void editGroupContacts(QObject *sender);

    // Smart groups: the editor's answer, null when cancelled.
    void smartPanelClosedWithData(const QCKSearchElementPtr &element) override;
    QABSmartListDatasource *smartList() const { return m_smartList; }
    bool isEditingSmartGroup() const { return m_isEditingSmartGroup; }

    // Removal: the ends of the removal alerts, and a subtree's removal.
    void sheetRemoveGroup(int returnCode, const QFKNodePtr &node);
    void sheetRemoveLastImportGroup(int returnCode);
    void removeGroupAndChildren(const QFKNodePtr &node, const QSet<QString> &removed);
    QWidget *currentSheet() const { return m_currentSheet; }
    // Beeps so far at refused commands.
    int beepCount() const { return m_beepCount; }

    // Group moves by drag: the drag start writes the group's id under "QABUIDGroup"; the check
    // and the drop take the proposed node (null between root rows) and child index (-1: onto it).
    bool outlineViewWriteItemsToPasteboard(const QList<QFKNodePtr> &items, QMimeData *data);
    QFKNodePtr draggedItemNode() const { return m_draggedItemNode; }
    void setDraggedItemNode(const QFKNodePtr &node) { m_draggedItemNode = node; }
    Qt::DropAction validateGroupDrop(const QFKNodePtr &item, int index) const;
    bool acceptGroupDrop(const QMimeData *info, const QFKNodePtr &item, int index);

    // Mail, export and the menus.
    Q_INVOKABLE void sendMailTo(QObject *sender);
    // The persons of the selected node: "Last Import", a query node, a group, or everyone.
    QList<QCKPersonPtr> personsOfSelectedNode() const;
    Q_INVOKABLE void exportGroup(QObject *sender);
    void menuNeedsUpdate(QMenu *menu);

    // The mass edit of contacts.
    void startEditManyContacts(const QList<QCKPersonPtr> &persons);
    void editGroupPanelOKActivated();
    void editGroupPanelCancelActivated();
    QABEditGroupPanel *editGroupPanel();
    // The rows as set in the sheet.
    ContactMassEdit massEditFromPanel() const;
    // A mass edit is recorded before it changes anything and applied again by the next start
    // when a stop left it unfinished (UnfinishedMassEdits): at start, before the contacts are
    // listed, the edits a stop left are applied again and saved.
    void finishUnfinishedMassEdits();
    // Told by the address book's saver, on the main thread, after each save that succeeded.
    void addressBookSaved(quint64 notedUpTo);
    // A save failed, and the book's journal `journal` keeps every edit noted up to `notedUpTo`.
    void addressBookJournaled(quint64 notedUpTo, const QString &journal);
    // Told by the categories service each time its links file is written.
    void categoryLinksWritten();
    // A restore replaced the stores: the unfinished edits of the ones before are dropped.
    void forgetUnfinishedMassEdits();
    // What an enterprise group window asks once it has saved its company
    // (QABAddressBookGroupControllerEnterprise.cpp).
    bool addGroupFromEGroupToAddressBook(const QCKGroupPtr &group) override;
    void enterpriseGroupWasSaved(const QCKOrganizationGroupPtr &group) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPane();
    void buildViewOptionsMenu();
    void makeImportNode();
    QFKNodePtr makeGroupNode(const QCKGroup &group, bool enterprise) const;
    void selectNodeRow(const QFKNodePtr &node);
    QWidget *sheetWindow() const;
    void beep();
    QCKGroupPtr groupForNode(const QFKNodePtr &node) const;
    bool isEnterpriseNode(const QFKNodePtr &node) const;
    void applyCategory(const QString &id, const QString &key);
    void fillMassEditPopUps();
    // The entry's edit on the persons (the book's part unless it is written already) and their
    // category links.
    void applyMassEdit(const UnfinishedMassEdits::Entry &entry, const QList<QCKPersonPtr> &persons);
    void reorderRoots();
    void finishRemoval();
    void buildGroupMenus();

    // Change handlers.
    void labelChanged();
    void labelLinkChanged(const Notification &notification);
    void databaseChangedExternally();

    int m_filters = 0;
    QList<QFKNodePtr> m_ABArray;
    QSet<const QCKGroup *> m_allGroupsSet;
    QSet<QString> m_highlightedContactGroups;
    QFKNodePtr m_ABNode;
    QFKNodePtr m_importNode;
    QList<QFKNodePtr> m_smartGroupsArray;
    QList<QFKNodePtr> m_enterpriseGroups;
    QFKNodePtr m_selectedGroupNode;
    bool m_started = false;

    QABGroupOvDelegate *m_groupOvDelegate = nullptr;
    QPointer<QWidget> m_groupView;
    QTKOutlineView *m_groupOutlineView = nullptr;
    QToolButton *m_addGroupButton = nullptr;
    QToolButton *m_removeGroupButton = nullptr;
    QTKPopUpButton *m_actionsGroupButton = nullptr;
    QTKPopUpButton *m_filterButton = nullptr;
    QMenu *m_popGroupMenu = nullptr;
    QMenu *m_popGroupTopRightMenu = nullptr;
    QMenu *m_categoryMenu = nullptr;
    QMenu *m_sendMailToGroupMenu = nullptr;

    AddButtonState m_addButtonState = AddButtonState::Disabled;
    QPointer<QABGroupNamePanel> m_groupPanel;
    QPointer<QABGroupNamePanel> m_renameGroupPanel;
    QPointer<QABEditGroupPanel> m_editGroupPanel;
    UnfinishedMassEdits m_unfinishedMassEdits;
    QPointer<QABSmartListDatasource> m_smartList;
    bool m_isEditingSmartGroup = false;
    QFKNodePtr m_draggedItemNode;
    QPointer<QWidget> m_currentSheet;
    int m_beepCount = 0;
};
