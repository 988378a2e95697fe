/*
 * Exposes the DaPlus company search to Qt's plugin loader through the YPPluginProtocol interface.
 */
#pragma once

#include "Plugins/PagesJaunes/DaPlusController.h"

// DaPlus's yellow pages: companies.
class DaPlusYPController : public DaPlusController
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID YPPluginProtocol_iid)
    Q_INTERFACES(YPPluginProtocol)

public:
    DaPlusYPController();
};
