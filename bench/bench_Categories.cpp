// The categories service at scale: 100,000 persons sorted by category (20 categories, 60 %
// linked), one link added while 50,000 are stored (the links file rewritten each time), a
// category used by 10,000 removed, and the check-box look-up of the task lists, which must find a
// built image and draw nothing.
#include "QtBenchmarkMain.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Modules/Categories/QABLabelController.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int PersonCount = 100000;
constexpr int CategoryCount = 20;
constexpr int StoredLinks = 50000;

// The service lives in a throw-away home folder.
QABLabelController *service()
{
    static QTemporaryDir home;
    static QABLabelController *made = [] {
        qputenv("HOME", QFile::encodeName(home.path()));
        QABLabelController *controller = QABLabelController::sharedInstance();
        controller->waitForImageBuild();
        return controller;
    }();
    return made;
}

QStringList categories()
{
    static const QStringList keys = [] {
        QStringList made;
        for (int i = 0; i < CategoryCount; ++i)
            made.append(service()->addCategory(QStringLiteral("Category %1").arg(CategoryCount - i), QColor::fromHsv(i * 17, 200, 200), 15));
        service()->savePreferences();
        return made;
    }();
    return keys;
}

void BM_SortPersonsByCategory(benchmark::State &state)
{
    const QStringList keys = categories();
    std::vector<QCKPersonPtr> people;
    QHash<QString, QStringList> byKey;
    for (int i = 0; i < PersonCount; ++i) {
        people.push_back(QCKPerson::create());
        if (i % 10 < 6)
            byKey[keys[i % CategoryCount]].append(people.back()->uniqueId());
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        service()->addLinkForKeys(it.key(), it.value());
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QCKPersonPtr> sorted = people;
        state.ResumeTiming();
        std::sort(sorted.begin(), sorted.end(),
                  [](const QCKPersonPtr &a, const QCKPersonPtr &b) { return QCKPersonCompareCategory(*a, *b, nullptr) < 0; });
        benchmark::DoNotOptimize(sorted.data());
    }
    QStringList ids;
    for (const QCKPersonPtr &person : people)
        ids.append(person->uniqueId());
    service()->removeLinks(ids);
}
BENCHMARK(BM_SortPersonsByCategory)->Unit(benchmark::kMillisecond);

void BM_AddLinkWithManyStored(benchmark::State &state)
{
    const QStringList keys = categories();
    QStringList ids;
    for (int i = 0; i < StoredLinks; ++i)
        ids.append(QStringLiteral("%1:ABPerson").arg(i, 8, 10, QLatin1Char('0')));
    service()->addLinkForKeys(keys.first(), ids);
    int i = 0;
    for (auto _ : state) {
        ++i;
        service()->addLinkForKey(keys[i % CategoryCount], ids[i % StoredLinks]);
    }
}
BENCHMARK(BM_AddLinkWithManyStored)->Unit(benchmark::kMillisecond);

// A category linked to 10,000 contacts and tasks removed, and the categories written: one pass
// over the links and one write, under 1 s.
void BM_RemoveCategoryUsedByTenThousand(benchmark::State &state)
{
    categories();
    QStringList ids;
    for (int i = 0; i < 10000; ++i)
        ids.append(QStringLiteral("%1:ABPerson").arg(i, 8, 10, QLatin1Char('0')));
    for (auto _ : state) {
        state.PauseTiming();
        const QString key = service()->addCategory(QStringLiteral("Used by many"), QColor(Qt::red), 15);
        service()->addLinkForKeys(key, ids);
        state.ResumeTiming();
        service()->removeCategory(key);
        service()->savePreferences();
    }
}
BENCHMARK(BM_RemoveCategoryUsedByTenThousand)->Unit(benchmark::kMillisecond);

void BM_CheckBoxLookUp(benchmark::State &state)
{
    const QString key = categories().first();
    for (auto _ : state)
        benchmark::DoNotOptimize(service()->switchImageForKey(key, true).constBits());
}
BENCHMARK(BM_CheckBoxLookUp);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return cwRunBenchmarks(argc, argv);
}
