#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "Platform/PropertyList.h"
#include "LogCapture.h"
#include "OrdinaryUser.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

QString library(const QString &relative)
{
    return Paths::home() + QStringLiteral("/Library/") + relative;
}

QString oldData(const QString &relative = {})
{
    return library(QStringLiteral("Application Support/Cardwell")) + (relative.isEmpty() ? QString() : u'/' + relative);
}

bool put(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// What a killed or failed copy could leave anywhere in the test's home.
QStringList partialCopies()
{
    return TestFiles::entriesNamed(Paths::home(), QStringLiteral(".cardwell-move-"));
}

// One file in each old folder of the program, and a calendar of another program beside ours.
struct OldFile
{
    QString oldPath; // below ~/Library
    QString newPath; // below the new folder's place
    QString (*newFolder)();
};

const QList<OldFile> &oldFiles()
{
    static const QList<OldFile> files{
        {QStringLiteral("Application Support/Cardwell/Communications/1.data"), QStringLiteral("/Communications/1.data"),
         &Paths::dataFolder},
        {QStringLiteral("Application Support/AddressBook/AddressBook.sqlite"), QStringLiteral("/AddressBook.sqlite"),
         &Paths::addressBookFolder},
        {QStringLiteral("Application Support/AddressBook/AddressBook.sqlite-wal"), QStringLiteral("/AddressBook.sqlite-wal"),
         &Paths::addressBookFolder},
        {QStringLiteral("Application Support/iCal/Sources/com_cobalt_wren_cardwell.calendar/corestorage.ics"),
         QStringLiteral("/com_cobalt_wren_cardwell.calendar/corestorage.ics"), &Paths::calendarSourcesFolder},
        {QStringLiteral("Preferences/com.cobaltwren.Cardwell.plist"), QStringLiteral("/com.cobaltwren.Cardwell.plist"),
         &Paths::preferencesFolder},
        {QStringLiteral("Caches/Cardwell/MapCache/tile"), QStringLiteral("/MapCache/tile"), &Paths::cacheFolder},
        {QStringLiteral("Caches/Metadata/Cardwell/Tasks/t.cwtask"), QStringLiteral("/Tasks/t.cwtask"),
         &Paths::metadataFolder},
        {QStringLiteral("Logs/Cardwell/Crashes.log"), QStringLiteral("/Crashes.log"), &Paths::logsFolder},
    };
    return files;
}

// What the fixtures write in an old file: its own path, after `padding`; the settings as settings.
QByteArray oldContent(const OldFile &file, const QByteArray &padding = {})
{
    const QByteArray text = padding + file.oldPath.toUtf8();
    if (!file.oldPath.startsWith(QLatin1String("Preferences/")))
        return text;
    return PropertyList::toData(QVariantMap{{QStringLiteral("Written"), QString::fromUtf8(text)}}).valueOr({});
}

void removeEverything()
{
    for (const QString &folder : {Paths::home() + QStringLiteral("/Library"), Paths::dataHome(), Paths::configHome(),
                                  Paths::cacheHome(), Paths::stateHome()})
        QDir(folder).removeRecursively();
}

// Stands for the program's empty stores: a file holding "empty", with its journal.
QStringList emptyStore(const QString &path)
{
    const QString store = path.endsWith(QLatin1String("-wal")) ? path.chopped(4) : path;
    return contents(store) == "empty" ? QStringList{store + QStringLiteral("-wal"), store} : QStringList();
}

ProfileMove::Options withEmptyStores()
{
    ProfileMove::Options options;
    options.placeholder = &emptyStore;
    return options;
}

} // namespace

class TestProfileMove : public QObject
{
    Q_OBJECT

private slots:
    void init() { removeEverything(); }
    void cleanupTestCase() { removeEverything(); }

    // A whole old profile: every folder of the program moves, one line each. From the folders it
    // shares with others only its own files leave; what the move emptied goes, up to ~/Library.
    // A second start finds nothing.
    void everyOldFolderMovesOnce_data()
    {
        QTest::addColumn<bool>("othersFiles");
        QTest::newRow("the program's files alone") << false;
        QTest::newRow("beside other programs' files") << true;
    }

