#pragma once

#include "Platform/MailMessage.h"

#include <QString>

class QCMKEmail;

// A way out for e-mails: the user's mail program or an SMTP server. The document delegate makes
// one configured sender per send; message documents hand it the messages one by one.
class QEMKSendEmailController
{
public:
    // How far one message got.
    enum class State {
        Sent,           // handed over and acknowledged
        Refused,        // the recipient or the message was refused; nothing went out
        NotSent,        // nothing went out: the way out itself failed
        MayHaveGoneOut, // the message left but its arrival was never confirmed
    };
    struct Result
    {
        State state = State::NotSent;
        QString reason;
        bool ok() const { return state == State::Sent; }
    };

    virtual ~QEMKSendEmailController();

    // Sends one message. Blocks while the network is used, so a sender that works over the
    // network (worksOffMainThread) is called from a worker; the others from the main thread.
    virtual Result sendMessage(const MailMessage &message) = 0;
    virtual bool worksOffMainThread() const = 0;
    // Whether each message opens in the mail program for the user to send.
    virtual bool composesInMailProgram() const = 0;

    // The message an e-mail record describes: sender, To (with the recipient names when they
    // match), Cc, Bcc, subject, the two bodies and the attached local files.
    static MailMessage messageFromEmail(const QCMKEmail &email);
};
