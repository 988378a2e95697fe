/*
 * Keeps passwords in a map so that tests need no real keyring. Each call is journalled before the
 * failing flag is looked at, so refused calls show too, and a refused call leaves the map as it
 * was.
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
        calls.append(QStringLiteral("set ") + account);
        if (failing)
            return Status::failure(QStringLiteral("The keyring is locked."));
        // An empty password removes the item; an empty service or account changes nothing. Both
        // still report success.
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
        // A missing item is a success holding no value, which a caller can tell from a failure and
        // from a stored empty password.
        return items.contains(account) ? std::optional<QString>(items.value(account)) : std::optional<QString>();
    }

    Status removeGenericPasswordForServiceAccount(const QString &, const QString &account) override
    {
        calls.append(QStringLiteral("remove ") + account);
        if (failing)
            return Status::failure(QStringLiteral("The keyring is locked."));
        // Removing an unknown account succeeds too.
        items.remove(account);
        return Status::success();
    }
};
