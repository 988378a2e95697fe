// E-mails, senders, mailings and send menus made from the templates.
#include "Modules/EmailTemplates/QABAddressBookMailTemplates.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillEmailKit/QEMKSendEmailWithMailController.h"
#include "Kits/QuillEmailKit/QEMKSendEmailWithSMTPController.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillMessageKit/QMEKDocument.h"
#include "Platform/Keychain/SecretStore.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "TemplateFakes.h"

#include "LogCapture.h"
#include "TestMain.h"

#include <QDir>
#include <QMenu>

namespace {

// An empty name gives the folder itself, which newEmailing() and sendMenu() use to create it.
QString inFolder(const QString &name)
{
    return QDir(Paths::dataFile(QStringLiteral("Email Templates"))).filePath(name);
}

// One shared object whose values outlast a test case; init() does not reset them, so a test that
// depends on a key has to set or remove it itself.
UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Without an address the e-mail property is not set at all, as opposed to being set to an empty
// list. newEmailing() uses this for a contact who has no address.
QCKPersonPtr person(const QString &first, const QString &last, const QString &email = QString())
{
    QCKPersonPtr card = QCKPerson::create();
    (void)card->setValueForProperty(first, kABFirstNameProperty);
    (void)card->setValueForProperty(last, kABLastNameProperty);
    if (!email.isEmpty()) {
        QCKMultiValue emails;
        emails.addValue(email, QStringLiteral("_$!<Work>!$_"));
        (void)card->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    }
    return card;
}

} // namespace

// Runs the template code against the fakes, which are members and so stay registered for all test
// functions. Each function prepares the folder, defaults or own card first and builds its own
// QABAddressBookMailTemplates afterwards, because the constructor already reads the folder.
class TestEmailsFromTemplates : public QObject
{
    Q_OBJECT

private:
    FakeDocuments documents;
    FakeContacts contacts;
    FakeShell shell;
    FakeMailPane mailPane;

private slots:
    void init()
    {
        // Starts from an empty data folder. A templates object built on it installs the example
        // templates, so the tests that need an empty store create the template folder beforehand.
        Paths::removeFolder(Paths::dataFolder());
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        journal().clear();
        documents.refuse = false;
        // The address book is shared, so the own card set by one row of openEmailTo() would
        // otherwise supply the sender in the next one.
        QCKAddressBook::sharedAddressBook()->setMe(nullptr);
    }

