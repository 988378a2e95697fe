/*
 * Checks an address or a path, hands what passes to the installed opener or to xdg-open, and
 * reports the result through a callback. Each public opening call first ties its callback to the
 * life of the context, then either refuses at once or goes on to open(), which adds the logging
 * and picks the opener. A file: address takes the document route, so it meets the same checks as a
 * path given directly. Process ends and D-Bus replies arrive through the event loop, which must be
 * running for those outcomes to be told.
 */
#include "Platform/Desktop/Desktop.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace {

// One opener serves all calls, and an empty one means xdg-open. As a function-local static it is
// built at first use, whatever the order of static initialisation.
Desktop::Opener &installedOpener()
{
    static Desktop::Opener opener;
    return opener;
}

Status refuse(const QString &what, const QString &reason)
{
    Log::line("Desktop: not opening %@: %@", what, reason);
    return Status::failure(reason);
}

// `outcome`, told only while `context` lives (always without one).
Desktop::Outcome guarded(const QObject *context, Desktop::Outcome outcome)
{
    // A null guard alone cannot tell a destroyed context from one never given, and only the first
    // must silence the outcome; hence the separate flag. An empty outcome is dropped here too, so
    // later code calls the wrapped one without testing it.
    return [guard = QPointer<const QObject>(context), hasContext = context != nullptr,
            outcome = std::move(outcome)](const Status &status) {
        if (outcome && (!hasContext || guard))
            outcome(status);
    };
}

// What the user can do when no program opened `url`: the default program for it is the
// desktop's to set.
QString remedy(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return QStringLiteral("Choose a default e-mail program in your desktop's settings, then try again.");
    if (!url.isLocalFile())
        return QStringLiteral("Choose a default web browser in your desktop's settings, then try again.");
    if (QFileInfo(url.toLocalFile()).isDir())
        return QStringLiteral("Choose a default file manager in your desktop's settings, then try again.");
    return QStringLiteral("Choose a default program for this kind of file in your desktop's settings (or open it "
                          "from the file manager with “Open With”), then try again.");
}

// What xdg-open's exit status says (xdg-utils: 1 bad arguments, 2 no such file, 3 a tool it
// needs is missing, 4 the action failed), and what the user can do.
QString xdgOpenFailure(int exitCode, const QUrl &url, const QString &what)
{
    if (exitCode == 2)
        return QStringLiteral("“%1” does not exist. It may have been moved or deleted.").arg(what);
    if (exitCode == 3)
        return QStringLiteral("No program is set up to open “%1”. %2").arg(what, remedy(url));
    return QStringLiteral("No program could open “%1”. %2").arg(what, remedy(url));
}

// Runs xdg-open and tells how it ended. It may wait for the program it starts, so nothing waits
// for it; its output goes nowhere, its messages to ours.
void runXdgOpen(const QUrl &url, Desktop::Outcome done)
{
    const QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    // This text ends up in messages and in the log, so a password in the address is left out.
    const QString what = url.isLocalFile() ? argument : url.toDisplayString(QUrl::RemovePassword);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        done(Status::failure(
            QStringLiteral("No program could open “%1”: xdg-open is not installed. Install the xdg-utils package, "
                           "then try again.")
                .arg(what)));
        return;
    }
    // Belongs to the application because no caller waits for it; whichever handler below tells the
    // outcome also deletes it.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // After a failed start finished() does not come, so this handler must report and clean up
    // itself. Reporting other errors here would tell the outcome twice.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url, what, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // finished() follows
        done(Status::failure(
            QStringLiteral("No program could open “%1”: xdg-open could not be started. %2").arg(what, remedy(url))));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, url, what, done](int exitCode, QProcess::ExitStatus exitStatus) {
                         // The exit code means nothing after a crash, so -1 is passed instead and
                         // xdgOpenFailure falls through to its general message.
                         if (exitStatus == QProcess::NormalExit && exitCode == 0)
                             done(Status::success());
                         else
                             done(Status::failure(xdgOpenFailure(exitStatus == QProcess::NormalExit ? exitCode : -1, url, what)));
                         process->deleteLater();
                     });
    process->start(program, {argument});
}

void open(const QUrl &url, const QString &what, const Desktop::Outcome &outcome)
{
    const Desktop::Opener &opener = installedOpener();
    // The log line comes before the guarded outcome, so a failure is logged even when the context
    // has been destroyed meanwhile.
    const Desktop::Outcome logged = [what, outcome](const Status &status) {
        if (!status)
            Log::line("Desktop: not opening %@: %@", what, status.error());
        outcome(status);
    };
    if (opener)
        opener(url, logged);
    else
        runXdgOpen(url, logged);
}

