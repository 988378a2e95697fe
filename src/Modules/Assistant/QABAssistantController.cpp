/*
 * Runs a paged setup window: builds it when none is open, fills it from the stored preferences,
 * moves between its pages and writes the choices when the last page is applied. Page changes go
 * through selectPage, which updates the step images before it switches the page. A non-null
 * m_window.assistantWindow means that the window is open; next, previous and quit test it, because
 * closeAndForget resets the whole set of outlets at once. Applying the last page and confirming
 * the quit alert both end in closeAndForget, which also schedules the metadata check.
 */
#include "Modules/Assistant/QABAssistantController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Contacts.h"
#include "Controllers/KeyChain.h"
#include "Controllers/OutgoingMailSettings.h"
#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Kits/QuillToolKit/QTKURLButton.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QShortcut>

CW_REGISTER_SHARED_CLASS(QABAssistantController, AssistantService);

namespace {

// A field and its label together: an empty field alone looks the same whether it takes text.
void setFieldEnabled(QLineEdit *field, bool enabled)
{
    field->setEnabled(enabled);
    // Only direct children of the field's parent are searched, so a label follows its field only
    // if both sit in the same parent widget and the field is the label's buddy.
    for (QLabel *label : field->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == field)
            label->setEnabled(enabled);
    }
}
const QString ShouldLaunchKey = QStringLiteral("QABAssistantShouldLaunchAssistant");
// The link buttons show the addresses the About window shows.
const QString SupportPageKey = QStringLiteral("WebSiteURL");
const QString InformationAddressKey = QStringLiteral("SupportMailAddress");

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Looked up at each call, and null when the registry finds no shell; the code that hides or shows
// the main window tests for that.
QABMainWindow *mainWindow()
{
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    return shell ? shell->mainWindow() : nullptr;
}
} // namespace

QABAssistantController *QABAssistantController::sharedInstance()
{
    static QMutex mutex;
    static QABAssistantController *instance = nullptr;
    // The lock covers both the test and the creation, so two threads arriving together cannot each
    // make an instance.
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABAssistantController; // never destroyed
    return instance;
}

QABAssistantController::QABAssistantController() = default;

void QABAssistantController::showAssistantWindow()
{
    // While the window is open, a second call skips this block: what the user typed stays, and the
    // window only returns to its first page and comes to the front.
    if (!m_window.assistantWindow) {
        if (QABMainWindow *main = mainWindow())
            main->hide();
        Expected<CountryCodes> table = CountryCodes::load();
        // A failed load is logged and leaves countryCodeDictionary empty; the assistant still
        // opens, and awakeFromNib then adds no country names.
        if (table)
            countryCodeDictionary = std::move(table).value();
        else
            Log::line(QStringLiteral("QABAssistantController: cannot read the country table: %@"), table.error());
        // Created before loadAssistant because its view decides whether there is a mailbox page.
        // When it is null, next and saveAssistantSettings skip their mailbox steps.
        emailComKitPrefController = ClassRegistry::create<MailboxChooser>(ClassName::QCMKEmailPrefController);
        m_window.loadAssistant(emailComKitPrefController ? emailComKitPrefController->view() : nullptr);
        awakeFromNib();
    }
    selectPage(0);
    QABAssistantWindow *window = m_window.assistantWindow;
    WindowPlacement::openOver(window, nullptr); // centred on the screen, title bar included
    window->show();
    window->raise();
    window->activateWindow();
    // next leaves this flag true after the last page is applied, and quit does nothing while it is
    // true. Without the reset, a window opened again later could not be quit.
    m_lastStepCompleted = false;
}

