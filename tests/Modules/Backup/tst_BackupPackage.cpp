#include "Modules/Backup/BackupPackage.h"

#include "Platform/Archive.h"
#include "Platform/PropertyList.h"

#include "FileSizeLimit.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stop of a removal, asked by the quit. With a folder set in `stopOnRemovalIn`, it is asked
// as the first file in that folder is removed: the quit comes while the removal runs.
std::atomic_bool removalStop = false;
const char *stopOnRemovalIn = nullptr;

} // namespace

extern "C" int unlink(const char *path) noexcept
{
    using Unlink = int (*)(const char *);
    static const auto next = reinterpret_cast<Unlink>(dlsym(RTLD_NEXT, "unlink"));
    const int result = next(path);
    if (stopOnRemovalIn && std::strncmp(path, stopOnRemovalIn, std::strlen(stopOnRemovalIn)) == 0)
        removalStop = true;
    return result;
}

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A sparse file of `size` bytes, which takes no room on the disk.
bool writeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

bool existsOrIsLink(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QStringList tree(const QString &folder)
{
    QStringList entries;
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos) {
        entries << info.fileName();
        if (info.isDir() && !info.isSymLink()) {
            for (const QString &inner : tree(info.filePath()))
                entries << info.fileName() + u'/' + inner;
        }
    }
    return entries;
}

} // namespace

class TestBackupPackage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A folder holding a file, a subfolder with a file, "Emails", a link and a pipe.
    QString source()
    {
        const QString folder = m_dir.filePath(QStringLiteral("source"));
        if (QFileInfo::exists(folder))
            return folder;
        [&] {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/Sub")));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/Emails")));
            QVERIFY(writeBytes(folder + QStringLiteral("/a.data"), "aaaa"));
            QVERIFY(writeBytes(folder + QStringLiteral("/Sub/b.data"), "bb"));
            QVERIFY(writeBytes(folder + QStringLiteral("/Emails/mail.data"), "mail"));
            QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), folder + QStringLiteral("/link")));
            QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
        }();
        return folder;
    }