// Why nothing may open this local path, or empty when it may be opened.
QString refusalFor(const QFileInfo &info)
{
    if (!info.exists())
        return QStringLiteral("“%1” does not exist.").arg(info.filePath());
    // Resolves symbolic links, so the checks below judge the file a link leads to: a link named
    // notes.txt to a script is refused. The messages keep the path as it was given.
    const QFileInfo target(info.canonicalFilePath());
    // Must come before the executable test, since folders normally carry the execute permission
    // that lets them be entered.
    if (target.isDir())
        return {};
    if (!target.isFile())
        return QStringLiteral("“%1” is not a document.").arg(info.filePath());
    if (target.isExecutable())
        return QStringLiteral("“%1” is a program: Cardwell does not open programs.").arg(info.filePath());
    // A script or launcher may be stored without the execute permission, so the type is checked as
    // well.
    static const char *const runnable[] = {
        "application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
        "application/x-shellscript", "application/x-desktop",       "application/x-ms-dos-executable",
    };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(target);
    for (const char *name : runnable) {
        // inherits() matches the named type itself and also types derived from it.
        if (type.inherits(QLatin1String(name)))
            return QStringLiteral("“%1” is a program: Cardwell does not open programs.").arg(info.filePath());
    }
    return {};
}

} // namespace

void Desktop::setOpener(Opener opener)
{
    installedOpener() = std::move(opener);
}

void Desktop::openUrl(const QUrl &url, const QObject *context, Outcome outcome)
{
    outcome = guarded(context, std::move(outcome));
    const QString shown = url.toDisplayString(QUrl::RemovePassword);
    if (!url.isValid()) {
        outcome(refuse(shown, QStringLiteral("“%1” is not a valid address.").arg(shown)));
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file") {
        // No context is passed on, because outcome already carries the guard made above.
        if (url.isLocalFile())
            openDocument(url.toLocalFile(), nullptr, outcome);
        else
            outcome(refuse(shown, QStringLiteral("“%1” is not a local file.").arg(shown)));
        return;
    }
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp") {
        // A valid address can still lack a host: "http:page" parses as a scheme and a path alone.
        if (url.host().isEmpty())
            outcome(refuse(shown, QStringLiteral("“%1” names no server.").arg(shown)));
        else
            open(url, shown, outcome);
        return;
    }
    if (scheme == u"mailto") {
        open(url, shown, outcome);
        return;
    }
    outcome(refuse(shown, QStringLiteral("Cardwell does not open “%1” addresses.").arg(scheme)));
}

void Desktop::openDocument(const QString &path, const QObject *context, Outcome outcome)
{
    // An outcome coming from openUrl is wrapped a second time here; without a context this layer
    // lets it through, and the first still guards it.
    outcome = guarded(context, std::move(outcome));
    const QFileInfo info(path);
    if (const QString reason = refusalFor(info); !reason.isEmpty()) {
        outcome(refuse(path, reason));
        return;
    }
    // The address needs an absolute path, as xdg-open is given nothing to resolve a relative one
    // against; messages still show the path as given.
    open(QUrl::fromLocalFile(info.absoluteFilePath()), path, outcome);
}

void Desktop::revealInFileManager(const QString &path, const QObject *context, Outcome outcome)
{
    outcome = guarded(context, std::move(outcome));
    const QFileInfo info(path);
    if (!info.exists()) {
        outcome(refuse(path, QStringLiteral("“%1” does not exist.").arg(path)));
        return;
    }
    // For /home/a.txt this is /home. Only this folder is ever opened here, not the item, so a
    // program can be revealed although openDocument refuses it.
    const QString folder = info.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        open(QUrl::fromLocalFile(folder), folder, outcome);
        return;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The method takes a list of addresses and a startup id, which is left empty but must be
    // present to match its signature.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Asked without waiting: a file manager that fails or is absent gets the folder opened instead.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // Just one branch tells the outcome: on an error it is passed to open(), which reports how
    // opening the folder ended.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, outcome] {
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            open(QUrl::fromLocalFile(folder), folder, outcome);
        else
            outcome(Status::success());
        // Deleted later because the watcher is still emitting the signal that runs this code.
        watcher->deleteLater();
    });
}
