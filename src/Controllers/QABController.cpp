/*
 * Runs the main window and the application's life around it. It builds the window with a page for
 * each of the three modes and hands menu, search and resize events to the mode controllers, which
 * are looked up by class name so that an absent one is skipped. The start runs the controllers'
 * start hooks, restores the window's frame and then shows the first mode. The quit first asks the
 * separate windows, then ends running work, saves the settings and runs the stop hooks, and waits
 * for the user if a store could not write its changes.
 */
#include "Controllers/QABController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Contracts/Import.h"
#include "Contracts/Modes.h"
#include "Contracts/Shell.h"
#include "Controllers/OpenedDocuments.h"
#include "Controllers/PreferencePanes.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABMenuController.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKImage.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Autostart.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/BlockedWindowClose.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Widgets/MainWindow.h"
#include "Platform/StandardDefaults.h"
#include "Platform/StringTables.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

CW_REGISTER_SHARED_CLASS(QABController, MainWindowController, PreferencesOpener, PreferencesCommand,
                         QABPreferencesProtocol);

const QString QABController::MainWindowFrameKey = QStringLiteral("MainWindowFrame");
const QString QABController::MainWindowMaximizedKey = QStringLiteral("MainWindowMaximized");

namespace {

// Ends a quit that waited for the user; nothing to end where the application is not ours (tests).
void finishTerminating()
{
    if (QABApplication *application = QABApplication::sharedInstance())
        application->finishTerminating();
}

// Within "MainWindowFrame": the decorations the desktop gave the window.
const QString MainWindowDecorationsKey = QStringLiteral("Decorations");

struct ModeInfo
{
    const char *controller; // the class name, also the identifier of the mode's page
    const char *image;      // the selector button's image
};

// Indexed by mode number, so the rows must stand in the order contacts, tasks, communications; a
// swapped row would give a selector button the image of another mode.
constexpr ModeInfo Modes[] = {
    {ClassName::QABContactController, "ContactNormal"},
    {ClassName::QABTaskController, "TaskNormal"},
    {ClassName::QABComCenterController, "ComNormal"},
};

// Needs a mode from 0 to 2: the negative value that stands for no mode must not reach it.
QString modeClass(int mode)
{
    return QLatin1String(Modes[mode].controller);
}

ContactModeFrame *contactMode()
{
    return ClassRegistry::find<ContactModeFrame>(ClassName::QABContactController);
}

TaskModeController *taskMode()
{
    return ClassRegistry::find<TaskModeController>(ClassName::QABTaskController);
}

ComModeController *comMode()
{
    return ClassRegistry::find<ComModeController>(ClassName::QABComCenterController);
}

// Null means either a number that is no mode or a mode whose class is absent, so callers test the
// result before use.
ModeController *modeController(int mode)
{
    switch (mode) {
    case QABController::ContactMode:
        return contactMode();
    case QABController::TaskMode:
        return taskMode();
    case QABController::ComMode:
        return comMode();
    default:
        return nullptr;
    }
}

// Asking for a mode's view makes the mode's shared controller.
QWidget *modeView(int mode)
{
    // Each mode's class names its view method differently, so the modes cannot share one call
    // through ModeController. An absent mode gives null.
    switch (mode) {
    case QABController::ContactMode:
        if (ContactModeFrame *contacts = contactMode())
            return contacts->contactMainView();
        break;
    case QABController::TaskMode:
        if (TaskModeController *tasks = taskMode())
            return tasks->taskMainView();
        break;
    case QABController::ComMode:
        if (ComModeController *communications = comMode())
            return communications->comMainView();
        break;
    default:
        break;
    }
    return nullptr;
}

QFKNodePtr selectedNode(const char *sourceList)
{
    // A null answer can mean that the list is absent or that it has no node to give; the mode
    // switches pass it on as it is.
    auto *list = ClassRegistry::find<SourceList>(sourceList);
    return list ? list->selectedNode() : nullptr;
}

// The stop hooks, in the order of the quit.
const std::initializer_list<const char *> StopOrder{
    ClassName::QABContactController,    ClassName::QABTaskController,         ClassName::QABComCenterController,
    ClassName::QABPhoneController,      ClassName::QABLabelController,        ClassName::QABAppearanceController,
    ClassName::QABUpdateController,     ClassName::QABAddressBookMailTemplates, ClassName::QABPhoneFormatController,
    ClassName::QABIChatScannerController, ClassName::QABDocumentMergeController,
};

// The stores asked, once the stop hooks have run, what they could not write.
const std::initializer_list<const char *> UnsavedAtQuitOrder{
    ClassName::QABAddressBookController, ClassName::QABTaskLocalModel, ClassName::QABLabelController};

bool isOn(QObject *sender)
{
    // Anything but a checked button counts as off, a null sender included, because qobject_cast
    // gives null for both a null pointer and another class.
    const auto *button = qobject_cast<const QAbstractButton *>(sender);
    return button && button->isChecked();
}

// Reasons of exceptions that the old system raised without harm; they are not shown.
bool isHarmlessException(const QString &reason)
{
    // Three of these reasons must match whole; the two looked for with contains() may stand inside
    // a longer text.
    return reason == QLatin1String("Invalid parameter not satisfying: uniqueId != nil && [uniqueId length] > 37") ||
           reason.contains(QLatin1String("[NSNull abEncodeBase64DataBreakLines:allowSlash:padChar:]")) ||
           reason.contains(QLatin1String("-[NSPlaceholderMutableString initWithString:]: nil string")) ||
           reason == QLatin1String("[NSPortCoder sendBeforeTime:sendReplyPort:] timed out") ||
           reason == QLatin1String("connection timeout: did not receive reply");
}

// The commands each mode disables whatever its controller says.
const QSet<QByteArray> &disabledInMode(int mode)
{
    // The names are compared byte for byte with the menu item's action. A command missing from a
    // set is not thereby enabled: validateMenuItem still puts it to the later tests.
    static const QSet<QByteArray> contacts{
        "importICalMenuItemActivated", "allTasksMenuItemActivated", "monthTasksMenuItemActivated",
        "weekTasksMenuItemActivated",  "dayTasksMenuItemActivated", "allComMenuItemActivated",
        "monthComMenuItemActivated",   "weekComMenuItemActivated",  "dayComMenuItemActivated",
        "contactViewMenuItemActivated",
    };
    static const QSet<QByteArray> tasks{
        "newCardMenuItemActivated",       "newGroupMenuItemActivated",      "newSmartGroupMenuItemActivated",
        "newEnterpriseGroupMenuItemActivated", "newComChatMenuItemActivated", "newComFaxMenuItemActivated",
        "newComMailingMenuItemActivated", "newComCallMenuItemActivated",    "exportGroupMenuItemActivated",
        "multipleEditContactMenuItemActivated", "editGroupMenuItemActivated", "deleteGroupMenuItemActivated",
        "taskViewMenuItemActivated",      "allComMenuItemActivated",        "monthComMenuItemActivated",
        "weekComMenuItemActivated",       "dayComMenuItemActivated",        "showMyCardMenuItemActivated",
    };
    static const QSet<QByteArray> communications{
        "importICalMenuItemActivated",    "importContacts",                 "importTasks",
        "allTasksMenuItemActivated",      "monthTasksMenuItemActivated",    "weekTasksMenuItemActivated",
        "dayTasksMenuItemActivated",      "newCardMenuItemActivated",       "newGroupMenuItemActivated",
        "newSmartGroupMenuItemActivated", "newEnterpriseGroupMenuItemActivated", "newTaskMenuItemActivated",
        "exportGroupMenuItemActivated",   "multipleEditContactMenuItemActivated", "editGroupMenuItemActivated",
        "deleteGroupMenuItemActivated",   "showMyCardMenuItemActivated",    "comViewMenuItemActivated",
    };
    // The function returns a reference, so the case without a mode needs a lasting empty set too.
    // With no mode active nothing is disabled at this step.
    static const QSet<QByteArray> none;
    switch (mode) {
    case QABController::ContactMode:
        return contacts;
    case QABController::TaskMode:
        return tasks;
    case QABController::ComMode:
        return communications;
    default:
        return none;
    }
}

// Commands that act on no mode: they work while a mode, or every mode class, is absent.
bool actsOnNoMode(const QByteArray &action)
{
    static const QSet<QByteArray> application{
        "aboutMenuItemActivated",       "prefMenuItemActivated",     "checkUpdateMenuItemActivated",
        "assistantMenuItemActivated",   "backupDBMenuItemActivated", "restoreDBMenuItemActivated",
        "contactViewMenuItemActivated", "taskViewMenuItemActivated", "comViewMenuItemActivated",
        "findMenuItemActivated",        "mainWindowMenuItemActivated", "showHelpActivated",
        "showProductPageActivated",     "showFeedbackActivated",     "terminate",
        "createNewCategory",
    };
    return application.contains(action);
}

} // namespace

