#pragma once

#include "Platform/Expected.h"

#include <QString>

#include <optional>

class KeyChain;
class UserDefaults;

// How e-mails go out, as the Emails pane and the first-run assistant show and store it, so that
// both follow the same rules. The login and its password are kept apart: the login in the
// defaults, the password in the keyring under the service "SMTPAuthentification".
class OutgoingMailSettings
{
public:
    static const QString PasswordService;

    // The mail program can only be handed a message to show ("MailSenderInteger" 0 and
    // "DisplayMailComposeWindow" YES); a stored 0 with NO is shown as that choice too.
    enum class Way { MailProgram, SmtpServer };

    Way way = Way::MailProgram;
    QString server;
    bool needsAuthentication = false;
    QString login;
    // The password; no value when it could not be read (passwordProblem says why). When
    // storing, no value leaves the keyring alone.
    std::optional<QString> password;
    QString passwordProblem;

    // What the defaults and the keyring hold now.
    static OutgoingMailSettings load(UserDefaults *defaults, KeyChain &keychain);
    // Writes the defaults, then the keyring. A new login gets the password before the old
    // login's item is removed; the box off removes the stored login and its item. Answers why
    // the keyring could not follow, never naming the password.
    Status store(UserDefaults *defaults, KeyChain &keychain) const;

    // Why the server text cannot be used for sending; empty when it can (or is empty).
    static QString serverProblem(const QString &server);
};
