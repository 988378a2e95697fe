#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

// Whole-file writes, in a child process that runs under a small file-size limit.
class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void writePastTheSizeLimitKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("written");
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
