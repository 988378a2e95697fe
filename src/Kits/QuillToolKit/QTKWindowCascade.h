#pragma once

#include <QPointF>
#include <QSizeF>

// Where new item windows (records, tasks) go: each one 20 points right of and below the last;
// a series that would leave the screen starts again 32 points below the top, 30 points further
// right than the previous series. Coordinates count from the screen's bottom-left corner, y upwards.
struct QTKWindowCascade
{
    double deltax = 100;      // x of the next origin before the series' shift
    double deltay = 0;        // y of the next origin (the window's bottom-left corner)
    int windowDeltaCount = 0; // how many times the series started again

    // The state at launch on a screen `screenHeight` high.
    static QTKWindowCascade initial(double screenHeight);

    // The bottom-left origin of the next window, and the state moved on.
    QPointF place(const QSizeF &screen, const QSizeF &window);

    // The top-left corner, in the screen's own top-down coordinates, of a window whose
    // bottom-left origin is `origin`.
    static QPointF topLeftFor(const QPointF &origin, double screenHeight, double windowHeight);
};
