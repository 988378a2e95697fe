/*
 * Runs the window in which an e-mail or a mailing is written, saved as a template and sent.
 * reloadData copies the record into the fields, and email builds a new record from the fields, so
 * the two must agree on how a property is shown and stored. sendActivated goes by the document
 * type to sendEmail or sendMailing; both get a sender from the delegate and end in startMailing.
 * The QMEKMailing made there reports to mailingFinished, which tells the user the outcome. While
 * it runs, the window is disabled and close does nothing.
 */
#include "Kits/QuillMessageKit/QMEKDocument.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillMessageKit/QMEKDocDelegateProtocol.h"
#include "Kits/QuillMessageKit/QMEKEmailWindow.h"
#include "Platform/AtomicFile.h"
#include "Platform/Clock.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "Kits/QuillMessageKit/QMEKStrings.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

namespace {

QStringList addressList(const QString &field)
{
    QStringList list;
    // Both separators are accepted and blank pieces dropped: "a; ,b" gives the two entries "a" and
    // "b".
    for (const QString &part : field.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            list.append(address);
    }
    return list;
}

QStringList stringList(const QVariant &value)
{
    // A property may hold one string or a list; the callers get a list either way, and an empty
    // one when the property is not set.
    return value.typeId() == QMetaType::QString ? QStringList{value.toString()} : value.toStringList();
}

void setOrRemove(QCMKEmail &email, const QString &key, const QString &value)
{
    // An emptied field removes the property instead of storing an empty text, so it reads like a
    // field that was not filled in.
    if (value.isEmpty())
        email.removeValueForProperty(key);
    else
        (void)email.setValueForProperty(value, key);
}

void setOrRemove(QCMKEmail &email, const QString &key, const QStringList &values)
{
    QVariantList list;
    for (const QString &value : values)
        list.append(value);
    // An empty list removes the property, as an empty text does above.
    if (list.isEmpty())
        email.removeValueForProperty(key);
    else
        (void)email.setValueForProperty(list, key);
}

QString stateText(QMEKMailing::Entry::State state)
{
    switch (state) {
    case QMEKMailing::Entry::State::Sent:
        return qmekText(QStringLiteral("Sent"));
    case QMEKMailing::Entry::State::Refused:
        return qmekText(QStringLiteral("Refused"));
    case QMEKMailing::Entry::State::MayHaveGoneOut:
        return qmekText(QStringLiteral("May have gone out"));
    // An entry still waiting when the journal is read is told to the user as not sent. Naming both
    // states instead of using a default lets the compiler warn when a new state is added.
    case QMEKMailing::Entry::State::NotSent:
    case QMEKMailing::Entry::State::Waiting:
        break;
    }
    return qmekText(QStringLiteral("Not sent"));
}

} // namespace

// A null e-mail is replaced by an empty record, so the other methods can use m_email without a
// check. The window gets no parent here; the destructor deletes it.
QMEKDocument::QMEKDocument(const QString &type, std::shared_ptr<QCMKEmail> email, QList<QCKPersonPtr> recipients,
                           QObject *parent)
    : QObject(parent), m_type(type), m_email(email ? std::move(email) : std::make_shared<QCMKEmail>()),
      m_recipients(std::move(recipients)), m_window(new QMEKEmailWindow(type == EmailingType))
{
    connect(m_window, &QMEKEmailWindow::closeRequested, this, &QMEKDocument::close);
    connect(m_window->sendButton, &QPushButton::clicked, this, &QMEKDocument::sendActivated);
    if (m_window->saveTemplateButton)
        connect(m_window->saveTemplateButton, &QPushButton::clicked, this, &QMEKDocument::saveTemplateActivated);
    connect(m_window->addAttachmentButton, &QPushButton::clicked, this, &QMEKDocument::addAttachments);
    connect(m_window->removeAttachmentButton, &QPushButton::clicked, this, &QMEKDocument::removeAttachments);
    reloadData();
}

QMEKDocument::~QMEKDocument()
{
    // Sending is stopped first, while the window and the members that the mailing's signals use
    // still exist. The mailing is a child of this object, so QObject's destructor deletes it only
    // after those are gone.
    stopSending();
    delete m_window;
}