    // Carries out pending deleteLater() calls within the case that made them, so that closed boxes
    // do not linger among the top-level widgets of the next case.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void openEmailTo_data()
    {
        QTest::addColumn<QVariantMap>("templateValues");
        QTest::addColumn<bool>("ownCard");
        QTest::addColumn<QVariantMap>("expected"); // an invalid value: the key is absent

        // Held as QString so that they can serve directly as keys in the maps below.
        const QString to = kQCMKEmailRecipientsProperty, bcc = kQCMKEmailBccProperty;
        const QString sender = kQCMKEmailSenderProperty, senderName = kQCMKEmailSenderNameProperty;
        const QString text = kQCMKEmailTextBodyProperty, html = kQCMKEmailHtmlBodyProperty;
        const QString mode = kQCMKEmailSendModeProperty;
        const QVariantList both{QStringLiteral("ann@example.org"), QStringLiteral("bob@example.org")};
        // Asked of the code under test because the results may differ between machines. The rows
        // using them check where the values end up, not what they are.
        const QString host = QABAddressBookMailTemplates::fallbackSenderAddress();
        const QString account = QABAddressBookMailTemplates::accountFullName();

        // Modes 0 and 1 and a missing mode put both addresses in To. Looking up an absent key in
        // the e-mail map gives an invalid QVariant, which is what the Bcc entry compares with.
        QTest::newRow("send mode 0: To") << QVariantMap{{mode, 0}} << false << QVariantMap{{to, both}, {bcc, QVariant()}};
        QTest::newRow("send mode 1: To") << QVariantMap{{mode, 1}} << false << QVariantMap{{to, both}, {bcc, QVariant()}};
        // Mode 2 moves both addresses to Bcc and leaves no To entry, not even an empty one.
        QTest::newRow("send mode 2: Bcc") << QVariantMap{{mode, 2}} << false << QVariantMap{{bcc, both}, {to, QVariant()}};
        QTest::newRow("no send mode: To") << QVariantMap() << false << QVariantMap{{to, both}};
        QTest::newRow("the last address fills ${Email}")
            << QVariantMap{{text, QStringLiteral("To ${Email}, ${Firstname} ${Name} (${Fullname}, ${Title}, ${Organization})")}}
            << false
            << QVariantMap{{text, QStringLiteral("To bob@example.org, Ann Lee (Ann Lee, Dr, Acme & Co)")}, {html, QVariant()}};
        // The inserted value is escaped, "Acme & Co" becoming "Acme &amp; Co", while the
        // template's own tags are left alone. Filling the HTML body must not create a text body
        // beside it.
        QTest::newRow("html values escaped")
            << QVariantMap{{html, QStringLiteral("<p>${Organization}</p>")}} << false
            << QVariantMap{{html, QStringLiteral("<p>Acme &amp; Co</p>")}, {text, QVariant()}};
        // A placeholder the code does not know stays in the text literally instead of being
        // replaced by nothing.
        QTest::newRow("custom placeholder kept")
            << QVariantMap{{text, QStringLiteral("${CustomOne} ${Firstname}")}} << false
            << QVariantMap{{text, QStringLiteral("${CustomOne} Ann")}};
        // An own card exists here too, but the sender named in the template wins over it. The same
        // sender fills ${FromName} and ${FromAddress}, and the template's title fills ${Subject}.
        QTest::newRow("template's own sender")
            << QVariantMap{{sender, QStringLiteral("me@example.org")}, {senderName, QStringLiteral("Me")},
                           {text, QStringLiteral("${FromName} <${FromAddress}> ${Subject}")},
                           {QString(kQCMKEmailTitleProperty), QStringLiteral("News")}}
            << true
            << QVariantMap{{sender, QStringLiteral("me@example.org")}, {senderName, QStringLiteral("Me")},
                           {text, QStringLiteral("Me <me@example.org> News")},
                           {QString(kQCMKEmailTitleProperty), QStringLiteral("News")}};
        // The card supplies the sender properties of the e-mail but not the placeholders. The
        // template names no sender of its own, so ${FromAddress} and ${FromName} become empty and
        // "<>" is left.
        QTest::newRow("own card") << QVariantMap{{text, QStringLiteral("<${FromAddress}>${FromName}")}} << true
                                  << QVariantMap{{sender, QStringLiteral("zoe@example.org")},
                                                 {senderName, QStringLiteral("Zoe Martin")},
                                                 {text, QStringLiteral("<>")}};
        // Address and name fall back separately: the template's "Named" is kept while the missing
        // address is taken from the fallback. ${FromAddress} again stays empty because the
        // fallback does not reach the placeholders.
        QTest::newRow("host and account")
            << QVariantMap{{senderName, QStringLiteral("Named")}, {text, QStringLiteral("<${FromAddress}>")}} << false
            << QVariantMap{{sender, host}, {senderName, QStringLiteral("Named")}, {text, QStringLiteral("<>")}};
        QTest::newRow("account's full name") << QVariantMap() << false << QVariantMap{{sender, host}, {senderName, account}};
        // Properties that are neither addressed nor filled in have to reach the document
        // unchanged, the two lists in their original order.
        QTest::newRow("recipient names kept")
            << QVariantMap{{QString(kQCMKEmailRecipientsNamesProperty), QVariantList{QStringLiteral("Ann"), QStringLiteral("Bob")}},
                           {QString(kQCMKEmailFilesProperty), QVariantList{QStringLiteral("/tmp/a.pdf")}},
                           {QString(kQCMKEmailEditionTextModeProperty), QStringLiteral("1")}}
            << false
            << QVariantMap{{QString(kQCMKEmailRecipientsNamesProperty), QVariantList{QStringLiteral("Ann"), QStringLiteral("Bob")}},
                           {QString(kQCMKEmailFilesProperty), QVariantList{QStringLiteral("/tmp/a.pdf")}},
                           {QString(kQCMKEmailEditionTextModeProperty), QStringLiteral("1")}};
    }

