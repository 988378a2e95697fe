#pragma once

#include "Contracts/PrintTray.h"
#include "Plugins/PrintTray/PrintTrayQueue.h"
#include "Plugins/PrintTray/PrintTraySidebar.h"

#include <QObject>
#include <QPointer>

class PrintTrayMainView;
class QABPDTaskGroupController;
class PrintTrayTable;
class QVKCalendarTodo;
template <class Element>
class PrintTrayElementModel;

// The task print tray, twin of the contact tray: a queue of the task store's tasks, shown as a
// node of the task source list, fed by the task views' send-to-tray actions and by drops, and
// emptied of the tasks moved to the trash.
class QABPDTaskController : public QObject, public TaskPrintTray, public virtual MenuValidation,
                            public PrintTraySidebarOwner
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

    // Prints the selection (the print button, a double click on a row, Return).
    void print(QObject *sender);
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
    void startPrintWithTasks(const QList<QVKCalendarTodoPtr> &tasks);
    void reloadTable(bool keepSelection);
    void tableViewDidChange();

    PrintTrayQueue<QVKCalendarTodo> m_queue;
    QFKNodePtr m_pluginNode;
    PrintTrayElementModel<QVKCalendarTodo> *m_model = nullptr;
    PrintTrayTable *m_table = nullptr;
    QList<QVKCalendarTodoPtr> m_selectedElements;
    QABPDTaskGroupController *m_sidebar = nullptr;
    QFKNodePtr m_selectedItem;
    QPointer<QWidget> m_printView;
};
