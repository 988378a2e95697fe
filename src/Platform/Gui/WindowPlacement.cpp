#include "Platform/Gui/WindowPlacement.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace {

bool placedByProgram(const QWidget *window)
{
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        break;
    default:
        return false; // menus, tool tips and the like place themselves
    }
    return window->isWindow() && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The area windows are kept in: what panels and docks leave. On a screen scaled by a fraction,
// each place, size and border is rounded to the screen's own pixels apart, which can take a
// frame up to two of them past a limit: there the area keeps two points clear of its edges.
QRect usableArea(const QScreen *screen)
{
    const QRect area = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    return ratio == std::floor(ratio) ? area : area.marginsRemoved({2, 2, 2, 2});
}

// The decorations the desktop gave the last window it drew, or those kept from an earlier run.
QMargins &knownDecorations()
{
    static QMargins margins;
    return margins;
}

const QScreen *screenOf(const QWidget *window, const QRect &frame)
{
    if (const QScreen *screen = QGuiApplication::screenAt(frame.center()))
        return screen;
    return window->screen();
}

// A window's size made small enough for its screen, decorations included; its place unchanged.
void fitSize(QWidget *window)
{
    if (QLayout *layout = window->layout())
        layout->activate(); // the minimum size it will have on screen
    const QMargins margins = WindowPlacement::decorations(window);
    const QScreen *screen = screenOf(window, window->geometry());
    if (!screen)
        return;
    const QSize room = usableArea(screen).size().shrunkBy(margins);
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
}

QPointer<QWidget> &programMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// The window a window without a place of its own opens over: its parent's, else the program's
// main window, else the active one; none when none of them is on show.
QWidget *windowToOpenOver(const QWidget *window)
{
    const QList<QWidget *> candidates{window->parentWidget() ? window->parentWidget()->window() : nullptr,
                                      programMainWindow().data(), QApplication::activeWindow()};
    for (QWidget *candidate : candidates) {
        if (candidate && candidate != window && candidate->isVisible() && !candidate->isMinimized())
            return candidate;
    }
    return nullptr;
}

// Fits windows as they are shown, and once more when the desktop has shown them, with the
// decorations it really gave them.
class PlacementOnShow : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A widget's Show comes before its own handling of it (a dialog's size and centring);
        // its native window's Show after that, just before the window reaches the screen. The
        // desktop's own showing (a window brought back from the dock) comes as a spontaneous
        // event.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType())
            shown(static_cast<QWidget *>(watched));
        else if (event->type() == QEvent::Show && watched->isWindowType())
            aboutToShow(static_cast<QWindow *>(watched));
        else if (event->type() == QEvent::Expose && watched->isWindowType())
            exposed(static_cast<QWindow *>(watched));
        else if (event->type() == QEvent::WindowStateChange && watched->isWidgetType())
            stateChanged(static_cast<QWidget *>(watched), static_cast<QWindowStateChangeEvent *>(event)->oldState());
        else if (event->type() == QEvent::Resize && event->spontaneous() && watched->isWidgetType())
            resizedByDesktop(static_cast<QWidget *>(watched));
        return false;
    }

