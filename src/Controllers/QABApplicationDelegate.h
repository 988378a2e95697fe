#pragma once

#include <QString>

// What the application object asks of its delegate (QABMenuController).
class QABApplicationDelegate
{
public:
    // TerminateLater: the quit is decided (its stop hooks ran) but the delegate tells the user
    // something first, and ends the program with QABApplication::finishTerminating.
    enum TerminateReply { TerminateCancel = 0, TerminateNow = 1, TerminateLater = 2 };

    virtual ~QABApplicationDelegate() = default;

    virtual void applicationWillFinishLaunching() = 0;
    virtual void applicationDidFinishLaunching() = 0;
    // A document handed over by the desktop (at launch or later); false when it cannot be opened.
    virtual bool applicationOpenFile(const QString &path) = 0;
    // The user launched the program again without a document.
    virtual bool applicationShouldHandleReopenHasVisibleWindows(bool hasVisibleWindows) = 0;
    virtual TerminateReply applicationShouldTerminate() = 0;
};
