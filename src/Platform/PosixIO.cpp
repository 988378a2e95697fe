#include "Platform/PosixIO.h"

#include <cerrno>
#include <unistd.h>

namespace PosixIO {

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        // A file that takes nothing would be asked again for ever.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace PosixIO
