#pragma once

#include "Contracts/Contacts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QABGroupOvDelegate;
class QCKGroup;
class QMenu;
class QTKOutlineView;
class QTKPopUpButton;
class QToolButton;
class QWidget;
struct Notification;

// The group pane of the contacts mode: "All contacts", "Last Import" once an import made it,
// the category groups, the address-book smart groups, the address-book groups (as a tree or
// flat) and the enterprise groups, as nodes of an outline; the selected node, whose persons the
// mode shows; the view options (filter bits under "QABGroupViewFilter", display mode under
// "QABGroupViewDisplayMode"); and member counts. The group commands themselves (new, edit,
// remove group, their sheets and menus) are not part of this pane yet: they say so and change
// nothing.
class QABAddressBookGroupController : public QObject, public ContactGroupController, public EnterpriseGroupPane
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
    void addGroup(QObject *sender) override;
    void addEnterpriseGroup(QObject *sender) override;
    void addSmartGroup(QObject *sender) override;
    void editGroup(QObject *sender) override;
    void removeGroup(QObject *sender) override;
    // Adds a copy of each person to the store, makes the copies the content of a new "Last
    // Import" node (second of the roots) and the members of the selected group, saves at once and
    // shows the selected node again; the copies become the contacts mode's import list. An empty
    // list changes no node.
    void addRecordToImportedGroup(const QList<QCKPersonPtr> &persons) override;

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
    static void notAvailable(const char *operation);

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
};
