/*
 * Checks a record file that keeps a stamp and a payload on disk: writing, reading back, removing,
 * and what happens when something unfit stands at its path. The damage tests write a good record,
 * spoil it through a function taken from the table, and then expect a read to report it and move
 * it aside unchanged. Writing must refuse a link or a folder in the record's place. A last group
 * checks which folders are accepted as lying directly in a given parent.
 */
#include "Platform/UnfinishedWork.h"

#include "Platform/Archive.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

const QByteArray Kind = QByteArrayLiteral("TestWork");
// At 2 there is both an older version, 1, and a newer one, 3, for the damage rows.
constexpr quint32 Version = 2;

// True only when every byte was accepted and the buffer flushed, so a half-written fixture fails
// the test that asked for it.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// A file that cannot be opened gives an empty array, which compares equal to the contents of an
// empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a record of another version or kind holds, stamped and streamed as ours are.
QByteArray recordOf(const QByteArray &kind, quint32 version)
{
    QByteArray content;
    QDataStream out(&content, QIODevice::WriteOnly);
    // The layout of streamed values depends on the stream version, so it must be the archive's own
    // for the content to differ from a good record only in kind or version.
    out.setVersion(Archive::StreamVersion);
    out << QStringLiteral("store") << qint64(1) << QByteArrayLiteral("payload");
    return Archive::encode(kind, version, content);
}

using Damage = std::function<bool(const QString &path, const QString &folder)>;

} // namespace

// Lets a function be a table column, so that each row brings its own way of spoiling the file.
Q_DECLARE_METATYPE(Damage)

