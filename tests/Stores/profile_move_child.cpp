// The profile move as the program runs it, for tst_ProfileMoveStores, in a process of its own.
//   make <persons> <tasks>   writes a profile with the program's stores where Paths says (the
//                            test points the XDG folders at the old places first)
//   move <kill at> <copy>    moves the old profile as a start does ("copy" 1: as across file
//                            systems) and kills itself before its <kill at>-th change on the
//                            disk (0: never); prints "steps <changes>" and the failures
//   start                    makes what a start makes when it finds no profile in the new place
//   check                    opens the moved stores and prints what they hold
//   sample <changes>         the user's changes, separated by ",", to the book a first start made
//                            (the sample company in its group): "delete" the company, give it a
//                            "phone" number, "rename" the group
#include "Platform/EmptyStores.h"
#include "Controllers/StartCleanup.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Categories/QABLabelController.h"
#include "Modules/EmailTemplates/QABAddressBookMailTemplates.h"
#include "Modules/FileAttachment/QABAttachmentModel.h"
#include "Modules/ImportTasks/ICalCalendarSources.h"
#include "Platform/EmptyStores.h"
#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskComboBoxDelegate.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

const QString CalendarKey = QStringLiteral("com_cobalt_wren_cardwell");

QString calendarFolder()
{
    return Paths::calendarSourcesFolder() + u'/' + CalendarKey + QStringLiteral(".calendar");
}

int fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

int make(int persons, int tasks)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (int i = 0; i < persons; ++i) {
        const QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(QStringLiteral("Person %1").arg(i), kABLastNameProperty);
        if (!book->addRecord(person))
            return fail(QStringLiteral("cannot add a person"));
    }
    if (const Status saved = book->save(); !saved)
        return fail(saved.error());

    QVKCalendarTodoManager store;
    store.setArchivePath(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
    for (int i = 0; i < tasks; ++i) {
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(QStringLiteral("Task %1").arg(i), kQVKSummaryProperty);
        store.addTodo(todo);
    }
    if (const Status saved = store.saveToArchive(); !saved)
        return fail(saved.error());
    if (const Status written = store.saveToIcsFile(calendarFolder() + QStringLiteral("/corestorage.ics")); !written)
        return fail(written.error());
    const QVariantMap info{{QStringLiteral("Key"), CalendarKey}, {QStringLiteral("Title"), QStringLiteral("Cardwell")}};
    if (const Status written = PropertyList::writeFile(calendarFolder() + QStringLiteral("/Info.plist"), info); !written)
        return fail(written.error());

    // The examples, listed by their paths; one of them attached to a contact and linked to.
    QABAddressBookMailTemplates *templates = QABAddressBookMailTemplates::sharedInstance();
    const QString example = templates->templateDictionary().firstKey();
    QABAttachmentModel *attachments = QABAttachmentModel::sharedInstance();
    attachments->addAttachedFileToContact(example, book->people().first());
    if (const Status saved = attachments->save(); !saved)
        return fail(saved.error());
    if (!QFile::link(example, Paths::dataFile(QStringLiteral("Latest.cw7email"))))
        return fail(QStringLiteral("cannot link"));

    // Categories and task titles of the user's own.
    QABLabelController::sharedInstance()->renameCategory(QStringLiteral("3"), QStringLiteral("Clients"));
    QABLabelController::sharedInstance()->savePreferences();
    QABTaskComboBoxDelegate *titles = QABTaskComboBoxDelegate::sharedInstance();
    if (!titles->addTitleToCombo(QStringLiteral("Water the plants")) || !titles->write())
        return fail(QStringLiteral("cannot write the task titles"));

    UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("kept"), QStringLiteral("MovedSetting"));
    // A profile in use: its first-run assistant is done.
    UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    return UserDefaults::standardUserDefaults()->synchronize() ? 0 : fail(QStringLiteral("settings not written"));
}

