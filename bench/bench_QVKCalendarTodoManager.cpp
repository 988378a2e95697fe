// The task store's files with 10,000 tasks (two contacts and a reminder each): the calendar file
// and the archive written and read, against libical alone parsing the same calendar text and
// walking its components and properties. The same for the generated calendar of the bench-data
// folder (as other programs write tasks), against libical's own parse and walk and its own
// serialisation of the same components. Each runs with TZ unset and set. Last, the start's check
// of the tasks' search-metadata files: after a clean stop (a count) and after a stop that left
// the folder unchecked (every file compared with its task).
#include "QtBenchmarkMain.h"
#include "BenchData.h"
#include "Platform/Log.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libical/ical.h>

namespace {

constexpr int TaskCount = 10000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString icsPath()
{
    return folder().filePath(QStringLiteral("CardwellTodo.ics"));
}

// The generated calendar, written once into the benchmark's folder.
QString generatedPath()
{
    static const QString path = [] {
        const QString path = folder().filePath(QStringLiteral("generated.ics"));
        QFile file(path);
        const QByteArray text = BenchData::generated(QStringLiteral("gen-tasks.py"), TaskCount);
        if (text.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
        return path;
    }();
    return path;
}

QString archivePath()
{
    return folder().filePath(QStringLiteral("CardwellTodo.data"));
}

// Reminders fire in the past, so reading arms no timer and the figures are the files' own.
QVKCalendarTodoManager::Ptr sampleStore()
{
    auto made = std::make_unique<QVKCalendarTodoManager>();
    made->setArchivePath(archivePath());
    const QDateTime base(QDate(2019, 1, 1), QTime(9, 0), Qt::LocalTime);
    for (int i = 0; i < TaskCount; ++i) {
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(QStringLiteral("Call supplier %1 about the order").arg(i), kQVKSummaryProperty);
        todo->setObjectForKey(QStringLiteral("Ask for the new price list, and the delivery date.\nNumber %1.").arg(i),
                              kQVKDescriptionProperty);
        todo->setObjectForKey(QStringLiteral("Office %1").arg(i % 40), kQVKLocationProperty);
        todo->setObjectForKey(QString::number(1 + 2 * (i % 5)), kQVKPriorityProperty);
        todo->setObjectForKey(QString::number(i % 101), kQVKPercentCompleteProperty);
        todo->setObjectForKey(base.addSecs(qint64(i) * 3700), kQVKDTStartProperty);
        todo->setObjectForKey(base.addSecs(qint64(i) * 3700 + 86400), kQVKDueProperty);
        todo->setObjectForKey(base, kQVKDTStampProperty);
        todo->setObjectForKey(QStringList{QStringLiteral("%1:ABPerson").arg(i % 500),
                                          QStringLiteral("%1:ABPerson").arg((i * 7) % 500)},
                              kQVKContactIdProperty);
        todo->updateSequenceValue();
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(base.addSecs(qint64(i) * 3700 - 900));
        reminder->setPathToFileString(QStringLiteral("Basso"));
        todo->addReminder(reminder);
        made->addTodo(todo);
    }
    return made;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeCalendar(benchmark::State &state)
{
    const QVKCalendarTodoManager::Ptr store = sampleStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->saveToIcsFile(icsPath()).ok());
}

void readCalendarAt(benchmark::State &state, const QString &path)
{
    if (path.isEmpty()) {
        state.SkipWithError("the generator did not run");
        return;
    }
    for (auto _ : state) {
        auto store = QVKCalendarTodoManager::initWithContentsOfFile(path);
        if (!store || store.value()->todoArray().size() != TaskCount) {
            state.SkipWithError("the calendar did not read back");
            break;
        }
        // The store is freed here, inside the clock, as the peer frees libical's tree.
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// The floor: the same file read and parsed by libical, every component and property visited,
// and the parsed calendar freed (as any reader of libical's tree must, and ours does as it goes).
void libicalParseAndWalkAt(benchmark::State &state, const QString &path)
{
    if (path.isEmpty()) {
        state.SkipWithError("the generator did not run");
        return;
    }
    for (auto _ : state) {
        const QByteArray text = readAll(path);
        icalcomponent *calendar = icalparser_parse_string(text.constData());
        int properties = 0;
        for (icalcomponent *todo = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); todo;
             todo = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            for (icalproperty *property = icalcomponent_get_first_property(todo, ICAL_ANY_PROPERTY); property;
                 property = icalcomponent_get_next_property(todo, ICAL_ANY_PROPERTY))
                properties += icalvalue_isa(icalproperty_get_value(property)) != ICAL_NO_VALUE;
        }
        benchmark::DoNotOptimize(properties);
        icalcomponent_free(calendar);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// The generated calendar read into a store and written back whole.
void writeGeneratedCalendar(benchmark::State &state)
{
    auto store = QVKCalendarTodoManager::initWithContentsOfFile(generatedPath());
    if (!store) {
        state.SkipWithError("the generated calendar did not read");
        return;
    }
    const QString path = folder().filePath(QStringLiteral("written.ics"));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.value()->saveToIcsFile(path).ok());
}

// The floor of writing: libical serialising the components it parsed from the same file, and
// the text written to a file.
void libicalSerialise(benchmark::State &state)
{
    const QByteArray text = readAll(generatedPath());
    icalcomponent *calendar = icalparser_parse_string(text.constData());
    QFile file(folder().filePath(QStringLiteral("libical.ics")));
    for (auto _ : state) {
        char *written = icalcomponent_as_ical_string_r(calendar);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(written);
            file.close();
        }
        icalmemory_free_buffer(written);
    }
    icalcomponent_free(calendar);
}

void writeArchive(benchmark::State &state)
{
    const QVKCalendarTodoManager::Ptr store = sampleStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->saveToArchive().ok());
}

void readArchive(benchmark::State &state)
{
    for (auto _ : state) {
        auto store = QVKCalendarTodoManager::initWithArchiveFile(archivePath());
        if (!store || store.value()->todoArray().size() != TaskCount) {
            state.SkipWithError("the archive did not read back");
            break;
        }
        // The store is freed here, inside the clock, as in readCalendar.
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(archivePath()).size());
}

// Runs the store's check of its metadata files until what it found is written, the event loop
// idling meanwhile as the program's does; answers the time the main thread spent in the call.
double checkMetadataFiles(QVKCalendarTodoManager &store)
{
    QEventLoop loop;
    bool checked = false;
    const auto quitWhenWritten = [&] {
        if (checked && QVKTaskFileBatch::sharedInstance()->pendingCount() == 0)
            loop.quit();
    };
    const QMetaObject::Connection written =
        QObject::connect(QVKTaskFileBatch::sharedInstance(), &QVKTaskFileBatch::finished, &loop, quitWhenWritten);
    QElapsedTimer call;
    call.start();
    store.createLackingMetadataFiles([&] {
        checked = true;
        quitWhenWritten();
    });
    const double callMs = double(call.nsecsElapsed()) / 1e6;
    if (!checked || QVKTaskFileBatch::sharedInstance()->pendingCount() > 0)
        loop.exec();
    QObject::disconnect(written);
    return callMs;
}

// The store of a start, its 10,000 metadata files written as a run writes them.
QVKCalendarTodoManager &metadataStore()
{
    static const QVKCalendarTodoManager::Ptr store = [] {
        QVKCalendarTodoManager::Ptr made = sampleStore();
        made->setMustCreateMetadata(true);
        checkMetadataFiles(*made);
        return made;
    }();
    return *store;
}

// A clean stop: the count of the files against the count recorded.
void startCheckAfterACleanStop(benchmark::State &state)
{
    QVKCalendarTodoManager &store = metadataStore();
    for (auto _ : state) {
        if (store.checkMetadataFiles() != 0)
            state.SkipWithError("files were missing");
    }
}

// A stop with the files' writes pending: every file read and compared with its task, off the
// window's thread. The time is the whole check's; "windowMs" the part the main thread spends in
// the call, which holds the window.
void startCheckAfterAStopMidway(benchmark::State &state)
{
    QVKCalendarTodoManager &store = metadataStore();
    double longestWindowMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!store.setMetadataUnchecked()) {
            state.SkipWithError("the mark cannot be made");
            break;
        }
        state.ResumeTiming();
        if (store.checkMetadataFiles() == 0) {
            state.SkipWithError("the mark was passed over");
            break;
        }
        longestWindowMs = std::max(longestWindowMs, checkMetadataFiles(store));
    }
    state.counters["windowMs"] = longestWindowMs;
    if (QVKTaskMetadataFiles::markFound())
        state.SkipWithError("the mark stayed");
}

} // namespace