    void everyOldFolderMovesOnce()
    {
        QFETCH(bool, othersFiles);
        for (const OldFile &file : oldFiles())
            QVERIFY(put(library(file.oldPath), oldContent(file)));
        const QStringList others = {QStringLiteral("Preferences/org.other.Program.plist"),
                                    QStringLiteral("Application Support/AddressBook/Metadata/other.abcdp"),
                                    QStringLiteral("Application Support/iCal/Sources/other.calendar/corestorage.ics")};
        if (othersFiles) {
            for (const QString &other : others)
                QVERIFY(put(library(other), other.toUtf8()));
        }

        LogCapture log;
        QVERIFY(ProfileMove::run({}).isEmpty());
        QCOMPARE(log.lines().size(), ProfileMove::folders().size());
        for (const OldFile &file : oldFiles()) {
            QCOMPARE(contents(file.newFolder() + file.newPath), oldContent(file));
            QVERIFY2(!QFileInfo::exists(library(file.oldPath)), qPrintable(file.oldPath));
        }
        for (const ProfileMove::Folder &folder : ProfileMove::folders())
            QVERIFY(log.contains(QStringLiteral("ProfileMove: moved %1 to %2").arg(folder.from, folder.to)));
        if (othersFiles) {
            for (const QString &other : others)
                QCOMPARE(contents(library(other)), other.toUtf8());
            QVERIFY(!QFileInfo::exists(library(QStringLiteral("Caches"))));
            QVERIFY(!QFileInfo::exists(library(QStringLiteral("Logs"))));
        } else {
            QVERIFY(!QFileInfo::exists(library(QString())));
        }

        log.clear();
        QVERIFY(ProfileMove::run({}).isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    // The new place may already hold something: what a start made there holding nothing, what an
    // earlier move left, or a file of the user's. The old profile moves in beside it; only two
    // different files of one name stop it, and then nothing at all changes.
    void newPlaceAlreadyHolds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("newContent");
        QTest::addColumn<QByteArray>("expected"); // at the new place afterwards; empty: the move fails
        QTest::newRow("another file") << QStringLiteral("notes.txt") << QByteArray("mine") << QByteArray("mine");
        QTest::newRow("the start's empty folders") << QStringLiteral("Communications/.keep") << QByteArray() << QByteArray();
        QTest::newRow("the same file") << QStringLiteral("CardwellTodo.data") << QByteArray("tasks") << QByteArray("tasks");
        QTest::newRow("an empty store") << QStringLiteral("CardwellTodo.data") << QByteArray("empty") << QByteArray("tasks");
        QTest::newRow("a different file") << QStringLiteral("CardwellTodo.data") << QByteArray("other tasks") << QByteArray();
    }

    void newPlaceAlreadyHolds()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, newContent);
        QFETCH(QByteArray, expected);
        QVERIFY(put(oldData(QStringLiteral("CardwellTodo.data")), "tasks"));
        QVERIFY(put(oldData(QStringLiteral("Communications/1.data")), "one"));
        if (name.endsWith(QLatin1String(".keep")))
            QVERIFY(QDir().mkpath(Paths::dataFile(QStringLiteral("Communications"))));
        else
            QVERIFY(put(Paths::dataFile(name), newContent));

