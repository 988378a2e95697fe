/*
 * Qt Test cases that check where Paths puts the profile's folders and how it prepares the
 * temporary folder. The profile cases build their expected paths from the test home; those that
 * change the environment or the home undo it with scope guards. The temporary folder cases work on
 * one real path under /tmp: they clear it, put something there, call prepareTemporaryFolder and
 * look at what was returned and what was left alone. That path and the environment are shared
 * state, so two runs at once under one user and process name would disturb each other.
 */
#include "Platform/Paths.h"
#include "LogCapture.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path prepareTemporaryFolder is expected to take when nothing stands in its way: user "ann"
// and process "demo" give /tmp/ann-demo.
QString nominalTemporaryFolder()
{
    return QStringLiteral("/tmp/%1-%2").arg(Paths::userName(), Paths::processName());
}

// A failed QVERIFY in here returns from this helper alone: the case is marked as failed, but its
// caller runs on.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Uses lstat, so a symbolic link is measured itself and not its target. The mask drops the file
// type: 040755 gives 0755. A path that cannot be examined gives 0, the same as a file without
// permissions.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Removes whatever stands at the nominal temporary path, so each case starts clean.
void clearNominal()
{
    const QByteArray path = QFile::encodeName(nominalTemporaryFolder());
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    // A link to a folder is not a folder to lstat, so it goes to the unlink branch and its target
    // stays. A real folder is first taken back from the owner folderOfAnotherUserIsRefused gave
    // it.
    if (S_ISDIR(st.st_mode)) {
        ::chown(path.constData(), ::geteuid(), ::getegid());
        QDir(nominalTemporaryFolder()).removeRecursively();
    } else {
        ::unlink(path.constData());
    }
}

} // namespace

class TestPaths : public QObject
{
    Q_OBJECT

private:
    // Folders made under another name than the nominal one, which clearNominal cannot find; kept
    // here until cleanupTestCase removes them.
    QStringList m_freshFolders;

    // Returns the substitute folder, or an empty string when something is not as expected, so
    // callers must check for empty. The capture has to exist before the call whose log line it
    // checks.
    QString prepareExpectingRefusal(const QString &reason)
    {
        LogCapture log;
        const Expected<QString> folder = Paths::prepareTemporaryFolder();
        if (!folder.ok())
            return {};
        // Recorded before the checks, so that the folder is removed at the end even when one of
        // them fails.
        m_freshFolders << folder.value();
        // A refusal means another folder than the nominal one and exactly one log line, which
        // holds the reason.
        if (folder.value() == nominalTemporaryFolder() || !log.contains(reason) || log.lines().size() != 1)
            return {};
        return folder.value();
    }

private slots:
    void cleanupTestCase()
    {
        for (const QString &folder : std::as_const(m_freshFolders))
            QDir(folder).removeRecursively();
        clearNominal();
    }