QABController *QABController::sharedInstance()
{
    // While the constructor runs, code it calls may ask for the shared instance on the same
    // thread. The recursive lock lets that call in, and the creating flag makes it return null
    // instead of building a second controller. Other threads wait at the lock until the first one
    // is finished.
    static QRecursiveMutex mutex;
    static QABController *instance = nullptr;
    static bool creating = false;
    QMutexLocker lock(&mutex);
    if (!instance && !creating) {
        creating = true;
        auto *made = new QABController; // never destroyed
        creating = false;
        instance = made;
    }
    return instance;
}

QABController::QABController()
{
    if (QABApplication *application = QABApplication::sharedInstance()) {
        // Null when the application's delegate is of another class; openDoubleClickedFiles tests
        // for that.
        m_theQABMenuController = dynamic_cast<QABMenuController *>(application->delegate());
        application->setExceptionHandlerDelegate(this);
    }
    // Bundles are loaded before the window is set up, because awakeFromNib asks the class registry
    // for the mode views and a class that comes with a bundle must be registered by then.
    loadBundles(Paths::pluginsFolder());

    const MainWindow outlets = MainWindow::load();
    m_mainWindow = outlets.mainWindow;
    WindowPlacement::setMainWindow(m_mainWindow); // windows without a parent open over it
    m_menubarView = outlets.menubarView;
    m_mainSegment = outlets.mainSegment;
    m_btStatusButton = outlets.btStatusButton;
    m_sharingStatusButton = outlets.sharingStatusButton;
    m_searchTextField = outlets.searchTextField;
    m_mainTabView = outlets.mainTabView;
    m_prefView = outlets.prefView;
    m_openAtStartupButton = outlets.openAtStartupButton;
    m_showItemsButton = outlets.showItemsButton;
    m_defaultAppButton = outlets.defaultAppButton;
    m_prefEmptyTrashAtQuitButton = outlets.prefEmptyTrashAtQuitButton;
    // Works on the outlets assigned above, so it has to follow all of them.
    awakeFromNib();
    m_mainWindow->close(); // hidden until the first mode switch
}

