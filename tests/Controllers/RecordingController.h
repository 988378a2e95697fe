#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

// A stand-in registered under the name of a class the shell reaches by name. Every operation
// the shell may call is recorded in one journal shared by all of them, as "Name.operation" or
// "Name.operation(argument)", so tests check the order of calls across classes.
class RecordingController : public QObject
{
    Q_OBJECT

public:
    static QStringList journal;

    // Makes one and registers it under `name` as that class's shared instance. With
    // `recordCreation`, every look-up of the shared instance is journalled as "Name.sharedInstance".
    static RecordingController *registerAs(const QString &name, bool recordCreation = false);
    static void unregisterAll();
    // The journal without the split-view locks that every resize of the main window brings.
    static QStringList calls();

    QString name;
    bool closeAllWindowsAnswer = true;
    QString knownTaskId; // the one task findTodoWithId finds

    Q_INVOKABLE void applicationIsStarting() { record("applicationIsStarting"); }
    Q_INVOKABLE void applicationIsTerminating() { record("applicationIsTerminating"); }
    Q_INVOKABLE QWidget *contactMainView() { return view("contactMainView"); }
    Q_INVOKABLE QWidget *taskMainView() { return view("taskMainView"); }
    Q_INVOKABLE QWidget *comMainView() { return view("comMainView"); }
    Q_INVOKABLE void lockSplitViews() { record("lockSplitViews"); }
    Q_INVOKABLE void unlockSplitViews() { record("unlockSplitViews"); }
    Q_INVOKABLE QVariant selectedNode() { return QStringLiteral("node of ") + name; }
    Q_INVOKABLE void updateContactMainViewForPluginNode(const QVariant &node) { record("updateContactMainViewForPluginNode", node.toString()); }
    Q_INVOKABLE void reloadTaskView() { record("reloadTaskView"); }
    Q_INVOKABLE void startTabViews() { record("startTabViews"); }
    Q_INVOKABLE void searchActivated(QObject *sender) { record("searchActivated", senderText(sender)); }
    Q_INVOKABLE void shareContactsButtonActivated(QObject *sender) { record("shareContactsButtonActivated", senderText(sender)); }
    Q_INVOKABLE void setDelegate(QObject *delegate) { record("setDelegate", senderText(delegate)); }
    Q_INVOKABLE void applyAppearance() { record("applyAppearance"); }
    Q_INVOKABLE void startTimer() { record("startTimer"); }
    Q_INVOKABLE void showAssistantWindow() { record("showAssistantWindow"); }
    Q_INVOKABLE void installPlugin(QObject *sender) { record("installPlugin", senderText(sender)); }
    Q_INVOKABLE bool closeAllWindows()
    {
        record("closeAllWindows");
        return closeAllWindowsAnswer;
    }
    Q_INVOKABLE void closeAllEditedWindows() { record("closeAllEditedWindows"); }
    Q_INVOKABLE void loadDefaultProperties() { record("loadDefaultProperties"); }
    Q_INVOKABLE void setCanCreateDocuments(bool can) { record("setCanCreateDocuments", can ? "true" : "false"); }
    Q_INVOKABLE void importContactsWithFilenames(const QStringList &paths) { record("importContactsWithFilenames", names(paths)); }
    Q_INVOKABLE void importTasksWithFilenames(const QStringList &paths) { record("importTasksWithFilenames", names(paths)); }
    Q_INVOKABLE void addTemplateWithFilename(const QString &path) { record("addTemplateWithFilename", names({path})); }
    Q_INVOKABLE void restoreDBFromFile(const QString &path) { record("restoreDBFromFile", names({path})); }
    Q_INVOKABLE void openInSeparateWindow(const QVariantList &records);
    Q_INVOKABLE QObject *todoManager() { return this; }
    Q_INVOKABLE QVariant findTodoWithId(const QString &taskId);
    Q_INVOKABLE void openInSeparateWindowWithTask(const QVariant &task) { record("openInSeparateWindowWithTask", task.toString()); }

private:
    void record(const char *operation, const QString &argument = QString());
    QWidget *view(const char *operation);
    static QString senderText(QObject *sender);
    static QString names(const QStringList &paths); // file names, so paths of a test folder read short
};

// Stands for the search-metadata checker, which the start makes, runs and releases.
class RecordingMetadataChecker : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE RecordingMetadataChecker() { RecordingController::journal << QStringLiteral("QABMetadataCheckerController.init"); }
    ~RecordingMetadataChecker() override { RecordingController::journal << QStringLiteral("QABMetadataCheckerController.release"); }
    Q_INVOKABLE void startCheckingMetadataFiles()
    {
        RecordingController::journal << QStringLiteral("QABMetadataCheckerController.startCheckingMetadataFiles");
    }
};
