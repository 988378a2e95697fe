/*
 * Drives the assistant window with clicks and key presses, while fakes in the class registry take
 * the place of the main window, mailbox chooser, phone preferences and metadata checker, and
 * passwords go to an in-memory keychain. The fakes other than the shell write to one shared
 * journal, so the order of calls across classes can be compared as a single list. The assistant is
 * a shared instance that lives on between tests, so init() resets what surrounds it and cleanup()
 * closes a window left open. show() has to precede any step that touches the window.
 */
#include "Modules/Assistant/QABAssistantController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Controllers/KeyChain.h"
#include "FakeClock.h"
#include "LogCapture.h"
#include "Kits/QuillToolKit/QTKURLButton.h"
#include "MemoryKeyChain.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"
#include "Widgets/QABMainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTimeZone>

namespace {
UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QABAssistantController *assistant()
{
    return QABAssistantController::sharedInstance();
}

// Call this afresh at each use: assistantWindow in here becomes null once the assistant has
// closed, and the tests take that as the sign of closing.
const QABAssistant &outlets()
{
    return assistant()->outlets();
}

// Kept apart from WrittenKeys because init() sets this one to true, whereas it removes the others.
const QString ShouldLaunch = QStringLiteral("QABAssistantShouldLaunchAssistant");
// The settings Apply is expected to write. They are removed before each test, so that none sees a
// value left by an earlier one.
const QStringList WrittenKeys = {QStringLiteral("DefaultAddressCountryCode"), QStringLiteral("PhoneCountryCode"),
                                 QStringLiteral("ReminderSMTP"),              QStringLiteral("NeedsSMTPAuthentication"),
                                 QStringLiteral("MailSenderInteger"),         QStringLiteral("DisplayMailComposeWindow"),
                                 QStringLiteral("SMTPLoginAuthentication")};

QStringList journal; // calls of the fakes below, "Class.operation"
} // namespace

// The shell, for its main window only.
class FakeShell : public QObject, public MainWindowController
{
    Q_OBJECT
public:
    // A real window, so that a test can see the assistant hide it and bring it back.
    QABMainWindow window;
    // The interface returns a mutable pointer from a const method, hence the cast. It is well
    // defined because m_shell itself is not const.
    QABMainWindow *mainWindow() const override { return const_cast<QABMainWindow *>(&window); }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

// The e-mail records' mailbox chooser, made per showing like the real one.
class FakeMailboxChooser : public QObject, public MailboxChooser
{
    Q_OBJECT
public:
    // Static because the registry creates the chooser during showing, when the test has no
    // instance to configure. Set it before show().
    static inline QStringList observed;
    FakeMailboxChooser() { journal << QStringLiteral("QCMKEmailPrefController.init"); }
    ~FakeMailboxChooser() override { journal << QStringLiteral("QCMKEmailPrefController.release"); }
    QWidget *view() override
    {
        // Made without a parent, so its ownership is left to the caller.
        auto *list = new QListWidget;
        list->addItems({QStringLiteral("Inbox"), QStringLiteral("Clients"), QStringLiteral("Suppliers")});
        return list;
    }
    QStringList observedMailboxes() override { return observed; }
    void savePreferences() override { journal << QStringLiteral("QCMKEmailPrefController.savePreferences"); }
};

// Records calls and stores no setting, so a PhoneCountryCode found in the preferences file cannot
// have come from here.
class FakePhonePreferences : public QObject, public PhoneCountryPreferences
{
    Q_OBJECT
public:
    void loadPreferences() override { journal << QStringLiteral("QABPhonePrefController.loadPreferences"); }
    void phonePrefPopupButtonActivated(QObject *sender) override
    {
        // The sender's class name is part of the entry, which lets a test tell that the assistant
        // passed itself and not one of its buttons. The sender must not be null.
        journal << QStringLiteral("QABPhonePrefController.phonePrefPopupButtonActivated(%1)")
                       .arg(QLatin1String(sender->metaObject()->className()));
    }
    void savePreferences() override { journal << QStringLiteral("QABPhonePrefController.savePreferences"); }
};

// Checks nothing. Its journal entry is how a test learns that the delayed check has started.
class FakeMetadataChecker : public QObject, public MetadataChecker
{
    Q_OBJECT
public:
    void startCheckingMetadataFiles() override { journal << QStringLiteral("QABMetadataCheckerController.startCheckingMetadataFiles"); }
};

class TestQABAssistantController : public QObject
{
    Q_OBJECT

private:
    FakeShell m_shell;
    FakePhonePreferences m_phone;
    // With failing set, the tests expect this keychain to refuse both reading and keeping a
    // password.
    MemoryKeyChain m_keychain;

