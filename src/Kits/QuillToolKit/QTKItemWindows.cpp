/*
 * Places, raises and closes item windows for the typed tables built on this base. A window is put
 * at the cascade's point on the primary screen, and a close during a quit asks the application to
 * terminate again.
 */
#include "Kits/QuillToolKit/QTKItemWindows.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QRect screenGeometry(QTKItemWindowsBase::Screen part)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a fixed size still gives the cascade something to reckon with.
    if (!screen)
        return QRect(0, 0, 1024, 768);
    return part == QTKItemWindowsBase::Screen::Available ? screen->availableGeometry() : screen->geometry();
}

} // namespace

QTKItemWindowsBase::QTKItemWindowsBase(QObject *owner, Screen screen)
    : m_owner(owner), m_screen(screen), m_cascade(WindowCascade::initial(screenGeometry(screen).height()))
{
}

void QTKItemWindowsBase::placeWindow(QWidget *window, bool moveOn)
{
    const QRect screen = screenGeometry(m_screen);
    const QSizeF size = WindowPlacement::frame(window).size();
    const QPointF origin = moveOn ? m_cascade.place(screen.size(), size) : m_cascade.origin(screen.size(), size);
    // The cascade is given only sizes, so the area's own corner is added last: with an available
    // area starting at (0, 30), every window moves down by 30.
    window->move((WindowCascade::topLeftFor(origin, screen.height(), size.height()) + screen.topLeft()).toPoint());
}

void QTKItemWindowsBase::bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void QTKItemWindowsBase::windowClosed()
{
    if (!m_mustCloseAllWindow)
        return;
    // The quit starts over; it sets the mark again while edited windows remain.
    m_mustCloseAllWindow = false;
    if (auto *application = ClassRegistry::find<ApplicationTermination>(ClassName::QABApplication))
        application->terminate(m_owner);
}
