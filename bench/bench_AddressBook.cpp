// The address book at size: opening and loading in a fresh process (against SQLite's own scan of
// every row and column of the same file in a fresh process, with TZ unset and set), searching, and saving one changed person.
#include "BenchData.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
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

const char *const FirstNames[] = {"John", "Jane", "Marie", "Pierre", "Hélène", "Ahmed", "Yuki", "Olga", "Carlos", "Aoife", "Jonas", "Fatima"};
const char *const LastNames[] = {"Smith", "Martin", "Dupont", "Nguyen", "García", "Müller", "Rossi", "Kowalski", "O'Brien", "Tanaka", "Silva", "Moreau"};
const char *const Cities[] = {"Paris", "Lyon", "London", "Berlin", "Madrid", "Dublin", "Tokyo", "Lisbon"};

QCKMultiValue texts(std::initializer_list<std::pair<QString, QString>> entries)
{
    QCKMultiValue multi;
    for (const auto &[label, value] : entries)
        multi.addValue(value, label);
    return multi;
}

// A person with names, three phones, two e-mail addresses and one or two addresses.
QCKPersonPtr generatedPerson(int i)
{
    const QCKPersonPtr person = QCKPerson::create();
    const QString first = QString::fromUtf8(FirstNames[i % 12]);
    const QString last = QString::fromUtf8(LastNames[(i / 12) % 12]) + (i % 7 ? QString() : QStringLiteral("-%1").arg(i % 1000));
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    if (i % 5 == 0) {
        person->setValueForProperty(QStringLiteral("Company %1").arg(i % 997), kABOrganizationProperty);
        person->setValueForProperty(i % 10 == 0 ? 1 : 0, kABPersonFlags);
    }
    const QString number = QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
    person->setValueForProperty(QVariant::fromValue(texts({{kABPhoneWorkLabel, QStringLiteral("+33 1 ") + number},
                                                           {kABPhoneMobileLabel, QStringLiteral("+33 6 ") + number},
                                                           {kABPhoneHomeLabel, QStringLiteral("+33 4 ") + number}})),
                                kABPhoneProperty);
    const QString mail = first.toLower() + u'.' + QString::number(i);
    person->setValueForProperty(QVariant::fromValue(texts({{kABWorkLabel, mail + QStringLiteral("@example.com")},
                                                           {kABHomeLabel, mail + QStringLiteral("@example.org")}})),
                                kABEmailProperty);
    QCKMultiValue addresses;
    for (int a = 0; a < 1 + i % 2; ++a)
        addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("%1 rue de la Paix").arg(i % 200 + a)},
                                       {kABAddressCityKey, QString::fromLatin1(Cities[(i / 3 + a) % 8])},
                                       {kABAddressZIPKey, QStringLiteral("%1").arg(75000 + i % 1000)},
                                       {kABAddressCountryKey, QStringLiteral("France")}},
                           a ? kABHomeLabel : kABWorkLabel);
    person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
    return person;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A database of `count` generated persons, made once per size by a child process, so that the
// peak memory of this one is what reading the book takes.
QString databaseWith(int count)
{
    static QMap<int, QString> made;
    if (made.contains(count))
        return made.value(count);
    const QString path = folder().filePath(QStringLiteral("book-%1.sqlite").arg(count));
    const pid_t child = fork();
    if (child == 0) {
        // Closed before leaving, so that its journal is folded into the file.
        auto book = std::make_unique<QCKAddressBook>(path);
        for (int i = 0; i < count; ++i)
            book->addRecord(generatedPerson(i));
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

// Two words as the contacts mode searches them: case-insensitive expressions that must both be
// found in the person's flat text (built on first use, kept afterwards).
void searchTwoWordsInFlatText(benchmark::State &state)
{
    QCKAddressBook book(databaseWith(int(state.range(0))));
    const QList<QCKPersonPtr> people = book.people();
    for (const QCKPersonPtr &person : people)
        benchmark::DoNotOptimize(person->flatStringRepresentation().size());
    const QRegularExpression first(QStringLiteral("mari"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression second(QStringLiteral("paris"), QRegularExpression::CaseInsensitiveOption);
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QCKPersonPtr &person : people) {
            const QString flat = person->flatStringRepresentation();
            if (flat.contains(first) && flat.contains(second))
                ++found;
        }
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
        bench->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(11)->UseManualTime();
    });
    BenchData::registerWithZones("sqliteScan", sqliteScan, [](benchmark::internal::Benchmark *bench) {
        bench->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
    });
    return true;
}();
BENCHMARK(searchTwoWordsWithElements)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(searchTwoWordsInFlatText)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(saveOneChangedPerson)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

CW_BENCHMARK_MAIN()
