/*
 * Carries the main menu's commands to the objects that run them, and answers the application
 * object as its delegate. Receivers are looked up by class name or through the shared main
 * controller when a command runs, and a command whose receiver is absent does nothing. The same
 * lookups, made during validation, disable such a command beforehand, and the main controller then
 * has the last word. The menus are loaded once, when launching finishes; those listing categories,
 * plug-in items and mail templates are refilled as they open, and a mode switch validates the
 * whole bar again. Documents handed over during launch are queued and opened a little after the
 * start sequence.
 */
#include "Controllers/QABMenuController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Contracts/Import.h"
#include "Contracts/Modes.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Controllers/OpenedDocuments.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABController.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Widgets/MainMenu.h"
#include "Widgets/QABMainWindow.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

#include <memory>

// The leading ":/" makes this a path in the Qt resource system, not a file in a folder on disk.
const QString QABMenuController::DefaultSettingsResource = QStringLiteral(":/Cardwell/UserDefaults.plist");

namespace {

// The test matters because sharedInstance answers nullptr while the main controller is still being
// made; a call in that time brings nothing to the front.
void bringMainWindowToFront()
{
    if (QABController *controller = QABController::sharedInstance())
        controller->mainWindow()->makeKeyAndOrderFront();
}

// May answer null while the main controller is being made, so callers test the result before using
// it.
QABController *shell()
{
    return QABController::sharedInstance();
}

// Before the first mode switch activeMode is -1, so this answers false and the commands that
// depend on it take their branch for the other modes.
bool contactModeOnShow()
{
    return shell() && shell()->activeMode() == QABController::ContactMode;
}

// This finds QABAddressBookController, which runs the contact commands. It is not
// QABContactController, the class of the mode's page, which exportGroupMenuItemActivated looks up
// by itself.
ContactModeController *contactsMode()
{
    return ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController);
}

// Groups are reached through the contacts mode, so the answer is null both when that mode is
// absent and when it has no group controller.
ContactGroupController *groupController()
{
    ContactModeController *contacts = contactsMode();
    return contacts ? contacts->groupController() : nullptr;
}

TaskModeController *tasksMode()
{
    return ClassRegistry::find<TaskModeController>(ClassName::QABTaskController);
}

ComModeController *communicationsMode()
{
    return ClassRegistry::find<ComModeController>(ClassName::QABComCenterController);
}

// The main controller ignores a switch to the mode already on show, so commands can call this
// without testing the mode first.
void switchToContacts(QObject *sender)
{
    if (shell())
        shell()->contactButtonActivated(sender);
}

void switchToTasks(QObject *sender)
{
    if (shell())
        shell()->taskButtonActivated(sender);
}

void switchToCommunications(QObject *sender)
{
    if (shell())
        shell()->comButtonActivated(sender);
}

// A new record for the selected contacts through a per-contact controller made for this one
// command, else in the communications view.
void addRecord(QObject *menuController, void (ContactComTable::*forContacts)(QObject *),
               void (ComModeController::*inView)(QObject *))
{
    // The table belongs to this block alone and is destroyed when the block ends, right after the
    // member function has returned.
    if (contactModeOnShow()) {
        if (const std::unique_ptr<ContactComTable> table =
                ClassRegistry::create<ContactComTable>(ClassName::QABComCenterForContactController))
            ((*table).*forContacts)(menuController);
        // Returns even when no table could be made: in the contacts mode a record never goes to
        // the communications view instead. hasComReceiver makes the same choice, and the two must
        // stay in step.
        return;
    }
    if (ComModeController *communications = communicationsMode())
        (communications->*inView)(nullptr);
}

// The period is a fixed word handed on untranslated, and QLatin1String only points at the
// characters, so callers pass string literals.
void showComPeriod(const char *period)
{
    if (ComModeController *communications = communicationsMode())
        communications->periodePopupButtonActivated(QLatin1String(period));
}

// The new-record commands: a per-contact table made per command in the contacts mode, the
// communications mode elsewhere.
bool hasComReceiver()
{
    // The per-contact table is created anew for each command, so there is no standing instance to
    // look for; the test is whether its class is registered.
    return contactModeOnShow() ? ClassRegistry::hasClass(QLatin1String(ClassName::QABComCenterForContactController))
                               : communicationsMode() != nullptr;
}

