#pragma once

#include "Kits/QuillPrefKit/QPKIconbarPrefItem.h"

#include <QUrl>

class QObject;
class QWidget;

// What every preference pane answers. A pane is a single instance that lives as long as the
// program; the preferences window keeps a plain pointer to it.
//
// When the window calls a pane:
// - loadPreferences: each time it shows the pane (a pane also runs it itself when it likes);
// - savePreferences: each time it leaves the pane while on screen (for another pane or the
//   overview of all panes) and when it closes while showing the pane, the program's quit
//   included. Nothing else saves a pane, so a pane that stores every change at once does
//   nothing here.
// - defaultsActivated: when the user asks for the pane's defaults (the sender is the button);
// - helpURL: when it shows the pane; a valid address shows a help button.
class QABPreferencesProtocol
{
public:
    virtual ~QABPreferencesProtocol() = default;

    // Builds the pane and its item; the program runs it once, just before registering the pane.
    virtual void setupPreferences() = 0;
    virtual void loadPreferences() = 0;  // settings to controls
    virtual void savePreferences() = 0;  // controls to settings
    virtual void defaultsActivated(QObject *sender) = 0;
    // Shown under the toolbar when the pane is chosen; the window takes it into its own page
    // stack, so it is deleted with the window. Nothing answered gives an empty page.
    virtual QWidget *preferencesClientView() = 0;
    virtual QPKIconbarPrefItem iconbarPrefItem() const = 0;
    virtual QUrl helpURL() const { return {}; }
};
