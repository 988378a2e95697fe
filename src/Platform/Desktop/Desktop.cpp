#include "Platform/Desktop/Desktop.h"

#include "Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

Status refuse(const QString &what, const QString &reason)
{
    Log::line("Desktop: not opening %@: %@", what, reason);
    return Status::failure(reason);
}

Status open(const QUrl &url, const QString &what)
{
    if (!QDesktopServices::openUrl(url))
        return refuse(what, QStringLiteral("No program could open “%1”.").arg(what));
    return Status::success();
}

// Why nothing may open this local path, or empty when it may be opened.
QString refusalFor(const QFileInfo &info)
{
    if (!info.exists())
        return QStringLiteral("“%1” does not exist.").arg(info.filePath());
    const QFileInfo target(info.canonicalFilePath());
    if (target.isDir())
        return {};
    if (!target.isFile())
        return QStringLiteral("“%1” is not a document.").arg(info.filePath());
    if (target.isExecutable())
        return QStringLiteral("“%1” is a program: Cardwell does not open programs.").arg(info.filePath());
    static const char *const runnable[] = {
        "application/x-executable", "application/x-pie-executable", "application/x-sharedlib",
        "application/x-shellscript", "application/x-desktop",       "application/x-ms-dos-executable",
    };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(target);
    for (const char *name : runnable) {
        if (type.inherits(QLatin1String(name)))
            return QStringLiteral("“%1” is a program: Cardwell does not open programs.").arg(info.filePath());
    }
    return {};
}

} // namespace

Status Desktop::openUrl(const QUrl &url)
{
    const QString shown = url.toDisplayString(QUrl::RemovePassword);
    if (!url.isValid())
        return refuse(shown, QStringLiteral("“%1” is not a valid address.").arg(shown));
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file")
        return url.isLocalFile() ? openDocument(url.toLocalFile())
                                 : refuse(shown, QStringLiteral("“%1” is not a local file.").arg(shown));
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp") {
        if (url.host().isEmpty())
            return refuse(shown, QStringLiteral("“%1” names no server.").arg(shown));
        return open(url, shown);
    }
    if (scheme == u"mailto")
        return open(url, shown);
    return refuse(shown, QStringLiteral("Cardwell does not open “%1” addresses.").arg(scheme));
}

Status Desktop::openDocument(const QString &path)
{
    const QFileInfo info(path);
    if (const QString reason = refusalFor(info); !reason.isEmpty())
        return refuse(path, reason);
    return open(QUrl::fromLocalFile(info.absoluteFilePath()), path);
}

Status Desktop::revealInFileManager(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(path, QStringLiteral("“%1” does not exist.").arg(path));
    const QString folder = info.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return open(QUrl::fromLocalFile(folder), folder);

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Asked without waiting: a file manager that fails or is absent gets the folder opened instead.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError()) {
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
                Log::line("Desktop: cannot show the folder %@", folder);
        }
        watcher->deleteLater();
    });
    return Status::success();
}
