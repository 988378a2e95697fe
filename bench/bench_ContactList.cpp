// The contacts mode over 100,000 persons, offscreen: the mode's start (people, first sort, first
// paint) must stay under 400 ms; showing a node of 100,000 (reset, one screen painted) under
// 50 ms; a one-letter search over 100,000, and the next letter, under 50 ms each; sorting by a
// text column under 200 ms and inverting under 50 ms; select all with its handler under 100 ms.
// Painting a screen of 40 rows with every column shown, categories and ratings set, under 16 ms
// once the icons are drawn; scrolling through all 100,000 rows page by page draws each icon once
// (the counter "iconsDrawn" stays at the number of image and colour pairs met, and
// "iconsInSecondHalf" is 0).
#include "QtBenchmarkMain.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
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
#include <QHeaderView>
#include <QScrollBar>
#include <QImage>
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

// Ten categories over 70 % of the persons, and ratings on the first screens' persons (each
// rating is written to its file at once, so not on all of them).
void setCategoriesAndRatings()
{
    QABLabelController *categories = QABLabelController::sharedInstance();
    categories->waitForImageBuild();
    QStringList keys;
    for (int i = 0; i < 10; ++i)
        keys.append(categories->addCategory(QStringLiteral("Category %1").arg(i), QColor::fromHsv(i * 36, 200, 220), 15));
    QHash<QString, QStringList> byKey;
    const QList<QCKPersonPtr> people = QCKAddressBook::sharedAddressBook()->people();
    for (int i = 0; i < people.size(); ++i) {
        if (i % 10 < 7)
            byKey[keys.at(i % keys.size())].append(people.at(i)->uniqueId());
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        categories->addLinkForKeys(it.key(), it.value());
    QABContactTemplateController *ratings = QABContactTemplateController::sharedInstance();
    for (int i = 0; i < 200; ++i)
        ratings->setRatingForContactId(i % 6, people.at(i)->uniqueId());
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

// Every column, rows of 16 points, the table high enough for 40 rows.
QABContactTableView *tableWithEveryColumn()
{
    QABContactTableView *table = contacts()->contactTableView();
    if (contacts()->allSortedContacts().isEmpty()) // run alone, without the start's benchmark
        contacts()->applicationIsStarting();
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
    fillTheAddressBook();
    setCategoriesAndRatings();
    showTheMode();
    return cwRunBenchmarks(argc, argv);
}
