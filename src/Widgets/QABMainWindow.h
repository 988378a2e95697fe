#pragma once

#include <QMainWindow>
#include <QSize>

class QABMainWindowDelegate;
class QAction;

// The main window. It routes the standard Find command (Ctrl+F) to the search field of the main
// window controller instead of opening a find panel, and asks its delegate before it closes or
// takes a new size (the delegate quits the program when the user closes it).
class QABMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit QABMainWindow(QWidget *parent = nullptr);
    ~QABMainWindow() override;

    void setDelegate(QABMainWindowDelegate *delegate) { m_delegate = delegate; }
    QABMainWindowDelegate *delegate() const { return m_delegate; }

    // The standard Find command: sends findActivated with the sender to the shared QABController.
    void performFindPanelAction(QObject *sender);
    // The window's Find command (Ctrl+F). A menu that offers Find must show this very action,
    // since a second action with the same shortcut in the window would make both ambiguous.
    QAction *findAction() const { return m_findAction; }

    // Shows the window in front of the others and gives it the keyboard.
    void makeKeyAndOrderFront();

    // The least size of the window, its decorations included. On a screen with less room the
    // window may be as small as the room: its whole frame stays on the screen.
    void setMinimumFrameSize(const QSize &size);
    QSize minimumFrameSize() const { return m_minimumFrameSize; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The minimum size of the client area from the frame's, the decorations and the screen's
    // room, which the desktop may only tell once it has drawn the window.
    void fitMinimumSize();

    QABMainWindowDelegate *m_delegate = nullptr;
    QSize m_minimumFrameSize;
    QAction *m_findAction;
};
