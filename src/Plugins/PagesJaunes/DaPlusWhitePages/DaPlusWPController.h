/*
 * Exposes the DaPlus person search to Qt's plugin loader through the YPPluginProtocol interface.
 */
#pragma once

#include "Plugins/PagesJaunes/DaPlusController.h"

// DaPlus's white pages: persons.
class DaPlusWPController : public DaPlusController
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID YPPluginProtocol_iid)
    Q_INTERFACES(YPPluginProtocol)

public:
    DaPlusWPController();
};
