#pragma once

#include "Contracts/MenuValidation.h"
#include "Controllers/QABApplicationDelegate.h"
#include "Platform/DelayedPerform.h"

#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QABMainWindow;

// The application's delegate. Its class initialisation registers the default settings and
// prepares the folders everything writes into; as delegate it answers the launch, the reopen
// and the quit, and opens the documents the desktop hands over, queueing those of the launch
// until the start is done.
//
// It also receives the commands of the main menu, which it puts on the main window: each turns
// into a call on the controller that does the work, reached through the class registry (absent:
// nothing happens), mostly after switching to the right mode. It rebuilds the category, plug-in
// and send-mail menus as they open, and has the shell validate every command.
class QABMenuController : public QObject, public QABApplicationDelegate, public MenuValidation
{
    Q_OBJECT

public:
    // The default settings shipped with the program: a dictionary from key to default value.
    static const QString DefaultSettingsResource;
    // How long after the start the documents handed over at launch are opened.
    static constexpr qint64 OpenQueuedDocumentsDelayMsecs = 1000;

    // Registers the default settings, makes the data folder with its "Communications" folder
    // and makes (or empties) the private temporary folder. main runs it once, before the first
    // instance exists and after the single-instance check, so that a second launch never
    // empties the running program's temporary folder.
    static void initializeClass();

    // Forbids the message documents' controller to make documents until the queue is opened,
    // and becomes the application object's delegate.
    explicit QABMenuController(QObject *parent = nullptr);
    ~QABMenuController() override;

    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    // Opens the document by its extension, or queues it while the program is launching; false
    // for an extension Cardwell does not open.
    bool applicationOpenFile(const QString &path) override;
    bool applicationShouldHandleReopenHasVisibleWindows(bool hasVisibleWindows) override;
    TerminateReply applicationShouldTerminate() override;

    void addFileToOpenPathes(const QString &path) { m_fileToOpenPathes.append(path); }
    QStringList fileToOpenPathes() const { return m_fileToOpenPathes; }

    // Puts the main menu on the window, once; the launch does it for the shell's main window.
    void loadMainMenu(QABMainWindow *window);
    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *labelCardMenu() const { return m_labelCardMenu; }
    QMenu *labelTaskMenu() const { return m_labelTaskMenu; }
    QMenu *labelComMenu() const { return m_labelComMenu; }
    QMenu *pluginMenu() const { return m_pluginMenu; }
    QMenu *sendMailMenu() const { return m_sendMailMenu; }

    // Disabled while the command's receiver is absent; otherwise what the shell answers for the
    // item (the mode on show decides).
    bool validateMenuItem(QFKMenuItem *item) override;
    // Rebuilds a category, plug-in or send-mail menu about to open; other menus stay as they are.
    void menuNeedsUpdate(QMenu *menu);
    // Sets the enabled state of every command of the main menu.
    void updateMenuItems();

    // The commands, each given the menu item as sender.
    Q_INVOKABLE void aboutMenuItemActivated(QObject *sender);
    Q_INVOKABLE void assistantMenuItemActivated(QObject *sender);
    Q_INVOKABLE void prefMenuItemActivated(QObject *sender);
    Q_INVOKABLE void checkUpdateMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newCardMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newGroupMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newEnterpriseGroupMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newSmartGroupMenuItemActivated(QObject *sender);
    // For the selected contacts in the contacts mode, in the local list elsewhere.
    Q_INVOKABLE void newTaskMenuItemActivated(QObject *sender);
    // For the selected contacts in the contacts mode (through a per-contact communications
    // controller made for the command), in the communications view elsewhere.
    Q_INVOKABLE void newComChatMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newComFaxMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newComMailingMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newComCallMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newMessageMenuItemActivated(QObject *sender);
    Q_INVOKABLE void newEmailingMessageMenuItemActivated(QObject *sender);
    Q_INVOKABLE void exportGroupMenuItemActivated(QObject *sender);
    // Switch the mode, then open the import on the next turn of the event loop.
    Q_INVOKABLE void importContacts(QObject *sender);
    Q_INVOKABLE void importTasks(QObject *sender);
    Q_INVOKABLE void publishMenuItemActivated(QObject *sender);
    Q_INVOKABLE void backupDBMenuItemActivated(QObject *sender);
    Q_INVOKABLE void restoreDBMenuItemActivated(QObject *sender);
    Q_INVOKABLE void findMenuItemActivated(QObject *sender);
    Q_INVOKABLE void multipleEditContactMenuItemActivated(QObject *sender);
    Q_INVOKABLE void editGroupMenuItemActivated(QObject *sender);
    Q_INVOKABLE void deleteGroupMenuItemActivated(QObject *sender);
    Q_INVOKABLE void contactViewMenuItemActivated(QObject *sender);
    Q_INVOKABLE void taskViewMenuItemActivated(QObject *sender);
    Q_INVOKABLE void comViewMenuItemActivated(QObject *sender);
    Q_INVOKABLE void todayViewMenuItemActivated(QObject *sender);
    Q_INVOKABLE void showMyCardMenuItemActivated(QObject *sender);
    Q_INVOKABLE void allTasksMenuItemActivated(QObject *sender);
    Q_INVOKABLE void monthTasksMenuItemActivated(QObject *sender);
    Q_INVOKABLE void weekTasksMenuItemActivated(QObject *sender);
    Q_INVOKABLE void dayTasksMenuItemActivated(QObject *sender);
    Q_INVOKABLE void allComMenuItemActivated(QObject *sender);
    Q_INVOKABLE void monthComMenuItemActivated(QObject *sender);
    Q_INVOKABLE void weekComMenuItemActivated(QObject *sender);
    Q_INVOKABLE void dayComMenuItemActivated(QObject *sender);
    Q_INVOKABLE void mainWindowMenuItemActivated(QObject *sender);
    // Open the address of "HelpPath", "ProductPage" or "ReportPage" of "CW7Strings"; a key
    // missing from the table opens nothing and is logged, an address nothing opens is told.
    Q_INVOKABLE void showHelpActivated(QObject *sender);
    Q_INVOKABLE void showProductPageActivated(QObject *sender);
    Q_INVOKABLE void showFeedbackActivated(QObject *sender);
    // "Edit Categories..." of the category menus: the categories service opens its pane.
    Q_INVOKABLE void createNewCategory(QObject *sender);

private:
    enum class CategoryKind { Contact, Task, Record };
    void rebuildCategoryMenu(QMenu *menu, CategoryKind kind);
    void rebuildPluginMenu();
    void rebuildSendMailMenu();
    void validateItemsOf(QMenu *menu);
    void openHelpAddress(const char *key);

    QStringList m_fileToOpenPathes; // the launch queue, in arrival order
    bool m_will = false;            // launching: documents are queued
    DelayedPerform m_openQueuedDocuments;
    QPointer<QMenuBar> m_menuBar;
    QPointer<QMenu> m_labelCardMenu;
    QPointer<QMenu> m_labelTaskMenu;
    QPointer<QMenu> m_labelComMenu;
    QPointer<QMenu> m_pluginMenu;
    QPointer<QMenu> m_sendMailMenu;
};
