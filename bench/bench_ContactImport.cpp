// The contacts mode's import check, deletion and export over 100,000 contacts, offscreen: the
// duplicate check of 10,000 read cards (each one a duplicate) must stay under 1 s; deleting
// 10,000 selected contacts linked to 10,000 tasks, through the local task list's own store and
// save, the task store's write and the address-book save included, the window answering again
// within 1 s ("answerMs", until the first turn of the event loop after the command) and
// everything written (the book, the tasks' archive, pages and metadata files: "writtenMs", the
// benchmark's time) within 2 s; exporting every contact as vCards under 3 s. A vCard import
// of 20,000 cards, and one of 20 cards while another program holds the book's lock, from the
// question's answer: the window never stops answering for more than 200 ms ("longestStallMs",
// the command's own hold included), the book on the disk at the end ("writtenMs").
#include "BenchData.h"
#include "CommandTiming.h"
#include "TaskFileBatchWait.h"
#include "UserStores.h"
#include "QtBenchmarkMain.h"

#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "Controllers/QABContactDirectory.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

namespace {

const int StoredCount = BenchData::sized(100000);
const int ReadCount = BenchData::sized(10000);
const int DeletedCount = BenchData::sized(10000);
const int ImportedCount = BenchData::sized(20000);
const int HeldImportCount = BenchData::sized(20);
constexpr int HeldLockMs = 500;

QString benchFolder;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

// A user's names repeat: the first and last names of the bench-data cards, in turn.
const QStringList FirstNames{"Anne", "Bruno", "Chloé", "David", "Élodie", "François", "Gaëlle", "Hugo",
                             "Inès", "Jean", "Kévin", "Léa", "Marc", "Noémie", "Olivier", "Pauline"};
const QStringList LastNames{"Martin", "Bernard", "Dubois", "Thomas", "Robert", "Richard", "Petit", "Durand",
                            "Leroy", "Moreau", "Simon", "Laurent", "Lefèbvre", "Michel", "García", "Müller"};

QCKPersonPtr newPerson(int i)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(FirstNames.at(i % FirstNames.size()), kABFirstNameProperty);
    person->setValueForProperty(LastNames.at((i / FirstNames.size() + i) % LastNames.size()), kABLastNameProperty);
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

QStringList idsOf(const QList<QCKPersonPtr> &persons)
{
    QStringList ids;
    for (const QCKPersonPtr &person : persons)
        ids.append(person->uniqueId());
    return ids;
}

// 10,000 contacts of the bench-data cards selected and deleted through the question's answer,
// each linked to one of the 10,000 tasks of the bench-data calendar: the task store of the local
// task list reads that calendar afresh before each deletion, so each one finds the same 10,000
// tasks to unlink.
void BM_DeleteLinkedContacts(benchmark::State &state)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    QABTaskLocalModel *tasks = QABTaskLocalModel::sharedInstance();
    if (readCards.size() < DeletedCount) {
        state.SkipWithError("the generators did not run");
        return;
    }
    const QString calendarPath = benchFolder + QStringLiteral("/linked.ics");
    QList<QCKPersonPtr> doomed;
    CommandTimes times;
    for (auto _ : state) {
        doomed.clear();
        for (int i = 0; i < DeletedCount; ++i) {
            doomed.append(QCKPerson::createWithQCKPerson(*readCards.at(i)));
            if (!book->addRecord(doomed.last())) {
                state.SkipWithError("a contact to delete cannot be added");
                return;
            }
        }
        const QByteArray calendar = UserStores::linkedCalendar(idsOf(doomed), DeletedCount);
        if (calendar.isEmpty() || !UserStores::writeFile(calendarPath, calendar)) {
            state.SkipWithError("cannot write the calendar");
            return;
        }
        if (!tasks->loadTodoManagerWithContentsOfFile(calendarPath)) {
            state.SkipWithError("the calendar does not read");
            return;
        }
        waitForTheFileBatch();
        // The store replaced above leaves its reminders' timers to be deleted: not the command's work.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!contacts()->commitAddressBook()) {
            state.SkipWithError("the address book cannot be saved");
            return;
        }
        contacts()->suicideReload();
        contacts()->selectContacts(doomed);
        contacts()->delayedTableViewSelectionDidChange();
        if (contacts()->selectedObjects().size() != DeletedCount
            || tasks->todoManager()->findTodoWithContactsId(idsOf(doomed)).size() != DeletedCount) {
            state.SkipWithError("the contacts to delete are not all selected and linked");
            return;
        }
        // As in the program: the event loop turns while the book is saved in the background and
        // the task pages and metadata files are written by the batch.
        // The book and the tasks' archive are written by the task model's writer, the book first.
        const CommandTiming::Times taken = CommandTiming::run(
            {.command = [] { contacts()->sheetRemoveContact(1); },
             .written = [tasks] { return !tasks->isSaving() && CommandTiming::taskFilesWritten(); },
             .watch = [tasks](QObject *context, const std::function<void()> &check) {
                 QObject::connect(tasks, &QABTaskLocalModel::savesEnded, context, check);
             }});
        if (!times.add(state, taken))
            return;
    }
    times.report(state);
    state.counters["people"] = double(book->people().size());
    state.counters["tasks"] = double(tasks->todoManager()->todoArray().size());
    state.counters["stillLinked"] = double(tasks->todoManager()->findTodoWithContactsId(idsOf(doomed)).size());
}

