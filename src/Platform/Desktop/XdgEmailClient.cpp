/*
 * Turns a mail message into an xdg-email command line and launches it. compose() validates the
 * message, finds the program, then starts it with the list that arguments() builds. A stop at one
 * of these steps goes through fail(), which logs the reason and returns it to the caller.
 */
#include "Platform/Desktop/XdgEmailClient.h"

#include "Platform/Log.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocumentFragment>

namespace {

Status fail(const QString &reason)
{
    Log::line("XdgEmailClient: cannot compose: %@", reason);
    return Status::failure(reason);
}

} // namespace

QStringList XdgEmailClient::arguments(const MailMessage &message)
{
    QStringList arguments{QStringLiteral("--utf8")};
    for (const MailAddress &cc : message.cc)
        arguments << QStringLiteral("--cc") << cc.address;
    for (const MailAddress &bcc : message.bcc)
        arguments << QStringLiteral("--bcc") << bcc.address;
    if (!message.subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.subject;
    // The plain text wins when both bodies are set. HTML is converted only when it is the sole
    // body, so "<p>Hi</p>" alone is sent as "Hi".
    const QString body = !message.textBody.isEmpty() || message.htmlBody.isEmpty()
                             ? message.textBody
                             : QTextDocumentFragment::fromHtml(message.htmlBody).toPlainText();
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << body;
    for (const QString &path : message.attachments)
        arguments << QStringLiteral("--attach") << QFileInfo(path).absoluteFilePath();
    for (const MailAddress &to : message.to)
        arguments << to.address;
    return arguments;
}

Status XdgEmailClient::compose(const MailMessage &message)
{
    if (const Status checked = message.check(); !checked)
        return fail(checked.error());
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return fail(QStringLiteral("The mail program cannot be reached: xdg-email (xdg-utils) is not installed."));
    // Success means only that the process was started; nothing is learned of what it does
    // afterwards.
    if (!QProcess::startDetached(program, arguments(message)))
        return fail(QStringLiteral("The mail program could not be started (%1).").arg(program));
    return Status::success();
}