// Records of unfinished work: what is written is read back with its stamp, and what cannot be
// a record of ours is set aside whole, told once, and never followed or deleted.
class TestUnfinishedWork : public QObject
{
    Q_OBJECT

private slots:
    void writtenRecordReadsBackAndLeaves()
    {
        QTemporaryDir folder;
        const UnfinishedWork record(folder.filePath(QStringLiteral("Work.unfinished")), Kind, Version);
        // Having no record is an ordinary state: neither contents nor a complaint.
        QVERIFY(!record.read().contents && !record.read().unusable);
        const UnfinishedWork::Stamp stamp{QStringLiteral("book-1"), 42};
        QVERIFY(record.write(stamp, QByteArrayLiteral("first")));
        // A second write replaces the first one whole; the read below must find "second".
        QVERIFY(record.write(stamp, QByteArrayLiteral("second")));
        const UnfinishedWork::Read read = record.read();
        QVERIFY(read.contents && !read.unusable);
        QCOMPARE(read.contents->stamp, stamp);
        QCOMPARE(read.contents->payload, QByteArrayLiteral("second"));
        // Masks out the read bits for the group and for others and expects neither, since the
        // payload is the user's own data.
        QCOMPARE(QFile::permissions(record.path()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(record.remove());
        QVERIFY(!QFileInfo::exists(record.path()));
        // Removing a record that is already gone counts as success.
        QVERIFY(record.remove());
        // Only the record: no temporary is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void unusableRecordIsKeptAsideAndToldOnce_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("reason");
        // Drops the last five bytes, as if the file had been cut short.
        const auto cut = [](const QString &path, const QString &) {
            const QByteArray whole = readBytes(path);
            return writeBytes(path, whole.left(whole.size() - 5));
        };
        const auto emptied = [](const QString &path, const QString &) { return writeBytes(path, {}); };
        const auto garbage = [](const QString &path, const QString &) { return writeBytes(path, QByteArray(300, '\x5a')); };
        const auto altered = [](const QString &path, const QString &) {
            QByteArray bytes = readBytes(path);
            // Flips one bit near the end and keeps the length, so the size alone cannot give the
            // change away.
            bytes[bytes.size() - 8] = char(bytes.at(bytes.size() - 8) ^ 0x01);
            return writeBytes(path, bytes);
        };
        const auto older = [](const QString &path, const QString &) { return writeBytes(path, recordOf(Kind, Version - 1)); };
        const auto newer = [](const QString &path, const QString &) { return writeBytes(path, recordOf(Kind, Version + 1)); };
        const auto otherKind = [](const QString &path, const QString &) { return writeBytes(path, recordOf("OtherWork", Version)); };
        // The record gives way to a folder of the same name; the file has to go first, or the
        // folder could not be made.
        const auto folder = [](const QString &path, const QString &) { return QFile::remove(path) && QDir().mkdir(path); };
        // A link to a record of ours elsewhere: never followed, even when what it names reads.
        const auto link = [](const QString &path, const QString &folder) {
            const QString elsewhere = folder + QStringLiteral("/elsewhere");
            // The good record moves elsewhere and a link takes its old place. Following the link
            // would give a readable record, which is just what the read must not do.
            return QFile::rename(path, elsewhere) && QFile::link(elsewhere, path);
        };
        // An empty reason means that the wording is not compared in this row; the record must
        // still be reported and set aside. The lambda is wrapped because the cell's type has to be
        // exactly the column's.
        QTest::newRow("cut") << Damage(cut) << QString();
        QTest::newRow("empty") << Damage(emptied) << QStringLiteral("it is empty");
        QTest::newRow("garbage") << Damage(garbage) << QString();
        QTest::newRow("altered") << Damage(altered) << QString();
        // The version named is the one found in the file, 2 - 1 = 1, not the one expected.
        QTest::newRow("older format") << Damage(older) << QStringLiteral("it was written in another format (version 1)");
        QTest::newRow("newer format") << Damage(newer) << QString();
        QTest::newRow("another kind") << Damage(otherKind) << QString();
        QTest::newRow("folder") << Damage(folder) << QStringLiteral("it is a folder");
        QTest::newRow("link") << Damage(link) << QStringLiteral("it is a link");
    }

    void unusableRecordIsKeptAsideAndToldOnce()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const UnfinishedWork record(folder.filePath(QStringLiteral("Work.unfinished")), Kind, Version);
        QVERIFY(record.write({QStringLiteral("book"), 7}, QByteArrayLiteral("the user's changes")));
        QVERIFY(damage(record.path(), folder.path()));
        const QFileInfo before(record.path());
        // Asked before the read, because QFileInfo caches its answers and can still tell later
        // what stood here once it has been moved. A link or a folder leaves the array null, which
        // skips the comparison of bytes below.
        const QByteArray damaged = before.isSymLink() || before.isDir() ? QByteArray() : readBytes(record.path());

        const UnfinishedWork::Read read = record.read();
        QVERIFY(!read.contents);
        QVERIFY(read.unusable);
        QVERIFY(read.unusable->movedAside);
        if (!reason.isEmpty())
            QCOMPARE(read.unusable->reason, reason);
        // The new name begins with the record's full path, so what is set aside stays in the same
        // folder.
        QVERIFY2(read.unusable->keptAt.startsWith(record.path() + QStringLiteral(".unreadable-")), qPrintable(read.unusable->keptAt));
        const QFileInfo kept(read.unusable->keptAt);
        // What was moved must be of the same sort as before: a link is kept as a link, not as a
        // copy of what it names.
        QCOMPARE(kept.isSymLink(), before.isSymLink());
        QCOMPARE(kept.isDir(), before.isDir());
        if (!damaged.isNull())
            QCOMPARE(readBytes(kept.filePath()), damaged);
        // What a link named stays where it was.
        if (before.isSymLink())
            QVERIFY(record.write({}, {}) && QFileInfo::exists(folder.filePath(QStringLiteral("elsewhere"))));
        else
            QVERIFY(!QFileInfo::exists(record.path()));
        // Told once: the next read finds the new record or none.
        QVERIFY(!record.read().unusable);
    }

    // A record is never written through a link, nor over a folder, standing in its place.
    void writeKeepsWhatStandsInItsPlace_data()
    {
        // True puts a link at the record's path, false a folder.
        QTest::addColumn<bool>("link");
        QTest::newRow("link") << true;
        QTest::newRow("folder") << false;
    }

    void writeKeepsWhatStandsInItsPlace()
    {
        QFETCH(bool, link);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("target"));
        QVERIFY(writeBytes(target, "someone's file"));
        const UnfinishedWork record(folder.filePath(QStringLiteral("Work.unfinished")), Kind, Version);
        QVERIFY(link ? QFile::link(target, record.path()) : QDir().mkdir(record.path()));
        // The refusal shows only in the returned false; the lines below check that the target's
        // bytes and the thing in the way are as before.
        QVERIFY(!record.write({QStringLiteral("book"), 1}, "changes"));
        QCOMPARE(readBytes(target), QByteArrayLiteral("someone's file"));
        QCOMPARE(QFileInfo(record.path()).isSymLink(), link);
        QCOMPARE(QFileInfo(record.path()).isDir(), !link);
    }

