// The stores and the files that follow them (the task links in the task store, the tasks'
// search-metadata files, the task pages, the contacts' category links) agree after any stop and
// any failure: the program, run as the user runs it (store_child), is killed right after a change
// it makes on the disk, or finds a store it cannot write, and a fresh start finds every link of
// the persons still there, a command whole or absent, and a metadata folder with one file per
// task holding its present content and nothing else.
#include "SmallFileSystem.h"
#include "TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <atomic>
#include <cerrno>
#include <sqlite3.h>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct Run
{
    QByteArray output;
    bool ready = false; // went through its steps (else it was killed, or failed)
    QString stuck;      // why it was stopped past its limit, with what it printed; empty when it ended
};

// The lines of `output` that begin with `what` and a space, without them.
QList<QByteArray> lines(const QByteArray &output, const QByteArray &what)
{
    QList<QByteArray> found;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(what + ' '))
            found.append(line.mid(what.size() + 1));
    }
    return found;
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (!(it.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(path, target)))
            return false;
    }
    return true;
}

// A calendar file of `count` tasks, their UIDs `prefix`-0 and on.
bool writeCalendar(const QString &path, const QString &prefix, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n");
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("BEGIN:VTODO\r\nUID:%1-%2\r\nSUMMARY:Imported %2\r\nEND:VTODO\r\n").arg(prefix).arg(i).toUtf8());
    file.write("END:VCALENDAR\r\n");
    return file.flush();
}

// How long a run may take to get through its steps (a start under the sanitizers on two busy
// cores, an import of thousands of tasks) and to end once told to quit.
constexpr int StepsLimitMs = 5 * 60 * 1000;
constexpr int QuitLimitMs = 2 * 60 * 1000;

// A home folder of its own for the program, with the XDG folders inside.
class Profile
{
public:
    explicit Profile(const QString &home) : m_home(home)
    {
        for (const auto &[name, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                          {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"},
                                          {"XDG_STATE_HOME", "/.local/state"}, {"XDG_RUNTIME_DIR", ""}})
            m_environment.insert(QLatin1String(name), home + QLatin1String(folder));
    }

    QString home() const { return m_home; }

    bool make(int persons, int tasks, int linked) const
    {
        QProcess child;
        child.setProcessEnvironment(m_environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(STORE_CHILD),
                    {QStringLiteral("make"), QString::number(persons), QString::number(tasks), QString::number(linked)});
        if (!child.waitForFinished(QuitLimitMs)) {
            QTest::qFail(qPrintable(stop(child, "did not make its profile").stuck), __FILE__, __LINE__);
            return false;
        }
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    // Starts the program on `child`, which runs `steps`.
    void start(QProcess &child, const QString &steps) const
    {
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("CW_STORE_CHILD_STEPS"), steps);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(STORE_CHILD), {});
    }

    // Starts the program and runs `steps`; once it says "ready", quits it as the desktop does.
    // A run that does not end in time fails the case, with what it printed (the alerts it shows
    // among it).
    Run run(const QString &steps) const
    {
        const Run run = runUnchecked(steps);
        if (!run.stuck.isEmpty())
            QTest::qFail(qPrintable(run.stuck), __FILE__, __LINE__);
        return run;
    }

    // The same, safe on any thread: a run stopped past its limit says why in `stuck`. A light
    // run keeps AddressSanitizer's checks of every access but not its leak check at the exit,
    // its stacks kept for returns and the deep stacks of each allocation: the kill points check
    // the data on the disk, and the other runs check the memory of the same code.
    Run runUnchecked(const QString &steps, bool light = false) const
    {
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("CW_STORE_CHILD_STEPS"), steps);
        if (light && environment.contains(QStringLiteral("ASAN_OPTIONS")))
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               environment.value(QStringLiteral("ASAN_OPTIONS"))
                                   + QStringLiteral(":detect_leaks=0:detect_stack_use_after_return=0:malloc_context_size=2"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(STORE_CHILD), {});
        Run run;
        const QDeadlineTimer deadline(StepsLimitMs);
        while (!run.output.contains("ready\n") && child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            child.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
            run.output += child.readAllStandardOutput();
        }
        run.output += child.readAllStandardOutput();
        run.ready = run.output.contains("ready\n");
        if (run.ready)
            ::kill(pid_t(child.processId()), SIGTERM);
        else if (child.state() != QProcess::NotRunning)
            return stop(child, "did not get through its steps", run);
        if (child.state() != QProcess::NotRunning && !child.waitForFinished(QuitLimitMs))
            return stop(child, "did not end after SIGTERM", run);
        run.output += child.readAllStandardOutput(); // what the quit said
        return run;
    }

private:
    // Kills a child still running past its limit; the run says why, with what it printed.
    static Run stop(QProcess &child, const char *why, Run run = {})
    {
        child.kill();
        child.waitForFinished(QuitLimitMs);
        run.output += child.readAllStandardOutput();
        run.ready = false;
        run.stuck = QStringLiteral("the program %1 in time:\n").arg(QLatin1String(why)) + QString::fromUtf8(run.output);
        return run;
    }

    QString m_home;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

// Another program holding the address book's write lock while it lives (BEGIN IMMEDIATE, as a
// sync tool does); release() ends it.
class BookLock
{
public:
    explicit BookLock(const Profile &profile)
    {
        m_holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_holder.start(QStringLiteral(STORE_CHILD),
                       {QStringLiteral("lock"), profile.home() + QStringLiteral("/.local/share/Cardwell/AddressBook/AddressBook.sqlite")});
        QByteArray said;
        const QDeadlineTimer deadline(QuitLimitMs);
        while (!said.contains("locked\n") && m_holder.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_holder.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
            said += m_holder.readAllStandardOutput();
        }
        m_locked = said.contains("locked\n");
    }
    ~BookLock() { release(); }
    BookLock(const BookLock &) = delete;
    BookLock &operator=(const BookLock &) = delete;

    bool isLocked() const { return m_locked; }
    void release()
    {
        if (m_holder.state() == QProcess::NotRunning)
            return;
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(QuitLimitMs))
            m_holder.kill();
        m_holder.waitForFinished(QuitLimitMs);
    }

private:
    QProcess m_holder;
    bool m_locked = false;
};

