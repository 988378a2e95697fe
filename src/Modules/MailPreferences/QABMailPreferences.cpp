/*
 * Builds the widget tree of the mail pane in code: a root view holding a tab widget, whose single
 * page stacks two exclusive radio buttons above a form for the server, login and password. The
 * widgets whoever loads the pane needs later are left in the struct's fields, which are null until
 * loadPane has run. No signal is connected and no stored setting is read here.
 */
#include "Modules/MailPreferences/QABMailPreferences.h"

#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// An explicit hide keeps the label hidden when its parent is shown, so a note appears only once
// something shows it.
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
    // Each call makes a new tree and overwrites the fields without deleting the earlier one.
    prefView = new QWidget;
    prefView->setObjectName(QStringLiteral("QABMailPreferences"));
    auto *layout = new QVBoxLayout(prefView);
    mailTabView = new QTabWidget(prefView);
    layout->addWidget(mailTabView);

    auto *outgoing = new QWidget;
    outgoing->setWindowTitle(cw7Text("Outgoing"));
    auto *rows = new QVBoxLayout(outgoing);
    outgoingMatrix = new QButtonGroup(outgoing);
    auto *mailProgram = new QRadioButton(cw7Text("Open new e-mails in my mail program"), outgoing);
    auto *smtpServer = new QRadioButton(cw7Text("Send e-mails directly through an SMTP server"), outgoing);
    // The explicit ids let checkedId return a Row value: 0 for the mail program, 1 for the server.
    outgoingMatrix->addButton(mailProgram, MailProgramRow);
    outgoingMatrix->addButton(smtpServer, SmtpServerRow);
    mailProgram->setChecked(true);
    rows->addWidget(mailProgram);
    rows->addWidget(smtpServer);

    auto *form = new QFormLayout;
    smtpTextField = new QLineEdit(outgoing);
    smtpTextField->setPlaceholderText(QStringLiteral("smtp.example.org"));
    form->addRow(cw7Text("SMTP server:"), smtpTextField);
    smtpProblemTextField = noteLabel(outgoing);
    form->addRow(QString(), smtpProblemTextField);
    smtpWithLoginPwdButton = new QCheckBox(cw7Text("The server needs a login"), outgoing);
    form->addRow(QString(), smtpWithLoginPwdButton);
    smtpLoginTextField = new QLineEdit(outgoing);
    form->addRow(cw7Text("Login:"), smtpLoginTextField);
    smtpPwdTextField = new QLineEdit(outgoing);
    smtpPwdTextField->setEchoMode(QLineEdit::Password);
    form->addRow(cw7Text("Password:"), smtpPwdTextField);
    smtpPwdNoteTextField = noteLabel(outgoing);
    form->addRow(QString(), smtpPwdNoteTextField);
    rows->addLayout(form);
    rows->addStretch();

    // Adding the page hands its ownership to the tab widget, and so to prefView.
    mailTabView->addTab(outgoing, outgoing->windowTitle());
}
