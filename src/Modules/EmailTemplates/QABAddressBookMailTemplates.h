#pragma once

#include "Contracts/Categories.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/EmailTemplates/EmailTemplates.h"
#include "Platform/Expected.h"

#include <QMap>
#include <QObject>
#include <QStringList>

class QCMKEmail;
class QTableView;
class TemplateListModel;

// The e-mail templates: the list of template files ("cw7email" e-mail records) with their
// subject and text mode, kept in "Email Templates/emailPropertiesTemplates.plist" of the data
// folder; the template tab of the Emails pane; the delegate of every message document (senders,
// saved templates); e-mails, mailings and send menus made from the templates.
//
// The list is read once, when the service is made: an older "emailTemplates.plist" is moved to
// template files of their own (and deleted only once all of them and the new list are
// written); with no list at all the three example templates are copied in. A list file that
// does not read is set aside, and a new list is made from the templates found in the folder.
// A list that cannot be written stays pending: written again at the next change and at quit.
//
// The interface has no send panel: nothing in the program would open one.
class QABAddressBookMailTemplates : public QObject,
                                    public MailTemplateService,
                                    public QABPreferencesProtocol,
                                    public QMEKDocDelegateProtocol
{
    Q_OBJECT

public:
    static const QString ChangedNotification; // "QABEmailTemplatesChangedNotification"
    static const QString ListFileName;        // "emailPropertiesTemplates.plist"
    static const QString OlderListFileName;   // "emailTemplates.plist", in the data folder
    static const QString SMTPService;         // "SMTPAuthentification", the keyring's service
    static const QString EmailType;           // "CW7Email"
    static const QString EmailingType;        // "CW7Emailing"

    static QABAddressBookMailTemplates *sharedInstance();

    // Loads (or migrates, or starts) the list and builds the template tab.
    explicit QABAddressBookMailTemplates(QObject *parent = nullptr);
    ~QABAddressBookMailTemplates() override;

    // The store.
    QMap<QString, QStringList> templateDictionary() override { return m_templateDictionary; }
    QString directoryPath() override;
    QString listPath() const;
    // The paths of the list, case-insensitively sorted: the rows of the template tab.
    const QStringList &displayedTemplates() const { return m_displayedTemplates; }
    // The subject shown for a template: "No Subject" when it has none.
    QString subjectForTemplate(const QString &path) const;

    // Enters the file (read as an e-mail record) unless it is listed already, then opens it
    // for editing. A file that does not read is named in an alert and not entered.
    void addTemplateWithFilename(const QString &path) override;
    void saveEmailWithPath(const QCMKEmail &email, const QString &path) override;
    void saveEmailWithNameWithPath(const QCMKEmail &email, const QString &name, const QString &path) override;
    QList<QWidget *> prefTabViewItems() override;

    // The Emails pane's calls.
    void setupPreferences() override {}
    void loadPreferences() override {}
    // Writes the list and tells the template users.
    void savePreferences() override;
    // ApplicationLifecycle: writes a list left pending by a failed write.
    void applicationIsTerminating() override;
    // Asks, on the sender's window, whether to add the three examples.
    void defaultsActivated(QObject *sender) override;
    // Not a pane of its own: its tab goes into the Emails pane.
    QWidget *preferencesClientView() override { return nullptr; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return {}; }

    // The template tab's actions.
    void addActivated(QObject *sender);
    void editActivated(QObject *sender);
    // Takes the selected templates out of the list; the file changes at the next save.
    void removeActivated(QObject *sender);
    void deleteItemsForTableView(QTableView *tableView);
    // Opens the preferences on the Emails pane's template tab.
    void showListActivated(QObject *sender);
    void tableViewSelectionDidChange();

    // E-mails from templates.
    MessageDocument *openEmailTo(const MailTemplateRecipient &recipient) override;
    std::shared_ptr<QEMKSendEmailController> createSendEmailController() override;
    void displayServerProblemWithDocument(QMEKDocument *document) override;
    void createNewEmailing() override;
    void menuNeedsUpdate(QMenu *menu) override;

    // The sender's name and address when neither the template nor the own card gives one.
    static QString fallbackSenderAddress();
    static QString accountFullName();

    const EmailTemplates &interface() const { return m_outlets; }
    TemplateListModel *model() const { return m_model; }

private:
    void load();
    bool readList();
    void keepTemplatesOfMovedProfile(const QStringList &oldPaths);
    void migrate(const QString &olderList);
    // Copies the examples that are not in the folder yet and enters all three.
    void addExamples();
    Status writeList();
    // Writes the list; a failure leaves it pending and the user hears of it once per run.
    void saveList();
    // After a damaged list went aside: lists the template files of the folder and tells the user.
    void listTemplatesOfFolder(const QString &asidePath);
    void sortDisplayedTemplates();
    void reloadTemplateList();
    void postChanged();
    void setEntry(const QString &path, const QCMKEmail &email, const QString &subject);
    Expected<std::shared_ptr<QCMKEmail>> readTemplate(const QString &path);
    void openForEditing(const QString &path);
    void openMailPreferences(bool templateTab);
    QList<int> selectedRows() const;
    QWidget *listWindow() const;

    QMap<QString, QStringList> m_templateDictionary;
    QStringList m_displayedTemplates;
    bool m_listWritable = true; // false while an unreadable list could not be set aside
    QString m_listSetAside;     // where a damaged list went at load
    bool m_listPending = false;
    bool m_toldWriteFailure = false;
    EmailTemplates m_outlets;
    TemplateListModel *m_model = nullptr;
};
