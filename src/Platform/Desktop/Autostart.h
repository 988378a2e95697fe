#pragma once

#include "Platform/Expected.h"

#include <QString>

// Whether the program opens at login, kept as an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/com.cobaltwren.Cardwell.desktop (~/.config when unset).
class Autostart
{
public:
    static QString entryPath();
    // True when the entry exists and is not hidden or disabled.
    static bool autoLaunch();
    // Writes the entry (running this program) or removes it.
    static Status setAutoLaunch(bool launch);
};
