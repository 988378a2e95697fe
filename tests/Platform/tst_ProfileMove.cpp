#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "LogCapture.h"
#include "TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <sys/stat.h>

namespace {

QString library(const QString &relative)
{
    return Paths::home() + QStringLiteral("/Library/") + relative;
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

void removeEverything()
{
    for (const QString &folder : {Paths::home() + QStringLiteral("/Library"), Paths::dataHome(), Paths::configHome(),
                                  Paths::cacheHome(), Paths::stateHome()})
        QDir(folder).removeRecursively();
}

} // namespace

class TestProfileMove : public QObject
{
    Q_OBJECT

private slots:
    void init() { removeEverything(); }
    void cleanupTestCase() { removeEverything(); }

    // A whole old profile: every folder of the program moves, one line each, and only the
    // program's own calendar leaves the old calendar folder. A second start finds nothing.
    void everyOldFolderMovesOnce()
    {
        for (const OldFile &file : oldFiles())
            QVERIFY(put(library(file.oldPath), file.oldPath.toUtf8()));
        QVERIFY(put(library(QStringLiteral("Application Support/iCal/Sources/other.calendar/corestorage.ics")), "other"));
        QVERIFY(::chmod(QFile::encodeName(library(QStringLiteral("Application Support/Cardwell"))).constData(), 0700) == 0);

        LogCapture log;
        ProfileMove::run();
        QCOMPARE(log.lines().size(), oldFiles().size());
        for (const OldFile &file : oldFiles()) {
            QCOMPARE(contents(file.newFolder() + file.newPath), file.oldPath.toUtf8());
            QVERIFY2(!QFileInfo::exists(library(file.oldPath)), qPrintable(file.oldPath));
        }
        for (const ProfileMove::Folder &folder : ProfileMove::folders())
            QVERIFY(log.contains(QStringLiteral("ProfileMove: moved %1 to %2").arg(folder.from, folder.to)));
        QCOMPARE(modeOf(Paths::dataFolder()), mode_t(0700));
        QCOMPARE(contents(library(QStringLiteral("Application Support/iCal/Sources/other.calendar/corestorage.ics"))),
                 QByteArray("other"));

        log.clear();
        ProfileMove::run();
        QVERIFY(log.lines().isEmpty());
    }

    // What already stands at a new place is never written over: the old folder stays, said once.
    void nothingIsWrittenOver()
    {
        QVERIFY(put(library(QStringLiteral("Preferences/com.cobaltwren.Cardwell.plist")), "old"));
        QVERIFY(put(library(QStringLiteral("Logs/Cardwell/Crashes.log")), "old log"));
        QVERIFY(put(Paths::preferencesFile(QStringLiteral("com.cobaltwren.Cardwell")), "new"));
        // An empty folder counts too: a rename would silently replace it.
        QVERIFY(QDir().mkpath(Paths::logsFolder()));

        LogCapture log;
        ProfileMove::run();
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.contains(QStringLiteral("ProfileMove: %1 is left in place: %2 already exists")
                                 .arg(library(QStringLiteral("Preferences")), Paths::preferencesFolder())));
        QCOMPARE(contents(Paths::preferencesFile(QStringLiteral("com.cobaltwren.Cardwell"))), QByteArray("new"));
        QCOMPARE(contents(library(QStringLiteral("Preferences/com.cobaltwren.Cardwell.plist"))), QByteArray("old"));
        QVERIFY(QDir(Paths::logsFolder()).isEmpty());
        QCOMPARE(contents(library(QStringLiteral("Logs/Cardwell/Crashes.log"))), QByteArray("old log"));
    }

    // A move the file system cannot rename: a full copy, checked, then the original goes.
    void copyThenRemoveKeepsEverything()
    {
        const QString from = library(QStringLiteral("Application Support/Cardwell"));
        QVERIFY(put(from + QStringLiteral("/CardwellTodo.data"), QByteArray(200000, 'x') + "end"));
        QVERIFY(put(from + QStringLiteral("/Communications/deep/er/1.data"), "one"));
        QVERIFY(put(from + QStringLiteral("/empty.plist"), QByteArray()));
        QVERIFY(QDir().mkpath(from + QStringLiteral("/Empty")));
        QVERIFY(QFile::link(QStringLiteral("CardwellTodo.data"), from + QStringLiteral("/link")));
        const QString secret = from + QStringLiteral("/secret.plist");
        QVERIFY(put(secret, "s"));
        QVERIFY(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
        const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
        {
            QFile file(secret);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }

        const QString to = Paths::dataFolder();
        const Status moved = ProfileMove::copyThenRemove(from, to);
        QVERIFY2(moved, qPrintable(moved.error()));
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(contents(to + QStringLiteral("/CardwellTodo.data")), QByteArray(200000, 'x') + "end");
        QCOMPARE(contents(to + QStringLiteral("/Communications/deep/er/1.data")), QByteArray("one"));
        QCOMPARE(contents(to + QStringLiteral("/empty.plist")), QByteArray());
        QVERIFY(QFileInfo(to + QStringLiteral("/Empty")).isDir());
        QCOMPARE(QFileInfo(to + QStringLiteral("/link")).symLinkTarget(), to + QStringLiteral("/CardwellTodo.data"));
        QCOMPARE(modeOf(to + QStringLiteral("/secret.plist")), mode_t(0600));
        QCOMPARE(QFileInfo(to + QStringLiteral("/secret.plist")).lastModified().toUTC(), stamp);
        // No staging folder is left beside the new place.
        QCOMPARE(QDir(Paths::dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Cardwell")});
    }

    // A copy that cannot be made or put in place leaves the original whole and nothing beside.
    void failedCopyKeepsTheOriginal_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new place taken") << Paths::dataFolder() << QStringLiteral("File exists");
        QTest::newRow("parent is a file") << Paths::dataHome() + QStringLiteral("/file/Cardwell")
                                          << QStringLiteral("cannot create");
    }

    void failedCopyKeepsTheOriginal()
    {
        QFETCH(QString, to);
        QFETCH(QString, expected);
        const QString from = library(QStringLiteral("Application Support/Cardwell"));
        QVERIFY(put(from + QStringLiteral("/a/b.data"), "b"));
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QVERIFY(put(Paths::dataHome() + QStringLiteral("/file"), "not a folder"));

        const Status moved = ProfileMove::copyThenRemove(from, to);
        QVERIFY(!moved);
        QVERIFY2(moved.error().contains(expected), qPrintable(moved.error()));
        QCOMPARE(contents(from + QStringLiteral("/a/b.data")), QByteArray("b"));
        QVERIFY(QDir(Paths::dataFolder()).isEmpty());
        QCOMPARE(QDir(Paths::dataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("Cardwell"), QStringLiteral("file")}));
    }
};

CW_TEST_MAIN(TestProfileMove)
#include "tst_ProfileMove.moc"