QABController::~QABController() = default;

void QABController::awakeFromNib()
{
    m_menubarView->setBorderMode(QTKBorderView::TopEdge | QTKBorderView::BottomEdge);

    // Asking for the views here makes the mode controllers while this object is still being
    // constructed, so one that calls QABController::sharedInstance() in the meantime gets null and
    // must not rely on it.
    for (int mode = ContactMode; mode <= ComMode; ++mode)
        m_mainTabView->addPageWithIdentifier(modeClass(mode), modeView(mode));

    using Action = void (QABController::*)(QObject *);
    // Also indexed by mode number, so the order must be the same as in Modes.
    const Action actions[] = {&QABController::contactButtonActivated, &QABController::taskButtonActivated,
                              &QABController::comButtonActivated};
    m_mainSegment->setImagePosition(QTKNavigationBar::ImageLeft);
    m_mainSegment->setSegmentedMode(true);
    for (int mode = ContactMode; mode <= ComMode; ++mode) {
        const QImage image = QFK::imageNamedInBundleForClass(QLatin1String(Modes[mode].image), QStringLiteral("QABApplication"));
        // Copied by value into the button's lambda, since the actions array no longer exists when
        // a button is pressed.
        const Action action = actions[mode];
        m_mainSegment->addButtonWithTitleWithImageWithTargetWithAction(
            QString(), QIcon(QPixmap::fromImage(image)), this, [this, action](QObject *sender) { (this->*action)(sender); });
    }
    m_mainSegment->setEnabled(false); // the start enables it

    m_searchTextField->setEnabled(false);
    // textEdited is emitted for the user's typing only, not for setText() or clear(), so a text
    // set by the program starts no search by itself.
    connect(m_searchTextField, &QLineEdit::textEdited, this, [this] { searchActivated(m_searchTextField); });
    connect(m_searchTextField, &QLineEdit::returnPressed, this, [this] { searchActivated(m_searchTextField); });
    connect(m_sharingStatusButton, &QToolButton::clicked, this, [this] { sharingStatusButtonActivated(m_sharingStatusButton); });

    m_mainWindow->setMinimumFrameSize(QSize(MinimumWidth, MinimumHeight));
    m_mainWindow->setDelegate(this);
    // Closing the main window quits, also while the task import's sheet blocks it: the quit
    // carries the import to its end.
    m_blockedClose = std::make_unique<BlockedWindowClose>(m_mainWindow, [this] {
        // Only a running import is handled here. With no import, or without our application
        // object, the answer is false and no quit is asked for.
        const auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController);
        if (!import || !import->isImporting() || !QABApplication::sharedInstance())
            return false;
        // Queued, so that the quit starts from the event loop once the handling of this close has
        // returned, and not from inside it. The application is looked up again because the call
        // runs later.
        QMetaObject::invokeMethod(this, [this] {
            if (QABApplication *application = QABApplication::sharedInstance())
                application->terminate(m_mainWindow);
        }, Qt::QueuedConnection);
        return true;
    });
    m_blockedClose->install(QCoreApplication::instance());

    using BoxAction = void (QABController::*)(QObject *);
    const std::pair<QCheckBox *, BoxAction> boxes[] = {
        {m_openAtStartupButton, &QABController::openAtStartupActivated},
        {m_showItemsButton, &QABController::showItemsButtonActivated},
        {m_defaultAppButton, &QABController::defaultAppButtonActivated},
        {m_prefEmptyTrashAtQuitButton, &QABController::prefEmptyTrashAtQuitButtonActivated},
    };
    // clicked is emitted for the user's clicks and not for setChecked(), so loadPreferences can
    // set the boxes without writing the settings back.
    for (const auto &[box, action] : boxes)
        connect(box, &QCheckBox::clicked, this, [this, box, action] { (this->*action)(box); });
}

void QABController::loadBundles(const QString &folder)
{
    // A bundle that fails to load is only logged and the start goes on; the classes it would have
    // brought are then absent from the registry.
    for (const ClassRegistry::LoadFailure &failure : ClassRegistry::loadPlugins(folder))
        Log::line(QStringLiteral("QABController: bundle: %@ failed loading !"), failure.path);
}

ModeController *QABController::activeMainController() const
{
    // Looked up again at each call instead of using m_activeMainController, which serves
    // beginSwitchToMode for its comparison.
    return m_activeMode < 0 ? nullptr : modeController(m_activeMode);
}

bool QABController::validateMenuItem(QFKMenuItem *item)
{
    if (!item)
        return false;
    const QByteArray action = item->action();
    // Must come before actsOnNoMode: the three commands that switch the view stand in both lists,
    // and each has to be off in its own mode. In contacts mode, for example,
    // contactViewMenuItemActivated is refused here, whereas the next test would allow it.
    if (disabledInMode(m_activeMode).contains(action))
        return false;
    if (actsOnNoMode(action))
        return true;
    // What remains belongs to a mode, so it is off when no mode is active or the active mode's
    // class is absent.
    ModeController *mode = activeMainController();
    return mode && mode->validateMenuItem(item);
}

void QABController::searchActivated(QObject *sender)
{
    if (ModeController *mode = activeMainController())
        mode->searchActivated(sender);
}