template <class Interface>
bool present(const char *name)
{
    return ClassRegistry::find<Interface>(name) != nullptr;
}

// Whether the receiver of the command is present, so that a command with nobody to run it is
// disabled. Commands not listed act on the shell itself.
bool hasReceiver(const QByteArray &action)
{
    using Check = bool (*)();
    // The table is built once, on the first call, but each check does its lookup when it is
    // called, so a class that comes or goes later is noticed at the next validation. The keys must
    // match the action names letter for letter: a command under a misspelt key counts as not
    // listed and is taken to have its receiver.
    static const QHash<QByteArray, Check> receivers{
        {"aboutMenuItemActivated", [] { return present<AboutService>(ClassName::QABAboutController); }},
        {"assistantMenuItemActivated", [] { return present<AssistantService>(ClassName::QABAssistantController); }},
        {"checkUpdateMenuItemActivated", [] { return present<UpdateService>(ClassName::QABUpdateController); }},
        {"newCardMenuItemActivated", [] { return contactsMode() != nullptr; }},
        {"multipleEditContactMenuItemActivated", [] { return contactsMode() != nullptr; }},
        {"newGroupMenuItemActivated", [] { return groupController() != nullptr; }},
        {"newEnterpriseGroupMenuItemActivated", [] { return groupController() != nullptr; }},
        {"newSmartGroupMenuItemActivated", [] { return groupController() != nullptr; }},
        {"editGroupMenuItemActivated", [] { return groupController() != nullptr; }},
        {"deleteGroupMenuItemActivated", [] { return groupController() != nullptr; }},
        {"newTaskMenuItemActivated",
         [] {
             // Mirrors the branches of newTaskMenuItemActivated. If one changes without the other,
             // the item may be enabled with nothing to run it, or disabled although it would work.
             return contactModeOnShow() ? present<ContactTaskTable>(ClassName::QABTaskForContactController)
                                        : present<LocalTaskCreation>(ClassName::QABTaskLocalController);
         }},
        {"newComChatMenuItemActivated", [] { return hasComReceiver(); }},
        {"newComFaxMenuItemActivated", [] { return hasComReceiver(); }},
        {"newComMailingMenuItemActivated", [] { return hasComReceiver(); }},
        {"newComCallMenuItemActivated", [] { return hasComReceiver(); }},
        {"newMessageMenuItemActivated",
         [] { return present<MessageDocumentController>(ClassName::QMEKDocumentController); }},
        {"newEmailingMessageMenuItemActivated",
         [] { return present<MailTemplateService>(ClassName::QABAddressBookMailTemplates); }},
        {"exportGroupMenuItemActivated", [] { return present<ContactModeFrame>(ClassName::QABContactController); }},
        {"importContacts", [] { return present<ImportDialog>(ClassName::QABImportDialogController); }},
        {"importTasks", [] { return present<TaskImport>(ClassName::QABTaskImportController); }},
        {"publishMenuItemActivated", [] { return present<PublishService>(ClassName::QABPublishController); }},
        {"backupDBMenuItemActivated", [] { return present<BackupService>(ClassName::QABDBBackupController); }},
        {"restoreDBMenuItemActivated", [] { return present<BackupService>(ClassName::QABDBBackupController); }},
        {"showMyCardMenuItemActivated", [] { return contactsMode() != nullptr; }},
        {"createNewCategory", [] { return present<CategoryService>(ClassName::QABLabelController); }},
    };
    // An action that is not listed gives a null pointer and so answers true.
    // "findMenuItemActivated", for example, passes here and is left to the main controller's own
    // validation.
    const Check check = receivers.value(action);
    return !check || check();
}

// A category name is shown as given: an "&" in it is no mnemonic.
QString literalTitle(QString title)
{
    // "R&D" becomes "R&&D", which Qt draws as "R&D"; with a single "&" it would be drawn as "RD"
    // with the D as mnemonic. The title is taken by value, so the caller's string keeps its form.
    return title.replace(u'&', QStringLiteral("&&"));
}

} // namespace