    // Each folder of the profile lives under the XDG base folder of its kind, as the test
    // environment sets them.
    void everyPathLivesUnderItsBaseFolder()
    {
        const QString home = Paths::home();
        QVERIFY(home.startsWith(QDir::tempPath()));
        const QString data = home + QStringLiteral("/xdg-data/Cardwell");
        const QString cache = home + QStringLiteral("/xdg-cache/Cardwell");
        QCOMPARE(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")), home + QStringLiteral("/xdg-data"));
        QCOMPARE(Paths::dataFolder(), data);
        QCOMPARE(Paths::communicationsFolder(), data + QStringLiteral("/Communications"));
        QCOMPARE(Paths::dataFile(QStringLiteral("labels.plist")), data + QStringLiteral("/labels.plist"));
        QCOMPARE(Paths::addressBookFolder(), data + QStringLiteral("/AddressBook"));
        QCOMPARE(Paths::calendarsFolder(), data + QStringLiteral("/Calendars"));
        QCOMPARE(Paths::calendarSourcesFolder(), data + QStringLiteral("/Calendars/Sources"));
        QCOMPARE(Paths::cacheFolder(), cache);
        QCOMPARE(Paths::taskMetadataFolder(), cache + QStringLiteral("/Metadata/Tasks"));
        QCOMPARE(Paths::communicationsMetadataFolder(), cache + QStringLiteral("/Metadata/Communications"));
        QCOMPARE(Paths::mapCacheFolder(), cache + QStringLiteral("/MapCache"));
        QCOMPARE(Paths::preferencesFile(QStringLiteral("com.apple.mail")),
                 home + QStringLiteral("/xdg-config/Cardwell/com.apple.mail.plist"));
        QCOMPARE(Paths::logsFolder(), home + QStringLiteral("/xdg-state/Cardwell"));
        QVERIFY(Paths::pluginsFolder().endsWith(QStringLiteral("/lib/cardwell/plugins")));
    }

    // Unset, empty or relative, a base folder variable stands for its default in the home.
    void baseFoldersDefaultInTheHome_data()
    {
        QTest::addColumn<QByteArray>("value"); // null: unset
        // A default QByteArray is null, while QByteArray("") is empty but not null. The isNull
        // test below relies on this to tell an unset variable from one set to nothing.
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("relative") << QByteArray("relative/folder");
    }

    void baseFoldersDefaultInTheHome()
    {
        QFETCH(QByteArray, value);
        const char *names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
        QList<QByteArray> saved;
        for (const char *name : names) {
            saved << qgetenv(name);
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        // A failed QCOMPARE returns from the case at once, so the guard must stand before the
        // first one, or later cases would run with the changed variables. Names and saved values
        // pair up by index.
        const auto restore = qScopeGuard([&] {
            for (int i = 0; i < 4; ++i)
                qputenv(names[i], saved.at(i));
        });
        const QString home = Paths::home();
        QCOMPARE(Paths::dataFolder(), home + QStringLiteral("/.local/share/Cardwell"));
        QCOMPARE(Paths::addressBookFolder(), home + QStringLiteral("/.local/share/Cardwell/AddressBook"));
        QCOMPARE(Paths::preferencesFolder(), home + QStringLiteral("/.config/Cardwell"));
        QCOMPARE(Paths::metadataFolder(), home + QStringLiteral("/.cache/Cardwell/Metadata"));
        QCOMPARE(Paths::logsFolder(), home + QStringLiteral("/.local/state/Cardwell"));
    }

    // The desktop as the user's settings name it, else ~/Desktop; the home when it is missing.
    void desktopFolderIsProposedOnlyWhenItExists()
    {
        const QString home = Paths::home();
        const QString settings = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/user-dirs.dirs");
        const auto forget = qScopeGuard([&] {
            QFile::remove(settings);
            QDir(home + QStringLiteral("/Desktop")).removeRecursively();
            QDir(home + QStringLiteral("/Bureau")).removeRecursively();
        });
        // Holds only while the test home has no Desktop folder and no user-dirs.dirs, which is why
        // the guard above removes both.
        QCOMPARE(Paths::desktopFolder(), home);
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Desktop")));
        QCOMPARE(Paths::desktopFolder(), home + QStringLiteral("/Desktop"));

        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
        // Closing writes out what QFile still buffers; without it desktopFolder could read an
        // empty settings file.
        file.close();
        // ~/Desktop still exists here, yet the answer is the home: a missing folder named in the
        // settings does not fall back to ~/Desktop.
        QCOMPARE(Paths::desktopFolder(), home);
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Bureau")));
        QCOMPARE(Paths::desktopFolder(), home + QStringLiteral("/Bureau"));
        QCOMPARE(Paths::folderOrHome(home + QStringLiteral("/none")), home);
    }

    void temporaryFolderIsPrivateAndEmptiedWithoutFollowingLinks()
    {
        clearNominal();
        const Expected<QString> folder = Paths::prepareTemporaryFolder();
        QVERIFY2(folder.ok(), qPrintable(folder.error()));
        QCOMPARE(folder.value(), nominalTemporaryFolder());
        QCOMPARE(modeOf(folder.value()), mode_t(0700));
        QCOMPARE(Paths::temporaryFolder(), folder.value());

        // Stands outside the temporary folder and is reached through the two links made below.
        // Emptying must remove the links and leave "precious" in place.
        QTemporaryDir outside;
        touch(outside.filePath(QStringLiteral("precious")));
        QVERIFY(QDir(folder.value()).mkpath(QStringLiteral("QVKCalendarTodo/deeper")));
        touch(folder.value() + QStringLiteral("/QVKCalendarTodo/deeper/page.html"));
        touch(folder.value() + QStringLiteral("/stale.txt"));
        QVERIFY(QFile::link(outside.path(), folder.value() + QStringLiteral("/link-to-folder")));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("precious")), folder.value() + QStringLiteral("/link-to-file")));
        ::chmod(QFile::encodeName(folder.value()).constData(), 0755);

        // The second call finds a folder that is already the user's own: it keeps the path,
        // empties it and brings the mode from 0755 back to 0700.
        QCOMPARE(Paths::prepareTemporaryFolder().value(), folder.value());
        // Hidden and System are added because the default filter of isEmpty would overlook dot
        // files and special entries left behind.
        QVERIFY(QDir(folder.value()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(modeOf(folder.value()), mode_t(0700));
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("precious"))));
    }

    void symbolicLinkIsRefused()
    {
        clearNominal();
        QTemporaryDir target;
        touch(target.filePath(QStringLiteral("victim")));
        QVERIFY(QFile::link(target.path(), nominalTemporaryFolder()));
        const QString fresh = prepareExpectingRefusal(QStringLiteral("is a symbolic link"));
        QVERIFY(!fresh.isEmpty());
        QCOMPARE(modeOf(fresh), mode_t(0700));
        // temporaryFolder has to follow the substitute, not go on naming the refused path.
        QCOMPARE(Paths::temporaryFolder(), fresh);
        QVERIFY(QFile::exists(target.filePath(QStringLiteral("victim"))));
    }

    void fileIsRefused()
    {
        clearNominal();
        touch(nominalTemporaryFolder());
        QVERIFY(!prepareExpectingRefusal(QStringLiteral("is not a folder")).isEmpty());
        // The refused file is still there: it was neither deleted nor replaced by a folder.
        QVERIFY(QFileInfo(nominalTemporaryFolder()).isFile());
    }

    void folderOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        clearNominal();
        QVERIFY(QDir().mkpath(nominalTemporaryFolder()));
        // This file shows afterwards that a refused folder is not emptied, although root would be
        // able to do so.
        touch(nominalTemporaryFolder() + QStringLiteral("/theirs"));
        QCOMPARE(::chown(QFile::encodeName(nominalTemporaryFolder()).constData(), 65534, 65534), 0);
        QVERIFY(!prepareExpectingRefusal(QStringLiteral("belongs to another user")).isEmpty());
        QVERIFY(QFile::exists(nominalTemporaryFolder() + QStringLiteral("/theirs")));
    }

    void emptyFolderReportsWhatItCannotOpen()
    {
        // A folder that cannot be opened is an error, not a folder that is already empty.
        QVERIFY(!Paths::emptyFolder(QStringLiteral("/nonexistent/folder")).ok());
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a source
// file, not in a header.
CW_TEST_MAIN(TestPaths)
#include "tst_Paths.moc"
