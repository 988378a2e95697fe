// Opens the address book at argv[1] as the program does at start, in a process of its own, and
// writes "<milliseconds from main to the book read> <persons>" on its standard output. Run by
// bench_AddressBook, which times the whole process from exec to exit.
#include "Kits/QuillContactKit/QCKAddressBook.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QElapsedTimer timer;
    timer.start();
    const auto *book = new QCKAddressBook(QString::fromLocal8Bit(argv[1]));
    const qsizetype persons = book->people().size();
    std::printf("%.3f %lld\n", double(timer.nsecsElapsed()) / 1e6, static_cast<long long>(persons));
    std::fflush(stdout);
    // The program keeps its book until it quits: nothing is freed here either.
    _exit(book->openProblem().isEmpty() ? 0 : 1);
}
