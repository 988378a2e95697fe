#include "Widgets/QABMainWindow.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Widgets/QABMainWindowDelegate.h"

#include <QAction>
#include <QCloseEvent>
#include <QResizeEvent>

QABMainWindow::QABMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_findAction(new QAction(this))
{
    m_findAction->setShortcut(QKeySequence::Find);
    m_findAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_findAction, &QAction::triggered, this, [this] { performFindPanelAction(m_findAction); });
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
    if (auto *controller = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        controller->findActivated(sender);
}

void QABMainWindow::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}

bool QABMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Resize && m_delegate) {
        const QSize proposed = static_cast<QResizeEvent *>(event)->size();
        const QSize allowed = m_delegate->windowWillResizeToSize(this, proposed);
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
    if (m_delegate && !m_delegate->windowShouldClose(this))
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}
