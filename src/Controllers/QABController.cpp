#include "Controllers/QABController.h"

#include "Controllers/OpenedDocuments.h"
#include "Controllers/QABApplication.h"
#include "Controllers/QABMenuController.h"
#include "Kits/QuillFoundationKit/QFKImage.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Widgets/MainWindow.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <memory>

CW_REGISTER_SHARED_CLASS(QABController);

namespace {

struct ModeInfo
{
    const char *controller; // the class name, also the identifier of the mode's page
    const char *mainView;   // its operation answering the page's view
    const char *image;      // the selector button's image
};

constexpr ModeInfo Modes[] = {
    {"QABContactController", "contactMainView", "ContactNormal"},
    {"QABTaskController", "taskMainView", "TaskNormal"},
    {"QABComCenterController", "comMainView", "ComNormal"},
};

QString modeController(int mode)
{
    return QLatin1String(Modes[mode].controller);
}

QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QLatin1String(key));
}

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Reasons of exceptions that the old system raised without harm; they are not shown.
bool isHarmlessException(const QString &reason)
{
    return reason == QLatin1String("Invalid parameter not satisfying: uniqueId != nil && [uniqueId length] > 37") ||
           reason.contains(QLatin1String("[NSNull abEncodeBase64DataBreakLines:allowSlash:padChar:]")) ||
           reason.contains(QLatin1String("-[NSPlaceholderMutableString initWithString:]: nil string")) ||
           reason == QLatin1String("[NSPortCoder sendBeforeTime:sendReplyPort:] timed out") ||
           reason == QLatin1String("connection timeout: did not receive reply");
}

} // namespace

QABController *QABController::sharedInstance()
{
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
        m_theQABMenuController = dynamic_cast<QABMenuController *>(application->delegate());
        application->setExceptionHandlerDelegate(this);
    }
    loadBundles(Paths::pluginsFolder());

    const MainWindow outlets = MainWindow::load();
    m_mainWindow = outlets.mainWindow;
    m_menubarView = outlets.menubarView;
    m_mainSegment = outlets.mainSegment;
    m_btStatusButton = outlets.btStatusButton;
    m_sharingStatusButton = outlets.sharingStatusButton;
    m_searchTextField = outlets.searchTextField;
    m_mainTabView = outlets.mainTabView;
    awakeFromNib();
    m_mainWindow->close(); // hidden until the first mode switch
}

void QABController::awakeFromNib()
{
    m_menubarView->setBorderMode(QTKBorderView::TopEdge | QTKBorderView::BottomEdge);

    // Asking for each view makes the shared controller of that mode.
    for (const ModeInfo &mode : Modes) {
        auto *view = qobject_cast<QWidget *>(
            ClassRegistry::invoke(QLatin1String(mode.controller), mode.mainView).value<QObject *>());
        m_mainTabView->addPageWithIdentifier(QLatin1String(mode.controller), view);
    }

    using Action = void (QABController::*)(QObject *);
    const Action actions[] = {&QABController::contactButtonActivated, &QABController::taskButtonActivated,
                              &QABController::comButtonActivated};
    m_mainSegment->setImagePosition(QTKNavigationBar::ImageLeft);
    m_mainSegment->setSegmentedMode(true);
    for (int mode = ContactMode; mode <= ComMode; ++mode) {
        const QImage image = QFK::imageNamedInBundleForClass(QLatin1String(Modes[mode].image), QStringLiteral("QABApplication"));
        const Action action = actions[mode];
        m_mainSegment->addButtonWithTitleWithImageWithTargetWithAction(
            QString(), QIcon(QPixmap::fromImage(image)), this, [this, action](QObject *sender) { (this->*action)(sender); });
    }
    m_mainSegment->setEnabled(false); // the start enables it

    m_searchTextField->setEnabled(false);
    connect(m_searchTextField, &QLineEdit::textEdited, this, [this] { searchActivated(m_searchTextField); });
    connect(m_searchTextField, &QLineEdit::returnPressed, this, [this] { searchActivated(m_searchTextField); });
    connect(m_sharingStatusButton, &QToolButton::clicked, this, [this] { sharingStatusButtonActivated(m_sharingStatusButton); });

    m_mainWindow->setMinimumSize(MinimumWidth, MinimumHeight);
    m_mainWindow->setDelegate(this);
}

void QABController::loadBundles(const QString &folder)
{
    for (const ClassRegistry::LoadFailure &failure : ClassRegistry::loadPlugins(folder))
        Log::line(QStringLiteral("QABController: bundle: %@ failed loading !"), failure.path);
}

void QABController::setActiveMainController(QObject *controller)
{
    m_activeMainController = controller;
    m_activeMode = -1;
    for (int mode = ContactMode; controller && mode <= ComMode; ++mode) {
        if (ClassRegistry::sharedInstance(modeController(mode)) == controller)
            m_activeMode = mode;
    }
}

