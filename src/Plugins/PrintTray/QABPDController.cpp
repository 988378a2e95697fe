#include "Plugins/PrintTray/QABPDController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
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

CW_REGISTER_SHARED_CLASS(QABPDController, ContactPrintTray, QABPluginProtocol, SourceDropTarget, ApplicationLifecycle,
                         MenuValidation);

namespace {

const QString DragType = QStringLiteral("QABUIDPerson");

QMenu *pluginsMenu()
{
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    QMainWindow *window = shell ? shell->mainWindow() : nullptr;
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
    connect(m_table, &PrintTrayTable::selectionDidChange, view,
            [this, view] { view->tableViewDidChange(int(m_table->selectedRows().size())); });
    connect(m_table, &PrintTrayTable::deleteRequested, this, &QABPDController::deleteItemsForTableView);
    connect(m_table, &PrintTrayTable::printRequested, this, [this] { print(m_table); });
    connect(view->printButton, &QToolButton::clicked, this, [this, view] { print(view->printButton); });
    m_table->restoreLayout();
    // The contact tray shows its queue in the table's order from the start.
    searchActivatedWithText(QString());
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

void QABPDController::print(QObject *)
{
    PrintTray::reportPrintingUnavailable(ClassName::QABPDController, int(selectedObjects().size()));
}

void QABPDController::printAllButtonActivated(QObject *)
{
    PrintTray::reportPrintingUnavailable(ClassName::QABPDController, m_queue.count());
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
    if (PrintTrayMainView *view = printView())
        view->tableViewDidChange(0);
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

void QABPDController::startPrintWithContacts(const QList<QCKPersonPtr> &persons)
{
    PrintTray::reportInstantPrintUnavailable(ClassName::QABPDController, int(persons.size()));
}
