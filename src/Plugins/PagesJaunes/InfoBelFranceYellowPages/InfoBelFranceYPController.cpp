/*
 * Supplies the settings for France's yellow pages, matched by position to InfoBelVariant's fields;
 * yellowPages turns the query to organisation and job title.
 */
#include "Plugins/PagesJaunes/InfoBelFranceYellowPages/InfoBelFranceYPController.h"

InfoBelFranceYPController::InfoBelFranceYPController()
    : InfoBelController({"InfobelFRController", QStringLiteral("/france/yp/"), /*sessionPageFirst*/ false, /*acceptLegal*/ true,
                         /*yellowPages*/ true, /*doubledLanguageSeparator*/ false, QStringLiteral("fr"),
                         QStringLiteral("France"), QStringLiteral("Currently, this module only works for France")})
{
}
