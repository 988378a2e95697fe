#pragma once

// The manager of one kind of separate window (contacts "QABContactWindowController", tasks
// "QABTaskWindowController", records "QABComCenterWindowController", enterprise groups
// "QABGroupWindowController"), keyed by the item's unique id.
class ItemWindowManager
{
public:
    virtual ~ItemWindowManager() = default;

    // Closes each window without unsaved edits; false at the first window with unsaved edits
    // (those closed so far stay closed, the rest are not looked at). True when all closed or
    // none was open.
    virtual bool closeAllWindows() = 0;
    // For a quit: asks each window with unsaved edits to close (the window asks the user); each
    // time one of them closes, the manager asks the application to quit again.
    virtual void closeAllEditedWindows() = 0;
};
