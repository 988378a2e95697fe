/*
 * Catches the window manager's close request before Qt handles it, and offers it to a callback
 * when a modal dialog blocks the window. install() looks up the two atoms and registers the
 * filter; nativeEventFilter() then compares X events against them and the window's id. Returning
 * true there keeps the event from Qt.
 */
#include "Platform/Gui/BlockedWindowClose.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t *xcbConnection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply. 0 stands for failure, which install() takes as a reason not to
// register.
quint32 atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
    const quint32 value = reply ? reply->atom : 0;
    std::free(reply);
    return value;
}

} // namespace

BlockedWindowClose::BlockedWindowClose(QWidget *window, std::function<bool()> closing)
    : m_window(window)
    , m_closing(std::move(closing))
{
}

BlockedWindowClose::~BlockedWindowClose()
{
    // The application is held by a raw pointer, so once installed it must outlive this object.
    if (m_application)
        m_application->removeNativeEventFilter(this);
}

void BlockedWindowClose::install(QCoreApplication *application)
{
    xcb_connection_t *connection = xcbConnection();
    if (!connection || m_application)
        return;
    m_protocols = atom(connection, "WM_PROTOCOLS");
    m_deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    if (!m_protocols || !m_deleteWindow)
        return;
    m_application = application;
    application->installNativeEventFilter(this);
}

bool BlockedWindowClose::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The window may be destroyed before the filter; the QPointer is then null.
    if (eventType != "xcb_generic_event_t" || !m_window)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client, as close requests are: 161 & ~0x80 gives
    // 33, XCB_CLIENT_MESSAGE.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    const QWindow *handle = m_window->windowHandle();
    if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow || !handle ||
        client->window != handle->winId())
        return false;
    // Only a request Qt would drop: one for a window a modal dialog blocks.
    const QWindow *modal = QGuiApplication::modalWindow();
    const bool blocked = modal && modal != handle &&
                         (modal->modality() == Qt::ApplicationModal || modal->transientParent() == handle);
    return blocked && m_closing();
}
