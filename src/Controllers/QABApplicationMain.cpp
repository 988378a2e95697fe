#include "Controllers/QABApplicationMain.h"

#include "Controllers/QABApplication.h"
#include "Controllers/QABContactDirectory.h"
#include "Controllers/QABMenuController.h"
#include "Controllers/QuitSignals.h"
#include "Controllers/StartCleanup.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKContactRatings.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/SingleInstance.h"
#include "Platform/EmptyStores.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKPhoneNumberFormat.h"
#include "Widgets/QABMainWindow.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

int tellUserAndExit(QABApplication &application, const QString &title, const QString &message)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.begin(nullptr, [&application](int) { application.exit(1); });
    return application.exec();
}

// `text` with every path under the home folder written "~/…", as the user knows them: the
// reasons of a move name the paths they met in full.
QString homeAsTilde(QString text)
{
    const QString home = QDir::cleanPath(Paths::home());
    if (home.isEmpty() || home == QLatin1String("/"))
        return text;
    // The home itself, not a folder whose name only begins with it.
    static const QString after = QStringLiteral("(?=/|$|[\\s\"'\u201d:;,.)])");
    return text.replace(QRegularExpression(QRegularExpression::escape(home) + after), QStringLiteral("~"));
}

QString unmovedMessage(const QList<ProfileMove::Failure> &unmoved)
{
    QStringList lines;
    bool somethingMoved = false;
    for (const ProfileMove::Failure &failure : unmoved) {
        lines.append(Strings::format(Strings::localized("CW7Strings", QStringLiteral("\"%@\" could not be moved to \"%@\": %@.")),
                                     ProfileMove::shown(failure.from), ProfileMove::shown(failure.to), homeAsTilde(failure.reason))
                     + u' ' + homeAsTilde(failure.remedy));
        somethingMoved = somethingMoved || failure.somethingMoved;
    }
    lines.append(somethingMoved ? Strings::localized("CW7Strings", QStringLiteral("Nothing was lost: the rest of your data was moved, what "
                                                                                 "could not be stays where it was, and Cardwell moves it "
                                                                                 "when it next starts."))
                                : Strings::localized("CW7Strings", QStringLiteral("Nothing was moved and nothing was lost: your data "
                                                                                 "stays where it was, and Cardwell tries again when it "
                                                                                 "next starts.")));
    return lines.join(QStringLiteral("\n\n"));
}

struct SetAsideSettings
{
    QString path;
    QString reason;
    QString aside;
};

QString setAsideMessage(const QList<SetAsideSettings> &files)
{
    QStringList lines;
    for (const SetAsideSettings &file : files)
        lines.append(Strings::format(Strings::localized("CW7Strings", QStringLiteral("The settings file \"%@\" could not be read (%@). It "
                                                                                   "is kept as \"%@\".")),
                                     ProfileMove::shown(file.path), file.reason, ProfileMove::shown(file.aside)));
    lines.append(Strings::localized("CW7Strings", QStringLiteral("Settings that were only in that file are back to their defaults.")));
    return lines.join(QStringLiteral("\n\n"));
}

} // namespace

int QABApplicationMain(QABApplication &application)
{
    // Before anything can be handed over: a signal from here on asks for the ordinary quit.
    QuitSignals::install(&application);
    // Every window and sheet, this start's alerts included, opens inside the screen.
    WindowPlacement::install(&application);
    const QStringList documents = SingleInstance::documentArguments(application.arguments().mid(1));
    SingleInstance instance;
    const Expected<SingleInstance::Role> role = instance.start(documents);
    if (role && role.value() == SingleInstance::Role::HandedOver)
        return 0;
    // Only the holder of the lock may run: a second program would empty the first one's
    // temporary folder and write the same files.
    if (role && role.value() == SingleInstance::Role::NotAnswering)
        return tellUserAndExit(application, Strings::localized("CW7Strings", QStringLiteral("Cardwell is already running but is not answering.")),
                               Strings::localized("CW7Strings", QStringLiteral("Wait until it answers, then try again.")));
    if (!role && !instance.holdsLock())
        return tellUserAndExit(application, Strings::localized("CW7Strings", QStringLiteral("Cardwell cannot start.")), role.error());
    if (!role)
        Log::line(QStringLiteral("QABApplication: running without the single-instance hand-over: %@"), role.error());
    // An earlier version's profile moves to its new folders before anything opens it. When a
    // data folder cannot move, nothing opens: a store opened in the new place would show the
    // user an empty book while the old place keeps everything. The next start tries again.
    ProfileMove::Options move;
    move.placeholder = &EmptyStores::filesOf;
    move.describe = &EmptyStores::describe;
    // A settings file that did not read was set aside so that the rest could move: the user
    // hears of it once the program is up.
    QList<SetAsideSettings> setAside;
    move.setAside = [&setAside](const QString &path, const QString &reason, const QString &aside) {
        setAside.append({path, reason, aside});
    };
    if (const QList<ProfileMove::Failure> unmoved = ProfileMove::run(move); !unmoved.isEmpty())
        return tellUserAndExit(application, Strings::localized("CW7Strings", QStringLiteral("Cardwell cannot move your data to its new folders.")),
                               unmovedMessage(unmoved) + (setAside.isEmpty() ? QString() : QStringLiteral("\n\n") + setAsideMessage(setAside)));
    StartCleanup::run();
    // A restore a stop cut is undone before any store is read, the mass edits' record with it.
    if (auto *backup = ClassRegistry::find<BackupService>(ClassName::QABDBBackupController))
        backup->undoInterruptedRestore();

    QABMenuController::initializeClass();
    // Tasks name their linked contacts from the address book, from the first task read on.
    QABContactDirectory contacts;
    QVKContactDirectory::setSharedDirectory(&contacts);
    const auto forgetContacts = qScopeGuard([] { QVKContactDirectory::setSharedDirectory(nullptr); });
    // Call summaries write numbers with the user's phone formats, card pages show the ratings.
    QCMKPhoneNumberFormatter::setSharedFormatter(ClassRegistry::find<QCMKPhoneNumberFormatter>(ClassName::QABPhoneFormatModel));
    QCKContactRatings::setSharedRatings(ClassRegistry::find<QCKContactRatings>(ClassName::QABContactTemplateController));
    const auto forgetFormatsAndRatings = qScopeGuard([] {
        QCMKPhoneNumberFormatter::setSharedFormatter(nullptr);
        QCKContactRatings::setSharedRatings(nullptr);
    });
    QABMenuController delegate;
    QObject::connect(&instance, &SingleInstance::openDocumentRequested, &application, &QABApplication::openFile);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &application, &QABApplication::reopen);
    QObject::connect(&application, &QABApplication::quitBegan, &instance, &SingleInstance::markQuitting);
    application.finishLaunching(documents);
    // A quit asked while the start still ran (a signal read by one of its waits) was carried
    // out already; its exit could not end a loop that had not begun.
    if (application.isTerminating())
        return 0;
    if (!setAside.isEmpty()) {
        Alert alert;
        alert.title = Strings::localized("CW7Strings", QStringLiteral("Some of your settings could not be read."));
        alert.message = setAsideMessage(setAside) + u' '
            + Strings::localized("CW7Strings", QStringLiteral("The rest of your data was moved."));
        const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
        QWidget *window = shell ? shell->mainWindow() : nullptr;
        alert.begin(window && window->isVisible() ? window : nullptr);
    }
    return application.exec();
}