    void openEmailTo()
    {
        QFETCH(QVariantMap, templateValues);
        QFETCH(bool, ownCard);
        QFETCH(QVariantMap, expected);

        // The card is added to the book before it is made the own card. Rows without one rely on
        // init() having cleared it.
        if (ownCard) {
            QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
            const QCKPersonPtr me = person(QStringLiteral("Zoe"), QStringLiteral("Martin"), QStringLiteral("zoe@example.org"));
            QVERIFY(book->addRecord(me));
            QVERIFY(book->setMe(me));
        }
        auto templateEmail = std::make_shared<QCMKEmail>();
        for (auto it = templateValues.cbegin(); it != templateValues.cend(); ++it)
            QVERIFY(templateEmail->setValueForProperty(it.value(), it.key()).ok());
        // The recipient is the same for all rows, so a row differs only in its template and in
        // whether there is an own card. The order of the two addresses matters because the last
        // one fills ${Email}.
        MailTemplateRecipient recipient;
        recipient.templateEmail = templateEmail;
        recipient.emails = QStringList{QStringLiteral("ann@example.org"), QStringLiteral("bob@example.org")};
        recipient.organization = QStringLiteral("Acme & Co");
        recipient.title = QStringLiteral("Dr");
        recipient.firstname = QStringLiteral("Ann");
        recipient.lastname = QStringLiteral("Lee");
        recipient.fullname = QStringLiteral("Ann Lee");

        QABAddressBookMailTemplates templates;
        MessageDocument *document = templates.openEmailTo(recipient);
        QVERIFY(document);
        FakeDocument *opened = documents.last();
        // The cast adjusts the pointer to the MessageDocument base, one of two bases of the fake.
        // As `document` is known to be non-null, this comparison also proves that `opened` is,
        // before it is dereferenced below.
        QCOMPARE(document, static_cast<MessageDocument *>(opened));
        QCOMPARE(opened->type, QStringLiteral("CW7Email"));
        // The templates object makes itself the delegate of the document it opens, so it has to
        // outlive this check.
        QCOMPARE(opened->delegate, static_cast<QMEKDocDelegateProtocol *>(&templates));
        // Only the keys named in the row are compared; a document may carry further properties
        // without failing.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(opened->email.value(it.key()), it.value());
    }

    void openEmailToWithoutADocument()
    {
        // Makes the fake controller return null; init() switches this off again for the next case.
        documents.refuse = true;
        QABAddressBookMailTemplates templates;
        QVERIFY(!templates.openEmailTo(MailTemplateRecipient{}));
        // The alert does not block: the call has returned null and the box is still on show. It
        // belongs to no document window, so it is looked up without one.
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Cannot display email edition window!"));
        // Closed here because a later openAlert() without a window could otherwise find this box.
        alert->close();
    }

    void sender_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("storedPassword"); // in the keyring under "smtp-user"
        QTest::addColumn<QString>("kind");           // "mail", "smtp" or "none"
        QTest::addColumn<bool>("showWindow");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");

