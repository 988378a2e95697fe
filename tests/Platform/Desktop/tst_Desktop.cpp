#include "Platform/Desktop/Autostart.h"
#include "Platform/Desktop/Desktop.h"

#include "LogCapture.h"
#include "RecordingUrlOpener.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void writeFile(const QString &path, const QByteArray &data, QFile::Permissions permissions = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

} // namespace

// A file manager on the private session bus, as org.freedesktop.FileManager1.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

class TestDesktop : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_files;

    QString file(const QString &name) const { return m_files.filePath(name); }

private slots:
    void initTestCase()
    {
        const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner;
        writeFile(file("letter.txt"), "Dear Paul", readWrite);
        writeFile(file("Compte rendu.pdf"), "%PDF-1.4\n", readWrite);
        writeFile(file("tool.txt"), "text", readWrite | QFile::ExeOwner);
        writeFile(file("install.sh"), "#!/bin/sh\necho hi\n", readWrite);
        writeFile(file("launcher.desktop"), "[Desktop Entry]\nType=Application\nName=x\nExec=x\n", readWrite);
        QFile program(QStringLiteral("/bin/true"));
        QVERIFY(program.open(QIODevice::ReadOnly));
        writeFile(file("notes"), program.readAll(), readWrite);
        QVERIFY(QFile::link(file("tool.txt"), file("link-to-tool.txt")));
        QVERIFY(QDir(m_files.path()).mkdir(QStringLiteral("Folder")));
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://example.org/a?b=c" << true;
        QTest::newRow("https") << "https://example.org/" << true;
        QTest::newRow("ftp") << "ftp://ftp.example.org/file.txt" << true;
        QTest::newRow("mailto") << "mailto:paul@example.org?subject=Hi" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://example.org/" << true;
        QTest::newRow("http without server") << "http:///path" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("smb") << "smb://server/share" << false;
        QTest::newRow("custom scheme") << "cardwell-helper://run" << false;
        QTest::newRow("remote file") << "file://server/share/doc.txt" << false;
        QTest::newRow("not a url") << "http://exa mple.org" << false;
    }

    void openUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        RecordingUrlOpener opener;
        LogCapture log;
        const QUrl address(url);
        const Status status = Desktop::openUrl(address);
        QCOMPARE(status.ok(), opened);
        if (opened) {
            QCOMPARE(opener.opened, QList<QUrl>{address});
            QVERIFY(log.lines().isEmpty());
        } else {
            QVERIFY(opener.opened.isEmpty());
            QVERIFY(!status.error().isEmpty());
            QCOMPARE(log.lines().size(), 1);
            QVERIFY(log.lines().first().startsWith(QLatin1String("Desktop: not opening ")));
        }
    }

    void openDocument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << "letter.txt" << QString();
        QTest::newRow("name with a space") << "Compte rendu.pdf" << QString();
        QTest::newRow("folder") << "Folder" << QString();
        QTest::newRow("missing") << "missing.pdf" << "does not exist";
        QTest::newRow("execute permission") << "tool.txt" << "is a program";
        QTest::newRow("link to a program") << "link-to-tool.txt" << "is a program";
        QTest::newRow("script") << "install.sh" << "is a program";
        QTest::newRow("launcher") << "launcher.desktop" << "is a program";
        QTest::newRow("program without a name") << "notes" << "is a program";
    }

    void openDocument()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        RecordingUrlOpener opener;
        LogCapture log;
        const Status byPath = Desktop::openDocument(file(name));
        const Status byUrl = Desktop::openUrl(QUrl::fromLocalFile(file(name)));
        if (error.isEmpty()) {
            QVERIFY2(byPath.ok(), qPrintable(byPath.error()));
            QVERIFY(byUrl.ok());
            QCOMPARE(opener.opened, QList<QUrl>(2, QUrl::fromLocalFile(file(name))));
            QVERIFY(log.lines().isEmpty());
        } else {
            QVERIFY(byPath.error().contains(error));
            QVERIFY(byUrl.error().contains(error));
            QVERIFY(opener.opened.isEmpty());
            QCOMPARE(log.lines().size(), 2);
        }
    }

    void revealsThroughFileManager()
    {
        if (qgetenv("CARDWELL_TEST_SESSION") != "1")
            QSKIP("needs the private session bus that scripts/test.sh starts");
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
        FakeFileManager fileManager;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        RecordingUrlOpener opener;

        QVERIFY(Desktop::revealInFileManager(file("Compte rendu.pdf")).ok());
        QTRY_COMPARE(fileManager.shown.size(), 1);
        QCOMPARE(fileManager.shown.first(), QStringList{QUrl::fromLocalFile(file("Compte rendu.pdf")).toString()});
        QTest::qWait(100);
        QVERIFY(opener.opened.isEmpty());

        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

    void revealsByOpeningTheFolder()
    {
        if (qgetenv("CARDWELL_TEST_SESSION") != "1")
            QSKIP("needs the private session bus that scripts/test.sh starts");
        RecordingUrlOpener opener;
        QVERIFY(Desktop::revealInFileManager(file("letter.txt")).ok());
        QTRY_COMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(m_files.path())});
    }

    void revealRefusesMissingFiles()
    {
        RecordingUrlOpener opener;
        LogCapture log;
        const Status status = Desktop::revealInFileManager(file("missing.pdf"));
        QVERIFY(status.error().contains(QLatin1String("does not exist")));
        QCOMPARE(log.lines().size(), 1);
        QTest::qWait(100);
        QVERIFY(opener.opened.isEmpty());
    }

    void autoLaunch()
    {
        const QString entry = Autostart::entryPath();
        QVERIFY(entry.startsWith(QDir::homePath()));
        QVERIFY(!Autostart::autoLaunch());
        QVERIFY(Autostart::setAutoLaunch(false).ok());

        QVERIFY(Autostart::setAutoLaunch(true).ok());
        QVERIFY(Autostart::autoLaunch());
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(QCoreApplication::applicationFilePath())));
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY(validate.waitForFinished(30000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

        QVERIFY(Autostart::setAutoLaunch(false).ok());
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!Autostart::autoLaunch());
    }

    void autoLaunchHonoursDisabledEntries_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("launches");
        QTest::newRow("plain") << QByteArray("Name=Cardwell") << true;
        QTest::newRow("hidden") << QByteArray("Hidden=true") << false;
        QTest::newRow("disabled") << QByteArray("X-GNOME-Autostart-enabled=false") << false;
        QTest::newRow("enabled") << QByteArray("X-GNOME-Autostart-enabled=true") << true;
    }

    void autoLaunchHonoursDisabledEntries()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, launches);
        QDir().mkpath(QFileInfo(Autostart::entryPath()).path());
        writeFile(Autostart::entryPath(), "[Desktop Entry]\nType=Application\nExec=cardwell\n" + line + '\n');
        QCOMPARE(Autostart::autoLaunch(), launches);
        QVERIFY(Autostart::setAutoLaunch(false).ok());
    }
};

CW_TEST_MAIN(TestDesktop)
#include "tst_Desktop.moc"
