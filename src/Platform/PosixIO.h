#pragma once

#include <QtGlobal>

// The system's file calls, carried through interruptions.
namespace PosixIO {

// Writes all `size` bytes of `data` to `fd`; false with errno set when it cannot.
bool writeAll(int fd, const char *data, qint64 size);

} // namespace PosixIO
