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
class QABPDTaskGroupController;
class PrintTrayTable;
class QVKCalendarTodo;
template <class Element>
class PrintTrayElementModel;

// The task print tray, twin of the contact tray: a queue of the task store's tasks, shown as a
// node of the task source list, fed by the task views' send-to-tray actions and by drops, and
// emptied of the tasks moved to the trash. It previews and prints with the task print pages.
class QABPDTaskController : public QObject, public TaskPrintTray, public virtual MenuValidation,
                            public PrintTraySidebarOwner, public TrayPrinting
{
    Q_OBJECT

public:
    static QABPDTaskController *sharedInstance();

    // QABTaskPluginProtocol
    QFKNodePtr pluginTaskNode() override { return m_pluginNode; }
    // TaskSourceController
    void setDataModel(QObject *) override {}
    QWidget *filterView() override;
    QWidget *mainView() override;
    QString searchTextFieldPlaceHolderString() override;
    bool isSearchable() override { return false; }
    QString lastResearch() override { return QString(); }
    bool validateMenuItem(QFKMenuItem *item) override;
    void applicationIsStarting() override;
    void applicationIsTerminating() override;

    // SourceDropTarget: drops of "QABUIDTask" on the tray's node.
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                                         const QFKNodePtr &item, int index) override;
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info, const QFKNodePtr &item,
                                             int index) override;

    // TaskPrintTray
    void addTasks(const QList<QVKCalendarTodoPtr> &tasks) override;
    void removeTasks(const QList<QVKCalendarTodoPtr> &tasks) override;

    // PrintTraySidebarOwner
    void clearPrintButtonActivated(QObject *sender) override;
    void updateDisplayViewWithItem(const QFKNodePtr &node) override;
    void printAllButtonActivated(QObject *sender) override;

    // TrayPrinting
    void updatePrintInfo() override;
    // Refills the selected tasks and writes their page (List style; in Cards style the card of
    // the most recently selected row) as the tray's cache PDF, and shows it.
    void updatePreview() override;

    // Prints the selection through the print panel (the print button, a double click on a row,
    // Return); nothing while the print button is disabled. Counts rise when the job went through.
    void print(QObject *sender);
    void printElements() { print(nullptr); }
    // Opens the task print window on the selection.
    void otherPrintButtonActivated(QObject *sender);
    // Prints dropped tasks at once, as the contact tray does; their counts rise as it starts.
    void startPrintWithTasks(const QList<QVKCalendarTodoPtr> &tasks);
    // The print buttons' states, as their images; enabling attaches the button's action and
    // disabling takes it off.
    void printButtonEnabled();
    void printButtonDisabled();
    void otherPrintButtonEnabled();
    void otherPrintButtonDisabled();
    void maxZoomButtonActivated(QObject *sender);
    void minZoomButtonActivated(QObject *sender);
    void setupPDPrintInfo();
    PDPrintInfo &printInfo() { return m_printer.printInfo(); }
    QString pathString() const { return m_printer.pathString(); }

    // The page makers: the task print pages unless tests put others in.
    struct PageMakers
    {
        std::function<QString(const QList<QVKCalendarTodoPtr> &, const QSet<QString> &, int indexFont)> list;
        std::function<QString(const QVKCalendarTodo &, const QSet<QString> &, int indexFont)> card;
    };
    void setPageMakers(PageMakers makers);
    QString statusTaskString() const;
    void reloadNodes();

    const PrintTrayQueue<QVKCalendarTodo> &queue() const { return m_queue; }
    // The table of the main view; null until the view is built.
    PrintTrayTable *printTable() const { return m_table; }
    PrintTrayMainView *printView() const;
    // The sidebar; null until it is built.
    QABPDTaskGroupController *sidebar() const { return m_sidebar; }
    QFKNodePtr selectedItem() const { return m_selectedItem; }
    // The tasks of the selected rows, in row order, as of the last selection change.
    const QList<QVKCalendarTodoPtr> &selectedElements() const { return m_selectedElements; }
    // The delete key: takes the selected tasks out of the tray.
    void deleteItemsForTableView();

private:
    QABPDTaskController();
    void reloadTable(bool keepSelection);
    void tableViewDidChange();
    void refillSelectedElements();
    QStringList pagesFor(const QList<QVKCalendarTodoPtr> &tasks, PDPrintJob::Style style) const;
    void printTasks(const QList<QVKCalendarTodoPtr> &tasks, PDPrintJob::Mode mode, QWidget *window, bool countWhenDone);
    void raiseCounts(const QList<QVKCalendarTodoPtr> &tasks);

    PrintTrayQueue<QVKCalendarTodo> m_queue;
    QFKNodePtr m_pluginNode;
    PrintTrayElementModel<QVKCalendarTodo> *m_model = nullptr;
    PrintTrayTable *m_table = nullptr;
    QList<QVKCalendarTodoPtr> m_selectedElements;
    QABPDTaskGroupController *m_sidebar = nullptr;
    QFKNodePtr m_selectedItem;
    QPointer<QWidget> m_printView;
    PDTrayPrinter m_printer;
    PageMakers m_pageMakers;
    QMetaObject::Connection m_printAction;
    QMetaObject::Connection m_otherPrintAction;
};
