// Replaces the file named first with as many bytes as the second argument says, under a
// file-size limit of the third, then prints the answer ("written" or the error) and exits 0
// only when the write answered success.
#include "Platform/AtomicFile.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    // Past the limit write() must fail with EFBIG, not end the process with the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::strtoull(argv[3], nullptr, 10);
    const rlimit fileSize{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        return 3;
    const Status written = AtomicFile::write(QString::fromLocal8Bit(argv[1]), QByteArray(std::atoi(argv[2]), 'x'));
    std::puts(written ? "written" : written.error().toLocal8Bit().constData());
    return written ? 0 : 1;
}
