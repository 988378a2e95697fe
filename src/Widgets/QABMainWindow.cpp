/*
 * Lets a delegate and a minimum frame size govern a QMainWindow. A resize passes eventFilter,
 * where the delegate may answer another size, and then resizeEvent, which reports it; closeEvent
 * asks before closing. The minimum is kept with decorations included, and fitMinimumSize converts
 * it again whenever the native window, its screen or its exposure changes.
 */
#include "Widgets/QABMainWindow.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Log.h"
#include "Widgets/QABMainWindowDelegate.h"

#include <QAction>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

QABMainWindow::QABMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_findAction(new QAction(this))
{
    m_findAction->setShortcut(QKeySequence::Find);
    m_findAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_findAction, &QAction::triggered, this, [this] { performFindPanelAction(m_findAction); });
    // The shortcut only works once the action is added to a widget; being its child is not enough.
    addAction(m_findAction);
    // Our own filter sees a resize before the layout applies it, so the delegate is asked first.
    installEventFilter(this);
}

QABMainWindow::~QABMainWindow()
{
    Log::line(QStringLiteral("window:%@ (%@) deallocation"),
              QStringLiteral("QABMainWindow(0x%1)").arg(quintptr(this), 0, 16), windowTitle());
}

void QABMainWindow::performFindPanelAction(QObject *sender)
{
    // Without a registered controller the command does nothing.
    if (auto *controller = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        controller->findActivated(sender);
}

void QABMainWindow::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}

void QABMainWindow::setMinimumFrameSize(const QSize &size)
{
    m_minimumFrameSize = size;
    fitMinimumSize();
}

void QABMainWindow::fitMinimumSize()
{
    // An unset QSize is -1 by -1 and counts as empty, so nothing is enforced until a size is
    // given.
    if (m_minimumFrameSize.isEmpty())
        return;
    QSize frame = m_minimumFrameSize;
    if (const QScreen *current = screen())
        frame = frame.boundedTo(WindowPlacement::availableArea(current).size());
    // A frame of 800x600 with room for 1280x560 is bounded to 800x560; decorations of 30 above and
    // 2 on the other sides leave 796x528.
    const QSize minimum = frame.shrunkBy(WindowPlacement::decorations(this));
    if (minimum == minimumSize())
        return;
    setMinimumSize(minimum);
    // Fitted again with it, unless it is still to be shown (then it is fitted as it is shown).
    if (isVisible())
        WindowPlacement::keepInsideScreen(this);
}

bool QABMainWindow::event(QEvent *event)
{
    // Its native window tells when the desktop has drawn its decorations, and when it moves to
    // another screen.
    if (event->type() == QEvent::WinIdChange) {
        if (QWindow *handle = windowHandle()) {
            handle->installEventFilter(this);
            // The native window can change more than once; the unique connection keeps one screen
            // change from calling the slot twice.
            connect(handle, &QWindow::screenChanged, this, &QABMainWindow::fitMinimumSize, Qt::UniqueConnection);
        }
        fitMinimumSize();
    }
    return QMainWindow::event(event);
}

bool QABMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        fitMinimumSize();
    if (watched == this && event->type() == QEvent::Resize && m_delegate) {
        const QSize proposed = static_cast<QResizeEvent *>(event)->size();
        const QSize allowed = m_delegate->windowWillResizeToSize(this, proposed);
        // This resize comes through the filter again, so the delegate must accept its own answer:
        // 500 wide answered with 640 settles once 640 is answered with 640.
        if (allowed != proposed)
            resize(allowed);
    }
    return QMainWindow::eventFilter(watched, event);
}

void QABMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_delegate)
        m_delegate->windowDidResize(this);
}

void QABMainWindow::closeEvent(QCloseEvent *event)
{
    // An ignored close event leaves the window open.
    if (m_delegate && !m_delegate->windowShouldClose(this))
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}
