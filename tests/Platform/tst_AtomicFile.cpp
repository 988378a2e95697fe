/*
 * Runs AtomicFile::write against real folders in two ways: in this process with TMPDIR pointed at
 * a missing or foreign folder, and in a child process that is handed a size limit. Both tests
 * first store "old content" at the target, then check the file's content and the folder's listing,
 * so a leftover temporary fails them as surely as wrong content does. The helpers ahead of the
 * class look for a folder whose device number differs from the target's.
 */
#include "Platform/AtomicFile.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Gives 0 when stat fails, so a caller must read 0 as "unknown" and not as a device to compare
// with.
dev_t deviceOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(0);
}

// A folder for this test on another file system than `path`; empty when none is at hand.
QString folderOnAnotherFileSystem(const QString &path)
{
    for (const QString &root : {QStringLiteral("/dev/shm"), QStringLiteral("/var/tmp"), QStringLiteral("/run/lock")}) {
        // The process id keeps parallel runs apart, since these roots are shared by the whole
        // machine.
        const QString folder = root + QStringLiteral("/cardwell-tst_AtomicFile-%1").arg(QCoreApplication::applicationPid());
        // A root that is absent has device 0, which would differ from that of `path` and pass for
        // another file system, hence the first test. mkpath comes last, so a folder is made only
        // under a root that qualifies.
        if (deviceOf(root) != dev_t(0) && deviceOf(root) != deviceOf(path) && QDir().mkpath(folder))
            return folder;
    }
    return {};
}

} // namespace

// Whole-file writes, in a child process that runs under a small file-size limit.
class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    // The temporary goes beside the target, never into the system's temporary folder: a write
    // succeeds with TMPDIR missing or on another file system, and leaves nothing there.
    void temporaryBesideTheTarget_data()
    {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("TMPDIR missing") << false;
        QTest::newRow("TMPDIR on another file system") << true;
    }

    void temporaryBesideTheTarget()
    {
        QFETCH(bool, otherFileSystem);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.data"));
        QVERIFY(TestFiles::write(path, "old content"));
        const QString temporaries = otherFileSystem ? folderOnAnotherFileSystem(dir.path())
                                                    : dir.filePath(QStringLiteral("missing"));
        if (temporaries.isEmpty())
            QSKIP("no folder on another file system is at hand");
        // QVERIFY and QCOMPARE return from the function when they fail; the guard removes the
        // folder on those paths too.
        const auto removeTemporaries = qScopeGuard([&] {
            if (otherFileSystem)
                QDir(temporaries).removeRecursively();
        });
        // qgetenv gives an empty array for an unset variable and for an empty one, so this flag is
        // needed to restore either state exactly.
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray was = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporaries));
        // Declared after removeTemporaries and so run before it: TMPDIR stops naming the folder
        // before the folder is deleted.
        const auto restoreTmpdir = qScopeGuard([&] { wasSet ? qputenv("TMPDIR", was) : qunsetenv("TMPDIR"); });
        // Shows that Qt has taken up the new TMPDIR; without this, the closing check for an empty
        // folder could pass while watching the wrong place.
        if (otherFileSystem)
            QCOMPARE(QDir::tempPath(), temporaries);

        const Status written = AtomicFile::write(path, "new content");
        QVERIFY2(written, qPrintable(written.error()));
        QCOMPARE(TestFiles::read(path), QByteArray("new content"));
        // Hidden entries are listed too, as a temporary may have a name that starts with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("store.data")});
        if (otherFileSystem)
            QVERIFY(QDir(temporaries).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void writePastTheSizeLimitKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("written");
        // The child gets a limit of 4096, so 1000 bytes fit while 10000 and 200000 do not.
        QTest::newRow("within the limit") << 1000 << true;
        QTest::newRow("past it, still in the write buffer") << 10000 << false;
        QTest::newRow("past it, written at once") << 200000 << false;
    }

    void writePastTheSizeLimitKeepsTheOldFile()
    {
        QFETCH(int, size);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.data"));
        QVERIFY(TestFiles::write(path, "old content"));

        QProcess child;
        child.start(QStringLiteral(ATOMICFILE_CHILD), {path, QString::number(size), QStringLiteral("4096")});
        QVERIFY(child.waitForFinished(WaitCeilingMs));
        // Passing a file-size limit raises SIGXFSZ, which kills a process by default. A normal
        // exit shows that the refused write came back as an error instead.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QString answer = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        QCOMPARE(child.exitCode(), written ? 0 : 1);
        if (written) {
            QCOMPARE(answer, QStringLiteral("written"));
            QCOMPARE(TestFiles::read(path), QByteArray(size, 'x'));
        } else {
            QVERIFY2(answer.startsWith(QStringLiteral("cannot write ") + path), qPrintable(answer));
            QCOMPARE(TestFiles::read(path), QByteArray("old content"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("store.data")});
    }
};

CW_TEST_MAIN(TestAtomicFile)
#include "tst_AtomicFile.moc"
