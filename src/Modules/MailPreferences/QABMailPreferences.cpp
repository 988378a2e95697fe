#include "Modules/MailPreferences/QABMailPreferences.h"

#include "Platform/Strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromLatin1(key));
}

QLabel *noteLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->hide();
    return label;
}
} // namespace

void QABMailPreferences::loadPane()
{
    prefView = new QWidget;
    prefView->setObjectName(QStringLiteral("QABMailPreferences"));
    auto *layout = new QVBoxLayout(prefView);
    mailTabView = new QTabWidget(prefView);
    layout->addWidget(mailTabView);

    auto *outgoing = new QWidget;
    outgoing->setWindowTitle(cw7("Outgoing"));
    auto *rows = new QVBoxLayout(outgoing);
    outgoingMatrix = new QButtonGroup(outgoing);
    auto *mailProgram = new QRadioButton(cw7("Open new e-mails in my mail program"), outgoing);
    auto *smtpServer = new QRadioButton(cw7("Send e-mails directly through an SMTP server"), outgoing);
    outgoingMatrix->addButton(mailProgram, MailProgramRow);
    outgoingMatrix->addButton(smtpServer, SmtpServerRow);
    mailProgram->setChecked(true);
    rows->addWidget(mailProgram);
    rows->addWidget(smtpServer);

    auto *form = new QFormLayout;
    smtpTextField = new QLineEdit(outgoing);
    smtpTextField->setPlaceholderText(QStringLiteral("smtp.example.org"));
    form->addRow(cw7("SMTP server:"), smtpTextField);
    smtpProblemTextField = noteLabel(outgoing);
    form->addRow(QString(), smtpProblemTextField);
    smtpWithLoginPwdButton = new QCheckBox(cw7("The server needs a login"), outgoing);
    form->addRow(QString(), smtpWithLoginPwdButton);
    smtpLoginTextField = new QLineEdit(outgoing);
    form->addRow(cw7("Login:"), smtpLoginTextField);
    smtpPwdTextField = new QLineEdit(outgoing);
    smtpPwdTextField->setEchoMode(QLineEdit::Password);
    form->addRow(cw7("Password:"), smtpPwdTextField);
    smtpPwdNoteTextField = noteLabel(outgoing);
    form->addRow(QString(), smtpPwdNoteTextField);
    rows->addLayout(form);
    rows->addStretch();

    mailTabView->addTab(outgoing, outgoing->windowTitle());
}