// The stores a start makes with nothing to read: the start's folders, an empty book, task files
// without tasks, the example templates, the built-in categories and the shipped task titles.
int start()
{
    StartCleanup::run();
    if (const Status saved = QCKAddressBook::sharedAddressBook()->save(); !saved)
        return fail(saved.error());
    QVKCalendarTodoManager store;
    store.setArchivePath(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
    if (const Status saved = store.saveToArchive(); !saved)
        return fail(saved.error());
    if (const Status saved = store.saveToIcsFile(Paths::dataFile(QStringLiteral("CardwellTodo.ics"))); !saved)
        return fail(saved.error());
    QABAddressBookMailTemplates::sharedInstance();
    QABTaskComboBoxDelegate::sharedInstance();
    QABLabelController::sharedInstance()->applicationIsTerminating(); // the categories are written at quit
    return 0;
}

int move(int killAt, bool copy)
{
    ProfileMove::Options options;
    options.placeholder = &EmptyStores::filesOf;
    options.describe = &EmptyStores::describe;
    options.alwaysCopy = copy;
    int steps = 0;
    options.beforeChange = [&steps, killAt] {
        if (++steps == killAt)
            std::raise(SIGKILL);
    };
    const QList<ProfileMove::Failure> failures = ProfileMove::run(options);
    std::printf("steps %d\n", steps);
    for (const ProfileMove::Failure &failure : failures)
        std::printf("failure %s: %s\n", qPrintable(failure.from), qPrintable(failure.reason));
    return failures.isEmpty() ? 0 : 1;
}

int check()
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    std::printf("persons %d\n", int(book->people().size()));
    const Expected<QVKCalendarTodoManager::Ptr> tasks =
        QVKCalendarTodoManager::initWithArchiveFile(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
    std::printf("tasks %d\n", tasks ? int(tasks.value()->todoArray().size()) : -1);

    const ICalCalendarSources::Calendars calendars = ICalCalendarSources::discover(ICalCalendarSources::sourcesFolder());
    const Expected<QVKCalendarTodoManager::Ptr> copied =
        calendars.viewsOrder.contains(CalendarKey)
            ? QVKCalendarTodoManager::initWithContentsOfFile(ICalCalendarSources::calendarFilePath(CalendarKey))
            : Expected<QVKCalendarTodoManager::Ptr>::failure(QStringLiteral("not listed"));
    std::printf("calendar tasks %d\n", copied ? int(copied.value()->todoArray().size()) : -1);

    int readable = 0;
    const QStringList listed = QABAddressBookMailTemplates::sharedInstance()->templateDictionary().keys();
    for (const QString &path : listed)
        readable += QCMKRecord::fromFile<QCMKEmail>(path).ok() && path.startsWith(Paths::dataFolder()) ? 1 : 0;
    std::printf("templates %d readable %d\n", int(listed.size()), readable);

    int found = 0;
    const QStringList attached = QABAttachmentModel::sharedInstance()->attachedFilesForContact(book->people().value(0));
    for (const QString &path : attached)
        found += QFileInfo(path).isFile() ? 1 : 0;
    std::printf("attachments %d found %d\n", int(attached.size()), found);
    std::printf("link %s\n", QFileInfo(QFile::symLinkTarget(Paths::dataFile(QStringLiteral("Latest.cw7email")))).isFile() ? "found" : "broken");
    std::printf("setting %s\n", qPrintable(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("MovedSetting"))));
    std::printf("category %s\n", qPrintable(QABLabelController::sharedInstance()->nameForKey(QStringLiteral("3"))));
    std::printf("title %s\n", QABTaskComboBoxDelegate::sharedInstance()->taskTitles().contains(QStringLiteral("Water the plants"))
                                  ? "found" : "missing");
    return 0;
}

int editSample(const QStringList &changes)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    if (book->people().size() != 1 || book->groups().size() != 1)
        return fail(QStringLiteral("the book holds %1 persons and %2 groups").arg(book->people().size()).arg(book->groups().size()));
    const QCKPersonPtr company = book->people().first();
    for (const QString &change : changes) {
        if (change == QLatin1String("delete")) {
            if (!book->removeRecord(company))
                return fail(QStringLiteral("cannot delete the company"));
        } else if (change == QLatin1String("rename")) {
            if (!book->groups().first()->setValueForProperty(QStringLiteral("Suppliers"), kABGroupNameProperty))
                return fail(QStringLiteral("cannot rename the group"));
        } else {
            QCKMultiValue phones;
            phones.addValue(QStringLiteral("+1 503 555 0100"), kABWorkLabel);
            if (!company->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty))
                return fail(QStringLiteral("cannot add a phone"));
        }
    }
    if (const Status saved = book->save(); !saved)
        return fail(saved.error());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    int status = 2;
    if (mode == QLatin1String("make") && args.size() == 4)
        status = make(args.at(2).toInt(), args.at(3).toInt());
    else if (mode == QLatin1String("move") && args.size() == 4)
        status = move(args.at(2).toInt(), args.at(3) == QLatin1String("1"));
    else if (mode == QLatin1String("start"))
        status = start();
    else if (mode == QLatin1String("check"))
        status = check();
    else if (mode == QLatin1String("sample") && args.size() == 3)
        status = editSample(args.at(2).split(u','));
    std::fflush(stdout);
    return status;
}
