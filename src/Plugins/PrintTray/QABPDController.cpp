/*
 * Fills in the contact side of the print tray, while the shared tray base holds the queue, the
 * table and the printing. The base calls back through the overrides here for pages, dragged
 * contacts, the sidebar and the source list refresh. At start the queue is rebuilt from unique ids
 * looked up in the address book, and at quit the ids are written again. Other modules are reached
 * by class name through the registry, so each lookup is tested before use. The page makers and the
 * photo flag are members, while the property list is read from the defaults for each run.
 */
#include "Plugins/PrintTray/QABPDController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPrintPage.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/QABPDGroupController.h"
#include "Platform/StandardDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>

CW_REGISTER_SHARED_CLASS(QABPDController, ContactPrintTray, QABPluginProtocol, SourceDropTarget, ApplicationLifecycle,
                         MenuValidation, TrayPrinting);

namespace {

const QString PropertiesKey = QStringLiteral("PDDefaultContactProperties");
const QString WithPhotoKey = QStringLiteral("PDDefaultWithPhoto");

// Finds the menu by its title in the main window's menu bar. The result is null without a window,
// when its menu widget is no QMenuBar, or when no such menu is there.
QMenu *pluginsMenu()
{
    QMainWindow *window = PrintTray::mainWindow();
    auto *bar = window ? qobject_cast<QMenuBar *>(window->menuWidget()) : nullptr;
    if (!bar)
        return nullptr;
    for (QAction *action : bar->actions()) {
        // Mnemonic marks are taken out before comparing, so "&Plug-ins" matches too. text()
        // returns a copy, so the action keeps its mark.
        if (action->menu() && action->text().remove(u'&') == QLatin1String("Plug-ins"))
            return action->menu();
    }
    return nullptr;
}

} // namespace

