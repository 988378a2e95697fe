/*
 * Supplies the settings that make the shared InfoBel engine search France's white pages; they go
 * by position, so their order must follow InfoBelVariant's fields.
 */
#include "Plugins/PagesJaunes/InfoBelFranceWhitePages/InfoBelFranceWPController.h"

InfoBelFranceWPController::InfoBelFranceWPController()
    : InfoBelController({"InfoBelFranceWPController", QStringLiteral("/france/wp/"), /*sessionPageFirst*/ true, /*acceptLegal*/ true,
                         /*yellowPages*/ false, /*doubledLanguageSeparator*/ false, QStringLiteral("fr"),
                         QStringLiteral("France"), QStringLiteral("Currently, this module only works for France")})
{
}