static void registerAll()
{
    const auto configure = [](benchmark::internal::Benchmark *bench) { bench->Unit(benchmark::kMillisecond)->MinTime(2); };
    BenchData::registerWithZones("writeCalendar", writeCalendar, configure);
    BenchData::registerWithZones("readCalendar", [](benchmark::State &state) { readCalendarAt(state, icsPath()); }, configure);
    BenchData::registerWithZones("libicalParseAndWalk", [](benchmark::State &state) { libicalParseAndWalkAt(state, icsPath()); },
                                 configure);
    BenchData::registerWithZones("readGeneratedCalendar", [](benchmark::State &state) { readCalendarAt(state, generatedPath()); },
                                 configure);
    BenchData::registerWithZones("libicalParseAndWalkGenerated",
                                 [](benchmark::State &state) { libicalParseAndWalkAt(state, generatedPath()); }, configure);
    BenchData::registerWithZones("writeGeneratedCalendar", writeGeneratedCalendar, configure);
    BenchData::registerWithZones("libicalSerialiseGenerated", libicalSerialise, configure);
    BenchData::registerWithZones("writeArchive", writeArchive, configure);
    BenchData::registerWithZones("readArchive", readArchive, configure);
    benchmark::RegisterBenchmark("startCheckAfterACleanStop", startCheckAfterACleanStop)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startCheckAfterAStopMidway", startCheckAfterAStopMidway)->Unit(benchmark::kMillisecond)->Iterations(5);
}

int main(int argc, char **argv)
{
    // The store keeps search files under $HOME: keep them in the benchmark's own folder.
    qputenv("HOME", folder().path().toUtf8());
    QCoreApplication app(argc, argv);
    Log::setSink([](const QString &) {});
    {
        // The files the readers read, written by a store that is gone before they run.
        const QVKCalendarTodoManager::Ptr store = sampleStore();
        if (!store->saveToIcsFile(icsPath()) || !store->saveToArchive())
            return 1;
    }
    registerAll();
    return cwRunBenchmarks(argc, argv);
}