private:
    struct Shown
    {
        QPointer<QWindow> handle;
        QPointer<QWidget> widget;
        bool unplaced = false; // no place of its own: placed once its size is final
    };

    void shown(QWidget *widget)
    {
        if (!widget->isWindow() || !placedByProgram(widget))
            return;
        const bool unplaced = !widget->testAttribute(Qt::WA_Moved);
        if (unplaced)
            fitSize(widget);
        else
            WindowPlacement::keepInsideScreen(widget);
        // Gone, or this window's from an earlier showing.
        m_shown.removeIf([widget](const Shown &entry) {
            return entry.handle.isNull() || entry.widget.isNull() || entry.widget == widget;
        });
        widget->winId(); // its native window, watched until it is shown
        if (QWindow *handle = widget->windowHandle())
            m_shown.append({handle, widget, unplaced});
    }

    // Once the widget has handled its showing (a dialog its size and centring), just before the
    // window reaches the screen.
    void aboutToShow(QWindow *handle)
    {
        for (Shown &entry : m_shown) {
            if (entry.handle != handle)
                continue;
            QWidget *widget = entry.widget;
            if (!widget || !placedByProgram(widget))
                return;
            const bool widened = widenForTitle(widget);
            // A dialog's own centring keeps it unplaced; what the program placed meanwhile stays.
            if (entry.unplaced && !widget->testAttribute(Qt::WA_Moved)) {
                WindowPlacement::openOver(widget, windowToOpenOver(widget));
                // A dialog centres again at its next showing; a window stays where it was left.
                if (qobject_cast<QDialog *>(widget))
                    widget->setAttribute(Qt::WA_Moved, false);
            } else if (widened) {
                WindowPlacement::keepInsideScreen(widget);
            }
            entry.unplaced = false;
            return;
        }
    }

    // Makes `window` wide enough, where it may grow, for the desktop to write its title whole
    // beside its buttons: the title in the window's font made bold, and the width of five title
    // bars' heights for the window's icon, its buttons and the space between them.
    static bool widenForTitle(QWidget *window)
    {
        if (window->windowFlags() & Qt::FramelessWindowHint)
            return false;
        QFont font = window->font();
        font.setBold(true);
        const int needed = QFontMetrics(font).horizontalAdvance(window->windowTitle().remove(QStringLiteral("[*]"))) +
                           5 * WindowPlacement::decorations(window).top();
        if (window->width() >= needed)
            return false;
        const int before = window->width();
        QLayout *layout = window->layout();
        if (layout && layout->sizeConstraint() == QLayout::SetFixedSize) {
            // Its layout keeps it at its natural size: a column is given the title's width.
            auto *column = qobject_cast<QBoxLayout *>(layout);
            if (!column || (column->direction() != QBoxLayout::TopToBottom && column->direction() != QBoxLayout::BottomToTop))
                return false;
            const QMargins margins = column->contentsMargins();
            column->addStrut(needed - margins.left() - margins.right());
            column->activate();
        } else {
            window->resize(std::min(needed, window->maximumWidth()), window->height());
        }
        return window->width() > before;
    }

    void exposed(QWindow *handle)
    {
        if (!handle->isExposed())
            return;
        // A maximised window's decorations may lack the borders of the others.
        if (const QMargins drawn = handle->frameMargins();
            !drawn.isNull() && !(handle->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            knownDecorations() = drawn;
        for (qsizetype i = 0; i < m_shown.size(); ++i) {
            if (m_shown.at(i).handle != handle)
                continue;
            const QPointer<QWidget> widget = m_shown.takeAt(i).widget;
            if (widget && widget->isVisible() && placedByProgram(widget)) {
                // Where the native window is: the widget may still hold a passing place the
                // desktop reported while it took the window in.
                const QRect client = handle->geometry();
                const QRect inside = WindowPlacement::fittedClient(widget, client);
                if (inside != client)
                    widget->setGeometry(inside);
            }
            return;
        }
    }

    // A window made normal again from maximised or full screen takes back the frame it had,
    // which was never fitted with the decorations the desktop draws: it is fitted once the
    // desktop has given it that frame.
    void stateChanged(QWidget *widget, Qt::WindowStates before)
    {
        constexpr Qt::WindowStates whole = Qt::WindowMaximized | Qt::WindowFullScreen;
        if (widget->isWindow() && (before & whole) && !(widget->windowState() & (whole | Qt::WindowMinimized)))
            m_restored.append(widget);
    }

    void resizedByDesktop(QWidget *widget)
    {
        m_restored.removeAll(nullptr);
        if (!m_restored.removeAll(widget) || !placedByProgram(widget) || !widget->windowHandle())
            return;
        const QRect client = widget->windowHandle()->geometry();
        const QRect inside = WindowPlacement::fittedClient(widget, client);
        if (inside != client)
            widget->setGeometry(inside);
    }

    QList<Shown> m_shown;
    QList<QPointer<QWidget>> m_restored;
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

QRect WindowPlacement::availableArea(const QScreen *screen)
{
    return usableArea(screen);
}

QMargins WindowPlacement::decorations(const QWidget *window)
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
        if (other != window && other->isVisible() && drawn && drawn->isExposed() && !drawn->frameMargins().isNull())
            return drawn->frameMargins();
    }
    if (!knownDecorations().isNull())
        return knownDecorations();
    // Nothing drawn yet: a title bar as the style draws one, and a thin border.
    const QStyle *style = window->style();
    const int border = std::max(1, style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window));
    const int titleBar = std::max(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window),
                                  window->fontMetrics().height() + 8);
    return {border, titleBar + border, border, border};
}

QRect WindowPlacement::frame(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && handle->handle())
        return window->geometry().marginsAdded(handle->frameMargins());
    return window->frameGeometry();
}

QRect WindowPlacement::fittedClient(const QWidget *window, const QRect &client)
{
    const QMargins margins = decorations(window);
    const QRect frame = client.marginsAdded(margins);
    const QScreen *screen = screenOf(window, frame);
    if (!screen)
        return client;
    return fitted(frame, usableArea(screen), window->minimumSize().grownBy(margins)).marginsRemoved(margins);
}

void WindowPlacement::openOver(QWidget *window, const QWidget *over)
{
    if (!window || !placedByProgram(window))
        return;
    if (QLayout *layout = window->layout())
        layout->activate(); // the size it will have on screen
    const QMargins margins = decorations(window);
    QRect frame(QPoint(), window->size().grownBy(margins));
    if (over) {
        frame.moveCenter(WindowPlacement::frame(over).center());
    } else if (const QScreen *screen = window->screen()) {
        frame.moveCenter(usableArea(screen).center());
    }
    window->setGeometry(fittedClient(window, frame.marginsRemoved(margins)));
}

void WindowPlacement::keepInsideScreen(QWidget *window)
{
    if (!window || !placedByProgram(window))
        return;
    if (QLayout *layout = window->layout())
        layout->activate(); // the minimum size it will have on screen
    // Where it is about to go: at the place the program gave it, else where the platform put it
    // when it made the window.
    QRect client = window->geometry();
    if (const QWindow *handle = window->windowHandle(); handle && !window->testAttribute(Qt::WA_Moved))
        client.moveTopLeft(handle->geometry().topLeft());
    const QRect inside = fittedClient(window, client);
    if (inside != client)
        window->setGeometry(inside);
}

void WindowPlacement::install(QApplication *application)
{
    application->installEventFilter(new PlacementOnShow(application));
}

void WindowPlacement::setMainWindow(QWidget *window)
{
    programMainWindow() = window;
}

QMargins WindowPlacement::lastDecorations()
{
    return knownDecorations();
}

void WindowPlacement::setLastDecorations(const QMargins &margins)
{
    if (knownDecorations().isNull())
        knownDecorations() = margins;
}
