#pragma once

// What the benchmarks share: the generated files of the bench-data folder (the realistic shapes
// of exports and calendars), runs with TZ set and unset, and the process's peak memory.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>

namespace BenchData {

// A count of a benchmark's data: `full` for the real runs, a hundredth of it when
// CARDWELL_BENCH_SMALL is set (the benchmarks' own check, which runs them under the sanitizers
// on one core).
inline int sized(int full)
{
    static const bool small = qEnvironmentVariableIsSet("CARDWELL_BENCH_SMALL");
    return small ? std::max(full / 100, 1) : full;
}

// The folder of the generators: $CARDWELL_BENCH_DATA, else the one named when building.
inline QString folder()
{
    const QString set = qEnvironmentVariable("CARDWELL_BENCH_DATA");
    return set.isEmpty() ? QStringLiteral(CW_BENCH_DATA) : set;
}

// The output of `script count`, made once per process; empty when the generator cannot run.
inline QByteArray generated(const QString &script, int count)
{
    static QHash<QString, QByteArray> made;
    const QString key = script + u' ' + QString::number(count);
    if (!made.contains(key)) {
        QProcess process;
        process.start(QStringLiteral("python3"), {folder() + u'/' + script, QString::number(count)});
        const bool ran = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        made.insert(key, ran ? process.readAllStandardOutput() : QByteArray());
    }
    return made.value(key);
}

// The most memory the process has held so far, in MiB.
inline double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The zone a run with TZ set uses (the one the tests use too).
inline const char *const ZoneName = "Europe/Paris";

// Registers `run` twice: with TZ unset (the C library then looks at /etc/localtime) and set.
inline void registerWithZones(const std::string &name, const std::function<void(benchmark::State &)> &run,
                              const std::function<void(benchmark::internal::Benchmark *)> &configure)
{
    for (const bool set : {false, true}) {
        auto *bench = benchmark::RegisterBenchmark((name + (set ? "/TZ=" + std::string(ZoneName) : "/TZ=unset")).c_str(),
                                                   [run, set](benchmark::State &state) {
                                                       if (set)
                                                           qputenv("TZ", ZoneName);
                                                       else
                                                           qunsetenv("TZ");
                                                       tzset();
                                                       run(state);
                                                   });
        configure(bench);
    }
}

} // namespace BenchData
