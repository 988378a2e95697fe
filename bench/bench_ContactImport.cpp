// The contacts mode's import check, deletion and export over 100,000 contacts, offscreen: the
// duplicate check of 10,000 read cards (each one a duplicate) must stay under 1 s; deleting
// 10,000 selected contacts linked to 10,000 tasks, the task store's write and the address-book
// save included, under 1 s; exporting every contact as vCards under 3 s.
#include "BenchData.h"
#include "QtBenchmarkMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

constexpr int StoredCount = 100000;
constexpr int ReadCount = 10000;
constexpr int DeletedCount = 10000;

QString benchFolder;

// The local task store with the one write a batch save makes.
class BenchTaskModel : public QObject, public TaskModel
{
public:
    QVKCalendarTodoManager store;
    bool isReadOnly() override { return false; }
    QImage statusTaskImage() override { return {}; }
    QString statusTaskString() override { return {}; }
    QDateTime lastCalendarDate() override { return {}; }
    void setLastCalendarDate(const QDateTime &) override {}
    int taskMode() override { return 0; }
    void setTaskMode(int) override {}
    QString lastSearch() override { return {}; }
    void setLastSearch(const QString &) override {}
    void saveDataSource() override { (void)store.saveToArchive(); }
    void setPathForTodoManager(const QString &) override {}
    bool loadTodoManagerWithContentsOfFile(const QString &) override { return false; }
    QVKCalendarTodoManager *todoManager() override { return &store; }
    QFKNodePtr pluginTaskNode() override { return {}; }
    void restoreFromFile(const QString &) override {}
};

BenchTaskModel tasks;

// The batch save as the task list makes it: each task indexed again, then one write.
class BenchTaskSaving : public QObject, public TaskSaving
{
public:
    void saveCreatedTask(const QVKCalendarTodoPtr &) override {}
    void saveEditedTask(const QVKCalendarTodoPtr &task) override { saveEditedTasks({task}); }
    void saveEditedTasks(const QList<QVKCalendarTodoPtr> &changed) override
    {
        // What the task list's batch save does with the store.
        tasks.store.reloadTodos(changed);
        tasks.saveDataSource();
    }
    void editTask(const QVKCalendarTodoPtr &) override {}
};

BenchTaskSaving saving;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QCKPersonPtr newPerson(int i)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(QStringLiteral("Prénom%1").arg(i % 97), kABFirstNameProperty);
    person->setValueForProperty(QStringLiteral("Nom%1").arg(i), kABLastNameProperty);
    person->setValueForProperty(QStringLiteral("Société %1").arg(i % 1000), kABOrganizationProperty);
    QCKMultiValue emails;
    emails.addValue(QStringLiteral("p%1@example.org").arg(i), kABWorkLabel);
    person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    QCKMultiValue phones;
    phones.addValue(QStringLiteral("+33 1 %1").arg(10000000 + i), kABWorkLabel);
    person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
    QCKMultiValue addresses;
    addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("%1 rue de la Gare").arg(i % 200)},
                                   {kABAddressCityKey, QStringLiteral("Lyon")},
                                   {kABAddressZIPKey, QStringLiteral("69002")}},
                       kABHomeLabel);
    person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
    return person;
}

QList<QCKPersonPtr> readCards;

// 90,000 made here and a copy of each of the 10,000 read cards: every read card is a duplicate.
void fillTheAddressBook()
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    readCards = QCKPerson::peopleFromVCardData(BenchData::generated(QStringLiteral("gen-vcards.py"), ReadCount));
    for (const QCKPersonPtr &card : std::as_const(readCards))
        book->addRecord(QCKPerson::createWithQCKPerson(*card));
    for (int i = int(readCards.size()); i < StoredCount; ++i)
        book->addRecord(newPerson(i));
    (void)book->save();
}

void closeSheet()
{
    if (auto *box = qobject_cast<QMessageBox *>(contacts()->currentSheet()))
        box->done(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_DuplicateCheck(benchmark::State &state)
{
    for (auto _ : state) {
        contacts()->addContacts(readCards);
        state.PauseTiming();
        closeSheet();
        state.ResumeTiming();
    }
    int duplicates = 0;
    for (const DuplicateReview::Candidate &candidate : contacts()->importedContacts())
        duplicates += candidate.duplicates.isEmpty() ? 0 : 1;
    state.counters["read"] = double(readCards.size());
    state.counters["duplicates"] = duplicates;
}

void BM_DeleteLinkedContacts(benchmark::State &state)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    int next = StoredCount;
    for (auto _ : state) {
        state.PauseTiming();
        QList<QCKPersonPtr> doomed;
        const QCKPersonPtr kept = book->people().first();
        for (int i = 0; i < DeletedCount; ++i) {
            doomed.append(newPerson(next++));
            book->addRecord(doomed.last());
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Call back %1").arg(i), kQVKSummaryProperty);
            task->setObjectForKey(QStringList{doomed.last()->uniqueId(), kept->uniqueId()}, kQVKContactIdProperty);
            tasks.store.addTodo(task);
        }
        (void)book->save();
        contacts()->suicideReload();
        contacts()->selectContacts(doomed);
        contacts()->delayedTableViewSelectionDidChange();
        if (contacts()->selectedObjects().size() != DeletedCount) {
            state.SkipWithError("the contacts to delete are not all selected");
            return;
        }
        state.ResumeTiming();
        contacts()->sheetRemoveContact(1);
        (void)book->save(); // waits for the background save, then writes what is left
    }
    state.counters["people"] = double(book->people().size());
    state.counters["tasks"] = double(tasks.store.todoArray().size());
}

void BM_ExportAllAsVCards(benchmark::State &state)
{
    const QList<QCKPersonPtr> all = contacts()->allSortedContacts();
    const QString path = benchFolder + QStringLiteral("/all.vcf");
    for (auto _ : state) {
        QString reason;
        if (!QABAddressBookController::writeContacts(all, QStringLiteral("vcf"), path, &reason)) {
            state.SkipWithError(reason.toStdString().c_str());
            return;
        }
    }
    state.counters["contacts"] = double(all.size());
    state.counters["MiB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchFolder = home.path();
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tasks.store.setArchivePath(home.filePath(QStringLiteral("CardwellTodo.data")));
    ClassRegistry::registerObject<BenchTaskModel, TaskModel, QABTaskModelProtocol>(ClassName::QABTaskLocalModel, &tasks);
    ClassRegistry::registerObject<BenchTaskSaving, TaskSaving>(ClassName::QABTaskLocalController, &saving);
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    fillTheAddressBook();
    contacts()->applicationIsStarting();
    contacts()->displayView()->resize(900, 700);
    contacts()->displayView()->show();

    const auto configure = [](benchmark::internal::Benchmark *bench) {
        bench->Unit(benchmark::kMillisecond)->Iterations(3);
    };
    BenchData::registerWithZones("BM_DuplicateCheck", BM_DuplicateCheck, configure);
    BenchData::registerWithZones("BM_DeleteLinkedContacts", BM_DeleteLinkedContacts, configure);
    BenchData::registerWithZones("BM_ExportAllAsVCards", BM_ExportAllAsVCards, configure);
    return cwRunBenchmarks(argc, argv);
}
