/*
 * Gathers the stored settings into a server description for each send, waits for SmtpClient to
 * deliver and translates its outcome, with the reason, into the states shared by all senders.
 */
#include "Kits/QuillEmailKit/QEMKSendEmailWithSMTPController.h"

#include "Platform/Network/SmtpClient.h"

QEMKSendEmailController::Result QEMKSendEmailWithSMTPController::sendMessage(const MailMessage &message)
{
    SmtpServer server;
    server.server = m_server;
    server.login = m_login;
    server.password = m_password;
    const SmtpClient::Delivery delivery = SmtpClient::deliver(server, message);
    switch (delivery.outcome) {
    case SmtpClient::Outcome::Sent:
        return {State::Sent, {}};
    case SmtpClient::Outcome::Refused:
        return {State::Refused, delivery.reason};
    case SmtpClient::Outcome::MayHaveGoneOut:
        return {State::MayHaveGoneOut, delivery.reason};
    case SmtpClient::Outcome::NotSent:
        // Leaves the switch to share the return below with any outcome not listed.
        break;
    }
    return {State::NotSent, delivery.reason};
}
