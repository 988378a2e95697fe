#pragma once

#include "Platform/Expected.h"

#include <QList>
#include <QString>
#include <QStringList>

// One mailbox: an address and the name shown with it (may be empty).
struct MailAddress
{
    QString name;
    QString address;

    // A plain "local@domain" address in printable ASCII: no spaces, quotes, brackets or
    // separators, and no leading "-" (so it can never be read as a command option).
    static bool isValidAddress(const QString &address);
};

// An e-mail as the program hands it to a sender: over SMTP or to the user's mail program.
struct MailMessage
{
    MailAddress sender;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QList<MailAddress> bcc;
    QString subject;
    QString textBody;     // plain text; may be empty when htmlBody is set
    QString htmlBody;     // may be empty
    QStringList attachments; // paths of local files

    // Every address given is well formed and every attachment is a readable file.
    Status check() const;
    bool hasRecipients() const { return !to.isEmpty() || !cc.isEmpty() || !bcc.isEmpty(); }
};