// The lock covers both the test and the creation, so two threads asking at once get the same
// instance.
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
    : PrintTrayController(this,
                          {ClassName::QABPDController, QStringLiteral("ABPerson"), QStringLiteral("QABUIDPerson"),
                           QStringLiteral("IndexContactStyle"), QStringLiteral("IndexContactFont"), PrintTrayFile::ContactsKey,
                           {{QStringLiteral("PrintTableViewColumns"), QStringLiteral("PrintTableViewColumnsSize"),
                             QStringLiteral("PrintTableViewHighlightedColumn"), QStringLiteral("PrintTableViewOrder")},
                            QStringLiteral("ContactAlternateRowButtonState"),
                            QStringLiteral("ContactAlternateRowColor")}},
                          nullptr)
    , m_pageMakers{&QCKPersonPrintPage::createHtmlPrintWithContactsAndPropertiesWithIndexFontWithPhotos,
                   &QCKPersonPrintPage::createHtmlPrintStringWithPropertiesWithIndexFontWithPhoto}
    , m_withPhoto(defaults()->boolForKey(WithPhotoKey))
{
    // The callback holds a bare this, which stays valid because the shared instance is not
    // destroyed while the program runs.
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

void QABPDController::searchActivated(QObject *sender)
{
    // A sender that is no line edit, or null, runs the search with an empty text, which leaves the
    // found label blank.
    auto *field = qobject_cast<QLineEdit *>(sender);
    searchActivatedWithText(field ? field->text() : QString());
}

void QABPDController::searchActivatedWithText(const QString &text)
{
    // The view may not exist yet. The text is then still stored in the node and the table reload
    // still requested.
    PrintTrayMainView *view = printView();
    if (view)
        view->searchFoundTextField->clear();
    if (selectedItem())
        selectedItem()->nodeData().insert(QLatin1String(SourceNodeKey::Search), text);
    // The number is the size of the whole queue, whatever the text: with three contacts queued,
    // any non-empty search reports 3.
    if (view && !text.isEmpty())
        view->searchFoundTextField->setText(Strings::format(PrintTray::pdString("%d element(s) found(s)"), {queue().count()}));
    reloadTable(true);
}

void QABPDController::setPageMakers(PageMakers makers)
{
    m_pageMakers = std::move(makers);
}

// The photo flag is cached for pagesFor, so a changed setting takes effect in the pages once this
// has run again.
void QABPDController::readPageOptions()
{
    m_withPhoto = defaults()->boolForKey(WithPhotoKey);
}

QSet<QString> QABPDController::propertySet() const
{
    return QCKPersonPrintPage::propertiesForAttributeNames(defaults()->stringArrayForKey(PropertiesKey));
}

// The list style makes one document for all persons, the other style one per person: three
// contacts give one string or three. With no persons the card loop gives an empty list, while the
// list maker is still called once.
QStringList QABPDController::pagesFor(const QList<QCKPersonPtr> &persons, PDPrintJob::Style style, int indexFont) const
{
    const QSet<QString> properties = propertySet();
    if (style == PDPrintJob::Style::List)
        return {m_pageMakers.list(persons, properties, indexFont, m_withPhoto)};
    QStringList pages;
    for (const QCKPersonPtr &person : persons)
        pages.append(m_pageMakers.card(*person, properties, indexFont, m_withPhoto));
    return pages;
}

void QABPDController::otherPrintButtonActivated(QObject *)
{
    PrintTrayMainView *view = printView();
    // The image button's own disabled state is checked here, so a call that doesn't come from a
    // click is stopped as well.
    if (!view || view->otherPrintButton->isImageDisabled())
        return;
    std::unique_ptr<ContactPrinting> printing = ClassRegistry::create<ContactPrinting>(ClassName::QABKContactPrintController);
    if (!printing)
        return;
    printing->initWithContacts(selectedObjects());
    printing->setDefaultProperties(defaults()->stringArrayForKey(PropertiesKey));
    printing->setDefaultWithPhoto(defaults()->boolForKey(WithPhotoKey));
    // Once shown, the controller must outlive this method, so the unique_ptr gives it up below
    // instead of deleting it on return.
    printing->showWindow();
    (void)printing.release(); // its window owns it now
}

PrintTraySidebar *QABPDController::makeSidebar()
{
    // The tray is passed twice, as the owner the sidebar talks to and as its QObject parent, which
    // deletes it.
    return new QABPDGroupController(this, this);
}

// Everything but the three named actions is enabled. A null item has an empty action name and so
// gives true.
bool QABPDController::validateMenuItem(QFKMenuItem *item)
{
    const QByteArray action = item ? item->action() : QByteArray();
    return action != "newSmartGroupMenuItemActivated" && action != "importContacts" && action != "importTasks";
}

void QABPDController::applicationIsStarting()
{
    if (!PrintTray::keepsTrays())
        return;
    // The cast gives null for an id whose record is not a person, so the restoring code gets
    // either a person or null for each id.
    restoreQueue([](const QString &uniqueId) {
        return std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uniqueId));
    });
}

void QABPDController::applicationIsTerminating()
{
    // The id written here is the one the lookup at start expects, so both must keep using the same
    // identifier.
    saveQueue([](const QCKPerson &person) { return person.uniqueId(); });
}

// The drag source is named by its class. A name that isn't registered with the plug-in interface
// gives an empty list, as if nothing was dragged.
QList<QCKPersonPtr> QABPDController::draggedElements(const QString &source) const
{
    auto *dragSource = ClassRegistry::find<QABPluginProtocol>(source);
    return dragSource ? dragSource->draggedContacts() : QList<QCKPersonPtr>();
}

// Without a registered source list there is nothing to redraw, and the queue itself is unaffected.
void QABPDController::reloadSourceNode()
{
    if (auto *sourceList = ClassRegistry::find<ContactSourceList>(ClassName::QABContactPluginController))
        sourceList->reloadContactPluginNode(trayNode());
}

// Runs when the notification observed in the constructor arrives, as the menu has to be there
// before a submenu can be added.
void QABPDController::canAddaPluginMenuItem()
{
    QMenu *plugins = pluginsMenu();
    if (!plugins)
        return;
    // The "Plug-ins" menu is the submenu's parent and the submenu that of its items, so they are
    // deleted with it.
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
