#pragma once

#include "Platform/Desktop/MailClient.h"

#include <QStringList>

// Composes through xdg-email, started with an argument list (no shell) and left running on its
// own, since it may wait for the mail program to close. xdg-email carries no sender and no HTML:
// an HTML-only message goes as its plain text.
class XdgEmailClient final : public MailClient
{
public:
    Status compose(const MailMessage &message) override;

    // What xdg-email is given for the message.
    static QStringList arguments(const MailMessage &message);
};