void QABController::searchActivated(QObject *sender)
{
    ClassRegistry::invoke(m_activeMainController.data(), "searchActivated", {QVariant::fromValue(sender)});
}

void QABController::resetSearch()
{
    m_searchTextField->clear();
    searchActivated(m_searchTextField);
}

void QABController::tintin(const QString &text)
{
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
    QObject *controller = ClassRegistry::sharedInstance(modeController(mode));
    if (m_activeMode == mode && m_activeMainController == controller)
        return false;
    m_mainSegment->highlightButtonAtIndex(mode);
    m_activeMainController = controller;
    m_activeMode = mode;
    return true;
}

void QABController::contactButtonActivated(QObject *)
{
    if (!beginSwitchToMode(ContactMode))
        return;
    // The contact frame titles the window with the name of its source.
    m_mainTabView->selectPageWithIdentifier(modeController(ContactMode));
    ClassRegistry::invoke(m_activeMainController.data(), "updateContactMainViewForPluginNode",
                          {ClassRegistry::invoke(QStringLiteral("QABContactPluginController"), "selectedNode")});
    QTimer::singleShot(0, this, [] { ClassRegistry::invoke(QStringLiteral("QABAddressBookController"), "startTabViews"); });
    m_mainWindow->makeKeyAndOrderFront();
}

void QABController::taskButtonActivated(QObject *)
{
    if (!beginSwitchToMode(TaskMode))
        return;
    m_mainWindow->setWindowTitle(cw7("Cardwell - Tasks"));
    m_mainTabView->selectPageWithIdentifier(modeController(TaskMode));
    m_mainWindow->makeKeyAndOrderFront();
    ClassRegistry::invoke(m_activeMainController.data(), "reloadTaskView");
}

void QABController::comButtonActivated(QObject *)
{
    if (!beginSwitchToMode(ComMode))
        return;
    m_mainWindow->setWindowTitle(cw7("Cardwell - Communication Center"));
    m_mainTabView->selectPageWithIdentifier(modeController(ComMode));
    m_mainWindow->makeKeyAndOrderFront();
    ClassRegistry::invoke(m_activeMainController.data(), "updateContactMainViewForPluginNode",
                          {ClassRegistry::invoke(QStringLiteral("QABComPluginController"), "selectedNode")});
}

void QABController::reloadMainWindow()
{
    m_mainWindow->centralWidget()->update();
}

QString QABController::badgeImageNameForText(const QString &text)
{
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
    const qreal x = (iconWidth - badgeWidth) + (badgeWidth - textWidth) * 0.5;
    const qreal fromBottom = (iconHeight - badgeHeight) + (badgeHeight - textHeight) * 0.55;
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, iconHeight - fromBottom - textHeight, textWidth, textHeight),
                     Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
    QABApplication::setApplicationIconImage(icon);
}

void QABController::sharingStatusButtonActivated(QObject *sender)
{
    ClassRegistry::invoke(QStringLiteral("QABRDVController"), "shareContactsButtonActivated",
                          {QVariant::fromValue(sender)});
}

bool QABController::windowShouldClose(QABMainWindow *)
{
    return true; // closing only hides it
}

QSize QABController::windowWillResizeToSize(QABMainWindow *, const QSize &proposedSize)
{
    for (int mode = ContactMode; mode <= ComMode; ++mode)
        ClassRegistry::invoke(modeController(mode), "lockSplitViews");
    return proposedSize.expandedTo(QSize(MinimumWidth, MinimumHeight));
}

void QABController::windowDidResize(QABMainWindow *)
{
    for (int mode = ContactMode; mode <= ComMode; ++mode)
        ClassRegistry::invoke(modeController(mode), "unlockSplitViews");
    reloadMainWindow();
}

bool QABController::exceptionHandlerShouldLogException(const QString &, const QString &)
{
    return true;
}

bool QABController::exceptionHandlerShouldHandleException(const QString &name, const QString &reason)
{
    if (isHarmlessException(reason))
        return false;
    m_exceptionString = Strings::format(QStringLiteral("%@, %@"), name, reason);
    Alert alert;
    alert.title = cw7("Cardwell - Bugs Catcher");
    alert.message = Strings::format(cw7("%@\n\nDo you want to send us this \"bug\" ?"), m_exceptionString);
    alert.defaultButton = cw7("By email...");
    alert.alternateButton = cw7("Don't send");
    alert.begin(nullptr); // either button only dismisses it
    return false;
}