void QABAssistantController::awakeFromNib()
{
    const QABAssistant &w = m_window;
    for (QTKBorderView *border : w.stepBorderViews)
        border->setBorderMode(QTKBorderView::TopEdge);
    // The page is set directly, not through selectPage, since the loop below gives each step cell
    // a fresh image anyway. The first cell is marked as current only after that loop, which would
    // otherwise overwrite it.
    w.stepTabview->setCurrentIndex(0);
    for (int index = 0; index < w.stepCells.size(); ++index)
        m_window.setStepImage(index, QABAssistant::NotReachedImage);
    m_window.setStepImage(0, QABAssistant::CurrentImage);

    if (countryCodeDictionary) {
        w.prefAddressPopupButton->addItems(countryCodeDictionary->allOrderedValues());
        // The popup lists names, not codes, so the locale's preferred code is turned into its name
        // and searched by exact match. When it is not found, the popup's selection is left alone.
        const QString code = countryCodeDictionary->preferredCode(QLocale());
        const int index = w.prefAddressPopupButton->findText(countryCodeDictionary->nameForCode(code), Qt::MatchExactly);
        if (index >= 0)
            w.prefAddressPopupButton->setCurrentIndex(index);
    }

    loadOutgoingMail();

    for (QTKURLButton *link : {w.urlButton1, w.urlButton2}) {
        QFont font = link->font();
        font.setPointSize(13);
        link->setFont(font);
    }
    const QString page = defaults()->stringForKey(SupportPageKey);
    w.urlButton1->setTitle(page);
    w.urlButton1->setButtonURL(QUrl(page));
    const QString address = defaults()->stringForKey(InformationAddressKey);
    w.urlButton2->setTitle(address);
    w.urlButton2->setButtonURL(QUrl(QStringLiteral("mailto:") + address));

    QABAssistantWindow *window = w.assistantWindow;
    window->shouldClose = [this, window] { quit(window); };
    // The shortcut calls close(), so it takes the same path as the close box and quit still gets
    // to ask.
    connect(new QShortcut(QKeySequence::Close, window), &QShortcut::activated, window, &QWidget::close);
    connect(w.nextButton, &QPushButton::clicked, this, [this] { next(m_window.nextButton); });
    connect(w.previousButton, &QPushButton::clicked, this, [this] { previous(m_window.previousButton); });
    connect(w.quitButton, &QPushButton::clicked, this, [this] { quit(m_window.quitButton); });
    connect(w.outgoingMatrix, &QButtonGroup::idClicked, this, [this] { outgoingMatrixActivated(m_window.outgoingMatrix); });
    connect(w.smtpWithLoginPwdButton, &QCheckBox::clicked, this,
            [this] { smtpWithLoginPwdButtonActivated(m_window.smtpWithLoginPwdButton); });
    connect(w.smtpTextField, &QLineEdit::textChanged, this, [this] { showServerProblem(); });
    // textEdited fires for the user's typing but not for setText, so filling the field from the
    // stored settings never counts as a new password. textChanged, used for the server above,
    // fires for both.
    connect(w.smtpPwdTextField, &QLineEdit::textEdited, this, [this] {
        m_passwordTouched = true;
        m_window.smtpPwdNoteTextField->hide();
    });
}

// The stored choice, as the Emails pane shows it.
void QABAssistantController::loadOutgoingMail()
{
    const QABAssistant &w = m_window;
    std::unique_ptr<KeyChain> keychain = KeyChain::defaultKeyChain();
    const OutgoingMailSettings settings = OutgoingMailSettings::load(defaults(), *keychain);
    w.smtpTextField->setText(settings.server);
    w.smtpWithLoginPwdButton->setChecked(settings.needsAuthentication);
    w.smtpLoginTextField->setText(settings.login);
    w.smtpPwdTextField->setText(settings.password.value_or(QString()));
    // Remembers whether there was a password to read, since the field looks equally empty for an
    // unreadable password and for an empty one. saveAssistantSettings needs the difference.
    m_passwordReadable = settings.password.has_value();
    m_passwordTouched = false;
    w.smtpPwdNoteTextField->setText(
        m_passwordReadable ? QString()
                           : Strings::format(cw7Text("The stored password could not be read (%@). It is kept unless you type a new one."),
                                             settings.passwordProblem));
    w.smtpPwdNoteTextField->setVisible(!m_passwordReadable);
    const bool smtp = settings.way == OutgoingMailSettings::Way::SmtpServer;
    w.outgoingMatrix->button(smtp ? QABAssistant::SmtpServerRow : QABAssistant::MailProgramRow)->setChecked(true);
    // setChecked does not emit idClicked, so the enabled state of the fields has to be brought in
    // line by hand here.
    outgoingMatrixActivated(w.outgoingMatrix);
    showServerProblem();
}

bool QABAssistantController::isLastPage(int index) const
{
    // The page count varies: with the mailbox page there are four pages and the last index is 3,
    // without it three pages and the last index is 2.
    return index == m_window.stepTabview->count() - 1;
}

