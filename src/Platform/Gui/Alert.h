#pragma once

#include "Platform/Expected.h"

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// An alert with up to three buttons, opened without blocking: a sheet on a window (modal to
// that window only) or, without a window, a free-standing one. Every text is shown as plain
// text, so a text taken from data can never turn into markup.
class Alert
{
public:
    // What the end handler receives for each button.
    enum ReturnCode { DefaultReturn = 1, AlternateReturn = 0, OtherReturn = -1 };
    using EndHandler = std::function<void(int returnCode)>;

    QString title;           // the first, bold line
    QString message;         // the text under it
    QString defaultButton;   // "OK" when empty
    QString alternateButton; // no such button when empty
    QString otherButton;     // no such button when empty

    // Shows the alert and returns at once. `handler` runs once, with the code of the button
    // chosen, at a turn of the event loop after the choice; the alert deletes itself meanwhile.
    // Escape, or closing the alert's window, chooses the alternate button, else the other one,
    // else the default one. An alert still open when its window is destroyed goes with it, and
    // its handler never runs; so does a handler whose window goes before its turn.
    QMessageBox *begin(QWidget *window, EndHandler handler = {}) const;

    // A handler for an outcome that comes later (an opening, a reveal): a failure opens an alert
    // titled `title` whose message is the failure's reason, on `window` while it is on screen,
    // else on the active window, else free-standing.
    static std::function<void(const Status &)> failureTeller(QWidget *window, QString title);
};
