/*
 * Names the engine DaPlusWP and sets its kind to persons.
 */
#include "Plugins/PagesJaunes/DaPlusWhitePages/DaPlusWPController.h"

DaPlusWPController::DaPlusWPController()
    : DaPlusController(QStringLiteral("DaPlusWP"), /*yellowPages*/ false)
{
}
