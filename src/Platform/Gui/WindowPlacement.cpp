#include "Platform/Gui/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The window's decorations; before the desktop has drawn them, those of a window it has drawn.
QMargins decorations(const QWidget *window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (const QWindow *own = window->windowHandle(); own && !own->frameMargins().isNull())
        return own->frameMargins();
    QList<const QWidget *> others;
    if (const QWidget *parent = window->parentWidget())
        others.append(parent->window());
    if (const QWidget *active = QApplication::activeWindow())
        others.append(active);
    for (const QWidget *other : QApplication::topLevelWidgets())
        others.append(other);
    for (const QWidget *other : std::as_const(others)) {
        const QWindow *drawn = other->windowHandle();
        if (other != window && other->isVisible() && drawn && !drawn->frameMargins().isNull())
            return drawn->frameMargins();
    }
    return {};
}

class PlacementOnShow : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent before the window reaches the screen; the desktop's own showing (a window brought
        // back from the dock) comes as a spontaneous event.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow())
                WindowPlacement::keepInsideScreen(widget);
        }
        return false;
    }
};

} // namespace

QRect WindowPlacement::fitted(const QRect &frame, const QRect &available, const QSize &minimum)
{
    QRect result(frame.topLeft(), frame.size().boundedTo(available.size()).expandedTo(minimum));
    if (result.right() > available.right())
        result.moveRight(available.right());
    if (result.bottom() > available.bottom())
        result.moveBottom(available.bottom());
    if (result.left() < available.left())
        result.moveLeft(available.left());
    if (result.top() < available.top())
        result.moveTop(available.top());
    return result;
}

void WindowPlacement::keepInsideScreen(QWidget *window)
{
    if (!window || !window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        break;
    default:
        return; // menus, tool tips and the like place themselves
    }
    if (QLayout *layout = window->layout())
        layout->activate(); // the minimum size it will have on screen
    // Where it is about to go: at the size the program gave it, at the place the program gave
    // it, else where the platform put it when it made the window (centred on its parent, say).
    QRect client = window->geometry();
    if (const QWindow *handle = window->windowHandle(); handle && !window->testAttribute(Qt::WA_Moved))
        client.moveTopLeft(handle->geometry().topLeft());
    const QMargins margins = decorations(window);
    const QRect frame = client.marginsAdded(margins);
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect inside =
        fitted(frame, screen->availableGeometry(), window->minimumSize().grownBy(margins)).marginsRemoved(margins);
    if (inside != client)
        window->setGeometry(inside);
}

void WindowPlacement::install(QApplication *application)
{
    application->installEventFilter(new PlacementOnShow(application));
}
