#pragma once

#include <QtGlobal>

// The system's file calls, carried through interruptions.
namespace PosixIO {

// Writes all `size` bytes of `data` to `fd`, however few each write takes; false with errno set
// when it cannot (EIO when a write takes nothing at all).
bool writeAll(int fd, const char *data, qint64 size);

} // namespace PosixIO
