#pragma once

#include "Contracts/PrintTray.h"
#include "Plugins/PrintTray/PDTrayPrinter.h"
#include "Plugins/PrintTray/PrintTrayQueue.h"
#include "Plugins/PrintTray/PrintTraySidebar.h"
#include "Plugins/PrintTray/PrintTrayTable.h"

#include <QPointer>

#include <functional>

class PrintTrayMainView;
class QCKPerson;
class QVKCalendarTodo;
template <class Element>
class PrintTrayElementModel;

// What the contact and task trays share: the queue and its table, the main view with its print,
// print-panel and zoom buttons, the sidebar, the preview and the print jobs, drops on the tray's
// node, and keeping the queue between launches. Each tray adds its item kind: where dragged
// elements come from, the pages it prints, its print window, its sidebar and its source list.
template <class Element>
class PrintTrayController : public virtual SourceDropTarget, public PrintTraySidebarOwner, public TrayPrinting
{
public:
    using ElementPtr = std::shared_ptr<Element>;

    // What tells one kind of tray from the other.
    struct Kind
    {
        const char *className;   // the tray's registered name: its node's "Controller", its log lines
        QString cacheFolderName; // of the preview PDF ("ABPerson", "QVKCalendarTodo")
        QString dragType;        // the drags its node takes ("QABUIDPerson", "QABUIDTask")
        QString styleKey;        // "Index…Style"
        QString fontKey;         // "Index…Font"
        QString fileKey;         // its entry in the tray file
        PrintTrayTable::Keys tableKeys;
    };

    // SourceDropTarget: drops of the kind's drag type on the tray's node. A drop queues the
    // dragged elements and, with "PrintNowWithPrintTray", prints all of them at once.
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                                         const QFKNodePtr &item, int index) override;
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info, const QFKNodePtr &item,
                                             int index) override;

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
    // Opens the kind's print window on the selection.
    virtual void otherPrintButtonActivated(QObject *sender) = 0;
    // Prints dropped elements at once ("PrintTrayActionIndex": 0 a preview, otherwise spooled,
    // with the print panel for 1 when no printer is set up); their counts rise as it starts.
    void startPrintWithElements(const QList<ElementPtr> &elements);
    // The print buttons' states, as their images; a button whose image is disabled does nothing.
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

    // Writes the count into the node and has the kind's source list redraw it.
    void reloadNodes();

    const PrintTrayQueue<Element> &queue() const { return m_queue; }
    // The table of the main view; null until the view is built.
    PrintTrayTable *printTable() const { return m_table; }
    PrintTrayMainView *printView() const;
    // The sidebar; null until it is built.
    PrintTraySidebar *sidebar() const { return m_sidebar; }
    // The sidebar node last shown.
    QFKNodePtr selectedItem() const { return m_selectedItem; }
    // The elements of the selected rows, in row order.
    QList<ElementPtr> selectedObjects() const;
    // The delete key: takes the selected elements out of the tray.
    void deleteItemsForTableView();

protected:
    // `self` is the tray object itself: it owns the table and model and receives their signals.
    // The node carries `nodeModel` as its "Model" when one is given.
    PrintTrayController(QObject *self, Kind kind, QObject *nodeModel);

    QFKNodePtr trayNode() const { return m_pluginNode; }
    // The main view and the sidebar, each built once.
    QWidget *trayView();
    QWidget *sidebarView();

    // Queues the elements not queued yet, dated now; takes elements out.
    void addElements(const QList<ElementPtr> &elements);
    void removeElements(const QList<ElementPtr> &elements);

    // Refills the queue from the tray file when the trays are kept, then counts it afresh.
    void restoreQueue(const std::function<ElementPtr(const QString &uniqueId)> &lookUp);
    // Keeps the table's layout and, when the trays are kept, the queue in the tray file.
    void saveQueue(const std::function<QString(const Element &)> &uniqueId);

    // The kind's part.
    virtual QList<ElementPtr> draggedElements(const QString &source) const = 0;
    // The pages of a job: one list page, or one card per element; `indexFont` is the font
    // choice the page makers are given.
    virtual QStringList pagesFor(const QList<ElementPtr> &elements, PDPrintJob::Style style, int indexFont) const = 0;
    virtual PrintTraySidebar *makeSidebar() = 0;
    // Has the source list holding the tray's node redraw it.
    virtual void reloadSourceNode() = 0;
    // Reads again the settings the pages are made with, before a preview and an instant print.
    virtual void readPageOptions() {}
    // The search of the sidebar node, when it is shown and once the view is built; a tray
    // without a search does nothing.
    virtual void searchActivatedWithText(const QString &) {}

    void reloadTable(bool keepSelection);

private:
    QStringList pagesWithIndexFont(const QList<ElementPtr> &elements, PDPrintJob::Style style) const
    {
        return pagesFor(elements, style, PDTrayPrinter::indexFontForKey(m_kind.fontKey));
    }
    void tableViewDidChange();
    // Prints the elements; with `countWhenDone` their counts rise once the job went through.
    void printWith(const QList<ElementPtr> &elements, PDPrintJob::Mode mode, QWidget *window, bool countWhenDone);
    void raiseCounts(const QList<ElementPtr> &elements);

    QObject *m_self;
    Kind m_kind;
    PrintTrayQueue<Element> m_queue;
    QFKNodePtr m_pluginNode;
    PrintTrayElementModel<Element> *m_model = nullptr;
    PrintTrayTable *m_table = nullptr;
    PrintTraySidebar *m_sidebar = nullptr;
    QFKNodePtr m_selectedItem;
    QPointer<QWidget> m_printView;
    PDTrayPrinter m_printer;
};

extern template class PrintTrayController<QCKPerson>;
extern template class PrintTrayController<QVKCalendarTodo>;