void QABController::resetSearch()
{
    // clear() does not emit textEdited, so without the call below the active mode would not hear
    // that the field is now empty. The field is cleared first, so a mode that reads it finds no
    // text.
    m_searchTextField->clear();
    searchActivated(m_searchTextField);
}

void QABController::tintin(const QString &text)
{
    // Only shows the text: setText() does not emit textEdited, so no search is run.
    m_searchTextField->setText(text); // none leaves the field empty
    m_searchTextField->update();
}

void QABController::enableSearchTextField()
{
    m_searchTextField->setEnabled(true);
}

void QABController::disableSearchTextField()
{
    m_searchTextField->setEnabled(false);
}

void QABController::findActivated(QObject *)
{
    m_searchTextField->setFocus(Qt::ShortcutFocusReason);
}

bool QABController::beginSwitchToMode(Mode mode)
{
    const ModeController *controller = modeController(mode);
    // The controller is compared as well as the mode. If a mode was chosen while its class was
    // absent, null was stored; once the class is there, pressing the same button finds a different
    // controller and runs the switch again instead of doing nothing.
    if (m_activeMode == mode && m_activeMainController == controller)
        return false;
    m_mainSegment->highlightButtonAtIndex(mode);
    // Both fields are set before the caller shows the page, so searches and menu checks made
    // during the rest of the switch already reach the new mode.
    m_activeMode = mode;
    m_activeMainController = controller;
    return true;
}

void QABController::contactButtonActivated(QObject *)
{
    if (!beginSwitchToMode(ContactMode))
        return;
    // The contact frame titles the window with the name of its source.
    m_mainTabView->selectPageWithIdentifier(modeClass(ContactMode));
    if (ContactModeFrame *contacts = contactMode())
        contacts->updateContactMainViewForPluginNode(selectedNode(ClassName::QABContactPluginController));
    // Left to the event loop, so the tab views start after this switch has finished and the window
    // has been ordered to the front. The controller is looked up when the call runs, so no pointer
    // is held until then.
    QTimer::singleShot(0, this, [] {
        if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController))
            contacts->startTabViews();
    });
    m_mainWindow->makeKeyAndOrderFront();
    // Emitted last, so that listeners find the new mode, its page and the window in place.
    emit activeModeChanged();
}

void QABController::taskButtonActivated(QObject *)
{
    if (!beginSwitchToMode(TaskMode))
        return;
    m_mainWindow->setWindowTitle(cw7Text("Cardwell - Tasks"));
    m_mainTabView->selectPageWithIdentifier(modeClass(TaskMode));
    m_mainWindow->makeKeyAndOrderFront();
    if (TaskModeController *tasks = taskMode())
        tasks->reloadTaskView();
    emit activeModeChanged();
}

void QABController::comButtonActivated(QObject *)
{
    if (!beginSwitchToMode(ComMode))
        return;
    m_mainWindow->setWindowTitle(cw7Text("Cardwell - Communication Center"));
    m_mainTabView->selectPageWithIdentifier(modeClass(ComMode));
    m_mainWindow->makeKeyAndOrderFront();
    if (ComModeController *communications = comMode())
        communications->updateContactMainViewForPluginNode(selectedNode(ClassName::QABComPluginController));
    emit activeModeChanged();
}

void QABController::reloadMainWindow()
{
    m_mainWindow->centralWidget()->update();
}

QString QABController::badgeImageNameForText(const QString &text)
{
    // Chosen by the length of the text, not by its value: "7" and "42" share an image, and "1234"
    // takes newBadge4.tiff. Six characters or more give an empty name, for which the caller loads
    // no image.
    switch (text.size()) {
    case 0:
    case 1:
    case 2:
        return QStringLiteral("newBadge1&2.tiff");
    case 3:
        return QStringLiteral("newBadge3.tiff");
    case 4:
        return QStringLiteral("newBadge4.tiff");
    case 5:
        return QStringLiteral("newBadge5.tiff");
    default:
        return {};
    }
}

void QABController::displayBadgeWithNumber(const QString &text)
{
    // A fresh copy of the plain icon every time, so badges never pile up.
    QImage icon = QABApplication::plainApplicationIconImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString badgeName = badgeImageNameForText(text);
    const QImage badge =
        badgeName.isEmpty() ? QImage() : QFK::imageNamedInBundleForClass(badgeName, QStringLiteral("QABApplication"));
    const qreal iconWidth = icon.width();
    const qreal iconHeight = icon.height();
    const qreal badgeWidth = badge.isNull() ? 0 : badge.width();
    const qreal badgeHeight = badge.isNull() ? 0 : badge.height();

    QFont font(QStringLiteral("Helvetica"));
    font.setBold(true);
    font.setPixelSize(24); // 24 points on the icon's 72-dpi grid
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    const qreal textHeight = metrics.height();

    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The badge sits in the top right corner. The text's place is measured from the bottom left
    // corner, as the badges were designed.
    painter.drawImage(QPointF(iconWidth - badgeWidth, 0), badge);
    // Centres the text in the badge. With an icon 128 wide, a badge 40 wide and a text 20 wide, x
    // is 88 + 20 * 0.5 = 98.
    const qreal x = (iconWidth - badgeWidth) + (badgeWidth - textWidth) * 0.5;
    // The factor 0.55 lifts the text a little above the middle. With the same icon and badge, both
    // square, and a text 28 high, this is 88 + 12 * 0.55 = 94.6. The rectangle below turns that
    // into a top edge at 128 - 94.6 - 28 = 5.4, where exact centring would give 6.
    const qreal fromBottom = (iconHeight - badgeHeight) + (badgeHeight - textHeight) * 0.55;
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, iconHeight - fromBottom - textHeight, textWidth, textHeight),
                     Qt::AlignLeft | Qt::AlignTop, text);
    // Painting is ended before the image is handed on, since until then the painter is still
    // active on it.
    painter.end();
    QABApplication::setApplicationIconImage(icon);
}

