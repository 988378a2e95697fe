#pragma once

#include "Kits/QuillEmailKit/QEMKSendEmailController.h"

// Sends straight to an SMTP server (SmtpClient: TLS required beyond loopback). The password is
// kept only in memory for the sends of this object and never logged.
class QEMKSendEmailWithSMTPController final : public QEMKSendEmailController
{
public:
    void setSmtp(const QString &server) { m_server = server; }
    // A null or empty login sends without AUTH.
    void setLogin(const QString &login) { m_login = login; }
    void setPassword(const QString &password) { m_password = password; }
    QString smtp() const { return m_server; }
    QString login() const { return m_login; }
    QString password() const { return m_password; }

    Result sendMessage(const MailMessage &message) override;
    bool worksOffMainThread() const override { return true; }
    bool composesInMailProgram() const override { return false; }

private:
    QString m_server;
    QString m_login;
    QString m_password;
};
