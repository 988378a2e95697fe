/*
 * Checks a mail before it is handed to a sender, stopping at the first problem and returning a
 * sentence that names the offending address or path. Addresses are tested first, then the
 * attachments on disk.
 */
#include "Platform/MailMessage.h"

#include <QFileInfo>

bool MailAddress::isValidAddress(const QString &address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    // A result of -1 means there is no "@", and 0 means nothing stands before it. For "a@b" the
    // index is 1 of size 3, which passes.
    if (at <= 0 || at == address.size() - 1 || address.startsWith(u'-') || address.size() > 320)
        return false;
    static const QString forbidden = QStringLiteral("<>()[],;:\\\"");
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || forbidden.contains(c))
            return false;
    }
    // "a@b@c" gets past the position test, which looks at the last "@" only, and is refused here.
    return address.count(u'@') == 1;
}

Status MailMessage::check() const
{
    // An empty sender address is accepted. So are empty recipient lists, which hasRecipients()
    // reports separately.
    if (!sender.address.isEmpty() && !MailAddress::isValidAddress(sender.address))
        return Status::failure(QStringLiteral("The sender address “%1” is not a valid e-mail address.").arg(sender.address));
    for (const QList<MailAddress> *list : {&to, &cc, &bcc}) {
        for (const MailAddress &recipient : *list) {
            if (!MailAddress::isValidAddress(recipient.address))
                return Status::failure(QStringLiteral("The address “%1” is not a valid e-mail address.").arg(recipient.address));
        }
    }
    for (const QString &path : attachments) {
        const QFileInfo info(path);
        if (!info.exists())
            return Status::failure(QStringLiteral("The attachment “%1” does not exist.").arg(path));
        // A folder exists but fails here.
        if (!info.isFile() || !info.isReadable())
            return Status::failure(QStringLiteral("The attachment “%1” is not a readable file.").arg(path));
    }
    return Status::success();
}
