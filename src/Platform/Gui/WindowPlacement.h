#pragma once

#include <QMargins>
#include <QRect>

class QApplication;
class QScreen;
class QWidget;

// Keeps windows inside the available area of their screen (what panels and docks leave; on a
// screen scaled by a fraction, less two points at its edges for the rounding), their
// decorations included. A window is fitted as it is shown: made smaller, down to its minimum
// size, and moved inside. A window without a place of its own (none given by the program, nor
// kept from an earlier showing) opens centred over its parent's window, else over the main
// window; a dialog is only made small enough to fit and centres itself there. Once the desktop
// has shown a window with its real decorations, it is moved again only when that frame leaves
// the area. Maximised and full-screen windows, menus and tool tips are left to the desktop.
class WindowPlacement
{
public:
    // The area of `screen` windows are kept in, decorations included.
    static QRect availableArea(const QScreen *screen);

    // `frame` (a window with its decorations) fitted into `available`: no larger than it unless
    // `minimum` is, and moved as little as needed; a frame that cannot fit keeps its top left
    // corner (and so its title bar) on the area.
    static QRect fitted(const QRect &frame, const QRect &available, const QSize &minimum);

    // The decorations the desktop gives `window`: its own once drawn, else those of a window it
    // has drawn, else the last ones known (lastDecorations), else an estimate from the style's
    // title bar.
    static QMargins decorations(const QWidget *window);
    // The decorations of the last window the desktop drew (none yet: null). Kept from one run
    // to the next, they give a window its place to the pixel before anything is drawn.
    static QMargins lastDecorations();
    // Those of an earlier run, until the desktop draws a window.
    static void setLastDecorations(const QMargins &margins);

    // Where `window`, a top-level widget, stands with the decorations its native window has now:
    // QWidget's own copy of them can lag behind the desktop's for a while after the window is
    // taken in (seen at none, and making a frame 1 pixel square).
    static QRect frame(const QWidget *window);

    // The place and size (without decorations) that keep `client`, a place of `window`, inside
    // the available area of the screen it lies on, decorations included.
    static QRect fittedClient(const QWidget *window, const QRect &client);

    // Fits `window`, a top-level widget, into its screen's available area.
    static void keepInsideScreen(QWidget *window);

    // Places `window`, a top-level widget, centred over `over` (over its screen's available area
    // when null), and fits it there.
    static void openOver(QWidget *window, const QWidget *over);

    // From now on every window `application` shows is fitted as it is shown.
    static void install(QApplication *application);
    // The window that windows without a parent open over, while it lives.
    static void setMainWindow(QWidget *window);
};