void QABAssistantController::selectPage(int index)
{
    // Out-of-range requests are dropped, so previous on the first page asks for -1 and nothing
    // changes.
    if (!m_window.assistantWindow || index < 0 || index >= m_window.stepTabview->count())
        return;
    // Must run before setCurrentIndex: it reads the current index as the page being left.
    tabViewWillSelectTabViewItem(index);
    m_window.stepTabview->setCurrentIndex(index);
    m_window.previousButton->setEnabled(index > 0);
}

// The step indicator follows the page, and the last page's Next button applies the choices.
void QABAssistantController::tabViewWillSelectTabViewItem(int index)
{
    // Going from page 1 to page 2 gives cell 1 the left image and cell 2 the current one. Going
    // back marks cell 2 as left, not as unreached.
    const int leaving = m_window.stepTabview->currentIndex();
    if (leaving != index)
        m_window.setStepImage(leaving, QABAssistant::LeftImage);
    m_window.setStepImage(index, QABAssistant::CurrentImage);
    m_window.stepMatrix->update();
    m_window.nextButton->setText(isLastPage(index) ? cw7Text("Apply") : cw7Text("Next"));
}

void QABAssistantController::next(QObject *)
{
    if (!m_window.assistantWindow)
        return;
    const int current = m_window.stepTabview->currentIndex();
    if (m_window.stepTabview->selectedIdentifier() == QABAssistant::MailboxPage && emailComKitPrefController &&
        emailComKitPrefController->observedMailboxes().isEmpty()) {
        Alert alert;
        alert.title = cw7Text("No Mailbox is observed!");
        alert.message = cw7Text("If you do not select any mailbox to observe, the synchronization of your emails will not be "
                            "done.\n\nDo you want to select some mailboxes to synchronize?");
        alert.defaultButton = cw7Text("Select some mailboxes");
        alert.alternateButton = cw7Text("Do not observe any mailbox");
        alert.begin(m_window.assistantWindow, [this, current](int code) {
            // The answer arrives in a callback, so the page moves on only if the window is still
            // open and still shows the page the question was about. The other answer leaves the
            // user on the mailbox page.
            if (code == Alert::AlternateReturn && m_window.assistantWindow && m_window.stepTabview->currentIndex() == current)
                selectPage(current + 1);
        });
        return;
    }
    if (isLastPage(current)) {
        m_lastStepCompleted = true;
        // The result is not used: the window closes either way, and a password that could not be
        // stored is reported on the main window.
        saveAssistantSettings();
        closeAndForget();
        return;
    }
    selectPage(current + 1);
}

void QABAssistantController::previous(QObject *)
{
    if (!m_window.assistantWindow)
        return;
    m_lastStepCompleted = false;
    selectPage(m_window.stepTabview->currentIndex() - 1);
    m_window.nextButton->setText(cw7Text("Next"));
}

void QABAssistantController::quit(QObject *)
{
    if (m_lastStepCompleted || !m_window.assistantWindow)
        return;
    Alert alert;
    alert.title = cw7Text("Last Cardwell Assistant step not completed!");
    alert.message = cw7Text("Quitting the assistant before having completed the last step may disable some of the most "
                        "interesting features of Cardwell v2.\nYou can launch the Assistant later in Cardwell "
                        "Application menu.\n\nAre you sure you want to stop Cardwell Assistant prematurely?");
    alert.alternateButton = cw7Text("Cancel");
    alert.begin(m_window.assistantWindow, [this](int code) {
        // Any other answer leaves the window open with its page and its entries as they were.
        if (code == Alert::DefaultReturn && m_window.assistantWindow)
            closeAndForget();
    });
}

void QABAssistantController::outgoingMatrixActivated(QObject *)
{
    const bool smtp = m_window.outgoingMatrix->checkedId() == QABAssistant::SmtpServerRow;
    // The login fields need both the server row and the checkbox. If the mail program row is
    // chosen while the box is checked, login is false and the fields go grey, but the check mark
    // stays and counts again when the server row comes back.
    const bool login = smtp && m_window.smtpWithLoginPwdButton->isChecked();
    setFieldEnabled(m_window.smtpTextField, smtp);
    m_window.smtpWithLoginPwdButton->setEnabled(smtp);
    setFieldEnabled(m_window.smtpLoginTextField, login);
    setFieldEnabled(m_window.smtpPwdTextField, login);
}

