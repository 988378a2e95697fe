#pragma once

#include "Contracts/PrintTray.h"
#include "Plugins/PrintTray/PrintTrayQueue.h"
#include "Plugins/PrintTray/PrintTraySidebar.h"

#include <QObject>
#include <QPointer>

class PrintTrayMainView;
class QABPDGroupController;
class PrintTrayTable;
class QCKPerson;
template <class Element>
class PrintTrayElementModel;

// The contact print tray: a queue of the address book's persons to print later, shown as a node
// of the contact source list. Contacts come in by the contacts mode's send-to-tray action and by
// drops on the node, and leave when they are deleted or the tray is cleared. With
// "CleanPrintTray" on, the tray is restored from "PrintTray.plist" at start and saved at quit.
class QABPDController : public QObject, public ContactPrintTray, public PrintTraySidebarOwner
{
    Q_OBJECT

public:
    static QABPDController *sharedInstance();

    // QABPluginProtocol
    QString searchTextFieldPlaceHolderString() override;
    bool isSearchable() override { return false; }
    // The search of the field (the sender): counts the queue into the label and reloads in
    // sort order, keeping the selection. The tray never filters its queue.
    void searchActivated(QObject *sender) override;
    QString lastResearch() override { return QString(); }
    QFKNodePtr pluginNode() override { return m_pluginNode; }
    QWidget *displayView() override;
    QWidget *groupView() override;
    bool validateMenuItem(QFKMenuItem *item) override;
    void applicationIsStarting() override;
    void applicationIsTerminating() override;

    // SourceDropTarget: drops of "QABUIDPerson" on the tray's node.
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                                         const QFKNodePtr &item, int index) override;
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info, const QFKNodePtr &item,
                                             int index) override;

    // ContactPrintTray
    void addContacts(const QList<QCKPersonPtr> &persons) override;
    void removeContacts(const QList<QCKPersonPtr> &persons) override;

    // PrintTraySidebarOwner
    // Empties the tray (the sidebar's Clear button).
    void clearPrintButtonActivated(QObject *sender) override;
    void updateDisplayViewWithItem(const QFKNodePtr &node) override;
    void printAllButtonActivated(QObject *sender) override;

    // Prints the selection (the print button, a double click on a row, Return).
    void print(QObject *sender);
    // Puts the text into the selected sidebar node's "Search" and runs the search for it.
    void searchActivatedWithText(const QString &text);
    QString statusContactString() const;
    // Writes the count into the node and has the contact source list redraw it.
    void reloadNodes();
    // Adds the "Print tray" submenu to the main window's "Plug-ins" menu, when it has one.
    void canAddaPluginMenuItem();

    const PrintTrayQueue<QCKPerson> &queue() const { return m_queue; }
    // The table of the main view; null until the view is built.
    PrintTrayTable *printTable() const { return m_table; }
    PrintTrayMainView *printView() const;
    // The sidebar; null until it is built.
    QABPDGroupController *sidebar() const { return m_sidebar; }
    // The sidebar node last shown.
    QFKNodePtr selectedItem() const { return m_selectedItem; }
    // The elements of the selected rows, in row order.
    QList<QCKPersonPtr> selectedObjects() const;
    // The delete key: takes the selected elements out of the tray.
    void deleteItemsForTableView();

private:
    QABPDController();
    void startPrintWithContacts(const QList<QCKPersonPtr> &persons);
    void reloadTable(bool keepSelection);

    PrintTrayQueue<QCKPerson> m_queue;
    QFKNodePtr m_pluginNode;
    PrintTrayElementModel<QCKPerson> *m_model = nullptr;
    PrintTrayTable *m_table = nullptr;
    QABPDGroupController *m_sidebar = nullptr;
    QFKNodePtr m_selectedItem;
    QPointer<QWidget> m_printView;
};
