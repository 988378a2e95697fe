/*
 * Sends mailings and single messages from plan to journal, against a loopback SMTP server or a
 * recording mail client. QMEKMailing::plan() turns a template and contacts into one message per
 * usable address, and the mailing works through them and notes a state for each. Other tests go
 * through a QMEKDocument and its window, whose FakeDelegate supplies the sender. What the server
 * or client received is compared with the journal, so a message lost or sent twice shows up.
 * Results arrive through the event loop, hence the signal spies.
 */
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillEmailKit/QEMKSendEmailWithMailController.h"
#include "Kits/QuillEmailKit/QEMKSendEmailWithSMTPController.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "Kits/QuillMessageKit/QMEKDocument.h"
#include "Kits/QuillMessageKit/QMEKDocumentController.h"
#include "Kits/QuillMessageKit/QMEKEmailWindow.h"
#include "Kits/QuillMessageKit/QMEKMailing.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Keychain/SecretStore.h"
#include "QuillComKit/Classes/QCMKEmail.h"

#include "LogCapture.h"
#include "LoopbackServer.h"
#include "RecordingMailClient.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using State = QMEKMailing::Entry::State;

namespace {

// The service name must match in smtpSender() and in messageWindow(), which stores and deletes the
// keyring entry. The password is distinctive enough to be searched for in the log.
const QString Service = QStringLiteral("SMTPAuthentification");
const QString Login = QStringLiteral("marie");
const QString Password = QStringLiteral("s3cret-smtp-71d");

// One string per delivered message, built from the envelope recipients and not the To header. They
// are joined without a separator, so a message for two people would match no expected address.
QStringList receivedRecipients(const QString &folder)
{
    QStringList recipients;
    for (const QJsonObject &message : LoopbackServer::receivedMessages(folder)) {
        const QJsonArray to = message.value("rcpt_tos").toArray();
        QString joined;
        for (const QJsonValue &value : to)
            joined += value.toString();
        recipients.append(joined);
    }
    return recipients;
}

// With an empty address the e-mail property is not set at all, which makes a contact that a
// mailing has to leave out.
QCKPersonPtr contact(const QString &first, const QString &last, const QString &email)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    if (!email.isEmpty()) {
        QCKMultiValue emails;
        emails.addValue(email, kABEmailWorkLabel);
        person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    }
    return person;
}

QList<QCKPersonPtr> contacts(int count)
{
    QList<QCKPersonPtr> list;
    for (int i = 0; i < count; ++i) {
        const QChar letter(u'a' + i);
        list.append(contact(QStringLiteral("First%1").arg(letter), QStringLiteral("Last%1").arg(letter),
                            QStringLiteral("%1@example.org").arg(letter)));
    }
    return list;
}

// Text mode "0" is plain text. The three placeholders take a different value for each contact, so
// a mix-up between recipients would show in the body.
std::shared_ptr<QCMKEmail> templateEmail()
{
    auto email = std::make_shared<QCMKEmail>();
    (void)email->setValueForProperty(QStringLiteral("Our news"), kQCMKEmailTitleProperty);
    (void)email->setValueForProperty(QStringLiteral("0"), kQCMKEmailEditionTextModeProperty);
    (void)email->setValueForProperty(QStringLiteral("Dear ${Firstname} ${Name},\nnews for ${Email}."),
                                     kQCMKEmailTextBodyProperty);
    (void)email->setValueForProperty(QStringLiteral("marie@example.org"), kQCMKEmailSenderProperty);
    return email;
}

// The template service as the documents see it: senders made as each test says.
class FakeDelegate : public QMEKDocDelegateProtocol
{
public:
    // Left empty, it makes createSendEmailController() return null, which is how a test plays a
    // missing server.
    std::function<std::shared_ptr<QEMKSendEmailController>()> make;
    int serverProblems = 0;
    QStringList saved;
    QString folder;

