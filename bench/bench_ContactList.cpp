// The contacts mode over 100,000 persons read from the book's file at start, each from the
// bench-data cards (names, organisation, phones, e-mails, addresses, note, some pictures),
// offscreen. Every benchmark times what the user waits for, up to the table's repaint (a grab of
// its viewport) where one follows:
// - the mode's first start in this process (the book read from its file, people, first sort,
//   table filled) until the table is painted, and the same over a book read before (run alone);
//   showing the node of the 100,000 again (reset, one screen) under 50 ms;
// - the first keystroke on the book just read, and each keystroke of typing a two-word search,
//   through the mode's own search, under 30 ms;
// - the first sort by a text column in this process under 150 ms, a sort by a column sorted by
//   before and an inversion under 30 ms; select all with its handler under 100 ms; the next and
//   previous card from 10,000 persons selected apart under 100 ms.
// Painting a screen of 40 rows with every column shown, categories and ratings set, under 16 ms
// once the icons are drawn; scrolling through all 100,000 rows page by page draws each icon once
// (the counter "iconsDrawn" stays at the number of image and colour pairs met, and
// "iconsInSecondHalf" is 0).
#include "BenchData.h"
#include "QtBenchmarkMain.h"
#include "UserStores.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Modules/Categories/QABLabelController.h"
#include "Modules/ContactTemplate/QABContactTemplateController.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Views/QABCategoryIconCache.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <limits>
#include <string>

