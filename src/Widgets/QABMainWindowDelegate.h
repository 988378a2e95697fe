#pragma once

#include <QSize>

class QABMainWindow;

// What the main window asks of its delegate (the main window controller).
class QABMainWindowDelegate
{
public:
    virtual ~QABMainWindowDelegate() = default;

    // Asked when the window is closed; true lets it close.
    virtual bool windowShouldClose(QABMainWindow *window) = 0;
    // Asked for every size the window is about to take, before its views are laid out for it;
    // answers the size the window may have.
    virtual QSize windowWillResizeToSize(QABMainWindow *window, const QSize &proposedSize) = 0;
    // Told once the window and its views have the new size.
    virtual void windowDidResize(QABMainWindow *window) = 0;
};