void QABController::applicationIsStarting()
{
    ClassRegistry::sharedInstance(QStringLiteral("QABBuddyStatus")); // presence starts with it
    QObject *scanner = ClassRegistry::sharedInstance(QStringLiteral("QABIChatScannerController"));
    ClassRegistry::invoke(QStringLiteral("QABIChatScannerModel"), "setDelegate", {QVariant::fromValue(scanner)});
    ClassRegistry::invoke(QStringLiteral("QABIChatScannerModel"), "applicationIsStarting");
    for (const char *controller :
         {"QABContactController", "QABTaskController", "QABComCenterController", "QABPhoneController"})
        ClassRegistry::invoke(QLatin1String(controller), "applicationIsStarting");
    enableSearchTextField();
    ClassRegistry::invoke(QStringLiteral("QABAppearanceController"), "applyAppearance");
    m_mainSegment->setEnabled(true);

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

    if (defaults()->integerForKey(QStringLiteral("uploadType")) == 1 &&
        defaults()->objectForKey(QStringLiteral("lastUploadDate")).isValid())
        ClassRegistry::invoke(QStringLiteral("QABUpdateController"), "startTimer");

    if (defaults()->boolForKey(QStringLiteral("QABAssistantShouldLaunchAssistant"))) {
        ClassRegistry::invoke(QStringLiteral("QABAssistantController"), "showAssistantWindow");
        return;
    }
    const QString mailBundleKey = QStringLiteral("2.5.1_QABAssistantShouldUpdateMailBundle");
    if (defaults()->boolForKey(mailBundleKey)) {
        const QString bundles = Paths::home() + QStringLiteral("/Library/Mail/Bundles");
        const QString bundle = QStringLiteral("/CWMailBundle.mailbundle");
        if (QFileInfo::exists(bundles + bundle) || QFileInfo::exists(bundles + QStringLiteral(" (Disabled)") + bundle)) {
            ClassRegistry::invoke(QStringLiteral("QABAssistantController"), "installPlugin",
                                  {QVariant::fromValue<QObject *>(nullptr)});
        }
        defaults()->setBoolForKey(false, mailBundleKey);
    }
    // The desktop search (and so its metadata files) always exists here.
    if (const QMetaObject *checker = ClassRegistry::metaObjectForClass(QStringLiteral("QABMetadataCheckerController"))) {
        const std::unique_ptr<QObject> check(checker->newInstance());
        ClassRegistry::invoke(check.get(), "startCheckingMetadataFiles");
    }
}

QABApplicationDelegate::TerminateReply QABController::applicationShouldTerminate()
{
    for (const char *manager : {"QABContactWindowController", "QABTaskWindowController", "QABComCenterWindowController",
                                "QABGroupWindowController"}) {
        const QVariant closed = ClassRegistry::invoke(QLatin1String(manager), "closeAllWindows");
        if (closed.isValid() && !closed.toBool()) {
            // Each edited window asks the user, and asks to quit again once it has closed.
            ClassRegistry::invoke(QLatin1String(manager), "closeAllEditedWindows");
            return QABApplicationDelegate::TerminateCancel;
        }
    }
    QPKPreferenceController::sharedPreferenceController()->closePreferencesPanel();
    m_mainWindow->close();
    defaults()->setIntegerForKey(m_mainSegment->highligthedButtonIndex(), QStringLiteral("QABDefaultMode"));
    for (const char *controller :
         {"QABContactController", "QABTaskController", "QABComCenterController", "QABPhoneController",
          "QABLabelController", "QABAppearanceController", "QABUpdateController", "QABAddressBookMailTemplates",
          "QABPhoneFormatController", "QABIChatScannerController", "QABDocumentMergeController"})
        ClassRegistry::invoke(QLatin1String(controller), "applicationIsTerminating");
    QABApplication::setApplicationIconImage(QABApplication::plainApplicationIconImage());
    defaults()->synchronize();
    return QABApplicationDelegate::TerminateNow;
}

void QABController::openDoubleClickedFiles()
{
    ClassRegistry::invoke(QStringLiteral("QMEKDocumentController"), "setCanCreateDocuments", {true});
    if (!m_theQABMenuController)
        return;
    QStringList calendars;
    QStringList vCards;
    for (const QString &path : m_theQABMenuController->fileToOpenPathes()) {
        switch (OpenedDocuments::kindOfPath(path)) {
        case OpenedDocuments::Kind::EmailTemplate:
            OpenedDocuments::addEmailTemplate(path);
            break;
        case OpenedDocuments::Kind::Task:
            OpenedDocuments::openTask(path);
            break;
        case OpenedDocuments::Kind::Call:
        case OpenedDocuments::Kind::Chat:
        case OpenedDocuments::Kind::Document:
        case OpenedDocuments::Kind::Fax:
        case OpenedDocuments::Kind::Backup:
            m_theQABMenuController->applicationOpenFile(path);
            break;
        case OpenedDocuments::Kind::Calendar:
            calendars.append(path);
            break;
        case OpenedDocuments::Kind::VCard:
            vCards.append(path);
            break;
        case OpenedDocuments::Kind::Unknown:
            break;
        }
    }
    if (!calendars.isEmpty())
        OpenedDocuments::importTasks(calendars);
    if (!vCards.isEmpty())
        OpenedDocuments::importContacts(vCards);
}
