/*
 * Without root the body runs in place. As root, the home folder is handed to uid 65534, a forked
 * child drops to that user and runs the body, and the parent waits, takes the folder back and
 * turns the child's exit status into the answer: 0 for a pass, 1 for a failed test, 2 when the
 * user could not be changed.
 */
#include "OrdinaryUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// Gives the folder and everything in it to `user`, links themselves and not what they name.
bool giveTree(const QString &folder, uid_t user, gid_t group)
{
    bool given = ::lchown(QFile::encodeName(folder).constData(), user, group) == 0;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        given = ::lchown(QFile::encodeName(entries.next()).constData(), user, group) == 0 && given;
    return given;
}

} // namespace

bool runAsOrdinaryUser(const std::function<void()> &body)
{
    if (::geteuid() != 0) {
        body();
        return !QTest::currentTestFailed();
    }
    const QString home = QDir::homePath();
    const uid_t owner = ::geteuid();
    const gid_t group = ::getegid();
    if (!giveTree(home, Nobody, Nobody)) {
        qWarning("cannot hand %s to uid %u", qPrintable(home), unsigned(Nobody));
        // Part of the tree may already have changed hands, so it is given back before leaving.
        giveTree(home, owner, group);
        return false;
    }
    // Output still buffered would be copied by the fork and printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups first: once the user is changed, they can no longer be given up.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0
            || ::setresuid(Nobody, Nobody, Nobody) != 0) {
            std::perror("cannot become uid 65534");
            ::_exit(2);
        }
        body();
        // _exit skips the stdio flush that exit would do.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(QTest::currentTestFailed() ? 1 : 0);
    }
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    const bool takenBack = giveTree(home, owner, group);
    if (!waited)
        qWarning("the child process running as uid %u could not be started or waited for", unsigned(Nobody));
    // A child ended by a signal has no exit status: WIFEXITED is false and the case counts as
    // failed.
    return waited && takenBack && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
