/*
 * Gives empty bodies to the contacts and group contracts, so a fake needs just the overrides its
 * test is about. Commands return without effect and queries answer null, an empty list or an empty
 * string, while menu validation and searchability answer true. Both classes put QObject before the
 * contract, the order moc needs when a derived fake adds Q_OBJECT.
 */
#pragma once

#include "Contracts/Contacts.h"

#include <QObject>

// A contacts mode that does nothing and answers empty: tests derive from it and override only
// the operations they watch, so the contract can grow without touching every fake.
class QuietContactMode : public QObject, public ContactModeController
{
public:
    void suicideReload() override {}
    // True whatever the item, so nothing is greyed out on this answer; a test of disabled items
    // overrides it.
    bool validateMenuItem(QFKMenuItem *) override { return true; }
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return true; }
    void searchActivated(QObject *) override {}
    QString lastResearch() override { return {}; }
    QFKNodePtr pluginNode() override { return nullptr; }
    QWidget *displayView() override { return nullptr; }
    QWidget *groupView() override { return nullptr; }
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *, const QMimeData *,
                                                                         const QFKNodePtr &, int) override
    {
        // Refuses the drop, in step with the false that outlineViewAcceptDropItemChildIndex
        // answers below.
        return Qt::IgnoreAction;
    }
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, const QFKNodePtr &, int) override
    {
        return false;
    }
    // Null, not a quiet pane: a test whose code goes through the group pane returns one of its
    // own, for example a QuietContactGroups.
    ContactGroupController *groupController() override { return nullptr; }
    ContactWebViewController *webViewController() override { return nullptr; }
    QList<QCKPersonPtr> selectedObjects() override { return {}; }
    void importContactsWithFilenames(const QStringList &) override {}
    void import(QObject *) override {}
    void addContact(QObject *) override {}
    void editManyContact(QObject *) override {}
    void selectMyCard() override {}
    void startTabViews() override {}
    void setColorForContactTableView(const QColor &) override {}
    void setRowSizeForContactTableView(const QString &) override {}
    void setDoubleAction(DoubleAction) override {}
    void reloadContactTableViewKeepingSelection(bool) override {}
    void addEnterpriseGroupRoleColumn() override {}
    void removeEnterpriseGroupRoleColumn() override {}
    void updateEnterpriseRoleMenuForGroup(const std::shared_ptr<QCKOrganizationGroup> &) override {}
    void sendMailTo(QFKMenuItem *) override {}
};

// A group pane that does nothing: tests override what they watch.
class QuietContactGroups : public QObject, public ContactGroupController
{
public:
    // Separate from the mode's validateMenuItem: overriding one leaves the other answering true.
    bool validateMenuItem(QFKMenuItem *) override { return true; }
    void addGroup(QObject *) override {}
    void addEnterpriseGroup(QObject *) override {}
    void addSmartGroup(QObject *) override {}
    void editGroup(QObject *) override {}
    void removeGroup(QObject *) override {}
    void addRecordToImportedGroup(const QList<QCKPersonPtr> &) override {}
};
