#include "Plugins/PrintTray/QABPDController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPrintPage.h"
#include "Kits/QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Kits/QuillToolKit/QTKPDFView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"
#include "Plugins/PrintTray/QABPDGroupController.h"
#include "Widgets/QABMainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMutex>
#include <QSlider>

CW_REGISTER_SHARED_CLASS(QABPDController, ContactPrintTray, QABPluginProtocol, SourceDropTarget, ApplicationLifecycle,
                         MenuValidation, TrayPrinting);

namespace {

const QString DragType = QStringLiteral("QABUIDPerson");
const QString StyleKey = QStringLiteral("IndexContactStyle");
const QString FontKey = QStringLiteral("IndexContactFont");
const QString PropertiesKey = QStringLiteral("PDDefaultContactProperties");
const QString WithPhotoKey = QStringLiteral("PDDefaultWithPhoto");

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QMainWindow *mainWindow()
{
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    return shell ? shell->mainWindow() : nullptr;
}

QMenu *pluginsMenu()
{
    QMainWindow *window = mainWindow();
    auto *bar = window ? qobject_cast<QMenuBar *>(window->menuWidget()) : nullptr;
    if (!bar)
        return nullptr;
    for (QAction *action : bar->actions()) {
        if (action->menu() && action->text().remove(u'&') == QLatin1String("Plug-ins"))
            return action->menu();
    }
    return nullptr;
}

} // namespace

QABPDController *QABPDController::sharedInstance()
{
    static QMutex lock;
    static QABPDController *instance = nullptr;
    QMutexLocker locker(&lock);
    if (!instance)
        instance = new QABPDController; // lives until the program ends
    return instance;
}

QABPDController::QABPDController()
    : m_pluginNode(PrintTray::makeTrayNode(ClassName::QABPDController, nullptr))
    , m_printer(QStringLiteral("ABPerson"), ClassName::QABPDController)
    , m_pageMakers{&QCKPersonPrintPage::createHtmlPrintWithContactsAndPropertiesWithIndexFontWithPhotos,
                   &QCKPersonPrintPage::createHtmlPrintStringWithPropertiesWithIndexFontWithPhoto}
    , m_withPhoto(defaults()->boolForKey(WithPhotoKey))
{
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("canAddPluginMenusNowNotification"), nullptr,
                                                     [this](const Notification &) { canAddaPluginMenuItem(); });
}

QString QABPDController::searchTextFieldPlaceHolderString()
{
    return PrintTray::pdString("Search Deposits");
}

QString QABPDController::statusContactString() const
{
    return PrintTray::pdString("Print Tray");
}

QWidget *QABPDController::displayView()
{
    if (m_printView)
        return m_printView;
    m_model = new PrintTrayElementModel<QCKPerson>(m_queue, this);
    const PrintTrayTable::Keys keys{{QStringLiteral("PrintTableViewColumns"), QStringLiteral("PrintTableViewColumnsSize"),
                                     QStringLiteral("PrintTableViewHighlightedColumn"), QStringLiteral("PrintTableViewOrder")},
                                    QStringLiteral("ContactAlternateRowButtonState"),
                                    QStringLiteral("ContactAlternateRowColor")};
    m_table = new PrintTrayTable(m_model, keys, [this](const QString &identifier, bool descending) {
        PrintTray::sortQueue(m_queue, identifier, descending);
    }, this);
    auto *view = new PrintTrayMainView(m_table);
    m_printView = view;
    connect(m_table, &PrintTrayTable::selectionDidChange, this, &QABPDController::tableViewDidChange);
    connect(m_table, &PrintTrayTable::deleteRequested, this, &QABPDController::deleteItemsForTableView);
    connect(m_table, &PrintTrayTable::printRequested, this, [this] { print(m_table); });
    connect(view->printButton, &QToolButton::clicked, this, [this, view] { print(view->printButton); });
    connect(view->otherPrintButton, &QToolButton::clicked, this, [this, view] { otherPrintButtonActivated(view->otherPrintButton); });
    connect(view->maxZoomButton, &QToolButton::clicked, this, [this, view] { maxZoomButtonActivated(view->maxZoomButton); });
    connect(view->minZoomButton, &QToolButton::clicked, this, [this, view] { minZoomButtonActivated(view->minZoomButton); });
    setupPDPrintInfo();
    m_table->restoreLayout();
    // The contact tray shows its queue in the table's order from the start.
    searchActivatedWithText(QString());
    updatePreview();
    return m_printView;
}

