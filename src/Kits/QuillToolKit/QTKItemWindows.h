#pragma once

#include "Platform/Gui/WindowCascade.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// What the managers of the separate item windows (tasks, records, enterprise groups, contacts)
// share, whatever the item: the open windows' controllers by the item's unique id and in opening
// order, the cascade new windows are placed in, bringing a window to the front, closing, and the
// quit protocol. closeAll stops at the first edited window; closeEdited asks each edited window
// to close, and every one that then closes asks the application to quit again; a window whose
// question the user cancels ends that quit.
class QTKItemWindowsBase
{
public:
    // The part of the screen the cascade fills.
    enum class Screen { Whole, Available };

    QTKItemWindowsBase(QObject *owner, Screen screen);

    const WindowCascade &cascade() const { return m_cascade; }
    WindowCascade &cascade() { return m_cascade; }
    bool mustCloseAllWindow() const { return m_mustCloseAllWindow; }
    // The ids in opening order.
    const QStringList &order() const { return m_order; }

    // Moves a new window to the cascade's point (under compositors that place windows
    // themselves this is only a wish); the point moves on when `moveOn`.
    void placeWindow(QWidget *window, bool moveOn);
    // Shows the window, raises it and gives it the keyboard.
    static void bringToFront(QWidget *window);

protected:
    // A managed window closed: the quit under way, if any, starts over.
    void windowClosed();

    QObject *const m_owner;
    const Screen m_screen;
    QStringList m_order;
    bool m_mustCloseAllWindow = false;
    WindowCascade m_cascade;
};

// The table of one kind of item window. `Controller` owns its window (`WindowOf`), answers
// isEdited() and setDocumentEdited(bool), and signals windowWillClose and closeCancelled. The
// table owns the controllers: one closing is taken out and deleted later.
template <class Controller>
class QTKItemWindows : public QTKItemWindowsBase
{
public:
    using WindowOf = QWidget *(Controller::*)() const;

    QTKItemWindows(QObject *owner, WindowOf windowOf, Screen screen = Screen::Whole)
        : QTKItemWindowsBase(owner, screen), m_windowOf(windowOf)
    {
    }
    ~QTKItemWindows() { qDeleteAll(m_windows); }
    QTKItemWindows(const QTKItemWindows &) = delete;
    QTKItemWindows &operator=(const QTKItemWindows &) = delete;

    Controller *value(const QString &uid) const { return m_windows.value(uid); }
    bool isEmpty() const { return m_windows.isEmpty(); }
    QList<Controller *> controllers() const { return m_windows.values(); }
    QWidget *windowOf(const Controller *controller) const { return (controller->*m_windowOf)(); }

    // Takes a new controller in under `uid`; its window is placed at the cascade's point.
    void adopt(const QString &uid, Controller *controller, bool moveOn = true)
    {
        QObject::connect(controller, &Controller::windowWillClose, m_owner,
                         [this, controller] { windowWillClose(controller); });
        // The user kept an edited window open: the quit it was part of is over.
        QObject::connect(controller, &Controller::closeCancelled, m_owner, [this] { m_mustCloseAllWindow = false; });
        placeWindow(windowOf(controller), moveOn);
        m_windows.insert(uid, controller);
        m_order.append(uid);
    }

    // The window of `uid` comes to the front; false without one.
    bool bringForward(const QString &uid) const
    {
        const Controller *controller = value(uid);
        if (controller)
            bringToFront(windowOf(controller));
        return controller;
    }

    bool isEdited(const QString &uid) const
    {
        const Controller *controller = value(uid);
        return controller && controller->isEdited();
    }

    // Closes the window of `uid`, asking about unsaved edits.
    void close(const QString &uid) const
    {
        if (const Controller *controller = value(uid))
            windowOf(controller)->close();
    }

    // Closes the window of `uid` without asking, the edits given up.
    void forceClose(const QString &uid) const
    {
        Controller *controller = value(uid);
        if (!controller)
            return;
        controller->setDocumentEdited(false);
        windowOf(controller)->close();
    }

    // Closes every window in opening order; stops at the first one holding unsaved edits and
    // answers false. Closing a window takes it out of the table, so the order is walked from a
    // copy.
    bool closeAll() const
    {
        const QStringList ids = m_order;
        for (const QString &uid : ids) {
            const Controller *controller = value(uid);
            if (!controller)
                continue;
            if (controller->isEdited())
                return false;
            windowOf(controller)->close();
        }
        return true;
    }

    // For a quit: asks every window holding unsaved edits to close (each asks its own question).
    void closeEdited()
    {
        m_mustCloseAllWindow = true;
        const QStringList ids = m_order;
        for (const QString &uid : ids) {
            const Controller *controller = value(uid);
            if (controller && controller->isEdited())
                windowOf(controller)->close();
        }
    }

private:
    void windowWillClose(Controller *controller)
    {
        const QString uid = m_windows.key(controller);
        m_windows.remove(uid);
        m_order.removeOne(uid);
        controller->deleteLater();
        windowClosed();
    }

    const WindowOf m_windowOf;
    QHash<QString, Controller *> m_windows;
};
