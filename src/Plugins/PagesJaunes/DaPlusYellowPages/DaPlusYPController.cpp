/*
 * Names the engine DaPlusYP and sets its kind to companies.
 */
#include "Plugins/PagesJaunes/DaPlusYellowPages/DaPlusYPController.h"

DaPlusYPController::DaPlusYPController()
    : DaPlusController(QStringLiteral("DaPlusYP"), /*yellowPages*/ true)
{
}