QIcon QMEKDocument::imageNamed(const QString &name)
{
    static const QHash<QString, QString> themeNames{
        {QStringLiteral("Email_Doc_plain"), QStringLiteral("text-plain")},
        {QStringLiteral("Email_Doc_rtf"), QStringLiteral("text-richtext")},
        {QStringLiteral("Email_Doc_html"), QStringLiteral("text-html")},
        {QStringLiteral("Alert16"), QStringLiteral("dialog-warning")},
    };
    const QString bundled = QStringLiteral(":/QuillMessageKit/%1.png").arg(name);
    // A name outside the table gives an empty icon, even if a bundled picture of that name exists.
    // For a known name the bundled picture is the fallback when the icon theme has none.
    if (!themeNames.contains(name))
        return {};
    return QIcon::fromTheme(themeNames.value(name), QIcon(bundled));
}

QWidget *QMEKDocument::emailWindow() const
{
    return m_window;
}

void QMEKDocument::showWindows()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Overwrites whatever the user has typed with the contents of m_email, so edits to be kept have to
// be taken out with email() beforehand.
void QMEKDocument::reloadData()
{
    const QCMKEmail &email = *m_email;
    const auto value = [&](const QString &key) { return email.valueForProperty(key).toString(); };
    const auto joined = [&](const QString &key) { return stringList(email.valueForProperty(key)).join(QStringLiteral(", ")); };
    m_window->senderNameField->setText(value(kQCMKEmailSenderNameProperty));
    m_window->senderField->setText(value(kQCMKEmailSenderProperty));
    m_window->subjectField->setText(value(kQCMKEmailTitleProperty));
    // The three address fields are present or absent together, so testing toField covers all of
    // them. Lists are joined with ", ", which addressList splits again.
    if (m_window->toField) {
        m_window->toField->setText(joined(kQCMKEmailRecipientsProperty));
        m_window->ccField->setText(joined(kQCMKEmailCcProperty));
        m_window->bccField->setText(joined(kQCMKEmailBccProperty));
    }
    // Two choices stand for all stored numbers: 2 and above select the second, the rest the first.
    // email() writes back 2 or 0, so a stored 3 comes back as 2 and a stored 1 as 0.
    if (m_window->sendModePopUp)
        m_window->sendModePopUp->setCurrentIndex(email.valueForProperty(kQCMKEmailSendModeProperty).toLongLong() >= 2 ? 1 : 0);
    // The mode is stored as text. A missing or non-numeric value reads as 0, and one out of range
    // is clamped, so "7" becomes 2 before the cast to the enum.
    const int mode = qBound(0, value(kQCMKEmailEditionTextModeProperty).toInt(), 2);
    const QString html = value(kQCMKEmailHtmlBodyProperty);
    const QString plain = value(kQCMKEmailTextBodyProperty);
    m_window->plainBody->setPlainText(plain);
    // With no HTML in the record, the rich text is made from the plain text. Escaping has to come
    // before the line breaks are replaced, or the new tags would be escaped too: "a<b\nc" becomes
    // "a&lt;b<br>c".
    m_window->richBody->setHtml(html.isEmpty() ? plain.toHtmlEscaped().replace(u'\n', QLatin1String("<br>")) : html);
    m_window->htmlBody->setPlainText(html);
    m_window->setTextMode(QMEKEmailWindow::TextMode(mode));
    m_window->attachmentsList->clear();
    for (const QString &file : stringList(email.valueForProperty(kQCMKEmailFilesProperty)))
        m_window->attachmentsList->addItem(file);
    if (m_window->recipientsList) {
        m_window->recipientsList->clear();
        for (const QCKPersonPtr &person : m_recipients) {
            const QVariant emails = person->valueForProperty(kABEmailProperty);
            const QString address = emails.value<QCKMultiValue>().primaryValue().toString();
            // The two-argument form of arg fills both places in one pass, so a contact's name that
            // contains "%2" is not taken for a placeholder.
            auto *item = new QListWidgetItem(
                address.isEmpty() ? Strings::format(qmekText(QStringLiteral("%@ (no e-mail address)")), person->displayName())
                                  : QStringLiteral("%1 <%2>").arg(person->displayName(), address));
            if (address.isEmpty())
                item->setIcon(imageNamed(QStringLiteral("Alert16")));
            m_window->recipientsList->addItem(item);
        }
    }
}

