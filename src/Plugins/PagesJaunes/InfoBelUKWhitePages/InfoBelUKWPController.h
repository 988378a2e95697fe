/*
 * Declares a plug-in that adds only its constructor; the search comes from InfoBelController.
 */
#pragma once

#include "Plugins/PagesJaunes/InfoBelController.h"

// InfoBel's UK white pages: persons.
class InfoBelUKWPController : public InfoBelController
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID YPPluginProtocol_iid)
    Q_INTERFACES(YPPluginProtocol)

public:
    InfoBelUKWPController();
};