PrintTrayMainView *QABPDController::printView() const
{
    return qobject_cast<PrintTrayMainView *>(m_printView.data());
}

QList<QCKPersonPtr> QABPDController::selectedObjects() const
{
    QList<QCKPersonPtr> selected;
    if (m_table) {
        for (int row : m_table->selectedRows())
            selected.append(m_model->elementAt(row));
    }
    return selected;
}

void QABPDController::deleteItemsForTableView()
{
    m_queue.remove(selectedObjects());
    reloadNodes();
    reloadTable(false);
    if (m_sidebar && m_sidebar->groupOutlineView())
        m_sidebar->groupOutlineView()->reloadData();
}

void QABPDController::searchActivated(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    searchActivatedWithText(field ? field->text() : QString());
}

void QABPDController::searchActivatedWithText(const QString &text)
{
    PrintTrayMainView *view = printView();
    if (view)
        view->searchFoundTextField->clear();
    if (m_selectedItem)
        m_selectedItem->nodeData().insert(QLatin1String(SourceNodeKey::Search), text);
    if (view && !text.isEmpty())
        view->searchFoundTextField->setText(Strings::format(PrintTray::pdString("%d element(s) found(s)"), {m_queue.count()}));
    reloadTable(true);
}

void QABPDController::updateDisplayViewWithItem(const QFKNodePtr &node)
{
    m_selectedItem = node;
    if (m_sidebar)
        m_sidebar->setClearAndPrintAllEnabled(
            node && node->nodeData().value(QLatin1String(SourceNodeKey::Number)).toString().toInt() != 0);
    if (m_table)
        m_table->selectRows({});
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->disableSearchTextField();
    searchActivatedWithText(node ? node->nodeData().value(QLatin1String(SourceNodeKey::Search)).toString() : QString());
}

