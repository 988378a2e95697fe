// Saves one store in a loop for tst_KillDuringSave. Arguments: the store ("preferences",
// "addressbook", "archive", "calendar", "record", "enterprise"), its folder, the first generation. Writes each
// generation to standard output once its save has returned; runs until it is killed.
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Enterprise/QABEnterpriseGroupController.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Each branch of main ends in this loop, which leaves only through std::exit or a kill. That is
// why the lambdas may hold main's local stores by reference: the frame that owns them is never
// unwound while the loop runs.
[[noreturn]] void saveForever(qint64 generation, const std::function<Status(qint64)> &save)
{
    for (;; ++generation) {
        const Status saved = save(generation);
        // A failed save ends the process with status 1 and its generation is not printed, so a
        // printed number stands for a save that reported success.
        if (!saved) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.error()));
            std::exit(1);
        }
        std::printf("%lld\n", static_cast<long long>(generation));
        // Output to a pipe is buffered, and a kill would discard what is still in the buffer. With
        // the flush, a run started at 5 and killed while saving 7 has already handed over 5 and 6.
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as the first of the four.
    if (args.size() != 4)
        return 2;
    const QString store = args.at(1);
    const QString folder = args.at(2);
    const qint64 first = args.at(3).toLongLong();

    if (store == QLatin1String("preferences")) {
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        // The folder argument plays no part here: the settings go wherever the standard defaults
        // keep them.
        saveForever(first, [defaults](qint64 generation) {
            defaults->setObjectForKey(generation, QStringLiteral("Generation"));
            return defaults->synchronize() ? Status::success() : Status::failure(QStringLiteral("not saved"));
        });
    }
    if (store == QLatin1String("addressbook")) {
        QCKAddressBook book(folder + QStringLiteral("/AddressBook.sqlite"));
        // value(0) gives a null pointer for an empty book. A person left by an earlier run is used
        // again, so restarts on one folder do not add a person each time.
        QCKPersonPtr person = book.people().value(0);
        if (!person) {
            person = QCKPerson::create();
            book.addRecord(person);
        }
        saveForever(first, [&book, person](qint64 generation) {
            person->setValueForProperty(QString::number(generation), kABNoteProperty);
            return book.save();
        });
    }
    if (store == QLatin1String("archive") || store == QLatin1String("calendar")) {
        // Both names share the setup and differ only in the call that saves: "archive" uses
        // saveToArchive(), "calendar" uses save().
        const bool archive = store == QLatin1String("archive");
        QVKCalendarTodoManager tasks;
        tasks.setArchivePath(folder + QStringLiteral("/Tasks.data"));
        tasks.setIcsPath(folder + QStringLiteral("/Tasks.ics"));
        auto todo = std::make_shared<QVKCalendarTodo>();
        tasks.addTodo(todo);
        saveForever(first, [&tasks, todo, archive](qint64 generation) {
            todo->setObjectForKey(QString::number(generation), kQVKSummaryProperty);
            tasks.reloadTodo(todo);
            return archive ? tasks.saveToArchive() : tasks.save();
        });
    }
    if (store == QLatin1String("record")) {
        QCMKCall call;
        saveForever(first, [&call, folder](qint64 generation) {
            // A refused value is returned as the failure of the whole save, so the file is not
            // written for that generation.
            if (const Status set = call.setValueForProperty(QString::number(generation), kQCMKSummaryProperty); !set)
                return set;
            return call.writeToFile(folder + QStringLiteral("/call"));
        });
    }
    if (store == QLatin1String("enterprise")) {
        const QCKGroupPtr group = QCKGroup::create();
        // The group goes into the shared address book, not into one below the folder, and this
        // branch does not save that book.
        QCKAddressBook::sharedAddressBook()->addRecord(group);
        QABEnterpriseGroupController groups(folder + QStringLiteral("/EnterpriseGroup.data"));
        auto company = std::make_shared<QCKOrganizationGroup>();
        company->setGroupRef(group);
        company->setImageData(QByteArray(4096, 'x')); // a logo makes the file long enough to be cut
        // The same company is handed over on every pass, with only its organization name changed
        // to the generation.
        saveForever(first, [&groups, company](qint64 generation) {
            company->orgContact()->setValueForProperty(QString::number(generation), kABOrganizationProperty);
            return groups.addEnterpriseGroup(company) ? Status::success() : Status::failure(QStringLiteral("not saved"));
        });
    }
    // Reached only when the store's name matches no branch.
    return 2;
}