// The three steps do not depend on each other: a failure is logged and the next step still runs,
// so the program starts even without default settings or a folder.
void QABMenuController::initializeClass()
{
    const Expected<QVariantMap> defaults = PropertyList::readDictionary(DefaultSettingsResource);
    if (defaults)
        UserDefaults::standardUserDefaults()->registerDefaults(defaults.value());
    else
        Log::line(QStringLiteral("QABMenuController: no default settings: %@"), defaults.error());

    if (const Status made = AtomicFile::makeFolder(Paths::communicationsFolder()); !made)
        Log::line(QStringLiteral("QABMenuController: %@"), made.error()); // the writers fail later

    if (!Paths::prepareTemporaryFolder())
        Log::line(QStringLiteral("QABMenuController: problem creating tmp directories at path: %@"),
                  Paths::nominalTemporaryFolder());
}

QABMenuController::QABMenuController(QObject *parent)
    : QObject(parent)
{
    if (auto *documents = ClassRegistry::find<MessageDocumentController>(ClassName::QMEKDocumentController))
        documents->setCanCreateDocuments(false);
    if (QABApplication *application = QABApplication::sharedInstance())
        application->setDelegate(this);
}

QABMenuController::~QABMenuController()
{
    QABApplication *application = QABApplication::sharedInstance();
    // The delegate is cleared only if it is still this object, so one installed in the meantime
    // stays in place. The application object may already be gone, hence the null test.
    if (application && application->delegate() == this)
        application->setDelegate(nullptr);
}

void QABMenuController::applicationWillFinishLaunching()
{
    // From here until applicationDidFinishLaunching, applicationOpenFile queues the paths it
    // accepts instead of opening them.
    m_will = true;
}

void QABMenuController::applicationDidFinishLaunching()
{
    // Cleared before anything else, so a file arriving during the rest of the start is opened
    // directly and not added to the queue.
    m_will = false;
    QABController *controller = QABController::sharedInstance();
    // The menu comes before the start sequence so that it is already connected to
    // activeModeChanged, and a mode switch made while starting validates its items.
    loadMainMenu(controller->mainWindow());
    controller->applicationIsStarting();
    // The queue is opened after a delay, when applicationIsStarting has returned. The callback
    // asks for the shared controller again and captures nothing.
    m_openQueuedDocuments.schedule(OpenQueuedDocumentsDelayMsecs,
                                   [] { QABController::sharedInstance()->openDoubleClickedFiles(); });
}

bool QABMenuController::applicationOpenFile(const QString &path)
{
    // The kind is tested before the launch state, so a path of unknown kind is refused during
    // launch as well and never enters the queue.
    if (OpenedDocuments::kindOfPath(path) == OpenedDocuments::Kind::Unknown)
        return false;
    if (m_will)
        addFileToOpenPathes(path);
    else
        OpenedDocuments::open({path}, bringMainWindowToFront);
    return true; // also when the task or the record is not found
}

bool QABMenuController::applicationShouldHandleReopenHasVisibleWindows(bool)
{
    // The argument, whether some window is visible, is ignored: the main window comes forward in
    // both cases.
    bringMainWindowToFront();
    return true;
}

QABApplicationDelegate::TerminateReply QABMenuController::applicationShouldTerminate()
{
    return QABController::sharedInstance()->applicationShouldTerminate();
}

// The main menu -----------------------------------------------------------------------------

void QABMenuController::loadMainMenu(QABMainWindow *window)
{
    // A second call does nothing. Without this test the send-mail menu would get its two fixed
    // entries twice and each menu would be connected twice. With no window nothing is loaded, and
    // a later call can still do it.
    if (m_menuBar || !window)
        return;
    const MainMenu menu = MainMenu::load(window, this, QABApplication::sharedInstance());
    m_menuBar = menu.menuBar;
    m_labelCardMenu = menu.labelCardMenu;
    m_labelTaskMenu = menu.labelTaskMenu;
    m_labelComMenu = menu.labelComMenu;
    m_pluginMenu = menu.pluginMenu;
    m_sendMailMenu = menu.sendMailMenu;
    // The send-mail menu's two fixed entries, which the template service keeps: a title without
    // a target, so that the template items go to the focused list, and a separator.
    m_sendMailMenu->addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        Strings::localized("CW7Strings", QStringLiteral("E-mail Templates")), QByteArray(), nullptr, QString(),
        m_sendMailMenu));
    m_sendMailMenu->addSeparator();
    for (QMenu *each : menu.menus) {
        QPointer<QMenu> guarded(each);
        connect(each, &QMenu::aboutToShow, this, [this, guarded] {
            if (!guarded)
                return;
            // The order matters: refilling may put new items into the menu, and validating
            // afterwards includes them.
            menuNeedsUpdate(guarded);
            validateItemsOf(guarded);
        });
    }
    // With this object as receiver, Qt drops the connection when either side is destroyed.
    if (QABController *controller = shell())
        connect(controller, &QABController::activeModeChanged, this, &QABMenuController::updateMenuItems);
    updateMenuItems();
}

