/*
 * Defines rename, unlink, write and their relatives with C linkage, so that calls bound to these
 * names pass through here on their way to the C library. Each wrapper makes the real call and,
 * once arm has been called, counts a success below the chosen folder as one step. When the count
 * reaches the chosen number, the process kills itself, leaving the files as they stood right after
 * that change.
 */
#include "WriteSteps.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Stored last in arm, so a thread that sees it true also sees the folder and kill number. Arming
// again changes those while this is still true, so it must not overlap a wrapped call on another
// thread.
std::atomic<bool> armed = false;
std::atomic<int> steps = 0;
// 0 never matches, since the first step is 1: the steps are then just counted.
int killAfter = 0;
std::string folder; // with its trailing "/"; set before `armed`

// RTLD_NEXT finds the definition after this one in the search order; calling the function by name
// would recurse into the wrapper.
template <class Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// A plain text prefix test: "/tmp/a/" matches "/tmp/a/x", but neither "/tmp/ab/x" nor "/tmp/a"
// itself.
bool below(const char *path)
{
    return path && std::strncmp(path, folder.c_str(), folder.size()) == 0;
}

bool pathBelow(int dirfd, const char *path)
{
    if (!path)
        return false;
    // An absolute path ignores dirfd, and AT_FDCWD is no open descriptor, so it has no entry under
    // /proc/self/fd.
    if (path[0] == '/' || dirfd == AT_FDCWD) {
        if (path[0] == '/')
            return below(path);
        char cwd[4096];
        return ::getcwd(cwd, sizeof cwd) && below((std::string(cwd) + '/' + path).c_str());
    }
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    // readlink does not terminate its result; the buffer kept one byte free for this.
    target[length] = '\0';
    return below((std::string(target) + '/' + path).c_str());
}

// Pipes and sockets resolve to names like "pipe:[123]", which do not start with "/" and so never
// match.
bool fileBelow(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    return below(target);
}

// After the change itself: the disk holds it when the process goes.
void step(bool counted)
{
    if (!counted)
        return;
    // The atomic increment gives each thread its own number, so one thread at most hits killAfter.
    // SIGKILL cannot be caught: no destructor runs and no buffer is flushed.
    if (++steps == killAfter)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

namespace WriteSteps {

// The folder must be absolute with symbolic links resolved, because descriptors are compared by
// the path the kernel reports.
void arm(const QString &where, int kill)
{
    folder = QFile::encodeName(where).toStdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    killAfter = kill;
    steps = 0;
    armed = true;
}

int count()
{
    return steps;
}

} // namespace WriteSteps

extern "C" {

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const int result = real(from, to);
    // The destination decides: a move out of the folder is not counted.
    step(armed && result == 0 && below(to));
    return result;
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    const int result = real(fromDir, from, toDir, to);
    // A failed call stops at the result test, so the lookups in pathBelow cannot overwrite its
    // errno.
    step(armed && result == 0 && pathBelow(toDir, to));
    return result;
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    const int result = real(fromDir, from, toDir, to, flags);
    step(armed && result == 0 && pathBelow(toDir, to));
    return result;
}

int unlink(const char *path)
{
    static const auto real = next<int (*)(const char *)>("unlink");
    const bool counted = armed && below(path);
    const int result = real(path);
    step(counted && result == 0);
    return result;
}

int unlinkat(int dir, const char *path, int flags)
{
    static const auto real = next<int (*)(int, const char *, int)>("unlinkat");
    // Looked up before the real call, which leaves that call's errno intact. Flags are not
    // examined, so removing a directory counts too.
    const bool counted = armed && pathBelow(dir, path);
    const int result = real(dir, path, flags);
    step(counted && result == 0);
    return result;
}

ssize_t write(int fd, const void *data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    const ssize_t result = real(fd, data, size);
    // A partial write is a step of its own: ten bytes written in two calls make two steps.
    step(armed && result > 0 && fileBelow(fd));
    return result;
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    const ssize_t result = real(fd, data, size, offset);
    step(armed && result > 0 && fileBelow(fd));
    return result;
}

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    const ssize_t result = real(fd, data, size, offset);
    step(armed && result > 0 && fileBelow(fd));
    return result;
}

ssize_t writev(int fd, const struct iovec *vectors, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    const ssize_t result = real(fd, vectors, count);
    // One call is one step, however many vectors it carries.
    step(armed && result > 0 && fileBelow(fd));
    return result;
}

} // extern "C"
