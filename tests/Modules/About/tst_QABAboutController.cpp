/*
 * Drives the shared about controller through its registered service and checks the version, mail
 * address and web site it shows, then what its buttons do. initTestCase() stores the address and
 * the site before the window is first displayed, and window() expects both as button titles and as
 * opened URLs. checkNow() works on the window that window() displayed, so the order of the slots
 * matters: Qt Test runs them as declared.
 */
#include "Modules/About/QABAboutController.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillToolKit/QTKURLButton.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"

#include "RecordingUrlOpener.h"
#include "TestMain.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

// Stands in for the update check and counts the menu's checks.
class FakeUpdate : public QObject, public UpdateService
{
    Q_OBJECT

public:
    void startTimer() override {}
    void checkMenuActivated(QObject *sender) override { checks.append(sender); }
    QList<QObject *> checks;
};

class TestQABAboutController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        defaults->setObjectForKey(QStringLiteral("help@example.org"), QABAboutController::SupportMailAddressKey);
        defaults->setObjectForKey(QStringLiteral("https://www.example.org"), QABAboutController::WebSiteKey);
    }

    void window()
    {
        auto *about = ClassRegistry::find<AboutService>(ClassName::QABAboutController);
        // The cast brings both sides to the interface type; a base class's address may differ from
        // that of the whole object.
        QCOMPARE(about, static_cast<AboutService *>(QABAboutController::sharedInstance()));
        about->displayAboutWindow();
        QABAboutController *controller = QABAboutController::sharedInstance();
        QVERIFY(controller->aboutWindow->isVisible());
        QCOMPARE(controller->versionTextField->text(), QStringLiteral("Version 2.6.5"));
        QCOMPARE(controller->mailtoButton->title(), QStringLiteral("help@example.org"));
        QCOMPARE(controller->linkButton->title(), QStringLiteral("https://www.example.org"));
        QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
        QVERIFY(controller->aboutWindow->grab().save(QStringLiteral(SCREENSHOTS "/about-window.png")));

        RecordingUrlOpener opener;
        controller->mailtoButton->click();
        controller->linkButton->click();
        // The mail button puts "mailto:" before its title and the link button opens its title
        // unchanged; the list keeps the order of the clicks.
        QCOMPARE(opener.opened, QList<QUrl>({QUrl(QStringLiteral("mailto:help@example.org")),
                                             QUrl(QStringLiteral("https://www.example.org"))}));

        // Escape closes the window; the next command shows it again.
        QTest::keyClick(controller->aboutWindow, Qt::Key_Escape);
        QVERIFY(!controller->aboutWindow->isVisible());
        about->displayAboutWindow();
        QVERIFY(controller->aboutWindow->isVisible());
    }

    void checkNow()
    {
        QABAboutController *controller = QABAboutController::sharedInstance();
        QList<QPushButton *> buttons = controller->aboutWindow->findChildren<QPushButton *>();
        // The cast is null for plain buttons only, so the URL buttons drop out and the check
        // button remains.
        buttons.removeIf([](QPushButton *button) { return qobject_cast<QTKURLButton *>(button); });
        QCOMPARE(buttons.size(), 1);
        QPushButton *check = buttons.first();

        // Without an update check, nothing happens.
        check->click();
        FakeUpdate update;
        ClassRegistry::registerObject<FakeUpdate, UpdateService>(QLatin1String(ClassName::QABUpdateController), &update);
        check->click();
        // The entry goes while update, a local object, is still alive.
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABUpdateController));
        // One entry for two clicks: the click made before the registration was not kept for later.
        // The null is the sender passed on.
        QCOMPARE(update.checks, QList<QObject *>({nullptr}));
    }
};

CW_TEST_MAIN(TestQABAboutController)
#include "tst_QABAboutController.moc"