    QMap<QString, QStringList> templateDictionary() override { return {}; }
    QString directoryPath() override { return folder; }
    std::shared_ptr<QEMKSendEmailController> createSendEmailController() override { return make ? make() : nullptr; }
    void displayServerProblemWithDocument(QMEKDocument *) override { ++serverProblems; }
    // Both save calls just note the path and write nothing, so a file found there later was not
    // made by this delegate.
    void saveEmailWithPath(const QCMKEmail &, const QString &path) override { saved.append(path); }
    void saveEmailWithNameWithPath(const QCMKEmail &, const QString &, const QString &path) override
    {
        saved.append(path);
    }
};

// Without a login the sender is left as it is made, and the keyring is not asked.
std::shared_ptr<QEMKSendEmailController> smtpSender(const QString &server, const QString &login = {})
{
    auto sender = std::make_shared<QEMKSendEmailWithSMTPController>();
    sender->setSmtp(server);
    if (!login.isEmpty()) {
        sender->setLogin(login);
        const Expected<std::optional<QString>> password = SecretStore::findGenericPassword(Service, login);
        // A keyring error and a missing entry both end as an empty password; a test then sees a
        // refused login, not a keyring failure.
        sender->setPassword(password ? password.value().value_or(QString()) : QString());
    }
    return sender;
}

// Closed boxes can remain as children of the window, so only a visible one counts. Returns null
// when none is open.
QMessageBox *openAlert(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// The title must equal the button's text exactly. When none matches, QFAIL leaves this helper
// only: the test counts as failed, but its next lines still run.
void press(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            // Stops here because the box and its buttons may be gone once the answer has been
            // handled.
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button %1").arg(title)));
}

void saveScreenshot(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOTS));
    QVERIFY(widget->grab().toImage().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
}

} // namespace

class TestQMEKMailing : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    // Numbers the output folders, so a server starts with an empty one and its message count
    // belongs to one test.
    int m_servers = 0;

    // A server of its own for one test, with the options given.
    QString startServer(LoopbackServer &server, const QStringList &options = {})
    {
        const QString out = m_work.filePath(QStringLiteral("out-%1").arg(++m_servers));
        QString error;
        // A failed start is only logged here; the test then fails on what it expected to be
        // delivered.
        if (!server.start(QStringList{QStringLiteral("smtp"), QStringLiteral("--out"), out} + options, &error))
            qWarning("%s", qPrintable(error));
        return out;
    }

    // In recipient order, as the journal is, so position 2 is the third contact.
    QList<State> states(const QMEKMailing &mailing)
    {
        QList<State> list;
        for (const QMEKMailing::Entry &entry : mailing.journal())
            list.append(entry.state);
        return list;
    }

    // Gives null when the controller opens nothing. The delegate is passed as a plain pointer, and
    // the tests keep it on the stack, so they close the document before it goes out of scope.
    QMEKDocument *openDocument(const QString &type, const QCMKEmail &email, const QList<QCKPersonPtr> &recipients,
                               FakeDelegate *delegate)
    {
        auto *controller = QMEKDocumentController::sharedInstance();
        auto *document = static_cast<QMEKDocument *>(
            controller->openUntitledDocumentOfTypeDisplayEmailRecipients(type, true, email, recipients));
        if (document)
            document->setDocDelegate(delegate);
        return document;
    }