// `folder` moved onto a small file system of its own, to be filled by a run's "fill-disk"; the
// file system is empty when it could not be mounted, its error saying why.
std::unique_ptr<SmallFileSystem> onASmallDisk(const QString &folder, qint64 bytes)
{
    const QString kept = folder + QStringLiteral(".kept");
    if (!QDir().rename(folder, kept))
        qFatal("cannot move %s aside", qPrintable(folder));
    auto disk = std::make_unique<SmallFileSystem>(folder, bytes);
    if (disk->isMounted() && !copyTree(kept, folder))
        qFatal("cannot copy %s", qPrintable(kept));
    return disk;
}

// Task UID to its linked contacts, as a report prints them.
QHash<QByteArray, QList<QByteArray>> links(const QByteArray &report)
{
    QHash<QByteArray, QList<QByteArray>> found;
    for (const QByteArray &line : lines(report, "task")) {
        const QList<QByteArray> words = line.split(' ');
        found.insert(words.value(0), words.value(1).isEmpty() ? QList<QByteArray>() : words.value(1).split(','));
    }
    return found;
}

// A folder made read-only in place while it lives (a read-only bind mount over itself): writes
// below it fail for every user, root included, as the tests run.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Empty once the folder is read-only.
    QString error() const { return m_error; }

private:
    QByteArray m_path;
    QString m_error;
    bool m_mounted = false;
};

// The persons of a report whose last name is `name`.
QList<QByteArray> cardsWithLastName(const QByteArray &report, const QByteArray &name)
{
    QList<QByteArray> found;
    for (const QByteArray &card : lines(report, "card")) {
        const qsizetype space = card.indexOf(' ');
        if (card.mid(space + 1).split('|').value(0) == name)
            found.append(card.left(space));
    }
    return found;
}

// What a report finds wrong, against the links before the change: a link of a person still in
// the book gone, a task gone, a metadata file or a page that does not match the store.
QStringList faultsIn(const QByteArray &report, const QHash<QByteArray, QList<QByteArray>> &before)
{
    QStringList faults;
    const QList<QByteArray> personList = lines(report, "person");
    const QSet<QByteArray> persons(personList.cbegin(), personList.cend());
    const QHash<QByteArray, QList<QByteArray>> after = links(report);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key())) {
            faults << QStringLiteral("task %1 is gone").arg(QString::fromLatin1(it.key()));
            continue;
        }
        for (const QByteArray &person : it.value()) {
            if (persons.contains(person) && !after.value(it.key()).contains(person))
                faults << QStringLiteral("task %1 lost its link to %2").arg(QString::fromLatin1(it.key()), QString::fromLatin1(person));
        }
    }
    for (const QByteArray &line : lines(report, "metadata") + lines(report, "page"))
        faults << QString::fromUtf8(line);
    return faults;
}

// The same in what a fresh start reported.
QStringList faultsInStart(const Run &start, const QHash<QByteArray, QList<QByteArray>> &before)
{
    if (!start.ready)
        return {QStringLiteral("the fresh start did not get through:\n") + QString::fromUtf8(start.output)};
    return faultsIn(start.output, before);
}

// The same after a fresh start.
QStringList faultsAfterStart(const Profile &profile, const QHash<QByteArray, QList<QByteArray>> &before)
{
    return faultsInStart(profile.run(QStringLiteral("report")), before);
}

QString bookPath(const Profile &profile)
{
    return profile.home() + QStringLiteral("/.local/share/Cardwell/AddressBook/AddressBook.sqlite");
}

