#pragma once
// The program as cardwell starts it, driven by quit_child (QUIT_CHILD, its path) in a profile of
// its own, and what it prints read back.
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Where a program run in `environment` keeps its settings.
QString childPreferencesFile(const QProcessEnvironment &environment)
{
    QMap<QByteArray, QByteArray> saved;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        saved.insert(name, qgetenv(name));
        qputenv(name, environment.value(QLatin1String(name)).toLocal8Bit());
    }
    const QString file = Paths::preferencesFile(QStringLiteral("com.cobaltwren.Cardwell"));
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        qputenv(it.key().constData(), it.value());
    return file;
}

// A profile and a screen for the driven program.
struct DrivenProfile
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString settingsFile;

    // The offscreen screen is `screen` large; without one, the program shows its windows where
    // the tests do (on the desktop tier, the X server).
    explicit DrivenProfile(const QSize &screen = {}) : DrivenProfile(screen.isValid() ? QList<QRect>{QRect(QPoint(), screen)} : QList<QRect>{}) {}

    // Offscreen screens side by side at these places, the first one primary.
    explicit DrivenProfile(const QList<QRect> &screens)
    {
        for (const auto &[name, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                          {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"},
                                          {"XDG_STATE_HOME", "/.local/state"}, {"XDG_RUNTIME_DIR", ""}})
            environment.insert(QLatin1String(name), home.path() + QLatin1String(folder));
        settingsFile = childPreferencesFile(environment);
        if (screens.isEmpty())
            return;
        QStringList entries;
        for (const QRect &screen : screens)
            entries.append(QStringLiteral(R"({"name": "Desk%1", "x": %2, "y": %3, "width": %4, "height": %5, "logicalDpi": 96})")
                               .arg(entries.size())
                               .arg(screen.x())
                               .arg(screen.y())
                               .arg(screen.width())
                               .arg(screen.height()));
        const QString config = home.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral(R"({"screens": [%1]})").arg(entries.join(u',')).toUtf8());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    }

    QVariantMap settings() const { return PropertyList::readDictionary(settingsFile).valueOr({}); }
    bool setSettings(const QVariantMap &values) const
    {
        return QDir().mkpath(QFileInfo(settingsFile).path()) && PropertyList::writeFile(settingsFile, values).ok();
    }

    // Starts the program, lets it run `steps` and quits it with SIGTERM: what it printed, or
    // empty when it did not get through. With a `desktop` size ("1280x720"), the program runs
    // on a desktop of its own with a screen of that size.
    QByteArray run(const QString &steps, const QString &desktop = {}) const { return drive(steps, desktop, SIGTERM); }

    // The same, then ends it at once: for windows left with edits, whose quit would ask.
    QByteArray look(const QString &steps) const { return drive(steps, {}, SIGKILL); }

    // Starts the program in `child` with `steps` (on a desktop of its own when `desktop` names a
    // screen size), for a test that reads it and waits for its end itself.
    void start(QProcess &child, const QString &steps, const QString &desktop = {}) const
    {
        QProcessEnvironment stepped = environment;
        stepped.insert(QStringLiteral("CW_QUIT_CHILD_STEP"), steps);
        child.setProcessEnvironment(stepped);
        if (desktop.isEmpty())
            child.start(QStringLiteral(QUIT_CHILD), {});
        else
            child.start(QStringLiteral(WITH_DESKTOP), {desktop, QStringLiteral(QUIT_CHILD)});
    }

private:
    QByteArray drive(const QString &steps, const QString &desktop, int ending) const
    {
        QProcess child;
        start(child, steps, desktop);
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(120000))
            output += child.readAllStandardOutput();
        // Ended even when it did not get through, so that a desktop of its own goes too.
        const bool ended = ::kill(pid_t(child.processId()), ending) == 0 && child.waitForFinished(120000);
        const bool quit = ending != SIGTERM || (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0);
        if (!output.contains("ready\n") || !ended || !quit) {
            qWarning("%s%s", output.constData(), child.readAllStandardError().constData());
            return {};
        }
        return output;
    }
};

// The lines of `output` that begin with `what`, without it.
inline QList<QList<int>> printed(const QByteArray &output, const QByteArray &what)
{
    QList<QList<int>> found;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith(what + ' '))
            continue;
        QList<int> numbers;
        for (const QByteArray &word : line.split(' ')) {
            bool number = false;
            const int value = word.toInt(&number);
            if (number)
                numbers.append(value);
        }
        found.append(numbers);
    }
    return found;
}

inline QRect rect(const QList<int> &numbers)
{
    return numbers.size() >= 4 ? QRect(numbers[0], numbers[1], numbers[2], numbers[3]) : QRect();
}

} // namespace