private slots:
    // Keeps a proxy named in the environment from coming between the tests and the loopback
    // servers.
    void initTestCase() { qputenv("no_proxy", "*"); }

    void registeredByName()
    {
        auto *controller = ClassRegistry::find<MessageDocumentController>("QMEKDocumentController");
        QVERIFY(controller);
        // Null here comes from the switch. It is turned on again before the unknown type is tried,
        // so that null can come only from the type name.
        controller->setCanCreateDocuments(false);
        QVERIFY(!controller->openUntitledDocumentOfTypeDisplay(QStringLiteral("CW7Email"), false));
        controller->setCanCreateDocuments(true);
        QVERIFY(!controller->openUntitledDocumentOfTypeDisplay(QStringLiteral("Other"), false));
        MessageDocument *document = controller->openUntitledDocumentOfTypeDisplay(QStringLiteral("CW7Email"), false);
        QVERIFY(document);
        static_cast<QMEKDocument *>(document)->close();
    }

    void mailingOfFive()
    {
        LoopbackServer server;
        const QString out = startServer(server);
        QList<QCKPersonPtr> people = contacts(5);
        // Placed in the middle, so leaving this contact out must not disturb the order or the
        // pairing of those around it.
        people.insert(2, contact(QStringLiteral("Nadia"), QStringLiteral("Sansadresse"), QString()));
        const QMEKMailing::Plan plan = QMEKMailing::plan(*templateEmail(), people,
                                                          {QStringLiteral("Marie"), QStringLiteral("marie@example.org")},
                                                          QDateTime::currentDateTime());
        QCOMPARE(plan.withoutAddress, QStringList{QStringLiteral("Nadia Sansadresse")});
        QMEKMailing mailing(smtpSender(server.address()), plan.recipients);
        // Connected before start(); a mailing that ended earlier than the connection would leave
        // the wait to time out.
        QSignalSpy finished(&mailing, &QMEKMailing::finished);
        mailing.start();
        QVERIFY(finished.wait(60000));
        QCOMPARE(states(mailing), QList<State>(5, State::Sent));
        const QList<QJsonObject> messages = LoopbackServer::receivedMessages(out);
        QCOMPARE(receivedRecipients(out), QStringList({"a@example.org", "b@example.org", "c@example.org",
                                                       "d@example.org", "e@example.org"}));
        // The fourth message, for contact d, shows the placeholders filled from its own contact.
        // Line ends are normalised because mail travels with CRLF.
        QCOMPARE(messages.at(3).value("text").toString().trimmed().replace(QLatin1String("\r\n"), QLatin1String("\n")),
                 QStringLiteral("Dear Firstd Lastd,\nnews for d@example.org."));
        QCOMPARE(messages.at(3).value("to").toString(), QStringLiteral("Firstd Lastd <d@example.org>"));
    }

    // The server's log holds each delivered message once, and the journal says what became of
    // every recipient; nothing is sent again.
    void halfWayFailures_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("delivered");
        QTest::addColumn<QList<State>>("journal");
        // A refusal concerns one recipient: the connection stays usable, and the fourth and fifth
        // still go out.
        QTest::newRow("refused third") << QStringList{"--refuse", "c@example.org"}
                                       << QStringList{"a@example.org", "b@example.org", "d@example.org", "e@example.org"}
                                       << QList<State>{State::Sent, State::Sent, State::Refused, State::Sent, State::Sent};
        // The third message was cut off before its end, so it cannot have been accepted. The
        // mailing stops there, and the remaining ones are NotSent as well.
        QTest::newRow("dropped before the third's end")
            << QStringList{"--drop", "3", "before-end"} << QStringList{"a@example.org", "b@example.org"}
            << QList<State>{State::Sent, State::Sent, State::NotSent, State::NotSent, State::NotSent};
        // The server had the whole third message, but its answer was lost. The sender cannot tell,
        // so the entry says MayHaveGoneOut, and sending again would risk a duplicate.
        QTest::newRow("dropped after the third's end")
            << QStringList{"--drop", "3", "after-end"} << QStringList{"a@example.org", "b@example.org", "c@example.org"}
            << QList<State>{State::Sent, State::Sent, State::MayHaveGoneOut, State::NotSent, State::NotSent};
    }

    void halfWayFailures()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, delivered);
        QFETCH(QList<State>, journal);
        LoopbackServer server;
        const QString out = startServer(server, options);
        const QMEKMailing::Plan plan = QMEKMailing::plan(*templateEmail(), contacts(5),
                                                          {QString(), QStringLiteral("marie@example.org")},
                                                          QDateTime::currentDateTime());
        QMEKMailing mailing(smtpSender(server.address()), plan.recipients);
        QSignalSpy finished(&mailing, &QMEKMailing::finished);
        LogCapture log;
        mailing.start();
        QVERIFY(finished.wait(60000));
        QCOMPARE(receivedRecipients(out), delivered);
        QCOMPARE(states(mailing), journal);
        // 550 is the SMTP reply code for a mailbox refused for good; the server's answer must
        // reach the journal.
        if (journal.at(2) == State::Refused)
            QVERIFY2(mailing.journal().at(2).reason.contains(QLatin1String("550")), qPrintable(mailing.journal().at(2).reason));
    }

    void cancelDuringTheSecond()
    {
        LoopbackServer server;
        const QString out = startServer(server);
        const QMEKMailing::Plan plan = QMEKMailing::plan(*templateEmail(), contacts(5),
                                                          {QString(), QStringLiteral("marie@example.org")},
                                                          QDateTime::currentDateTime());
        QMEKMailing mailing(smtpSender(server.address()), plan.recipients);
        // Called with an index from 0 just before a message goes. Cancelling at index 1 still lets
        // the second message out, as cancel() takes effect between messages; the other three stay
        // NotSent.
        mailing.willSendMessage = [&mailing](int index) {
            if (index == 1)
                mailing.cancel();
        };
        QSignalSpy finished(&mailing, &QMEKMailing::finished);
        mailing.start();
        QVERIFY(finished.wait(60000));
        QCOMPARE(receivedRecipients(out), QStringList({"a@example.org", "b@example.org"}));
        QCOMPARE(states(mailing), QList<State>({State::Sent, State::Sent, State::NotSent, State::NotSent, State::NotSent}));
    }

    // A bad address fails that recipient alone, with the reason.
    void badAddressFailsThatRecipient()
    {
        RecordingMailClient mail;
        QList<QCKPersonPtr> people = contacts(3);
        // Shaped like a command-line option. It must be refused before the mail client is reached.
        people[1] = contact(QStringLiteral("Eve"), QStringLiteral("Option"), QStringLiteral("--attach=/etc/passwd"));
        const QMEKMailing::Plan plan = QMEKMailing::plan(*templateEmail(), people,
                                                          {QString(), QStringLiteral("marie@example.org")},
                                                          QDateTime::currentDateTime());
        QMEKMailing mailing(std::make_shared<QEMKSendEmailWithMailController>(), plan.recipients);
        QSignalSpy finished(&mailing, &QMEKMailing::finished);
        mailing.start();
        QVERIFY(finished.wait(WaitCeilingMs));
        QCOMPARE(states(mailing), QList<State>({State::Sent, State::Refused, State::Sent}));
        QVERIFY2(mailing.journal().at(1).reason.contains(QLatin1String("not a valid e-mail address")),
                 qPrintable(mailing.journal().at(1).reason));
        // Two of three: the refused one opened nothing, and the third was still composed after it.
        QCOMPARE(mail.composed.size(), 2);
    }

    // At quit the mailing ends after the message in flight: whatever the moment, every message
    // is either delivered and journaled as sent, or never sent.
    void stopsAtQuit()
    {
        LoopbackServer server;
        const QString out = startServer(server);
        FakeDelegate delegate;
        delegate.make = [&server] { return smtpSender(server.address()); };
        QMEKDocument *document = openDocument(QStringLiteral("CW7Emailing"), *templateEmail(), contacts(5), &delegate);
        QVERIFY(document);
        document->sendActivated();
        QVERIFY(document->mailing());
        QMEKDocumentController::sharedInstance()->stopSending();
        // How many got out depends on timing, from none to five, so the test fixes no number and
        // only requires the journal and the server to agree.
        int sent = 0;
        for (const QMEKMailing::Entry &entry : document->mailing()->journal()) {
            // MayHaveGoneOut would mean that the message in flight was cut off instead of being
            // finished.
            QVERIFY(entry.state == State::Sent || entry.state == State::NotSent);
            sent += entry.state == State::Sent ? 1 : 0;
        }
        QCOMPARE(LoopbackServer::receivedMessages(out).size(), sent);
        // Connected only after stopSending() has returned: the signal must still be to come,
        // delivered once the event loop runs.
        QSignalSpy ended(document, &QMEKDocument::sendingEnded);
        QVERIFY(ended.wait(WaitCeilingMs));
        if (QMessageBox *report = openAlert(document->window()))
            report->close();
        document->close();
    }

    // Through the mail program each message opens a compose window; above ten the user is asked.
    void mailProgram_data()
    {
        // The limit lies between the last two rows: ten go straight out, eleven bring up the
        // question.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("asked");
        QTest::newRow("three") << 3 << false;
        QTest::newRow("ten") << 10 << false;
        QTest::newRow("eleven") << 11 << true;
    }

    void mailProgram()
    {
        QFETCH(int, count);
        QFETCH(bool, asked);
        RecordingMailClient mail;
        FakeDelegate delegate;
        delegate.make = [] { return std::make_shared<QEMKSendEmailWithMailController>(); };
        QMEKDocument *document = openDocument(QStringLiteral("CW7Emailing"), *templateEmail(), contacts(count), &delegate);
        QVERIFY(document);
        QSignalSpy ended(document, &QMEKDocument::sendingEnded);
        document->sendActivated();
        if (asked) {
            // sendActivated() has returned with the question still open, so the box does not block
            // in a loop of its own. Nothing may be composed until it is answered.
            QMessageBox *question = openAlert(document->window());
            QVERIFY(question);
            QVERIFY(mail.composed.isEmpty());
            press(question, QStringLiteral("Continue"));
        }
        QVERIFY(ended.wait(WaitCeilingMs));
        QCOMPARE(mail.composed.size(), count);
        for (const MailMessage &message : std::as_const(mail.composed))
            QCOMPARE(message.to.size(), 1);
        QCOMPARE(mail.composed.last().to.at(0).address, QStringLiteral("%1@example.org").arg(QChar(u'a' + count - 1)));
        QMessageBox *report = openAlert(document->window());
        QVERIFY(report);
        report->close();
        document->close();
    }

    void mailingWindow()
    {
        LoopbackServer server;
        const QString out = startServer(server);
        FakeDelegate delegate;
        delegate.make = [&server] { return smtpSender(server.address()); };
        QList<QCKPersonPtr> people = contacts(3);
        // A fourth contact without an address, so Send first has to say who is left out and wait
        // for Continue.
        people.append(contact(QStringLiteral("Nadia"), QStringLiteral("Sansadresse"), QString()));
        QMEKDocument *document = openDocument(QStringLiteral("CW7Emailing"), *templateEmail(), people, &delegate);
        QVERIFY(document);
        QVERIFY(QTest::qWaitForWindowExposed(document->window()));
        saveScreenshot(document->window(), QStringLiteral("message-mailing-window"));

        // Created before Send, though the sending itself begins only after the question about the
        // left-out contact.
        QSignalSpy ended(document, &QMEKDocument::sendingEnded);
        document->sendActivated();
        QMessageBox *leftOut = openAlert(document->window());
        QVERIFY(leftOut);
        QVERIFY(leftOut->text().contains(QLatin1String("Nadia Sansadresse")) ||
                leftOut->informativeText().contains(QLatin1String("Nadia Sansadresse")));
        press(leftOut, QStringLiteral("Continue"));
        // The progress dialog is up until the mailing's end reaches the event loop.
        QProgressDialog *progress = document->progressDialog();
        QVERIFY(progress);
        // Blocks the message's own window during the sending, and not the rest of the application.
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        QVERIFY(QTest::qWaitForWindowExposed(progress));
        saveScreenshot(progress, QStringLiteral("message-mailing-progress"));
        QVERIFY(ended.wait(60000));
        // Three messages for four contacts; the one named in the alert is missing.
        QCOMPARE(LoopbackServer::receivedMessages(out).size(), 3);
        QMessageBox *report = openAlert(document->window());
        QVERIFY(report);
        QVERIFY(report->detailedText().contains(QLatin1String("c@example.org")));
        report->close();
        document->close();
    }

    void saveTemplate()
    {
        FakeDelegate delegate;
        // Only a path so far; nothing in the test creates the folder, so saving must cope with its
        // absence.
        delegate.folder = m_work.filePath(QStringLiteral("Email Templates"));
        QMEKDocument *document = openDocument(QStringLiteral("CW7Emailing"), *templateEmail(), {}, &delegate);
        document->window()->subjectField->setText(QStringLiteral("Changed"));
        QCOMPARE(document->window()->saveTemplateButton->shortcut(), QKeySequence(QKeySequence::Save));
        document->window()->saveTemplateButton->click();
        QCOMPARE(delegate.saved.size(), 1);
        // The document remembers the path it handed to the delegate.
        QCOMPARE(document->lastTemplatePath(), delegate.saved.first());
        // Read back from disk to show that the document wrote the file itself, as the delegate
        // only notes the path.
        const auto saved = QCMKRecord::fromFile<QCMKEmail>(delegate.saved.first());
        QVERIFY(saved.ok());
        QCOMPARE(saved.value()->valueForProperty(kQCMKEmailTitleProperty).toString(), QStringLiteral("Changed"));
        QCOMPARE(saved.value()->valueForProperty(kQCMKEmailEditionModeProperty).toLongLong(), 1);

        // An unreadable template: an alert naming the file, nothing half-filled.
        const QString broken = m_work.filePath(QStringLiteral("broken.cw7email"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a template");
        file.close();
        document->setLastTemplatePath(broken);
        document->editTemplateActivated(nullptr);
        QMessageBox *alert = openAlert(document->window());
        QVERIFY(alert);
        QVERIFY(alert->informativeText().contains(broken) || alert->text().contains(broken));
        // The subject is still the one typed above, so the file must be read successfully before
        // any field is changed.
        QCOMPARE(document->window()->subjectField->text(), QStringLiteral("Changed"));
        alert->close();
        document->close();
    }

    // Plain text keeps one body; rich text and HTML source keep the HTML and its plain text.
    void bodiesByTextMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("hasHtml");
        // In plain mode the tags are ordinary characters and stay in the text. The other two modes
        // take them as markup, so their plain body has lost them.
        QTest::newRow("plain") << 0 << "Hello <b>Paul</b>" << false;
        QTest::newRow("rich") << 1 << "Hello Paul" << true;
        QTest::newRow("html") << 2 << "Hello Paul" << true;
    }

    void bodiesByTextMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, plain);
        QFETCH(bool, hasHtml);
        QMEKDocument *document = openDocument(QStringLiteral("CW7Email"), QCMKEmail(), {}, nullptr);
        QMEKEmailWindow *window = document->window();
        // Set before typing, because each mode has its own editor and email() takes the bodies
        // from the one in use.
        window->setTextMode(QMEKEmailWindow::TextMode(mode));
        const QString typed = QStringLiteral("Hello <b>Paul</b>");
        if (mode == 0)
            window->plainBody->setPlainText(typed);
        else if (mode == 1)
            window->richBody->setHtml(typed);
        else
            window->htmlBody->setPlainText(typed);
        const std::shared_ptr<QCMKEmail> email = document->email();
        QCOMPARE(email->valueForProperty(kQCMKEmailEditionTextModeProperty).toString(), QString::number(mode));
        QCOMPARE(email->valueForProperty(kQCMKEmailTextBodyProperty).toString(), plain);
        // In plain mode the HTML property must be absent, not merely empty.
        QCOMPARE(email->valueForProperty(kQCMKEmailHtmlBodyProperty).isValid(), hasHtml);
        // Looks for the name alone, since Qt writes its own markup around rich text and the typed
        // HTML does not come back letter for letter.
        if (hasHtml)
            QVERIFY(email->valueForProperty(kQCMKEmailHtmlBodyProperty).toString().contains(QLatin1String("Paul")));
        document->close();
    }

    // The message window: no sender at all, no server, a refused login and a good send.
    void messageWindow()
    {
        LoopbackServer server;
        // The server accepts this login and password alone, which lets one test see both a refusal
        // and a success.
        const QString out = startServer(server, {QStringLiteral("--auth"), Login, Password});
        // Stored for smtpSender() to find in the last step, and deleted at the end of the test.
        QVERIFY(SecretStore::addGenericPassword(Service, Login, Password).ok());
        auto email = templateEmail();
        (void)email->setValueForProperty(QVariantList{QStringLiteral("paul@example.org")}, kQCMKEmailRecipientsProperty);
        QMEKDocument *document = openDocument(QStringLiteral("CW7Email"), *email, {}, nullptr);
        QVERIFY(document);
        QVERIFY(QTest::qWaitForWindowExposed(document->window()));
        saveScreenshot(document->window(), QStringLiteral("message-email-window"));

        // No delegate: Send says so.
        document->sendActivated();
        QMessageBox *alert = openAlert(document->window());
        QVERIFY(alert);
        alert->close();

        // SMTP chosen with no server: the delegate tells the user.
        FakeDelegate delegate;
        document->setDocDelegate(&delegate);
        document->sendActivated();
        // delegate.make is still empty, so the document gets a null sender and must turn to the
        // delegate instead of sending.
        QCOMPARE(delegate.serverProblems, 1);

        // A refused login keeps the window and its text, with the reason.
        delegate.make = [&server] {
            // smtpSender() has already put in the keyring's password; the cast gives access to
            // setPassword(), which replaces it with a wrong one.
            auto sender = std::static_pointer_cast<QEMKSendEmailWithSMTPController>(smtpSender(server.address(), Login));
            sender->setPassword(QStringLiteral("wrong-password-55"));
            return sender;
        };
        document->window()->plainBody->setPlainText(QStringLiteral("Kept text"));
        // Serves both sends: each wait() returns at the next emission after it is called.
        QSignalSpy ended(document, &QMEKDocument::sendingEnded);
        // Kept until the end, so the search for the password covers the refused login as well as
        // the good one.
        LogCapture log;
        document->sendActivated();
        QVERIFY(ended.wait(60000));
        alert = openAlert(document->window());
        QVERIFY(alert);
        QVERIFY2(alert->informativeText().contains(QLatin1String("refused the login")), qPrintable(alert->informativeText()));
        QVERIFY(document->window()->isVisible());
        QCOMPARE(document->window()->plainBody->toPlainText(), QStringLiteral("Kept text"));
        alert->close();

        // The password from the keyring: sent, and the window goes.
        delegate.make = [&server] { return smtpSender(server.address(), Login); };
        document->sendActivated();
        QVERIFY(ended.wait(60000));
        // A successful send closes the window, where the refused login above left it open with its
        // text.
        QVERIFY(!document->window()->isVisible());
        // Exactly one message, so the refused attempt delivered nothing.
        QCOMPARE(receivedRecipients(out), QStringList{QStringLiteral("paul@example.org")});
        QVERIFY(!log.contains(Password));
        QVERIFY(SecretStore::deleteGenericPassword(Service, Login).ok());
    }
};

CW_TEST_MAIN(TestQMEKMailing)
#include "tst_QMEKMailing.moc"
