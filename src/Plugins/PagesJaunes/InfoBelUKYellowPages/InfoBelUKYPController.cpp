/*
 * Supplies the settings for the UK yellow pages, matched by position to InfoBelVariant's fields;
 * unlike the French ones, its queries carry no AcceptLegal prefix.
 */
#include "Plugins/PagesJaunes/InfoBelUKYellowPages/InfoBelUKYPController.h"

InfoBelUKYPController::InfoBelUKYPController()
    : InfoBelController({"InfobelFRController", QStringLiteral("/uk/yp/"), /*sessionPageFirst*/ false, /*acceptLegal*/ false,
                         /*yellowPages*/ true, /*doubledLanguageSeparator*/ false, QStringLiteral("uk"),
                         QStringLiteral("United Kingdom"), QStringLiteral("Currently, this module only works for UK")})
{
}
