// Stores and reads back one password through SecretStore in a process of its own, so the
// keychain test can run it with no Secret Service reachable. Arguments: service account
// password. Prints one line per call and exits 0 only when both calls succeeded.
#include "Platform/Keychain/SecretStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const Status added = SecretStore::addGenericPassword(args[1], args[2], args[3]);
    std::printf("add: %s\n", added ? "stored" : qPrintable(added.error()));
    const Expected<std::optional<QString>> found = SecretStore::findGenericPassword(args[1], args[2]);
    std::printf("find: %s\n", found ? (found.value() ? "found" : "none") : qPrintable(found.error()));
    return added && found ? 0 : 1;
}