void QABController::sharingStatusButtonActivated(QObject *sender)
{
    if (auto *sharing = ClassRegistry::find<SharingService>(ClassName::QABRDVController))
        sharing->shareContactsButtonActivated(sender);
}

bool QABController::windowShouldClose(QABMainWindow *window)
{
    // Closing the main window quits, through the same protocol as Quit: a separate window with
    // unsaved edits cancels, and the main window stays. The quit's own closing, and closing a
    // window not on screen, ask nothing.
    QABApplication *application = QABApplication::sharedInstance();
    // m_closingForQuit is set while applicationShouldTerminate closes this window; without that
    // test the close would ask the application to terminate a second time.
    if (m_closingForQuit || !window->isVisible() || !application)
        return true;
    application->terminate(window);
    return application->isTerminating();
}

QSize QABController::windowWillResizeToSize(QABMainWindow *, const QSize &proposedSize)
{
    // The split views of all the modes are locked, not just those of the page on screen.
    // windowDidResize releases them over the same range, so the two loops must stay alike.
    for (int mode = ContactMode; mode <= ComMode; ++mode) {
        if (ModeController *controller = modeController(mode))
            controller->lockSplitViews();
    }
    // Each dimension is raised by itself: with a minimum of 800 by 600, a proposed 700 by 900
    // becomes 800 by 900.
    return proposedSize.expandedTo(m_mainWindow->minimumSize());
}

void QABController::windowDidResize(QABMainWindow *)
{
    for (int mode = ContactMode; mode <= ComMode; ++mode) {
        if (ModeController *controller = modeController(mode))
            controller->unlockSplitViews();
    }
    reloadMainWindow();
}

bool QABController::exceptionHandlerShouldLogException(const QString &, const QString &)
{
    return true;
}

bool QABController::exceptionHandlerShouldHandleException(const QString &name, const QString &reason)
{
    // The answer is false either way. For a harmless reason no alert is shown and
    // m_exceptionString keeps its earlier text.
    if (isHarmlessException(reason))
        return false;
    m_exceptionString = Strings::format(QStringLiteral("%@, %@"), name, reason);
    Alert alert;
    alert.title = cw7Text("Cardwell - Bugs Catcher");
    alert.message = Strings::format(cw7Text("%@\n\nDo you want to send us this \"bug\" ?"), m_exceptionString);
    alert.defaultButton = cw7Text("By email...");
    alert.alternateButton = cw7Text("Don't send");
    alert.begin(nullptr); // either button only dismisses it
    return false;
}

void QABController::registerPreferencePanes()
{
    PreferencePanes::registerAll(QPKPreferenceController::sharedPreferenceController(), this);
    // Cleared once the panes are registered. Both methods that open the panel test it first, so
    // whichever is called first registers the panes and later calls do not add them again.
    m_initPref = false;
}

void QABController::startWindowPreferences()
{
    if (m_initPref)
        registerPreferencePanes();
    QPKPreferenceController::sharedPreferenceController()->showPreferencesPanel(nullptr);
}

void QABController::openPrefWithClient(QABPreferencesProtocol *client)
{
    if (m_initPref)
        registerPreferencePanes();
    QPKPreferenceController::sharedPreferenceController()->showPreferencesPanelWithClient(client);
}

void QABController::setupPreferences()
{
    m_prefIconbarItem = QPKIconbarPrefItem(cw7Text("General"));
    m_prefIconbarItem.setCategoryName(cw7Text("General"));
    m_prefIconbarItem.setTitle(cw7Text("Main"));
    // The icon of the desktop's theme is used where it has one of this name, otherwise the
    // built-in picture.
    m_prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                                QIcon(QStringLiteral(":/Cardwell/GeneralPreferences.png"))));
    loadPreferences();
}

void QABController::loadPreferences()
{
    // Read from Autostart and not from the user defaults like the other three, since those keep no
    // copy of this choice.
    m_openAtStartupButton->setChecked(Autostart::autoLaunch());
    m_showItemsButton->setChecked(defaults()->boolForKey(QStringLiteral("ShowItems")));
    m_defaultAppButton->setChecked(defaults()->boolForKey(QStringLiteral("IsDefaultApp")));
    m_prefEmptyTrashAtQuitButton->setChecked(defaults()->boolForKey(QStringLiteral("PO_emptyTrashAtQuit")));
}

void QABController::defaultsActivated(QObject *)
{
    m_openAtStartupButton->setChecked(false);
    m_showItemsButton->setChecked(true);
    m_defaultAppButton->setChecked(false);
    m_prefEmptyTrashAtQuitButton->setChecked(false);
    // setChecked() does not emit clicked, so each action is called by hand to put its default into
    // effect. The actions read the state from the box they are given, which is why the boxes are
    // set first.
    openAtStartupActivated(m_openAtStartupButton);
    showItemsButtonActivated(m_showItemsButton);
    defaultAppButtonActivated(m_defaultAppButton);
    prefEmptyTrashAtQuitButtonActivated(m_prefEmptyTrashAtQuitButton);
}