void QABPDController::tableViewDidChange()
{
    const int selected = int(m_table->selectedRows().size());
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

void QABPDController::setPageMakers(PageMakers makers)
{
    m_pageMakers = std::move(makers);
}

void QABPDController::setupPDPrintInfo()
{
    m_printer.printInfo().setup();
}

void QABPDController::updatePrintInfo()
{
    m_printer.printInfo().update();
}

QSet<QString> QABPDController::propertySet() const
{
    return QCKPersonPrintPage::propertiesForAttributeNames(defaults()->stringArrayForKey(PropertiesKey));
}

QStringList QABPDController::pagesFor(const QList<QCKPersonPtr> &persons, PDPrintJob::Style style) const
{
    const QSet<QString> properties = propertySet();
    const int indexFont = PDTrayPrinter::indexFontForKey(FontKey);
    if (style == PDPrintJob::Style::List)
        return {m_pageMakers.list(persons, properties, indexFont, m_withPhoto)};
    QStringList pages;
    for (const QCKPersonPtr &person : persons)
        pages.append(m_pageMakers.card(*person, properties, indexFont, m_withPhoto));
    return pages;
}

void QABPDController::updatePreview()
{
    PrintTrayMainView *view = printView();
    if (!view)
        return;
    m_withPhoto = defaults()->boolForKey(WithPhotoKey);
    const int row = m_table->selectedRow();
    const QString page = PDTrayPrinter::styleForKey(StyleKey) == PDPrintJob::Style::Cards && row >= 0
        ? pagesFor({m_model->elementAt(row)}, PDPrintJob::Style::Cards).constFirst()
        : pagesFor(selectedObjects(), PDPrintJob::Style::List).constFirst();
    m_printer.updatePreview(page, view->pdfView);
}

void QABPDController::raiseCounts(const QList<QCKPersonPtr> &persons)
{
    m_queue.raisePrintedCount(persons);
    reloadTable(true);
}

void QABPDController::printContacts(const QList<QCKPersonPtr> &persons, PDPrintJob::Mode mode, QWidget *window,
                                    bool countWhenDone)
{
    if (!m_printer.printInfo().isSetUp())
        setupPDPrintInfo();
    const PDPrintJob::Style style = PDTrayPrinter::styleForKey(StyleKey);
    m_printer.startJob(style, pagesFor(persons, style), mode, window, [this, persons, countWhenDone](bool success) {
        if (success && countWhenDone)
            raiseCounts(persons);
    });
}

void QABPDController::print(QObject *)
{
    PrintTrayMainView *view = printView();
    if (!view || view->printButton->isImageDisabled())
        return;
    reloadTable(true);
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    printContacts(selected, PDPrintJob::Mode::Panels, m_table->tableView()->window(), true);
}

void QABPDController::printAllButtonActivated(QObject *)
{
    const QList<QCKPersonPtr> all = m_queue.displayedPrints();
    if (all.isEmpty())
        return;
    QWidget *window = m_table ? m_table->tableView()->window() : mainWindow();
    printContacts(all, PDPrintJob::Mode::Panels, window, true);
}

void QABPDController::startPrintWithContacts(const QList<QCKPersonPtr> &persons)
{
    if (!m_printer.printInfo().isSetUp())
        setupPDPrintInfo();
    m_withPhoto = defaults()->boolForKey(WithPhotoKey);
    const PDPageSetup::InstantPrint instant = PDPageSetup::instantPrintMode(
        defaults()->integerForKey(QStringLiteral("PrintTrayActionIndex")), m_printer.printInfo().printerName());
    const PDPrintJob::Mode mode = instant == PDPageSetup::InstantPrint::Preview ? PDPrintJob::Mode::Preview
        : instant == PDPageSetup::InstantPrint::SpoolWithPanels                 ? PDPrintJob::Mode::Panels
                                                                                : PDPrintJob::Mode::Spool;
    printContacts(persons, mode, mainWindow(), false);
    // The counts rise as the job starts, whatever becomes of it.
    raiseCounts(persons);
}

void QABPDController::otherPrintButtonActivated(QObject *)
{
    PrintTrayMainView *view = printView();
    if (!view || view->otherPrintButton->isImageDisabled())
        return;
    std::unique_ptr<ContactPrinting> printing = ClassRegistry::create<ContactPrinting>(ClassName::QABKContactPrintController);
    if (!printing)
        return;
    printing->initWithContacts(selectedObjects());
    printing->setDefaultProperties(defaults()->stringArrayForKey(PropertiesKey));
    printing->setDefaultWithPhoto(defaults()->boolForKey(WithPhotoKey));
    printing->showWindow();
    (void)printing.release(); // its window owns it now
}

void QABPDController::printButtonEnabled()
{
    if (PrintTrayMainView *view = printView())
        view->setPrintButtonEnabled(true);
}

void QABPDController::printButtonDisabled()
{
    if (PrintTrayMainView *view = printView())
        view->setPrintButtonEnabled(false);
}

void QABPDController::otherPrintButtonEnabled()
{
    if (PrintTrayMainView *view = printView())
        view->setOtherPrintButtonEnabled(true);
}

void QABPDController::otherPrintButtonDisabled()
{
    if (PrintTrayMainView *view = printView())
        view->setOtherPrintButtonEnabled(false);
}

void QABPDController::maxZoomButtonActivated(QObject *)
{
    if (PrintTrayMainView *view = printView()) {
        view->zoomSlider->setValue(view->zoomSlider->maximum());
        view->pdfView->updateSlider();
    }
}

void QABPDController::minZoomButtonActivated(QObject *)
{
    if (PrintTrayMainView *view = printView()) {
        view->zoomSlider->setValue(view->zoomSlider->minimum());
        view->pdfView->updateSlider();
    }
}

void QABPDController::reloadTable(bool keepSelection)
{
    if (m_table)
        m_table->reloadDataWithSelection(keepSelection);
}

QWidget *QABPDController::groupView()
{
    if (!m_sidebar) {
        m_sidebar = new QABPDGroupController(this, this);
        m_sidebar->applicationIsStarting();
        m_sidebar->setSelectedNodeNumber(m_queue.count());
        m_sidebar->setClearAndPrintAllEnabled(m_queue.count() > 0);
    }
    return m_sidebar->groupView();
}


bool QABPDController::validateMenuItem(QFKMenuItem *item)
{
    const QByteArray action = item ? item->action() : QByteArray();
    return action != "newSmartGroupMenuItemActivated" && action != "importContacts" && action != "importTasks";
}

void QABPDController::applicationIsStarting()
{
    if (!PrintTray::keepsTrays())
        return;
    PrintTray::restore<QCKPerson>(m_queue, PrintTrayFile::ContactsKey, ClassName::QABPDController, [](const QString &uniqueId) {
        return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uniqueId));
    });
    if (m_model)
        m_model->reload();
    reloadNodes();
}

