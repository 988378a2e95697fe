#include "Plugins/PrintTray/QABPDTaskController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Kits/QuillToolKit/QTKPDFView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"
#include "Plugins/PrintTray/QABPDTaskGroupController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "QuillVCalKit/Classes/QVKTodoPrintPages.h"
#include "Widgets/QABMainWindow.h"

#include <QFileInfo>
#include <QMimeData>
#include <QMutex>
#include <QSlider>

CW_REGISTER_SHARED_CLASS(QABPDTaskController, TaskPrintTray, QABTaskPluginProtocol, TaskSourceController,
                         SourceDropTarget, ApplicationLifecycle, MenuValidation, TrayPrinting);

namespace {

const QString DragType = QStringLiteral("QABUIDTask");
const QString StyleKey = QStringLiteral("IndexTaskStyle");
const QString FontKey = QStringLiteral("IndexTaskFont");
const QString PropertiesKey = QStringLiteral("PDDefaultTaskProperties");

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QMainWindow *mainWindow()
{
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    return shell ? shell->mainWindow() : nullptr;
}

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
    , m_printer(QStringLiteral("QVKCalendarTodo"), ClassName::QABPDTaskController)
    , m_pageMakers{&QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont,
                   &QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont}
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
    PrintTrayMainView *view = printView();
    connect(view->maxZoomButton, &QToolButton::clicked, this, [this, view] { maxZoomButtonActivated(view->maxZoomButton); });
    connect(view->minZoomButton, &QToolButton::clicked, this, [this, view] { minZoomButtonActivated(view->minZoomButton); });
    setupPDPrintInfo();
    // Unlike the contact tray, the queue takes the table's order only at its next change.
    m_table->restoreLayout();
    updatePreview();
    return m_printView;
}

PrintTrayMainView *QABPDTaskController::printView() const
{
    return qobject_cast<PrintTrayMainView *>(m_printView.data());
}

void QABPDTaskController::refillSelectedElements()
{
    m_selectedElements.clear();
    if (!m_table)
        return;
    for (int row : m_table->selectedRows())
        m_selectedElements.append(m_model->elementAt(row));
}

