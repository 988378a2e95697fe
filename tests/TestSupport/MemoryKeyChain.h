/*
 * Keeps passwords in a map keyed by account and notes the verb and account of each call in a list,
 * so a test can check both what is stored and what was asked. Code that creates its own key chains
 * gets Proxy objects from factory(); they hold no data and pass their calls to the one
 * MemoryKeyChain, whose map, journal and failing switch they thus share.
 */
#pragma once

#include "Controllers/KeyChain.h"

#include <QMap>
#include <QStringList>

// A keyring in memory that journals every call ("set account", "find account", "remove
// account"), and can be made to fail as a locked or absent keyring does.
class MemoryKeyChain : public KeyChain
{
public:
    QMap<QString, QString> items; // account → password, for one service
    QStringList calls;
    bool failing = false;

    Status setGenericPasswordForServiceAccount(const QString &password, const QString &service,
                                               const QString &account) override
    {
        // Noted before the failing check, so a refused call shows in the journal too.
        calls.append(QStringLiteral("set ") + account);
        if (failing)
            return Status::failure(QStringLiteral("The keyring is locked."));
        // An empty service or account stores nothing yet still answers success. An empty password
        // deletes the entry: setting "bob" to "x" and then to "" leaves no "bob" in items, so a
        // later find gives an empty optional.
        if (!service.isEmpty() && !account.isEmpty()) {
            if (password.isEmpty())
                items.remove(account);
            else
                items.insert(account, password);
        }
        return Status::success();
    }

    Expected<std::optional<QString>> findGenericPasswordForServiceAccount(const QString &,
                                                                          const QString &account) override
    {
        calls.append(QStringLiteral("find ") + account);
        if (failing)
            return Expected<std::optional<QString>>::failure(QStringLiteral("The keyring is locked."));
        // A missing entry is a success holding an empty optional, distinct from the failure above.
        // The service is not looked at, so an account name has one password across services.
        return items.contains(account) ? std::optional<QString>(items.value(account)) : std::optional<QString>();
    }

    Status removeGenericPasswordForServiceAccount(const QString &, const QString &account) override
    {
        calls.append(QStringLiteral("remove ") + account);
        if (failing)
            return Status::failure(QStringLiteral("The keyring is locked."));
        items.remove(account);
        return Status::success();
    }

    // Wrappers that all reach this keyring, for KeyChain::setDefaultKeyChainFactory.
    KeyChain::Factory factory()
    {
        // Captures this without owning it: the MemoryKeyChain has to outlive the factory and the
        // wrappers it makes.
        return [this] { return std::unique_ptr<KeyChain>(new Proxy(this)); };
    }

private:
    class Proxy : public KeyChain
    {
    public:
        explicit Proxy(MemoryKeyChain *target) : m_target(target) {}
        Status setGenericPasswordForServiceAccount(const QString &password, const QString &service,
                                                   const QString &account) override
        {
            return m_target->setGenericPasswordForServiceAccount(password, service, account);
        }
        Expected<std::optional<QString>> findGenericPasswordForServiceAccount(const QString &service,
                                                                              const QString &account) override
        {
            return m_target->findGenericPasswordForServiceAccount(service, account);
        }
        Status removeGenericPasswordForServiceAccount(const QString &service, const QString &account) override
        {
            return m_target->removeGenericPasswordForServiceAccount(service, account);
        }

    private:
        MemoryKeyChain *m_target;
    };
};
