#pragma once

#include "Contracts/PrintTray.h"
#include "Plugins/PrintTray/PDTrayPrinter.h"
#include "Plugins/PrintTray/PrintTrayQueue.h"
#include "Plugins/PrintTray/PrintTraySidebar.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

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
// The selection is previewed as a PDF beside the table; the selection, the whole tray and the
// contacts dropped on the node print with the pages of the contact kit, and a print that went
// through raises the printed counts.
class QABPDController : public QObject, public ContactPrintTray, public PrintTraySidebarOwner, public TrayPrinting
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

    // TrayPrinting
    void updatePrintInfo() override;
    // Writes the page of the selection (List style; in Cards style the card of the most
    // recently selected row) as the tray's cache PDF and shows it.
    void updatePreview() override;

    // Prints the selection through the print panel (the print button, a double click on a row,
    // Return); nothing while the print button is disabled. Counts rise when the job went through.
    void print(QObject *sender);
    void printElements() { print(nullptr); }
    // Opens the contact print window on the selection; nothing while its button is disabled.
    void otherPrintButtonActivated(QObject *sender);
    // Prints dropped contacts at once ("PrintTrayActionIndex": 0 a preview, otherwise spooled,
    // with the print panel for 1 when no printer is set up); their counts rise as it starts.
    void startPrintWithContacts(const QList<QCKPersonPtr> &persons);
    // The print buttons' states, as their images.
    void printButtonEnabled();
    void printButtonDisabled();
    void otherPrintButtonEnabled();
    void otherPrintButtonDisabled();
    // The zoom buttons: the slider to its end, then the page view follows.
    void maxZoomButtonActivated(QObject *sender);
    void minZoomButtonActivated(QObject *sender);
    // Makes the tray's page set-up.
    void setupPDPrintInfo();
    PDPrintInfo &printInfo() { return m_printer.printInfo(); }
    // The tray's cache PDF.
    QString pathString() const { return m_printer.pathString(); }

    // The page makers: the contact kit's print pages unless tests put others in.
    struct PageMakers
    {
        std::function<QString(const QList<QCKPersonPtr> &, const QSet<QString> &, int indexFont, bool withPhotos)> list;
        std::function<QString(const QCKPerson &, const QSet<QString> &, int indexFont, bool withPhoto)> card;
    };
    void setPageMakers(PageMakers makers);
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
    void reloadTable(bool keepSelection);
    void tableViewDidChange();
    QSet<QString> propertySet() const;
    // The pages of a job: one list page, or one card per contact.
    QStringList pagesFor(const QList<QCKPersonPtr> &persons, PDPrintJob::Style style) const;
    // Prints the contacts; with `countWhenDone` their counts rise once the job went through.
    void printContacts(const QList<QCKPersonPtr> &persons, PDPrintJob::Mode mode, QWidget *window, bool countWhenDone);
    void raiseCounts(const QList<QCKPersonPtr> &persons);

    PrintTrayQueue<QCKPerson> m_queue;
    QFKNodePtr m_pluginNode;
    PrintTrayElementModel<QCKPerson> *m_model = nullptr;
    PrintTrayTable *m_table = nullptr;
    QABPDGroupController *m_sidebar = nullptr;
    QFKNodePtr m_selectedItem;
    QPointer<QWidget> m_printView;
    PDTrayPrinter m_printer;
    PageMakers m_pageMakers;
    bool m_withPhoto = false;
};
