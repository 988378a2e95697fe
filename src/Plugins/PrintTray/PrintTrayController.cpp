/*
 * Runs one print tray for either contacts or to-dos: a queue of elements, the table and preview
 * showing it, a sidebar and the jobs that print it. The queue is the shared state, and changes to
 * it are followed by reloadNodes() for the counts and reloadTable() for the rows. View, table,
 * model and sidebar are made on first request, so the queue can be filled, restored and printed
 * before they exist, and methods check for them. Printing by button or by drop meets in
 * printWith(), which turns elements into pages and starts a job.
 */
#include "Plugins/PrintTray/PrintTrayController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Kits/QuillToolKit/QTKPDFView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QMainWindow>
#include <QMimeData>
#include <QSlider>

// The `kind` argument has been moved from by the time the node and printer are built, so they read
// `m_kind`, which must be declared ahead of both.
template <class Element>
PrintTrayController<Element>::PrintTrayController(QObject *self, Kind kind, QObject *nodeModel)
    : m_self(self)
    , m_kind(std::move(kind))
    , m_pluginNode(PrintTray::makeTrayNode(m_kind.className, nodeModel))
    , m_printer(m_kind.cacheFolderName, m_kind.className)
{
}

template <class Element>
QWidget *PrintTrayController<Element>::trayView()
{
    // Built once: later calls return the same view, so the signals below are not connected twice.
    if (m_printView)
        return m_printView;
    m_model = new PrintTrayElementModel<Element>(m_queue, m_self);
    // A sort chosen in the table is applied to the queue itself and not to the table's rows alone.
    m_table = new PrintTrayTable(m_model, m_kind.tableKeys, [this](const QString &identifier, bool descending) {
        PrintTray::sortQueue(m_queue, identifier, descending);
    }, m_self);
    auto *view = new PrintTrayMainView(m_table);
    m_printView = view;
    QObject::connect(m_table, &PrintTrayTable::selectionDidChange, m_self, [this] { tableViewDidChange(); });
    QObject::connect(m_table, &PrintTrayTable::deleteRequested, m_self, [this] { deleteItemsForTableView(); });
    QObject::connect(m_table, &PrintTrayTable::printRequested, m_self, [this] { print(m_table); });
    QObject::connect(view->printButton, &QToolButton::clicked, m_self, [this, view] { print(view->printButton); });
    // The click is connected whatever the button's look, so the disabled state is tested here. For
    // the print button, print() makes the same test.
    QObject::connect(view->otherPrintButton, &QToolButton::clicked, m_self, [this, view] {
        if (!view->otherPrintButton->isImageDisabled())
            otherPrintButtonActivated(view->otherPrintButton);
    });
    QObject::connect(view->maxZoomButton, &QToolButton::clicked, m_self, [this, view] { maxZoomButtonActivated(view->maxZoomButton); });
    QObject::connect(view->minZoomButton, &QToolButton::clicked, m_self, [this, view] { minZoomButtonActivated(view->minZoomButton); });
    setupPDPrintInfo();
    m_table->restoreLayout();
    // A tray with a search shows its queue in the table's order from the start; the others take
    // that order at the queue's next change.
    searchActivatedWithText(QString());
    updatePreview();
    return m_printView;
}

template <class Element>
QWidget *PrintTrayController<Element>::sidebarView()
{
    if (!m_sidebar) {
        m_sidebar = makeSidebar();
        m_sidebar->applicationIsStarting();
        // The queue may have been filled before the sidebar existed, when reloadNodes() had to
        // skip it, so the count and button state are brought up to date here.
        m_sidebar->setSelectedNodeNumber(m_queue.count());
        m_sidebar->setClearAndPrintAllEnabled(m_queue.count() > 0);
    }
    return m_sidebar->groupView();
}

template <class Element>
PrintTrayMainView *PrintTrayController<Element>::printView() const
{
    // The cast of a null pointer gives null, so callers need only one test for a view that is not
    // built or has gone.
    return qobject_cast<PrintTrayMainView *>(m_printView.data());
}

template <class Element>
QList<typename PrintTrayController<Element>::ElementPtr> PrintTrayController<Element>::selectedObjects() const
{
    QList<ElementPtr> selected;
    if (m_table) {
        for (int row : m_table->selectedRows())
            selected.append(m_model->elementAt(row));
    }
    return selected;
}

template <class Element>
void PrintTrayController<Element>::deleteItemsForTableView()
{
    if (!m_table)
        return;
    // The selection is read before reloadTable(false), which does not keep it.
    m_queue.remove(selectedObjects());
    reloadNodes();
    reloadTable(false);
    if (m_sidebar && m_sidebar->groupOutlineView())
        m_sidebar->groupOutlineView()->reloadData();
}

