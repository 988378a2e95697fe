/*
 * Carries a signal from its handler to the event loop over a socket pair. The handler writes one
 * byte to the first end; a socket notifier on the second end wakes the loop, empties the socket
 * and calls terminateOnSignal on the application. Both sides share pipeEnds, which must therefore
 * be filled before a handler is installed.
 */
#include "Controllers/QuitSignals.h"

#include "Controllers/QABApplication.h"
#include "Platform/Log.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1}; // [0] written by the handler, [1] read by the main thread

void handleSignal(int)
{
    // The signal may interrupt code that is about to read errno, and write can change it, so the
    // old value is put back.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1); // a full pipe has a quit pending
    errno = saved;
}

void drain(int fd)
{
    // The socket is non-blocking: once it is empty, read returns -1 and the loop ends instead of
    // hanging the main thread. Several signals that arrived together thus lead to one quit
    // request.
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

bool QuitSignals::install(QABApplication *application)
{
    static bool installed = false;
    if (installed)
        return true;
    // After a failure here installed is still false, so a later call tries again.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        Log::line(QStringLiteral("QuitSignals: no pipe for the quit signals: %@"), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    auto *notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, application);
    QPointer<QABApplication> guarded(application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [guarded] {
        drain(pipeEnds[1]);
        if (guarded)
            guarded->terminateOnSignal();
    });

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    // System calls that support it resume after the handler, rather than failing with EINTR in
    // code that does not expect it.
    action.sa_flags = SA_RESTART;
    bool all = true;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            Log::line(QStringLiteral("QuitSignals: cannot handle signal %@: %@"), signal,
                      QString::fromLocal8Bit(std::strerror(errno)));
            all = false;
        }
    }
    installed = true;
    return all;
}