void QABController::openAtStartupActivated(QObject *sender)
{
    const Status changed = Autostart::setAutoLaunch(isOn(sender));
    if (changed)
        return;
    // The box shows what will really happen at the next login.
    m_openAtStartupButton->setChecked(Autostart::autoLaunch());
    Alert alert;
    alert.title = cw7Text("Cardwell cannot change whether it opens at login.");
    alert.message = changed.error();
    // The alert is attached to the preferences window only while the pane is visible; otherwise it
    // gets no parent, as a hidden window could not show it.
    alert.begin(m_prefView->isVisible() ? m_prefView->window() : nullptr);
}

void QABController::showItemsButtonActivated(QObject *sender)
{
    // Stored as the integer 1 or 0, while loadPreferences reads the key with boolForKey, so both
    // forms must keep the same meaning. The trash setting is stored the same way.
    defaults()->setIntegerForKey(isOn(sender) ? 1 : 0, QStringLiteral("ShowItems"));
    reloadMainWindow(); // the source lists read the setting when they draw
}

void QABController::defaultAppButtonActivated(QObject *sender)
{
    defaults()->setBoolForKey(isOn(sender), QStringLiteral("IsDefaultApp"));
}

void QABController::prefEmptyTrashAtQuitButtonActivated(QObject *sender)
{
    defaults()->setIntegerForKey(isOn(sender) ? 1 : 0, QStringLiteral("PO_emptyTrashAtQuit"));
}

void QABController::applicationIsStarting()
{
    ClassRegistry::find<PresenceService>(ClassName::QABBuddyStatus); // presence starts with it
    if (auto *scanner = ClassRegistry::find<ChatScannerModel>(ClassName::QABIChatScannerModel)) {
        // The delegate is set before the scanner starts, so that anything reported during the
        // start already has a receiver.
        scanner->setDelegate(ClassRegistry::sharedInstance(QLatin1String(ClassName::QABIChatScannerController)));
        scanner->applicationIsStarting();
    }
    for (ApplicationLifecycle *controller : ClassRegistry::all<ApplicationLifecycle>(
             {ClassName::QABContactController, ClassName::QABTaskController, ClassName::QABComCenterController,
              ClassName::QABPhoneController}))
        controller->applicationIsStarting();
    // The search field and, below, the mode selector have been off since awakeFromNib. They are
    // enabled only after the controllers above have started, so no search or mode switch by the
    // user reaches one that is not ready.
    enableSearchTextField();
    if (auto *appearance = ClassRegistry::find<AppearanceService>(ClassName::QABAppearanceController))
        appearance->applyAppearance();
    m_mainSegment->setEnabled(true);

    // Done before the first switch shows the window, which would otherwise appear in one place and
    // then jump to another.
    restoreMainWindowFrame();
    // The first switch shows the main window. A stored mode outside 0 to 2 opens on contacts:
    // there is no dock here to bring a hidden window back.
    switch (defaults()->integerForKey(QStringLiteral("QABDefaultMode"))) {
    case TaskMode:
        taskButtonActivated(nullptr);
        break;
    case ComMode:
        comButtonActivated(nullptr);
        break;
    default:
        contactButtonActivated(nullptr);
        break;
    }

    // Both conditions are needed: with upload type 1 but no stored date of a last upload, the
    // timer is not started.
    if (defaults()->integerForKey(QStringLiteral("uploadType")) == 1 &&
        defaults()->objectForKey(QStringLiteral("lastUploadDate")).isValid())
        if (auto *update = ClassRegistry::find<UpdateService>(ClassName::QABUpdateController))
            update->startTimer();

    if (defaults()->boolForKey(QStringLiteral("QABAssistantShouldLaunchAssistant"))) {
        if (auto *assistant = ClassRegistry::find<AssistantService>(ClassName::QABAssistantController))
            assistant->showAssistantWindow();
        // Ends the start here, also where the assistant's class is absent: the mail bundle request
        // and the metadata check are left to a start without this setting.
        return;
    }
    // No mail program here takes our plug-in, so there is none to refresh: the request is dropped.
    const QString mailBundleKey = QStringLiteral("2.5.1_QABAssistantShouldUpdateMailBundle");
    // Written only if it was set, so an ordinary start does not store the key.
    if (defaults()->boolForKey(mailBundleKey))
        defaults()->setBoolForKey(false, mailBundleKey);
    // The desktop search (and so its metadata files) always exists here.
    if (const std::unique_ptr<MetadataChecker> check =
            ClassRegistry::create<MetadataChecker>(ClassName::QABMetadataCheckerController))
        check->startCheckingMetadataFiles();
}

