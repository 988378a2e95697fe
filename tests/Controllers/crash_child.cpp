// Installs the crash handler with the catcher given as first argument, then meets each of the
// following in turn: "fault" (a segmentation fault), "abort", or a signal number that
// is raised. It prints "survived <what>" after each one that lets the process go on.
#include "Controllers/CrashHandler.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    // No core files from the deaths this helper is made for.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0);

    CrashHandler::install(argv[1]);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "fault") == 0) {
            // A fault is delivered again each time the faulting instruction is retried, so once
            // the handler returns the second delivery ends the process. Raised, since the
            // sanitizers of the tests' build stop a real null write before it faults.
            std::raise(SIGSEGV);
            std::raise(SIGSEGV);
        } else if (std::strcmp(argv[i], "abort") == 0) {
            std::abort();
        } else {
            std::raise(std::atoi(argv[i]));
        }
        std::printf("survived %s\n", argv[i]);
        std::fflush(stdout);
    }
    return 0;
}
