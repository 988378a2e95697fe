#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/ContractTypes.h"

#include <QString>

class QABMainWindow;
class QABPreferencesProtocol;
class QAction;
class QLineEdit;
class QObject;

// The application object ("QABApplication"): window managers that cancelled a quit for an edited
// window ask to quit again once that window has closed.
class ApplicationTermination
{
public:
    virtual ~ApplicationTermination() = default;
    virtual void terminate(QObject *sender) = 0;
};

// A store's changes that could not reach the disk by the quit ("QABAddressBookController",
// "QABTaskLocalModel", "QABLabelController"), asked by the shell once the stop hooks have run, so that the user is told
// before the program ends.
class UnsavedAtQuit
{
public:
    virtual ~UnsavedAtQuit() = default;

    // Empty when everything is on the disk; else a sentence saying what is not, and whether the
    // next start applies it or it is lost.
    virtual QString changesNotSavedAtQuit() = 0;
    // Whether quitting now loses changes.
    virtual bool changesLostAtQuit() = 0;
    // Tries the writes again (room made, a lock gone).
    virtual void saveAgainAtQuit() = 0;
};

// What the other subsystems ask of the application shell ("QABController").
class MainWindowController
{
public:
    virtual ~MainWindowController() = default;

    // The main window; the modes show their sheets on it.
    virtual QABMainWindow *mainWindow() const = 0;
    // The main window's search field.
    virtual QLineEdit *searchTextField() const = 0;
    // Puts the text (empty for none) into the search field and redraws it; runs no search.
    virtual void tintin(const QString &text) = 0;
    // Empties the search field, then runs the search of the mode shown with the empty text.
    virtual void resetSearch() = 0;
    virtual void enableSearchTextField() = 0;
    // Puts the keyboard into the search field, starting no search.
    virtual void findActivated(QObject *sender) = 0;
    virtual void disableSearchTextField() = 0;
    // Redraws the content of the main window.
    virtual void reloadMainWindow() = 0;
    // Draws the digits in a badge on the application icon.
    virtual void displayBadgeWithNumber(const QString &text) = 0;
};

// The Emails preference pane ("QABMailPreferencesController").
class MailPreferencesPane
{
public:
    virtual ~MailPreferencesPane() = default;

    // Selects the e-mail template tab.
    virtual void showTemplateTabViewItem() = 0;
};

// The preferences window as the shell opens it ("QABController").
class PreferencesOpener
{
public:
    virtual ~PreferencesOpener() = default;

    // Registers the panes if not yet done, then shows the window on the client's pane.
    virtual void openPrefWithClient(QABPreferencesProtocol *client) = 0;
};

// The Preferences command ("QABController").
class PreferencesCommand
{
public:
    virtual ~PreferencesCommand() = default;

    // Registers the panes if not yet done, then shows the window on the pane last shown.
    virtual void startWindowPreferences() = 0;
};

// A source list: the contact list "QABContactPluginController", the task list
// "QABTaskPluginController" and the communications list "QABComPluginController".
class SourceList
{
public:
    virtual ~SourceList() = default;

    // The node of the selected row; null when none is selected.
    virtual QFKNodePtr selectedNode() = 0;
    // The titled view holding the list, made on first use.
    virtual QWidget *pluginView() = 0;
    // Shows the list's fixed first node(s) and reloads it.
    virtual void loadOutlineViewWithLocalPluginNode() = 0;
};

// The contact source list ("QABContactPluginController"). Its applicationIsStarting shows the
// address-book node alone, as loadOutlineViewWithLocalPluginNode does.
class ContactSourceList : public virtual SourceList, public virtual ApplicationLifecycle
{
public:
    // Redraws that node's row, so that a changed "Number" shows.
    virtual void reloadContactPluginNode(const QFKNodePtr &node) = 0;
    // Rebuilds the list from every contact source, keeping the selected node selected.
    virtual void reloadPluginData() = 0;
    // Selects that node's row alone, unless it is selected already.
    virtual void selectPluginNode(const QFKNodePtr &node) = 0;
};

// The task source list ("QABTaskPluginController").
class TaskSourceList : public virtual SourceList
{
public:
    virtual void reloadTaskPluginNode(const QFKNodePtr &node) = 0;
};

// The communications source list ("QABComPluginController").
class ComSourceList : public virtual SourceList
{
public:
    virtual void reloadComPluginNode(const QFKNodePtr &node) = 0;
    virtual void selectPluginNode(const QFKNodePtr &node) = 0;
};

// The Appearance pane ("QABAppearanceController").
class AppearanceService : public virtual ApplicationLifecycle
{
public:
    // Applies the stored fonts and stripes to the contact and task tables.
    virtual void applyAppearance() = 0;
};