        LogCapture log;
        const QList<ProfileMove::Failure> failures = ProfileMove::run(withEmptyStores());
        if (QTest::currentDataTag() == QLatin1String("a different file")) {
            QCOMPARE(failures.size(), 1);
            QCOMPARE(failures.first().from, oldData());
            QCOMPARE(failures.first().to, Paths::dataFolder());
            QVERIFY2(failures.first().reason.contains(QStringLiteral("\"CardwellTodo.data\"")), qPrintable(failures.first().reason));
            QCOMPARE(contents(oldData(QStringLiteral("CardwellTodo.data"))), QByteArray("tasks"));
            QCOMPARE(contents(oldData(QStringLiteral("Communications/1.data"))), QByteArray("one"));
            QCOMPARE(contents(Paths::dataFile(name)), newContent);
            QVERIFY(!QFileInfo::exists(Paths::dataFile(QStringLiteral("Communications"))));
            QVERIFY(log.contains(QStringLiteral("ProfileMove: cannot move")));
            return;
        }
        QVERIFY(failures.isEmpty());
        QCOMPARE(contents(Paths::dataFile(QStringLiteral("CardwellTodo.data"))), QByteArray("tasks"));
        QCOMPARE(contents(Paths::dataFile(QStringLiteral("Communications/1.data"))), QByteArray("one"));
        if (!expected.isEmpty())
            QCOMPARE(contents(Paths::dataFile(name)), expected);
        QVERIFY(!QFileInfo::exists(oldData()));
        QVERIFY(!QFileInfo::exists(library(QString())));
    }

    // An empty address book gives way with its journal, whatever order the folder lists them in.
    void emptyStoreGivesWayWithItsJournal()
    {
        const QString oldBook = library(QStringLiteral("Application Support/AddressBook/AddressBook.sqlite"));
        QVERIFY(put(oldBook, "contacts"));
        QVERIFY(put(oldBook + QStringLiteral("-wal"), "recent contacts"));
        const QString book = Paths::addressBookFolder() + QStringLiteral("/AddressBook.sqlite");
        QVERIFY(put(book, "empty"));
        QVERIFY(put(book + QStringLiteral("-wal"), "empty journal"));

        QVERIFY(ProfileMove::run(withEmptyStores()).isEmpty());
        QCOMPARE(contents(book), QByteArray("contacts"));
        QCOMPARE(contents(book + QStringLiteral("-wal")), QByteArray("recent contacts"));
    }

    // A folder of caches or logs that cannot move stays where it is, said in the log; the start
    // goes on.
    void cachesThatCannotMoveStay()
    {
        QVERIFY(put(library(QStringLiteral("Logs/Cardwell/Crashes.log")), "old crashes"));
        QVERIFY(put(Paths::logsFolder() + QStringLiteral("/Crashes.log"), "new crashes"));
        LogCapture log;
        QVERIFY(ProfileMove::run({}).isEmpty());
        QVERIFY(log.contains(QStringLiteral("ProfileMove: cannot move %1 to %2").arg(library(QStringLiteral("Logs/Cardwell")), Paths::logsFolder())));
        QCOMPARE(contents(library(QStringLiteral("Logs/Cardwell/Crashes.log"))), QByteArray("old crashes"));
        QCOMPARE(contents(Paths::logsFolder() + QStringLiteral("/Crashes.log")), QByteArray("new crashes"));
    }

    // A move the file system cannot rename: a full copy, checked, then the original goes. What
    // arrives is the user's alone, and a link that named the old place names the new one.
    void copyAcrossFileSystemsKeepsEverything()
    {
        ::umask(022);
        const QString from = oldData();
        QVERIFY(put(from + QStringLiteral("/CardwellTodo.data"), QByteArray(200000, 'x') + "end"));
        QVERIFY(put(from + QStringLiteral("/Communications/deep/er/1.data"), "one"));
        QVERIFY(put(from + QStringLiteral("/empty.plist"), QByteArray()));
        QVERIFY(QDir().mkpath(from + QStringLiteral("/Empty")));
        QVERIFY(QFile::link(QStringLiteral("CardwellTodo.data"), from + QStringLiteral("/link")));
        QVERIFY(QFile::link(from + QStringLiteral("/Communications/deep"), from + QStringLiteral("/absolute")));
        const QString secret = from + QStringLiteral("/secret.plist");
        QVERIFY(put(secret, "s"));
        const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
        {
            QFile file(secret);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        QCOMPARE(modeOf(secret), mode_t(0644));
        // Open to its group alone.
        const QString grouped = from + QStringLiteral("/grouped.plist");
        QVERIFY(put(grouped, "g"));
        QCOMPARE(::chmod(QFile::encodeName(grouped).constData(), 0640), 0);

        ProfileMove::Options options;
        options.alwaysCopy = true;
        QVERIFY(ProfileMove::run(options).isEmpty());
        const QString to = Paths::dataFolder();
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(contents(to + QStringLiteral("/CardwellTodo.data")), QByteArray(200000, 'x') + "end");
        QCOMPARE(contents(to + QStringLiteral("/Communications/deep/er/1.data")), QByteArray("one"));
        QCOMPARE(contents(to + QStringLiteral("/empty.plist")), QByteArray());
        QVERIFY(QFileInfo(to + QStringLiteral("/Empty")).isDir());
        QCOMPARE(QFileInfo(to + QStringLiteral("/link")).symLinkTarget(), to + QStringLiteral("/CardwellTodo.data"));
        QCOMPARE(QFile::symLinkTarget(to + QStringLiteral("/absolute")), to + QStringLiteral("/Communications/deep"));
        QCOMPARE(modeOf(to + QStringLiteral("/secret.plist")), mode_t(0600));
        QCOMPARE(modeOf(to + QStringLiteral("/grouped.plist")), mode_t(0600));
        QCOMPARE(modeOf(to + QStringLiteral("/Communications/deep")), mode_t(0700));
        QCOMPARE(QFileInfo(to + QStringLiteral("/secret.plist")).lastModified().toUTC(), stamp);
        QVERIFY(partialCopies().isEmpty());
    }

    // A move that cannot finish leaves the old place whole and the new one without the folder,
    // so that nothing opens an empty store there; it says why.
    void failedMoveKeepsTheOriginal_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("remedy");
        // The two files take 8 bytes, 2 blocks with their 2 folders: 12 KiB free holds the bytes
        // and the folders' blocks but not the files' blocks.
        QTest::newRow("too little room") << QStringLiteral("room") << QStringLiteral("not enough room in")
                                         << QStringLiteral("Free at least 4.00 KiB on the disk that holds \"~\"");
        QTest::newRow("a copy altered before it is compared") << QStringLiteral("altered")
                                                              << QStringLiteral("Communications/1.data differs from the original")
                                                              << QStringLiteral("Start Cardwell again");
        QTest::newRow("an unreadable file") << QStringLiteral("unreadable") << QStringLiteral("Permission denied")
                                            << QStringLiteral("Make \"~/Library/Application Support/Cardwell/Communications/1.data\" readable");
        QTest::newRow("an unreadable folder") << QStringLiteral("unreadable folder") << QStringLiteral("Permission denied")
                                              << QStringLiteral("Make \"~/Library/Application Support/Cardwell/Communications\" readable");
    }

    void failedMoveKeepsTheOriginal()
    {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        QFETCH(QString, remedy);
        const QString from = oldData();
        QVERIFY(put(from + QStringLiteral("/CardwellTodo.data"), "tasks"));
        QVERIFY(put(from + QStringLiteral("/Communications/1.data"), "one"));
        const QString locked = from + (fault == QLatin1String("unreadable") ? QStringLiteral("/Communications/1.data")
                                                                            : QStringLiteral("/Communications"));
        QVERIFY(runAsOrdinaryUser([&] {
            if (fault.startsWith(QLatin1String("unreadable")))
                QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner | (fault.endsWith(QLatin1String("folder"))
                                                                                     ? QFileDevice::ExeOwner : QFileDevice::Permissions())));
            ProfileMove::Options options;
            options.alwaysCopy = true;
            if (fault == QLatin1String("room"))
                options.freeBytes = [](const QString &) { return qint64(12288); };
            if (fault == QLatin1String("altered")) {
                // Of the same size: only the bytes tell.
                options.copied = [](const QString &copy) {
                    QFile file(copy + QStringLiteral("/Communications/1.data"));
                    QVERIFY(file.open(QIODevice::ReadWrite) && file.write("O") == 1);
                };
            }
            LogCapture log;
            const QList<ProfileMove::Failure> failures = ProfileMove::run(options);
            QCOMPARE(failures.size(), 1);
            QCOMPARE(failures.first().from, from);
            QVERIFY2(failures.first().reason.contains(expected), qPrintable(failures.first().reason));
            QVERIFY(log.contains(failures.first().reason));
            QVERIFY2(failures.first().remedy.contains(remedy), qPrintable(failures.first().remedy));
            QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            QCOMPARE(contents(from + QStringLiteral("/CardwellTodo.data")), QByteArray("tasks"));
            QCOMPARE(contents(from + QStringLiteral("/Communications/1.data")), QByteArray("one"));
            QVERIFY(!QFileInfo::exists(Paths::dataFolder()));
            QCOMPARE(partialCopies(), QStringList());
        }));
        // Once the fault is gone, the next start moves everything.
        QVERIFY(ProfileMove::run({}).isEmpty());
        QCOMPARE(contents(Paths::dataFile(QStringLiteral("Communications/1.data"))), QByteArray("one"));
        QVERIFY(!QFileInfo::exists(from));
    }

    // When one data folder cannot move, none does: every old folder stays whole and the new
    // places get nothing, not even the folders (the base folders aside). The failure says what
    // to do. Room is summed over every folder that lands on one file system.
    void refusedMoveMovesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("remedy");
        QTest::newRow("an address book of the user's in the new place")
            << QStringLiteral("conflict") << QStringLiteral("both hold \"AddressBook.sqlite\", with different contents: the old one \"~/Library")
            << QStringLiteral("Keep the one of each that holds your data");
        QTest::newRow("room for each folder, not for all") << QStringLiteral("room") << QStringLiteral("not enough room")
                                                           << QStringLiteral("Free at least");
        QTest::newRow("the last folder unreadable") << QStringLiteral("unreadable") << QStringLiteral("Permission denied")
                                                    << QStringLiteral("com.cobaltwren.Cardwell.plist\" readable");
    }

    void refusedMoveMovesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        QFETCH(QString, remedy);
        for (const OldFile &file : oldFiles())
            QVERIFY(put(library(file.oldPath), oldContent(file, QByteArray(5000, 'x'))));
        for (const QString &base : {Paths::dataHome(), Paths::configHome(), Paths::cacheHome(), Paths::stateHome()})
            QVERIFY(QDir().mkpath(base));
        const QString book = Paths::addressBookFolder() + QStringLiteral("/AddressBook.sqlite");
        if (fault == QLatin1String("conflict"))
            QVERIFY(put(book, "the user's own"));
        const QString settings = library(QStringLiteral("Preferences/com.cobaltwren.Cardwell.plist"));
        QVERIFY(runAsOrdinaryUser([&] {
            ProfileMove::Options options;
            options.alwaysCopy = true;
            // Each data folder takes 8 or 16 KiB: 16 KiB hold any one of them, not all four.
            if (fault == QLatin1String("room"))
                options.freeBytes = [](const QString &) { return qint64(16384); };
            if (fault == QLatin1String("unreadable"))
                QVERIFY(QFile::setPermissions(settings, QFileDevice::WriteOwner));
            const QList<ProfileMove::Failure> failures = ProfileMove::run(options);
            QVERIFY(QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures.first().reason.contains(expected), qPrintable(failures.first().reason));
            QVERIFY2(failures.first().remedy.contains(remedy), qPrintable(failures.first().remedy));
            QVERIFY(!failures.first().somethingMoved);
        }));
        for (const OldFile &file : oldFiles())
            QCOMPARE(contents(library(file.oldPath)), oldContent(file, QByteArray(5000, 'x')));
        QStringList made = TestFiles::entriesNamed(Paths::dataHome(), QString()) + TestFiles::entriesNamed(Paths::configHome(), QString())
            + TestFiles::entriesNamed(Paths::cacheHome(), QString()) + TestFiles::entriesNamed(Paths::stateHome(), QString());
        made.sort();
        const QStringList expectedMade = fault == QLatin1String("conflict")
            ? QStringList{Paths::dataFolder(), Paths::addressBookFolder(), book}
            : QStringList();
        QCOMPARE(made, expectedMade);
    }

    // The new places on a small file system with room for the data but not for the data and the
    // caches: the data moves, the caches stay whole at the old place (the log says why), and no
    // copy of them is begun that the disk could not hold.
    void cachesThatDoNotFitStay()
    {
        const SmallFileSystem disk(Paths::home() + QStringLiteral("/small"), 128 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        const QList<std::pair<QByteArray, QString>> bases = {{"XDG_DATA_HOME", QStringLiteral("/data")}, {"XDG_CONFIG_HOME", QStringLiteral("/config")},
                                                              {"XDG_CACHE_HOME", QStringLiteral("/cache")}, {"XDG_STATE_HOME", QStringLiteral("/state")}};
        QList<QByteArray> saved;
        for (const auto &[variable, folder] : bases) {
            saved.append(qgetenv(variable.constData()));
            qputenv(variable.constData(), QFile::encodeName(disk.path() + folder));
        }
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < bases.size(); ++i)
                qputenv(bases.at(i).first.constData(), saved.at(i));
        });
        // The data takes 32 KiB counted in whole blocks with its folders, the caches 116 KiB:
        // each fits in the 128 KiB, not both. The map tile alone takes 88 KiB.
        const QString tile = QStringLiteral("Caches/Cardwell/MapCache/tile");
        for (const OldFile &file : oldFiles())
            QVERIFY(put(library(file.oldPath), file.oldPath == tile ? QByteArray(88 * 1024, 't') : oldContent(file)));

        LogCapture log;
        QVERIFY(ProfileMove::run({}).isEmpty());
        for (const OldFile &file : oldFiles()) {
            const bool cache = file.newFolder == &Paths::cacheFolder || file.newFolder == &Paths::metadataFolder
                || file.newFolder == &Paths::logsFolder;
            const QByteArray expected = file.oldPath == tile ? QByteArray(88 * 1024, 't') : oldContent(file);
            QCOMPARE(contents(library(file.oldPath)), cache ? expected : QByteArray("<missing>"));
            QCOMPARE(contents(file.newFolder() + file.newPath), cache ? QByteArray("<missing>") : expected);
        }
        for (const QString &folder : {QStringLiteral("Caches/Cardwell"), QStringLiteral("Caches/Metadata/Cardwell"), QStringLiteral("Logs/Cardwell")})
            QVERIFY2(log.contains(QStringLiteral("ProfileMove: cannot move %1 to ").arg(library(folder))), qPrintable(folder));
        QVERIFY(log.contains(QStringLiteral("there is not enough room in %1").arg(disk.path())));
        QVERIFY(!log.contains(QStringLiteral("No space left on device")));
        QCOMPARE(partialCopies(), QStringList());
    }

    // An old folder the user cannot remove entries from (a read-only disk, a folder at 0555):
    // nothing is copied, since a copy whose original stays would stand in the way of every later
    // start; each start says the same, and once the folder is writable the move is done.
    void oldFolderThatCannotBeEmptied_data()
    {
        QTest::addColumn<QString>("locked");
        QTest::addColumn<bool>("copy");
        QTest::newRow("the old data folder, renamed") << QStringLiteral("Application Support/Cardwell") << false;
        QTest::newRow("the old data folder, copied") << QStringLiteral("Application Support/Cardwell") << true;
        QTest::newRow("a folder inside, copied") << QStringLiteral("Application Support/Cardwell/Communications") << true;
        QTest::newRow("the shared settings folder") << QStringLiteral("Preferences") << false;
    }

    void oldFolderThatCannotBeEmptied()
    {
        QFETCH(QString, locked);
        QFETCH(bool, copy);
        for (const OldFile &file : oldFiles())
            QVERIFY(put(library(file.oldPath), oldContent(file)));
        QVERIFY(QFile::setPermissions(library(locked), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                           | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(runAsOrdinaryUser([&] {
            ProfileMove::Options options;
            options.alwaysCopy = copy;
            for (int start = 0; start < 2; ++start) {
                const QList<ProfileMove::Failure> failures = ProfileMove::run(options);
                QCOMPARE(failures.size(), 1);
                QVERIFY2(failures.first().reason.contains(QStringLiteral("cannot remove entries from %1: Permission denied").arg(library(locked))),
                         qPrintable(failures.first().reason));
                QVERIFY2(failures.first().remedy.contains(QStringLiteral("\"~/Library/%1\": make that folder writable").arg(locked)),
                         qPrintable(failures.first().remedy));
                for (const OldFile &file : oldFiles())
                    QCOMPARE(contents(library(file.oldPath)), oldContent(file));
                QVERIFY(!QFileInfo::exists(Paths::dataFolder()));
                QVERIFY(!QFileInfo::exists(Paths::preferencesFolder()));
                QCOMPARE(partialCopies(), QStringList());
            }
        }));
        QVERIFY(QFile::setPermissions(library(locked), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(ProfileMove::run({}).isEmpty());
        for (const OldFile &file : oldFiles())
            QCOMPARE(contents(file.newFolder() + file.newPath), oldContent(file));
    }

    // The settings in both places are merged: the old values win key by key, the keys only the
    // new file holds stay. A move killed once the merged file was written merges them again, to
    // the same.
    void settingsMerged_data()
    {
        QTest::addColumn<bool>("killedBefore");
        QTest::newRow("first start") << false;
        QTest::newRow("killed after the merged file was written") << true;
    }

    void settingsMerged()
    {
        QFETCH(bool, killedBefore);
        const QString old = library(QStringLiteral("Preferences/com.cobaltwren.Cardwell.plist"));
        const QString fresh = Paths::preferencesFolder() + QStringLiteral("/com.cobaltwren.Cardwell.plist");
        const QVariantMap merged{{"Shared", "old"}, {"OldOnly", 1}, {"MainWindowFrame", "0 0 640 480"}};
        QVERIFY(QDir().mkpath(QFileInfo(old).path()));
        QVERIFY(PropertyList::writeFile(old, QVariantMap{{"Shared", "old"}, {"OldOnly", 1}}));
        QVERIFY(PropertyList::writeFile(fresh, killedBefore ? merged : QVariantMap{{"Shared", "new"}, {"MainWindowFrame", "0 0 640 480"}}));

        QVERIFY(ProfileMove::run({}).isEmpty());
        QCOMPARE(PropertyList::readDictionary(fresh).valueOr({}), merged);
        QVERIFY(!QFileInfo::exists(old));
    }

    // A settings file that does not read as settings (cut short, or a property list of something
    // else than settings), in either place, is set aside where it stands, the old one then beside
    // the new place, and told; the one that reads is the settings, and the rest of the profile
    // moves. The next start finds nothing to do.
    void damagedSettingsSetAside_data()
    {
        QTest::addColumn<bool>("oldDamaged");
        QTest::addColumn<bool>("newDamaged");
        QTest::addColumn<bool>("newStands");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QByteArray>("root"); // of the damaged files, empty: cut short
        QTest::newRow("damaged at the old place") << true << false << true << false << QByteArray();
        QTest::newRow("damaged at the old place, copied") << true << false << true << true << QByteArray();
        QTest::newRow("damaged at the old place, none at the new") << true << false << false << false << QByteArray();
        QTest::newRow("damaged at the new place") << false << true << true << false << QByteArray();
        QTest::newRow("damaged at the new place, copied") << false << true << true << true << QByteArray();
        QTest::newRow("damaged in both places") << true << true << true << false << QByteArray();
        QTest::newRow("an array at the old place") << true << false << true << false << QByteArray("array");
        QTest::newRow("an array at the old place, none at the new") << true << false << false << false << QByteArray("array");
        QTest::newRow("a string at the new place") << false << true << true << false << QByteArray("string");
    }

    void damagedSettingsSetAside()
    {
        QFETCH(bool, oldDamaged);
        QFETCH(bool, newDamaged);
        QFETCH(bool, newStands);
        QFETCH(bool, copy);
        QFETCH(QByteArray, root);
        const QString old = library(QStringLiteral("Preferences/com.cobaltwren.Cardwell.plist"));
        const QString fresh = Paths::preferencesFolder() + QStringLiteral("/com.cobaltwren.Cardwell.plist");
        // Each place's own bytes, so that what was set aside can be told apart.
        const auto badBytes = [&root](const QByteArray &cut, const QByteArray &place) {
            if (root.isEmpty())
                return cut;
            const QByteArray value = "<string>" + place + "</string>";
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
                   (root == "array" ? "<array>" + value + "</array>" : value) + "</plist>\n";
        };
        const QByteArray oldBad = badBytes("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>OldOnly</key><integ", "old");
        const QByteArray newBad = badBytes("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>MainWindowFrame</key><str", "new");
        const QVariantMap oldSettings{{"Shared", "old"}, {"OldOnly", 1}};
        const QVariantMap newSettings{{"Shared", "new"}, {"MainWindowFrame", "0 0 640 480"}};
        QVERIFY(QDir().mkpath(QFileInfo(old).path()));
        QVERIFY(oldDamaged ? put(old, oldBad) : PropertyList::writeFile(old, oldSettings).ok());
        if (newStands) {
            QVERIFY(QDir().mkpath(QFileInfo(fresh).path()));
            QVERIFY(newDamaged ? put(fresh, newBad) : PropertyList::writeFile(fresh, newSettings).ok());
        }
        QVERIFY(put(oldData(QStringLiteral("Communications/1.data")), "one"));

        ProfileMove::Options options;
        options.alwaysCopy = copy;
        QStringList told;
        options.setAside = [&told](const QString &path, const QString &reason, const QString &aside) {
            told.append(path + QStringLiteral(" -> ") + contents(aside));
            QVERIFY(!reason.isEmpty());
            QVERIFY(QFileInfo(aside).fileName().startsWith(QStringLiteral("com.cobaltwren.Cardwell.plist.unreadable-")));
            QCOMPARE(QFileInfo(aside).path(), Paths::preferencesFolder());
        };
        LogCapture log;
        QVERIFY(ProfileMove::run(options).isEmpty());
        QVERIFY(log.contains(QStringLiteral("set aside as")));

        QStringList expected;
        if (oldDamaged)
            expected.append(old + QStringLiteral(" -> ") + oldBad);
        if (newDamaged)
            expected.append(fresh + QStringLiteral(" -> ") + newBad);
        QCOMPARE(told, expected);
        QStringList kept;
        for (const QString &name : QDir(Paths::preferencesFolder()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files))
            kept.append(contents(Paths::preferencesFolder() + u'/' + name));
        kept.sort();
        QStringList damaged;
        for (const QString &line : std::as_const(expected))
            damaged.append(line.section(QStringLiteral(" -> "), 1));
        damaged.sort();
        QCOMPARE(kept, damaged);
        // The settings: the ones that read, the old ones first.
        const QVariantMap settings = PropertyList::readDictionary(fresh).valueOr({});
        QCOMPARE(settings, !oldDamaged ? oldSettings : newStands && !newDamaged ? newSettings : QVariantMap());
        QCOMPARE(QFileInfo::exists(fresh), !oldDamaged || (newStands && !newDamaged));
        QVERIFY(!QFileInfo::exists(old));
        QCOMPARE(contents(Paths::dataFile(QStringLiteral("Communications/1.data"))), QByteArray("one"));
        QVERIFY(!QFileInfo::exists(library(QString())));
        QCOMPARE(partialCopies(), QStringList());

        told.clear();
        QVERIFY(ProfileMove::run(options).isEmpty());
        QVERIFY(told.isEmpty());
    }

    // What a move killed during a copy leaves: the partial copy beside the new place, or the
    // original half removed once the copy was in place. The next start finishes the move.
    void nextStartFinishesAKilledMove()
    {
        QVERIFY(put(oldData(QStringLiteral("CardwellTodo.data")), "tasks"));
        QVERIFY(put(oldData(QStringLiteral("Communications/2.data")), "two"));
        // A copy killed half way beside the new folder, and one killed inside it.
        QVERIFY(put(Paths::dataHome() + QStringLiteral("/.cardwell-move-Ab12Cd/copy/CardwellTodo.data"), "tas"));
        // The copy of Communications was put in place and its original half removed.
        QVERIFY(put(Paths::dataFile(QStringLiteral("Communications/1.data")), "one"));
        QVERIFY(put(Paths::dataFile(QStringLiteral("Communications/2.data")), "two"));
        QVERIFY(put(Paths::dataFile(QStringLiteral(".cardwell-move-Ef34Gh/copy/x")), "x"));

        LogCapture log;
        QVERIFY(ProfileMove::run({}).isEmpty());
        QVERIFY(log.contains(QStringLiteral("ProfileMove: removed the partial copy")));
        QCOMPARE(contents(Paths::dataFile(QStringLiteral("CardwellTodo.data"))), QByteArray("tasks"));
        QCOMPARE(contents(Paths::dataFile(QStringLiteral("Communications/1.data"))), QByteArray("one"));
        QCOMPARE(contents(Paths::dataFile(QStringLiteral("Communications/2.data"))), QByteArray("two"));
        QVERIFY(!QFileInfo::exists(oldData()));
        QCOMPARE(partialCopies(), QStringList());
    }

    // Under a permissive umask, every folder the move makes (the XDG base folders when missing,
    // the calendars' folders) is the user's alone.
    void foldersMadeArePrivate()
    {
        ::umask(022);
        const QList<QByteArray> variables = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
        QList<QByteArray> saved;
        for (const QByteArray &variable : variables) {
            saved.append(qgetenv(variable.constData()));
            qunsetenv(variable.constData());
        }
        const QStringList bases = {QStringLiteral(".local"), QStringLiteral(".local/share"), QStringLiteral(".config"),
                                   QStringLiteral(".cache"), QStringLiteral(".local/state")};
        for (const QString &base : bases)
            QDir(Paths::home() + u'/' + base).removeRecursively();
        for (const OldFile &file : oldFiles())
            QVERIFY(put(library(file.oldPath), oldContent(file)));

        const bool moved = ProfileMove::run({}).isEmpty();
        QStringList made;
        for (const QString &base : bases)
            made.append(Paths::home() + u'/' + base);
        made << Paths::calendarsFolder() << Paths::calendarSourcesFolder() << Paths::addressBookFolder();
        for (const OldFile &file : oldFiles())
            made.append(file.newFolder() + file.newPath);
        QStringList open;
        for (const QString &path : made) {
            const mode_t allowed = QFileInfo(path).isDir() ? 0700 : 0600;
            if (!QFileInfo::exists(path) || (modeOf(path) & ~allowed) != 0)
                open.append(QStringLiteral("%1 %2").arg(modeOf(path), 4, 8, QLatin1Char('0')).arg(path));
        }
        for (const QString &base : bases)
            QDir(Paths::home() + u'/' + base).removeRecursively();
        for (qsizetype i = 0; i < variables.size(); ++i)
            qputenv(variables.at(i).constData(), saved.at(i));
        QVERIFY(moved);
        QVERIFY2(open.isEmpty(), qPrintable(open.join(u'\n')));
    }

    // Paths that stores wrote before the move name the same files at their new places.
    void newPlaceOfStoredPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("data folder") << oldData(QStringLiteral("Email Templates/a.cw7email"))
                                     << Paths::dataFile(QStringLiteral("Email Templates/a.cw7email"));
        QTest::newRow("data folder itself") << oldData() << Paths::dataFolder();
        QTest::newRow("not cleaned") << library(QStringLiteral("Application Support//Cardwell/./x"))
                                     << Paths::dataFile(QStringLiteral("x"));
        QTest::newRow("address book") << library(QStringLiteral("Application Support/AddressBook/AddressBook.sqlite"))
                                      << Paths::addressBookFolder() + QStringLiteral("/AddressBook.sqlite");
        QTest::newRow("another program's address book") << library(QStringLiteral("Application Support/AddressBook/Other.db"))
                                                        << library(QStringLiteral("Application Support/AddressBook/Other.db"));
        QTest::newRow("calendar copy") << library(QStringLiteral("Application Support/iCal/Sources/com_cobalt_wren_cardwell.calendar/Info.plist"))
                                       << Paths::calendarSourcesFolder() + QStringLiteral("/com_cobalt_wren_cardwell.calendar/Info.plist");
        QTest::newRow("map cache") << library(QStringLiteral("Caches/Cardwell/MapCache/x"))
                                   << Paths::cacheFolder() + QStringLiteral("/MapCache/x");
        QTest::newRow("a name that only starts alike") << oldData() + QStringLiteral("Old/x") << oldData() + QStringLiteral("Old/x");
        QTest::newRow("outside") << QStringLiteral("/home/someone/Documents/a.cw7email") << QStringLiteral("/home/someone/Documents/a.cw7email");
        QTest::newRow("relative") << QStringLiteral("Library/Application Support/Cardwell/x")
                                  << QStringLiteral("Library/Application Support/Cardwell/x");
    }

    void newPlaceOfStoredPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(ProfileMove::newPlace(path), expected);
    }
};

CW_TEST_MAIN(TestProfileMove)
#include "tst_ProfileMove.moc"
