#pragma once

class QABPreferencesProtocol;
class QPKPreferenceController;

// The panes of the preferences window, registered in their fixed order: the General pane, then
// the panes of the subsystems and plug-ins, each reached by class name and left out while its
// class is absent; a class present without the pane interface is left out with one log line.
// Each gets setupPreferences first (all but the map plug-in's). General, Contacts, the print tray
// and Appearance are default toolbar items. Also gives the window its icon and the order of the
// categories.
namespace PreferencePanes {

void registerAll(QPKPreferenceController *window, QABPreferencesProtocol *general);

} // namespace PreferencePanes
