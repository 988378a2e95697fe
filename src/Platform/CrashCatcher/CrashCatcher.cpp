// cardwell-crashcatcher: started with no arguments by Cardwell's crash handler. It records the
// crash in "Crashes.log" of the program's logs folder, $XDG_STATE_HOME/Cardwell (by default
// ~/.local/state/Cardwell), one line each, kept private to the user, and says where on standard
// error, which is the crashed program's.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// As the program's own paths: a variable that is unset, empty or relative stands for the default.
std::string stateHome(const std::string &home)
{
    if (const char *state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return state;
    return home + "/.local/state";
}

bool makeFolders(const std::string &path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

int fail(const std::string &what)
{
    std::fprintf(stderr, "cardwell-crashcatcher: cannot record the crash: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main()
{
    const std::string home = homeFolder();
    const char *state = std::getenv("XDG_STATE_HOME");
    if (home.empty() && !(state && state[0] == '/')) {
        errno = ENOENT;
        return fail("no home folder");
    }
    const std::string folder = stateHome(home) + "/Cardwell";
    if (!makeFolders(folder))
        return fail(folder);
    const std::string log = folder + "/Crashes.log";

    const std::time_t now = std::time(nullptr);
    char stamp[64];
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S %z", &local);
    const std::string line = std::string(stamp) + " Cardwell crashed\n";

    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(log);
    const bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    if (!written)
        return fail(log);
    std::fprintf(stderr, "cardwell-crashcatcher: Cardwell crashed at %s; recorded in %s\n", stamp, log.c_str());
    return 0;
}