// The last names the address book's file holds, as any reader of it finds them.
QList<QByteArray> lastNamesInBook(const Profile &profile)
{
    QList<QByteArray> names;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(bookPath(profile)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT last_name FROM person_names", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                names.append(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return names;
}

// The records of unfinished work a start set aside in `folder`.
QStringList keptAside(const QString &folder, const QString &record)
{
    return QDir(folder).entryList({record + QStringLiteral(".unreadable-*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

// Which kill points of a long sweep a run takes: every one with CARDWELL_KILL_POINTS=all
// (`ctest -L slow`), else every third from the first, second or third point, chosen at
// random so that runs take them all in turn, or as CARDWELL_KILL_POINTS=0, 1 or 2 says.
struct Share
{
    int every = 1;
    int offset = 0;
};

Share sweepShare()
{
    const QByteArray chosen = qgetenv("CARDWELL_KILL_POINTS");
    if (chosen == "all")
        return {};
    bool given = false;
    const int third = chosen.toInt(&given);
    const Share share{3, given && third >= 0 && third < 3 ? third : int(QRandomGenerator::global()->bounded(3))};
    qInfo("kill points: every third from point %d (CARDWELL_KILL_POINTS=%d takes these again, =all every point)",
          share.offset + 1, share.offset);
    return share;
}

} // namespace

class TestStoreCoherence : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::atomic<int> m_profiles = 0; // copies are made on the kill points' threads too
    std::optional<std::pair<Profile, QByteArray>> m_importedInto;

    // A copy of `templateHome`, a profile of its own.
    Profile copyOf(const Profile &original)
    {
        const QString home = m_folder.filePath(QStringLiteral("profile-%1").arg(++m_profiles));
        if (!copyTree(original.home(), home))
            qFatal("cannot copy %s", qPrintable(original.home()));
        return Profile(home);
    }

    // A run killed after change `killAfter` of its steps, and the next start over what it left.
    struct Point
    {
        int killAfter = 0;
        Run killed;
        QByteArray seen; // what was looked at on the disk between the two
        Run start;

        QString stuck() const { return killed.stuck.isEmpty() ? start.stuck : killed.stuck; }
    };

    // The kill points `kills` of `steps` (%1 the point), each on a copy of `original` with the
    // next start checking what it left (`startSteps`). With `kills` empty, points are taken from
    // the first until a run gets through, the points after it dropped (of them, the share
    // given). The points run side by side, on half the cores this process may use (CTest gives
    // the sweeps two, and runs other tests beside them). A point stopped past its limit ends the
    // list.
    QList<Point> killPoints(const Profile &original, const QString &steps, const QList<int> &kills = {},
                            const QString &startSteps = QStringLiteral("report"), Share share = {},
                            const std::function<QByteArray(const Profile &)> &look = {})
    {
        const int width = std::max(2, QThread::idealThreadCount() / 2);
        QList<Point> points;
        for (int batch = 0; kills.isEmpty() || batch < kills.size(); batch += width) {
            const int size = kills.isEmpty() ? width : std::min<int>(width, kills.size() - batch);
            QList<Point> found(size);
            for (int i = 0; i < size; ++i)
                found[i].killAfter = kills.isEmpty() ? share.offset + 1 + (batch + i) * share.every : kills.at(batch + i);
            Point *const batchPoints = found.data();
            std::atomic<int> next = 0;
            const auto work = [&] {
                for (int i = next++; i < size; i = next++) {
                    Point &point = batchPoints[i];
                    const Profile profile = copyOf(original);
                    point.killed = profile.runUnchecked(steps.arg(point.killAfter), true);
                    if (look)
                        point.seen = look(profile);
                    if (point.killed.stuck.isEmpty())
                        point.start = profile.runUnchecked(startSteps, true);
                    QDir(profile.home()).removeRecursively();
                }
            };
            std::vector<std::thread> threads;
            for (int i = 1; i < size; ++i)
                threads.emplace_back(work);
            work();
            for (std::thread &thread : threads)
                thread.join();
            for (const Point &point : std::as_const(found)) {
                points.append(point);
                if (!point.stuck().isEmpty() || (kills.isEmpty() && point.killed.ready))
                    return points;
            }
        }
        return points;
    }

    // A profile made by the program and started once (its metadata files written), and what
    // that start reported.
    std::pair<Profile, QByteArray> madeProfile(int persons, int tasks, int linked)
    {
        Profile profile(m_folder.filePath(QStringLiteral("made-%1").arg(++m_profiles)));
        if (!profile.make(persons, tasks, linked))
            qFatal("cannot make a profile");
        const Run first = profile.run(QStringLiteral("report"));
        if (!first.ready || !lines(first.output, "metadata").isEmpty())
            qFatal("the first start went wrong:\n%s", first.output.constData());
        return {profile, first.output};
    }

private slots:
    // Deleting contacts linked to tasks, killed after each of its changes on the disk in turn.
    void linkedDeletionKilledAfterEachChange()
    {
        const auto [original, report] = madeProfile(4, 6, 6);
        const QHash<QByteArray, QList<QByteArray>> before = links(report);
        const QString deletion = QStringLiteral("contacts;select-contacts:2;arm:%1;delete-contacts;settle;steps");
        int kills = 0;
        const QList<Point> points = killPoints(original, deletion);
        for (const Point &point : points) {
            QVERIFY2(point.stuck().isEmpty(), qPrintable(point.stuck()));
            const QStringList faults = faultsInStart(point.start, before);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("killed after change %1: %2").arg(point.killAfter).arg(faults.join(u'\n'))));
            if (point.killed.ready) {
                // Went through: every change was a place to stop. (The writers on threads may
                // join two writes of one file in a run, so a run can make a change fewer.)
                const int changes = lines(point.killed.output, "steps").value(0).toInt();
                QVERIFY2(changes > 0 && changes < point.killAfter, point.killed.output.constData());
                break;
            }
            ++kills;
        }
        QVERIFY(points.last().killed.ready);
        QVERIFY(kills >= 3); // the book, the task store and the metadata files
    }

    // Commands that change many tasks at once, each killed at a few points of its writes.
    void bulkChangeKilledMidway_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("linked");
        QTest::newRow("completion") << "tasks;complete-all" << 0;
        QTest::newRow("linked deletion") << "contacts;select-contacts:3;delete-contacts" << 400;
        QTest::newRow("import") << "import:%1" << 0;
    }

    void bulkChangeKilledMidway()
    {
        QFETCH(QString, command);
        QFETCH(int, linked);
        const auto [original, report] = madeProfile(6, 400, linked);
        const QHash<QByteArray, QList<QByteArray>> before = links(report);
        const QString calendar = m_folder.filePath(QStringLiteral("import.ics"));
        if (command.contains(QLatin1String("%1"))) {
            QVERIFY(writeCalendar(calendar, QStringLiteral("imported"), 300));
            command = command.arg(calendar);
        }
        const QString steps = QStringLiteral("arm:%1;") + command + QStringLiteral(";settle;steps");
        const Run counted = copyOf(original).run(steps.arg(0));
        QVERIFY2(counted.ready, counted.output.constData());
        const int changes = lines(counted.output, "steps").value(0).toInt();
        QVERIFY(changes > 20);
        for (const Point &point : killPoints(original, steps, {1, 2, 3, changes / 3, changes / 2, changes - 1})) {
            QVERIFY2(point.stuck().isEmpty(), qPrintable(point.stuck()));
            // Got through: sound only if this run made fewer changes than the one counted (the
            // writers need not gather them alike each time); what it left is checked below.
            QVERIFY2(!point.killed.ready || lines(point.killed.output, "steps").value(0).toInt() < point.killAfter,
                     qPrintable(QStringLiteral("not killed after change %1 (the run made %2)")
                                    .arg(point.killAfter)
                                    .arg(QString::fromUtf8(lines(point.killed.output, "steps").value(0)))));
            const QStringList faults = faultsInStart(point.start, before);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("killed after change %1 of %2: %3")
                                                      .arg(point.killAfter)
                                                      .arg(changes)
                                                      .arg(faults.mid(0, 8).join(u'\n'))));
        }
    }

    // A task import of two files (2,000 tasks) met by a quit (SIGTERM, as a logout sends) wherever
    // it is, or by a backup handed over to be restored: the quit carries the import to its end and
    // the restore is refused, so the next start holds all of it, with its metadata files.
    void importInterrupted_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("quit while the first file is read") << "quit-when:now";
        QTest::newRow("quit between the files") << "quit-when:read";
        QTest::newRow("quit once added, before the save") << "quit-when:added";
        QTest::newRow("restore handed over") << "open:%1;import-end;settle";
    }

    void importInterrupted()
    {
        QFETCH(QString, during);
        if (!m_importedInto)
            m_importedInto = madeProfile(6, 400, 400); // one for every row
        const auto &[original, report] = *m_importedInto;
        const QHash<QByteArray, QList<QByteArray>> before = links(report);
        QStringList calendars;
        for (int file = 0; file < 2; ++file) {
            calendars << m_folder.filePath(QStringLiteral("interrupted-%1.ics").arg(file));
            QVERIFY(writeCalendar(calendars.last(), QStringLiteral("imported-%1").arg(file), 1000));
        }
        if (during.contains(QLatin1String("%1"))) {
            // A package of other tasks: had it been restored, the original ones would be gone.
            const QString package = m_folder.filePath(QStringLiteral("during-import.cw7backup"));
            const Run backingUp = madeProfile(1, 5, 0).first.run(QStringLiteral("backup:%1").arg(package));
            QVERIFY2(backingUp.ready && !backingUp.output.contains("backup not written"), backingUp.output.constData());
            during = during.arg(package);
        }
        const Profile profile = copyOf(original);
        const Run importing = profile.run(QStringLiteral("tasks;import-begin:%1;import-begin:%2;").arg(calendars.at(0), calendars.at(1)) + during);
        QVERIFY2(!importing.output.contains("failed "), importing.output.constData());
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        const QStringList faults = faultsIn(start.output, before);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
        QCOMPARE(lines(start.output, "task").size(), 2400);
    }

    // The address book cannot be written while linked contacts are deleted (another program holds
    // its write lock past the busy timeout, or its disk is full): the task archive waits for it,
    // the window goes on meanwhile, and after a quit or a kill the next start has both contacts
    // back with every link. (A quit while the book is locked takes the quit's way of a full disk,
    // after three busy timeouts more.)
    void linkedDeletionWithTheBookUnwritable_data()
    {
        QTest::addColumn<bool>("locked"); // else a full disk
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("kept"); // the deletion reached the disk, in the book's journal
        QTest::newRow("locked, killed") << true << ";crash" << true;
        QTest::newRow("full disk, quit") << false << ";alerts:Quit Anyway" << false;
        QTest::newRow("full disk, killed") << false << ";crash" << false;
    }

    void linkedDeletionWithTheBookUnwritable()
    {
        QFETCH(bool, locked);
        QFETCH(QString, stop);
        QFETCH(bool, kept);
        const auto [original, report] = madeProfile(4, 8, 8);
        const Profile profile = copyOf(original);
        const QString bookFolder = profile.home() + QStringLiteral("/.local/share/Cardwell/AddressBook");
        std::unique_ptr<BookLock> lock;
        std::unique_ptr<SmallFileSystem> disk;
        QString fill;
        if (locked) {
            lock = std::make_unique<BookLock>(profile);
            QVERIFY2(lock->isLocked(), "the other program could not lock the address book");
        } else {
            // The book alone on a small file system, filled once the program runs.
            disk = onASmallDisk(bookFolder, 4 * 1024 * 1024);
            QVERIFY2(disk->isMounted(), qPrintable(disk->error()));
            fill = QStringLiteral(";fill-disk:") + bookFolder;
        }
        const Run deleting =
            profile.run(QStringLiteral("contacts") + fill + QStringLiteral(";select-contacts:2;delete-contacts;saving;settle") + stop);
        if (locked) {
            lock->release();
            // The book's save waits for the lock on the writer's thread, not the window's.
            QVERIFY2(deleting.output.contains("saving yes"), deleting.output.constData());
        } else {
            QVERIFY(QFile::remove(bookFolder + QStringLiteral("/filler")));
        }
        QCOMPARE(deleting.ready, !stop.contains(QLatin1String("crash")));
        if (deleting.ready) // the quit told what it could not keep
            QVERIFY2(deleting.output.contains("your last changes to it are lost if you quit now."), deleting.output.constData());
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        QCOMPARE(lines(start.output, "person").size(), kept ? 2 : 4);
        if (!kept)
            QCOMPARE(links(start.output), links(report));
        const QStringList faults = faultsIn(start.output, links(report));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The book locked by another program through the quit, after a linked deletion, a rename and
    // the completion of every task: the quit tells that the changes wait for the next start,
    // waits once for the lock, and the next start, the lock gone, writes them all to the book.
    // Without the settling, the quit comes while the book's save still waits for the lock.
    void changesKeptThroughAQuitWithTheBookLocked_data()
    {
        QTest::addColumn<QString>("beforeQuit");
        QTest::newRow("settled") << QStringLiteral("settle;");
        QTest::newRow("a save under way") << QString();
    }

    void changesKeptThroughAQuitWithTheBookLocked()
    {
        QFETCH(QString, beforeQuit);
        const auto [original, report] = madeProfile(4, 100, 8);
        const Profile profile = copyOf(original);
        auto lock = std::make_unique<BookLock>(profile);
        QVERIFY2(lock->isLocked(), "the other program could not lock the address book");
        const Run changing = profile.run(QStringLiteral("contacts;select-contacts:2;delete-contacts;select-named:Person 00003;"
                                                        "rename-in-window:Renamed;tasks;complete-all;")
                                         + beforeQuit + QStringLiteral("alerts:Quit"));
        lock->release();
        QVERIFY2(changing.ready, changing.output.constData());
        QVERIFY2(changing.output.contains("alert Some changes could not be saved. | The address book could not be saved: your "
                                          "changes are kept and saved at the next start."),
                 changing.output.constData());
        // Other programs never see tasks the next start would not show.
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        QCOMPARE(lines(start.output, "person").size(), 2);
        QCOMPARE(cardsWithLastName(start.output, "Renamed").size(), 1);
        QCOMPARE(lines(start.output, "done").size(), 100);
        const QStringList faults = faultsIn(start.output, links(report));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
        // In the book itself now: nothing is owed any more.
        QVERIFY(!QFileInfo::exists(profile.home() + QStringLiteral("/.local/share/Cardwell/AddressBook/AddressBook.sqlite.unsaved")));
    }

    // The book's changes cannot reach the disk at all (locked, its journal blocked): the tasks
    // wait with them, the quit says both are lost, and the calendar file other programs read is
    // not written ahead of the task archive.
    void calendarFileNeverAheadOfTheArchive()
    {
        const auto [original, report] = madeProfile(4, 20, 8);
        const Profile profile = copyOf(original);
        const QString data = profile.home() + QStringLiteral("/.local/share/Cardwell");
        BookLock lock(profile);
        QVERIFY2(lock.isLocked(), "the other program could not lock the address book");
        const Run changing = profile.run(QStringLiteral("contacts;block-file:AddressBook/AddressBook.sqlite.unsaved;select-contacts:1;"
                                                        "delete-contacts;tasks;complete-all;settle;alerts:Quit Anyway"));
        lock.release();
        QVERIFY2(changing.ready, changing.output.constData());
        QVERIFY2(changing.output.contains("your last changes to it are lost if you quit now. / The tasks could not be saved: "
                                          "your changes to them are lost if you quit now."),
                 changing.output.constData());
        QFile calendar(data + QStringLiteral("/CardwellTodo.ics"));
        QVERIFY(calendar.open(QIODevice::ReadOnly));
        QVERIFY(!calendar.readAll().contains("COMPLETED"));
    }

    // A task import on a full data disk: the user is told when the tasks cannot be saved, and at
    // the quit that they would be lost; room made and Try Again keeps the import.
    void taskImportOnAFullDisk()
    {
        const auto [original, report] = madeProfile(2, 10, 0);
        const Profile profile = copyOf(original);
        const QString data = profile.home() + QStringLiteral("/.local/share/Cardwell");
        const std::unique_ptr<SmallFileSystem> disk = onASmallDisk(data, 8 * 1024 * 1024);
        QVERIFY2(disk->isMounted(), qPrintable(disk->error()));
        const QString calendar = m_folder.filePath(QStringLiteral("full-disk.ics"));
        QVERIFY(writeCalendar(calendar, QStringLiteral("imported"), 300));
        const Run importing = profile.run(QStringLiteral("tasks;fill-disk:%1;import:%2;settle;alerts:Try Again:%1/filler").arg(data, calendar));
        QVERIFY2(importing.ready, importing.output.constData());
        QVERIFY2(importing.output.contains("alert The tasks could not be saved. | "), importing.output.constData());
        QVERIFY2(importing.output.contains("alert Some changes could not be saved. | The tasks could not be saved: your "
                                           "changes to them are lost if you quit now."),
                 importing.output.constData());
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        QCOMPARE(links(start.output).size(), 310);
        const QStringList faults = faultsIn(start.output, links(report));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
    }

    // A linked contact renamed, by the mass edit's OK or in its own window, or every name shown
    // the other way round: the metadata files of the tasks name the contacts by their new names,
    // at once and after a fresh start.
    void renamedContactRewritesTaskMetadata_data()
    {
        QTest::addColumn<QString>("rename");
        QTest::addColumn<int>("renamed");
        QTest::newRow("mass edit") << "mass-edit:Renamed::" << 2;
        QTest::newRow("contact window") << "rename-in-window:Renamed" << 1;
        QTest::newRow("full names starting with the last name") << "last-name-first" << 0;
    }

    void renamedContactRewritesTaskMetadata()
    {
        QFETCH(QString, rename);
        QFETCH(int, renamed);
        const auto [original, report] = madeProfile(4, 6, 6);
        const Profile profile = copyOf(original);
        const Run renaming = profile.run(QStringLiteral("contacts;select-contacts:2;") + rename + QStringLiteral(";report"));
        QVERIFY2(renaming.ready, renaming.output.constData());
        QCOMPARE(cardsWithLastName(renaming.output, "Renamed").size(), renamed);
        const QList<QByteArray> stale = lines(renaming.output, "metadata") + lines(renaming.output, "page");
        QVERIFY2(stale.isEmpty(), stale.join('\n').constData());
        const QStringList faults = faultsAfterStart(profile, links(report));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A mass edit (names, phone, category) killed after each of its changes on the disk in turn:
    // the next start shows it whole or not at all, and the metadata of the tasks of the contacts
    // renamed matches.
    void massEditKilledAfterEachChange()
    {
        const auto [original, report] = madeProfile(4, 2, 2);
        const QHash<QByteArray, QList<QByteArray>> before = links(report);
        const QList<QByteArray> absent = lines(report, "card");
        const QString edit = QStringLiteral("contacts;select-contacts:3;arm:%1;mass-edit:Renamed:0612345678:1;settle;steps");
        const Profile whole = copyOf(original);
        const Run counted = whole.run(edit.arg(0));
        QVERIFY2(counted.ready, counted.output.constData());
        const int changes = lines(counted.output, "steps").value(0).toInt();
        const Run wholeStart = whole.run(QStringLiteral("report"));
        const QList<QByteArray> edited = lines(wholeStart.output, "card");
        QCOMPARE(cardsWithLastName(wholeStart.output, "Renamed").size(), 3);
        QCOMPARE(std::count_if(edited.cbegin(), edited.cend(), [](const QByteArray &card) { return card.endsWith("|0612345678|1"); }),
                 3);
        QElapsedTimer timer;
        timer.start();
        QList<int> kills(changes);
        std::iota(kills.begin(), kills.end(), 1);
        for (const Point &point : killPoints(original, edit, kills)) {
            QVERIFY2(point.stuck().isEmpty(), qPrintable(point.stuck()));
            // Got through: sound only if this run made fewer changes than the one counted (the
            // writers need not gather them alike each time); what it left is checked below.
            QVERIFY2(!point.killed.ready || lines(point.killed.output, "steps").value(0).toInt() < point.killAfter,
                     qPrintable(QStringLiteral("not killed after change %1 (the run made %2)")
                                    .arg(point.killAfter)
                                    .arg(QString::fromUtf8(lines(point.killed.output, "steps").value(0)))));
            QVERIFY2(point.start.ready, point.start.output.constData());
            const QList<QByteArray> cards = lines(point.start.output, "card");
            QVERIFY2(cards == absent || cards == edited,
                     qPrintable(QStringLiteral("killed after change %1 of %2, half applied:\n%3")
                                    .arg(point.killAfter)
                                    .arg(changes)
                                    .arg(QString::fromUtf8(cards.join('\n')))));
            const QStringList faults = faultsIn(point.start.output, before);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("killed after change %1 of %2: %3")
                                                      .arg(point.killAfter)
                                                      .arg(changes)
                                                      .arg(faults.join(u'\n'))));
        }
        qInfo("%d kills in %lld s", changes, timer.elapsed() / 1000);
    }

    // A mass edit whose category links cannot be written, then a later change of one of its
    // contacts: renamed in its window (both in the book on the disk, the links still unwritable
    // through the quit, which the user quits anyway), or put in another category once the links file can be written again,
    // then a crash. The next start finishes what the edit still owes and keeps the later change.
    void massEditWithUnwritableLinksKeepsLaterChanges_data()
    {
        QTest::addColumn<QString>("later");
        QTest::addColumn<QByteArrayList>("expected"); // the ends of the edited contacts' cards
        QTest::newRow("renamed, then a quit") << "rename-in-window:Later;alerts:Quit Anyway" << QByteArrayList{" Renamed||1", " Later||1"};
        QTest::newRow("another category, then a crash")
            << "unblock-file:labelsProperties.plist;mark-category:2;crash" << QByteArrayList{" Renamed||1", " Renamed||2"};
    }

    void massEditWithUnwritableLinksKeepsLaterChanges()
    {
        QFETCH(QString, later);
        QFETCH(QByteArrayList, expected);
        const auto [original, report] = madeProfile(4, 0, 0);
        const Profile profile = copyOf(original);
        const Run editing = profile.run(QStringLiteral("contacts;block-file:labelsProperties.plist;select-contacts:2;"
                                                       "mass-edit:Renamed::1;select-named:Renamed;")
                                        + later);
        QCOMPARE(editing.ready, !later.endsWith(QLatin1String("crash")));
        QVERIFY2(!editing.output.contains("failed "), editing.output.constData());
        const QFileInfo links(profile.home() + QStringLiteral("/.local/share/Cardwell/labelsProperties.plist"));
        QVERIFY(!links.isDir() || QDir(links.filePath()).removeRecursively());
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        const QList<QByteArray> cards = lines(start.output, "card");
        const auto count = [&cards](const QByteArray &end) {
            return std::count_if(cards.cbegin(), cards.cend(), [&end](const QByteArray &card) { return card.endsWith(end); });
        };
        for (const QByteArray &end : std::as_const(expected))
            QVERIFY2(count(end) == 1, cards.join('\n').constData());
    }

    // A store left empty with the mark that its metadata may not match (every task deleted, then
    // a stop before the files went): the next start checks the folder and empties it of the files
    // of tasks gone.
    void emptyStoreWithTheMarkIsChecked()
    {
        const auto [original, report] = madeProfile(2, 0, 0);
        const Profile profile = copyOf(original);
        const QString folder = profile.home() + QStringLiteral("/.cache/Cardwell/Metadata/Tasks");
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 3; ++i) {
            QFile orphan(folder + QStringLiteral("/gone-%1.cw7task").arg(i));
            QVERIFY(orphan.open(QIODevice::WriteOnly));
        }
        const QString mark = profile.home() + QStringLiteral("/.local/share/Cardwell/TaskMetadata.unchecked");
        QVERIFY(QFile(mark).open(QIODevice::WriteOnly));
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        QVERIFY(links(start.output).isEmpty());
        const QList<QByteArray> faults = lines(start.output, "metadata");
        QVERIFY2(faults.isEmpty(), faults.join('\n').constData());
        QVERIFY(!QFileInfo::exists(mark));
    }

    // The cache folder read-only while tasks change, so that their metadata files cannot follow,
    // then writable again: the next start mends every file.
    void readOnlyCacheFolderThenWritable()
    {
        const auto [original, report] = madeProfile(2, 50, 0);
        const Profile profile = copyOf(original);
        {
            const ReadOnlyFolder readOnly(profile.home() + QStringLiteral("/.cache/Cardwell"));
            QVERIFY2(readOnly.error().isEmpty(), qPrintable(readOnly.error()));
            const Run changing = profile.run(QStringLiteral("tasks;complete-all;report"));
            QVERIFY2(changing.ready, changing.output.constData());
            QCOMPARE(lines(changing.output, "metadata").size(), 50); // nothing followed
        }
        const QStringList faults = faultsAfterStart(profile, links(report));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 8).join(u'\n')));
    }

    // A restore killed after each of its changes on the disk in turn: the next start finds the
    // contacts, their categories and the tasks all as before the restore or all as in the
    // package, and the metadata matching the task store. The package is taken before two
    // contacts are renamed and put in a category and the tasks completed; a mass edit whose
    // record is still there when the restore begins (its links written again only by the
    // restore) never lands on the package's contacts, and would hide categories half restored.
    // Runs go on until one is not killed, however many changes a run makes; a run of the tests
    // takes a third of the points, `ctest -L slow` every one.
    void restoreKilledAfterEachChange_data()
    {
        QTest::addColumn<QStringList>("leftOut"); // members taken out of the package
        QTest::addColumn<QString>("before");      // steps of the restore's run before it
        QTest::newRow("tasks alone")
            << QStringList{QStringLiteral("ab.abbu"), QStringLiteral("labels.plist"), QStringLiteral("labelsProperties.plist"),
                           QStringLiteral("Communications")}
            << QString();
        QTest::newRow("book, categories and tasks") << QStringList() << QString();
        QTest::newRow("book, categories and tasks, with a mass-edit record")
            << QStringList()
            << QStringLiteral("contacts;block-file:labelsProperties.plist;select-contacts:2;mass-edit:Other::2;"
                              "unblock-file:labelsProperties.plist;");
    }

    void restoreKilledAfterEachChange()
    {
        QFETCH(QStringList, leftOut);
        QFETCH(QString, before);
        const auto [original, report] = madeProfile(4, 2, 2);
        const QString package = m_folder.filePath(QStringLiteral("killed-restore-%1.cw7backup").arg(m_profiles.load()));
        const Profile changed = copyOf(original);
        const Run preparing = changed.run(
            QStringLiteral("backup:%1;contacts;select-contacts:2;mass-edit:Renamed::1;tasks;complete-all;settle").arg(package));
        QVERIFY2(preparing.ready && !preparing.output.contains("backup not written"), preparing.output.constData());
        for (const QString &member : std::as_const(leftOut)) {
            const QFileInfo entry(package + u'/' + member);
            QVERIFY(entry.isDir() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath()));
        }
        // The contacts, their categories and the tasks a start shows.
        const auto state = [](const QByteArray &output) {
            QList<QByteArray> found = lines(output, "card") + lines(output, "task");
            std::sort(found.begin(), found.end());
            return found;
        };
        const auto startState = [&state](const Profile &profile) {
            const Run start = profile.run(QStringLiteral("report"));
            if (!start.ready)
                qFatal("the start did not get through:\n%s", start.output.constData());
            return state(start.output);
        };
        const Profile unrestored = copyOf(changed);
        if (!before.isEmpty()) {
            const Run run = unrestored.run(before);
            QVERIFY2(run.ready, run.output.constData());
        }
        const QList<QByteArray> asBefore = startState(unrestored);
        const QString restoring = before + QStringLiteral("arm:%1;restore:") + package + QStringLiteral(";settle;steps");
        const Profile restored = copyOf(changed);
        const Run whole = restored.run(restoring.arg(0));
        QVERIFY2(whole.ready, whole.output.constData());
        const QList<QByteArray> asInPackage = startState(restored);
        QVERIFY(asBefore != asInPackage);
        QElapsedTimer timer;
        timer.start();
        int kills = 0;
        const QList<Point> points = killPoints(changed, restoring, {}, QStringLiteral("report"), sweepShare());
        for (const Point &point : points) {
            QVERIFY2(point.stuck().isEmpty(), qPrintable(point.stuck()));
            QVERIFY2(point.start.ready, point.start.output.constData());
            const QList<QByteArray> found = state(point.start.output);
            QVERIFY2(found == asBefore || found == asInPackage,
                     qPrintable(QStringLiteral("killed after change %1, mixed:\n%2")
                                    .arg(point.killAfter)
                                    .arg(QString::fromUtf8(found.join('\n')))));
            const QList<QByteArray> faults = lines(point.start.output, "metadata") + lines(point.start.output, "page");
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("killed after change %1: %2")
                                                      .arg(point.killAfter)
                                                      .arg(QString::fromUtf8(faults.join('\n')))));
            if (point.killed.ready) {
                // Went through: every change was a place to stop. (The writers on threads may
                // join two writes of one file in a run, so a run can make a change fewer.)
                const int changes = lines(point.killed.output, "steps").value(0).toInt();
                QVERIFY2(changes > 0 && changes < point.killAfter, point.killed.output.constData());
                break;
            }
            ++kills;
        }
        QVERIFY(points.last().killed.ready);
        QVERIFY(points.last().killAfter > 10);
        qInfo("%d kills in %lld s", kills, timer.elapsed() / 1000);
    }

    // A restore while the files of a bulk change are still being written: nothing written for
    // the tasks before the restore lands after it, neither a metadata file nor a page.
    void restoreDuringPendingWrites()
    {
        const auto [original, report] = madeProfile(6, 2000, 0);
        const Profile profile = copyOf(original);
        const QString package = m_folder.filePath(QStringLiteral("before.cw7backup"));
        const Run restoring = profile.run(QStringLiteral("backup:%1;tasks;complete-all;restore:%1;settle;report").arg(package));
        QVERIFY2(restoring.ready, restoring.output.constData());
        QVERIFY(!restoring.output.contains("backup not written"));
        const QList<QByteArray> faults = lines(restoring.output, "metadata") + lines(restoring.output, "page");
        QVERIFY2(faults.isEmpty(), faults.mid(0, 8).join('\n').constData());
        QCOMPARE(links(restoring.output).size(), 2000);
    }

    // Changes the book could not take wait in its journal; once it can, a later change is saved,
    // and the run is killed after each change on the disk of that save in turn. The next start
    // shows what the book on the disk holds when the later save reached it, never the journal's
    // older change over it.
    void bookJournalSettledByALaterSaveKilledAfterEachChange()
    {
        const auto [original, report] = madeProfile(2, 0, 0);
        const QString steps = QStringLiteral("contacts;lock-book;select-contacts:1;rename-in-window:Edited;book-saved;unlock-book;"
                                             "select-named:Edited;arm:%1;rename-in-window:Later;book-saved;steps");
        const Run counted = copyOf(original).run(steps.arg(0));
        QVERIFY2(counted.ready, counted.output.constData());
        const int changes = lines(counted.output, "steps").value(0).toInt();
        QVERIFY2(changes > 1, counted.output.constData());
        QList<int> kills(changes);
        std::iota(kills.begin(), kills.end(), 1);
        const auto inBook = [](const Profile &profile) { return lastNamesInBook(profile).join(','); };
        for (const Point &point : killPoints(original, steps, kills, QStringLiteral("alerts:OK;report"), {}, inBook)) {
            QVERIFY2(point.stuck().isEmpty(), qPrintable(point.stuck()));
            QVERIFY2(point.start.ready, point.start.output.constData());
            const QByteArray expected = point.seen.split(',').contains("Later") ? "Later" : "Edited";
            // Nothing to tell either: the journal was applied, or the book holds all of it.
            QVERIFY2(cardsWithLastName(point.start.output, expected).size() == 1 && !point.start.output.contains("alert "),
                     qPrintable(QStringLiteral("killed after change %1 of %2 (%3), the book holding %4:\n%5")
                                    .arg(point.killAfter)
                                    .arg(changes)
                                    .arg(point.killed.ready ? QStringLiteral("went through") : QStringLiteral("killed"))
                                    .arg(QString::fromUtf8(point.seen))
                                    .arg(QString::fromUtf8(point.start.output))));
        }
    }

    // A journal the quit promised to apply that the next start cannot apply to the book it finds:
    // damaged, something else in its place, or the book not the one it was written for. It is
    // applied to nothing, kept aside, and the user is told where.
    void bookJournalNotForThisBookIsKeptAside_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change : {"cut", "empty", "garbage", "folder", "link", "another book", "an older copy",
                                   "book gone"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void bookJournalNotForThisBookIsKeptAside()
    {
        QFETCH(QString, change);
        const auto [original, report] = madeProfile(2, 0, 0);
        const Profile profile = copyOf(original);
        const QString book = bookPath(profile);
        const QString journal = book + QStringLiteral(".unsaved");
        const QString older = m_folder.filePath(QStringLiteral("older-%1.sqlite").arg(m_profiles));
        if (change == QLatin1String("an older copy")) {
            QVERIFY(QFile::copy(book, older));
            const Run saving = profile.run(QStringLiteral("contacts;select-contacts:1;rename-in-window:Saved;book-saved"));
            QVERIFY2(saving.ready, saving.output.constData());
        }
        {
            BookLock lock(profile);
            QVERIFY(lock.isLocked());
            const Run changing = profile.run(QStringLiteral("contacts;select-contacts:2;rename-in-window:Edited;book-saved;alerts:Quit"));
            QVERIFY2(changing.ready, changing.output.constData());
        }
        QVERIFY(QFileInfo(journal).isFile());
        QFile file(journal);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.close();
        const auto replaceBook = [&book](const QString &with) {
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(book + QLatin1String(suffix));
            return with.isEmpty() || QFile::copy(with, book);
        };
        const auto rewrite = [&journal](const QByteArray &bytes) {
            QFile out(journal);
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
        };
        if (change == QLatin1String("cut"))
            QVERIFY(rewrite(written.left(written.size() / 2)));
        else if (change == QLatin1String("empty"))
            QVERIFY(rewrite({}));
        else if (change == QLatin1String("garbage"))
            QVERIFY(rewrite(QByteArray(written.size(), 'x')));
        else if (change == QLatin1String("folder"))
            QVERIFY(QFile::remove(journal) && QDir().mkpath(journal + QStringLiteral("/inner")));
        else if (change == QLatin1String("link")) {
            const QString elsewhere = m_folder.filePath(QStringLiteral("elsewhere-%1.unsaved").arg(m_profiles));
            QVERIFY(QFile::rename(journal, elsewhere) && QFile::link(elsewhere, journal));
        } else if (change == QLatin1String("another book")) {
            const auto [other, otherReport] = madeProfile(3, 0, 0);
            QVERIFY(replaceBook(bookPath(other)));
        } else if (change == QLatin1String("an older copy")) {
            QVERIFY(replaceBook(older));
        } else if (change == QLatin1String("book gone")) {
            QVERIFY(replaceBook({}));
        }
        const QList<QByteArray> inBook = lastNamesInBook(profile);
        const Run start = profile.run(QStringLiteral("alerts:OK;report"));
        QVERIFY2(start.ready, start.output.constData());
        QVERIFY2(start.output.contains("alert Some changes could not be applied. | "), start.output.constData());
        const QStringList kept = keptAside(QFileInfo(journal).absolutePath(), QFileInfo(journal).fileName());
        QCOMPARE(kept.size(), 1);
        QVERIFY2(start.output.contains(kept.constFirst().toUtf8()), start.output.constData());
        QVERIFY(!QFileInfo(journal).exists() && !QFileInfo(journal).isSymLink());
        QVERIFY2(cardsWithLastName(start.output, "Edited").isEmpty(), start.output.constData());
        QCOMPARE(lines(start.output, "person").size(), change == QLatin1String("book gone") ? 0 : inBook.size());
    }

    // A mass edit made with the book locked, then a rename of one of its contacts, both kept in
    // the book's journal through the quit: the next start applies the journal, and of the edit
    // only what the book lacks, so that the rename stays.
    void massEditThenRenameKeptInTheJournal()
    {
        const auto [original, report] = madeProfile(4, 0, 0);
        const Profile profile = copyOf(original);
        const Run editing = profile.run(QStringLiteral("contacts;lock-book;select-contacts:2;mass-edit:Mass::1;book-saved;"
                                                       "select-named:Mass;rename-in-window:Later;book-saved;alerts:Quit"));
        QVERIFY2(editing.ready, editing.output.constData());
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        const QList<QByteArray> cards = lines(start.output, "card");
        const auto count = [&cards](const QByteArray &end) {
            return std::count_if(cards.cbegin(), cards.cend(), [&end](const QByteArray &card) { return card.endsWith(end); });
        };
        QVERIFY2(count(" Mass||1") == 1 && count(" Later||1") == 1, cards.join('\n').constData());
    }

    // A contact put in a category on a full disk: the quit says the categories would be lost,
    // and Try Again once room is made keeps them for the next start.
    void categoryLinksOnAFullDiskThroughTheQuit()
    {
        const auto [original, report] = madeProfile(2, 0, 0);
        const Profile profile = copyOf(original);
        const QString data = profile.home() + QStringLiteral("/.local/share/Cardwell");
        const std::unique_ptr<SmallFileSystem> disk = onASmallDisk(data, 8 * 1024 * 1024);
        QVERIFY2(disk->isMounted(), qPrintable(disk->error()));
        const Run marking = profile.run(
            QStringLiteral("contacts;select-contacts:1;fill-disk:%1;mark-category:1;alerts:Try Again:%1/filler").arg(data));
        QVERIFY2(marking.ready, marking.output.constData());
        QVERIFY2(marking.output.contains("alert Some changes could not be saved. | The categories could not be saved: your "
                                         "changes to them are lost if you quit now."),
                 marking.output.constData());
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        const QList<QByteArray> cards = lines(start.output, "card");
        QVERIFY2(std::count_if(cards.cbegin(), cards.cend(), [](const QByteArray &card) { return card.endsWith("||1"); }) == 1,
                 cards.join('\n').constData());
    }

    // A stop by signal while the quit's alert waits on the user ends the program: at once when
    // the book's journal keeps every change, after one more try of the writes when something
    // would be lost (room made meanwhile: the categories are written then).
    void signalDuringTheQuitAlert_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("everything in the journal") << false;
        QTest::newRow("the categories would be lost") << true;
    }

    void signalDuringTheQuitAlert()
    {
        QFETCH(bool, fullDisk);
        const auto [original, report] = madeProfile(2, 0, 0);
        const Profile profile = copyOf(original);
        const QString data = profile.home() + QStringLiteral("/.local/share/Cardwell");
        std::unique_ptr<SmallFileSystem> disk;
        if (fullDisk) {
            disk = onASmallDisk(data, 8 * 1024 * 1024);
            QVERIFY2(disk->isMounted(), qPrintable(disk->error()));
        }
        QProcess child;
        profile.start(child, fullDisk ? QStringLiteral("contacts;select-contacts:1;fill-disk:%1;mark-category:1").arg(data)
                                      : QStringLiteral("contacts;lock-book;select-contacts:1;rename-in-window:Edited;book-saved"));
        QByteArray output;
        const auto waitFor = [&](const QByteArray &text) {
            QElapsedTimer waited;
            waited.start();
            while (!output.contains(text) && child.state() != QProcess::NotRunning && waited.elapsed() < 120000) {
                child.waitForReadyRead(1000);
                output += child.readAllStandardOutput();
            }
            return output.contains(text);
        };
        QVERIFY2(waitFor("ready\n"), output.constData());
        ::kill(pid_t(child.processId()), SIGTERM);
        QVERIFY2(waitFor("alert Some changes could not be saved. | "), output.constData());
        QCOMPARE(output.contains("are lost if you quit now"), fullDisk);
        if (fullDisk)
            QVERIFY(QFile::remove(data + QStringLiteral("/filler")));
        ::kill(pid_t(child.processId()), SIGTERM);
        QVERIFY2(child.waitForFinished(120000), output.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const Run start = profile.run(QStringLiteral("report"));
        QVERIFY2(start.ready, start.output.constData());
        const QList<QByteArray> cards = lines(start.output, "card");
        const QByteArray kept = fullDisk ? QByteArray("||1") : QByteArray(" Edited||");
        QVERIFY2(std::count_if(cards.cbegin(), cards.cend(), [&kept](const QByteArray &card) { return card.endsWith(kept); }) == 1,
                 cards.join('\n').constData());
    }
};

CW_TEST_MAIN(TestStoreCoherence)
#include "tst_StoreCoherence.moc"
