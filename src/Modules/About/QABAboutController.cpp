/*
 * Builds the About window in code, fills it from the settings and shows it on request. The shared
 * instance creates the window in its constructor, and awakeFromNib then puts the texts and links
 * into the finished widgets. Displaying the window only places it and brings it forward, so the
 * same window serves each time. The check button hands over to the update service found through
 * the class registry.
 */
#include "Modules/About/QABAboutController.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillToolKit/QTKURLButton.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

CW_REGISTER_SHARED_CLASS(QABAboutController, AboutService);

const QString QABAboutController::SupportMailAddressKey = QStringLiteral("SupportMailAddress");
const QString QABAboutController::WebSiteKey = QStringLiteral("WebSiteURL");

namespace {

QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromLatin1(key));
}

} // namespace

// The pointer is a plain variable, so the lock is taken on each call and two first calls cannot
// build two windows. The first call creates widgets and so needs a running QApplication.
QABAboutController *QABAboutController::sharedInstance()
{
    static QRecursiveMutex mutex;
    static QABAboutController *instance = nullptr;
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABAboutController; // never destroyed
    return instance;
}

// The interface file "About".
QABAboutController::QABAboutController()
{
    aboutWindow = new QDialog; // Escape closes it
    aboutWindow->setObjectName(QStringLiteral("About"));
    aboutWindow->setWindowTitle(cw7("About Cardwell"));
    // The desktop theme's icon comes first, the built-in picture is the fallback.
    const QIcon icon = QIcon::fromTheme(QStringLiteral("help-about"), QIcon(QStringLiteral(":/Cardwell/About.png")));
    aboutWindow->setWindowIcon(icon);

    auto *image = new QLabel;
    image->setPixmap(QIcon(QStringLiteral(":/Cardwell/Cardwell.png")).pixmap(64, 64));
    // Without the program's own picture the About icon takes its place.
    if (image->pixmap().isNull())
        image->setPixmap(icon.pixmap(64, 64));
    image->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(QStringLiteral("Cardwell"));
    QFont bold = name->font();
    bold.setBold(true);
    // Relative to the system font: 10 points become 14.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    versionTextField = new QLabel;
    versionTextField->setAlignment(Qt::AlignCenter);
    versionTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mailtoButton = new QTKURLButton;
    linkButton = new QTKURLButton;
    auto *check = new QPushButton(cw7("Check now"));
    check->setDefault(true);
    connect(check, &QPushButton::clicked, this, [this, check] { startUpdatePreferencesActivated(check); });

    // Widgets added to this layout become children of the window, which then owns them.
    auto *layout = new QVBoxLayout(aboutWindow);
    layout->addWidget(image);
    layout->addWidget(name);
    layout->addWidget(versionTextField);
    layout->addSpacing(8);
    layout->addWidget(mailtoButton, 0, Qt::AlignCenter);
    layout->addWidget(linkButton, 0, Qt::AlignCenter);
    layout->addSpacing(8);
    layout->addWidget(check, 0, Qt::AlignCenter);
    // Ties the window to the size its contents ask for, so a long address widens it and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *close = new QShortcut(QKeySequence::Close, aboutWindow);
    connect(close, &QShortcut::activated, aboutWindow, &QWidget::close);
    // Must come last, as it uses the buttons and the version field without checking them.
    awakeFromNib();
}

// Runs once, from the constructor, so a support address or web site changed in the settings later
// does not reach a window already built.
void QABAboutController::awakeFromNib()
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    // Link buttons show no focus frame of their own; the keyboard still reaches them.
    mailtoButton->setAttribute(Qt::WA_MacShowFocusRect, false);
    const QString mail = defaults->stringForKey(SupportMailAddressKey);
    mailtoButton->setTitle(mail);
    mailtoButton->setButtonURL(QUrl(QStringLiteral("mailto:") + mail));
    linkButton->setAttribute(Qt::WA_MacShowFocusRect, false);
    const QString site = defaults->stringForKey(WebSiteKey);
    linkButton->setTitle(site);
    linkButton->setButtonURL(QUrl(site));
    versionTextField->setText(cw7("Version 2.6.5"));
}

void QABAboutController::displayAboutWindow()
{
    // The final size has to be known before the window can be centred.
    aboutWindow->adjustSize();
    WindowPlacement::openOver(aboutWindow, nullptr); // centred on the screen, title bar included
    aboutWindow->show();
    // A window that is already open may lie behind others; show alone would leave it there.
    aboutWindow->raise();
    aboutWindow->activateWindow();
}

void QABAboutController::startUpdatePreferencesActivated(QObject *)
{
    // With no update service registered, a click does nothing.
    if (auto *update = ClassRegistry::find<UpdateService>(ClassName::QABUpdateController))
        update->checkMenuActivated(nullptr);
}
