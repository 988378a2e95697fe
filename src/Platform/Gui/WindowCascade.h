#pragma once

#include <QPointF>
#include <QSizeF>

// Where new item windows go (records, contacts): each one 20 points right of and below the last;
// a series that would leave the screen starts again 32 points below the top, 30 points further
// right than the previous series. Coordinates count from the screen's bottom-left corner, y
// upwards; topLeftFor turns an origin into Qt's top-down coordinates.
struct WindowCascade
{
    double deltax = 100;      // x of the next origin before the series' shift
    double deltay = 0;        // y of the next origin (the window's bottom-left corner)
    int windowDeltaCount = 0; // how many times the series started again

    // The state at launch on a screen `screenHeight` high.
    static WindowCascade initial(double screenHeight);

    // The bottom-left origin of a window at the current point, after starting the series again
    // when the window would be too wide or the point has fallen below the screen. The point
    // itself does not move on.
    QPointF origin(const QSizeF &screen, const QSizeF &window);
    // The point moves 20 right and 20 down.
    void moveOn();
    // origin, then moveOn.
    QPointF place(const QSizeF &screen, const QSizeF &window);

    // The top-left corner, in the screen's own top-down coordinates, of a window whose
    // bottom-left origin is `origin`.
    static QPointF topLeftFor(const QPointF &origin, double screenHeight, double windowHeight);
};
