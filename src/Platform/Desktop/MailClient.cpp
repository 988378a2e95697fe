/*
 * Hands out the mail client in use: the replacement when one is set, otherwise a single xdg-email
 * client shared by all callers.
 */
#include "Platform/Desktop/MailClient.h"

#include "Platform/Desktop/XdgEmailClient.h"

#include <atomic>

namespace {
std::atomic<MailClient *> replacement{nullptr};
} // namespace

MailClient::~MailClient() = default;

MailClient *MailClient::current()
{
    static XdgEmailClient xdgEmail;
    MailClient *client = replacement.load();
    return client ? client : &xdgEmail;
}

void MailClient::setCurrent(MailClient *client)
{
    replacement.store(client);
}
