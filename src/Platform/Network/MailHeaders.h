#pragma once

#include "Platform/MailMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The header texts of an outgoing e-mail. Values never carry CR or LF of their own (they are
// turned into spaces, so no header can be smuggled in); text outside printable ASCII becomes
// RFC 2047 encoded words in UTF-8, folded so no line grows past 78 characters.
namespace MailHeaders {

// A header value made safe and, where needed, encoded.
QByteArray encodeText(const QString &text);
// "Name <address>" with the name quoted or encoded as it needs; the bare address without a name.
QByteArray mailbox(const MailAddress &address);
// Mailboxes separated by commas, one per folded line.
QByteArray mailboxList(const QList<MailAddress> &addresses);
// A file name for a Content-Disposition header (RFC 2231 form when it is not plain ASCII).
QByteArray attachmentDisposition(const QString &fileName);

} // namespace MailHeaders
