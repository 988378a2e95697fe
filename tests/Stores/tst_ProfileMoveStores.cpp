// An old profile written by the program's own stores, moved as a start moves it: the stores read
// everything at their new places, paths they kept still lead to their files, and a move killed
// at any point is finished by the next start without losing or doubling anything.
#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "Platform/PropertyList.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include <csignal>

namespace {

constexpr int Persons = 30;
constexpr int Tasks = 20;
constexpr int KillPoints = 12;

QString library()
{
    return Paths::home() + QStringLiteral("/Library");
}

QString pristine()
{
    return Paths::home() + QStringLiteral("/pristine");
}

const QStringList &othersFiles()
{
    static const QStringList files = {QStringLiteral("Preferences/org.other.Program.plist"),
                                      QStringLiteral("Application Support/AddressBook/Other.abcddb")};
    return files;
}

struct Run
{
    bool crashed = false;
    int exitCode = -1;
    QString output;
};

Run child(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(PROFILE_MOVE_CHILD), arguments);
    Run run;
    // A child that does not end in two minutes is hung: killed, its run failed with what it said.
    if (!process.waitForFinished(2 * 60 * 1000)) {
        process.kill();
        process.waitForFinished(30 * 1000);
        run.output = QStringLiteral("did not end in time:\n") + QString::fromUtf8(process.readAllStandardOutput());
        return run;
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

// Copies a tree, links as links.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + path.mid(from.size());
        const bool copied = info.isSymLink() ? QFile::link(QFile::symLinkTarget(path), target)
                            : info.isDir()   ? QDir().mkpath(target)
                                             : QFile::copy(path, target);
        if (!copied)
            return false;
    }
    return true;
}

void removeProfiles()
{
    for (const QString &folder : {library(), Paths::dataHome(), Paths::configHome(), Paths::cacheHome(), Paths::stateHome()})
        QDir(folder).removeRecursively();
}

// Every file of a profile below ~/Library: its bytes, or for a link what it names.
QHash<QString, QByteArray> filesBelow(const QString &root)
{
    QHash<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path.mid(root.size() + 1), it.fileInfo().isSymLink() ? QFile::encodeName(QFile::symLinkTarget(path))
                                                : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                                 : QByteArray("<unreadable>"));
    }
    return files;
}

// Starts the program itself, as the user does, waits until its start is done and quits it as
// the desktop does: what it logged, or empty when it did not start or quit as it should.
QByteArray startAndQuit()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Paths::home());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(CARDWELL), {});
    QByteArray log;
    // The first line its running start logs, or the move's failure, which stops the start at an
    // alert; the quit signal is read once its event loop runs.
    const auto started = [&log = std::as_const(log)] {
        return log.contains("NoInstantMessageService") || log.contains("ProfileMove: cannot move");
    };
    while (!started() && program.waitForReadyRead(120000))
        log += program.readAllStandardError();
    if (!started() || ::kill(pid_t(program.processId()), SIGTERM) != 0 || !program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        qWarning("%s%s", log.constData(), program.readAllStandardError().constData());
        return {};
    }
    log += program.readAllStandardError();
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
        qWarning("%s", log.constData());
        return {};
    }
    return log;
}

QString settingsFile()
{
    return Paths::preferencesFile(QStringLiteral("com.cobaltwren.Cardwell"));
}

// What a killed or failed copy could leave anywhere in the test's home.
QStringList partialCopies()
{
    return TestFiles::entriesNamed(Paths::home(), QStringLiteral(".cardwell-move-"));
}

} // namespace

