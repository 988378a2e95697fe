#pragma once

class PageStack;
class QABMainWindow;
class QLineEdit;
class QTKBorderView;
class QTKNavigationBar;
class QToolButton;

// The "MainWindow" interface: the main window with its bar (mode selector, the two status
// buttons of the optional plug-ins, the search field) above the page stack of the modes. The
// owner connects the actions and configures the views once it has them.
struct MainWindow
{
    QABMainWindow *mainWindow = nullptr;
    QTKBorderView *menubarView = nullptr;
    QTKNavigationBar *mainSegment = nullptr;
    QToolButton *btStatusButton = nullptr;      // hidden until a plug-in uses it
    QToolButton *sharingStatusButton = nullptr; // hidden until a plug-in uses it
    QLineEdit *searchTextField = nullptr;
    PageStack *mainTabView = nullptr;

    static MainWindow load();
};