void QABAssistantController::smtpWithLoginPwdButtonActivated(QObject *)
{
    // The row is not tested here because outgoingMatrixActivated enables this checkbox only for
    // the server row.
    const bool login = m_window.smtpWithLoginPwdButton->isChecked();
    setFieldEnabled(m_window.smtpLoginTextField, login);
    setFieldEnabled(m_window.smtpPwdTextField, login);
    m_window.smtpLoginTextField->setFocus();
}

void QABAssistantController::showServerProblem()
{
    const QString problem = OutgoingMailSettings::serverProblem(m_window.smtpTextField->text());
    m_window.smtpProblemTextField->setText(problem);
    m_window.smtpProblemTextField->setVisible(!problem.isEmpty());
}

bool QABAssistantController::saveAssistantSettings()
{
    if (!m_window.assistantWindow)
        return false;
    const QString country = m_window.prefAddressPopupButton->currentText();
    if (!country.isEmpty()) {
        // The popup gives a name, so the code is looked up again, and DefaultAddressCountryCode is
        // written only when one is found. PhoneCountryCode takes the name itself.
        if (const QString code = countryCodeDictionary ? countryCodeDictionary->codeForName(country) : QString();
            !code.isEmpty())
            defaults()->setObjectForKey(code, QStringLiteral("DefaultAddressCountryCode"));
        defaults()->setObjectForKey(country, QStringLiteral("PhoneCountryCode"));
    }
    if (auto *phone = ClassRegistry::find<PhoneCountryPreferences>(ClassName::QABPhonePrefController)) {
        phone->loadPreferences();
        phone->phonePrefPopupButtonActivated(this);
        phone->savePreferences();
    }
    if (emailComKitPrefController)
        emailComKitPrefController->savePreferences();

    OutgoingMailSettings settings;
    settings.way = m_window.outgoingMatrix->checkedId() == QABAssistant::SmtpServerRow ? OutgoingMailSettings::Way::SmtpServer
                                                                                        : OutgoingMailSettings::Way::MailProgram;
    settings.server = m_window.smtpTextField->text();
    settings.needsAuthentication = m_window.smtpWithLoginPwdButton->isChecked();
    settings.login = m_window.smtpLoginTextField->text();
    // If the stored password could not be read and the user typed nothing, settings.password stays
    // without a value, so the empty field is not handed to store as a new password. A password the
    // user deliberately cleared is passed on as an empty text.
    if (m_passwordReadable || m_passwordTouched)
        settings.password = m_window.smtpPwdTextField->text();
    std::unique_ptr<KeyChain> keychain = KeyChain::defaultKeyChain();
    const Status stored = settings.store(defaults(), *keychain);
    if (!stored) {
        // The assistant's window is about to go: the main window carries the news.
        Alert alert;
        alert.title = cw7Text("The SMTP password could not be kept.");
        alert.message = stored.error();
        alert.begin(mainWindow());
        return false;
    }
    return true;
}

void QABAssistantController::closeAndForget()
{
    // Callers make sure that the window exists. The pointer is kept locally because resetting
    // m_window below drops the member that holds it.
    QABAssistantWindow *window = m_window.assistantWindow;
    // Cleared first, so that a close event arriving from now on no longer leads to quit.
    window->shouldClose = nullptr;
    m_window = QABAssistant();
    emailComKitPrefController.reset(); // its view goes with the window
    countryCodeDictionary.reset();
    if (QABMainWindow *main = mainWindow())
        main->makeKeyAndOrderFront();
    window->hide();
    // This can run inside a click on one of the window's own buttons, so deletion waits until
    // control is back in the event loop.
    window->deleteLater();
    windowWillClose();
    // Written whether the choices were applied or the assistant was abandoned.
    defaults()->setBoolForKey(false, ShouldLaunchKey);
}

void QABAssistantController::windowWillClose()
{
    // The callback may hold this because the shared instance is never destroyed.
    m_metadataCheck.schedule(MetadataCheckDelay, [this] { checkMetadataFiles(); });
}

// The desktop search, and so its metadata files, always exists here.
void QABAssistantController::checkMetadataFiles()
{
    if (const std::unique_ptr<MetadataChecker> check =
            ClassRegistry::create<MetadataChecker>(ClassName::QABMetadataCheckerController))
        check->startCheckingMetadataFiles();
}
