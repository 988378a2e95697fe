// The communication record store with 50,000 records of each of the five listed kinds (or as many
// as CW_BENCH_RECORDS_PER_KIND says), linked to 5,000 persons and 20 categories: the first load of
// every kind, a query by kind, category and person, a query by kind and category for everybody,
// and one record stored (its kind written).
#include "QtBenchmarkMain.h"
#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillComKit/QCMKRecordArchive.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Platform/ClassRegistry.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// Times queries against one shared sample, which fixture() builds in a temporary folder on its
// first call and writes as one archive for each kind. The three query benchmarks and the storing
// one share the manager held by loadedStore(), already loaded when their clocks start, while the
// first-load benchmark makes a new manager for each pass. Storing changes that shared manager, so
// it is registered last and, in registration order, the queries before it see the sample alone.
const int RecordsPerKind = qEnvironmentVariableIsSet("CW_BENCH_RECORDS_PER_KIND")
                               ? qEnvironmentVariableIntValue("CW_BENCH_RECORDS_PER_KIND")
                               : 50000;
constexpr int PersonCount = 5000;
constexpr int CategoryCount = 20;
// Each name serves as the class name given to the factory, as the prefix of the record UIDs and as
// the key to the archive's file name.
const QStringList Kinds{"QCMKCall", "QCMKChat", "QCMKDocument", "QCMKFax", "QCMKEmail"};

// Answers the category service from memory, so no category database adds to the figures. A key is
// its own name here, which lets "cat-3" serve as either.
class Categories : public QObject, public CategoryService
{
public:
    // Record UID to its one category key, filled directly by the fixture. Since addLinkForKey does
    // nothing, records stored later have no entry and linkForKey answers a null string for them.
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
    QStringList getRecordKeys() override
    {
        QStringList keys;
        for (int i = 0; i < CategoryCount; ++i)
            keys.append(QStringLiteral("cat-%1").arg(i));
        return keys;
    }
    QString nameForKey(const QString &key) override { return key; }
    QString keyForName(const QString &name) override { return name; }
    QColor colorForKey(const QString &) override { return {}; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override { return {}; }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &, const QString &) override {}
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &) override {}
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
};

struct Fixture
{
    // Declared first so that it is destroyed last: the folder is removed only after the address
    // book in it is gone.
    QTemporaryDir home;
    std::unique_ptr<QCKAddressBook> book;
    Categories categories;
    QStringList personIds;
    QString folder;

    Fixture()
    {
        // Set before the address book and the managers are made, so that whatever they resolve
        // from HOME falls in the temporary folder.
        qputenv("HOME", home.path().toUtf8());
        folder = home.path() + QStringLiteral("/Communications");
        book = std::make_unique<QCKAddressBook>(home.path() + QStringLiteral("/AddressBook.sqlite"));
        for (int i = 0; i < PersonCount; ++i) {
            const QCKPersonPtr person = QCKPerson::create();
            book->addRecord(person);
            personIds.append(person->uniqueId());
        }
        // The registry is given the address of a member, which stays valid because the only
        // Fixture is a static that never moves.
        ClassRegistry::registerObject<Categories, CategoryService>(ClassName::QABLabelController, &categories);
        const QDateTime base(QDate(2005, 1, 1), QTime(9, 0), QTimeZone::utc());
        for (const QString &kind : Kinds) {
            QList<QCMKRecordPtr> records;
            // A variable that is set but is no number reads as 0, and this loop then makes no
            // records.
            for (int i = 0; i < RecordsPerKind; ++i) {
                const QString uid = QStringLiteral("%1-%2").arg(kind).arg(i);
                QVariantMap dictionary{{"UID", uid},
                                       {"SUBJECT", QStringLiteral("About order %1").arg(i)},
                                       {"DIRECTION", qint64(i % 2)}};
                // Ten minutes apart in UTC, so the dates don't depend on the machine's zone:
                // record 49,999 falls on 14 December 2005 at 14:10. The widening to qint64 keeps
                // the product from overflowing with very large counts.
                const QDateTime date = base.addSecs(qint64(i) * 600);
                // Record 1 gets persons 1 and 7, record 1,000 gets persons 1,000 and 2,000. At
                // multiples of 2,500 both places name the same person, as in record 2,500, where
                // 17,500 % 5,000 is 2,500 again.
                const QVariantList people{personIds.at(i % PersonCount), personIds.at((i * 7) % PersonCount)};
                // Emails keep their date and person under keys of their own, and take just the
                // first of the two people, as the sender.
                if (kind == QLatin1String("QCMKEmail")) {
                    dictionary.insert("EMAIL-RECEPTION-DATE", date);
                    dictionary.insert("EMAIL-SENDER", people.first());
                } else {
                    dictionary.insert("MAIN-DATE", date);
                    dictionary.insert("RELATED-PEOPLE", people);
                }
                records.append(QCMKRecordPtr(QCMKRecordFactory::makeRecord(kind, dictionary)));
                categories.links.insert(uid, QStringLiteral("cat-%1").arg(i % CategoryCount));
            }
            // Emails are the fall-through case: a kind added to the list without a branch here
            // would be written to the emails' path as well.
            const QString file = kind == QLatin1String("QCMKCall")       ? "Calls.data"
                                 : kind == QLatin1String("QCMKChat")     ? "Chats.data"
                                 : kind == QLatin1String("QCMKDocument") ? "Documents.data"
                                 : kind == QLatin1String("QCMKFax")      ? "Faxes.data"
                                                                         : "Emails/Emails.data";
            if (!QCMKRecordArchive::write(folder + u'/' + file, records))
                qFatal("cannot write the sample records");
        }
    }
};