// Validates without waiting for a menu to open, because a shortcut can trigger an action whose
// menu has never been shown. Before loadMainMenu there is no bar and nothing happens.
void QABMenuController::updateMenuItems()
{
    if (!m_menuBar)
        return;
    for (QAction *top : m_menuBar->actions()) {
        if (QMenu *menu = top->menu())
            validateItemsOf(menu);
    }
}

// Walks the menu and its submenus. An item of class QFKMenuItem is validated; any other action is
// only followed into its submenu, so separators and plain actions keep their state.
void QABMenuController::validateItemsOf(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        if (auto *item = qobject_cast<QFKMenuItem *>(action))
            item->validate();
        else if (QMenu *submenu = action->menu()) {
            // The plug-in submenu has to be filled here and not only when it opens: its entry is
            // disabled while it is empty, and a disabled entry never opens, so it could not
            // recover by itself.
            if (submenu == m_pluginMenu) {
                // A submenu with nothing in it opens nothing: it is not offered.
                rebuildPluginMenu();
                action->setEnabled(!submenu->isEmpty());
            }
            // Runs after the refill above, so the plug-ins' current items are the ones visited.
            validateItemsOf(submenu);
        }
    }
}

bool QABMenuController::validateMenuItem(QFKMenuItem *item)
{
    // The tests run from left to right and stop at the first failure. In the contacts mode without
    // QABTaskForContactController, "newTaskMenuItemActivated" is refused by hasReceiver and the
    // main controller is not asked.
    return item && hasReceiver(item->action()) && shell() && shell()->validateMenuItem(item);
}

// Menus are told apart by pointer, against those kept by loadMainMenu; a menu that matches none
// has fixed content and is left as it is.
void QABMenuController::menuNeedsUpdate(QMenu *menu)
{
    if (!menu)
        return;
    if (menu == m_labelCardMenu)
        rebuildCategoryMenu(menu, CategoryKind::Contact);
    else if (menu == m_labelTaskMenu)
        rebuildCategoryMenu(menu, CategoryKind::Task);
    else if (menu == m_labelComMenu)
        rebuildCategoryMenu(menu, CategoryKind::Record);
    else if (menu == m_pluginMenu)
        rebuildPluginMenu();
    else if (menu == m_sendMailMenu)
        rebuildSendMailMenu();
}

void QABMenuController::rebuildCategoryMenu(QMenu *menu, CategoryKind kind)
{
    menu->clear(); // deletes the items, which the menu owns
    const char *table = kind == CategoryKind::Task ? "TasksStrings" : "ABStrings";
    // The three kinds differ only in the strings table, this action and the list of keys; the
    // items are built the same way for all of them.
    const QByteArray action = kind == CategoryKind::Contact ? QByteArrayLiteral("markContactWithLabelActivated")
                              : kind == CategoryKind::Task  ? QByteArrayLiteral("markTaskWithLabelActivated")
                                                            : QByteArrayLiteral("markComWithLabelActivated");
    // The category key travels in the item's data, where the command can read which category was
    // chosen. "No Category" gets an invalid QVariant, which sets it apart from every real key.
    auto add = [menu, &action](const QString &title, const QIcon &image, const QVariant &key) {
        QFKMenuItem *item =
            QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(title, action, nullptr, QString(), menu);
        item->setIcon(image);
        item->setData(key);
        item->setAutoenables(true);
        menu->addAction(item);
    };
    add(Strings::localized(table, QStringLiteral("No Category")), QIcon(QStringLiteral(":/Cardwell/None.png")), {});

    auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
    // Without the category service the menu still has "No Category" and the edit entry, with no
    // categories between them.
    if (categories) {
        // The entries appear in the order in which the service answers the keys; nothing is sorted
        // here.
        const QStringList keys = kind == CategoryKind::Contact ? categories->getContactKeys()
                                 : kind == CategoryKind::Task  ? categories->getTaskKeys()
                                                               : categories->getRecordKeys();
        for (const QString &key : keys)
            add(literalTitle(categories->nameForKey(key)), QIcon(QPixmap::fromImage(categories->imageForKey(key))), key);
    }
    menu->addSeparator();
    // Reached typed through this controller rather than by name on the service.
    QFKMenuItem *edit = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        Strings::localized("TasksStrings", QStringLiteral("Edit Categories...")), "createNewCategory", this, QString(),
        menu);
    // "createNewCategory" is listed in hasReceiver, so validateMenuItem refuses this entry while
    // the category service is absent.
    edit->setAutoenables(true);
    menu->addAction(edit);
    // The items have just been made, so none has been validated yet. Doing it here leaves the menu
    // ready whoever called for the refill.
    validateItemsOf(menu);
}

