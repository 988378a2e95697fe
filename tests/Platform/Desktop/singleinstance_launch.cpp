// A second launch of the program as far as the single-instance check goes. Arguments: the
// socket path, then the documents of the launch. Prints what happened; exits 0 when the
// documents were handed over, 3 when this process became the running instance, 4 when the
// running instance did not answer, 1 on failure. With CW_LAUNCH_SERVE set, a launch that runs
// takes hand-overs, printing "opened <path>" for each document, until its input is closed.
// CW_LAUNCH_ANSWER_TIMEOUT sets how long, in milliseconds, a running instance's answer is waited for.
#include "Platform/Desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    SingleInstance instance(args.at(1));
    if (qEnvironmentVariableIsSet("CW_LAUNCH_ANSWER_TIMEOUT"))
        instance.setAnswerTimeout(qEnvironmentVariableIntValue("CW_LAUNCH_ANSWER_TIMEOUT"));
    const Expected<SingleInstance::Role> role = instance.start(SingleInstance::documentArguments(args.mid(2)));
    if (!role) {
        std::printf("failed: %s\n", qPrintable(role.error()));
        return 1;
    }
    if (role.value() == SingleInstance::Role::NotAnswering) {
        std::printf("not answering\n");
        return 4;
    }
    const bool handed = role.value() == SingleInstance::Role::HandedOver;
    std::printf("%s\n", handed ? "handed over" : "running");
    std::fflush(stdout);
    if (handed || !qEnvironmentVariableIsSet("CW_LAUNCH_SERVE"))
        return handed ? 0 : 3;
    QObject::connect(&instance, &SingleInstance::openDocumentRequested, &app, [](const QString &path) {
        std::printf("opened %s\n", qPrintable(path));
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            app.exit(3);
    });
    return app.exec();
}
