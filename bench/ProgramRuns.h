#pragma once

// What the benchmarks that exec the program share: a temporary home with the XDG folders inside
// (and a private runtime folder for the single instance's socket), and a run of a program built
// beside the benchmark until it writes its line and ends.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ProgramRuns {

// The home of every program the benchmark runs; made once, before the application object.
inline QTemporaryDir &home()
{
    static QTemporaryDir dir;
    return dir;
}

// Points HOME and the XDG folders into home(); false when they cannot be made.
inline bool useTheHome()
{
    if (!home().isValid())
        return false;
    const QByteArray folder = QFile::encodeName(home().path());
    for (const auto &[name, under] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
                                      {"XDG_CACHE_HOME", "/.cache"}, {"XDG_STATE_HOME", "/.local/state"}})
        qputenv(name, folder + under);
    // The single instance's socket lives in the runtime folder, which must be private.
    const QByteArray runtime = folder + "/runtime";
    if (mkdir(runtime.constData(), 0700) != 0)
        return false;
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

struct Run
{
    bool ok = false;       // the line was read and the program ended with status 0
    double lineMs = 0;     // from exec to the line
    double exitMs = 0;     // from the line to the program's end
    QList<QByteArray> fields; // the line's words, the first one included
};

// Execs `program` (built beside this one), reads up to its line starting with `word` and a
// space (anything written before it is passed over), waits for its end. Its errors go to
// "errors.txt" in the home.
inline Run run(const QString &program, const QByteArray &word)
{
    Run run;
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath() + u'/' + program);
    const QByteArray errors = QFile::encodeName(home().filePath(QStringLiteral("errors.txt")));
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    char *const arguments[] = {const_cast<char *>(path.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, path.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    const QByteArray start = word + ' ';
    QByteArray told;
    char buffer[256];
    qsizetype lineStart = -1;
    const auto findLine = [&] {
        for (qsizetype at = told.indexOf(start); at >= 0; at = told.indexOf(start, at + 1)) {
            if (at == 0 || told.at(at - 1) == '\n')
                return at;
        }
        return qsizetype(-1);
    };
    while ((lineStart = findLine()) < 0 || told.indexOf('\n', lineStart) < 0) {
        const ssize_t read = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (read <= 0)
            break;
        told.append(buffer, read);
    }
    run.lineMs = double(timer.nsecsElapsed()) / 1e6;
    while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
    }
    close(pipeEnds[0]);
    int status = 0;
    const bool waited = waitpid(child, &status, 0) == child;
    run.exitMs = double(timer.nsecsElapsed()) / 1e6 - run.lineMs;
    if (lineStart < 0 || told.indexOf('\n', lineStart) < 0)
        return run;
    run.fields = told.mid(lineStart, told.indexOf('\n', lineStart) - lineStart).split(' ');
    run.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace ProgramRuns