void QABPDTaskController::tableViewDidChange()
{
    refillSelectedElements();
    if (PrintTrayMainView *view = printView())
        view->tableViewDidChange(int(m_selectedElements.size()));
    if (!m_selectedElements.isEmpty()) {
        printButtonEnabled();
        otherPrintButtonEnabled();
    } else {
        printButtonDisabled();
        otherPrintButtonDisabled();
    }
    updatePreview();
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

void QABPDTaskController::setPageMakers(PageMakers makers)
{
    m_pageMakers = std::move(makers);
}

void QABPDTaskController::setupPDPrintInfo()
{
    m_printer.printInfo().setup();
}

void QABPDTaskController::updatePrintInfo()
{
    m_printer.printInfo().update();
}

QStringList QABPDTaskController::pagesFor(const QList<QVKCalendarTodoPtr> &tasks, PDPrintJob::Style style) const
{
    if (!QFileInfo(QVKTodoPageCache::cacheFolder()).isDir())
        QVKTodoPageCache::createHtmlCache();
    const QStringList keys = defaults()->stringArrayForKey(PropertiesKey);
    const QSet<QString> properties(keys.begin(), keys.end());
    const int indexFont = PDTrayPrinter::indexFontForKey(FontKey);
    if (style == PDPrintJob::Style::List)
        return {m_pageMakers.list(tasks, properties, indexFont)};
    QStringList pages;
    for (const QVKCalendarTodoPtr &task : tasks)
        pages.append(m_pageMakers.card(*task, properties, indexFont));
    return pages;
}

void QABPDTaskController::updatePreview()
{
    PrintTrayMainView *view = printView();
    if (!view)
        return;
    refillSelectedElements();
    const int row = m_table->selectedRow();
    const QString page = PDTrayPrinter::styleForKey(StyleKey) == PDPrintJob::Style::Cards && row >= 0
        ? pagesFor({m_model->elementAt(row)}, PDPrintJob::Style::Cards).constFirst()
        : pagesFor(m_selectedElements, PDPrintJob::Style::List).constFirst();
    m_printer.updatePreview(page, view->pdfView);
}

void QABPDTaskController::raiseCounts(const QList<QVKCalendarTodoPtr> &tasks)
{
    m_queue.raisePrintedCount(tasks);
    reloadTable(true);
}

void QABPDTaskController::printTasks(const QList<QVKCalendarTodoPtr> &tasks, PDPrintJob::Mode mode, QWidget *window,
                                     bool countWhenDone)
{
    if (!m_printer.printInfo().isSetUp())
        setupPDPrintInfo();
    const PDPrintJob::Style style = PDTrayPrinter::styleForKey(StyleKey);
    m_printer.startJob(style, pagesFor(tasks, style), mode, window, [this, tasks, countWhenDone](bool success) {
        if (success && countWhenDone)
            raiseCounts(tasks);
    });
}

void QABPDTaskController::print(QObject *)
{
    PrintTrayMainView *view = printView();
    if (!view || view->printButton->isImageDisabled())
        return;
    reloadTable(true);
    refillSelectedElements();
    if (m_selectedElements.isEmpty())
        return;
    printTasks(m_selectedElements, PDPrintJob::Mode::Panels, m_table->tableView()->window(), true);
}

void QABPDTaskController::printAllButtonActivated(QObject *)
{
    const QList<QVKCalendarTodoPtr> all = m_queue.displayedPrints();
    if (all.isEmpty())
        return;
    QWidget *window = m_table ? m_table->tableView()->window() : mainWindow();
    printTasks(all, PDPrintJob::Mode::Panels, window, true);
}

void QABPDTaskController::startPrintWithTasks(const QList<QVKCalendarTodoPtr> &tasks)
{
    if (!m_printer.printInfo().isSetUp())
        setupPDPrintInfo();
    const PDPageSetup::InstantPrint instant = PDPageSetup::instantPrintMode(
        defaults()->integerForKey(QStringLiteral("PrintTrayActionIndex")), m_printer.printInfo().printerName());
    const PDPrintJob::Mode mode = instant == PDPageSetup::InstantPrint::Preview ? PDPrintJob::Mode::Preview
        : instant == PDPageSetup::InstantPrint::SpoolWithPanels                 ? PDPrintJob::Mode::Panels
                                                                                : PDPrintJob::Mode::Spool;
    printTasks(tasks, mode, mainWindow(), false);
    // The counts rise as the job starts, whatever becomes of it.
    raiseCounts(tasks);
}

void QABPDTaskController::otherPrintButtonActivated(QObject *)
{
    refillSelectedElements();
    std::unique_ptr<TaskPrintWindow> window = ClassRegistry::create<TaskPrintWindow>(ClassName::QCLKTaskPrintController);
    if (!window)
        return;
    window->initWithTasks(m_selectedElements);
    const QVariant stored = defaults()->objectForKey(PropertiesKey);
    window->setDefaultProperties(stored.typeId() == QMetaType::QVariantList ? std::optional(stored.toStringList()) : std::nullopt);
    window->showWindow();
    (void)window.release(); // its window owns it now
}

void QABPDTaskController::printButtonEnabled()
{
    PrintTrayMainView *view = printView();
    if (!view)
        return;
    view->setPrintButtonEnabled(true);
    if (!m_printAction)
        m_printAction = connect(view->printButton, &QToolButton::clicked, this, [this, view] { print(view->printButton); });
}

void QABPDTaskController::printButtonDisabled()
{
    if (PrintTrayMainView *view = printView())
        view->setPrintButtonEnabled(false);
    disconnect(m_printAction);
}

void QABPDTaskController::otherPrintButtonEnabled()
{
    PrintTrayMainView *view = printView();
    if (!view)
        return;
    view->setOtherPrintButtonEnabled(true);
    if (!m_otherPrintAction)
        m_otherPrintAction = connect(view->otherPrintButton, &QToolButton::clicked, this,
                                     [this, view] { otherPrintButtonActivated(view->otherPrintButton); });
}

void QABPDTaskController::otherPrintButtonDisabled()
{
    if (PrintTrayMainView *view = printView())
        view->setOtherPrintButtonEnabled(false);
    disconnect(m_otherPrintAction);
}

void QABPDTaskController::maxZoomButtonActivated(QObject *)
{
    if (PrintTrayMainView *view = printView()) {
        view->zoomSlider->setValue(view->zoomSlider->maximum());
        view->pdfView->updateSlider();
    }
}

void QABPDTaskController::minZoomButtonActivated(QObject *)
{
    if (PrintTrayMainView *view = printView()) {
        view->zoomSlider->setValue(view->zoomSlider->minimum());
        view->pdfView->updateSlider();
    }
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
    if (m_table)
        tableViewDidChange();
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

