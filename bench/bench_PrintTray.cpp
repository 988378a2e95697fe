// The print trays at scale: 10,000 contacts added to a tray that holds 10,000 (goal: under
// 100 ms), a contact tray of 10,000 deposits restored from its file (goal: under 300 ms), and
// a tray of 10,000 contacts sorted by name, alone and through a header click (goal: under 50 ms).
#include "QtBenchmarkMain.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PrintTrayFile.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/QABPDController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int ElementCount = 10000;

QList<QCKPersonPtr> newPersons(int count)
{
    QList<QCKPersonPtr> persons;
    for (int i = 0; i < count; ++i)
        persons.append(QCKPerson::create());
    return persons;
}

void BM_AddContactsToFullTray(benchmark::State &state)
{
    QABPDController *tray = QABPDController::sharedInstance();
    const QList<QCKPersonPtr> held = newPersons(ElementCount);
    const QList<QCKPersonPtr> added = newPersons(ElementCount);
    for (auto _ : state) {
        state.PauseTiming();
        tray->clearPrintButtonActivated(nullptr);
        tray->addContacts(held);
        state.ResumeTiming();
        tray->addContacts(added);
    }
    benchmark::DoNotOptimize(tray->queue().count());
}
BENCHMARK(BM_AddContactsToFullTray)->Unit(benchmark::kMillisecond);

void BM_RestoreContactTray(benchmark::State &state)
{
    QABPDController *tray = QABPDController::sharedInstance();
    QVariantMap entries;
    for (const QCKPersonPtr &person : newPersons(ElementCount)) {
        QCKAddressBook::sharedAddressBook()->addRecord(person);
        entries.insert(person->uniqueId(), QVariantMap{{QStringLiteral("Date"), QStringLiteral("2026-03-04")},
                                                       {QStringLiteral("Number"), QStringLiteral("2")}});
    }
    QDir().mkpath(Paths::dataFolder());
    if (!PropertyList::writeFile(PrintTrayFile::path(), QVariantMap{{PrintTrayFile::ContactsKey, entries}}).ok()) {
        state.SkipWithError("cannot write the tray file");
        return;
    }
    UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("CleanPrintTray"));
    for (auto _ : state) {
        state.PauseTiming();
        tray->clearPrintButtonActivated(nullptr);
        state.ResumeTiming();
        tray->applicationIsStarting();
    }
    benchmark::DoNotOptimize(tray->queue().count());
}
BENCHMARK(BM_RestoreContactTray)->Unit(benchmark::kMillisecond);

void BM_SortContactTrayByName(benchmark::State &state)
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<QCKPersonPtr> persons = newPersons(ElementCount);
    for (int i = 0; i < ElementCount; ++i) {
        persons[i]->setValueForProperty(QStringLiteral("First%1").arg((i * 7919) % ElementCount), kABFirstNameProperty);
        persons[i]->setValueForProperty(QStringLiteral("Last%1").arg(i % 97), kABLastNameProperty);
    }
    for (auto _ : state) {
        state.PauseTiming();
        PrintTrayQueue<QCKPerson> queue;
        queue.add(persons, now);
        state.ResumeTiming();
        PrintTray::sortQueue(queue, QLatin1String(PrintTray::Column::Name), false);
        benchmark::DoNotOptimize(queue.count());
    }
}
BENCHMARK(BM_SortContactTrayByName)->Unit(benchmark::kMillisecond);

// The same as the user sees it: a click on the "Element" header of the shown tray, which sorts
// the queue and reloads the table keeping a selection of 100 rows.
void BM_ClickNameHeaderOfFullTray(benchmark::State &state)
{
    QABPDController *tray = QABPDController::sharedInstance();
    tray->clearPrintButtonActivated(nullptr);
    QList<QCKPersonPtr> persons = newPersons(ElementCount);
    for (int i = 0; i < ElementCount; ++i)
        persons[i]->setValueForProperty(QStringLiteral("First%1").arg((i * 7919) % ElementCount), kABFirstNameProperty);
    tray->addContacts(persons);
    QWidget *view = tray->displayView();
    view->resize(1000, 600);
    QList<int> selected;
    for (int row = 0; row < ElementCount; row += ElementCount / 100)
        selected.append(row);
    tray->printTable()->selectRows(selected);
    for (auto _ : state)
        tray->printTable()->didClickTableColumn(QLatin1String(PrintTray::Column::Name));
    benchmark::DoNotOptimize(tray->printTable()->selectedRows().size());
}
BENCHMARK(BM_ClickNameHeaderOfFullTray)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A throw-away home, and no display needed.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return cwRunBenchmarks(argc, argv);
}