// Empties the menu before filling it, so it can run both from validation and on opening without
// doubling entries. removeAction only detaches an item, whereas clear could delete one that the
// menu owns. The loop goes over the copy that actions() returns, so removing inside it is sound.
void QABMenuController::rebuildPluginMenu()
{
    // The plug-ins own their items; the menu only shows them.
    for (QAction *action : m_pluginMenu->actions())
        m_pluginMenu->removeAction(action);
    // The order of the names is the order of the entries. A plug-in that is absent, or that
    // answers no item, is passed over.
    for (const char *name : {ClassName::QABRDVController, ClassName::QABPJController}) {
        if (auto *plugin = ClassRegistry::find<PluginMenuCommand>(name)) {
            if (QAction *item = plugin->pluginMenuItem())
                m_pluginMenu->addAction(item);
        }
    }
}

// The template service does the filling; while it is absent the menu keeps what it had, at first
// the title and separator added by loadMainMenu.
void QABMenuController::rebuildSendMailMenu()
{
    if (auto *templates = ClassRegistry::find<MailTemplateService>(ClassName::QABAddressBookMailTemplates))
        templates->menuNeedsUpdate(m_sendMailMenu);
}

// The commands ------------------------------------------------------------------------------

void QABMenuController::aboutMenuItemActivated(QObject *)
{
    // Like the other commands, this looks its receiver up on each call and keeps no pointer to it.
    // The null test is needed although hasReceiver disables the item, since the class may have
    // gone since the last validation.
    if (auto *about = ClassRegistry::find<AboutService>(ClassName::QABAboutController))
        about->displayAboutWindow();
}

void QABMenuController::assistantMenuItemActivated(QObject *)
{
    if (auto *assistant = ClassRegistry::find<AssistantService>(ClassName::QABAssistantController))
        assistant->showAssistantWindow();
}

void QABMenuController::prefMenuItemActivated(QObject *)
{
    if (shell())
        shell()->startWindowPreferences();
}

void QABMenuController::checkUpdateMenuItemActivated(QObject *)
{
    if (auto *update = ClassRegistry::find<UpdateService>(ClassName::QABUpdateController))
        update->checkMenuActivated(nullptr);
}

void QABMenuController::newCardMenuItemActivated(QObject *sender)
{
    if (ContactModeController *contacts = contactsMode())
        contacts->addContact(sender);
}

void QABMenuController::newGroupMenuItemActivated(QObject *sender)
{
    if (ContactGroupController *groups = groupController())
        groups->addGroup(sender);
}

void QABMenuController::newEnterpriseGroupMenuItemActivated(QObject *sender)
{
    if (ContactGroupController *groups = groupController())
        groups->addEnterpriseGroup(sender);
}

void QABMenuController::newSmartGroupMenuItemActivated(QObject *sender)
{
    if (ContactGroupController *groups = groupController())
        groups->addSmartGroup(sender);
}

void QABMenuController::newTaskMenuItemActivated(QObject *sender)
{
    // In the contacts mode only the per-contact table is tried: if it is absent nothing happens,
    // and the task is not added to the general list instead. Unlike the table in addRecord, this
    // one is found and not created, so it outlives the command.
    if (contactModeOnShow()) {
        if (auto *tasks = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController))
            tasks->addTask(sender);
    } else if (auto *list = ClassRegistry::find<LocalTaskCreation>(ClassName::QABTaskLocalController)) {
        list->addTaskButtonActivated(sender);
    }
}

