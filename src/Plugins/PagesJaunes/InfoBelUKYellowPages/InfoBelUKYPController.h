/*
 * Declares a plug-in that adds only its constructor and takes its searching from
 * InfoBelController.
 */
#pragma once

#include "Plugins/PagesJaunes/InfoBelController.h"

// InfoBel's UK yellow pages: companies.
class InfoBelUKYPController : public InfoBelController
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID YPPluginProtocol_iid)
    Q_INTERFACES(YPPluginProtocol)

public:
    InfoBelUKYPController();
};
