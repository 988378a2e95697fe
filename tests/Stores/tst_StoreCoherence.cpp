// The stores and the files that follow them (the task links in the task store, the tasks'
// search-metadata files, the task pages) agree after any stop: the program, run as the user runs
// it (store_child), is killed right after a change it makes on the disk, and a fresh start finds
// every link of the persons still there, and a metadata folder with one file per task holding
// its present content and nothing else.
#include "TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>

namespace {

struct Run
{
    QByteArray output;
    bool ready = false; // went through its steps (else it was killed, or failed)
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
        return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }

    // Starts the program and runs `steps`; once it says "ready", quits it as the desktop does.
    Run run(const QString &steps) const
    {
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("CW_STORE_CHILD_STEPS"), steps);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(STORE_CHILD), {});
        Run run;
        while (!run.output.contains("ready\n") && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(-1);
            run.output += child.readAllStandardOutput();
        }
        run.output += child.readAllStandardOutput();
        run.ready = run.output.contains("ready\n");
        if (run.ready)
            ::kill(pid_t(child.processId()), SIGTERM);
        child.waitForFinished(-1);
        return run;
    }

private:
    QString m_home;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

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

// What a fresh start finds wrong, against the links before the change: a link of a person still
// in the book gone, a task gone, a metadata file or a page that does not match the store.
QStringList faultsAfterStart(const Profile &profile, const QHash<QByteArray, QList<QByteArray>> &before)
{
    const Run start = profile.run(QStringLiteral("report"));
    if (!start.ready)
        return {QStringLiteral("the fresh start did not get through:\n") + QString::fromUtf8(start.output)};
    QStringList faults;
    const QList<QByteArray> personList = lines(start.output, "person");
    const QSet<QByteArray> persons(personList.cbegin(), personList.cend());
    const QHash<QByteArray, QList<QByteArray>> after = links(start.output);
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
    for (const QByteArray &line : lines(start.output, "metadata") + lines(start.output, "page"))
        faults << QString::fromUtf8(line);
    return faults;
}

} // namespace

class TestStoreCoherence : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    int m_profiles = 0;

    // A copy of `templateHome`, a profile of its own.
    Profile copyOf(const Profile &original)
    {
        const QString home = m_folder.filePath(QStringLiteral("profile-%1").arg(++m_profiles));
        if (!copyTree(original.home(), home))
            qFatal("cannot copy %s", qPrintable(original.home()));
        return Profile(home);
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
        for (int killAfter = 1;; ++killAfter) {
            const Profile profile = copyOf(original);
            const Run deleting = profile.run(deletion.arg(killAfter));
            const QStringList faults = faultsAfterStart(profile, before);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("killed after change %1: %2").arg(killAfter).arg(faults.join(u'\n'))));
            if (deleting.ready) {
                // Went through: every change was a place to stop.
                QCOMPARE(lines(deleting.output, "steps").value(0).toInt(), killAfter - 1);
                break;
            }
            ++kills;
        }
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
            QFile file(calendar);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n");
            for (int i = 0; i < 300; ++i)
                file.write(QStringLiteral("BEGIN:VTODO\r\nUID:imported-%1\r\nSUMMARY:Imported %1\r\nEND:VTODO\r\n").arg(i).toUtf8());
            file.write("END:VCALENDAR\r\n");
            file.close();
            command = command.arg(calendar);
        }
        const QString steps = QStringLiteral("arm:%1;") + command + QStringLiteral(";settle;steps");
        const Run counted = copyOf(original).run(steps.arg(0));
        QVERIFY2(counted.ready, counted.output.constData());
        const int changes = lines(counted.output, "steps").value(0).toInt();
        QVERIFY(changes > 20);
        for (const int killAfter : {1, 2, 3, changes / 3, changes / 2, changes - 1}) {
            const Profile profile = copyOf(original);
            const Run killed = profile.run(steps.arg(killAfter));
            QVERIFY2(!killed.ready, qPrintable(QStringLiteral("not killed after change %1").arg(killAfter)));
            const QStringList faults = faultsAfterStart(profile, before);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("killed after change %1 of %2: %3")
                                                      .arg(killAfter)
                                                      .arg(changes)
                                                      .arg(faults.mid(0, 8).join(u'\n'))));
        }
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
};

CW_TEST_MAIN(TestStoreCoherence)
#include "tst_StoreCoherence.moc"