void QABMenuController::newComChatMenuItemActivated(QObject *)
{
    // The first member function serves the contacts mode and the second the other modes; addRecord
    // picks one. The fax, mailing and call commands work the same way.
    addRecord(this, &ContactComTable::addChatRecord, &ComModeController::addChatCom);
}

void QABMenuController::newComFaxMenuItemActivated(QObject *)
{
    addRecord(this, &ContactComTable::addFaxRecord, &ComModeController::addFaxCom);
}

void QABMenuController::newComMailingMenuItemActivated(QObject *)
{
    addRecord(this, &ContactComTable::addMailingRecord, &ComModeController::addMailingCom);
}

void QABMenuController::newComCallMenuItemActivated(QObject *)
{
    addRecord(this, &ContactComTable::addCallRecord, &ComModeController::addCallCom);
}

void QABMenuController::newMessageMenuItemActivated(QObject *)
{
    auto *documents = ClassRegistry::find<MessageDocumentController>(ClassName::QMEKDocumentController);
    MessageDocument *document =
        documents ? documents->openUntitledDocumentOfTypeDisplay(QStringLiteral("CW7Email"), true) : nullptr;
    // The delegate is the same QABAddressBookMailTemplates class that serves the mail templates,
    // found here through its QMEKDocDelegateProtocol interface. Without a document controller, or
    // if it opens no document, there is nothing to attach it to.
    if (document)
        document->setDocDelegate(
            ClassRegistry::find<QMEKDocDelegateProtocol>(ClassName::QABAddressBookMailTemplates));
}

void QABMenuController::newEmailingMessageMenuItemActivated(QObject *)
{
    if (auto *templates = ClassRegistry::find<MailTemplateService>(ClassName::QABAddressBookMailTemplates))
        templates->createNewEmailing();
}

void QABMenuController::exportGroupMenuItemActivated(QObject *sender)
{
    if (auto *contacts = ClassRegistry::find<ContactModeFrame>(ClassName::QABContactController))
        contacts->exportGroup(sender);
}

void QABMenuController::importContacts(QObject *sender)
{
    switchToContacts(sender);
    // After the switch has been drawn.
    QTimer::singleShot(0, this, [] {
        // The dialog is looked up when the timer fires, not when the command was given. The timer
        // has this controller as context, so nothing is called once the controller is destroyed.
        if (auto *dialog = ClassRegistry::find<ImportDialog>(ClassName::QABImportDialogController))
            dialog->showDialogPanel();
    });
}

void QABMenuController::importTasks(QObject *sender)
{
    switchToTasks(sender);
    // The import runs on a later pass of the event loop, and the sender may be deleted before
    // then; the QPointer turns null in that case, where a raw pointer would dangle.
    QPointer<QObject> item(sender);
    QTimer::singleShot(0, this, [item] {
        if (auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController))
            import->import(item);
    });
}

void QABMenuController::publishMenuItemActivated(QObject *)
{
    if (auto *publish = ClassRegistry::find<PublishService>(ClassName::QABPublishController))
        publish->showPublishPanel();
}

void QABMenuController::backupDBMenuItemActivated(QObject *)
{
    if (auto *backup = ClassRegistry::find<BackupService>(ClassName::QABDBBackupController))
        backup->backupDB();
}

void QABMenuController::restoreDBMenuItemActivated(QObject *)
{
    if (auto *backup = ClassRegistry::find<BackupService>(ClassName::QABDBBackupController))
        backup->restoreDB();
}

void QABMenuController::findMenuItemActivated(QObject *sender)
{
    if (shell())
        shell()->findActivated(sender);
}

void QABMenuController::multipleEditContactMenuItemActivated(QObject *sender)
{
    if (ContactModeController *contacts = contactsMode())
        contacts->editManyContact(sender);
}

void QABMenuController::editGroupMenuItemActivated(QObject *sender)
{
    if (ContactGroupController *groups = groupController())
        groups->editGroup(sender);
}

void QABMenuController::deleteGroupMenuItemActivated(QObject *sender)
{
    if (ContactGroupController *groups = groupController())
        groups->removeGroup(sender);
}

void QABMenuController::contactViewMenuItemActivated(QObject *sender)
{
    switchToContacts(sender);
}

