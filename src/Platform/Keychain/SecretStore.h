#pragma once

#include "Platform/Expected.h"

#include <QString>

#include <optional>

// Generic passwords kept by the user's keyring through the Secret Service (libsecret), found by
// service and account. Passwords travel as UTF-8 of their exact length. When no Secret Service
// answers, every call fails with a readable reason and nothing is kept anywhere else. Calls
// block until the keyring answers (it may ask the user to unlock it) and work from any thread.
// Failures are logged as one line that never carries the password.
class SecretStore
{
public:
    // The stored password, or no value when the keyring holds none for service and account.
    static Expected<std::optional<QString>> findGenericPassword(const QString &service, const QString &account);
    // Stores the password in the default keyring, replacing one stored before for the same pair.
    static Status addGenericPassword(const QString &service, const QString &account, const QString &password);
    // Deletes the password of service and account; deleting one that is not there succeeds.
    static Status deleteGenericPassword(const QString &service, const QString &account);
};
