/*
 * Steps a point right and down for each window placed, and restarts the series near the top when
 * room runs out.
 */
#include "Platform/Gui/WindowCascade.h"

WindowCascade WindowCascade::initial(double screenHeight)
{
    WindowCascade cascade;
    cascade.deltay = screenHeight - 600;
    return cascade;
}

QPointF WindowCascade::origin(const QSizeF &screen, const QSizeF &window)
{
    // On a 1920 by 1080 screen, windows of 800 by 600 start at (100, 480); after 25 steps deltay
    // is -20, so the 26th goes to (130, 448).
    if (window.width() > screen.width() - deltax || deltay < 0) {
        deltax = 100;
        deltay = screen.height() - 32 - window.height();
        ++windowDeltaCount;
    }
    return {30.0 * windowDeltaCount + deltax, deltay};
}

void WindowCascade::moveOn()
{
    deltax += 20;
    deltay -= 20;
}

QPointF WindowCascade::place(const QSizeF &screen, const QSizeF &window)
{
    const QPointF placed = origin(screen, window);
    moveOn();
    return placed;
}

QPointF WindowCascade::topLeftFor(const QPointF &origin, double screenHeight, double windowHeight)
{
    return {origin.x(), screenHeight - origin.y() - windowHeight};
}
