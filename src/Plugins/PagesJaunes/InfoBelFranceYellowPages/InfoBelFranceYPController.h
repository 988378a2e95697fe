/*
 * Declares a plug-in that adds only its constructor and takes its searching from
 * InfoBelController.
 */
#pragma once

#include "Plugins/PagesJaunes/InfoBelController.h"

// InfoBel's French yellow pages: companies.
class InfoBelFranceYPController : public InfoBelController
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID YPPluginProtocol_iid)
    Q_INTERFACES(YPPluginProtocol)

public:
    InfoBelFranceYPController();
};
