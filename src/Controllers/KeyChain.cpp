/*
 * Puts an empty-name check in front of each SecretStore call and holds the replaceable factory
 * that makes the wrappers. The factory is the only state kept here. The plain read goes through
 * the virtual find, so a subclass that overrides find changes both reads.
 */
#include "Controllers/KeyChain.h"

#include "Platform/Keychain/SecretStore.h"

namespace {
// Built at the first call and empty until a factory is set, so it does not depend on the order in
// which static objects are initialised.
KeyChain::Factory &factory()
{
    static KeyChain::Factory instance;
    return instance;
}
} // namespace

std::unique_ptr<KeyChain> KeyChain::defaultKeyChain()
{
    return factory() ? factory()() : std::make_unique<KeyChain>();
}

void KeyChain::setDefaultKeyChainFactory(Factory made)
{
    factory() = std::move(made);
}

Status KeyChain::setGenericPasswordForServiceAccount(const QString &password, const QString &service,
                                                     const QString &account)
{
    if (service.isEmpty() || account.isEmpty())
        return Status::success();
    // Calls the virtual remove, so an overriding keyring sees this as a removal.
    if (password.isEmpty())
        return removeGenericPasswordForServiceAccount(service, account);
    return SecretStore::addGenericPassword(service, account, password);
}

QString KeyChain::genericPasswordForServiceAccount(const QString &service, const QString &account)
{
    // A failed read and a missing item both end as a null QString here; a caller that must tell
    // them apart uses the find method.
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
