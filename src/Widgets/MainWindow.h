#pragma once

class PageStack;
class QABMainWindow;
class QCheckBox;
class QLineEdit;
class QTKBorderView;
class QTKNavigationBar;
class QToolButton;
class QWidget;

// The "MainWindow" interface: the main window with its bar (mode selector, the two status
// buttons of the optional plug-ins, the search field) above the page stack of the modes, and the
// General preference pane with its four check boxes. The owner connects the actions and
// configures the views once it has them.
struct MainWindow
{
    QABMainWindow *mainWindow = nullptr;
    QTKBorderView *menubarView = nullptr;
    QTKNavigationBar *mainSegment = nullptr;
    QToolButton *btStatusButton = nullptr;      // hidden until a plug-in uses it
    QToolButton *sharingStatusButton = nullptr; // hidden until a plug-in uses it
    QLineEdit *searchTextField = nullptr;
    PageStack *mainTabView = nullptr;

    // The General pane; nobody's until the preferences window takes it.
    QWidget *prefView = nullptr;
    QCheckBox *openAtStartupButton = nullptr;
    QCheckBox *showItemsButton = nullptr;
    QCheckBox *defaultAppButton = nullptr;
    QCheckBox *prefEmptyTrashAtQuitButton = nullptr;

    static MainWindow load();
};
