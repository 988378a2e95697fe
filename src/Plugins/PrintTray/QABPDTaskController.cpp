#include "Plugins/PrintTray/QABPDTaskController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"
#include "Plugins/PrintTray/QABPDTaskGroupController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QMimeData>
#include <QMutex>

CW_REGISTER_SHARED_CLASS(QABPDTaskController, TaskPrintTray, QABTaskPluginProtocol, TaskSourceController,
                         SourceDropTarget, ApplicationLifecycle, MenuValidation);

namespace {

const QString DragType = QStringLiteral("QABUIDTask");

// The tasks of the drag that the class named `source` started: the task list or the task table
// of the selected contacts.
QList<QVKCalendarTodoPtr> draggedTasks(const QString &source)
{
    if (auto *list = ClassRegistry::find<TaskListController>(source))
        return list->draggedTasks();
    if (auto *table = ClassRegistry::find<ContactTaskTable>(source))
        return table->draggedTasks();
    return {};
}

QVKCalendarTodoPtr taskWithId(const QString &uniqueId)
{
    auto *model = ClassRegistry::find<QABTaskModelProtocol>(ClassName::QABTaskLocalModel);
    QVKCalendarTodoManager *store = model ? model->todoManager() : nullptr;
    return store ? store->findTodoWithId(uniqueId) : nullptr;
}

} // namespace

QABPDTaskController *QABPDTaskController::sharedInstance()
{
    static QMutex lock;
    static QABPDTaskController *instance = nullptr;
    QMutexLocker locker(&lock);
    if (!instance)
        instance = new QABPDTaskController; // lives until the program ends
    return instance;
}

QABPDTaskController::QABPDTaskController()
    : m_pluginNode(PrintTray::makeTrayNode(ClassName::QABPDTaskController, this))
{
}

QWidget *QABPDTaskController::mainView()
{
    if (m_printView)
        return m_printView;
    m_model = new PrintTrayElementModel<QVKCalendarTodo>(m_queue, this);
    const PrintTrayTable::Keys keys{{QStringLiteral("PrintTaskTableViewColumns"), QStringLiteral("PrintTaskTableViewColumnsSize"),
                                     QStringLiteral("PrintTaskTableViewHighlightedColumn"), QStringLiteral("PrintTaskTableViewOrder")},
                                    QStringLiteral("TaskAlternateRowButtonState"),
                                    QStringLiteral("TaskAlternateRowColor")};
    m_table = new PrintTrayTable(m_model, keys, [this](const QString &identifier, bool descending) {
        PrintTray::sortQueue(m_queue, identifier, descending);
    }, this);
    m_printView = new PrintTrayMainView(m_table);
    connect(m_table, &PrintTrayTable::selectionDidChange, this, &QABPDTaskController::tableViewDidChange);
    connect(m_table, &PrintTrayTable::deleteRequested, this, &QABPDTaskController::deleteItemsForTableView);
    connect(m_table, &PrintTrayTable::printRequested, this, [this] { print(m_table); });
    connect(printView()->printButton, &QToolButton::clicked, this, [this] { print(printView()->printButton); });
    // Unlike the contact tray, the queue takes the table's order only at its next change.
    m_table->restoreLayout();
    return m_printView;
}

PrintTrayMainView *QABPDTaskController::printView() const
{
    return qobject_cast<PrintTrayMainView *>(m_printView.data());
}

void QABPDTaskController::tableViewDidChange()
{
    m_selectedElements.clear();
    for (int row : m_table->selectedRows())
        m_selectedElements.append(m_model->elementAt(row));
    if (PrintTrayMainView *view = printView())
        view->tableViewDidChange(int(m_selectedElements.size()));
}

void QABPDTaskController::deleteItemsForTableView()
{
    if (!m_table)
        return;
    QList<QVKCalendarTodoPtr> selected;
    for (int row : m_table->selectedRows())
        selected.append(m_model->elementAt(row));
    m_queue.remove(selected);
    reloadNodes();
    reloadTable(false);
    if (m_sidebar && m_sidebar->groupOutlineView())
        m_sidebar->groupOutlineView()->reloadData();
}

void QABPDTaskController::updateDisplayViewWithItem(const QFKNodePtr &node)
{
    m_selectedItem = node;
    if (m_sidebar)
        m_sidebar->setClearAndPrintAllEnabled(
            node && node->nodeData().value(QLatin1String(SourceNodeKey::Number)).toString().toInt() != 0);
    if (m_table)
        m_table->selectRows({});
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->disableSearchTextField();
    // The task tray's search does nothing.
}

