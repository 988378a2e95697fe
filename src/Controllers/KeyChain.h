#pragma once

#include "Platform/Expected.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Generic passwords of the user's keyring, found by service and account. Passwords travel as
// UTF-8 of any length (there is no read buffer to size). Every use takes a fresh wrapper from
// defaultKeyChain(). The operations are virtual so that tests can put a failing keyring in.
class KeyChain
{
public:
    virtual ~KeyChain() = default;

    static std::unique_ptr<KeyChain> defaultKeyChain();
    // What defaultKeyChain() makes; tests put a keyring of their own in, an empty factory puts
    // the user's keyring back. Set it before any use, from the main thread.
    using Factory = std::function<std::unique_ptr<KeyChain>()>;
    static void setDefaultKeyChainFactory(Factory factory);

    // Stores the password, replacing the one kept before; an empty password removes the item.
    // An empty service or account keeps nothing and succeeds. A failure says why, never what.
    [[nodiscard]] virtual Status setGenericPasswordForServiceAccount(const QString &password, const QString &service,
                                                                     const QString &account);
    // The stored password; "" when the service or account is empty (the keyring is not asked),
    // when there is none, or when it could not be read.
    QString genericPasswordForServiceAccount(const QString &service, const QString &account);
    // The stored password, no value when there is none, or why it could not be read.
    virtual Expected<std::optional<QString>> findGenericPasswordForServiceAccount(const QString &service,
                                                                                  const QString &account);
    // Deletes the item if there is one; removing what is not there succeeds.
    [[nodiscard]] virtual Status removeGenericPasswordForServiceAccount(const QString &service, const QString &account);
};
