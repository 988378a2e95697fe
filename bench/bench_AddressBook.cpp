// The address book at size: opening and loading in a fresh process (against SQLite's own scan of
// every row and column of the same file in a fresh process, with TZ unset and set), searching, and saving one changed person.
#include "BenchData.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sqlite3.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A database of the first `count` bench-data cards (names, organisations, phones, e-mails,
// addresses), made once per size by a child process, so that the peak memory of this one is what
// reading the book takes.
QString databaseWith(int count)
{
    static QMap<int, QString> made;
    if (made.contains(count))
        return made.value(count);
    const QString path = folder().filePath(QStringLiteral("book-%1.sqlite").arg(count));
    const pid_t child = fork();
    if (child == 0) {
        // Closed before leaving, so that its journal is folded into the file.
        const QList<QCKPersonPtr> cards = QCKPerson::peopleFromVCardData(BenchData::generated(QStringLiteral("gen-vcards.py"), count));
        if (cards.size() != count)
            _exit(1);
        auto book = std::make_unique<QCKAddressBook>(path);
        for (const QCKPersonPtr &card : cards)
            book->addRecord(card);
        const bool saved = book->save().ok();
        book.reset();
        _exit(saved ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("cannot write the benchmark database");
    made.insert(count, path);
    return path;
}

// One run of a program built beside this one with the database as its argument, from exec to
// exit: its wall time, the most memory it held, and what it wrote (its own time from main).
struct ProcessRun
{
    bool ok = false;
    double wallMs = 0;
    double peakMiB = 0;
    double insideMs = 0;
};

ProcessRun runProgram(const QString &program, const QString &database)
{
    ProcessRun run;
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath() + u'/' + program);
    const QByteArray argument = QFile::encodeName(database);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char *const arguments[] = {const_cast<char *>(path.constData()), const_cast<char *>(argument.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, path.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    int status = 0;
    rusage usage{};
    const bool waited = wait4(child, &status, 0, &usage) == child;
    run.wallMs = double(timer.nsecsElapsed()) / 1e6;
    char told[128] = {};
    const ssize_t read = ::read(pipeEnds[0], told, sizeof told - 1);
    close(pipeEnds[0]);
    run.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0 && read > 0;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.insideMs = std::atof(told);
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The program opens its book once, at start, in a fresh process. Each iteration execs a small
// program that opens the book (bench_OpenBook: dynamic loading, the book read, no freeing) and,
// in turn with it, one in which SQLite alone reads every column of every row of the same file
// (bench_SqliteScan, the floor). The time is the first's from exec to exit; the counters give
// both medians, their ratio, each one's own time from main, and the opener's peak memory.
void openAndLoad(benchmark::State &state)
{
    const QString path = databaseWith(int(state.range(0)));
    std::vector<double> ours, floor, oursInside, floorInside;
    double peakMiB = 0;
    for (auto _ : state) {
        const ProcessRun opened = runProgram(QStringLiteral("bench_OpenBook"), path);
        const ProcessRun scanned = runProgram(QStringLiteral("bench_SqliteScan"), path);
        if (!opened.ok || !scanned.ok) {
            state.SkipWithError("a program did not run to its end");
            return;
        }
        state.SetIterationTime(opened.wallMs / 1e3);
        ours.push_back(opened.wallMs);
        floor.push_back(scanned.wallMs);
        oursInside.push_back(opened.insideMs);
        floorInside.push_back(scanned.insideMs);
        peakMiB = std::max(peakMiB, opened.peakMiB);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["medianMs"] = median(ours);
    state.counters["sqliteMedianMs"] = median(floor);
    state.counters["ratio"] = median(ours) / median(floor);
    state.counters["fromMainMs"] = median(oursInside);
    state.counters["sqliteFromMainMs"] = median(floorInside);
    state.counters["peakMiB"] = peakMiB;
}

// The same floor in this process, the file's pages already in the system's cache.
void sqliteScan(benchmark::State &state)
{
    const QString path = databaseWith(int(state.range(0)));
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            state.SkipWithError("cannot open the database");
            sqlite3_close(db);
            return;
        }
        sqlite3_stmt *rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM records", -1, &rows, nullptr);
        qint64 bytes = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(rows); ++column) {
                if (sqlite3_column_type(rows, column) == SQLITE_BLOB)
                    benchmark::DoNotOptimize(sqlite3_column_blob(rows, column));
                else
                    benchmark::DoNotOptimize(sqlite3_column_text(rows, column));
                bytes += sqlite3_column_bytes(rows, column);
            }
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(rows);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Two words, each to be found, ignoring case, in a name: the store's search elements.
void searchTwoWordsWithElements(benchmark::State &state)
{
    QCKAddressBook book(databaseWith(int(state.range(0))));
    const auto contains = [](const QString &property, const QString &word) {
        return QCKPerson::searchElementForProperty(property, QString(), QString(), word, QCKSearchComparison::ContainsSubStringCaseInsensitive);
    };
    const QCKSearchElementPtr search = QCKSearchElement::searchElementForConjunction(
        QCKSearchConjunction::And, {contains(kABFirstNameProperty, QStringLiteral("jo")), contains(kABLastNameProperty, QStringLiteral("smi"))});
    qsizetype found = 0;
    for (auto _ : state) {
        found = book.recordsMatchingSearchElement(search).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

void saveOneChangedPerson(benchmark::State &state)
{
    QCKAddressBook book(databaseWith(int(state.range(0))));
    const QList<QCKPersonPtr> people = book.people();
    int i = 0;
    for (auto _ : state) {
        const QCKPersonPtr &person = people.at((i * 7919) % people.size());
        QCKMultiValue phones = person->valueForProperty(kABPhoneProperty).value<QCKMultiValue>();
        phones.replaceValueAtIndex(0, QStringLiteral("+33 1 %1").arg(i++));
        person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
        if (!book.save())
            state.SkipWithError("save failed");
    }
}

} // namespace

static const bool zonesRegistered = [] {
    BenchData::registerWithZones("openAndLoad", openAndLoad, [](benchmark::internal::Benchmark *bench) {
        bench->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(11)->UseManualTime();
    });
    BenchData::registerWithZones("sqliteScan", sqliteScan, [](benchmark::internal::Benchmark *bench) {
        bench->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
    });
    return true;
}();
BENCHMARK(searchTwoWordsWithElements)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(saveOneChangedPerson)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

CW_BENCHMARK_MAIN()