void QABPDTaskController::print(QObject *)
{
    PrintTray::reportPrintingUnavailable(ClassName::QABPDTaskController, int(m_selectedElements.size()));
}

void QABPDTaskController::printAllButtonActivated(QObject *)
{
    PrintTray::reportPrintingUnavailable(ClassName::QABPDTaskController, m_queue.count());
}

void QABPDTaskController::reloadTable(bool keepSelection)
{
    if (m_table)
        m_table->reloadDataWithSelection(keepSelection);
}

QWidget *QABPDTaskController::filterView()
{
    if (!m_sidebar) {
        m_sidebar = new QABPDTaskGroupController(this, this);
        m_sidebar->applicationIsStarting();
        m_sidebar->setSelectedNodeNumber(m_queue.count());
        m_sidebar->setClearAndPrintAllEnabled(m_queue.count() > 0);
    }
    return m_sidebar->groupView();
}


QString QABPDTaskController::searchTextFieldPlaceHolderString()
{
    return PrintTray::pdString("No Search");
}

QString QABPDTaskController::statusTaskString() const
{
    return PrintTray::pdString("Tasks Print Tray");
}

bool QABPDTaskController::validateMenuItem(QFKMenuItem *item)
{
    const QByteArray action = item ? item->action() : QByteArray();
    return action != "importContacts" && action != "importTasks" && action != "importICalMenuItemActivated";
}

void QABPDTaskController::applicationIsStarting()
{
    if (PrintTray::keepsTrays())
        PrintTray::restore<QVKCalendarTodo>(m_queue, PrintTrayFile::TasksKey, ClassName::QABPDTaskController, taskWithId);
    if (m_model)
        m_model->reload();
    reloadNodes();
}

void QABPDTaskController::applicationIsTerminating()
{
    if (m_table)
        m_table->saveLayout();
    if (PrintTray::keepsTrays())
        PrintTray::save<QVKCalendarTodo>(m_queue, PrintTrayFile::TasksKey, ClassName::QABPDTaskController,
                                         [](const QVKCalendarTodo &task) { return task.objectForKey(kQVKUIDProperty).toString(); });
    UserDefaults::standardUserDefaults()->synchronize();
}

Qt::DropAction QABPDTaskController::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *,
                                                                                          const QMimeData *info,
                                                                                          const QFKNodePtr &, int)
{
    return info && info->hasFormat(DragType) ? Qt::CopyAction : Qt::IgnoreAction;
}

bool QABPDTaskController::outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                              const QFKNodePtr &, int)
{
    if (!info || !info->hasFormat(DragType))
        return false;
    const QList<QVKCalendarTodoPtr> dragged = draggedTasks(QString::fromUtf8(info->data(DragType)));
    m_queue.add(dragged, QDateTime::currentDateTime());
    reloadNodes();
    reloadTable(true);
    if (outlineView)
        outlineView->reloadData();
    if (PrintTray::printsOnDrop() && !dragged.isEmpty())
        startPrintWithTasks(dragged);
    return true;
}

void QABPDTaskController::addTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    m_queue.add(tasks, QDateTime::currentDateTime());
    reloadNodes();
    reloadTable(true);
}

void QABPDTaskController::removeTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    m_queue.remove(tasks);
    reloadNodes();
    reloadTable(true);
}

void QABPDTaskController::clearPrintButtonActivated(QObject *)
{
    m_queue.clear();
    reloadTable(false);
    if (PrintTrayMainView *view = printView())
        view->tableViewDidChange(0);
    reloadNodes();
}

void QABPDTaskController::reloadNodes()
{
    PrintTray::setNodeNumber(m_pluginNode, m_queue.count());
    if (auto *sourceList = ClassRegistry::find<TaskSourceList>(ClassName::QABTaskPluginController))
        sourceList->reloadTaskPluginNode(m_pluginNode);
    if (m_sidebar) {
        m_sidebar->setSelectedNodeNumber(m_queue.count());
        m_sidebar->setClearAndPrintAllEnabled(m_queue.count() > 0);
    }
}

void QABPDTaskController::startPrintWithTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    PrintTray::reportInstantPrintUnavailable(ClassName::QABPDTaskController, int(tasks.size()));
}
