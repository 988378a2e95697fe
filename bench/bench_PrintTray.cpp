// The print trays at scale: 10,000 contacts added to a tray that holds 10,000 (goal: under
// 100 ms), a contact tray of 10,000 deposits restored from its file (goal: under 300 ms), a tray
// of 10,000 contacts sorted by name, alone and through a header click with 100 of them selected
// (goal: under 50 ms), the same click with all of them selected (the tray's preview of the
// selection rebuilt after it) and on the tray's table alone (goal: under 50 ms), the List preview
// of 200 selected contacts (goal: under 500 ms) and a Cards job of 500 tasks written as a PDF
// (goal: under 20 ms a card).
#include "BenchData.h"
#include "QtBenchmarkMain.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PDPageSetup.h"
#include "Plugins/PrintTray/PDPrintJob.h"
#include "Kits/QuillToolKit/QTKPDFView.h"
#include "Plugins/PrintTray/PrintTrayFile.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"
#include "Plugins/PrintTray/QABPDController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "QuillVCalKit/Classes/QVKTodoPrintPages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPdfPageRenderer>
#include <QPdfView>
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
// the queue and reloads the table keeping the selection: 100 rows, or all 10,000.
void clickNameHeaderOfFullTray(benchmark::State &state, int selectedCount)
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
    for (int row = 0; row < ElementCount; row += ElementCount / selectedCount)
        selected.append(row);
    tray->printTable()->selectRows(selected);
    for (auto _ : state)
        tray->printTable()->didClickTableColumn(QLatin1String(PrintTray::Column::Name));
    state.counters["selected"] = double(tray->printTable()->selectedRows().size());
}

void BM_ClickNameHeaderOfFullTray(benchmark::State &state)
{
    clickNameHeaderOfFullTray(state, 100);
}
BENCHMARK(BM_ClickNameHeaderOfFullTray)->Unit(benchmark::kMillisecond);

void BM_ClickNameHeaderOfFullTrayAllSelected(benchmark::State &state)
{
    clickNameHeaderOfFullTray(state, ElementCount);
}
BENCHMARK(BM_ClickNameHeaderOfFullTrayAllSelected)->Unit(benchmark::kMillisecond);

// The same click on a tray's table alone, over a queue of 10,000 contacts all selected: the sort
// and the reload that finds every selected element's new row, without the tray's preview of the
// selection rebuilt after it.
void BM_ClickNameHeaderOfTableAllSelected(benchmark::State &state)
{
    QList<QCKPersonPtr> persons = newPersons(ElementCount);
    for (int i = 0; i < ElementCount; ++i)
        persons[i]->setValueForProperty(QStringLiteral("First%1").arg((i * 7919) % ElementCount), kABFirstNameProperty);
    PrintTrayQueue<QCKPerson> queue;
    queue.add(persons, QDateTime::currentDateTime());
    PrintTrayElementModel<QCKPerson> model(queue);
    PrintTrayTable table(&model, {}, [&queue](const QString &identifier, bool descending) {
        PrintTray::sortQueue(queue, identifier, descending);
    });
    QList<int> all;
    for (int row = 0; row < ElementCount; ++row)
        all.append(row);
    table.selectRows(all);
    for (auto _ : state)
        table.didClickTableColumn(QLatin1String(PrintTray::Column::Name));
    state.counters["selected"] = double(table.selectedRows().size());
}
BENCHMARK(BM_ClickNameHeaderOfTableAllSelected)->Unit(benchmark::kMillisecond);

// The preview as a selection change rebuilds it: 200 selected contacts of the bench-data cards
// (each with phones, e-mail addresses, a company and a note), printed with those attributes,
// written as the tray's PDF, loaded into the shown page view and painted there. The page view
// asks its renderer for the page as it paints and draws it on the paint after the renderer
// gives it.
bool pageShown(QWidget *viewport)
{
    const QImage image = viewport->grab().toImage();
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (qGray(image.pixel(x, y)) < 100)
                return true;
        }
    }
    return false;
}

void BM_ListPreviewOf200SelectedContacts(benchmark::State &state)
{
    constexpr int Selected = 200;
    QABPDController *tray = QABPDController::sharedInstance();
    tray->clearPrintButtonActivated(nullptr);
    UserDefaults::standardUserDefaults()->setObjectForKey(QStringList{QStringLiteral("Phone"), QStringLiteral("Email"),
                                                                      QStringLiteral("Company"), QStringLiteral("Note")},
                                                          QStringLiteral("PDDefaultContactProperties"));
    const QList<QCKPersonPtr> persons =
        QCKPerson::peopleFromVCardData(BenchData::generated(QStringLiteral("gen-vcards.py"), Selected));
    if (persons.size() != Selected) {
        state.SkipWithError("cannot read the benchmark cards");
        return;
    }
    tray->addContacts(persons);
    QWidget *view = tray->displayView();
    view->resize(1000, 600);
    view->show();
    QPdfView *pages = tray->printView()->pdfView->pdfView();
    auto *renderer = pages->findChild<QPdfPageRenderer *>();
    if (!renderer) {
        state.SkipWithError("the page view has no renderer");
        return;
    }
    bool rendered = false;
    QObject::connect(renderer, &QPdfPageRenderer::pageRendered, renderer, [&rendered] { rendered = true; });
    QList<int> all;
    for (int row = 0; row < Selected; ++row)
        all.append(row);
    tray->printTable()->selectRows(all);
    for (auto _ : state) {
        rendered = false;
        tray->updatePreview();
        benchmark::DoNotOptimize(pages->viewport()->grab()); // asks for the page
        while (!rendered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(pages->viewport()->grab()); // draws it
        state.PauseTiming();
        if (!pageShown(pages->viewport()))
            state.SkipWithError("the page is not painted");
        state.ResumeTiming();
    }
    state.counters["pages"] = double(tray->printView()->pdfView->pageCount());
    benchmark::DoNotOptimize(QFileInfo(tray->pathString()).size());
}
BENCHMARK(BM_ListPreviewOf200SelectedContacts)->Unit(benchmark::kMillisecond);

// A Cards job of 500 tasks: each task's page made and read, then every card drawn on its own
// sheet of a PDF file.
void BM_CardsJobOf500TasksToPdf(benchmark::State &state)
{
    constexpr int Cards = 500;
    QVKTodoPageCache::createHtmlCache();
    QList<QVKCalendarTodoPtr> tasks;
    for (int i = 0; i < Cards; ++i) {
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(QStringLiteral("Task %1").arg(i), kQVKSummaryProperty);
        task->setObjectForKey(QStringLiteral("Bring the signed forms and the samples."), kQVKDescriptionProperty);
        task->setObjectForKey(QDateTime::currentDateTime().addDays(i % 30), kQVKDueProperty);
        tasks.append(task);
    }
    const QSet<QString> properties{kQVKSummaryProperty, kQVKDescriptionProperty, kQVKDueProperty};
    PDPrintInfo printInfo;
    printInfo.setup();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("cards.pdf"));
    for (auto _ : state) {
        PDPrintJob job(PDPrintJob::Style::Cards, printInfo);
        for (const QVKCalendarTodoPtr &task : std::as_const(tasks)) {
            if (!job.addPage(QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(*task, properties, 1)).ok()) {
                state.SkipWithError("a page cannot be read");
                return;
            }
        }
        if (!job.writePdf(pdf).ok()) {
            state.SkipWithError("the PDF cannot be written");
            return;
        }
    }
    // CPU time a card.
    state.counters["per_card"] =
        benchmark::Counter(Cards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CardsJobOf500TasksToPdf)->Unit(benchmark::kMillisecond);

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
