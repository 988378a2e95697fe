// The communications mode over an answer of 50,000 calls spread over two years, and a person
// column of 5,000 persons: the mode "All", a month's filter, a search and its narrowing, the
// person column, and the table model answering a row.
#include "QtBenchmarkMain.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Plugins/ComCenter/ComCenterRules.h"
#include "Plugins/ComCenter/ComRecordCache.h"
#include "Plugins/ComCenter/ComResultTableModel.h"
#include "Plugins/ComCenter/QABComCenterResult.h"
#include "QuillComKit/Classes/QCMKCall.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int RecordCount = 50000;
constexpr int PersonCount = 5000;
const QDateTime First(QDate(2025, 1, 1), QTime(8, 0));

const QStringList Words{"review", "lunch", "quote", "supplier", "invoice", "delivery", "meeting", "contract",
                        "budget", "support", "holiday", "project", "order", "visit", "training", "zebra"};

const QList<QCMKRecordPtr> &records()
{
    static const QList<QCMKRecordPtr> all = [] {
        QList<QCMKRecordPtr> made;
        QRandomGenerator random(7);
        const qint64 span = 2LL * 365 * 86400;
        for (int i = 0; i < RecordCount; ++i) {
            auto call = std::make_shared<QCMKCall>();
            (void)call->setValueForProperty(Words[random.bounded(Words.size())] + QLatin1Char(' ')
                                                + Words[random.bounded(Words.size())],
                                            kQCMKSubjectProperty);
            (void)call->setValueForProperty(First.addSecs(span * i / RecordCount), kQCMKDateProperty);
            (void)call->setValueForProperty(qint64(random.bounded(3600)), kQCMKCallDurationProperty);
            made.append(call);
        }
        return made;
    }();
    return all;
}

const QList<QCKPersonPtr> &persons()
{
    static const QList<QCKPersonPtr> all = [] {
        QList<QCKPersonPtr> made;
        QRandomGenerator random(11);
        for (int i = 0; i < PersonCount; ++i) {
            QCKPersonPtr p = QCKPerson::create();
            p->setValueForProperty(Words[random.bounded(Words.size())] + QString::number(i), kABLastNameProperty);
            p->setValueForProperty(Words[random.bounded(Words.size())], kABFirstNameProperty);
            made.append(p);
        }
        return made;
    }();
    return all;
}

QABComCenterResult &list()
{
    static QABComCenterResult *made = [] {
        auto *result = new QABComCenterResult;
        result->resultView();
        return result;
    }();
    return *made;
}

// Shows the whole answer: the table's model and the count line with the durations.
void BM_ApplyAll(benchmark::State &state)
{
    QABComCenterResult &result = list();
    const QABComCenterResult::Answer answer{{QStringLiteral("QCMKRecord"), records()}};
    for (auto _ : state)
        result.setResults(answer);
    state.counters["shown"] = double(result.shownRecords().size());
}
BENCHMARK(BM_ApplyAll)->Unit(benchmark::kMillisecond);

// A month's records out of the answer: two binary searches and the shared range.
void BM_MonthFilter(benchmark::State &state)
{
    const auto [low, high] = ComCenterRules::periodBounds({QDate(2026, 3, 1), QDate(2026, 3, 31)}, {});
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<QCMKRecordPtr> month = ComCenterRules::filterRecordsFromDateToDate(records(), low, high);
        shown = month.size();
        benchmark::DoNotOptimize(month.constData());
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_MonthFilter)->Unit(benchmark::kMicrosecond);

// One letter over the whole answer, then a second letter over the first one's matches, through
// the list's cache of searchable texts (filled by the first run, as the first keystroke does).
void BM_SearchOneLetter(benchmark::State &state)
{
    ComRecordCache cache;
    (void)cache.search(records(), QStringLiteral("z"));
    qsizetype found = 0;
    for (auto _ : state)
        found = cache.search(records(), QStringLiteral("q")).size();
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_SearchOneLetter)->Unit(benchmark::kMillisecond);

void BM_SearchSecondLetter(benchmark::State &state)
{
    ComRecordCache cache;
    const QList<QCMKRecordPtr> first = cache.search(records(), QStringLiteral("q"));
    qsizetype found = 0;
    for (auto _ : state)
        found = cache.search(first, QStringLiteral("qu")).size();
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_SearchSecondLetter)->Unit(benchmark::kMillisecond);

// The first search of an answer: every searchable text is read and kept.
void BM_SearchFirstOfAnswer(benchmark::State &state)
{
    for (auto _ : state) {
        ComRecordCache cache;
        benchmark::DoNotOptimize(cache.search(records(), QStringLiteral("q")).size());
    }
}
BENCHMARK(BM_SearchFirstOfAnswer)->Unit(benchmark::kMillisecond);

// The search as the list runs it, with the table and the count line.
void BM_ListSearchKeystroke(benchmark::State &state)
{
    QABComCenterResult &result = list();
    result.setResults({{QStringLiteral("QCMKRecord"), records()}});
    result.searchText(QStringLiteral("z"));
    for (auto _ : state) {
        result.searchText(QString());
        result.searchText(QStringLiteral("q"));
        result.searchText(QStringLiteral("qu"));
    }
}
BENCHMARK(BM_ListSearchKeystroke)->Unit(benchmark::kMillisecond);

// Column 1 built for 5,000 persons after a new category (sorted whole), then with ten persons
// more (inserted in place).
void BM_ColumnOneSorted(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<QCKPersonPtr> column =
            ComCenterRules::mergeMatchingPersons({nullptr}, persons());
        benchmark::DoNotOptimize(column.constData());
    }
}
BENCHMARK(BM_ColumnOneSorted)->Unit(benchmark::kMillisecond);

void BM_ColumnOneFewCame(benchmark::State &state)
{
    const QList<QCKPersonPtr> fewer = persons().mid(0, PersonCount - 10);
    const QList<QCKPersonPtr> shown = ComCenterRules::mergeMatchingPersons({nullptr}, fewer);
    for (auto _ : state) {
        const QList<QCKPersonPtr> column = ComCenterRules::mergeMatchingPersons(shown, persons());
        benchmark::DoNotOptimize(column.constData());
    }
}
BENCHMARK(BM_ColumnOneFewCame)->Unit(benchmark::kMillisecond);

// A row of the table: the model reads the shared array in place.
void BM_ModelRow(benchmark::State &state)
{
    ComResultTableModel model;
    model.setShown(records());
    int row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.index(row, ComResultTableModel::SummaryColumn).data());
        row = (row + 7919) % RecordCount;
    }
    state.counters["shares"] = model.shown().constData() == records().constData() ? 1 : 0;
}
BENCHMARK(BM_ModelRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return cwRunBenchmarks(argc, argv);
}