// The update check ("QABUpdateController").
class UpdateService : public virtual ApplicationLifecycle
{
public:
    // Arms the automatic check's timer.
    virtual void startTimer() = 0;
    // The menu command and the About window's button: checks at once and reports in windows of
    // their own; the sender may be null.
    virtual void checkMenuActivated(QObject *sender) = 0;
};

// The About window ("QABAboutController").
class AboutService
{
public:
    virtual ~AboutService() = default;

    // Centres the window and brings it to the front.
    virtual void displayAboutWindow() = 0;
};

// The first-run assistant ("QABAssistantController").
class AssistantService
{
public:
    virtual ~AssistantService() = default;

    // Shows the assistant on its first page, hiding the main window.
    virtual void showAssistantWindow() = 0;
};

// The search-metadata checker ("QABMetadataCheckerController"), made for one check and released.
class MetadataChecker
{
public:
    virtual ~MetadataChecker() = default;

    // Counts the missing metadata files and offers to make them.
    virtual void startCheckingMetadataFiles() = 0;
};

// Backup and restore ("QABDBBackupController").
class BackupService
{
public:
    virtual ~BackupService() = default;

    // Restores the user's data from a backup package, after the user confirms.
    virtual void restoreDBFromFile(const QString &path) = 0;
    // The menu commands: a backup into a package the user names; a restore from a package the
    // user chooses.
    virtual void backupDB() = 0;
    virtual void restoreDB() = 0;
    // Before the program quits: a backup, or a restore that has changed nothing yet, is
    // cancelled; a restore that has begun changing the data is carried to its end. Returns
    // once no work of theirs runs and their progress window is gone.
    virtual void stopForQuit() = 0;
    // Whether a restore is under way (from its confirmation until it has ended).
    virtual bool isRestoring() const = 0;
    // At start, before the stores are read: puts back what a restore that a stop cut had set
    // aside.
    virtual void undoInterruptedRestore() = 0;
};

// The optional sharing plug-in ("QABRDVController").
class SharingService
{
public:
    virtual ~SharingService() = default;

    virtual void shareContactsButtonActivated(QObject *sender) = 0;
};

// The optional publishing plug-in ("QABPublishController").
class PublishService
{
public:
    virtual ~PublishService() = default;

    // Shows the plug-in's publishing panel.
    virtual void showPublishPanel() = 0;
};

// An optional plug-in with a command in the main menu's plug-in menu: the sharing plug-in
// ("QABRDVController") and the directory look-up ("QABPJController").
class PluginMenuCommand
{
public:
    virtual ~PluginMenuCommand() = default;

    // The plug-in's item, added to the plug-in menu each time it opens; null for none. The
    // plug-in keeps it; the menu only shows it.
    virtual QAction *pluginMenuItem() = 0;
};

class QMEKDocDelegateProtocol;

// A message document: one e-mail ("CW7Email") or a mailing from a template ("CW7Emailing").
class MessageDocument
{
public:
    virtual ~MessageDocument() = default;

    // The template service that supplies senders and keeps saved templates (not owned).
    virtual void setDocDelegate(QMEKDocDelegateProtocol *delegate) = 0;
    // The template file the mailing came from; saving the template writes there.
    virtual void setLastTemplatePath(const QString &path) = 0;
    // Shows the document's record and recipients again.
    virtual void reloadData() = 0;
    // Starts editing the template of `lastTemplatePath` (a mailing document).
    virtual void editTemplateActivated(QObject *sender) = 0;
    // Starts a new, empty template (a mailing document).
    virtual void newTemplateActivated(QObject *sender) = 0;
    // The document's window.
    virtual QWidget *emailWindow() const = 0;
    // Sends the e-mail (or the mailing) as the window's Send button does.
    virtual void sendActivated() = 0;
};

// The message documents ("QMEKDocumentController").
class MessageDocumentController
{
public:
    virtual ~MessageDocumentController() = default;

    // Whether new untitled message documents may be made (not while the program launches).
    virtual void setCanCreateDocuments(bool can) = 0;
    // A new, empty document of `type` ("CW7Email" or "CW7Emailing"), shown when `display`;
    // null while documents may not be made or for another type.
    virtual MessageDocument *openUntitledDocumentOfTypeDisplay(const QString &type, bool display) = 0;
    // The same, filled from the e-mail record (copied).
    virtual MessageDocument *openUntitledDocumentOfTypeDisplayEmail(const QString &type, bool display,
                                                                    const QCMKEmail &email) = 0;
    // A mailing from the template record to the contacts.
    virtual MessageDocument *openUntitledDocumentOfTypeDisplayEmailRecipients(const QString &type, bool display,
                                                                              const QCMKEmail &email,
                                                                              const QList<QCKPersonPtr> &recipients) = 0;
};
