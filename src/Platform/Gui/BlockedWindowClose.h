#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCoreApplication;

// Qt drops the desktop's request to close a window that a window-modal dialog blocks (a click
// on its close button while a sheet is up). On X11 this filter sees that request first and
// hands it to `closing`, which answers whether it took it; a request not taken goes on as
// before. Other platforms give no such request to see.
class BlockedWindowClose : public QAbstractNativeEventFilter
{
public:
    BlockedWindowClose(QWidget *window, std::function<bool()> closing);
    ~BlockedWindowClose() override;

    // Installs it on `application`, which must be the program's QGuiApplication; nothing on a
    // platform other than X11.
    void install(QCoreApplication *application);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_closing;
    quint32 m_protocols = 0; // the X atoms WM_PROTOCOLS and WM_DELETE_WINDOW, once asked
    quint32 m_deleteWindow = 0;
    QCoreApplication *m_application = nullptr;
};
