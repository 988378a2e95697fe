#pragma once

#include "Controllers/QABApplicationDelegate.h"
#include "Platform/DelayedPerform.h"

#include <QObject>
#include <QStringList>

// The application's delegate. Its class initialisation registers the default settings and
// prepares the folders everything writes into; as delegate it answers the launch, the reopen
// and the quit, and opens the documents the desktop hands over, queueing those of the launch
// until the start is done.
class QABMenuController : public QObject, public QABApplicationDelegate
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

private:
    QStringList m_fileToOpenPathes; // the launch queue, in arrival order
    bool m_will = false;            // launching: documents are queued
    DelayedPerform m_openQueuedDocuments;
};
