/*
 * Supplies the settings for the UK white pages, matched by position to InfoBelVariant's fields; of
 * the four engines, only this one doubles the language separator.
 */
#include "Plugins/PagesJaunes/InfoBelUKWhitePages/InfoBelUKWPController.h"

InfoBelUKWPController::InfoBelUKWPController()
    : InfoBelController({"InfoBelUKWPController", QStringLiteral("/uk/wp/"), /*sessionPageFirst*/ false, /*acceptLegal*/ false,
                         /*yellowPages*/ false, /*doubledLanguageSeparator*/ true, QStringLiteral("uk"),
                         QStringLiteral("United Kingdom"), QStringLiteral("Currently, this module only works for UK")})
{
}
