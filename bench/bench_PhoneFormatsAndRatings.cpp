// Phone formats and ratings at size: 100,000 numbers written with 20 user formats, and 100,000
// persons sorted by rating.
#include "QtBenchmarkMain.h"
#include "Contracts/Categories.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Modules/ContactTemplate/QABContactTemplateController.h"
#include "Modules/PhoneTemplate/PhoneFormatRecord.h"
#include "Modules/PhoneTemplate/QABPhoneFormatModel.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int Count = 100000;

void BM_FormatNumbers(benchmark::State &state)
{
    // 19 formats that fit only some numbers, then one for every ten-digit number.
    QVariantList records;
    // The leading digit repeats after ten formats, so formats 10 to 18 carry the same patterns as
    // 0 to 8.
    for (int i = 0; i < 19; ++i)
        records.append(PhoneFormatRecord::recordForPattern(QStringLiteral("0%1 ## ## ## ##").arg(i % 10), i));
    records.append(PhoneFormatRecord::recordForPattern(QStringLiteral("(###) ###-####"), 19));
    UserDefaults::standardUserDefaults()->setObjectForKey(records, PhoneFormatRecord::UserFormatsKey);
    // Created only after the formats are stored in the defaults, so they are there for it to read.
    QABPhoneFormatModel model;
    QStringList numbers;
    // Ten digits with the last two groups zero-padded: 0 gives 100-000-0000 and 12345 gives
    // 745-345-2345. The first group stays within 100 to 999.
    for (int i = 0; i < Count; ++i)
        numbers.append(QStringLiteral("%1-%2-%3").arg(100 + i % 900).arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i % 10000, 4, 10, QLatin1Char('0')));
    for (auto _ : state) {
        // Adding up the lengths uses every result, which keeps the formatting calls from being
        // optimised away.
        qsizetype length = 0;
        for (const QString &number : std::as_const(numbers))
            length += model.autoFormatPhoneNumber(number).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_FormatNumbers)->Unit(benchmark::kMillisecond);

void BM_SortByRating(benchmark::State &state)
{
    QList<QCKPersonPtr> persons;
    QVariantMap ratings;
    // A fixed seed gives the same ratings on every run, so timings can be compared.
    QRandomGenerator random(42);
    for (int i = 0; i < Count; ++i) {
        persons.append(QCKPerson::create());
        // Only persons at odd positions get a rating, a string from "0" to "5", so the comparison
        // also meets persons without one.
        if (i % 2)
            ratings.insert(persons.last()->uniqueId(), QString::number(random.bounded(6)));
    }
    // Read once as the program does at start, not rated one by one.
    if (!PropertyList::writeFile(Paths::dataFile(QStringLiteral("contactRating.plist")), ratings)) {
        state.SkipWithError("the ratings cannot be written");
        return;
    }
    const ContactTemplates::PersonComparison compare = QABContactTemplateController::sharedInstance()->ratingComparison();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration sorts the same unsorted order again. The list is implicitly shared, so
        // its elements are really copied at the first begin() below, inside the measured time.
        QList<QCKPersonPtr> sorted = persons;
        state.ResumeTiming();
        // The three-way result becomes the strict "less than" std::sort needs: equal ratings give
        // false both ways, and their order among themselves is not kept.
        std::sort(sorted.begin(), sorted.end(), [compare](const QCKPersonPtr &a, const QCKPersonPtr &b) { return compare(*a, *b) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_SortByRating)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The settings and the data folder of this run only.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    return cwRunBenchmarks(argc, argv);
}