        // MailSenderInteger 0 selects the mail program and 1 the SMTP sender. With no
        // DisplayMailComposeWindow key the compose window stays off.
        QTest::newRow("mail program") << QVariantMap{{"MailSenderInteger", 0}} << QString() << "mail" << false << "" << "";
        QTest::newRow("compose window") << QVariantMap{{"MailSenderInteger", 0}, {"DisplayMailComposeWindow", true}}
                                        << QString() << "mail" << true << "" << "";
        // An empty server name yields no controller at all, instead of one that could not send.
        QTest::newRow("SMTP without server") << QVariantMap{{"MailSenderInteger", 1}, {"ReminderSMTP", ""}} << QString()
                                             << "none" << false << "" << "";
        // A login and a password are both stored, yet neither may reach the controller while
        // NeedsSMTPAuthentication is false.
        QTest::newRow("SMTP without login")
            << QVariantMap{{"MailSenderInteger", 1}, {"ReminderSMTP", "smtp.example.org"}, {"NeedsSMTPAuthentication", false},
                           {"SMTPLoginAuthentication", "smtp-user"}}
            << QStringLiteral("secret") << "smtp" << false << "" << "";
        // The space and the accented letter check that the password comes back from the keyring
        // unaltered.
        QTest::newRow("SMTP, stored password")
            << QVariantMap{{"MailSenderInteger", 1}, {"ReminderSMTP", "smtp.example.org"}, {"NeedsSMTPAuthentication", true},
                           {"SMTPLoginAuthentication", "smtp-user"}}
            << QStringLiteral("pa ss\u00e9") << "smtp" << false << "smtp-user" << QStringLiteral("pa ss\u00e9");
        // A missing password is no reason to refuse: the controller is still made, with the login
        // and an empty password.
        QTest::newRow("SMTP, no stored password")
            << QVariantMap{{"MailSenderInteger", 1}, {"ReminderSMTP", "smtp.example.org"}, {"NeedsSMTPAuthentication", true},
                           {"SMTPLoginAuthentication", "smtp-user"}}
            << QString() << "smtp" << false << "smtp-user" << "";
        // Without a login there is no account name to look up, so the password stored under
        // "smtp-user" must not appear.
        QTest::newRow("SMTP, login absent")
            << QVariantMap{{"MailSenderInteger", 1}, {"ReminderSMTP", "smtp.example.org"}, {"NeedsSMTPAuthentication", true}}
            << QStringLiteral("secret") << "smtp" << false << "" << "";
    }

    void sender()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, storedPassword);
        QFETCH(QString, kind);
        QFETCH(bool, showWindow);
        QFETCH(QString, login);
        QFETCH(QString, password);

        // The defaults are shared by the rows, so the five keys are removed first. Otherwise the
        // "SMTP, login absent" row would still find the "smtp-user" left by the row before it.
        for (const char *key : {"MailSenderInteger", "DisplayMailComposeWindow", "ReminderSMTP", "NeedsSMTPAuthentication",
                                "SMTPLoginAuthentication"})
            defaults()->removeObjectForKey(QLatin1String(key));
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            defaults()->setObjectForKey(it.value(), it.key());
        const QString service = QABAddressBookMailTemplates::SMTPService;
        // The keyring entry outlives a row as well, so "SMTP, no stored password" would see the
        // password of the row before it. Deleting has to succeed even on the first row, before any
        // row has stored a password.
        QVERIFY(SecretStore::deleteGenericPassword(service, QStringLiteral("smtp-user")).ok());
        if (!storedPassword.isEmpty())
            QVERIFY(SecretStore::addGenericPassword(service, QStringLiteral("smtp-user"), storedPassword).ok());

        QABAddressBookMailTemplates templates;
        const std::shared_ptr<QEMKSendEmailController> made = templates.createSendEmailController();
        if (kind == QLatin1String("none")) {
            QVERIFY(!made);
            return;
        }
        if (kind == QLatin1String("mail")) {
            // The cast gives null both for no controller and for one of the other kind, so the
            // check that follows covers both cases.
            auto *mail = dynamic_cast<QEMKSendEmailWithMailController *>(made.get());
            QVERIFY(mail);
            QCOMPARE(mail->showEmailWindow(), showWindow);
            return;
        }
        auto *smtp = dynamic_cast<QEMKSendEmailWithSMTPController *>(made.get());
        QVERIFY(smtp);
        QCOMPARE(smtp->smtp(), QStringLiteral("smtp.example.org"));
        QCOMPARE(smtp->login(), login);
        QCOMPARE(smtp->password(), password);
    }

    // "OK" does nothing; "Open Preferences..." opens the Emails pane.
    void serverProblemSheet_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("OK") << QStringLiteral("OK") << QStringList();
        QTest::newRow("Open Preferences...") << QStringLiteral("Open Preferences...")
                                             << QStringList{QStringLiteral("openPrefWithClient(ComMailsId)")};
    }

    void serverProblemSheet()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, calls);
        QABAddressBookMailTemplates templates;
        // A real document, not a fake one, because the sheet has to be attached to its window. It
        // is declared after `templates` and is therefore destroyed first.
        QMEKDocument document(QMEKDocument::EmailType, nullptr, {});
        document.showWindows();
        templates.displayServerProblemWithDocument(&document);
        QMessageBox *sheet = openAlert(document.emailWindow());
        QVERIFY(sheet);
        QCOMPARE(sheet->text(), QStringLiteral("Outgoing server not defined !"));
        QVERIFY(clickAlertButton(sheet, button));
        // The journal is compared as a whole, so for "OK" it has to be empty: neither the
        // preferences nor the template tab may be touched.
        QCOMPARE(journal(), calls);
    }

    // The template tab's own way to the preferences also selects the tab.
    void showList()
    {
        QABAddressBookMailTemplates templates;
        templates.showListActivated(nullptr);
        // The exact list also fixes the order: the preferences are opened first and the tab is
        // selected in them afterwards.
        QCOMPARE(journal(), (QStringList{"openPrefWithClient(ComMailsId)", "showTemplateTabViewItem"}));
    }

    void newEmailing_data()
    {
        QTest::addColumn<QStringList>("templateNames");
        QTest::addColumn<QString>("button"); // of the no-template sheet
        QTest::addColumn<QStringList>("calls");

        // The files are registered as b, then A, and the mailing has to use A, which comes first
        // by path. Both selected contacts are counted, although one of them has no address.
        QTest::newRow("first template in path order")
            << QStringList{QStringLiteral("b.cw7email"), QStringLiteral("A.cw7email")} << QString()
            << QStringList{"selectedObjects", "openEmailing(CW7Emailing, 2 recipients)", "setDocDelegate",
                           "setLastTemplatePath(A.cw7email)"};
        // The contacts are asked for before the sheet appears, but the document is then opened
        // without recipients, since the template has to be written first.
        QTest::newRow("no template: create one") << QStringList() << QStringLiteral("Create Template")
                                                 << QStringList{"selectedObjects", "open(CW7Emailing)", "setDocDelegate",
                                                                "newTemplateActivated"};
        // A plain message replaces the mailing: the type is CW7Email and no template command
        // follows.
        QTest::newRow("no template: new message") << QStringList() << QStringLiteral("New Message")
                                                  << QStringList{"selectedObjects", "open(CW7Email)", "setDocDelegate"};
        QTest::newRow("no template: cancel") << QStringList() << QStringLiteral("Cancel") << QStringList{"selectedObjects"};
    }

    void newEmailing()
    {
        QFETCH(QStringList, templateNames);
        QFETCH(QString, button);
        QFETCH(QStringList, calls);

        QVERIFY(QDir().mkpath(inFolder(QString()))); // no examples
        // Set up before the templates object because the constructor itself logs when it meets a
        // folder that has no list file.
        LogCapture log;
        QABAddressBookMailTemplates templates;
        for (const QString &name : templateNames) {
            QCMKEmail email;
            // The file name doubles as the title, so the title of the opened document tells which
            // template was used.
            QVERIFY(email.setValueForProperty(name, kQCMKEmailTitleProperty).ok());
            QVERIFY(email.saveAsTemplateToPath(inFolder(name)).ok());
            templates.saveEmailWithPath(email, inFolder(name));
        }
        contacts.selection = {person(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@example.org")),
                              person(QStringLiteral("Bob"), QStringLiteral("Roe"))};
        shell.window.show();
        // Drops whatever the preparation recorded, so the comparison at the end covers
        // createNewEmailing() alone.
        journal().clear();

        templates.createNewEmailing();
        // An empty `button` marks the row that has templates. There no sheet is expected and the
        // opened document is checked instead.
        if (!button.isEmpty()) {
            QMessageBox *sheet = openAlert(&shell.window);
            QVERIFY(sheet);
            QCOMPARE(sheet->text(), QStringLiteral("No Email Templates available"));
            QVERIFY(clickAlertButton(sheet, button));
        } else {
            QCOMPARE(documents.last()->email.value(kQCMKEmailTitleProperty).toString(), QStringLiteral("A.cw7email"));
        }
        QCOMPARE(journal(), calls);
    }

    void sendMenu()
    {
        QVERIFY(QDir().mkpath(inFolder(QString()))); // no examples
        LogCapture log;
        QABAddressBookMailTemplates templates;
        // Registered in the order c, a, b, whereas the menu has to list a, b, c. The empty title
        // of the first file must show as "No Subject".
        for (const auto &[name, title] : {std::pair{"c.cw7email", "Third"}, std::pair{"a.cw7email", ""},
                                          std::pair{"b.cw7email", "Second"}}) {
            QCMKEmail email;
            QVERIFY(email.setValueForProperty(QString::fromLatin1(title), kQCMKEmailTitleProperty).ok());
            // The test writes no template files here; an entry in the store is enough for the menu
            // to offer a template.
            templates.saveEmailWithPath(email, inFolder(QString::fromLatin1(name)));
        }
        QMenu menu;
        QObject target;
        // This item is the only place where `target` is given to the menu, so the template items
        // can get it only from here. Their action is a different one, "sendMailTo".
        menu.addAction(QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("New Mailing"),
                                                                               "sendMailing", &target, QString(), &menu));
        menu.addSeparator();

        // The second round checks that an update replaces the template items of the first. Both
        // times there are 2 fixed entries and 3 templates, 5 in all; appending would give 8.
        for (int update = 0; update < 2; ++update) {
            templates.menuNeedsUpdate(&menu);
            const QList<QAction *> items = menu.actions();
            QCOMPARE(items.size(), 5);
            QStringList titles, paths;
            // Skips the "New Mailing" item and the separator, which an update has to leave in
            // place.
            for (QAction *action : items.mid(2)) {
                auto *item = qobject_cast<QFKMenuItem *>(action);
                QVERIFY(item);
                QCOMPARE(item->action(), QByteArray("sendMailTo"));
                QCOMPARE(item->target(), &target);
                titles.append(item->text());
                // The item's data holds the template's path, by which the chosen template can be
                // told even when titles are equal.
                paths.append(QFileInfo(item->data().toString()).fileName());
            }
            QCOMPARE(titles, (QStringList{"No Subject", "Second", "Third"}));
            QCOMPARE(paths, (QStringList{"a.cw7email", "b.cw7email", "c.cw7email"}));
        }
    }
};

CW_TEST_MAIN(TestEmailsFromTemplates)
#include "tst_EmailsFromTemplates.moc"
