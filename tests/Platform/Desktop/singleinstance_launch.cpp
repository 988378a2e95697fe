// A second launch of the program as far as the single-instance check goes. Arguments: the
// socket path, then the documents of the launch. Prints what happened; exits 0 when the
// documents were handed over, 3 when this process became the running instance, 1 on failure.
#include "Platform/Desktop/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    SingleInstance instance(args.at(1));
    const Expected<SingleInstance::Role> role = instance.start(SingleInstance::documentArguments(args.mid(2)));
    if (!role) {
        std::printf("failed: %s\n", qPrintable(role.error()));
        return 1;
    }
    const bool handed = role.value() == SingleInstance::Role::HandedOver;
    std::printf("%s\n", handed ? "handed over" : "running");
    return handed ? 0 : 3;
}