    void realFolderIn_data()
    {
        QTest::addColumn<QString>("folder"); // below the test's folder, "@" for it
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a folder in it") << "@/data/.work" << "@/data" << true;
        // The path runs through a link higher up, but its real place is directly in @/home, so it
        // is accepted. The next row has the link on the parent's side.
        QTest::newRow("reached through a linked home") << "@/home-link/.work" << "@/home" << true;
        QTest::newRow("the parent reached through a link") << "@/home/.work" << "@/home-link" << true;
        // Here the last part is itself the link, and it leads to @/home/.work, outside the parent.
        QTest::newRow("a link to a folder in it") << "@/data/.linked" << "@/data" << false;
        // Refused although it leads to the very folder that the first row accepts: a path with
        // ".." in it does not pass.
        QTest::newRow("up and down again") << "@/data/../data/.work" << "@/data" << false;
        QTest::newRow("a folder elsewhere") << "@/home/.work" << "@/data" << false;
        // Being somewhere below the parent is not enough; the folder must be directly in it.
        QTest::newRow("a folder below") << "@/data/.work/inner" << "@/data" << false;
        QTest::newRow("a file") << "@/data/file" << "@/data" << false;
        QTest::newRow("missing") << "@/data/.missing" << "@/data" << false;
        QTest::newRow("relative") << "data/.work" << "@/data" << false;
    }

    void realFolderIn()
    {
        QFETCH(QString, folder);
        QFETCH(QString, parent);
        QFETCH(bool, accepted);
        QTemporaryDir root;
        // The temporary folder may itself be reached through a link, so the paths are built on its
        // real location.
        const QString base = QFileInfo(root.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(base + QStringLiteral("/data/.work/inner")) && QDir().mkpath(base + QStringLiteral("/home/.work")));
        QVERIFY(QFile::link(base + QStringLiteral("/home"), base + QStringLiteral("/home-link")));
        QVERIFY(QFile::link(base + QStringLiteral("/home/.work"), base + QStringLiteral("/data/.linked")));
        QVERIFY(writeBytes(base + QStringLiteral("/data/file"), "x"));
        folder.replace(u'@', base);
        parent.replace(u'@', base);
        const Expected<QString> checked = UnfinishedWork::realFolderIn(folder, parent);
        // On a mismatch this prints whichever side there is, the path wrongly accepted or the
        // error.
        QVERIFY2(checked.ok() == accepted, qPrintable(checked.ok() ? checked.value() : checked.error()));
        // An accepted folder comes back as its real path: for @/home-link/.work that is
        // @/home/.work.
        if (accepted)
            QCOMPARE(checked.value(), QFileInfo(folder).canonicalFilePath());
    }
};

CW_TEST_MAIN(TestUnfinishedWork)

#include "tst_UnfinishedWork.moc"
