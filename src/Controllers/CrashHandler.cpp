#include "Controllers/CrashHandler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Prepared by install(): the handler may not format, allocate or look anything up.
char crashedLine[256];
size_t crashedLength = 0;
char unableLine[512];
size_t unableLength = 0;
char catcherPath[PATH_MAX];

alignas(16) char alternateStack[64 * 1024];

void writeAll(const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= size_t(written);
    }
}

// Starts the catcher as a grandchild in a session of its own, so it neither stays a zombie of
// this process nor goes down with its process group; waits only for the short-lived child.
void launchCatcher()
{
    const pid_t child = ::_Fork();
    if (child == 0) {
        ::setsid();
        if (::_Fork() == 0) {
            ::close_range(3, ~0U, 0); // the catcher inherits none of our files or sockets
            char *const arguments[] = {catcherPath, nullptr};
            ::execve(catcherPath, arguments, environ);
            ::_exit(127);
        }
        ::_exit(0);
    }
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

size_t composeLine(char *buffer, size_t size, const char *text)
{
    const int length = std::snprintf(buffer, size, "%s[%d]: %s\n", program_invocation_short_name, int(::getpid()), text);
    return length < 0 ? 0 : std::min(size_t(length), size - 1);
}

} // namespace

std::string CrashHandler::defaultCatcherPath()
{
    char program[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return {};
    std::string folder(program, size_t(length));
    folder.erase(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
    return folder + "/../libexec/cardwell/cardwell-crashcatcher";
}

void CrashHandler::install(const std::string &path)
{
    crashedLength = composeLine(crashedLine, sizeof crashedLine, "!!! Cardwell Just Crashed !!!");
    unableLength = composeLine(unableLine, sizeof unableLine,
                               "Cardwell has crashed but was unable to launch its Crash Catcher Application, "
                               "please report this bug to Cobalt Wren !");
    // A path that does not fit counts as missing.
    catcherPath[0] = '\0';
    if (path.size() < sizeof catcherPath)
        std::memcpy(catcherPath, path.c_str(), path.size() + 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_handler = &CrashHandler::catcher;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESTART;
    for (const int signal : Signals)
        ::sigaction(signal, &action, nullptr);
}

void CrashHandler::catcher(int signal)
{
    const int savedErrno = errno;
    writeAll(crashedLine, crashedLength);

    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);

    if (catcherPath[0] != '\0' && ::access(catcherPath, X_OK) == 0)
        launchCatcher();
    else
        writeAll(unableLine, unableLength);
    errno = savedErrno;
}
