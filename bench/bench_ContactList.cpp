// The contacts mode over 100,000 persons, offscreen: the mode's start (people, first sort, first
// paint) must stay under 400 ms; showing a node of 100,000 (reset, one screen painted) under
// 50 ms; a one-letter search over 100,000, and the next letter, under 50 ms each; sorting by a
// text column under 200 ms and inverting under 50 ms; select all with its handler under 100 ms.
#include "QtBenchmarkMain.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int PersonCount = 100000;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

void fillTheAddressBook()
{
    static const char *const firsts[] = {"Anne", "Bruno", "Chloé", "David", "Émile", "Fanny", "Gaston", "Hélène",
                                         "Igor", "Julie", "Karim", "Léa", "Marc", "Nadia", "Olivier", "Paula"};
    static const char *const lasts[] = {"Martin", "Bernard", "Dubois", "Thomas", "Robert", "Richard", "Petit",
                                        "Durand", "Leroy", "Moreau", "Simon", "Laurent", "Lefèvre", "Michel"};
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (int i = 0; i < PersonCount; ++i) {
        QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(QString::fromUtf8(firsts[i % 16]), kABFirstNameProperty);
        person->setValueForProperty(QString::fromUtf8(lasts[(i / 16) % 14]) + QString::number(i / 224),
                                    kABLastNameProperty);
        person->setValueForProperty(QStringLiteral("Company %1").arg(i % 997), kABOrganizationProperty);
        book->addRecord(person);
    }
}

void showTheMode()
{
    QWidget *view = contacts()->displayView();
    view->resize(1000, 700);
    view->show();
}

void BM_ModeStart(benchmark::State &state)
{
    for (auto _ : state) {
        contacts()->applicationIsStarting();
        contacts()->displayView()->grab();
    }
}
BENCHMARK(BM_ModeStart)->Unit(benchmark::kMillisecond);

void BM_ShowNodeOf100000(benchmark::State &state)
{
    const QFKNodePtr all = contacts()->groupController()->ABNode();
    for (auto _ : state) {
        contacts()->updateDisplayViewWithItem(all);
        contacts()->contactTableView()->viewport()->grab();
    }
}
BENCHMARK(BM_ShowNodeOf100000)->Unit(benchmark::kMillisecond);

void BM_SearchOneLetter(benchmark::State &state)
{
    const QFKNodePtr all = contacts()->groupController()->ABNode();
    for (auto _ : state) {
        state.PauseTiming();
        contacts()->searchWithTextInNode(QString(), all);
        state.ResumeTiming();
        contacts()->searchWithTextInNode(QStringLiteral("m"), all);
    }
    state.counters["found"] = double(contacts()->displayedContacts().size());
}
BENCHMARK(BM_SearchOneLetter)->Unit(benchmark::kMillisecond);

void BM_SearchNextLetter(benchmark::State &state)
{
    const QFKNodePtr all = contacts()->groupController()->ABNode();
    for (auto _ : state) {
        state.PauseTiming();
        contacts()->searchWithTextInNode(QString(), all);
        contacts()->searchWithTextInNode(QStringLiteral("m"), all);
        state.ResumeTiming();
        contacts()->searchWithTextInNode(QStringLiteral("ma"), all);
    }
    state.counters["found"] = double(contacts()->displayedContacts().size());
    contacts()->searchWithTextInNode(QString(), all);
}
BENCHMARK(BM_SearchNextLetter)->Unit(benchmark::kMillisecond);

void BM_SortByTextColumn(benchmark::State &state)
{
    bool byLast = true;
    for (auto _ : state) {
        contacts()->tableViewDidClickTableColumn(byLast ? kABLastNameProperty : kABOrganizationProperty);
        byLast = !byLast;
    }
}
BENCHMARK(BM_SortByTextColumn)->Unit(benchmark::kMillisecond);

void BM_InvertSort(benchmark::State &state)
{
    for (auto _ : state)
        contacts()->tableViewDidClickTableColumn(contacts()->sortingProperty());
}
BENCHMARK(BM_InvertSort)->Unit(benchmark::kMillisecond);

void BM_SelectAllWithTheHandler(benchmark::State &state)
{
    QABContactTableView *table = contacts()->contactTableView();
    for (auto _ : state) {
        state.PauseTiming();
        table->clearSelection();
        state.ResumeTiming();
        table->selectAll();
        contacts()->delayedTableViewSelectionDidChange();
    }
}
BENCHMARK(BM_SelectAllWithTheHandler)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    fillTheAddressBook();
    showTheMode();
    return cwRunBenchmarks(argc, argv);
}