    // Takes the identifiers from the tab data and not from the tab titles, so the result does not
    // depend on how the pages are titled.
    static QStringList pageIdentifiers()
    {
        QStringList identifiers;
        for (int index = 0; index < outlets().stepTabview->count(); ++index)
            identifiers << outlets().stepTabview->tabBar()->tabData(index).toString();
        return identifiers;
    }

    static QStringList stepImages()
    {
        QStringList images;
        for (const QLabel *cell : outlets().stepCells)
            images << QABAssistant::stepImageOf(cell);
        return images;
    }

    // Looks through every widget because the tests hold no pointer to the alert. This works
    // because the alert does not block: the click that raised it returns while the box is still
    // visible. Gives null when none is on show.
    static QMessageBox *shownAlert()
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Answers the alert on show with the button titled `button`.
    static bool answer(const QString &button)
    {
        // The result is false both without an alert and when no button has that exact title, so
        // callers wrap the call in QVERIFY.
        QMessageBox *box = shownAlert();
        if (!box)
            return false;
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == button) {
                candidate->click();
                QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
                // Deletions asked for with deleteLater() are flushed by type, because the test
                // slot does not return to an event loop before its next check.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return true;
            }
        }
        return false;
    }

    static void screenshot(const QString &name)
    {
        // Saving an image does not create its folder, so the folder is made first.
        QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
        // A QVERIFY in a helper returns from the helper alone: a failed save is recorded, and the
        // calling test carries on.
        QVERIFY(outlets().assistantWindow->grab().save(QStringLiteral(SCREENSHOTS "/assistant-%1.png").arg(name)));
    }

    void show(bool withChooser)
    {
        // The registry entry decides whether there is a mailbox page, so it is settled before the
        // window is built. Unregistering matters too, since an earlier test may have left the
        // chooser registered.
        if (withChooser)
            ClassRegistry::registerCreatable<FakeMailboxChooser, MailboxChooser>(ClassName::QCMKEmailPrefController);
        else
            ClassRegistry::unregisterClass(ClassName::QCMKEmailPrefController);
        // Put on screen first, so that its disappearance can be laid to the assistant.
        m_shell.window.show();
        assistant()->showAssistantWindow();
        QVERIFY(outlets().assistantWindow);
        QVERIFY(outlets().assistantWindow->isVisible());
    }

