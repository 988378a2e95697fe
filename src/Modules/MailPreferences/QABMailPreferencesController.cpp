/*
 * Runs the Emails preferences pane, which edits the outgoing-mail settings itself and takes in the
 * tabs supplied by the template and record-manager services. setupPreferences has to run first,
 * since it loads the widgets and sets prefView; without that, loading, defaults and tab selection
 * return early. Settings travel from OutgoingMailSettings into the widgets and back, and
 * m_passwordReadable and m_passwordTouched decide whether the password field takes part in a save.
 * m_tabOwners records whose page each tab shows, so that defaults reach the right owner. The
 * services are looked up again at each use and skipped when absent.
 */
#include "Modules/MailPreferences/QABMailPreferencesController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Controllers/KeyChain.h"
#include "Controllers/OutgoingMailSettings.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Platform/StringTables.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QTabWidget>

CW_REGISTER_SHARED_CLASS(QABMailPreferencesController, QABPreferencesProtocol, MailPreferencesPane);

namespace {
QABPreferencesProtocol *templatePreferences()
{
    return ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABAddressBookMailTemplates);
}

MailRecordPreferences *recordManager()
{
    return ClassRegistry::find<MailRecordPreferences>(ClassName::QCMKEmailManager);
}
} // namespace

QABMailPreferencesController *QABMailPreferencesController::sharedInstance()
{
    static QMutex mutex;
    static QABMailPreferencesController *instance = nullptr;
    // The lock covers both the test and the construction, so two threads arriving together cannot
    // each make an instance.
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABMailPreferencesController; // never destroyed
    return instance;
}

QABMailPreferencesController::QABMailPreferencesController()
    : prefIconbarItem(QStringLiteral("ComMailsId"))
{
    prefIconbarItem.setTitle(cw7Text("Emails"));
    prefIconbarItem.setCategoryName(cw7Text("Communications"));
    prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("mail-send"), QIcon(QStringLiteral(":/Cardwell/ComCenterPluginEmail.png"))));
}

void QABMailPreferencesController::setupPreferences()
{
    m_pane.loadPane();
    prefView = m_pane.prefView;
    m_tabOwners.clear();
    // The outgoing tab is at index 0 only until the services insert their pages, so it is recorded
    // before that.
    m_tabOwners.insert(m_pane.mailTabView->widget(0), TabOwner::Outgoing);
    connect(m_pane.outgoingMatrix, &QButtonGroup::idClicked, this, [this] { outgoingMatrixActivated(m_pane.outgoingMatrix); });
    connect(m_pane.smtpWithLoginPwdButton, &QCheckBox::clicked, this,
            [this] { smtpWithLoginPwdButtonActivated(m_pane.smtpWithLoginPwdButton); });
    connect(m_pane.smtpTextField, &QLineEdit::textChanged, this, [this] { showServerProblem(); });
    // textEdited fires for typing but not for setText, so filling the field in loadPreferences
    // does not count as a change by the user.
    connect(m_pane.smtpPwdTextField, &QLineEdit::textEdited, this, [this] {
        m_passwordTouched = true;
        m_pane.smtpPwdNoteTextField->hide();
    });
    loadPreferences();

    if (QABPreferencesProtocol *templates = templatePreferences()) {
        templates->setupPreferences();
        if (auto *service = ClassRegistry::find<MailTemplateService>(ClassName::QABAddressBookMailTemplates))
            insertTabs(service->prefTabViewItems(), TabOwner::Templates);
    }
    if (MailRecordPreferences *manager = recordManager()) {
        manager->setupPreferences();
        insertTabs(manager->prefTabViewItems(), TabOwner::RecordManager);
    }
    // Inserting in front of the current tab moves the current index along with it, so the leftmost
    // tab has to be selected explicitly.
    m_pane.mailTabView->setCurrentIndex(0);
}

// Each page goes in front of those already there, as the services expect their tabs ordered.
void QABMailPreferencesController::insertTabs(const QList<QWidget *> &pages, TabOwner owner)
{
    // With template pages T1 and T2 and then a record page R1, the tabs end up as R1, T2, T1,
    // outgoing: pages of one list come out reversed.
    for (QWidget *page : pages) {
        if (!page)
            continue;
        m_pane.mailTabView->insertTab(0, page, page->windowTitle());
        m_tabOwners.insert(page, owner);
    }
}

// A page that was never recorded, or an index out of range (whose widget is null), counts as the
// outgoing tab.
QABMailPreferencesController::TabOwner QABMailPreferencesController::ownerOfTab(int index) const
{
    return m_tabOwners.value(m_pane.mailTabView->widget(index), TabOwner::Outgoing);
}

void QABMailPreferencesController::loadPreferences()
{
    if (!prefView)
        return;
    std::unique_ptr<KeyChain> keychain = KeyChain::defaultKeyChain();
    const OutgoingMailSettings settings = OutgoingMailSettings::load(UserDefaults::standardUserDefaults(), *keychain);
    m_pane.smtpTextField->setText(settings.server);
    m_pane.smtpWithLoginPwdButton->setChecked(settings.needsAuthentication);
    m_pane.smtpLoginTextField->setText(settings.login);
    m_pane.smtpPwdTextField->setText(settings.password.value_or(QString()));
    // No value means the password could not be read, which is kept apart from an empty password
    // although the field looks the same for both.
    m_passwordReadable = settings.password.has_value();
    m_passwordTouched = false;
    m_pane.smtpPwdNoteTextField->setText(
        m_passwordReadable ? QString()
                           : Strings::format(cw7Text("The stored password could not be read (%@). It is kept unless you type a new one."),
                                             settings.passwordProblem));
    m_pane.smtpPwdNoteTextField->setVisible(!m_passwordReadable);
    const bool smtp = settings.way == OutgoingMailSettings::Way::SmtpServer;
    m_pane.outgoingMatrix->button(smtp ? QABMailPreferences::SmtpServerRow : QABMailPreferences::MailProgramRow)->setChecked(true);
    // Checking a button in code does not emit idClicked, so the enabled states are refreshed by
    // hand.
    outgoingMatrixActivated(m_pane.outgoingMatrix);
    // setText emits textChanged only when the text differs, so a server equal to the one already
    // shown needs this call.
    showServerProblem();
}