template <class Element>
void PrintTrayController<Element>::updateDisplayViewWithItem(const QFKNodePtr &node)
{
    m_selectedItem = node;
    // The buttons follow the node's "Number" text: "3" enables them, while "0", an empty text or a
    // null node disables them.
    if (m_sidebar)
        m_sidebar->setClearAndPrintAllEnabled(
            node && node->nodeData().value(QLatin1String(SourceNodeKey::Number)).toString().toInt() != 0);
    if (m_table)
        m_table->selectRows({});
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->disableSearchTextField();
    // Applies the search text stored in the node; an empty text is searched for when there is no
    // node.
    searchActivatedWithText(node ? node->nodeData().value(QLatin1String(SourceNodeKey::Search)).toString() : QString());
}

template <class Element>
void PrintTrayController<Element>::tableViewDidChange()
{
    const int selected = int(selectedObjects().size());
    if (PrintTrayMainView *view = printView())
        view->tableViewDidChange(selected);
    if (selected > 0) {
        printButtonEnabled();
        otherPrintButtonEnabled();
    } else {
        printButtonDisabled();
        otherPrintButtonDisabled();
    }
    updatePreview();
}

template <class Element>
void PrintTrayController<Element>::setupPDPrintInfo()
{
    m_printer.printInfo().setup();
}

template <class Element>
void PrintTrayController<Element>::updatePrintInfo()
{
    m_printer.printInfo().update();
}

template <class Element>
void PrintTrayController<Element>::updatePreview()
{
    PrintTrayMainView *view = printView();
    if (!view)
        return;
    readPageOptions();
    const int row = m_table->selectedRow();
    // In the Cards style only the card of the table's selected row is previewed, even if several
    // rows are selected. In the List style, or with no row, the whole selection becomes one List
    // page. pagesWithIndexFont() must return at least one page even for an empty selection,
    // because constFirst() needs one.
    const QString page = PDTrayPrinter::styleForKey(m_kind.styleKey) == PDPrintJob::Style::Cards && row >= 0
        ? pagesWithIndexFont({m_model->elementAt(row)}, PDPrintJob::Style::Cards).constFirst()
        : pagesWithIndexFont(selectedObjects(), PDPrintJob::Style::List).constFirst();
    m_printer.updatePreview(page, view->pdfView);
}

template <class Element>
void PrintTrayController<Element>::raiseCounts(const QList<ElementPtr> &elements)
{
    m_queue.raisePrintedCount(elements);
    reloadTable(true);
}

template <class Element>
void PrintTrayController<Element>::printWith(const QList<ElementPtr> &elements, PDPrintJob::Mode mode, QWidget *window,
                                             bool countWhenDone)
{
    // Printing can come before trayView() has set up the print info, for example from the sidebar.
    if (!m_printer.printInfo().isSetUp())
        setupPDPrintInfo();
    const PDPrintJob::Style style = PDTrayPrinter::styleForKey(m_kind.styleKey);
    // The elements are captured by value, so the counts rise for what was printed even if the
    // selection or queue has changed by the time the job ends.
    m_printer.startJob(style, pagesWithIndexFont(elements, style), mode, window, [this, elements, countWhenDone](bool success) {
        if (success && countWhenDone)
            raiseCounts(elements);
    });
}

template <class Element>
void PrintTrayController<Element>::print(QObject *)
{
    PrintTrayMainView *view = printView();
    if (!view || view->printButton->isImageDisabled())
        return;
    // The table is reloaded with its selection kept before that selection is read as the list to
    // print.
    reloadTable(true);
    const QList<ElementPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    printWith(selected, PDPrintJob::Mode::Panels, m_table->tableView()->window(), true);
}

template <class Element>
void PrintTrayController<Element>::printAllButtonActivated(QObject *)
{
    const QList<ElementPtr> all = m_queue.displayedPrints();
    if (all.isEmpty())
        return;
    // The whole queue can be printed before the tray's view is built; the main window, which may
    // be null, then stands in for the table's.
    QWidget *window = m_table ? m_table->tableView()->window() : PrintTray::mainWindow();
    printWith(all, PDPrintJob::Mode::Panels, window, true);
}

template <class Element>
void PrintTrayController<Element>::startPrintWithElements(const QList<ElementPtr> &elements)
{
    // printWith() makes the same check, but the printer name is already needed below to choose the
    // mode.
    if (!m_printer.printInfo().isSetUp())
        setupPDPrintInfo();
    readPageOptions();
    const PDPageSetup::InstantPrint instant = PDPageSetup::instantPrintMode(
        UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("PrintTrayActionIndex")),
        m_printer.printInfo().printerName());
    // Preview and panels are matched by name; any other instant print mode spools without a panel.
    const PDPrintJob::Mode mode = instant == PDPageSetup::InstantPrint::Preview ? PDPrintJob::Mode::Preview
        : instant == PDPageSetup::InstantPrint::SpoolWithPanels                 ? PDPrintJob::Mode::Panels
                                                                                : PDPrintJob::Mode::Spool;
    // Passes false because the counts are raised right below. With true, a successful job would
    // raise them a second time.
    printWith(elements, mode, PrintTray::mainWindow(), false);
    // The counts rise as the job starts, whatever becomes of it.
    raiseCounts(elements);
}

template <class Element>
void PrintTrayController<Element>::printButtonEnabled()
{
    if (PrintTrayMainView *view = printView())
        view->setPrintButtonEnabled(true);
}

