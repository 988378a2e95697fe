/*
 * Moves the mail settings between the user defaults and the keyring. The login in the defaults is
 * also the account name of the keyring item, so load() needs it before it can ask for the
 * password, and store() needs the old one to find the item to remove. An absent password means
 * unknown, which is different from an empty one.
 */
#include "Controllers/OutgoingMailSettings.h"

#include "Controllers/KeyChain.h"
#include "Platform/Log.h"
#include "Platform/Network/SmtpClient.h"
#include "Platform/UserDefaults.h"

namespace {
const QString ServerKey = QStringLiteral("ReminderSMTP");
const QString NeedsAuthenticationKey = QStringLiteral("NeedsSMTPAuthentication");
const QString SenderKey = QStringLiteral("MailSenderInteger");
const QString ComposeWindowKey = QStringLiteral("DisplayMailComposeWindow");
const QString LoginKey = QStringLiteral("SMTPLoginAuthentication");

QString storedLogin(UserDefaults *defaults)
{
    // A stored value of another type counts as no login instead of being converted to text.
    const QVariant value = defaults->objectForKey(LoginKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
} // namespace

const QString OutgoingMailSettings::PasswordService = QStringLiteral("SMTPAuthentification");

OutgoingMailSettings OutgoingMailSettings::load(UserDefaults *defaults, KeyChain &keychain)
{
    OutgoingMailSettings settings;
    settings.server = defaults->stringForKey(ServerKey);
    settings.needsAuthentication = defaults->boolForKey(NeedsAuthenticationKey);
    // Only a stored 1 selects the server; a missing key, 0 or 2 gives the mail program.
    settings.way = defaults->objectForKey(SenderKey).isValid() && defaults->integerForKey(SenderKey) == 1
                       ? Way::SmtpServer
                       : Way::MailProgram;
    settings.login = storedLogin(defaults);
    if (settings.login.isEmpty()) {
        // Without a login there is no item to ask for, so the password is known to be empty, not
        // left without a value.
        settings.password = QString();
        return settings;
    }
    const Expected<std::optional<QString>> found =
        keychain.findGenericPasswordForServiceAccount(PasswordService, settings.login);
    if (found) {
        settings.password = found.value().value_or(QString());
    } else {
        // The password keeps no value here, so storing these settings again does not replace an
        // item that could not be read.
        settings.passwordProblem = found.error();
        Log::line(QStringLiteral("OutgoingMailSettings: cannot read the SMTP password: %@"), found.error());
    }
    return settings;
}

Status OutgoingMailSettings::store(UserDefaults *defaults, KeyChain &keychain) const
{
    // Must be read before LoginKey is written or removed below, as the old item can be found only
    // by this name.
    const QString previousLogin = storedLogin(defaults);
    defaults->setObjectForKey(server, ServerKey);
    defaults->setBoolForKey(needsAuthentication, NeedsAuthenticationKey);
    defaults->setIntegerForKey(way == Way::SmtpServer ? 1 : 0, SenderKey);
    defaults->setBoolForKey(way == Way::MailProgram, ComposeWindowKey);

    if (!needsAuthentication) {
        if (previousLogin.isEmpty()) {
            defaults->removeObjectForKey(LoginKey);
            return Status::success();
        }
        const Status removed = keychain.removeGenericPasswordForServiceAccount(PasswordService, previousLogin);
        // The login leaves the defaults whether or not the keyring removed its item; the caller
        // learns of a failure from the returned status.
        defaults->removeObjectForKey(LoginKey);
        return removed;
    }

    defaults->setObjectForKey(login, LoginKey);
    if (!password)
        return Status::success();
    const Status stored = keychain.setGenericPasswordForServiceAccount(*password, PasswordService, login);
    if (!stored)
        return stored; // the old login's item stays, so that no password is lost
    // Going from login "a" to "b" writes b's item, then deletes a's. With an unchanged login the
    // item was just replaced, and deleting it would lose the new password.
    if (!previousLogin.isEmpty() && previousLogin != login)
        return keychain.removeGenericPasswordForServiceAccount(PasswordService, previousLogin);
    return Status::success();
}

QString OutgoingMailSettings::serverProblem(const QString &server)
{
    if (server.isEmpty())
        return QString();
    const Expected<SmtpClient::Endpoint> endpoint = SmtpClient::endpoint(server);
    return endpoint ? QString() : endpoint.error();
}
