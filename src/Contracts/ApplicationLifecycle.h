#pragma once

// The start and stop hooks of a controller. The shell sends them once each, in the order of its
// start and quit sequences; a controller without work at one of them keeps the default.
class ApplicationLifecycle
{
public:
    virtual ~ApplicationLifecycle() = default;

    // Sent once while the program starts, on the main thread.
    virtual void applicationIsStarting() {}
    // Sent once while the program quits, after every separate window has closed; the controller
    // writes what it keeps.
    virtual void applicationIsTerminating() {}
};
