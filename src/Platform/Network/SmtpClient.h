#pragma once

#include "Platform/Expected.h"
#include "Platform/MailMessage.h"

#include <QString>

// Where and how to send: the server as the user typed it, and the login when it needs one.
struct SmtpServer
{
    // "host" (STARTTLS on port 587), "host:port" (STARTTLS, or implicit TLS on port 465),
    // "smtp://host[:port]" (STARTTLS) or "smtps://host[:port]" (implicit TLS, 465 by default).
    QString server;
    QString login;      // empty: no AUTH
    QString password;   // never logged
    int connectTimeoutMs = 15000;
    int timeoutMs = 300000;
};

// Sends e-mails over SMTP with libcurl. TLS is required (STARTTLS or implicit TLS, certificates
// verified) except towards a loopback address, where it is used when the server offers it.
// Blocking: call it off the main thread for anything but a test.
class SmtpClient
{
public:
    struct Endpoint
    {
        QString url;          // what libcurl is given: smtp://host:port or smtps://host:port
        QString host;
        bool implicitTls = false;
        bool tlsRequired = true;
    };
    // How `server` is reached, or why it cannot be.
    static Expected<Endpoint> endpoint(const QString &server);

    // Sends the message (sender and at least one recipient needed). A refused login, a refused
    // recipient, an unreachable server or an unreadable attachment is a failure with a readable
    // reason and one log line.
    static Status send(const SmtpServer &server, const MailMessage &message);
};
