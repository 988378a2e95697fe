#include "Platform/PosixIO.h"

#include "TestMain.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The descriptor whose writes take nothing, the first `stalledWrites` times they are asked.
std::atomic<int> stalledFd{-1};
std::atomic<int> stalledWrites{0};

void interrupted(int) {}

} // namespace

// Every write of this process, the library's included, passes here: one descriptor can be made
// to take nothing, the others reach the system.
extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    if (fd == stalledFd.load() && stalledWrites.fetch_sub(1) > 0)
        return 0;
    return ::syscall(SYS_write, fd, data, size);
}

class TestPosixIO : public QObject
{
    Q_OBJECT

private slots:
    // A pipe holds one page and its reader takes a hundred bytes at a time, interrupting the
    // writer after each piece: the write loop goes on from wherever each write stopped, and the
    // reader gets every byte in order.
    void pipeReadInSmallPieces()
    {
        QByteArray data(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < data.size(); ++i)
            data[i] = char((i * 7 + i / 251) & 0xff);
        int fds[2];
        QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
        QVERIFY(::fcntl(fds[1], F_SETPIPE_SZ, 4096) >= 0);
        struct sigaction action {};
        action.sa_handler = &interrupted; // no SA_RESTART: a write blocked on the pipe returns early
        struct sigaction before {};
        QCOMPARE(::sigaction(SIGUSR1, &action, &before), 0);

        bool written = false;
        int error = 0;
        std::thread writer([&] {
            written = PosixIO::writeAll(fds[1], data.constData(), data.size());
            error = errno;
            ::close(fds[1]);
        });
        QByteArray received;
        char piece[100];
        for (;;) {
            const ssize_t n = ::read(fds[0], piece, sizeof piece);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            received.append(piece, n);
            ::pthread_kill(writer.native_handle(), SIGUSR1);
        }
        writer.join();
        ::close(fds[0]);
        ::sigaction(SIGUSR1, &before, nullptr);
        QVERIFY2(written, std::strerror(error));
        QCOMPARE(received.size(), data.size());
        QVERIFY(received == data);
    }

    // A file that keeps taking nothing: the write fails with a reason instead of asking for ever.
    void writeThatTakesNothingFails()
    {
        QTemporaryDir dir;
        const int fd = ::open(QFile::encodeName(dir.filePath(QStringLiteral("f"))).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // Taking nothing a thousand times, then everything: a loop that never gives up would
        // end up answering that it wrote.
        stalledWrites = 1000;
        stalledFd = fd;
        errno = 0;
        const bool written = PosixIO::writeAll(fd, "abc", 3);
        const int error = errno;
        stalledFd = -1;
        ::close(fd);
        QVERIFY(!written);
        QCOMPARE(error, EIO);
    }
};

CW_TEST_MAIN(TestPosixIO)
#include "tst_PosixIO.moc"
