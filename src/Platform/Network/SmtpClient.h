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
    // A loopback server may go without TLS; true holds it to the rule of every other server
    // (tests, whose servers are all on loopback).
    bool tlsRequiredOnLoopback = false;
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

    // How far one message got.
    enum class Outcome {
        Sent,           // the server acknowledged the end of the message
        Refused,        // the server refused a recipient or the message itself; nothing went out
        NotSent,        // the login, the connection or the server failed before the end was sent
        MayHaveGoneOut, // the end of the message was sent but never acknowledged
    };
    struct Delivery
    {
        Outcome outcome = Outcome::NotSent;
        QString reason; // empty when sent; the server's own words when it refused
        bool ok() const { return outcome == Outcome::Sent; }
    };

    // Sends the message (sender and at least one recipient needed) and tells how far it got. A
    // failure has a readable reason and one log line.
    static Delivery deliver(const SmtpServer &server, const MailMessage &message);

    // deliver() as a plain success or failure.
    static Status send(const SmtpServer &server, const MailMessage &message);
};
