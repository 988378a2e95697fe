#pragma once

#include "Contracts/Modes.h"
#include "Contracts/Shell.h"
#include "Controllers/QABApplicationDelegate.h"
#include "Controllers/QABExceptionHandlerDelegate.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Widgets/QABMainWindow.h"
#include "Widgets/QABMainWindowDelegate.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QRect>
#include <QString>
#include <QToolButton>

#include <memory>

class BlockedWindowClose;
class PageStack;
class QABMenuController;
class QFKMenuItem;
class QTKBorderView;
class QTKNavigationBar;

// The controller of the main window: it loads the plug-ins, owns the window with its mode
// selector, the page of each mode and the search field, switches modes, keeps the window at
// least 800 x 600 with its decorations (on a smaller screen, the screen's size), draws the task
// badge on the application icon and tells the user about an unexpected exception. It runs the start and the quit of the program, and opens the documents
// handed over while the program was launching. It registers the preference panes the first time
// the preferences window opens, and is itself the General pane.
//
// The three modes are reached by class name: "QABContactController" (0), "QABTaskController"
// (1) and "QABComCenterController" (2). A mode whose class is absent has an empty page.
class QABController : public QObject,
                      public MainWindowController,
                      public PreferencesOpener,
                      public PreferencesCommand,
                      public QABPreferencesProtocol,
                      public QABMainWindowDelegate,
                      public QABExceptionHandlerDelegate
{
    Q_OBJECT

public:
    enum Mode { ContactMode = 0, TaskMode = 1, ComMode = 2 };
    static constexpr int MinimumWidth = 800;
    static constexpr int MinimumHeight = 600;

    // Made on first use, never destroyed. While it is being made (plug-ins, the window, the
    // modes' views) it answers nullptr, so nothing can make a second one.
    static QABController *sharedInstance();

    QABMainWindow *mainWindow() const override { return m_mainWindow; }
    QLineEdit *searchTextField() const override { return m_searchTextField; }
    QToolButton *btStatusButton() const { return m_btStatusButton; }
    QToolButton *sharingStatusButton() const { return m_sharingStatusButton; }
    QTKNavigationBar *mainSegment() const { return m_mainSegment; }
    PageStack *mainTabView() const { return m_mainTabView; }

    // The controller of the mode on show; none before the first switch or while its class is
    // absent.
    ModeController *activeMainController() const;
    // The mode on show; -1 before the first switch.
    int activeMode() const { return m_activeMode; }

    // Whether a menu command is enabled. The actions listed for the mode on show are disabled;
    // the commands that act on no mode (About, Preferences, the view switches, Help…) are
    // enabled otherwise; every other command is decided by the mode's controller, and is
    // disabled while no mode is on show or its class is absent.
    bool validateMenuItem(QFKMenuItem *item);

    // The search field's action: the active mode searches.
    void searchActivated(QObject *sender);
    // Empties the field, then lets the active mode search (so it shows everything again).
    void resetSearch() override;
    // Puts the text (empty for none) into the field without searching.
    void tintin(const QString &text) override;
    void enableSearchTextField() override;
    void disableSearchTextField() override;
    // Puts the keyboard into the search field, starting no search.
    void findActivated(QObject *sender) override;

    // Switch to contacts, tasks or communications; the mode on show does nothing.
    void contactButtonActivated(QObject *sender);
    void taskButtonActivated(QObject *sender);
    void comButtonActivated(QObject *sender);

    void reloadMainWindow() override;
    // Draws `text` (the number of today's tasks) in a badge on a fresh copy of the plain icon.
    void displayBadgeWithNumber(const QString &text) override;
    // The badge image for a text of that length: "newBadge1&2.tiff" up to two characters,
    // "newBadge3.tiff" to "newBadge5.tiff" for three to five, none (empty) beyond.
    static QString badgeImageNameForText(const QString &text);

    // Hands the click to the optional sharing plug-in "QABRDVController".
    void sharingStatusButtonActivated(QObject *sender);

    // The main window's place, size and maximised state, written at quit and shown again at the
    // next start: "MainWindowFrame" (a dictionary of the integers "X", "Y", "Width", "Height":
    // the window without its decorations, as it is when not maximised) and "MainWindowMaximized".
    // The frame is the user's: one only fitted to a smaller screen at start is not kept in its
    // place.
    static const QString MainWindowFrameKey;
    static const QString MainWindowMaximizedKey;

    // The start sequence, run once the program has finished launching. The main window comes
    // back as the last quit left it, inside the screen.
    void applicationIsStarting();
    // The quit: closes the separate windows (cancelled at the first manager with an edited
    // one), then stops every subsystem in turn and writes the settings.
    QABApplicationDelegate::TerminateReply applicationShouldTerminate();
    // Opens the documents queued by the application delegate while the program was launching.
    void openDoubleClickedFiles();

    // Loads every plug-in library of `folder`, logging "QABController: bundle: %@ failed
    // loading !" for each one that does not load (".DS_Store" is skipped without a word).
    static void loadBundles(const QString &folder);

    bool windowShouldClose(QABMainWindow *window) override;
    QSize windowWillResizeToSize(QABMainWindow *window, const QSize &proposedSize) override;
    void windowDidResize(QABMainWindow *window) override;

    // The preferences window, on the pane last shown or on `client`'s; the first opening of a
    // run registers the panes.
    void startWindowPreferences() override;
    void openPrefWithClient(QABPreferencesProtocol *client) override;
    // True until the panes are registered.
    bool initPref() const { return m_initPref; }

    // The General pane. Every box writes its setting the moment it is clicked, so saving has
    // nothing to do.
    void setupPreferences() override;
    void loadPreferences() override;
    void savePreferences() override {}
    // Login off, item counts on, the two other settings off, each applied at once.
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override { return m_prefView; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_prefIconbarItem; }
    // The actions of the four boxes, given the box clicked.
    void openAtStartupActivated(QObject *sender);
    void showItemsButtonActivated(QObject *sender);
    void defaultAppButtonActivated(QObject *sender);
    void prefEmptyTrashAtQuitButtonActivated(QObject *sender);
    QCheckBox *openAtStartupButton() const { return m_openAtStartupButton; }
    QCheckBox *showItemsButton() const { return m_showItemsButton; }
    QCheckBox *defaultAppButton() const { return m_defaultAppButton; }
    QCheckBox *prefEmptyTrashAtQuitButton() const { return m_prefEmptyTrashAtQuitButton; }

    bool exceptionHandlerShouldLogException(const QString &name, const QString &reason) override;
    // Shows the "Bugs Catcher" alert unless the reason is one of the known harmless ones;
    // answers false, so the program goes on.
    bool exceptionHandlerShouldHandleException(const QString &name, const QString &reason) override;
    QString exceptionString() const { return m_exceptionString; }

signals:
    // A mode switch is done; the menu commands are validated again.
    void activeModeChanged();

private:
    QStringList unsavedAtQuit() const;
    void tellUnsavedAtQuit();
    QABController();
    ~QABController() override;
    void awakeFromNib();
    // Highlights the mode's button and makes its controller the active one; false, doing
    // nothing, when that mode is on show already.
    bool beginSwitchToMode(Mode mode);
    void registerPreferencePanes();
    void restoreMainWindowFrame();
    void saveMainWindowFrame();

    QTKBorderView *m_menubarView = nullptr;
    QABMainWindow *m_mainWindow = nullptr;
    PageStack *m_mainTabView = nullptr;
    QTKNavigationBar *m_mainSegment = nullptr;
    QToolButton *m_btStatusButton = nullptr;
    QToolButton *m_sharingStatusButton = nullptr;
    QLineEdit *m_searchTextField = nullptr;
    QString m_exceptionString;
    int m_activeMode = -1;
    // Compared only: a mode whose class came or went since the last switch is switched to again.
    const ModeController *m_activeMainController = nullptr;
    QABMenuController *m_theQABMenuController = nullptr;
    QWidget *m_prefView = nullptr;
    QCheckBox *m_openAtStartupButton = nullptr;
    QCheckBox *m_showItemsButton = nullptr;
    QCheckBox *m_defaultAppButton = nullptr;
    QCheckBox *m_prefEmptyTrashAtQuitButton = nullptr;
    QPKIconbarPrefItem m_prefIconbarItem;
    bool m_initPref = true;
    bool m_closingForQuit = false; // the quit closes the main window itself
    // The frame the user left, as "MainWindowFrame" holds it (none stored: null), and the one
    // this start showed for it, fitted to the screen.
    QRect m_userFrame;
    QRect m_shownFrame;
    bool m_defaultFrameFitted = false; // none stored, and the window's own frame did not fit
    std::unique_ptr<BlockedWindowClose> m_blockedClose;
};