template <class Element>
void PrintTrayController<Element>::printButtonDisabled()
{
    if (PrintTrayMainView *view = printView())
        view->setPrintButtonEnabled(false);
}

template <class Element>
void PrintTrayController<Element>::otherPrintButtonEnabled()
{
    if (PrintTrayMainView *view = printView())
        view->setOtherPrintButtonEnabled(true);
}

template <class Element>
void PrintTrayController<Element>::otherPrintButtonDisabled()
{
    if (PrintTrayMainView *view = printView())
        view->setOtherPrintButtonEnabled(false);
}

template <class Element>
void PrintTrayController<Element>::maxZoomButtonActivated(QObject *)
{
    if (PrintTrayMainView *view = printView()) {
        view->zoomSlider->setValue(view->zoomSlider->maximum());
        view->pdfView->updateSlider();
    }
}

template <class Element>
void PrintTrayController<Element>::minZoomButtonActivated(QObject *)
{
    if (PrintTrayMainView *view = printView()) {
        view->zoomSlider->setValue(view->zoomSlider->minimum());
        view->pdfView->updateSlider();
    }
}

template <class Element>
void PrintTrayController<Element>::reloadTable(bool keepSelection)
{
    // Without a table there is nothing to refresh; one built later is given the queue as it then
    // stands.
    if (m_table)
        m_table->reloadDataWithSelection(keepSelection);
}

template <class Element>
void PrintTrayController<Element>::restoreQueue(const std::function<ElementPtr(const QString &uniqueId)> &lookUp)
{
    // With the setting off the queue is left as it is, yet the node's number is still written
    // below.
    if (PrintTray::keepsTrays())
        PrintTray::restore<Element>(m_queue, m_kind.fileKey, m_kind.className, lookUp);
    if (m_model)
        m_model->reload();
    reloadNodes();
}

template <class Element>
void PrintTrayController<Element>::saveQueue(const std::function<QString(const Element &)> &uniqueId)
{
    // The table's layout is saved whether or not the trays are kept, but only if the table was
    // ever built.
    if (m_table)
        m_table->saveLayout();
    if (PrintTray::keepsTrays())
        PrintTray::save<Element>(m_queue, m_kind.fileKey, m_kind.className, uniqueId);
    UserDefaults::standardUserDefaults()->synchronize();
}

template <class Element>
Qt::DropAction PrintTrayController<Element>::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *,
                                                                                                  const QMimeData *info,
                                                                                                  const QFKNodePtr &, int)
{
    // Judges by the format alone; the dragged data is not decoded until the drop.
    return info && info->hasFormat(m_kind.dragType) ? Qt::CopyAction : Qt::IgnoreAction;
}

template <class Element>
bool PrintTrayController<Element>::outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                                       const QFKNodePtr &, int)
{
    if (!info || !info->hasFormat(m_kind.dragType))
        return false;
    const QList<ElementPtr> dragged = draggedElements(QString::fromUtf8(info->data(m_kind.dragType)));
    m_queue.add(dragged, QDateTime::currentDateTime());
    // The new count goes into the node first, so the outline view reloaded below finds it there.
    reloadNodes();
    reloadTable(true);
    if (outlineView)
        outlineView->reloadData();
    // Prints what was dragged and not the whole queue; a drop that yields no elements starts no
    // job but is still accepted.
    if (PrintTray::printsOnDrop() && !dragged.isEmpty())
        startPrintWithElements(dragged);
    return true;
}

// Unlike a drop, this never starts a print, whatever the setting for printing at once.
template <class Element>
void PrintTrayController<Element>::addElements(const QList<ElementPtr> &elements)
{
    m_queue.add(elements, QDateTime::currentDateTime());
    reloadNodes();
    reloadTable(true);
}

template <class Element>
void PrintTrayController<Element>::removeElements(const QList<ElementPtr> &elements)
{
    m_queue.remove(elements);
    reloadNodes();
    reloadTable(true);
}

template <class Element>
void PrintTrayController<Element>::clearPrintButtonActivated(QObject *)
{
    m_queue.clear();
    reloadTable(false);
    // Called directly so that the buttons and the preview follow the emptied queue whether or not
    // the reload reports a selection change.
    if (m_table)
        tableViewDidChange();
    reloadNodes();
}

template <class Element>
void PrintTrayController<Element>::reloadNodes()
{
    // The number must be in the node before reloadSourceNode() is called; the sidebar, if made,
    // then gets the same count.
    PrintTray::setNodeNumber(m_pluginNode, m_queue.count());
    reloadSourceNode();
    if (m_sidebar) {
        m_sidebar->setSelectedNodeNumber(m_queue.count());
        m_sidebar->setClearAndPrintAllEnabled(m_queue.count() > 0);
    }
}

// The member definitions above are visible only in this source, so each element type needs an
// instantiation here; using a third type without one would fail to link.
template class PrintTrayController<QCKPerson>;
template class PrintTrayController<QVKCalendarTodo>;