QABApplicationDelegate::TerminateReply QABController::applicationShouldTerminate()
{
    // What can cancel the quit comes first. Until each of these managers has closed its windows,
    // nothing has been stopped or saved for the quit, so a cancelled one leaves the program
    // running, apart from windows already closed.
    for (ItemWindowManager *manager : ClassRegistry::all<ItemWindowManager>(
             {ClassName::QABContactWindowController, ClassName::QABTaskWindowController,
              ClassName::QABComCenterWindowController, ClassName::QABGroupWindowController})) {
        if (!manager->closeAllWindows()) {
            // Each edited window asks the user, and asks to quit again once it has closed.
            manager->closeAllEditedWindows();
            return QABApplicationDelegate::TerminateCancel;
        }
    }
    // Past this point the method no longer cancels, so listeners can take the signal as the real
    // beginning of the quit.
    if (QABApplication *application = QABApplication::sharedInstance())
        emit application->quitBegan();
    // A backup or restore under way ends before anything is written for the quit; a task import
    // under way is carried to its end, so that the store the quit writes holds all of it.
    if (auto *backup = ClassRegistry::find<BackupService>(ClassName::QABDBBackupController))
        backup->stopForQuit();
    if (auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController))
        import->finishForQuit();
    QPKPreferenceController::sharedPreferenceController()->closePreferencesPanel();
    // Before close(), because it reads the geometry, the maximised state and the decorations from
    // the window.
    saveMainWindowFrame();
    m_closingForQuit = true;
    m_mainWindow->close();
    m_closingForQuit = false;
    // The button's index serves as the mode number at the next start. That holds because
    // awakeFromNib adds the buttons in the order of the modes.
    defaults()->setIntegerForKey(m_mainSegment->highligthedButtonIndex(), QStringLiteral("QABDefaultMode"));
    for (ApplicationLifecycle *controller : ClassRegistry::all<ApplicationLifecycle>(StopOrder))
        controller->applicationIsTerminating();
    QABApplication::setApplicationIconImage(QABApplication::plainApplicationIconImage());
    // After the stop hooks, so that settings they change are included.
    defaults()->synchronize();
    if (unsavedAtQuit().isEmpty())
        return QABApplicationDelegate::TerminateNow;
    // Once the windows are gone: the alert stands alone.
    QTimer::singleShot(0, this, [this] { tellUnsavedAtQuit(); });
    // After this answer only finishTerminating() ends the quit, so each way through
    // tellUnsavedAtQuit must either reach it or ask the user again.
    return QABApplicationDelegate::TerminateLater;
}

QStringList QABController::unsavedAtQuit() const
{
    QStringList sentences;
    for (UnsavedAtQuit *store :
         ClassRegistry::all<UnsavedAtQuit>(UnsavedAtQuitOrder)) {
        // An empty sentence means that the store has nothing to report; if all are empty, the quit
        // goes on without an alert.
        if (const QString sentence = store->changesNotSavedAtQuit(); !sentence.isEmpty())
            sentences.append(sentence);
    }
    return sentences;
}

// What the stores could not write is told before the program ends; what would be lost may be
// tried again (room made, a lock gone) as often as the user asks.
void QABController::tellUnsavedAtQuit()
{
    // The stores are asked anew in each round, so after a successful second try the list is empty
    // and the quit ends without another alert.
    const QStringList sentences = unsavedAtQuit();
    if (sentences.isEmpty()) {
        finishTerminating();
        return;
    }
    const QList<UnsavedAtQuit *> stores =
        ClassRegistry::all<UnsavedAtQuit>(UnsavedAtQuitOrder);
    // A store can have something to tell without losing anything. Only a real loss brings the
    // choice to try again; otherwise the alert just informs and offers to quit.
    const bool lost = std::any_of(stores.cbegin(), stores.cend(), [](UnsavedAtQuit *store) { return store->changesLostAtQuit(); });
    // A signal while the alert waits ends the program: what would be lost is tried once more.
    if (QABApplication *application = QABApplication::sharedInstance()) {
        // Captures nothing and looks the stores up when it runs, so it depends on neither this
        // call nor its list of stores.
        application->setLastWrites([] {
            for (UnsavedAtQuit *store : ClassRegistry::all<UnsavedAtQuit>(UnsavedAtQuitOrder)) {
                if (store->changesLostAtQuit())
                    store->saveAgainAtQuit();
            }
        });
    }
    Alert alert;
    alert.title = cw7Text("Some changes could not be saved.");
    alert.message = sentences.join(u'\n');
    if (lost) {
        alert.defaultButton = cw7Text("Try Again");
        alert.otherButton = cw7Text("Quit Anyway");
    } else {
        alert.defaultButton = cw7Text("Quit");
    }
    alert.begin(nullptr, [this, lost](int returnCode) {
        // When nothing would be lost the default button is the one that quits, so the return code
        // matters only if lost is true. Then any answer but the default one gives up the unsaved
        // changes.
        if (!lost || returnCode != Alert::DefaultReturn) {
            finishTerminating();
            return;
        }
        // Each store in the list is asked to save, whether or not it said that changes would be
        // lost. The next round then shows what is still unsaved.
        for (UnsavedAtQuit *store :
             ClassRegistry::all<UnsavedAtQuit>(UnsavedAtQuitOrder))
            store->saveAgainAtQuit();
        tellUnsavedAtQuit();
    });
}

