#pragma once

#include "Contracts/Categories.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Contracts/Import.h"
#include "Contracts/Modes.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"

#include <QObject>
#include <QStringList>
#include <QWidget>

#include <memory>

// A declaration is enough here, since the header only names a pointer to this type. Code that uses
// the store's contents must include the full class.
class QVKCalendarTodoManager;

// A stand-in registered under the name of a class the shell reaches, implementing every contract
// the shell calls. Every call is recorded in one journal shared by all of them, as
// "Name.operation" or "Name.operation(argument)", so tests check the order of calls across
// classes.
class RecordingController : public QObject,
                            public ContactModeFrame,
                            public TaskModeController,
                            public ComModeController,
                            public ContactSourceList,
                            public ContactModeController,
                            public TaskModel,
                            public ContactWindowManager,
                            public TaskWindowManager,
                            public ComWindowManager,
                            public TaskImport,
                            public MailTemplateService,
                            public BackupService,
                            public AppearanceService,
                            public UpdateService,
                            public AssistantService,
                            public SharingService,
                            public MessageDocumentController,
                            public ChatScannerModel,
                            public PresenceService
{
    Q_OBJECT

public:
    // Shared by all instances, which is what makes the order across different classes visible. It
    // is public, so a test can clear it or add its own marks between two steps.
    static QStringList journal;

    // Makes one and registers it under `name` as that class's shared instance. With
    // `recordCreation`, every look-up of the shared instance is journalled as "Name.sharedInstance".
    static RecordingController *registerAs(const QString &name, bool recordCreation = false);
    static void unregisterAll();
    // The journal without the split-view locks that every resize of the main window brings.
    static QStringList calls();

    // Constructor and destructor are defined outside the header because store is a unique_ptr to a
    // type that is only declared above. Both may have to delete the store, and that needs the
    // complete class, so an inline body would not compile for an includer that sees only the
    // declaration.
    RecordingController();
    ~RecordingController() override;

    QString name;
    // What closeAllWindows() returns. Set it to false to play a window manager whose windows
    // refuse to close; the call is journalled in both cases.
    bool closeAllWindowsAnswer = true;
    // The store todoManager answers; tests put the tasks a document may name into it.
    std::unique_ptr<QVKCalendarTodoManager> store;

    // ApplicationLifecycle
    void applicationIsStarting() override { record("applicationIsStarting"); }
    void applicationIsTerminating() override { record("applicationIsTerminating"); }
    // The modes
    bool validateMenuItem(QFKMenuItem *) override { return true; }
    // The sender is turned into text for the entry, so a test can check what was passed along.
    // Where a parameter has no name, as in todayActivated, its value cannot reach the journal and
    // only the call itself can be checked.
    void searchActivated(QObject *sender) override { record("searchActivated", senderText(sender)); }
    // A test of the locking itself has to read journal directly, because calls() filters these
    // entries out.
    void lockSplitViews() override { record("lockSplitViews"); }
    void unlockSplitViews() override { record("unlockSplitViews"); }
    QWidget *contactMainView() override { return view("contactMainView"); }
    QWidget *taskMainView() override { return view("taskMainView"); }
    QWidget *comMainView() override { return view("comMainView"); }
    void updateContactMainViewForPluginNode(const QFKNodePtr &node) override;
    void exportGroup(QObject *sender) override { record("exportGroup", senderText(sender)); }
    void reloadTaskView() override { record("reloadTaskView"); }
    void displayWithController(QObject *controller) override { record("displayWithController", senderText(controller)); }
    void todayActivated(QObject *) override { record("todayActivated"); }
    void allTasksActivated() override { record("allTasksActivated"); }
    void monthTasksActivated() override { record("monthTasksActivated"); }
    void weekTasksActivated() override { record("weekTasksActivated"); }
    void dayTasksActivated() override { record("dayTasksActivated"); }
    void completeTaskWithUID(const QString &uid) override { record("completeTaskWithUID", uid); }
    // With the period "week", for example, the entry ends in "periodePopupButtonActivated(week)".
    void periodePopupButtonActivated(const QString &period) override { record("periodePopupButtonActivated", period); }
    void addChatCom(QObject *) override { record("addChatCom"); }
    void addFaxCom(QObject *) override { record("addFaxCom"); }
    void addMailingCom(QObject *) override { record("addMailingCom"); }
    void addCallCom(QObject *) override { record("addCallCom"); }
    // Source lists: each answers a node named after it.
    QFKNodePtr selectedNode() override;
    QWidget *pluginView() override { return view("pluginView"); }
    void loadOutlineViewWithLocalPluginNode() override { record("loadOutlineViewWithLocalPluginNode"); }
    // The node is dropped, so the entry proves that a reload was asked for but not for which node.
    // The same holds for selectPluginNode below.
    void reloadContactPluginNode(const QFKNodePtr &) override { record("reloadContactPluginNode"); }
    void reloadPluginData() override { record("reloadPluginData"); }
    void selectPluginNode(const QFKNodePtr &) override { record("selectPluginNode"); }
    // The contacts mode
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return true; }
    QString lastResearch() override { return {}; }
    // Callers get a null node here, unlike from selectedNode(), so they must cope with a contacts
    // mode that has no node of its own.
    QFKNodePtr pluginNode() override { return nullptr; }
    QWidget *displayView() override { return view("displayView"); }
    QWidget *groupView() override { return view("groupView"); }
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *, const QMimeData *,
                                                                         const QFKNodePtr &, int) override
    {
        // Refuses any drop, and like the accept method below leaves no entry, so drag and drop
        // cannot be followed through the journal.
        return Qt::IgnoreAction;
    }
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, const QFKNodePtr &, int) override
    {
        return false;
    }
    // The two controllers are null and the selection below is empty, so code under test sees a
    // contacts mode with nothing selected and no detail pane to reach.
    ContactGroupController *groupController() override { return nullptr; }
    ContactWebViewController *webViewController() override { return nullptr; }
    QList<QCKPersonPtr> selectedObjects() override { return {}; }
    // Only file names are kept, so "/tmp/a/one.vcf" is noted as "one.vcf". Files of the same name
    // in different folders therefore look alike in the journal.
    void importContactsWithFilenames(const QStringList &paths) override { record("importContactsWithFilenames", names(paths)); }
    void import(QObject *) override { record("import"); }
    void addContact(QObject *) override { record("addContact"); }
    void editManyContact(QObject *) override { record("editManyContact"); }
    void selectMyCard() override { record("selectMyCard"); }
    void suicideReload() override { record("suicideReload"); }
    void startTabViews() override { record("startTabViews"); }
    void setColorForContactTableView(const QColor &) override { record("setColorForContactTableView"); }
    void setRowSizeForContactTableView(const QString &size) override { record("setRowSizeForContactTableView", size); }
    void setDoubleAction(DoubleAction action) override
    {
        // Any action other than Edit is noted as "openInSeparateWindow", so a value added to the
        // enum would be reported under that text until it gets its own case.
        record("setDoubleAction", action == DoubleAction::Edit ? "edit" : "openInSeparateWindow");
    }
    // The flag is not noted, so entries for keeping and for dropping the selection are identical.
    void reloadContactTableViewKeepingSelection(bool) override { record("reloadContactTableViewKeepingSelection"); }
    void addEnterpriseGroupRoleColumn() override { record("addEnterpriseGroupRoleColumn"); }
    void removeEnterpriseGroupRoleColumn() override { record("removeEnterpriseGroupRoleColumn"); }
    void updateEnterpriseRoleMenuForGroup(const std::shared_ptr<QCKOrganizationGroup> &) override
    {
        record("updateEnterpriseRoleMenuForGroup");
    }
    void sendMailTo(QFKMenuItem *) override { record("sendMailTo"); }
    // The task model
    QImage statusTaskImage() override { return {}; }
    QString statusTaskString() override { return {}; }
    bool isReadOnly() override { return false; }
    // The getters and setters from here to setLastSearch hold no state: a value that is set is
    // discarded, and reading gives an invalid date, 0 or an empty string again. None of them is
    // journalled.
    QDateTime lastCalendarDate() override { return {}; }
    void setLastCalendarDate(const QDateTime &) override {}
    int taskMode() override { return 0; }
    void setTaskMode(int) override {}
    QString lastSearch() override { return {}; }
    void setLastSearch(const QString &) override {}
    void saveDataSource() override { record("saveDataSource"); }
    void setPathForTodoManager(const QString &) override {}
    // Reports failure whatever the path and reads no file. Tasks get into the model through the
    // store member instead.
    bool loadTodoManagerWithContentsOfFile(const QString &) override { return false; }
    QVKCalendarTodoManager *todoManager() override;
    QFKNodePtr pluginTaskNode() override { return nullptr; }
    void restoreFromFile(const QString &path) override { record("restoreFromFile", names({path})); }
    // The window managers
    bool closeAllWindows() override
    {
        // Noted before the answer is given, so a refused close shows up in the journal as well.
        record("closeAllWindows");
        return closeAllWindowsAnswer;
    }
    void closeAllEditedWindows() override { record("closeAllEditedWindows"); }
    void reloadSLViewForContact(const QCKPersonPtr &) override { record("reloadSLViewForContact"); }
    void reloadSLViewForAllContacts() override { record("reloadSLViewForAllContacts"); }
    void reloadWebViewForAllContacts() override { record("reloadWebViewForAllContacts"); }
    void reloadIChatStatus() override { record("reloadIChatStatus"); }
    void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) override;
    void openInSeparateWindow(const QList<QCMKRecordPtr> &records) override;
    void editInSeparateWindow(const QList<QCMKRecordPtr> &records) override;
    void editInSeparateWindowIsEdited(const QCMKRecordPtr &record, bool edited) override;
    void forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &records) override;
    void reloadRecordLabel(const QCMKRecordPtr &record) override;
    // The other services
    void importTasksWithFilenames(const QStringList &paths) override { record("importTasksWithFilenames", names(paths)); }
    void importCsvActivated(QObject *) override { record("importCsvActivated"); }
    // With this fixed answer, code that waits for an import to end finds none running. Asking
    // leaves no entry, so repeated polling does not disturb a comparison of the journal.
    bool isImporting() const override { return false; }
    void finishForQuit() override { record("finishForQuit"); }
    void menuNeedsUpdate(QMenu *) override { record("menuNeedsUpdate"); }
    MessageDocument *openEmailTo(const MailTemplateRecipient &) override
    {
        record("openEmailTo");
        // No document is made, so the caller receives null and must not use the result unchecked.
        // The untitled document methods below answer the same way.
        return nullptr;
    }
    void addTemplateWithFilename(const QString &path) override { record("addTemplateWithFilename", names({path})); }
    void createNewEmailing() override { record("createNewEmailing"); }
    // An empty map means that no mail templates exist for whatever is built from it.
    QMap<QString, QStringList> templateDictionary() override { return {}; }
    QList<QWidget *> prefTabViewItems() override { return {}; }
    void restoreDBFromFile(const QString &path) override { record("restoreDBFromFile", names({path})); }
    void backupDB() override { record("backupDB"); }
    void restoreDB() override { record("restoreDB"); }
    void stopForQuit() override { record("stopForQuit"); }
    bool isRestoring() const override { return false; }
    // Does nothing and leaves no entry, so the journal cannot show whether it was called.
    void undoInterruptedRestore() override {}
    void applyAppearance() override { record("applyAppearance"); }
    void startTimer() override { record("startTimer"); }
    void checkMenuActivated(QObject *sender) override { record("checkMenuActivated", senderText(sender)); }
    void showAssistantWindow() override { record("showAssistantWindow"); }
    void shareContactsButtonActivated(QObject *sender) override { record("shareContactsButtonActivated", senderText(sender)); }
    // The flag is written out, giving "setCanCreateDocuments(true)" or
    // "setCanCreateDocuments(false)", so a test can tell allowing documents from forbidding them.
    void setCanCreateDocuments(bool can) override { record("setCanCreateDocuments", can ? "true" : "false"); }
    MessageDocument *openUntitledDocumentOfTypeDisplay(const QString &type, bool) override
    {
        // Only the type is noted, not the display flag. The two longer variants below also leave
        // out the email and the recipients; their different operation names show which one was
        // called.
        record("openUntitledDocumentOfTypeDisplay", type);
        return nullptr;
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmail(const QString &type, bool, const QCMKEmail &) override
    {
        record("openUntitledDocumentOfTypeDisplayEmail", type);
        return nullptr;
    }
    MessageDocument *openUntitledDocumentOfTypeDisplayEmailRecipients(const QString &type, bool, const QCMKEmail &,
                                                                      const QList<QCKPersonPtr> &) override
    {
        record("openUntitledDocumentOfTypeDisplayEmailRecipients", type);
        return nullptr;
    }
    void setDelegate(QObject *delegate) override { record("setDelegate", senderText(delegate)); }
    // Presence is fixed to nobody connected, a default-constructed account and no chat account,
    // whoever is asked about.
    bool isConnected(const QCKPersonPtr &) override { return false; }
    Account connectedBuddyAccount(const QCKPersonPtr &) override { return {}; }
    bool hasChatAccount(const QCKPersonPtr &) override { return false; }

private:
    // Needs an instance because the entry starts with its name, while senderText and names are
    // static helpers that only prepare the argument.
    void record(const char *operation, const QString &argument = QString());
    QWidget *view(const char *operation);
    static QString senderText(QObject *sender);
    static QString names(const QStringList &paths); // file names, so paths of a test folder read short
};

// Stands for the search-metadata checker, which the start makes, runs and releases.
class RecordingMetadataChecker : public QObject, public MetadataChecker
{
    Q_OBJECT

public:
    // The class name is spelled out because this type is no RecordingController and cannot use its
    // private record(). A full life reads init, startCheckingMetadataFiles, release.
    RecordingMetadataChecker() { RecordingController::journal << QStringLiteral("QABMetadataCheckerController.init"); }
    // Written on destruction, so this entry shows when the owner let the checker go. If it is
    // missing, the checker was still alive when the journal was read.
    ~RecordingMetadataChecker() override { RecordingController::journal << QStringLiteral("QABMetadataCheckerController.release"); }
    void startCheckingMetadataFiles() override
    {
        RecordingController::journal << QStringLiteral("QABMetadataCheckerController.startCheckingMetadataFiles");
    }
};