void QABMenuController::taskViewMenuItemActivated(QObject *sender)
{
    switchToTasks(sender);
}

void QABMenuController::comViewMenuItemActivated(QObject *sender)
{
    switchToCommunications(sender);
}

void QABMenuController::todayViewMenuItemActivated(QObject *sender)
{
    // The switch comes first, so that the tasks are on show when today is chosen. If they already
    // are, the switch does nothing and today is still selected.
    switchToTasks(sender);
    if (TaskModeController *tasks = tasksMode())
        tasks->todayActivated(sender);
}

void QABMenuController::showMyCardMenuItemActivated(QObject *sender)
{
    // The card is selected straight after the switch, without the timer that importContacts uses
    // to let the new mode be drawn first.
    switchToContacts(sender);
    if (ContactModeController *contacts = contactsMode())
        contacts->selectMyCard();
}

void QABMenuController::allTasksMenuItemActivated(QObject *)
{
    // The period commands for tasks, and those for communications below, act on their mode's
    // controller without switching to it, unlike todayViewMenuItemActivated.
    if (TaskModeController *tasks = tasksMode())
        tasks->allTasksActivated();
}

void QABMenuController::monthTasksMenuItemActivated(QObject *)
{
    if (TaskModeController *tasks = tasksMode())
        tasks->monthTasksActivated();
}

void QABMenuController::weekTasksMenuItemActivated(QObject *)
{
    if (TaskModeController *tasks = tasksMode())
        tasks->weekTasksActivated();
}

void QABMenuController::dayTasksMenuItemActivated(QObject *)
{
    if (TaskModeController *tasks = tasksMode())
        tasks->dayTasksActivated();
}

void QABMenuController::allComMenuItemActivated(QObject *)
{
    showComPeriod("All");
}

void QABMenuController::monthComMenuItemActivated(QObject *)
{
    showComPeriod("Month");
}

void QABMenuController::weekComMenuItemActivated(QObject *)
{
    showComPeriod("Week");
}

void QABMenuController::dayComMenuItemActivated(QObject *)
{
    showComPeriod("Day");
}

void QABMenuController::mainWindowMenuItemActivated(QObject *)
{
    bringMainWindowToFront();
}

void QABMenuController::openHelpAddress(const char *key)
{
    // The address is not written in the code: the key is looked up in the CW7Strings table, so
    // each address can be changed there.
    const QString name = QLatin1String(key);
    const QString text = Strings::localized("CW7Strings", name);
    // Strict parsing makes a malformed address invalid where the tolerant mode would try to repair
    // it. The scheme is tested as well, since a text such as "help/index" is a valid relative URL
    // but names no page to open.
    const QUrl address(text, QUrl::StrictMode);
    // A missing entry answers its key, which is no address.
    if (text == name || !address.isValid() || address.scheme().isEmpty()) {
        Log::line(QStringLiteral("QABMenuController: no web address under %@ in CW7Strings"), name);
        return;
    }
    // The failure alert belongs to the window the user is working in. activeWindow is null when no
    // window of the program has the focus, and the main window then takes its place.
    QWidget *window = QApplication::activeWindow();
    if (!window && shell())
        window = shell()->mainWindow();
    // Without a browser the command would otherwise seem to do nothing.
    const auto tell = Alert::failureTeller(window, Strings::localized("CW7Strings", QStringLiteral("The page cannot be opened.")));
    // The callback holds copies of the text and the teller, so it may run after this method has
    // returned.
    Desktop::openUrl(address, this, [text, tell](const Status &opened) {
        if (!opened)
            Log::line(QStringLiteral("QABMenuController: cannot open %@: %@"), text, opened.error());
        // The teller receives every outcome, success included; only a failure is logged.
        tell(opened);
    });
}

void QABMenuController::showHelpActivated(QObject *)
{
    openHelpAddress("HelpPath");
}

void QABMenuController::showProductPageActivated(QObject *)
{
    openHelpAddress("ProductPage");
}

void QABMenuController::showFeedbackActivated(QObject *)
{
    openHelpAddress("ReportPage");
}

void QABMenuController::createNewCategory(QObject *sender)
{
    // Besides the menu bar's validation, this is the target of the "Edit Categories..." entry that
    // rebuildCategoryMenu adds to each of the three category menus.
    if (auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController))
        categories->createNewCategory(sender);
}