// The Add of a vCard import's question, the cards read from `path` first (behind the progress
// sheet when there are many), timed until the book is saved. `during` runs after the Add, in
// the first turn (a lock let go later).
bool importCards(benchmark::State &state, CommandTimes &times, const QString &path,
                 const std::function<void()> &during = {})
{
    QEventLoop reading;
    const auto read = QObject::connect(contacts(), &QABAddressBookController::longWorkFinished, &reading, &QEventLoop::quit);
    contacts()->importContactsWithFilenames({path});
    if (!qobject_cast<QMessageBox *>(contacts()->currentSheet()))
        reading.exec();
    QObject::disconnect(read);
    auto *question = qobject_cast<QMessageBox *>(contacts()->currentSheet());
    QAbstractButton *add = nullptr;
    for (QAbstractButton *button : question ? question->buttons() : QList<QAbstractButton *>()) {
        if (button->text() == QLatin1String("Add"))
            add = button;
    }
    if (!add) {
        state.SkipWithError("the import asks no question with Add");
        return false;
    }
    const CommandTiming::Times taken = CommandTiming::run(
        {.command = [add] { add->click(); },
         .answered = during,
         .written = [] { return !contacts()->addressBookSaving(); },
         .watch = [](QObject *context, const std::function<void()> &check) {
             QObject::connect(contacts(), &QABAddressBookController::addressBookSaved, context, check);
         }});
    return times.add(state, taken);
}

QString writeCards(const QString &name, int count)
{
    const QString path = benchFolder + u'/' + name;
    const QByteArray cards = BenchData::generated(QStringLiteral("gen-vcards.py"), count);
    return !cards.isEmpty() && UserStores::writeFile(path, cards) ? path : QString();
}

void BM_ImportVCards(benchmark::State &state)
{
    const QString path = writeCards(QStringLiteral("import.vcf"), ImportedCount);
    if (path.isEmpty()) {
        state.SkipWithError("the generators did not run");
        return;
    }
    CommandTimes times;
    for (auto _ : state) {
        if (!importCards(state, times, path))
            return;
    }
    times.report(state);
    state.counters["people"] = double(QCKAddressBook::sharedAddressBook()->people().size());
}

// Another program holds the book's write lock for half a second after the Add.
void BM_ImportVCardsIntoAHeldBook(benchmark::State &state)
{
    const QString path = writeCards(QStringLiteral("held.vcf"), HeldImportCount);
    sqlite3 *other = nullptr;
    if (path.isEmpty() || sqlite3_open_v2(QFile::encodeName(QCKAddressBook::defaultDatabasePath()).constData(), &other,
                                          SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(other);
        state.SkipWithError("the cards or the book's other connection cannot be made");
        return;
    }
    CommandTimes times;
    for (auto _ : state) {
        while (contacts()->addressBookSaving()) {
            QEventLoop saved;
            QObject::connect(contacts(), &QABAddressBookController::addressBookSaved, &saved, &QEventLoop::quit);
            saved.exec();
        }
        if (sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("the book's lock cannot be taken");
            break;
        }
        const bool timed = importCards(state, times, path, [other] {
            QTimer::singleShot(HeldLockMs, [other] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); });
        });
        if (sqlite3_get_autocommit(other) == 0)
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        if (!timed)
            break;
    }
    sqlite3_close_v2(other);
    times.report(state);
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

// What the tasks mode installs on the task store: reminders armed, pages kept (written by the
// task file batch after each change, naming contacts through the program's directory).
void installTheTaskModesObservers()
{
    struct Observers
    {
        QABContactDirectory directory;
        QVKReminderArming reminderArming;
        QVKTodoPageWriter pageWriter;
    };
    static auto *made = new Observers; // kept to the end, as the store that calls them
    QVKContactDirectory::setSharedDirectory(&made->directory);
    QVKTodoPageCache::createHtmlCache();
    QABTaskLocalModel *tasks = QABTaskLocalModel::sharedInstance();
    tasks->setStoreObservers({&made->reminderArming, &made->pageWriter});
    tasks->setPathForTodoManager(QABTaskLocalModel::calendarPath());
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    benchFolder = home.path();
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installTheTaskModesObservers();
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    fillTheAddressBook();
    contacts()->applicationIsStarting();
    contacts()->displayView()->resize(900, 700);
    contacts()->displayView()->show();

    const auto configure = [](benchmark::internal::Benchmark *bench) {
        bench->Unit(benchmark::kMillisecond)->Iterations(3);
    };
    BenchData::registerWithZones("BM_DuplicateCheck", BM_DuplicateCheck, configure);
    BenchData::registerWithZones("BM_DeleteLinkedContacts", BM_DeleteLinkedContacts, [](benchmark::internal::Benchmark *bench) {
        bench->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
    });
    BenchData::registerWithZones("BM_ExportAllAsVCards", BM_ExportAllAsVCards, configure);
    // Last: they leave the book larger.
    const auto timed = [](benchmark::internal::Benchmark *bench) {
        bench->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
    };
    BenchData::registerWithZones("BM_ImportVCards", BM_ImportVCards, timed);
    BenchData::registerWithZones("BM_ImportVCardsIntoAHeldBook", BM_ImportVCardsIntoAHeldBook, timed);
    return cwRunBenchmarks(argc, argv);
}
