#pragma once

#include "Contracts/Shell.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/MailPreferences/QABMailPreferences.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The Emails pane: the tabs of the e-mail record manager and of the e-mail templates in front of
// its own outgoing-mail tab. Outgoing-mail settings go through OutgoingMailSettings, the
// password through the keyring; an unreadable password is left alone unless the user types
// into its field.
class QABMailPreferencesController : public QObject, public QABPreferencesProtocol, public MailPreferencesPane
{
    Q_OBJECT

public:
    // Whose a tab is, so that tabs are found by owner whichever services are present.
    enum class TabOwner { RecordManager, Templates, Outgoing };

    static QABMailPreferencesController *sharedInstance();

    // QABPreferencesProtocol
    void setupPreferences() override;
    void loadPreferences() override;
    void savePreferences() override;
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override { return prefView; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return prefIconbarItem; }

    // MailPreferencesPane
    void showTemplateTabViewItem() override;

    void outgoingMatrixActivated(QObject *sender);
    void smtpWithLoginPwdButtonActivated(QObject *sender);

    // Outlets and tab owners, for the tests.
    const QABMailPreferences &outlets() const { return m_pane; }
    TabOwner ownerOfTab(int index) const;

private:
    QABMailPreferencesController();

    void insertTabs(const QList<QWidget *> &pages, TabOwner owner);
    void showServerProblem();

    QABMailPreferences m_pane;
    QPointer<QWidget> prefView; // the preferences window owns it once shown there
    QPKIconbarPrefItem prefIconbarItem;
    QHash<const QWidget *, TabOwner> m_tabOwners;
    bool m_passwordReadable = true;
    bool m_passwordTouched = false;
};
