// The host of search importers, run against an importer written in plain C.

#include "TestMain.h"

#include "Platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString FakeImporter = QStringLiteral(FAKE_IMPORTER_PATH);
const QString Host = QStringLiteral(HOST_PATH);

// The exit code stays -1 when the host crashes or does not finish in time, which matches none of
// the codes the tests expect.
struct HostRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

HostRun runHost(const QStringList &arguments)
{
    // Being local, the process object ends a host that is still running when this function
    // returns.
    QProcess host;
    host.start(Host, arguments);
    HostRun run;
    if (host.waitForFinished(60'000) && host.exitStatus() == QProcess::NormalExit)
        run.exitCode = host.exitCode();
    run.out = host.readAllStandardOutput();
    run.err = host.readAllStandardError();
    return run;
}

// Must equal, byte for byte, the line the fake importer prints when its live count falls to zero.
const QByteArray ReleasedLine = "fake importer: all instances released\n";

} // namespace

class TestMdimport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // An empty "given" column means that the type has to be found from the file's extension. The
    // last row has both sources, and the one from the command line must win.
    void contentTypeComesFromTheDeclaration_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("contentType");
        QTest::newRow("declared extension") << "/data/a.fake" << QString() << "org.example.fake";
        QTest::newRow("second extension, other case") << "/data/B.FK" << QString() << "org.example.fake";
        QTest::newRow("given type") << "/data/c.txt" << "org.example.other" << "org.example.other";
        QTest::newRow("given type wins") << "/data/d.fake" << "org.example.other" << "org.example.other";
    }

    void contentTypeComesFromTheDeclaration()
    {
        QFETCH(QString, file);
        QFETCH(QString, given);
        QFETCH(QString, contentType);
        QStringList arguments{"-g", FakeImporter};
        if (!given.isEmpty())
            arguments << "-c" << given;
        const HostRun run = runHost(arguments << file);
        QCOMPARE(run.exitCode, 0);
        // The output is parsed before it is compared, so its layout does not matter, but the whole
        // map must match and an extra key would fail.
        const Expected<QVariant> printed = PropertyList::fromData(run.out);
        QVERIFY2(printed.ok(), run.out.constData());
        QCOMPARE(printed.value().toMap(), (QVariantMap{{"contentType", contentType}, {"path", file}}));
        // Every instance the host made was released.
        QCOMPARE(run.err, ReleasedLine);
    }

    // Standard error is compared exactly. The first two rows hold no release line, so the host
    // must turn the file away without an importer instance having come and gone. In the last row
    // the release line stands first, so the instance must be released before the host reports.
    void filesWithoutAttributes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("undeclared extension") << "/data/x.txt"
                                              << QByteArray("mdimport: /data/x.txt: the importer handles no file of this kind\n");
        // The extension sits on the directory here, so taking whatever follows the last dot of the
        // whole path would be wrong.
        QTest::newRow("no extension") << "/data.fake/x" << QByteArray("mdimport: /data.fake/x: the importer handles no file of this kind\n");
        QTest::newRow("importer answers false")
            << "/data/refuse.fake" << ReleasedLine + "mdimport: /data/refuse.fake: the importer found no attributes\n";
    }

    void filesWithoutAttributes()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, err);
        const HostRun run = runHost({"-g", FakeImporter, file});
        // Exit code 1 stands for a file that yields nothing; an unusable importer or command line
        // gives 2.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err, err);
    }

    // The rows start from the real library and its declaration and spoil one of the two at a time.
    // Empty bytes mean that the file is not written at all.
    void importersThatCannotBeLoaded_data()
    {
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<QString>("err");
        QFile fake(FakeImporter);
        QVERIFY(fake.open(QIODevice::ReadOnly));
        const QByteArray library = fake.readAll();
        QFile plist(QFileInfo(FakeImporter).absolutePath() + "/FakeImporter.plist");
        QVERIFY(plist.open(QIODevice::ReadOnly));
        const QByteArray declaration = plist.readAll();

        QTest::newRow("no declaration") << library << QByteArray() << "cannot read the importer's declaration";
        QTest::newRow("declaration not a dictionary")
            << library << QByteArray("not a plist") << "is not a property-list dictionary";
        QTest::newRow("no library") << QByteArray() << declaration << "cannot load";
        QTest::newRow("not a library") << QByteArray("garbage") << declaration << "cannot load";
        // The replacement works in place, so it is made on a copy and the later row still starts
        // from the intact declaration.
        QTest::newRow("missing factory") << library << QByteArray(declaration).replace("FakeImporterFactory", "Missing")
                                         << "the importer exports no factory Missing";
        QTest::newRow("no factory for the importer type")
            << library << QByteArray(declaration).replace("8b08c4bf", "00000000")
            << "names no factory for the search importer type";
    }

    void importersThatCannotBeLoaded()
    {
        QFETCH(QByteArray, library);
        QFETCH(QByteArray, declaration);
        QFETCH(QString, err);
        QTemporaryDir dir;
        // The declaration is looked for beside the library under the same base name, so
        // Importer.so goes with Importer.plist.
        const QString path = dir.filePath("Importer.so");
        // Reports success as a value so that the QVERIFY around the call can end the test function
        // itself. A short write counts as failure.
        const auto put = [](const QString &name, const QByteArray &bytes) {
            QFile file(name);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        if (!library.isEmpty())
            QVERIFY(put(path, library));
        if (!declaration.isEmpty())
            QVERIFY(put(dir.filePath("Importer.plist"), declaration));
        const HostRun run = runHost({"-g", path, "/data/a.fake"});
        QCOMPARE(run.exitCode, 2);
        // Only the prefix and a fragment are checked, since the rest of the message may carry
        // paths or the loader's own words.
        QVERIFY2(run.err.startsWith("mdimport: ") && run.err.contains(err.toUtf8()), run.err.constData());
        QCOMPARE(run.out, QByteArray());
    }

    // Each row breaks the usage line in one way: a missing part, a file too many or an option that
    // does not exist.
    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("no importer") << QStringList{"/data/a.fake"};
        QTest::newRow("no file") << QStringList{"-g", FakeImporter};
        QTest::newRow("two files") << QStringList{"-g", FakeImporter, "/a.fake", "/b.fake"};
        QTest::newRow("unknown option") << QStringList{"-x", "-g", FakeImporter, "/a.fake"};
    }

    void wrongUse()
    {
        QFETCH(QStringList, arguments);
        const HostRun run = runHost(arguments);
        QCOMPARE(run.exitCode, 2);
        // Searched for rather than compared whole, so another message may stand beside the usage
        // line.
        QVERIFY(run.err.contains("usage: mdimport -g <importer library> [-c <content type>] <file>\n"));
    }
};

CW_TEST_MAIN(TestMdimport)
#include "tst_mdimport.moc"