private slots:
    void backupCopyLeavesOutWhatIsNoFileOrFolder()
    {
        const QString target = m_dir.filePath(QStringLiteral("backup"));
        BackupPackage::CopyLimits limits;
        limits.skippedNames = {QStringLiteral("Emails")};
        qint64 bytes = 0;
        QVERIFY(BackupPackage::copy(source(), target, limits, &bytes));
        QCOMPARE(tree(target), QStringList({"Sub", "Sub/b.data", "a.data"}));
        QCOMPARE(bytes, qint64(6));
        QCOMPARE(QFileInfo(target + QStringLiteral("/a.data")).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void stagingRefuses_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a link") << "link" << qint64(-1) << "not a regular file";
        QTest::newRow("a pipe") << "pipe" << qint64(-1) << "not a regular file";
        QTest::newRow("too large") << "" << qint64(9) << "larger than 9 bytes";
    }

    void stagingRefuses()
    {
        QFETCH(QString, entry);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, reason);
        // Only the entry under test (or only regular files) in a copy of the source.
        const QString folder = m_dir.filePath(QStringLiteral("staging-source"));
        QVERIFY(BackupPackage::removeAll(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeBytes(folder + QStringLiteral("/a.data"), "aaaa"));
        QVERIFY(writeBytes(folder + QStringLiteral("/b.data"), "bbbbbbbb"));
        if (!entry.isEmpty())
            QCOMPARE(::rename(QFile::encodeName(source() + u'/' + entry).constData(),
                              QFile::encodeName(folder + u'/' + entry).constData()), 0);
        const QString target = m_dir.filePath(QStringLiteral("staged"));
        QVERIFY(BackupPackage::removeAll(target));
        BackupPackage::CopyLimits limits;
        limits.refuseOtherThanFilesAndFolders = true;
        limits.maxBytes = maxBytes;
        const Status copied = BackupPackage::copy(folder, target, limits, nullptr);
        QVERIFY(!copied);
        QVERIFY2(copied.error().contains(reason), qPrintable(copied.error()));
        if (!entry.isEmpty())
            QCOMPARE(::rename(QFile::encodeName(folder + u'/' + entry).constData(),
                              QFile::encodeName(source() + u'/' + entry).constData()), 0);
    }

    void refusedBeforeAnyCopy_data()
    {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("above the cap") << qint64(1024 * 1024) << qint64(-1) << "larger than 1048576 bytes";
        QTest::newRow("above the free space") << qint64(-1) << qint64(1024 * 1024) << "only 1048576 bytes free";
    }

    // A sparse member of 2 GiB (no disk used) is measured, not copied: nothing is written.
    void refusedBeforeAnyCopy()
    {
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, freeBytes);
        QFETCH(QString, reason);
        const QString folder = m_dir.filePath(QStringLiteral("sparse-source"));
        QVERIFY(BackupPackage::removeAll(folder));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/b")));
        QVERIFY(writeBytes(folder + QStringLiteral("/a.data"), "aaaa"));
        QFile sparse(folder + QStringLiteral("/b/huge.data"));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(2LL * 1024 * 1024 * 1024));
        sparse.close();
        BackupPackage::CopyLimits limits;
        limits.refuseOtherThanFilesAndFolders = true;
        QCOMPARE(BackupPackage::measure(folder, limits).valueOr(-1), 2LL * 1024 * 1024 * 1024 + 4);

        limits.maxBytes = maxBytes;
        limits.freeBytes = freeBytes;
        const QString target = m_dir.filePath(QStringLiteral("sparse-staged"));
        qint64 copied = 0;
        const Status status = BackupPackage::copy(folder, target, limits, &copied);
        QVERIFY(!status);
        QVERIFY2(status.error().contains(reason), qPrintable(status.error()));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(copied, qint64(0));
    }

    // A copy that fails part way leaves nothing at its target; a target that exists already is
    // refused and left as it is.
    void failedCopyLeavesNothing_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file past the file-size limit") << "big.data" << "cannot write";
        QTest::newRow("a folder holding it") << "folder" << "cannot write";
        QTest::newRow("a target that exists") << "small.data" << "exists already";
    }

    void failedCopyLeavesNothing()
    {
        QFETCH(QString, member);
        QFETCH(QString, reason);
        const QString folder = m_dir.filePath(QStringLiteral("limit-source"));
        QVERIFY(BackupPackage::removeAll(folder));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/folder")));
        QVERIFY(writeBytes(folder + QStringLiteral("/small.data"), "small"));
        QVERIFY(writeBytes(folder + QStringLiteral("/big.data"), QByteArray(64 * 1024, 'x')));
        QVERIFY(writeBytes(folder + QStringLiteral("/folder/a.data"), "a"));
        QVERIFY(writeBytes(folder + QStringLiteral("/folder/big.data"), QByteArray(64 * 1024, 'x')));
        const QString target = m_dir.filePath(QStringLiteral("limit-target"));
        QVERIFY(BackupPackage::removeAll(target));
        const bool targetExists = member == QLatin1String("small.data");
        if (targetExists)
            QVERIFY(writeBytes(target, "kept"));

        const Status copied = [&] {
            const FileSizeLimit limit(16 * 1024);
            return BackupPackage::copy(folder + u'/' + member, target, {}, nullptr);
        }();
        QVERIFY(!copied);
        QVERIFY2(copied.error().contains(reason), qPrintable(copied.error()));
        if (targetExists) {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("kept"));
            QVERIFY(QFile::remove(target));
        } else {
            QVERIFY(!existsOrIsLink(target));
        }
    }

    // Each member is held to the bound of its kind, from the sizes alone: sparse members one
    // byte past it are refused, at it accepted.
    void memberSizeBounds_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("property list") << "contactRating.plist" << qint64(PropertyList::DefaultMaxSize);
        QTest::newRow("task archive") << "CardwellTodo.data" << qint64(Archive::DefaultMaxSize);
        QTest::newRow("enterprise groups") << "EnterpriseGroup.data" << qint64(Archive::DefaultMaxSize);
        QTest::newRow("record archive") << "Communications/Calls.data" << qint64(Archive::DefaultMaxSize);
        QTest::newRow("address book") << "ab.abbu/AddressBook.sqlite" << 8LL * 1024 * 1024 * 1024;
    }

    void memberSizeBounds()
    {
        QFETCH(QString, member);
        QFETCH(qint64, bound);
        const QString package = m_dir.filePath(QStringLiteral("Sizes.cw7backup"));
        QVERIFY(BackupPackage::removeAll(package));
        QVERIFY(QDir().mkpath(package + QStringLiteral("/ab.abbu")));
        QVERIFY(QDir().mkpath(package + QStringLiteral("/Communications")));
        // Record archives together may pass the bound of one.
        QVERIFY(writeSparse(package + QStringLiteral("/Communications/Chats.data"), Archive::DefaultMaxSize));
        const QString name = member.section(u'/', 0, 0);

        QVERIFY(writeSparse(package + u'/' + member, bound));
        QString bad;
        const Status atTheBound = BackupPackage::checkMemberSizes(package, &bad);
        QVERIFY2(atTheBound, qPrintable(atTheBound.error()));
        QVERIFY(bad.isEmpty());

        QVERIFY(writeSparse(package + u'/' + member, bound + 1));
        const Status past = BackupPackage::checkMemberSizes(package, &bad);
        QVERIFY(!past);
        QCOMPARE(bad, name);
        QVERIFY2(past.error().contains(QString::number(bound + 1)), qPrintable(past.error()));
        QVERIFY(BackupPackage::removeAll(package));
    }

    void removeAllFollowsNoLink()
    {
        const QString outside = m_dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeBytes(outside + QStringLiteral("/keep"), "keep"));
        const QString folder = m_dir.filePath(QStringLiteral("doomed"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/to-outside")));
        QVERIFY(BackupPackage::removeAll(folder));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep")));
    }

    // A removal in the background that the quit asks to stop stops there, before it begins or
    // while it runs: what it has not removed stays for the next start, and it says it did not
    // end. Not stopped, it removes all.
    void removalAskedToStopStops()
    {
        const QString folder = m_dir.filePath(QStringLiteral("set aside"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Sub/Deeper")));
        QVERIFY(writeBytes(folder + QStringLiteral("/a.data"), "aaaa"));
        QVERIFY(writeBytes(folder + QStringLiteral("/Sub/b.data"), "bb"));
        QVERIFY(writeBytes(folder + QStringLiteral("/Sub/c.data"), "cc"));
        QVERIFY(writeBytes(folder + QStringLiteral("/Sub/Deeper/d.data"), "d"));
        QVERIFY(writeBytes(folder + QStringLiteral("/z.data"), "zz"));
        const QStringList before = tree(folder);
        removalStop = true;
        QVERIFY(!BackupPackage::removeAll(folder, removalStop));
        QCOMPARE(tree(folder), before);

        removalStop = false;
        const QByteArray inFolder = QFile::encodeName(folder + u'/');
        stopOnRemovalIn = inFolder.constData();
        const bool ended = BackupPackage::removeAll(folder, removalStop);
        stopOnRemovalIn = nullptr;
        QVERIFY(!ended);
        QCOMPARE(tree(folder).size(), before.size() - 1); // the file being removed as the stop came

        removalStop = false;
        QVERIFY(BackupPackage::removeAll(folder, removalStop));
        QVERIFY(!existsOrIsLink(folder));
    }

    // A folder named as a package that holds any kind of data restores what it holds (a backup
    // that could not save its address book included); one that holds none is refused.
    void packageFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("member"); // empty: none
        QTest::addColumn<bool>("accepted");
        QTest::newRow("package") << "A.cw7backup" << true << "ab.abbu" << true;
        QTest::newRow("package with a slash") << "A.cw7backup/" << true << "ab.abbu" << true;
        QTest::newRow("no suffix") << "A" << true << "ab.abbu" << false;
        QTest::newRow("without the address book") << "B.cw7backup" << true << "CardwellTodo.data" << true;
        QTest::newRow("the version alone") << "V.cw7backup" << true << "version.plist" << false;
        QTest::newRow("none of the members") << "E.cw7backup" << true << "" << false;
        QTest::newRow("a file") << "C.cw7backup" << false << "" << false;
    }

    void packageFolders()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, member);
        QFETCH(bool, accepted);
        const QString path = m_dir.filePath(QStringLiteral("packages/") + name);
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("packages"))));
        if (folder) {
            QVERIFY(QDir().mkpath(member == QLatin1String("ab.abbu") ? path + u'/' + member : path));
            if (!member.isEmpty() && member != QLatin1String("ab.abbu"))
                QVERIFY(writeBytes(path + u'/' + member, "x"));
        } else {
            QVERIFY(writeBytes(path, "x"));
        }
        QCOMPARE(BackupPackage::checkPackageFolder(path).ok(), accepted);
    }
};

CW_TEST_MAIN(TestBackupPackage)
#include "tst_BackupPackage.moc"
