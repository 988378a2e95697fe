/*
 * Turns a stored e-mail record into the MailMessage that a sender is given. Properties that may
 * hold several values pass through stringList, which evens out their form, and the address lists
 * then go through addresses, which pairs them with names by position.
 */
#include "Kits/QuillEmailKit/QEMKSendEmailController.h"

#include "QuillComKit/Classes/QCMKEmail.h"

#include <QUrl>

namespace {

QStringList stringList(const QVariant &value)
{
    // A lone text counts as a list of one, so a record may hold either form. It is not trimmed,
    // while the items of a real list are.
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty() ? QStringList() : QStringList{value.toString()};
    QStringList list;
    for (const QVariant &item : value.toList()) {
        const QString text = item.toString().trimmed();
        if (!text.isEmpty())
            list.append(text);
    }
    return list;
}

// Names are used only when there are as many as addresses, since they are matched by position: two
// names for three addresses leave all three without a name.
QList<MailAddress> addresses(const QStringList &list, const QStringList &names = {})
{
    QList<MailAddress> result;
    for (qsizetype i = 0; i < list.size(); ++i)
        result.append({names.size() == list.size() ? names.at(i) : QString(), list.at(i)});
    return result;
}

} // namespace

QEMKSendEmailController::~QEMKSendEmailController() = default;

MailMessage QEMKSendEmailController::messageFromEmail(const QCMKEmail &email)
{
    MailMessage message;
    message.sender = {email.valueForProperty(kQCMKEmailSenderNameProperty).toString(),
                      email.valueForProperty(kQCMKEmailSenderProperty).toString().trimmed()};
    message.to = addresses(stringList(email.valueForProperty(kQCMKEmailRecipientsProperty)),
                           stringList(email.valueForProperty(kQCMKEmailRecipientsNamesProperty)));
    message.cc = addresses(stringList(email.valueForProperty(kQCMKEmailCcProperty)));
    message.bcc = addresses(stringList(email.valueForProperty(kQCMKEmailBccProperty)));
    message.subject = email.valueForProperty(kQCMKEmailTitleProperty).toString();
    message.textBody = email.valueForProperty(kQCMKEmailTextBodyProperty).toString();
    message.htmlBody = email.valueForProperty(kQCMKEmailHtmlBodyProperty).toString();
    for (const QString &file : stringList(email.valueForProperty(kQCMKEmailFilesProperty))) {
        // Web addresses may be attached to contacts; only local files travel with a message.
        const QUrl url(file);
        // A file URL becomes its path, and a plain path, absolute or relative, stays as it is; an
        // entry with another scheme is left out.
        if (url.isLocalFile())
            message.attachments.append(url.toLocalFile());
        else if (url.scheme().isEmpty() || file.startsWith(u'/'))
            message.attachments.append(file);
    }
    return message;
}
