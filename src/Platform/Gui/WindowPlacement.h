#pragma once

#include <QRect>

class QApplication;
class QWidget;

// Keeps windows inside the available area of their screen (what panels and docks leave): a
// window about to be shown that would reach past it is made smaller, down to its minimum size,
// and moved inside, its frame included. Maximised and full-screen windows, menus and tool tips
// are left to the desktop.
class WindowPlacement
{
public:
    // `frame` (a window with its decorations) fitted into `available`: no larger than it unless
    // `minimum` is, and moved as little as needed; a frame that cannot fit keeps its top left
    // corner on the area.
    static QRect fitted(const QRect &frame, const QRect &available, const QSize &minimum);

    // Fits `window`, a top-level widget, into its screen's available area.
    static void keepInsideScreen(QWidget *window);

    // From now on every window `application` shows is fitted as it is shown.
    static void install(QApplication *application);
};
