#pragma once

#include "Contracts/Communications.h"
#include "Contracts/Shell.h"
#include "Modules/Assistant/CountryCodes.h"
#include "Modules/Assistant/QABAssistant.h"
#include "Platform/DelayedPerform.h"

#include <QObject>

#include <memory>
#include <optional>

// The first-run assistant: the country of addresses, the observed mailboxes (when the e-mail
// records' chooser is present) and the way e-mails go out, written when the last page is
// applied. The outgoing-mail settings follow the Emails pane's rules (OutgoingMailSettings).
// Closing the window, done or not, runs the search-metadata check 2.0 s later.
class QABAssistantController : public QObject, public AssistantService
{
    Q_OBJECT

public:
    static const qint64 MetadataCheckDelay = 2000; // msecs after the window closed

    static QABAssistantController *sharedInstance();

    // AssistantService
    void showAssistantWindow() override;

    void next(QObject *sender);
    void previous(QObject *sender);
    void quit(QObject *sender);
    void outgoingMatrixActivated(QObject *sender);
    void smtpWithLoginPwdButtonActivated(QObject *sender);
    // Writes the choices; answers false when the password could not be kept (the user is told).
    bool saveAssistantSettings();
    void checkMetadataFiles();

    // For the tests: the window's outlets (none while it is closed) and the completed flag.
    const QABAssistant &outlets() const { return m_window; }
    bool lastStepCompleted() const { return m_lastStepCompleted; }

private:
    QABAssistantController();

    void awakeFromNib();
    void loadOutgoingMail();
    void selectPage(int index);
    void tabViewWillSelectTabViewItem(int index);
    bool isLastPage(int index) const;
    void closeAndForget();
    void windowWillClose();
    void showServerProblem();

    QABAssistant m_window;
    std::optional<CountryCodes> countryCodeDictionary;
    std::unique_ptr<MailboxChooser> emailComKitPrefController;
    bool m_lastStepCompleted = false;
    bool m_passwordReadable = true;
    bool m_passwordTouched = false;
    DelayedPerform m_metadataCheck;
};
