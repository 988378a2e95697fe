/*
 * Turns opening at login on and off by writing or removing one desktop entry, and reads the state
 * back from that same file. Nothing is remembered in memory, so a change made by another program
 * shows at the next read. Writing puts the running program's own path into the entry, escaped for
 * both layers of the desktop entry format.
 */
#include "Platform/Desktop/Autostart.h"

#include "Platform/AtomicFile.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The program as an Exec value: quoted, with the characters the desktop entry format reserves
// escaped, so a path with spaces or quotes still names this program.
QString execValue(const QString &program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // A percent sign starts a field code in an Exec value; doubled, it stands for itself.
    quoted.replace(u'%', QLatin1String("%%"));
    // The desktop entry format unescapes backslashes once more before the Exec rules apply.
    quoted.replace(u'\\', QLatin1String("\\\\"));
    // Must follow the doubling of backslashes, or the ones added here would be doubled too. A
    // dollar sign in the path has by now become two backslashes and the dollar sign.
    quoted.replace(u'\n', QLatin1String("\\n")).replace(u'\t', QLatin1String("\\t")).replace(u'\r', QLatin1String("\\r"));
    return u'"' + quoted + u'"';
}

bool isTrue(const QString &value)
{
    return value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool isFalse(const QString &value)
{
    return value.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString Autostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/com.cobaltwren.Cardwell.desktop");
}

bool Autostart::autoLaunch()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Keys count only inside this group, since an entry may hold further groups, such as
            // actions, with keys of their own.
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1);
        if ((key == u"Hidden" && isTrue(value)) || (key == u"X-GNOME-Autostart-enabled" && isFalse(value)))
            return false;
    }
    // An entry that has neither key counts as on, because autostart entries are enabled unless
    // they say otherwise.
    return true;
}

Status Autostart::setAutoLaunch(bool launch)
{
    const QString path = entryPath();
    if (!launch) {
        // An entry that is already gone counts as removed, so turning it off twice succeeds.
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            Log::line("Autostart: cannot remove %@", path);
            return Status::failure(QStringLiteral("The login item “%1” could not be removed.").arg(path));
        }
        return Status::success();
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Cardwell\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(QCoreApplication::applicationFilePath()));
    const Status written = AtomicFile::write(path, entry.toUtf8(), AtomicFile::Access::Shared);
    if (!written)
        Log::line("Autostart: cannot write %@: %@", path, written.error());
    return written;
}
