#pragma once

#include <QString>

// What the application object asks of its delegate (QABMenuController).
class QABApplicationDelegate
{
public:
    enum TerminateReply { TerminateCancel = 0, TerminateNow = 1 };

    virtual ~QABApplicationDelegate() = default;

    virtual void applicationWillFinishLaunching() = 0;
    virtual void applicationDidFinishLaunching() = 0;
    // A document handed over by the desktop (at launch or later); false when it cannot be opened.
    virtual bool applicationOpenFile(const QString &path) = 0;
    // The user launched the program again without a document.
    virtual bool applicationShouldHandleReopenHasVisibleWindows(bool hasVisibleWindows) = 0;
    virtual TerminateReply applicationShouldTerminate() = 0;
};
