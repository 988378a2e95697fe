#pragma once

#include "Platform/Expected.h"
#include "Platform/MailMessage.h"

// The user's own mail program: it shows a message in its compose window for the user to check
// and send. Callers go through current(), so tests can put in a recording fake.
class MailClient
{
public:
    virtual ~MailClient();

    // Opens a compose window holding the message, or fails with a readable reason and a log line.
    virtual Status compose(const MailMessage &message) = 0;

    // The mail program in use: xdg-email unless another one was set.
    static MailClient *current();
    // Puts in another mail program (not owned); nullptr goes back to xdg-email.
    static void setCurrent(MailClient *client);
};
