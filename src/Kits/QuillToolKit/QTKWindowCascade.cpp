/*
 * Keeps a running origin that each place call returns and then moves on, so one series needs one
 * object.
 */
#include "Kits/QuillToolKit/QTKWindowCascade.h"

QTKWindowCascade QTKWindowCascade::initial(double screenHeight)
{
    QTKWindowCascade cascade;
    cascade.deltay = screenHeight - 600;
    return cascade;
}

QPointF QTKWindowCascade::place(const QSizeF &screen, const QSizeF &window)
{
    // From y 300, the 17th window finds -20 and starts again: 300 high on a 900-high screen, it
    // goes to (130, 568).
    if (window.width() > screen.width() - deltax || deltay < 0) {
        deltax = 100;
        deltay = screen.height() - 32 - window.height();
        ++windowDeltaCount;
    }
    const QPointF origin(30.0 * windowDeltaCount + deltax, deltay);
    deltax += 20;
    deltay -= 20;
    return origin;
}

QPointF QTKWindowCascade::topLeftFor(const QPointF &origin, double screenHeight, double windowHeight)
{
    return {origin.x(), screenHeight - origin.y() - windowHeight};
}
