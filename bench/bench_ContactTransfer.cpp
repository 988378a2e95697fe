// The contacts mode's transfers over 100,000 contacts, offscreen: starting a drag of 10,000
// contacts must stay under 100 ms; making their 10,000 vCard files when a drop target asks for
// them under 2 s; copying 10,000 selected contacts under 1 s.
#include "BenchData.h"
#include "QtBenchmarkMain.h"

#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

// DraggedCount must divide StoredCount: draggedRows() takes the integer quotient, 100000 / 10000 =
// 10, as its step between rows.
constexpr int StoredCount = 100000;
constexpr int DraggedCount = 10000;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

// Every value is derived from `i` alone, so each run builds the same book.
QCKPersonPtr newPerson(int i)
{
    QCKPersonPtr person = QCKPerson::create();
    // First names cycle through 97 values while every tenth person is called "Nom0", so full names
    // repeat as well: persons 0 and 970 are both "Prénom0 Nom0".
    person->setValueForProperty(QStringLiteral("Prénom%1").arg(i % 97), kABFirstNameProperty);
    // Every tenth name repeats, so the files take numbered names too.
    person->setValueForProperty(QStringLiteral("Nom%1").arg(i % 10 == 0 ? 0 : i), kABLastNameProperty);
    person->setValueForProperty(QStringLiteral("Société %1").arg(i % 1000), kABOrganizationProperty);
    QCKMultiValue emails;
    emails.addValue(QStringLiteral("p%1@example.org").arg(i), kABWorkLabel);
    person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    QCKMultiValue phones;
    // Adding `i` to 10000000 keeps the number at eight digits for every person, from 10000000 to
    // 10099999.
    phones.addValue(QStringLiteral("+33 1 %1").arg(10000000 + i), kABWorkLabel);
    person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
    QCKMultiValue addresses;
    addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("%1 rue de la Gare").arg(i % 200)},
                                   {kABAddressCityKey, QStringLiteral("Lyon")},
                                   {kABAddressZIPKey, QStringLiteral("69002")}},
                       kABHomeLabel);
    person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
    person->setValueForProperty(QStringLiteral("Met at the fair, %1").arg(i), kABNoteProperty);
    return person;
}

// Rows spread over the table, in row order.
QList<int> draggedRows()
{
    QList<int> rows;
    // With a step of 10 the rows are 0, 10, 20 up to 99990: inside the table, ascending, and with
    // no two adjacent.
    for (int i = 0; i < DraggedCount; ++i)
        rows.append(i * (StoredCount / DraggedCount));
    return rows;
}

// `selected`: the rows are the selection already, as when a drag starts from it; otherwise the
// drag makes them the selection.
void BM_StartDrag(benchmark::State &state, bool selected)
{
    const QList<int> rows = draggedRows();
    QABContactTableView *table = contacts()->contactTableView();
    table->clearSelection();
    // One drag outside the clock makes the rows the selection. The caller owns the returned data,
    // which is not needed here and is deleted at once.
    if (selected)
        delete contacts()->tableViewWriteRowsToPasteboard(table, rows, QPoint(2, 2));
    for (auto _ : state) {
        // Freed at the end of each pass while the clock runs, so the figure includes destroying
        // the drag's data.
        std::unique_ptr<QMimeData> data(contacts()->tableViewWriteRowsToPasteboard(table, rows, QPoint(2, 2)));
        benchmark::DoNotOptimize(data.get());
        // The drag has just selected the rows. Without clearing them, the second pass would time a
        // drag of an existing selection, which is the other variant.
        if (!selected) {
            state.PauseTiming();
            table->clearSelection();
            state.ResumeTiming();
        }
    }
    state.counters["dragged"] = double(contacts()->draggedContacts().size());
}

// The files are made when the drag's data is asked for its URLs, not when the drag starts. The
// drag is therefore prepared with the clock stopped, and only urls() is timed.
void BM_MakeDragFiles(benchmark::State &state)
{
    // Set before the first drag and not put back, so it still holds for whatever runs later in
    // this process.
    UserDefaults::standardUserDefaults()->setIntegerForKey(1, QStringLiteral("DesktopSingleFile"));
    const QList<int> rows = draggedRows();
    qsizetype files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Removes the files of the pass before, so that each pass writes into an emptied place and
        // meets no names left over from an earlier one.
        QDir(QABAddressBookController::dragFolder()).removeRecursively();
        std::unique_ptr<QMimeData> data(
            contacts()->tableViewWriteRowsToPasteboard(contacts()->contactTableView(), rows, QPoint(2, 2)));
        state.ResumeTiming();
        files = data->urls().size();
    }
    state.counters["files"] = double(files);
}

void BM_Copy(benchmark::State &state)
{
    const QList<int> rows = draggedRows();
    // Not a drag to be measured: it makes the 10,000 rows the selection that copy() works on. The
    // data is held until the function returns.
    std::unique_ptr<QMimeData> select(
        contacts()->tableViewWriteRowsToPasteboard(contacts()->contactTableView(), rows, QPoint(2, 2)));
    for (auto _ : state)
        contacts()->copy(nullptr);
    state.counters["copied"] = double(contacts()->selectedObjects().size());
    // Read back from the clipboard after the loop, so the size in MiB is that of the last copy and
    // fetching it costs no measured time.
    state.counters["MiB"] = double(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/vcard")).size()) /
                            (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application, hence destroyed after it: the folder outlasts `app`.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("ExportNotes"));
    // The book is filled in memory before applicationIsStarting(), so the mode starts over all
    // 100,000 persons and the row numbers of draggedRows() exist.
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (int i = 0; i < StoredCount; ++i)
        book->addRecord(newPerson(i));
    contacts()->applicationIsStarting();
    contacts()->displayView()->resize(900, 700);
    contacts()->displayView()->show();

    // Three passes are fixed here, instead of letting the library repeat each benchmark until its
    // time is long enough.
    const auto configure = [](benchmark::internal::Benchmark *bench) {
        bench->Unit(benchmark::kMillisecond)->Iterations(3);
    };
    // The lambda binds the extra argument, since a benchmark function takes only the state.
    // Registration has to come before cwRunBenchmarks().
    BenchData::registerWithZones("BM_StartDragOfSelection", [](benchmark::State &state) { BM_StartDrag(state, true); },
                                 configure);
    BenchData::registerWithZones("BM_StartDragSelecting", [](benchmark::State &state) { BM_StartDrag(state, false); },
                                 configure);
    BenchData::registerWithZones("BM_MakeDragFiles", BM_MakeDragFiles, configure);
    BenchData::registerWithZones("BM_Copy", BM_Copy, configure);
    return cwRunBenchmarks(argc, argv);
}