namespace {

constexpr int PersonCount = 100000;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

// Ten categories over 70 % of the persons, and ratings on the first screens' persons (each
// rating is written to its file at once, so not on all of them). By their ids: the mode's book
// is not read before the mode starts.
void setCategoriesAndRatings(const QStringList &people)
{
    QABLabelController *categories = QABLabelController::sharedInstance();
    categories->waitForImageBuild();
    QStringList keys;
    for (int i = 0; i < 10; ++i)
        keys.append(categories->addCategory(QStringLiteral("Category %1").arg(i), QColor::fromHsv(i * 36, 200, 220), 15));
    QHash<QString, QStringList> byKey;
    for (int i = 0; i < people.size(); ++i) {
        if (i % 10 < 7)
            byKey[keys.at(i % keys.size())].append(people.at(i));
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        categories->addLinkForKeys(it.key(), it.value());
    QABContactTemplateController *ratings = QABContactTemplateController::sharedInstance();
    for (int i = 0; i < 200; ++i)
        ratings->setRatingForContactId(i % 6, people.at(i));
}

// Once: the benchmarks after it keep the size they give it.
void showTheMode()
{
    QWidget *view = contacts()->displayView();
    if (view->isVisible())
        return;
    view->resize(1000, 700);
    view->show();
}

void paintTable()
{
    benchmark::DoNotOptimize(contacts()->contactTableView()->viewport()->grab());
}

bool modeStarted = false;

// The mode's first start in this process, until the table is painted: the mode made, which
// reads the book from its file, its view shown, its start.
void BM_ModeStart(benchmark::State &state)
{
    modeStarted = true;
    for (auto _ : state) {
        showTheMode();
        contacts()->applicationIsStarting();
        paintTable();
    }
    state.counters["shown"] = double(contacts()->displayedContacts().size());
}
BENCHMARK(BM_ModeStart)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same first start over a book read before (outside the clock): the mode's own work until
// its first paint. The mode starts once per process: run it alone
// (--benchmark_filter=ModeStartOverReadBook).
void BM_ModeStartOverReadBook(benchmark::State &state)
{
    if (modeStarted) {
        state.SkipWithError("the mode started before: run it alone");
        return;
    }
    modeStarted = true;
    for (auto _ : state) {
        state.PauseTiming();
        const qsizetype read = QCKAddressBook::sharedAddressBook()->people().size();
        state.ResumeTiming();
        showTheMode();
        contacts()->applicationIsStarting();
        paintTable();
        state.counters["read"] = double(read);
    }
    state.counters["shown"] = double(contacts()->displayedContacts().size());
}
BENCHMARK(BM_ModeStartOverReadBook)->Unit(benchmark::kMillisecond)->Iterations(1);

// The mode started before, when not yet: what the benchmarks below change.
void startedMode()
{
    modeStarted = true;
    showTheMode();
    if (contacts()->allSortedContacts().isEmpty())
        contacts()->applicationIsStarting();
    // As the shell does once the mode is shown: its search texts begin then.
    contacts()->startTabViews();
    // A search here is walked in one slice, to its end: what the figures time is the whole walk.
    contacts()->setSearchSlice(std::numeric_limits<qint64>::max());
}

// The first keystroke of a search on the book just read, until the table is painted: once the
// user reached the search field, the persons' search texts made in the background meanwhile
// ("pauseMs" is the wait for them, longer than a user's pause only on a loaded core) ...
void BM_FirstKeystroke(benchmark::State &state)
{
    startedMode();
    const QFKNodePtr all = contacts()->groupController()->ABNode();
    QElapsedTimer pause;
    pause.start();
    contacts()->searchTexts().waitForPreparation();
    state.counters["pauseMs"] = double(pause.elapsed());
    for (auto _ : state) {
        contacts()->searchWithTextInNode(QStringLiteral("m"), all);
        paintTable();
    }
    state.counters["found"] = double(contacts()->displayedContacts().size());
    state.counters["textsMiB"] = double(contacts()->searchTexts().byteSize()) / (1024.0 * 1024.0);
    contacts()->searchWithTextInNode(QString(), all);
}
BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMillisecond)->Iterations(1);

// ... and typed at once after the mode's first paint, the texts made then (alone after
// BM_ModeStart: --benchmark_filter='ModeStart|TypedAtOnce').
void BM_FirstKeystrokeTypedAtOnce(benchmark::State &state)
{
    startedMode();
    if (contacts()->searchTexts().textCount() == PersonCount) {
        state.SkipWithError("the texts were made before: run it alone after BM_ModeStart");
        return;
    }
    const QFKNodePtr all = contacts()->groupController()->ABNode();
    for (auto _ : state) {
        contacts()->searchWithTextInNode(QStringLiteral("m"), all);
        paintTable();
    }
    state.counters["found"] = double(contacts()->displayedContacts().size());
    contacts()->searchWithTextInNode(QString(), all);
}
BENCHMARK(BM_FirstKeystrokeTypedAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShowNodeOf100000(benchmark::State &state)
{
    startedMode();
    const QFKNodePtr all = contacts()->groupController()->ABNode();
    for (auto _ : state) {
        contacts()->updateDisplayViewWithItem(all);
        paintTable();
    }
}
BENCHMARK(BM_ShowNodeOf100000)->Unit(benchmark::kMillisecond);

// Typing a two-word search letter by letter: the benchmark of length n times the n-th
// keystroke, the search of the text typed before it already done, until the table is painted.
const QString TypedSearch = QStringLiteral("marc paris");

void searchKeystroke(benchmark::State &state, int length)
{
    startedMode();
    const QFKNodePtr all = contacts()->groupController()->ABNode();
    for (auto _ : state) {
        state.PauseTiming();
        contacts()->searchWithTextInNode(QString(), all);
        if (length > 1)
            contacts()->searchWithTextInNode(TypedSearch.left(length - 1), all);
        paintTable();
        state.ResumeTiming();
        contacts()->searchWithTextInNode(TypedSearch.left(length), all);
        paintTable();
    }
    state.counters["found"] = double(contacts()->displayedContacts().size());
    contacts()->searchWithTextInNode(QString(), all);
}

void registerSearchKeystrokes()
{
    for (int length = 1; length <= TypedSearch.size(); ++length) {
        const std::string name = "BM_SearchKeystroke/" + std::to_string(length) + "/\"" + TypedSearch.left(length).toStdString() + "\"";
        benchmark::RegisterBenchmark(name.c_str(), [length](benchmark::State &state) { searchKeystroke(state, length); })
            ->Unit(benchmark::kMillisecond);
    }
}

// A click on the header of a text column the list was never sorted by in this process, until
// the table is painted; each such column once (the first sort by each).
void firstSortBy(benchmark::State &state, const QString &property)
{
    startedMode();
    if (contacts()->sortingProperty() == property)
        contacts()->tableViewDidClickTableColumn(kABFirstNameProperty);
    for (auto _ : state) {
        contacts()->tableViewDidClickTableColumn(property);
        paintTable();
    }
    state.counters["sorted"] = double(contacts()->displayedContacts().size());
}

void registerFirstSorts()
{
    for (const QString &property : {kABOrganizationProperty, kABJobTitleProperty, kABEmailProperty, kABPhoneProperty}) {
        const std::string name = "BM_FirstSortByTextColumn/" + property.toStdString();
        benchmark::RegisterBenchmark(name.c_str(), [property](benchmark::State &state) { firstSortBy(state, property); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

// Sorting by a text column sorted by before, in turn with another, until the table is painted.
void BM_SortByTextColumn(benchmark::State &state)
{
    startedMode();
    contacts()->tableViewDidClickTableColumn(kABLastNameProperty);
    contacts()->tableViewDidClickTableColumn(kABFirstNameProperty);
    bool byLast = true;
    for (auto _ : state) {
        contacts()->tableViewDidClickTableColumn(byLast ? kABLastNameProperty : kABFirstNameProperty);
        paintTable();
        byLast = !byLast;
    }
    state.counters["sorted"] = double(contacts()->displayedContacts().size());
}
BENCHMARK(BM_SortByTextColumn)->Unit(benchmark::kMillisecond);

void BM_InvertSort(benchmark::State &state)
{
    startedMode();
    for (auto _ : state) {
        contacts()->tableViewDidClickTableColumn(contacts()->sortingProperty());
        paintTable();
    }
}
BENCHMARK(BM_InvertSort)->Unit(benchmark::kMillisecond);

void BM_SelectAllWithTheHandler(benchmark::State &state)
{
    startedMode();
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

// The next or previous card (the card view's keys) with 10,000 persons selected apart, every
// tenth row from the sixth on: the row after, or before, the first selected becomes the
// selection. The 10,000 are selected again outside the clock.
void stepCardFromTenThousandSelected(benchmark::State &state, bool next)
{
    startedMode();
    contacts()->updateDisplayViewWithItem(contacts()->groupController()->ABNode());
    const QList<QCKPersonPtr> &shown = contacts()->displayedContacts();
    QList<QCKPersonPtr> chosen;
    for (qsizetype row = 5; row < shown.size() && chosen.size() < 10000; row += 10)
        chosen.append(shown.at(row));
    for (auto _ : state) {
        state.PauseTiming();
        contacts()->selectContacts(chosen);
        state.ResumeTiming();
        if (next)
            contacts()->selectNextCard();
        else
            contacts()->selectPreviousCard();
        paintTable();
    }
    if (contacts()->contactTableView()->selectedRowNumbers() != QList<int>{next ? 6 : 4})
        state.SkipWithError("the card after or before the first selected is not the one selected");
    state.counters["selectedBefore"] = double(chosen.size());
}

void BM_NextCardFromTenThousandSelected(benchmark::State &state)
{
    stepCardFromTenThousandSelected(state, true);
}
BENCHMARK(BM_NextCardFromTenThousandSelected)->Unit(benchmark::kMillisecond);

void BM_PreviousCardFromTenThousandSelected(benchmark::State &state)
{
    stepCardFromTenThousandSelected(state, false);
}
BENCHMARK(BM_PreviousCardFromTenThousandSelected)->Unit(benchmark::kMillisecond);

// Every column, rows of 16 points, the table high enough for 40 rows.
QABContactTableView *tableWithEveryColumn()
{
    startedMode(); // the table is made with the mode's view
    QABContactTableView *table = contacts()->contactTableView();
    contacts()->updateDisplayViewWithItem(contacts()->groupController()->ABNode());
    for (const QString &identifier : {QStringLiteral("CONTACT_STATUS"), kABJobTitleProperty, QStringLiteral("Rating"),
                                      QStringLiteral("Category")})
        table->showTableColumn(identifier);
    contacts()->setRowSizeForContactTableView(QStringLiteral("0"));
    QWidget *view = contacts()->displayView();
    view->resize(1400, 1400);
    QCoreApplication::processEvents();
    QTKSplitView *split = contacts()->horizSplitView();
    split->adjustTwoSubviewsWithFirstAndSecond(split->sizeOfSubviewAt(0) + 40 * 16 - table->viewport()->height(), -1);
    QCoreApplication::processEvents();
    table->scrollToTop();
    return table;
}

void BM_PaintScreenEveryColumn(benchmark::State &state)
{
    QABContactTableView *table = tableWithEveryColumn();
    QImage screen(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    table->viewport()->render(&screen); // draws the icons once
    for (auto _ : state)
        table->viewport()->render(&screen);
    state.counters["rows"] = double(table->viewport()->height() / table->rowHeight(0));
    state.counters["columns"] = double(table->shownColumnIdentifiers().size());
}
BENCHMARK(BM_PaintScreenEveryColumn)->Unit(benchmark::kMillisecond);

void BM_ScrollEveryPage(benchmark::State &state)
{
    QABContactTableView *table = tableWithEveryColumn();
    QImage screen(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QABCategoryIconCache::shared().clear();
    const int pageRows = table->viewport()->height() / table->rowHeight(0);
    int firstHalf = 0;
    for (auto _ : state) {
        for (int row = 0; row < PersonCount; row += pageRows) {
            table->verticalScrollBar()->setValue(row);
            table->viewport()->render(&screen);
            if (row < PersonCount / 2)
                firstHalf = QABCategoryIconCache::shared().drawnCount();
        }
    }
    state.counters["iconsDrawn"] = double(QABCategoryIconCache::shared().drawnCount());
    state.counters["iconsInSecondHalf"] = double(QABCategoryIconCache::shared().drawnCount() - firstHalf);
}
BENCHMARK(BM_ScrollEveryPage)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    setCategoriesAndRatings(UserStores::writeBook(PersonCount));
    registerSearchKeystrokes();
    registerFirstSorts();
    return cwRunBenchmarks(argc, argv);
}