Fixture &fixture()
{
    static Fixture made;
    return made;
}

// The store's initializer calls fixture() first, so the fixture is complete before the store and
// outlives it at exit; the store holds a plain pointer to the fixture's address book.
QCMKRecordManager &loadedStore()
{
    static QCMKRecordManager store(fixture().folder, fixture().book.get());
    // One query over all kinds brings the archives into memory before any clock runs. Being a
    // static's initializer, it runs once however many benchmarks call this.
    static const bool loaded = !store.recordsForClassLabelsPersonsUID("QCMKRecord", std::nullopt, QStringList{}).isEmpty();
    Q_UNUSED(loaded);
    return store;
}

void BM_FirstLoad(benchmark::State &state)
{
    Fixture &sample = fixture();
    for (auto _ : state) {
        // A manager that has already answered would have its records in memory, so each pass needs
        // a new one to read the files, 250,000 records by default.
        auto store = std::make_unique<QCMKRecordManager>(sample.folder, sample.book.get());
        benchmark::DoNotOptimize(store->recordsForClassLabelsPersonsUID("QCMKRecord", std::nullopt, QStringList{}));
        state.PauseTiming(); // freeing the records is no part of the load
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QueryKindCategoryPerson(benchmark::State &state)
{
    QCMKRecordManager &store = loadedStore();
    int i = 0;
    for (auto _ : state) {
        // The person changes with each pass and comes round again only after 5,000 passes.
        const QString person = fixture().personIds.at(i++ % PersonCount);
        benchmark::DoNotOptimize(store.recordsForClassLabelsPersonsUID(
            "QCMKCall", QStringList{QStringLiteral("cat-%1").arg(i % CategoryCount)}, QStringList{person}));
    }
}
BENCHMARK(BM_QueryKindCategoryPerson)->Unit(benchmark::kMillisecond);

void BM_QueryEveryKindPersonAndOthers(benchmark::State &state)
{
    QCMKRecordManager &store = loadedStore();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.recordsForClassLabelsPersonsUID(
            "QCMKRecord", QStringList{"ALL"}, QStringList{fixture().personIds.first(), "OTHERS"}));
    }
}
BENCHMARK(BM_QueryEveryKindPersonAndOthers)->Unit(benchmark::kMillisecond);

void BM_QueryKindCategoryEverybody(benchmark::State &state)
{
    QCMKRecordManager &store = loadedStore();
    // The sample links "cat-3" to calls 3, 23, 43 and so on up to 49,983, which makes 2,500 of the
    // 50,000.
    for (auto _ : state)
        benchmark::DoNotOptimize(store.recordsForClassLabelsPersonsUID("QCMKCall", QStringList{"cat-3"}, std::nullopt));
}
BENCHMARK(BM_QueryKindCategoryEverybody)->Unit(benchmark::kMillisecond);

void BM_StoreRecord(benchmark::State &state)
{
    QCMKRecordManager &store = loadedStore();
    int i = 0;
    for (auto _ : state) {
        // The counter gives each pass a new UID, so a pass adds a record and doesn't store the
        // previous one again.
        const QVariantMap dictionary{{"UID", QStringLiteral("new-%1").arg(i++)},
                                     {"MAIN-DATE", QDateTime::currentDateTimeUtc()},
                                     {"RELATED-PEOPLE", QVariantList{fixture().personIds.first()}}};
        const Status stored = store.storeRecord(QCMKRecordPtr(QCMKRecordFactory::makeRecord("QCMKCall", dictionary)), true);
        if (!stored)
            state.SkipWithError("the record was not stored");
    }
}
// The fixed count limits the growth of the shared store to ten calls a run.
BENCHMARK(BM_StoreRecord)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return cwRunBenchmarks(argc, argv);
}