std::shared_ptr<QCMKEmail> QMEKDocument::email() const
{
    // Starts from a copy of the current record: m_email stays as it is, and properties that have
    // no field in the window are carried over. A caller that wants to keep the result has to store
    // it, as saveTemplateActivated does.
    auto email = std::make_shared<QCMKEmail>(m_email->dictionaryRepresentation());
    (void)email->beginTransaction();
    setOrRemove(*email, kQCMKEmailSenderNameProperty, m_window->senderNameField->text().trimmed());
    setOrRemove(*email, kQCMKEmailSenderProperty, m_window->senderField->text().trimmed());
    setOrRemove(*email, kQCMKEmailTitleProperty, m_window->subjectField->text());
    if (m_window->toField) {
        // Only the addresses and their order are compared below; a different separator or extra
        // spaces do not count as a change.
        const QStringList to = addressList(m_window->toField->text());
        // The names belong to the addresses they came with.
        if (to != stringList(m_email->valueForProperty(kQCMKEmailRecipientsProperty)))
            email->removeValueForProperty(kQCMKEmailRecipientsNamesProperty);
        setOrRemove(*email, kQCMKEmailRecipientsProperty, to);
        setOrRemove(*email, kQCMKEmailCcProperty, addressList(m_window->ccField->text()));
        setOrRemove(*email, kQCMKEmailBccProperty, addressList(m_window->bccField->text()));
    }
    if (m_window->sendModePopUp)
        (void)email->setValueForProperty(qint64(m_window->sendModePopUp->currentIndex() == 1 ? 2 : 0), kQCMKEmailSendModeProperty);
    // The mode shown at this moment decides which of the three editors is read; the text in the
    // other two does not reach the record.
    const QMEKEmailWindow::TextMode mode = m_window->textMode();
    (void)email->setValueForProperty(QString::number(int(mode)), kQCMKEmailEditionTextModeProperty);
    switch (mode) {
    case QMEKEmailWindow::PlainText:
        setOrRemove(*email, kQCMKEmailTextBodyProperty, m_window->plainBody->toPlainText());
        // HTML copied over from the old record would otherwise stay beside the new plain text and
        // no longer match it.
        email->removeValueForProperty(kQCMKEmailHtmlBodyProperty);
        break;
    case QMEKEmailWindow::RichText:
        setOrRemove(*email, kQCMKEmailHtmlBodyProperty, m_window->richBody->toHtml());
        setOrRemove(*email, kQCMKEmailTextBodyProperty, m_window->richBody->toPlainText());
        break;
    case QMEKEmailWindow::HtmlSource: {
        // The source is stored exactly as typed. The document serves only to derive the plain text
        // that goes with it.
        QTextDocument document;
        document.setHtml(m_window->htmlBody->toPlainText());
        setOrRemove(*email, kQCMKEmailHtmlBodyProperty, m_window->htmlBody->toPlainText());
        setOrRemove(*email, kQCMKEmailTextBodyProperty, document.toPlainText());
        break;
    }
    }
    QStringList files;
    for (int row = 0; row < m_window->attachmentsList->count(); ++row)
        files.append(m_window->attachmentsList->item(row)->text());
    setOrRemove(*email, kQCMKEmailFilesProperty, files);
    email->endTransaction();
    return email;
}

void QMEKDocument::editTemplateActivated(QObject *)
{
    // The path must be set before this runs. It also stays the target of the next save, so an
    // edited template is written back to its own file. On a read error the record and the fields
    // are left as they were.
    Expected<std::unique_ptr<QCMKEmail>> read = QCMKRecord::fromFile<QCMKEmail>(m_lastTemplatePath);
    if (!read) {
        Alert alert;
        alert.title = qmekText(QStringLiteral("Cannot open email template"));
        alert.message = Strings::format(qmekText(QStringLiteral("Cardwell can not read the template at path:\n\"%@\".")),
                                        m_lastTemplatePath);
        alert.begin(m_window);
        return;
    }
    m_email = std::shared_ptr<QCMKEmail>(std::move(read).value());
    reloadData();
    showWindows();
    m_window->subjectField->setFocus();
}

void QMEKDocument::newTemplateActivated(QObject *)
{
    m_email = std::make_shared<QCMKEmail>();
    // With no path left, the next save picks a new file name instead of overwriting the template
    // saved or opened before.
    m_lastTemplatePath.clear();
    reloadData();
    showWindows();
    m_window->subjectField->setFocus();
}