void QABMailPreferencesController::savePreferences()
{
    if (prefView) {
        OutgoingMailSettings settings;
        // checkedId is -1 when no button is checked, and that is stored as the mail program.
        settings.way = m_pane.outgoingMatrix->checkedId() == QABMailPreferences::SmtpServerRow
                           ? OutgoingMailSettings::Way::SmtpServer
                           : OutgoingMailSettings::Way::MailProgram;
        settings.server = m_pane.smtpTextField->text();
        settings.needsAuthentication = m_pane.smtpWithLoginPwdButton->isChecked();
        settings.login = m_pane.smtpLoginTextField->text();
        // When reading failed and nothing was typed, the field is empty only because of the
        // failure, so the password stays unset instead of being passed on as an empty one.
        if (m_passwordReadable || m_passwordTouched)
            settings.password = m_pane.smtpPwdTextField->text();
        std::unique_ptr<KeyChain> keychain = KeyChain::defaultKeyChain();
        const Status stored = settings.store(UserDefaults::standardUserDefaults(), *keychain);
        if (stored) {
            // A password typed over an unreadable one is now known, so later saves include the
            // field again. After a failed store both flags stay as they are, and the next save
            // offers the typed password once more.
            m_passwordReadable = m_passwordReadable || m_passwordTouched;
            m_passwordTouched = false;
        } else {
            Alert alert;
            alert.title = cw7Text("The SMTP password could not be kept.");
            alert.message = stored.error();
            alert.begin(m_pane.prefView->window());
        }
    }
    // The services save even when this pane was never set up or its password could not be stored.
    if (QABPreferencesProtocol *templates = templatePreferences())
        templates->savePreferences();
    if (MailRecordPreferences *manager = recordManager())
        manager->savePreferences();
}

void QABMailPreferencesController::defaultsActivated(QObject *sender)
{
    if (!prefView)
        return;
    // Only the owner of the visible tab is reset; a service's tab leaves the outgoing fields as
    // they are.
    switch (ownerOfTab(m_pane.mailTabView->currentIndex())) {
    case TabOwner::RecordManager:
        if (MailRecordPreferences *manager = recordManager())
            manager->defaultsActivated(sender);
        return;
    case TabOwner::Templates:
        if (QABPreferencesProtocol *templates = templatePreferences())
            templates->defaultsActivated(sender);
        return;
    case TabOwner::Outgoing:
        break;
    }
    m_pane.smtpTextField->clear();
    m_pane.smtpLoginTextField->clear();
    m_pane.smtpPwdTextField->clear();
    // clear() does not emit textEdited, so the flag is set by hand; otherwise an unreadable
    // password would be left out of the save.
    m_passwordTouched = true; // an emptied field removes the item when saved
    m_pane.smtpPwdNoteTextField->hide();
    m_pane.smtpWithLoginPwdButton->setChecked(false);
    m_pane.outgoingMatrix->button(QABMailPreferences::MailProgramRow)->setChecked(true);
    outgoingMatrixActivated(m_pane.outgoingMatrix);
}

// Selects the leftmost template tab, which is the last one inserted; with no such tab the
// selection stays where it is.
void QABMailPreferencesController::showTemplateTabViewItem()
{
    if (!prefView)
        return;
    for (int index = 0; index < m_pane.mailTabView->count(); ++index) {
        if (ownerOfTab(index) == TabOwner::Templates) {
            m_pane.mailTabView->setCurrentIndex(index);
            return;
        }
    }
}

void QABMailPreferencesController::outgoingMatrixActivated(QObject *)
{
    const bool smtp = m_pane.outgoingMatrix->checkedId() == QABMailPreferences::SmtpServerRow;
    // The login fields need both choices: with the SMTP row checked and the login box unchecked,
    // the server field is enabled but login and password are not.
    const bool login = smtp && m_pane.smtpWithLoginPwdButton->isChecked();
    m_pane.smtpTextField->setEnabled(smtp);
    m_pane.smtpWithLoginPwdButton->setEnabled(smtp);
    m_pane.smtpLoginTextField->setEnabled(login);
    m_pane.smtpPwdTextField->setEnabled(login);
}

void QABMailPreferencesController::smtpWithLoginPwdButtonActivated(QObject *)
{
    // The SMTP row need not be tested here, because outgoingMatrixActivated disables the box
    // unless that row is checked, and a disabled box cannot be clicked.
    const bool login = m_pane.smtpWithLoginPwdButton->isChecked();
    m_pane.smtpLoginTextField->setEnabled(login);
    m_pane.smtpPwdTextField->setEnabled(login);
    m_pane.smtpLoginTextField->setFocus();
}

void QABMailPreferencesController::showServerProblem()
{
    const QString problem = OutgoingMailSettings::serverProblem(m_pane.smtpTextField->text());
    m_pane.smtpProblemTextField->setText(problem);
    m_pane.smtpProblemTextField->setVisible(!problem.isEmpty());
}
