#pragma once

#include "Controllers/QABApplicationDelegate.h"
#include "Controllers/QABExceptionHandlerDelegate.h"
#include "Widgets/QABMainWindow.h"
#include "Widgets/QABMainWindowDelegate.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>

class PageStack;
class QABMenuController;
class QTKBorderView;
class QTKNavigationBar;

// The controller of the main window: it loads the plug-ins, owns the window with its mode
// selector, the page of each mode and the search field, switches modes, keeps the window at
// least 800 x 600, draws the task badge on the application icon and tells the user about an
// unexpected exception. It runs the start and the quit of the program, and opens the documents
// handed over while the program was launching.
//
// The three modes are reached by class name: "QABContactController" (0), "QABTaskController"
// (1) and "QABComCenterController" (2). A mode whose class is absent has an empty page.
class QABController : public QObject, public QABMainWindowDelegate, public QABExceptionHandlerDelegate
{
    Q_OBJECT

public:
    enum Mode { ContactMode = 0, TaskMode = 1, ComMode = 2 };
    static constexpr int MinimumWidth = 800;
    static constexpr int MinimumHeight = 600;

    // Made on first use, never destroyed. While it is being made (plug-ins, the window, the
    // modes' views) it answers nullptr, so nothing can make a second one.
    static QABController *sharedInstance();

    Q_INVOKABLE QABMainWindow *mainWindow() const { return m_mainWindow; }
    Q_INVOKABLE QLineEdit *searchTextField() const { return m_searchTextField; }
    Q_INVOKABLE QToolButton *btStatusButton() const { return m_btStatusButton; }
    Q_INVOKABLE QToolButton *sharingStatusButton() const { return m_sharingStatusButton; }
    QTKNavigationBar *mainSegment() const { return m_mainSegment; }
    PageStack *mainTabView() const { return m_mainTabView; }

    // The controller of the mode on show; none before the first switch.
    Q_INVOKABLE QObject *activeMainController() const { return m_activeMainController; }
    Q_INVOKABLE void setActiveMainController(QObject *controller);

    // The search field's action: the active mode searches.
    Q_INVOKABLE void searchActivated(QObject *sender);
    // Empties the field, then lets the active mode search (so it shows everything again).
    Q_INVOKABLE void resetSearch();
    // Puts the text (empty for none) into the field without searching.
    Q_INVOKABLE void tintin(const QString &text);
    Q_INVOKABLE void enableSearchTextField();
    Q_INVOKABLE void disableSearchTextField();
    // Puts the keyboard into the search field, starting no search.
    Q_INVOKABLE void findActivated(QObject *sender);

    // Switch to contacts, tasks or communications; the mode on show does nothing.
    Q_INVOKABLE void contactButtonActivated(QObject *sender);
    Q_INVOKABLE void taskButtonActivated(QObject *sender);
    Q_INVOKABLE void comButtonActivated(QObject *sender);

    Q_INVOKABLE void reloadMainWindow();
    // Draws `text` (the number of today's tasks) in a badge on a fresh copy of the plain icon.
    Q_INVOKABLE void displayBadgeWithNumber(const QString &text);
    // The badge image for a text of that length: "newBadge1&2.tiff" up to two characters,
    // "newBadge3.tiff" to "newBadge5.tiff" for three to five, none (empty) beyond.
    static QString badgeImageNameForText(const QString &text);

    // Hands the click to the optional sharing plug-in "QABRDVController".
    Q_INVOKABLE void sharingStatusButtonActivated(QObject *sender);

    // The start sequence, run once the program has finished launching.
    Q_INVOKABLE void applicationIsStarting();
    // The quit: closes the separate windows (cancelled at the first manager with an edited
    // one), then stops every subsystem in turn and writes the settings.
    QABApplicationDelegate::TerminateReply applicationShouldTerminate();
    // Opens the documents queued by the application delegate while the program was launching.
    Q_INVOKABLE void openDoubleClickedFiles();

    // Loads every plug-in library of `folder`, logging "QABController: bundle: %@ failed
    // loading !" for each one that does not load (".DS_Store" is skipped without a word).
    static void loadBundles(const QString &folder);

    bool windowShouldClose(QABMainWindow *window) override;
    QSize windowWillResizeToSize(QABMainWindow *window, const QSize &proposedSize) override;
    void windowDidResize(QABMainWindow *window) override;

    bool exceptionHandlerShouldLogException(const QString &name, const QString &reason) override;
    // Shows the "Bugs Catcher" alert unless the reason is one of the known harmless ones;
    // answers false, so the program goes on.
    bool exceptionHandlerShouldHandleException(const QString &name, const QString &reason) override;
    QString exceptionString() const { return m_exceptionString; }

private:
    QABController();
    void awakeFromNib();
    // Highlights the mode's button and makes its controller the active one; false, doing
    // nothing, when that mode is on show already.
    bool beginSwitchToMode(Mode mode);

    QTKBorderView *m_menubarView = nullptr;
    QABMainWindow *m_mainWindow = nullptr;
    PageStack *m_mainTabView = nullptr;
    QTKNavigationBar *m_mainSegment = nullptr;
    QToolButton *m_btStatusButton = nullptr;
    QToolButton *m_sharingStatusButton = nullptr;
    QLineEdit *m_searchTextField = nullptr;
    QString m_exceptionString;
    QPointer<QObject> m_activeMainController;
    int m_activeMode = -1; // modes whose class is absent have no controller to tell them apart
    QABMenuController *m_theQABMenuController = nullptr;
};
