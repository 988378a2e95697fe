// Reading and writing a data-folder sized property list (a few thousand entries).
#include "Platform/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// Each entry mixes a string, an integer, a date and a nested array, so a run covers several value
// types and two levels of nesting.
QVariantMap sampleDictionary(int entries)
{
    QVariantMap map;
    for (int i = 0; i < entries; ++i) {
        // Keys are padded to eight digits, as in 00000042:ABPerson, so the map's sorted order is
        // also the numeric order.
        map.insert(QStringLiteral("%1:ABPerson").arg(i, 8, 10, QLatin1Char('0')),
                   QVariantMap{{QStringLiteral("Name"), QStringLiteral("Category %1").arg(i)},
                               {QStringLiteral("Count"), i},
                               {QStringLiteral("Date"), QDateTime::fromSecsSinceEpoch(1144240200 + i, QTimeZone::utc())},
                               {QStringLiteral("Uids"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}}});
    }
    return map;
}

void writeXml(benchmark::State &state)
{
    const QVariantMap map = sampleDictionary(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::toData(map));
}

void readXml(benchmark::State &state)
{
    // The encoding is done once before the loop, so only the parsing is timed.
    const QByteArray xml = PropertyList::toData(sampleDictionary(int(state.range(0)))).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::fromData(xml));
    state.SetBytesProcessed(state.iterations() * xml.size());
}

void readBinary(benchmark::State &state)
{
    const QByteArray bin = PropertyList::toData(sampleDictionary(int(state.range(0))), PropertyList::Format::Binary).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertyList::fromData(bin));
    // Throughput is counted on the binary size, so compare times rather than bytes per second with
    // the XML run.
    state.SetBytesProcessed(state.iterations() * bin.size());
}

} // namespace

// The argument is the number of entries, which each function reads through state.range(0).
BENCHMARK(writeXml)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(readXml)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(readBinary)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
