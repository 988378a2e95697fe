#include "Controllers/KeyChain.h"

#include "Platform/Keychain/SecretStore.h"

std::unique_ptr<KeyChain> KeyChain::defaultKeyChain()
{
    return std::make_unique<KeyChain>();
}

Status KeyChain::setGenericPasswordForServiceAccount(const QString &password, const QString &service,
                                                     const QString &account)
{
    if (service.isEmpty() || account.isEmpty())
        return Status::success();
    if (password.isEmpty())
        return removeGenericPasswordForServiceAccount(service, account);
    return SecretStore::addGenericPassword(service, account, password);
}

QString KeyChain::genericPasswordForServiceAccount(const QString &service, const QString &account)
{
    const Expected<std::optional<QString>> found = findGenericPasswordForServiceAccount(service, account);
    return found && found.value() ? *found.value() : QString();
}

Expected<std::optional<QString>> KeyChain::findGenericPasswordForServiceAccount(const QString &service,
                                                                                const QString &account)
{
    if (service.isEmpty() || account.isEmpty())
        return std::optional<QString>();
    return SecretStore::findGenericPassword(service, account);
}

Status KeyChain::removeGenericPasswordForServiceAccount(const QString &service, const QString &account)
{
    if (service.isEmpty() || account.isEmpty())
        return Status::success();
    return SecretStore::deleteGenericPassword(service, account);
}
