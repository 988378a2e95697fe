#pragma once

#include "Contracts/Contacts.h"

#include <QList>
#include <QObject>

// The group pane of the contacts mode: its root nodes ("All contacts", "Last Import" once an
// import made it), the selected node whose persons the mode shows, and member counts. The pane's
// outline, sheets and the rest of the tree come with the group pane itself; until then the
// group commands say they are not available and change nothing.
class QABAddressBookGroupController : public QObject, public ContactGroupController
{
    Q_OBJECT

public:
    QABAddressBookGroupController();

    // Makes "All contacts" (counting the store's persons), the roots, and selects it.
    void applicationIsStarting();

    // The pane's view; none until the group pane is built.
    QWidget *groupView() const { return nullptr; }
    const QList<QFKNodePtr> &ABArray() const { return m_ABArray; }
    QFKNodePtr ABNode() const { return m_ABNode; }
    QFKNodePtr importNode() const { return m_importNode; }
    // Makes the "Last Import" node, second of the roots, counting `count` persons.
    void makeImportNode(int count);
    QFKNodePtr selectedGroupNode() const { return m_selectedGroupNode; }
    void setSelectedGroupNode(const QFKNodePtr &node) { m_selectedGroupNode = node; }
    // The "UID" of the selected node; null for "All contacts" and for none.
    QString selectedGroupUID() const;
    // Recounts a group node and its children from the store; query nodes keep their count.
    void updateNumberOfMembersOfNode(const QFKNodePtr &node);

    bool validateMenuItem(QFKMenuItem *item) override;
    void addGroup(QObject *sender) override;
    void addEnterpriseGroup(QObject *sender) override;
    void addSmartGroup(QObject *sender) override;
    void editGroup(QObject *sender) override;
    void removeGroup(QObject *sender) override;
    void addRecordToImportedGroup(const QList<QCKPersonPtr> &persons) override;

private:
    static void notAvailable(const char *operation);

    QList<QFKNodePtr> m_ABArray;
    QFKNodePtr m_ABNode;
    QFKNodePtr m_importNode;
    QFKNodePtr m_selectedGroupNode;
};
