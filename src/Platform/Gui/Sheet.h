#pragma once

#include <functional>

class QDialog;
class QWidget;

// A panel of the program's own (a dialog its owner keeps) shown without blocking: as a sheet
// on a window (modal to that window only) or, without a window, free-standing. For the time of
// the sheet the panel is a child of the window; when it ends it is hidden and handed back to the
// parent it had, and the end handler gets the code at the next turn of the event loop (never
// inside the click that ended it; not at all when the panel is deleted before).
class Sheet
{
public:
    using EndHandler = std::function<void(int returnCode)>;

    // False, and nothing happens, while the panel is already on screen.
    static bool begin(QDialog *panel, QWidget *window, EndHandler handler = {});

    // Ends the sheet with `returnCode`. The panel's own accept() and reject() end it with
    // 1 and 0.
    static void end(QDialog *panel, int returnCode);
};
