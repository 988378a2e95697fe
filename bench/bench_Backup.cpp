// Backup and restore of a profile of 100,000 contacts, 10,000 tasks and 20,000 communication
// records in their kind archives (3,000 of them e-mails, which the backup leaves out), checks of
// the restore included. Targets: a backup under 10 s, a restore under 20 s, from the question's
// answer until its end ("writtenMs"), the window never holding for more than 200 ms
// ("longestStallMs", the command's own hold included).
#include "QtBenchmarkMain.h"
#include "BenchData.h"
#include "RestoreTiming.h"
#include "Kits/QuillComKit/QCMKRecordArchive.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Backup/QABDBBackupController.h"
#include "Platform/Archive.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// The record loops below index the contact ids with their own counter, so no kind in the table may
// have a count above this one.
const int ContactCount = BenchData::sized(100000);
const int TaskCount = BenchData::sized(10000);
// Kind, file, count: 20,000 records in all.
const struct
{
    const char *kind;
    const char *file;
    int count;
} RecordKinds[] = {
    {"QCMKCall", "Calls.data", BenchData::sized(6000)},         {"QCMKChat", "Chats.data", BenchData::sized(4000)},
    {"QCMKDocument", "Documents.data", BenchData::sized(4000)}, {"QCMKFax", "Faxes.data", BenchData::sized(3000)},
    {"QCMKEmail", "Emails/Emails.data", BenchData::sized(3000)},
};

// The sample data is written by the constructor and lives as long as the object: the temporary
// folder, with the backup package inside it, is removed when the object is destroyed.
struct Profile
{
    QTemporaryDir home;
    QString package;

    Profile()
    {
        // Set before the address book and the data paths are first asked for, so that a look-up of
        // the home folder from here on finds the temporary one.
        qputenv("HOME", home.path().toUtf8());
        package = home.path() + QStringLiteral("/Profile.cw7backup");
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        QStringList ids;
        for (int i = 0; i < ContactCount; ++i) {
            const QCKPersonPtr person = QCKPerson::create();
            person->setValueForProperty(QStringLiteral("First %1").arg(i), kABFirstNameProperty);
            // Last names repeat after 977 contacts while first names stay unique: contact 977 is
            // "First 977", "Last 0" again.
            person->setValueForProperty(QStringLiteral("Last %1").arg(i % 977), kABLastNameProperty);
            book->addRecord(person);
            // Kept in creation order so that the records further down can refer to contacts that
            // exist in the book.
            ids << person->uniqueId();
        }
        if (!book->save())
            qFatal("cannot save the sample address book");

        // One call makes the communications folder and its subfolder, which the e-mail archive's
        // relative path needs.
        QDir().mkpath(Paths::communicationsFolder() + QStringLiteral("/Emails"));
        QVKCalendarTodoManager store;
        for (int i = 0; i < TaskCount; ++i) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Task %1").arg(i), kQVKSummaryProperty);
            task->setObjectForKey(QStringLiteral("Notes about task %1").arg(i), kQVKDescriptionProperty);
            store.addTodo(task);
        }
        store.setArchivePath(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
        if (!store.saveToArchive())
            qFatal("cannot write the sample tasks");

        // A fixed start in UTC gives the same dates at every run. Records are 600 seconds apart,
        // so record 144 falls exactly one day after record 0.
        const QDateTime base(QDate(2005, 1, 1), QTime(9, 0), QTimeZone::utc());
        for (const auto &kind : RecordKinds) {
            QList<QCMKRecordPtr> records;
            const QString className = QString::fromLatin1(kind.kind);
            for (int i = 0; i < kind.count; ++i) {
                // The counter restarts at 0 for each kind, so the class name in front keeps the
                // UIDs distinct across kinds.
                QVariantMap values{{"UID", QStringLiteral("%1-%2").arg(className).arg(i)},
                                   {"SUBJECT", QStringLiteral("About order %1").arg(i)},
                                   {"DIRECTION", qint64(i % 2)}};
                const QDateTime date = base.addSecs(qint64(i) * 600);
                // E-mails carry their date under another key and name a single sender instead of a
                // list of people.
                if (className == QLatin1String("QCMKEmail")) {
                    values.insert("EMAIL-RECEPTION-DATE", date);
                    values.insert("EMAIL-SENDER", ids.at(i));
                } else {
                    values.insert("MAIN-DATE", date);
                    // Record 1 links contacts 1 and 7, while record 0 names contact 0 twice. The
                    // remainder keeps the second index within the list.
                    values.insert("RELATED-PEOPLE", QVariantList{ids.at(i), ids.at((i * 7) % ContactCount)});
                }
                records << QCMKRecordPtr(QCMKRecordFactory::makeRecord(className, values));
            }
            if (!QCMKRecordArchive::write(Paths::communicationsFolder() + u'/' + QLatin1String(kind.file), records))
                qFatal("cannot write the sample records");
        }
        (void)PropertyList::writeFile(Paths::dataFile(QStringLiteral("contactRating.plist")), QVariantMap{{ids.first(), 3}});
        (void)PropertyList::writeFile(Paths::dataFile(QStringLiteral("contactTemplate.plist")), QVariantMap{});
    }
};

Profile &profile()
{
    // Built at the first call and shared by both benchmarks, so the costly filling happens once
    // per process.
    static Profile made;
    return made;
}

// Turns the controller's signalled end into a plain result: a local event loop runs until
// backupFinished arrives, and its flag is returned.
bool backUp()
{
    QABDBBackupController *controller = QABDBBackupController::sharedInstance();
    QEventLoop loop;
    bool written = false;
    // Connected before the backup starts, so that its end cannot go unheard.
    const auto connection = QObject::connect(controller, &QABDBBackupController::backupFinished, &loop, [&](bool done) {
        written = done;
        loop.quit();
    });
    controller->writeBackupToPath(profile().package);
    loop.exec();
    // The lambda refers to locals of this function, so it must not stay connected to the shared
    // controller after the return.
    QObject::disconnect(connection);
    return written;
}

void BM_Backup(benchmark::State &state)
{
    // Called ahead of the loop so that making the sample data is not counted in the first round.
    profile();
    for (auto _ : state) {
        if (!backUp())
            state.SkipWithError("the backup was not written");
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Restore(benchmark::State &state)
{
    // Reuses the package BM_Backup left behind. When this benchmark runs alone, the file is absent
    // and a backup is made first, outside the measured time.
    if (!QFileInfo::exists(profile().package) && !backUp()) {
        state.SkipWithError("no backup to restore");
        return;
    }
    timeRestores(state, profile().package);
}
// With manual time the library reports the durations handed to it for the rounds, not its own
// clock around them.
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

} // namespace

CW_BENCHMARK_MAIN_WITH(QApplication)