private slots:
    void initTestCase()
    {
        // The shell and the phone preferences are registered as existing objects owned by this
        // class, while the checker is registered as a class to be created on request.
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &m_shell);
        ClassRegistry::registerObject<FakePhonePreferences, PhoneCountryPreferences>(ClassName::QABPhonePrefController, &m_phone);
        ClassRegistry::registerCreatable<FakeMetadataChecker, MetadataChecker>(ClassName::QABMetadataCheckerController);
        KeyChain::setDefaultKeyChainFactory(m_keychain.factory());
        // The last page's two links are compared with these values; the mail address is expected
        // there with mailto: in front.
        defaults()->registerDefaults({{QStringLiteral("WebSiteURL"), QStringLiteral("https://www.example.com")},
                                      {QStringLiteral("SupportMailAddress"), QStringLiteral("info@example.com")}});
    }

    void cleanupTestCase()
    {
        // The factory and two of the registered objects come from members of this class, so they
        // are withdrawn before those members are destroyed.
        KeyChain::setDefaultKeyChainFactory({});
        for (const char *name : {ClassName::QABController, ClassName::QABPhonePrefController,
                                 ClassName::QABMetadataCheckerController, ClassName::QCMKEmailPrefController})
            ClassRegistry::unregisterClass(name);
    }

    // Qt Test calls this before each data row as well as each test, so every row of quitAsked()
    // starts from the same state.
    void init()
    {
        for (const QString &key : WrittenKeys)
            defaults()->removeObjectForKey(key);
        // Starting from true means that a false found later was written during the test.
        defaults()->setBoolForKey(true, ShouldLaunch);
        m_keychain.items.clear();
        m_keychain.calls.clear();
        m_keychain.failing = false;
        FakeMailboxChooser::observed.clear();
        // The locale decides the country proposed on the first page. A test that needs another one
        // must set it before show().
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        journal.clear();
    }

    // Whatever a test left open is quit, so that the next one starts from a closed window.
    void cleanup()
    {
        if (outlets().assistantWindow) {
            // quit() merely asks; the window goes once the alert is answered, so both steps are
            // needed.
            assistant()->quit(nullptr);
            QVERIFY(answer(QStringLiteral("OK")));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!outlets().assistantWindow);
    }

    void registeredByName()
    {
        // Lookup by name must give the shared instance itself, or callers using the two routes
        // would work on different windows.
        QCOMPARE(ClassRegistry::find<AssistantService>(ClassName::QABAssistantController), assistant());
    }

    // Every page in turn, forwards and back, then Apply (by the Return key) writes the choices,
    // closes the window, brings the main window back and runs the metadata check 2.0 s later.
    void pageByPageToApply()
    {
        // Installed before anything is shown, so that the delay started by Apply runs on time that
        // moves with advance().
        FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()));
        // With one mailbox already observed, leaving the mailbox page raises no alert.
        FakeMailboxChooser::observed = {QStringLiteral("Inbox")};
        show(true);
        QVERIFY(!m_shell.window.isVisible());
        QCOMPARE(pageIdentifiers(), (QStringList{"Country", "MailboxObserving", "OutgoingMail", "End"}));
        // Blue marks the current page, grayD a page still ahead and grayN one already passed.
        // After the first Next, the first dot goes from blueN to grayN and the second from grayD
        // to blueN.
        QCOMPARE(stepImages(), (QStringList{"dot-blueN.tif", "dot-grayD.tif", "dot-grayD.tif", "dot-grayD.tif"}));
        QCOMPARE(outlets().prefAddressPopupButton->currentText(), QStringLiteral("France"));
        QCOMPARE(outlets().nextButton->text(), QStringLiteral("Next"));
        QVERIFY(outlets().nextButton->isDefault());
        QVERIFY(!outlets().previousButton->isEnabled());
        screenshot(QStringLiteral("1-country"));

        outlets().nextButton->click();
        QCOMPARE(outlets().stepTabview->selectedIdentifier(), QStringLiteral("MailboxObserving"));
        QCOMPARE(stepImages(), (QStringList{"dot-grayN.tif", "dot-blueN.tif", "dot-grayD.tif", "dot-grayD.tif"}));
        screenshot(QStringLiteral("2-mailboxes"));

        outlets().nextButton->click();
        QCOMPARE(outlets().stepTabview->selectedIdentifier(), QStringLiteral("OutgoingMail"));
        // With the mail program chosen, the server's rows are not in use, their labels included.
        for (const QLineEdit *field : {outlets().smtpTextField, outlets().smtpLoginTextField, outlets().smtpPwdTextField}) {
            QVERIFY(!field->isEnabled());
            for (const QLabel *label : field->parentWidget()->findChildren<QLabel *>()) {
                // The buddy ties a label to its field, so other labels under the same parent are
                // left out of the check.
                if (label->buddy() == field)
                    QVERIFY(!label->isEnabled());
            }
        }
        screenshot(QStringLiteral("3-outgoing-mail-program"));
        outlets().outgoingMatrix->button(QABAssistant::SmtpServerRow)->click();
        QVERIFY(outlets().smtpTextField->isEnabled());
        // Fields open in two stages: the server row enables the address, while the login and
        // password also wait for the authentication button.
        QVERIFY(!outlets().smtpLoginTextField->isEnabled());
        QTest::keyClicks(outlets().smtpTextField, QStringLiteral("smtp.example.org"));
        outlets().smtpWithLoginPwdButton->click();
        QVERIFY(outlets().smtpLoginTextField->isEnabled());
        QTest::keyClicks(outlets().smtpLoginTextField, QStringLiteral("marie"));
        QTest::keyClicks(outlets().smtpPwdTextField, QStringLiteral("s3cret"));
        QCOMPARE(outlets().smtpPwdTextField->echoMode(), QLineEdit::Password);
        screenshot(QStringLiteral("3-outgoing-mail"));

        outlets().nextButton->click();
        QCOMPARE(outlets().nextButton->text(), QStringLiteral("Apply"));
        QCOMPARE(stepImages(), (QStringList{"dot-grayN.tif", "dot-grayN.tif", "dot-grayN.tif", "dot-blueN.tif"}));
        QCOMPARE(outlets().urlButton1->buttonURL(), QUrl(QStringLiteral("https://www.example.com")));
        QCOMPARE(outlets().urlButton2->buttonURL(), QUrl(QStringLiteral("mailto:info@example.com")));
        screenshot(QStringLiteral("4-end"));

        outlets().previousButton->click();
        QCOMPARE(outlets().stepTabview->selectedIdentifier(), QStringLiteral("OutgoingMail"));
        QCOMPARE(outlets().nextButton->text(), QStringLiteral("Next"));
        // Having reached the last page does not count as completing it; after stepping back, the
        // assistant still reports the last step as open.
        QVERIFY(!assistant()->lastStepCompleted());
        // Returns to the last page, where the default button reads Apply, so that the Return key
        // below applies the choices.
        outlets().nextButton->click();
        QTest::keyClick(outlets().assistantWindow, Qt::Key_Return);

        QVERIFY(!outlets().assistantWindow);
        QVERIFY(m_shell.window.isVisible());
        // Pending settings are written out before the file is read, so the comparison covers what
        // reached the disk and not just the values in memory.
        QVERIFY(defaults()->synchronize());
        const QVariantMap file = PropertyList::readDictionary(Paths::preferencesFile(UserDefaults::ApplicationDomain)).valueOr({});
        QVariantMap written;
        // Copying the expected keys alone keeps other settings in the file out of the comparison.
        // A missing key gives an invalid value, which makes it fail.
        for (const QString &key : WrittenKeys + QStringList{ShouldLaunch})
            written.insert(key, file.value(key));
        // The address country is stored as a code and the phone country as a name, so the one
        // choice of France appears as fr and as France. The server row is stored as 1.
        QCOMPARE(written, (QVariantMap{{"DefaultAddressCountryCode", "fr"},
                                       {"PhoneCountryCode", "France"},
                                       {"ReminderSMTP", "smtp.example.org"},
                                       {"NeedsSMTPAuthentication", true},
                                       {"MailSenderInteger", qint64(1)},
                                       {"DisplayMailComposeWindow", false},
                                       {"SMTPLoginAuthentication", "marie"},
                                       {ShouldLaunch, false}}));
        // The password is filed in the keychain under the login name, and none of the settings
        // compared above holds it.
        QCOMPARE(m_keychain.items, (QMap<QString, QString>{{"marie", "s3cret"}}));
        // The order is part of the check: the phone preferences are loaded and given the choice
        // before being saved, and the chooser saves before it is released.
        QCOMPARE(journal, (QStringList{"QCMKEmailPrefController.init", "QABPhonePrefController.loadPreferences",
                                       "QABPhonePrefController.phonePrefPopupButtonActivated(QABAssistantController)",
                                       "QABPhonePrefController.savePreferences", "QCMKEmailPrefController.savePreferences",
                                       "QCMKEmailPrefController.release"}));

        journal.clear();
        // Tries both sides of the delay: one unit short of it the journal must stay empty, and the
        // last unit starts the check.
        clock.advance(QABAssistantController::MetadataCheckDelay - 1);
        // Gives a check that was started too early the chance to appear in the journal.
        QCoreApplication::processEvents();
        QVERIFY(journal.isEmpty());
        clock.advance(1);
        QTRY_COMPARE(journal, QStringList{"QABMetadataCheckerController.startCheckingMetadataFiles"});
    }

    // Without the chooser there is no mailbox page; with the C locale the country is "us".
    void withoutMailboxChooser()
    {
        // Has to come before show(), as the country is proposed when the window opens.
        QLocale::setDefault(QLocale::c());
        show(false);
        QCOMPARE(pageIdentifiers(), (QStringList{"Country", "OutgoingMail", "End"}));
        // There is one dot for each page, so three here against four with the chooser.
        QCOMPARE(outlets().stepCells.size(), 3);
        QCOMPARE(outlets().prefAddressPopupButton->currentText(), QStringLiteral("United States"));
    }

    // An empty choice of mailboxes asks at each Next: one answer stays, the other goes on.
    void emptyMailboxAlert()
    {
        show(true);
        // The first click leaves the country page; the second tries to leave the mailbox page,
        // where nothing is chosen because init() cleared the observed list.
        outlets().nextButton->click();
        outlets().nextButton->click();
        QVERIFY(shownAlert());
        QCOMPARE(shownAlert()->text(), QStringLiteral("No Mailbox is observed!"));
        QVERIFY(answer(QStringLiteral("Select some mailboxes")));
        QCOMPARE(outlets().stepTabview->selectedIdentifier(), QStringLiteral("MailboxObserving"));
        outlets().nextButton->click();
        QVERIFY(answer(QStringLiteral("Do not observe any mailbox")));
        QCOMPARE(outlets().stepTabview->selectedIdentifier(), QStringLiteral("OutgoingMail"));
    }

    // Quit, Escape and the close box all ask; confirmed, nothing is saved and the assistant will
    // not come back at the next start; cancelled, it stays.
    void quitAsked_data()
    {
        QTest::addColumn<int>("how"); // 0 Quit button, 1 Escape, 2 close box
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Quit, confirmed") << 0 << true;
        QTest::newRow("Quit, cancelled") << 0 << false;
        QTest::newRow("Escape, confirmed") << 1 << true;
        QTest::newRow("close box, cancelled") << 2 << false;
    }

    void quitAsked()
    {
        QFETCH(int, how);
        QFETCH(bool, confirmed);
        FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()));
        show(false);
        outlets().nextButton->click();
        // Leaves an unsaved choice behind, whose absence from the settings is checked after the
        // answer.
        outlets().smtpTextField->setText(QStringLiteral("smtp.example.org"));
        if (how == 0)
            outlets().quitButton->click();
        else if (how == 1)
            QTest::keyClick(outlets().assistantWindow, Qt::Key_Escape);
        else
            outlets().assistantWindow->close();
        QVERIFY(shownAlert());
        QCOMPARE(shownAlert()->text(), QStringLiteral("Last Cardwell Assistant step not completed!"));
        QVERIFY(answer(confirmed ? QStringLiteral("OK") : QStringLiteral("Cancel")));

        // The window and the launch flag both follow the cancellation. Confirmed as true gives no
        // window and a false flag; confirmed as false keeps the window and leaves the flag true.
        QCOMPARE(bool(outlets().assistantWindow), !confirmed);
        QCOMPARE(defaults()->boolForKey(ShouldLaunch), !confirmed);
        QVERIFY(!defaults()->objectForKey(QStringLiteral("ReminderSMTP")).isValid());
        QCOMPARE(m_shell.window.isVisible(), confirmed);
        if (!confirmed) {
            QVERIFY(outlets().assistantWindow->isVisible());
            return;
        }
        clock.advance(QABAssistantController::MetadataCheckDelay);
        // The journal must hold this single entry: a confirmed quit starts the check after the
        // same delay as Apply, but neither loads nor saves the phone preferences.
        QTRY_COMPARE(journal, QStringList{"QABMetadataCheckerController.startCheckingMetadataFiles"});
    }

    // A password the keyring could not give is not shown, and Apply leaves the keyring alone.
    void unreadablePasswordKept()
    {
        // Describes a profile that already uses a server with a login. It is set before show(),
        // which fills the page from it; the stored 1 selects SmtpServerRow.
        defaults()->setIntegerForKey(1, QStringLiteral("MailSenderInteger"));
        defaults()->setBoolForKey(true, QStringLiteral("NeedsSMTPAuthentication"));
        defaults()->setObjectForKey(QStringLiteral("marie"), QStringLiteral("SMTPLoginAuthentication"));
        m_keychain.items.insert(QStringLiteral("marie"), QStringLiteral("s3cret"));
        // Must be set before show(), because the password is read while the window is being
        // filled.
        m_keychain.failing = true;
        show(false);
        QCOMPARE(outlets().outgoingMatrix->checkedId(), int(QABAssistant::SmtpServerRow));
        QVERIFY(outlets().smtpPwdTextField->isEnabled());
        QCOMPARE(outlets().smtpPwdTextField->text(), QString());
        // The outgoing mail page is not the current one yet, so isVisible() would be false either
        // way; isHidden() tells whether the note itself was hidden.
        QVERIFY(!outlets().smtpPwdNoteTextField->isHidden());

        // The keychain works again before Apply, so the untouched password shows that no write was
        // tried, not that one failed. Clearing the calls drops those made during showing.
        m_keychain.failing = false;
        m_keychain.calls.clear();
        // Without a mailbox page, three clicks suffice: to the outgoing mail, to the end, then
        // Apply.
        outlets().nextButton->click();
        outlets().nextButton->click();
        outlets().nextButton->click();
        QVERIFY(!outlets().assistantWindow);
        QCOMPARE(m_keychain.calls, QStringList());
        QCOMPARE(m_keychain.items.value(QStringLiteral("marie")), QStringLiteral("s3cret"));
    }

    // A password the keyring refuses is told to the user, never kept elsewhere or logged.
    void passwordNotKeptIsTold()
    {
        // Capturing starts before the password is typed, so typing, applying and the failure are
        // covered.
        LogCapture log;
        show(false);
        outlets().nextButton->click();
        outlets().outgoingMatrix->button(QABAssistant::SmtpServerRow)->click();
        outlets().smtpWithLoginPwdButton->click();
        QTest::keyClicks(outlets().smtpLoginTextField, QStringLiteral("marie"));
        QTest::keyClicks(outlets().smtpPwdTextField, QStringLiteral("s3cret"));
        // Failing from here on puts the refusal at Apply, where the password is to be kept, and
        // not at showing as in unreadablePasswordKept().
        m_keychain.failing = true;
        outlets().nextButton->click();
        outlets().nextButton->click();
        // A refused password does not hold the assistant open: the window closes, and the alert is
        // shown without it.
        QVERIFY(!outlets().assistantWindow);
        QVERIFY(shownAlert());
        QCOMPARE(shownAlert()->text(), QStringLiteral("The SMTP password could not be kept."));
        QVERIFY(answer(QStringLiteral("OK")));
        QVERIFY(m_keychain.items.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("s3cret")));
        QVERIFY(defaults()->synchronize());
        QFile file(Paths::preferencesFile(UserDefaults::ApplicationDomain));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Searches the whole file and not one key, so the password would be noticed under whatever
        // key it was stored.
        QVERIFY(!file.readAll().contains("s3cret"));
    }
};

CW_TEST_MAIN(TestQABAssistantController)
#include "tst_QABAssistantController.moc"
