#pragma once

#include <array>
#include <csignal>
#include <string>

// The process's crash-signal handler. On a crash signal it writes "!!! Cardwell Just Crashed !!!"
// to standard error, puts the signal back to its default action, launches the crash catcher (or
// says it cannot) and returns: a fault then happens again and ends the process the default way,
// while a signal sent from outside (quit) lets the process go on until it comes again.
//
// Everything the handler needs (texts, the catcher's path) is prepared by install(), so the
// handler itself only calls async-signal-safe functions: write, sigaction, access, _Fork,
// setsid, close_range, execve, waitpid and _exit.
class CrashHandler
{
public:
    // The signals caught, in the order they are installed: quit, illegal instruction, trace
    // trap, abort, floating-point exception, bus error, segmentation fault, bad system call,
    // CPU-time and file-size limits. Linux has no emulator-trap signal.
    static constexpr std::array<int, 10> Signals{SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGFPE,
                                                 SIGBUS,  SIGSEGV, SIGSYS, SIGXCPU, SIGXFSZ};

    // The crash catcher shipped with the program: <program folder>/../libexec/cardwell/
    // cardwell-crashcatcher, the program's folder read from /proc/self/exe.
    static std::string defaultCatcherPath();

    // Installs the handler for every signal of Signals, with `catcherPath` as the program to
    // launch, and gives the calling thread an alternate signal stack so that a stack overflow
    // is caught too. Call it once, first thing in main.
    static void install(const std::string &catcherPath);

private:
    static void catcher(int signal);
};