class TestProfileMoveStores : public QObject
{
    Q_OBJECT

private slots:
    // The old profile: the stores write it where the XDG folders point, there the old places;
    // what lived in folders of its own then is put back there, beside other programs' files.
    void initTestCase()
    {
        QProcessEnvironment old = QProcessEnvironment::systemEnvironment();
        old.insert(QStringLiteral("XDG_DATA_HOME"), library() + QStringLiteral("/Application Support"));
        old.insert(QStringLiteral("XDG_CONFIG_HOME"), library() + QStringLiteral("/Settings"));
        old.insert(QStringLiteral("XDG_CACHE_HOME"), library() + QStringLiteral("/Caches"));
        old.insert(QStringLiteral("XDG_STATE_HOME"), library() + QStringLiteral("/Logs"));
        const Run made = child({QStringLiteral("make"), QString::number(Persons), QString::number(Tasks)}, old);
        QVERIFY2(!made.crashed && made.exitCode == 0, qPrintable(made.output));

        const QString support = library() + QStringLiteral("/Application Support");
        QDir dir;
        QVERIFY(dir.rename(support + QStringLiteral("/Cardwell/AddressBook"), support + QStringLiteral("/AddressBook")));
        QVERIFY(dir.mkpath(support + QStringLiteral("/iCal/Sources")));
        QVERIFY(dir.rename(support + QStringLiteral("/Cardwell/Calendars/Sources/com_cobalt_wren_cardwell.calendar"),
                           support + QStringLiteral("/iCal/Sources/com_cobalt_wren_cardwell.calendar")));
        QVERIFY(QDir(support + QStringLiteral("/Cardwell/Calendars")).removeRecursively());
        QVERIFY(dir.mkpath(library() + QStringLiteral("/Preferences")));
        QVERIFY(dir.rename(library() + QStringLiteral("/Settings/Cardwell/com.cobaltwren.Cardwell.plist"),
                           library() + QStringLiteral("/Preferences/com.cobaltwren.Cardwell.plist")));
        QVERIFY(QDir(library() + QStringLiteral("/Settings")).removeRecursively());
        for (const QString &other : othersFiles()) {
            QFile file(library() + u'/' + other);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(other.toUtf8()) > 0);
        }
        QVERIFY(QFileInfo(support + QStringLiteral("/AddressBook/AddressBook.sqlite")).isFile());
        QVERIFY(copyTree(library(), pristine()));
    }

    void init()
    {
        removeProfiles();
        QVERIFY(copyTree(pristine(), library()));
    }

    void cleanupTestCase() { removeProfiles(); }

    void movedStoresAreUsable_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("renamed") << false;
        QTest::newRow("copied across file systems") << true;
    }

    void movedStoresAreUsable()
    {
        QFETCH(bool, copy);
        const Run moved = child({QStringLiteral("move"), QStringLiteral("0"), copy ? QStringLiteral("1") : QStringLiteral("0")});
        QVERIFY2(!moved.crashed && moved.exitCode == 0, qPrintable(moved.output));
        checkMoved();
    }

    // A start that found the old profile unmoved made its empty stores in the new place, where
    // the next start finds them: they give way to the old profile's stores.
    void emptyStoresOfAnEarlierStartGiveWay()
    {
        const Run started = child({QStringLiteral("start")});
        QVERIFY2(!started.crashed && started.exitCode == 0, qPrintable(started.output));
        QVERIFY(QFileInfo(Paths::dataFile(QStringLiteral("labels.plist"))).isFile());
        const Run moved = child({QStringLiteral("move"), QStringLiteral("0"), QStringLiteral("0")});
        QVERIFY2(!moved.crashed && moved.exitCode == 0, qPrintable(moved.output));
        checkMoved();
    }

    // The program started once on an empty home (a new machine, a restored home), then quit:
    // what it wrote (the sample company in its group, empty stores, its settings) gives way to
    // the old profile put in place afterwards, and the next start moves every contact, task and
    // setting of it in. The settings of both are merged. A sample company the user deleted since,
    // its group left, leaves a book without a person: it gives way too.
    void realStartBeforeTheOldProfile_data()
    {
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<QString>("sampleChange"); // of profile_move_child's "sample"
        QTest::newRow("first-run assistant") << true << QString();
        QTest::newRow("without the assistant") << false << QString();
        QTest::newRow("the sample company deleted since") << true << QStringLiteral("delete");
    }

    void realStartBeforeTheOldProfile()
    {
        QFETCH(bool, assistant);
        QFETCH(QString, sampleChange);
        const QVariantMap oldSettings =
            PropertyList::readDictionary(pristine() + QStringLiteral("/Preferences/com.cobaltwren.Cardwell.plist")).valueOr({});
        QVERIFY(oldSettings.contains(QStringLiteral("MovedSetting")));
        removeProfiles();
        if (!assistant) {
            QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
            QVERIFY(PropertyList::writeFile(settingsFile(), QVariantMap{{"QABAssistantShouldLaunchAssistant", false}}));
        }
        QByteArray log = startAndQuit();
        QVERIFY(!log.isEmpty());
        const QVariantMap firstSettings = PropertyList::readDictionary(settingsFile()).valueOr({});
        // The quit stores the mode shown (a window fitted to a small screen stores no frame).
        QVERIFY2(firstSettings.contains(QStringLiteral("QABDefaultMode")), qPrintable(firstSettings.keys().join(u' ')));
        if (!sampleChange.isEmpty()) {
            const Run changed = child({QStringLiteral("sample"), sampleChange});
            QVERIFY2(!changed.crashed && changed.exitCode == 0, qPrintable(changed.output));
        }

        QVERIFY(copyTree(pristine(), library()));
        log = startAndQuit();
        QVERIFY(!log.isEmpty());
        QVERIFY2(!log.contains("ProfileMove: cannot move"), log.constData());
        QVERIFY2(log.contains("ProfileMove: moved"), log.constData());

        const Run checked = child({QStringLiteral("check")});
        QVERIFY2(!checked.crashed && checked.exitCode == 0, qPrintable(checked.output));
        const QStringList lines = checked.output.split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : {QStringLiteral("persons %1").arg(Persons), QStringLiteral("tasks %1").arg(Tasks),
                                    QStringLiteral("calendar tasks %1").arg(Tasks), QStringLiteral("templates 3 readable 3"),
                                    QStringLiteral("attachments 1 found 1"), QStringLiteral("link found"),
                                    QStringLiteral("setting kept"), QStringLiteral("category Clients"), QStringLiteral("title found")})
            QVERIFY2(lines.contains(line), qPrintable(checked.output));
        // Every setting of the old profile, and what only the first start wrote beside them.
        const QVariantMap settings = PropertyList::readDictionary(settingsFile()).valueOr({});
        for (auto it = oldSettings.cbegin(); it != oldSettings.cend(); ++it)
            QVERIFY2(settings.value(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY(!oldSettings.contains(QStringLiteral("QABDefaultMode")));
        QVERIFY(settings.contains(QStringLiteral("QABDefaultMode")));
        QCOMPARE(filesBelow(library()).size(), othersFiles().size());
    }

    // The sample of an earlier start that the user has edited since (a phone added to the company,
    // the group renamed, with or without the company) is the user's data: the start stops with the
    // two books told, and nothing is replaced.
    void editedSampleStopsTheMove_data()
    {
        QTest::addColumn<QString>("sampleChange"); // of profile_move_child's "sample"
        QTest::addColumn<int>("persons"); // in the new place's book
        QTest::newRow("a phone added to the company") << QStringLiteral("phone") << 1;
        QTest::newRow("the group renamed") << QStringLiteral("rename") << 1;
        QTest::newRow("the company deleted, the group renamed") << QStringLiteral("delete,rename") << 0;
    }

    void editedSampleStopsTheMove()
    {
        QFETCH(QString, sampleChange);
        QFETCH(int, persons);
        removeProfiles();
        QVERIFY(!startAndQuit().isEmpty());
        const Run changed = child({QStringLiteral("sample"), sampleChange});
        QVERIFY2(!changed.crashed && changed.exitCode == 0, qPrintable(changed.output));
        const QHash<QString, QByteArray> book = filesBelow(Paths::addressBookFolder());
        QVERIFY(book.contains(QStringLiteral("AddressBook.sqlite")));

        QVERIFY(copyTree(pristine(), library()));
        const QByteArray log = startAndQuit();
        QVERIFY(!log.isEmpty());
        QVERIFY2(!log.contains("ProfileMove: moved"), log.constData());
        for (const QByteArray &told : {QByteArray("ProfileMove: cannot move"), QByteArray("both hold \"AddressBook.sqlite"),
                                       QByteArray("30 contacts)"),
                                       persons == 1 ? QByteArray("1 contact)") : QByteArray::number(persons) + " contacts)"})
            QVERIFY2(log.contains(told), told.constData());
        QCOMPARE(filesBelow(library()), filesBelow(pristine()));
        QCOMPARE(filesBelow(Paths::addressBookFolder()), book);
        const Run checked = child({QStringLiteral("check")});
        QVERIFY2(checked.output.split(u'\n').contains(QStringLiteral("persons %1").arg(persons)), qPrintable(checked.output));
    }

    // Contacts and tasks the user has put in the new place since stop the move: nothing moves,
    // and each file is told with what it holds, so that the user can choose.
    void userDataInBothPlacesStopsTheMove()
    {
        const Run made = child({QStringLiteral("make"), QStringLiteral("1"), QStringLiteral("2")});
        QVERIFY2(!made.crashed && made.exitCode == 0, qPrintable(made.output));
        const Run moved = child({QStringLiteral("move"), QStringLiteral("0"), QStringLiteral("0")});
        QVERIFY2(!moved.crashed && moved.exitCode == 1, qPrintable(moved.output));
        for (const QString &told : {QStringLiteral("both hold \"CardwellTodo.data\", with different contents: the old one \"~/Library/"
                                                   "Application Support/Cardwell/CardwellTodo.data\" ("),
                                    QStringLiteral("20 tasks), the new one \"~/xdg-data/Cardwell/CardwellTodo.data\" ("),
                                    QStringLiteral("both hold \"AddressBook.sqlite-wal\""),
                                    QStringLiteral("part of a book of 30 contacts), the new one"),
                                    QStringLiteral("part of a book of 1 contact)")})
            QVERIFY2(moved.output.contains(told), qPrintable(told));
        QCOMPARE(filesBelow(library()), filesBelow(pristine()));
    }

    // Killed before one change after another, from the first to the last: each time the next
    // start finishes the move.
    void killedMoveIsFinishedByTheNextStart_data()
    {
        QTest::addColumn<int>("killAt");
        init();
        const Run whole = child({QStringLiteral("move"), QStringLiteral("0"), QStringLiteral("1")});
        QVERIFY2(whole.exitCode == 0, qPrintable(whole.output));
        const int steps = whole.output.section(u'\n', 0, 0).section(u' ', 1).toInt();
        QVERIFY2(steps > KillPoints, qPrintable(whole.output));
        for (int point = 0; point < KillPoints; ++point) {
            const int killAt = 1 + point * (steps - 1) / (KillPoints - 1);
            QTest::addRow("killed before change %d of %d", killAt, steps) << killAt;
        }
    }

    void killedMoveIsFinishedByTheNextStart()
    {
        QFETCH(int, killAt);
        const Run killed = child({QStringLiteral("move"), QString::number(killAt), QStringLiteral("1")});
        QVERIFY2(killed.crashed, qPrintable(killed.output));
        const Run next = child({QStringLiteral("move"), QStringLiteral("0"), QStringLiteral("0")});
        QVERIFY2(!next.crashed && next.exitCode == 0, qPrintable(next.output));
        checkMoved();
    }

private:
    // Every file of the old profile is at its new place, byte for byte (a link names the new
    // place), nothing of it is left behind but other programs' files, no partial copy stays, and
    // the stores show all they held.
    void checkMoved()
    {
        const QHash<QString, QByteArray> before = filesBelow(pristine());
        QStringList wrong;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString old = library() + u'/' + it.key();
            const QString now = othersFiles().contains(it.key()) ? old : ProfileMove::newPlace(old);
            const QFileInfo info(now);
            const QByteArray expected = info.isSymLink() ? QFile::encodeName(ProfileMove::newPlace(QFile::decodeName(it.value())))
                                                         : it.value();
            QFile file(now);
            const QByteArray found = info.isSymLink() ? QFile::encodeName(QFile::symLinkTarget(now))
                                     : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                      : QByteArray("<missing>");
            if (found != expected || (now != old && QFileInfo::exists(old)))
                wrong.append(it.key());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QCOMPARE(filesBelow(library()).size(), othersFiles().size());
        QCOMPARE(partialCopies(), QStringList());

        const Run checked = child({QStringLiteral("check")});
        QVERIFY2(!checked.crashed && checked.exitCode == 0, qPrintable(checked.output));
        QCOMPARE(checked.output.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("persons %1").arg(Persons), QStringLiteral("tasks %1").arg(Tasks),
                              QStringLiteral("calendar tasks %1").arg(Tasks), QStringLiteral("templates 3 readable 3"),
                              QStringLiteral("attachments 1 found 1"), QStringLiteral("link found"),
                              QStringLiteral("setting kept"), QStringLiteral("category Clients"),
                              QStringLiteral("title found")}));
    }
};

CW_TEST_MAIN(TestProfileMoveStores)
#include "tst_ProfileMoveStores.moc"