void QMEKDocument::saveTemplateActivated()
{
    std::shared_ptr<QCMKEmail> templateEmail = email();
    QString path = m_lastTemplatePath;
    if (path.isEmpty()) {
        // A missing delegate and a delegate without a folder end the same way: the user is told
        // and nothing is written.
        const QString folder = m_delegate ? m_delegate->directoryPath() : QString();
        if (folder.isEmpty()) {
            showFailure(qmekText(QStringLiteral("Cannot save email template")),
                        qmekText(QStringLiteral("There is no folder for email templates.")));
            return;
        }
        if (const Status made = AtomicFile::makeFolder(folder); !made)
            Log::line(QStringLiteral("QMEKDocument: %@"), made.error()); // the template's write fails then
        path = QDir(folder).filePath(QStringLiteral("Template.cw7email"));
        // Looks for the first free name. If "Template.cw7email" and "Template-1.cw7email" exist,
        // the loop ends at "Template-2.cw7email".
        for (int number = 1; QFileInfo::exists(path); ++number)
            path = QDir(folder).filePath(QStringLiteral("Template-%1.cw7email").arg(number));
    }
    if (const Status saved = templateEmail->saveAsTemplateToPath(path); !saved) {
        showFailure(qmekText(QStringLiteral("Cannot save email template")), saved.error());
        return;
    }
    // The path and the record are taken over only after the write succeeded. After a failed first
    // save the path is still empty, so the next try looks for a name again.
    m_lastTemplatePath = path;
    m_email = templateEmail;
    if (m_delegate)
        m_delegate->saveEmailWithPath(*templateEmail, path);
}

// Null means that the user has already been told why, here or by the delegate, so callers simply
// return.
std::shared_ptr<QEMKSendEmailController> QMEKDocument::makeSender()
{
    if (!m_delegate) {
        showFailure(qmekText(QStringLiteral("Cannot send")),
                    qmekText(QStringLiteral("No way of sending e-mails is set up: choose one in Emails Preferences.")));
        return nullptr;
    }
    std::shared_ptr<QEMKSendEmailController> sender = m_delegate->createSendEmailController();
    if (!sender)
        m_delegate->displayServerProblemWithDocument(this);
    return sender;
}

void QMEKDocument::sendActivated()
{
    // A second click during a run is ignored. startMailing relies on this, since it deletes the
    // previous mailing.
    if (m_mailing && m_mailing->isRunning())
        return;
    if (m_type == EmailingType)
        sendMailing();
    else
        sendEmail();
}

