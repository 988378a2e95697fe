/*
 * Passes the message to the current mail client's compose call and reports its error as NotSent,
 * its success as Sent.
 */
#include "Kits/QuillEmailKit/QEMKSendEmailWithMailController.h"

#include "Platform/Desktop/MailClient.h"

QEMKSendEmailController::Result QEMKSendEmailWithMailController::sendMessage(const MailMessage &message)
{
    const Status composed = MailClient::current()->compose(message);
    if (!composed)
        return {State::NotSent, composed.error()};
    return {State::Sent, {}};
}