void QABController::restoreMainWindowFrame()
{
    const QVariantMap stored = defaults()->dictionaryForKey(MainWindowFrameKey);
    int values[4] = {};
    bool readable = true;
    const char *const names[] = {"X", "Y", "Width", "Height"};
    // toInt() sets readable at each call, to false for a missing or unreadable value, so the loop
    // must stop at the first failure. If it went on, a good Height would hide a missing X.
    for (int i = 0; i < 4 && readable; ++i)
        values[i] = stored.value(QLatin1String(names[i])).toInt(&readable);
    // The desktop's decorations as they were at the last quit: the frame comes back to the pixel
    // before anything is drawn.
    const QVariantMap decorations = stored.value(MainWindowDecorationsKey).toMap();
    int margins[4] = {};
    bool known = decorations.size() == 4;
    const char *const sides[] = {"Left", "Top", "Right", "Bottom"};
    for (int i = 0; i < 4 && known; ++i) {
        margins[i] = decorations.value(QLatin1String(sides[i])).toInt(&known);
        // One side out of range rejects all four. Left 0, Top 37, Right 0, Bottom 0 is accepted;
        // with a Top of 250 the last decorations are not set at all.
        known = known && margins[i] >= 0 && margins[i] < 200;
    }
    if (known)
        WindowPlacement::setLastDecorations(QMargins(margins[0], margins[1], margins[2], margins[3]));
    // Called for its effect and not its value: it makes the native window exist while the window
    // is still hidden.
    m_mainWindow->winId(); // its decorations, where the platform knows them before showing
    QRect frame;
    // Only the size has to be positive. X and Y may be negative, since a screen can lie to the
    // left of the primary one or above it.
    if (readable && values[2] > 0 && values[3] > 0) {
        // The stored frame is remembered as it was before any fitting, so that saveMainWindowFrame
        // can store it again unchanged.
        frame = m_userFrame = QRect(values[0], values[1], values[2], values[3]);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The first start, or a frame that cannot be: the window's own size, centred on the screen.
        frame = QRect(QPoint(), m_mainWindow->size());
        const QMargins margins = WindowPlacement::decorations(m_mainWindow);
        frame.moveCenter(screen->availableGeometry().center());
        // moveCenter() has centred the contents alone; this shift centres the window with its
        // decorations. With a title bar of 38 and no other borders, the contents move down by 38 /
        // 2 = 19.
        frame.translate((margins.left() - margins.right()) / 2, (margins.top() - margins.bottom()) / 2);
    }
    // Inside the screen it lies on, title bar included, whatever screen it was kept on.
    if (frame.isValid()) {
        m_shownFrame = WindowPlacement::fittedClient(m_mainWindow, frame);
        m_mainWindow->setGeometry(m_shownFrame);
        // True only if the window's own size had to shrink, as with 1200 by 800 on a screen of
        // 1024 by 768. A frame that was merely moved does not count, nor does one the user had
        // stored.
        m_defaultFrameFitted = !m_userFrame.isValid() && m_shownFrame.size() != frame.size();
    }
    // Applied after the geometry, so that leaving the maximised state brings the window back to
    // the frame set above.
    if (defaults()->boolForKey(MainWindowMaximizedKey))
        m_mainWindow->setWindowState(m_mainWindow->windowState() | Qt::WindowMaximized);
}

void QABController::saveMainWindowFrame()
{
    if (!m_mainWindow->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return; // never shown: there is no place to keep
    const bool maximized = m_mainWindow->isMaximized();
    // For a maximised window geometry() would be the area it fills now, so the frame it returns to
    // is taken instead.
    QRect frame = maximized ? m_mainWindow->normalGeometry() : m_mainWindow->geometry();
    // The frame this start showed, as it showed it or as fitted again once the desktop drew its
    // decorations, is the user's only fitted to this screen: the user's own stays kept for a
    // larger one. A frame the user moved or resized replaces it.
    const bool asShown = frame == m_shownFrame || frame == WindowPlacement::fittedClient(m_mainWindow, m_shownFrame);
    // If the user's 1600 by 1000 was shown as 1300 by 700 on a small screen and left alone, 1600
    // by 1000 is stored again. Without this, one start on a small screen would shrink the frame
    // for good.
    if (m_userFrame.isValid() && asShown)
        frame = m_userFrame;
    // The first start's frame, made smaller for a small screen and left so: none is the user's,
    // and a larger screen shows the window at its own size.
    defaults()->setBoolForKey(maximized, MainWindowMaximizedKey);
    // The maximised state has been stored by now, so it is kept even when the frame is not.
    if (m_defaultFrameFitted && asShown)
        return;
    QVariantMap kept{{QStringLiteral("X"), frame.x()},
                     {QStringLiteral("Y"), frame.y()},
                     {QStringLiteral("Width"), frame.width()},
                     {QStringLiteral("Height"), frame.height()}};
    // Null while there is no native window; the last known decorations are used then.
    const QWindow *handle = m_mainWindow->windowHandle();
    // A maximised window's decorations may lack the borders of a normal one.
    const QMargins margins = handle && !maximized && !handle->frameMargins().isNull() ? handle->frameMargins()
                                                                                      : WindowPlacement::lastDecorations();
    // With four zero margins the entry is left out. The next restore then does not find its four
    // sides and leaves the last decorations as they are.
    if (!margins.isNull())
        kept.insert(MainWindowDecorationsKey, QVariantMap{{QStringLiteral("Left"), margins.left()},
                                                {QStringLiteral("Top"), margins.top()},
                                                {QStringLiteral("Right"), margins.right()},
                                                {QStringLiteral("Bottom"), margins.bottom()}});
    defaults()->setObjectForKey(kept, MainWindowFrameKey);
}

void QABController::openDoubleClickedFiles()
{
    // Allowed before the files are opened, since one of them may need a document made for it.
    if (auto *documents = ClassRegistry::find<MessageDocumentController>(ClassName::QMEKDocumentController))
        documents->setCanCreateDocuments(true);
    // Without a menu controller as the application's delegate there is no list of waiting files,
    // so none is opened.
    if (m_theQABMenuController)
        OpenedDocuments::open(m_theQABMenuController->fileToOpenPathes());
}