void QABPDController::applicationIsTerminating()
{
    if (m_table)
        m_table->saveLayout();
    if (PrintTray::keepsTrays())
        PrintTray::save<QCKPerson>(m_queue, PrintTrayFile::ContactsKey, ClassName::QABPDController,
                                   [](const QCKPerson &person) { return person.uniqueId(); });
    UserDefaults::standardUserDefaults()->synchronize();
}

Qt::DropAction QABPDController::outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *,
                                                                                      const QMimeData *info,
                                                                                      const QFKNodePtr &, int)
{
    return info && info->hasFormat(DragType) ? Qt::CopyAction : Qt::IgnoreAction;
}

bool QABPDController::outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info,
                                                          const QFKNodePtr &, int)
{
    if (!info || !info->hasFormat(DragType))
        return false;
    const QString source = QString::fromUtf8(info->data(DragType));
    auto *dragSource = ClassRegistry::find<QABPluginProtocol>(source);
    const QList<QCKPersonPtr> dragged = dragSource ? dragSource->draggedContacts() : QList<QCKPersonPtr>();
    m_queue.add(dragged, QDateTime::currentDateTime());
    reloadNodes();
    reloadTable(true);
    if (outlineView)
        outlineView->reloadData();
    if (PrintTray::printsOnDrop() && !dragged.isEmpty())
        startPrintWithContacts(dragged);
    return true;
}

void QABPDController::addContacts(const QList<QCKPersonPtr> &persons)
{
    m_queue.add(persons, QDateTime::currentDateTime());
    reloadNodes();
    reloadTable(true);
}

void QABPDController::removeContacts(const QList<QCKPersonPtr> &persons)
{
    m_queue.remove(persons);
    reloadNodes();
    reloadTable(true);
}

void QABPDController::clearPrintButtonActivated(QObject *)
{
    m_queue.clear();
    reloadTable(false);
    if (m_table)
        tableViewDidChange();
    reloadNodes();
}

void QABPDController::reloadNodes()
{
    PrintTray::setNodeNumber(m_pluginNode, m_queue.count());
    if (auto *sourceList = ClassRegistry::find<ContactSourceList>(ClassName::QABContactPluginController))
        sourceList->reloadContactPluginNode(m_pluginNode);
    if (m_sidebar) {
        m_sidebar->setSelectedNodeNumber(m_queue.count());
        m_sidebar->setClearAndPrintAllEnabled(m_queue.count() > 0);
    }
}

void QABPDController::canAddaPluginMenuItem()
{
    QMenu *plugins = pluginsMenu();
    if (!plugins)
        return;
    auto *submenu = new QMenu(PrintTray::pdString("Print tray"), plugins);
    // What the three items do is not decided yet: they name operations no class answers.
    submenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        PrintTray::pdString("All deposits"), "selectAllDepositsNode", this, QString(), submenu));
    submenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        PrintTray::pdString("Contacts deposits"), "selectContactDepositsNode", this, QString(), submenu));
    submenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        PrintTray::pdString("Tasks deposits"), "selectTaskDepositsNode", this, QString(), submenu));
    plugins->addMenu(submenu);
}

