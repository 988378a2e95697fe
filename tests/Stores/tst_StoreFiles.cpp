/*
 * Runs the store writers against real files and checks what is left on disk: bytes, permission
 * bits, folder listings, and the errors returned or logged. Small helpers read, create and list
 * files, so a case sets up a folder, makes one write or move, and compares the result. The cases
 * share one temporary folder and the process-wide UserDefaults, so file cases keep to their own
 * names, while preferences cases can meet values stored by earlier ones. Failures are provoked for
 * real, by a file-size limit or by names and paths too long for the system.
 */
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "Platform/AtomicFile.h"
#include "Platform/DamagedFile.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives "<missing>", so a comparison tells an absent file from an
// empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from this helper only, so a failed open is recorded but the calling test goes
// on. The file is closed on return, so its bytes are on disk for the code under test.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The mask drops the file-type bits and keeps the permission bits. A failed stat gives 0, a mode
// no test expects, so a missing file fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Hidden files must be listed because temporaries can begin with a dot. Subfolders are left out.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The files of every store: atomic writes, private modes, reasons for failures, damaged files
// set aside and the leftovers of killed writes.
class TestStoreFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // The umask is fixed so that the expected modes do not depend on the shell that starts the
    // tests: a shared file comes out as 0666 & ~022 = 0644.
    void initTestCase() { ::umask(022); }

    void privateDataInPrivateFolders()
    {
        // Neither folder exists yet, so the write has to create both levels. With this umask an
        // ordinary mkdir would give 0755, so 0700 shows that the mode is set on purpose, and on
        // each level.
        const QString path = m_dir.filePath(QStringLiteral("private/inner/store.plist"));
        QVERIFY(AtomicFile::write(path, "one").ok());
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(m_dir.filePath(QStringLiteral("private"))), mode_t(0700));
        QCOMPARE(modeOf(m_dir.filePath(QStringLiteral("private/inner"))), mode_t(0700));
        // A store file made readable by an older version is private again after its next save.
        ::chmod(QFile::encodeName(path).constData(), 0644);
        QVERIFY(AtomicFile::write(path, "two").ok());
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(contents(path), QByteArray("two"));
    }

    void sharedFilesFollowTheUmaskOrTheReplacedFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("export/people.txt"));
        QVERIFY(AtomicFile::write(path, "one", AtomicFile::Access::Shared).ok());
        QCOMPARE(modeOf(path), mode_t(0644));
        ::chmod(QFile::encodeName(path).constData(), 0640);
        // 0640 cannot come from umask 022, so finding it after the second write shows that the
        // mode was taken from the file being replaced.
        QVERIFY(AtomicFile::write(path, "two", AtomicFile::Access::Shared).ok());
        QCOMPARE(modeOf(path), mode_t(0640));
    }

    // A store file the user keeps elsewhere through a symbolic link stays linked.
    void linkedFileIsWrittenThrough()
    {
        const QString target = m_dir.filePath(QStringLiteral("elsewhere/Tasks.ics"));
        const QString link = m_dir.filePath(QStringLiteral("linked/Tasks.ics"));
        put(target, "old");
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        QVERIFY(QFile::link(target, link));
        QVERIFY(AtomicFile::write(link, "new").ok());
        // Renaming a temporary onto the link itself would leave an ordinary file here and the old
        // text in the target. Both checks are needed to rule that out.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(target), QByteArray("new"));
    }

    void preferencesAreCreatedPrivate()
    {
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("v"), QStringLiteral("Mode"));
        QVERIFY(UserDefaults::standardUserDefaults()->synchronize());
        QCOMPARE(modeOf(Paths::preferencesFile(UserDefaults::ApplicationDomain)), mode_t(0600));
    }

    // A write that fails (here past a file-size limit, as on a full disk) says which file and
    // why, once; the old file stays whole and no temporary is left beside it.
    void failedWriteNamesFileAndReasonOnce_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("atomic write") << "atomic";
        QTest::newRow("preferences") << "preferences";
        QTest::newRow("calendar file") << "calendar";
        QTest::newRow("record file") << "record";
    }

    void failedWriteNamesFileAndReasonOnce()
    {
        QFETCH(QString, store);
        const QString folder = m_dir.filePath(QStringLiteral("full-") + store);
        const QByteArray big(64 * 1024, 'x');
        QString path;
        std::function<bool()> write;
        // Each branch sets the path that must survive and a write that is certain to pass the
        // limit: 64 KiB against 4096 bytes. The lambdas capture locals by reference, so they may
        // run only within this function.
        if (store == QLatin1String("atomic")) {
            path = folder + QStringLiteral("/file.data");
            write = [&] { return AtomicFile::write(path, big).ok(); };
        } else if (store == QLatin1String("preferences")) {
            path = Paths::preferencesFile(UserDefaults::ApplicationDomain);
            write = [&] {
                UserDefaults::standardUserDefaults()->setObjectForKey(big, QStringLiteral("Big"));
                return UserDefaults::standardUserDefaults()->synchronize();
            };
        } else if (store == QLatin1String("calendar")) {
            path = folder + QStringLiteral("/Tasks.ics");
            write = [&] {
                auto todo = std::make_shared<QVKCalendarTodo>();
                todo->setObjectForKey(QString::fromLatin1(big), kQVKSummaryProperty);
                return QVKCalendarTodoManager::saveToIcsFile(path, {todo}).ok();
            };
        } else {
            // The call is written to "/call" without an extension, while the file expected on disk
            // and in the log is "call.cw7call".
            path = folder + QStringLiteral("/call.cw7call");
            write = [&] {
                QCMKCall call;
                return call.setValueForProperty(QString::fromLatin1(big), QStringLiteral("SUMMARY")).ok()
                       && call.writeToFile(folder + QStringLiteral("/call")).ok();
            };
        }
        // The preferences file may exist from an earlier case and is then used as it is. Otherwise
        // an old file is put in place, because the test needs something that could be damaged.
        if (!QFileInfo::exists(path))
            put(path, "old");
        const QByteArray before = contents(path);
        LogCapture log;
        bool written = true;
        {
            // The limit holds for the whole process, so it is lifted before any check can write
            // test output to a file.
            const FileSizeLimit limit(4096);
            written = write();
        }
        QVERIFY(!written);
        // The plain atomic write hands its reason back in a Status, which is compared in full
        // further down. The other stores return only success here, so their reason is looked for
        // in the log.
        if (store != QLatin1String("atomic")) {
            QCOMPARE(log.lines().size(), 1);
            QVERIFY2(log.lines().first().contains(path), qPrintable(log.lines().first()));
            QVERIFY2(log.lines().first().contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(log.lines().first()));
        }
        QCOMPARE(contents(path), before);
        QCOMPARE(entries(QFileInfo(path).absolutePath()).filter(QStringLiteral(".cwsave-")), QStringList());
        // The same path is written directly in every row to check the exact error text. Calling
        // the lambda at once ends the limit before the comparison.
        const Status direct = [&] {
            const FileSizeLimit limit(4096);
            return AtomicFile::write(path, big);
        }();
        QCOMPARE(direct.error(), QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(EFBIG))));
        // The big value was set on the shared defaults before the save failed. It is removed and
        // the removal saved, so that later cases do not write 64 KiB again.
        if (store == QLatin1String("preferences")) {
            UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("Big"));
            QVERIFY(UserDefaults::standardUserDefaults()->synchronize());
        }
    }

    // A name that fills the file system's 255 bytes is written and replaced: the temporary's
    // name does not grow with the target's.
    void nameOfTheLongestLengthIsWritten()
    {
        // U+00E9 takes two bytes in UTF-8, so 127 of them and one "x" make 127 * 2 + 1 = 255 bytes
        // from only 128 characters.
        const QString name = QString(127, QChar(0xe9)) + u'x';
        QCOMPARE(name.toUtf8().size(), 255);
        const QString path = m_dir.filePath(QStringLiteral("longest/") + name);
        // The first pass creates the file and the second replaces it.
        for (const QByteArray &content : {QByteArray("first"), QByteArray("second")}) {
            const Status written = AtomicFile::write(path, content);
            QVERIFY2(written.ok(), qPrintable(written.error()));
            QCOMPARE(contents(path), content);
        }
        QCOMPARE(entries(QFileInfo(path).absolutePath()), QStringList{name});
    }

    void staleTemporariesAreRemovedAndNothingElse()
    {
        const QString folder = m_dir.filePath(QStringLiteral("stale"));
        // Ours: today's short names, and the "<name>.cwsave-XXXXXX" of older versions.
        const QStringList ours = {QStringLiteral(".cwsave-Ab12Cd34Ef56"), QStringLiteral("Tasks.data.cwsave-Ab12Cd"),
                                  QStringLiteral(".hidden.plist.cwsave-000000")};
        // Each name just misses a pattern: five or seven characters where six are needed after a
        // name, eleven where twelve are needed without one, six without a name, twelve with one,
        // or an underscore among the twelve.
        const QStringList others = {QStringLiteral("Tasks.data"), QStringLiteral("Tasks.data.cwsave-Ab12C"),
                                    QStringLiteral("Tasks.data.cwsave-backup1"), QStringLiteral("Tasks.data.backup"),
                                    QStringLiteral(".cwsave-Ab12Cd"), QStringLiteral(".cwsave-Ab12Cd34Ef5"),
                                    QStringLiteral("x.cwsave-Ab12Cd34Ef56"), QStringLiteral(".cwsave-Ab12Cd34Ef5_")};
        for (const QString &name : ours + others)
            put(folder + u'/' + name, "x");
        put(folder + QStringLiteral("/below/Tasks.data.cwsave-Ab12Cd"), "x");
        LogCapture log;
        QCOMPARE(AtomicFile::removeStaleTemporaries(folder), 3);
        QStringList expected = others;
        // Both lists are sorted the same way, since QDir's name order can differ from that of
        // QStringList::sort.
        expected.sort();
        QStringList found = entries(folder);
        found.sort();
        QCOMPARE(found, expected);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/below/Tasks.data.cwsave-Ab12Cd"))); // not below
        // Three removals share a single log line.
        QCOMPARE(log.lines().size(), 1);
    }

    // The aside name of this second may be taken already (an earlier damaged copy): a fresh one
    // is used, and nothing existing is replaced.
    void damagedFileGoesAsideUnderAFreshName()
    {
        const QString folder = m_dir.filePath(QStringLiteral("aside"));
        const QString path = folder + QStringLiteral("/AddressBook.sqlite");
        put(path, "damaged");
        put(path + QStringLiteral("-wal"), "journal");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The clock may tick between taking the time and moving the file, so the names from two
        // seconds before to thirty seconds after are all taken. Whichever second the move falls
        // in, its plain name is in use.
        for (int s = -2; s <= 30; ++s)
            put(path + QStringLiteral(".unreadable-") + now.addSecs(s).toString(QStringLiteral("yyyyMMddhhmmss")), "earlier");
        // There is no "-shm" file here, and a missing companion must not make the move fail.
        const Expected<QString> aside = DamagedFile::moveAside(path, {QStringLiteral("-wal"), QStringLiteral("-shm")});
        QVERIFY2(aside.ok(), qPrintable(aside.error()));
        QVERIFY(aside.value().endsWith(QStringLiteral("-2")));
        QCOMPARE(contents(aside.value()), QByteArray("damaged"));
        // The journal takes the same new stem as its database, "-2" included, because SQLite finds
        // a journal by the database's name.
        QCOMPARE(contents(aside.value() + QStringLiteral("-wal")), QByteArray("journal"));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        for (const QString &name : entries(folder)) {
            if (!name.endsWith(QStringLiteral("-2")) && !name.endsWith(QStringLiteral("-2-wal")))
                QCOMPARE(contents(folder + u'/' + name), QByteArray("earlier"));
        }
    }

    // A name too long for an aside copy: the damaged file cannot be moved and stays as it was.
    void damagedFileThatCannotMoveStays()
    {
        // The name has 240 + 6 = 246 bytes and fits the limit of 255. An aside name adds
        // ".unreadable-" and a 14-digit time, 26 bytes more, which makes 272.
        const QString path = m_dir.filePath(QString(240, u'd') + QStringLiteral(".plist"));
        put(path, "damaged");
        const Expected<QString> aside = DamagedFile::moveAside(path);
        QVERIFY(!aside.ok());
        QVERIFY2(aside.error().contains(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))), qPrintable(aside.error()));
        QCOMPARE(contents(path), QByteArray("damaged"));
    }

    // Another application's settings we cannot read are set aside before we write theirs, and
    // kept untouched when they cannot be.
    void otherDomainUnreadableFileIsKept_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("movable");
        QTest::newRow("moved aside") << "org.example.Other" << true;
        // With ".plist" this domain also gives a 246-byte file name, so the file can be created
        // but its aside name is too long.
        QTest::newRow("cannot be moved") << QString(240, u'o') << false;
    }

    void otherDomainUnreadableFileIsKept()
    {
        QFETCH(QString, domain);
        QFETCH(bool, movable);
        const QString path = Paths::preferencesFile(domain);
        put(path, "not a property list");
        LogCapture log;
        // The call succeeds only if the unreadable file could be moved away first, so the expected
        // result is the "movable" column itself.
        QCOMPARE(UserDefaults::standardUserDefaults()->setPersistentDomainForName({{QStringLiteral("Key"), 1}}, domain), movable);
        QCOMPARE(log.lines().size(), 1);
        const QStringList aside = QDir(Paths::preferencesFolder()).entryList({QFileInfo(path).fileName() + QStringLiteral(".unreadable-*")});
        if (movable) {
            QCOMPARE(aside.size(), 1);
            QCOMPARE(contents(Paths::preferencesFolder() + u'/' + aside.first()), QByteArray("not a property list"));
            // The int 1 comes back from the property list as a qint64. An unreadable file would
            // give an empty dictionary and fail the comparison.
            QCOMPARE(PropertyList::readDictionary(path).valueOr({}).value(QStringLiteral("Key")), QVariant(qint64(1)));
        } else {
            QCOMPARE(aside.size(), 0);
            QCOMPARE(contents(path), QByteArray("not a property list"));
        }
    }

    // Our own preferences file that cannot be read nor set aside is never written over.
    void preferencesNeverWriteOverAnUnmovableDamagedFile()
    {
        // A settings folder so deep that the file fits within PATH_MAX but its aside name does not.
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        const QString tail = QStringLiteral("/Cardwell/") + UserDefaults::ApplicationDomain + QStringLiteral(".plist");
        QString home = m_dir.filePath(QStringLiteral("deep"));
        // Each pass adds a slash and at most 200 letters, below the limit for one name. With 150
        // characters to go it adds 1 + 149 and lands on 4080; with one to go it still adds two,
        // giving 4081. Both fit a PATH_MAX of 4096, but 26 more for an aside name do not.
        while (home.size() + tail.size() < 4080)
            home += u'/' + QString(qMin<qsizetype>(200, qMax<qsizetype>(1, 4080 - home.size() - tail.size() - 1)), u'h');
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home));
        // The guard puts the variable back even when a failed check returns early.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfig); });
        const QString path = Paths::preferencesFile(UserDefaults::ApplicationDomain);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        put(path, "damaged");

        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        LogCapture log;
        defaults->synchronize(); // reads the file of this home
        QVERIFY(log.contains(QStringLiteral("not written over")));
        // A changed value gives the next synchronize something to save, so its refusal is tested
        // with a write pending.
        defaults->setObjectForKey(QStringLiteral("value"), QStringLiteral("AfterDamage"));
        QVERIFY(!defaults->synchronize());
        QCOMPARE(contents(path), QByteArray("damaged"));
    }
};

CW_TEST_MAIN(TestStoreFiles)
#include "tst_StoreFiles.moc"