void QMEKDocument::sendEmail()
{
    const std::shared_ptr<QCMKEmail> message = email();
    const MailMessage mail = QEMKSendEmailController::messageFromEmail(*message);
    // The message is checked before a sender is asked for, so a message that cannot go out is
    // reported without involving the delegate.
    if (!mail.hasRecipients()) {
        showFailure(qmekText(QStringLiteral("Cannot send")), qmekText(QStringLiteral("The e-mail has no recipient.")));
        return;
    }
    if (const Status checked = mail.check(); !checked) {
        showFailure(qmekText(QStringLiteral("Cannot send")), checked.error());
        return;
    }
    std::shared_ptr<QEMKSendEmailController> sender = makeSender();
    if (!sender)
        return;
    // A sender address is required only when the message is sent from here; one handed to the mail
    // program for composing may lack it.
    if (!sender->composesInMailProgram() && mail.sender.address.isEmpty()) {
        showFailure(qmekText(QStringLiteral("Cannot send")), qmekText(QStringLiteral("The e-mail has no sender address.")));
        return;
    }
    QStringList names;
    for (const MailAddress &address : mail.to + mail.cc + mail.bcc)
        names.append(address.address);
    // One message to several addresses counts as a single entry, with the joined addresses filling
    // both of its text fields. The final false leaves out the progress dialog.
    startMailing(std::move(sender), {{names.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")), mail}}, false);
}

void QMEKDocument::sendMailing()
{
    std::shared_ptr<QEMKSendEmailController> sender = makeSender();
    if (!sender)
        return;
    const std::shared_ptr<QCMKEmail> templateEmail = email();
    const MailAddress from{m_window->senderNameField->text().trimmed(), m_window->senderField->text().trimmed()};
    if (!sender->composesInMailProgram() && from.address.isEmpty()) {
        showFailure(qmekText(QStringLiteral("Cannot send")), qmekText(QStringLiteral("The e-mail has no sender address.")));
        return;
    }
    // The plan is made before any question is asked, so what is sent matches the fields as they
    // were at the click.
    const QMEKMailing::Plan plan = QMEKMailing::plan(*templateEmail, m_recipients, from, Clock::now());
    if (plan.recipients.isEmpty()) {
        showFailure(qmekText(QStringLiteral("Cannot send")), qmekText(QStringLiteral("None of the recipients has an e-mail address.")));
        return;
    }
    // The questions do not block: the steps run later from an alert's callback, after this method
    // has returned. They therefore capture the sender and the plan by value. Up to two questions
    // can follow each other, first about contacts left out and then about the number of compose
    // windows.
    const auto start = [this, sender, plan] {
        const auto go = [this, sender, plan] { startMailing(sender, plan.recipients, true); };
        // A mailing of exactly ComposeWindowsWithoutAsking messages still opens without a
        // question.
        if (sender->composesInMailProgram() && plan.recipients.size() > ComposeWindowsWithoutAsking) {
            confirmThen(Strings::format(qmekText(QStringLiteral("Open %d compose windows?")), int(plan.recipients.size())),
                        qmekText(QStringLiteral("Each message of the mailing opens in your mail program for you to send.")),
                        go);
        } else {
            go();
        }
    };
    if (!plan.withoutAddress.isEmpty()) {
        confirmThen(qmekText(QStringLiteral("Some contacts have no e-mail address")),
                    Strings::format(qmekText(QStringLiteral("These contacts will be left out:\n%@")),
                                    plan.withoutAddress.join(u'\n')),
                    start);
    } else {
        start();
    }
}

// Returns at once and runs next later, if the user chooses Continue. With another answer next is
// dropped and nothing has been sent.
void QMEKDocument::confirmThen(const QString &title, const QString &message, std::function<void()> next)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.defaultButton = qmekText(QStringLiteral("Continue"));
    alert.alternateButton = qmekText(QStringLiteral("Cancel"));
    alert.begin(m_window, [next = std::move(next)](int code) {
        if (code == Alert::DefaultReturn)
            next();
    });
}

void QMEKDocument::startMailing(std::shared_ptr<QEMKSendEmailController> sender,
                                QList<QMEKMailing::Recipient> recipients, bool withProgress)
{
    // A finished mailing is kept until the next one starts, because mailingFinished still reads
    // its journal. Callers must make sure that it is no longer running.
    delete m_mailing;
    m_mailing = new QMEKMailing(std::move(sender), std::move(recipients), this);
    connect(m_mailing, &QMEKMailing::finished, this, &QMEKDocument::mailingFinished);
    // Keeps the user from editing or sending again during the run; mailingFinished enables the
    // window again.
    m_window->setEnabled(false);
    if (withProgress) {
        m_progress = new QProgressDialog(m_window);
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setWindowTitle(qmekText(QStringLiteral("Sending Mailing")));
        m_progress->setMinimumWidth(360);
        // By default the dialog resets and hides itself when the value reaches the maximum. With
        // both settings off, closing it is left to mailingFinished.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        // Without this, QProgressDialog waits some seconds before it shows, to spare the user a
        // dialog for short work.
        m_progress->setMinimumDuration(0);
        m_progress->setRange(0, m_mailing->count());
        m_progress->setLabelText(Strings::format(qmekText(QStringLiteral("Sending %d of %d")), 1, m_mailing->count()));
        // The cancel connection is tied to this document, which outlives the mailing, so the
        // lambda holds a pointer that turns null when the mailing is deleted.
        QPointer<QMEKMailing> mailing = m_mailing;
        connect(m_progress, &QProgressDialog::canceled, this, [this, mailing] {
            if (mailing)
                mailing->cancel();
            if (m_progress)
                m_progress->setLabelText(qmekText(QStringLiteral("Stopping after the message being sent…")));
        });
        // The dialog is the context object, so the connection ends with it and the lambda can use
        // m_progress without a check.
        connect(m_mailing, &QMEKMailing::progressed, m_progress, [this](int sent, int total) {
            m_progress->setValue(sent);
            // The label names the message now in work, one ahead of the count: after 3 of 10 it
            // reads "Sending 4 of 10". After the last message, or once the user has cancelled, the
            // text is left alone.
            if (sent < total && !m_progress->wasCanceled())
                m_progress->setLabelText(Strings::format(qmekText(QStringLiteral("Sending %d of %d")), sent + 1, total));
        });
        m_progress->open();
    }
    // Started last, so that the connections and the dialog are in place before the first report
    // arrives.
    m_mailing->start();
}

void QMEKDocument::mailingFinished()
{
    m_window->setEnabled(true);
    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
    }
    const QList<QMEKMailing::Entry> journal = m_mailing->journal();
    if (m_type == EmailType) {
        // value(0) gives a default entry if the journal is empty, where at(0) would be out of
        // range.
        const QMEKMailing::Entry entry = journal.value(0);
        if (entry.state == QMEKMailing::Entry::State::Sent) {
            // sendingEnded goes out before close, whose closed signal tells others that the
            // document is done with; no member is used here after it. close refuses while the
            // mailing is running, so the mailing must have left that state before it emits
            // finished.
            emit sendingEnded();
            close();
            return;
        }
        // A message that may have left gets its own title, so that the user is not told it failed
        // and led to send it twice. The window stays open with the text in both cases.
        showFailure(entry.state == QMEKMailing::Entry::State::MayHaveGoneOut
                        ? qmekText(QStringLiteral("The e-mail may have gone out"))
                        : qmekText(QStringLiteral("The e-mail could not be sent")),
                    entry.reason);
        emit sendingEnded();
        return;
    }
    // Limits the alert's text; the full journal goes into the details. With 50 entries and 25
    // sent, 20 of the 25 problems are shown and followed by "…"; with exactly 20 problems the mark
    // is left out.
    constexpr int ShownProblems = 20;
    int sent = 0;
    QStringList lines;
    QStringList problems;
    for (const QMEKMailing::Entry &entry : journal) {
        QString line = QStringLiteral("%1: %2 <%3>").arg(stateText(entry.state), entry.name, entry.address);
        if (!entry.reason.isEmpty())
            line += QStringLiteral(" — ") + entry.reason;
        lines.append(line);
        if (entry.state == QMEKMailing::Entry::State::Sent)
            ++sent;
        else if (problems.size() < ShownProblems)
            problems.append(line);
    }
    Alert alert;
    alert.title = sent == journal.size() ? qmekText(QStringLiteral("Mailing sent"))
                                         : qmekText(QStringLiteral("The mailing did not reach everyone"));
    alert.message = Strings::format(qmekText(QStringLiteral("%d of %d messages were sent.")), sent, int(journal.size()));
    if (!problems.isEmpty())
        alert.message += QStringLiteral("\n\n") + problems.join(u'\n');
    if (journal.size() - sent > ShownProblems)
        alert.message += QStringLiteral("\n…");
    QMessageBox *box = alert.begin(m_window);
    // Every entry is listed here, the sent ones too, so the user can look up who got the message.
    box->setDetailedText(lines.join(u'\n'));
    emit sendingEnded();
}

void QMEKDocument::showFailure(const QString &title, const QString &reason)
{
    Alert alert;
    alert.title = title;
    alert.message = reason;
    alert.begin(m_window);
}

void QMEKDocument::addAttachments()
{
    auto *dialog = new QFileDialog(m_window, qmekText(QStringLiteral("Attach Files")));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The list is both receiver and target, so the connection ends if the list is destroyed before
    // the dialog.
    connect(dialog, &QFileDialog::filesSelected, m_window->attachmentsList,
            [list = m_window->attachmentsList](const QStringList &files) { list->addItems(files); });
    dialog->open();
}

void QMEKDocument::removeAttachments()
{
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems returns a separate
    // list of pointers, so the deletions do not disturb the loop. The files themselves are not
    // touched.
    qDeleteAll(m_window->attachmentsList->selectedItems());
}

void QMEKDocument::close()
{
    // During a run the request is dropped, not postponed: the user has to close again once the
    // mailing has ended.
    if (m_mailing && m_mailing->isRunning())
        return;
    // The window is hidden and not destroyed, so showWindows can bring it back with its fields as
    // they were; the destructor deletes it.
    m_window->hide();
    emit closed(this);
}

void QMEKDocument::stopSending()
{
    // There is no mailing until the first send, so a document that sent nothing returns at once.
    if (m_mailing)
        m_mailing->stopAndWait();
}
