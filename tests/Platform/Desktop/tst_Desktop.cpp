#include "Platform/Desktop/Autostart.h"
#include "Platform/Desktop/Desktop.h"

#include "LogCapture.h"
#include "RecordingUrlOpener.h"
#include "StandInXdgOpen.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

// A failed QVERIFY leaves only this helper: the test is marked as failed, but its caller goes on.
// Without permissions given, the file keeps those it was created with.
void writeFile(const QString &path, const QByteArray &data, QFile::Permissions permissions = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

// What an opening told, once it has.
struct Told
{
    // Empty until the callback has run, which keeps "not told yet" apart from a failure that was
    // told.
    std::optional<Status> outcome;
    Desktop::Outcome handler()
    {
        // Holds a pointer to this object, so a Told has to outlive the call it waits for. A second
        // call fails the test and leaves the first outcome in place.
        return [this](const Status &status) {
            QVERIFY2(!outcome, "told twice");
            outcome = status;
        };
    }
    // False both for a failure and while nothing has been told. In the same way error() is empty
    // before the outcome is there, so a test that depends on the moment checks outcome itself.
    bool ok() const { return outcome && outcome->ok(); }
    QString error() const { return outcome ? outcome->error() : QString(); }
};

} // namespace

// A file manager on the private session bus, as org.freedesktop.FileManager1.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each call, holding the addresses passed in it, so a repeated call can be told
    // from one call with several files.
    QList<QStringList> shown;

public slots:
    // The name and parameter types form the D-Bus signature, a list of strings and a string. With
    // others the bus would not match the caller's ShowItems to this slot.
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
        // Without the execute bit, the script, the launcher and the copied program below can be
        // recognised only by their name or content. tool.txt is the reverse: harmless text that
        // has the bit.
        const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner;
        writeFile(file("letter.txt"), "Dear Paul", readWrite);
        writeFile(file("Compte rendu.pdf"), "%PDF-1.4\n", readWrite);
        writeFile(file("tool.txt"), "text", readWrite | QFile::ExeOwner);
        writeFile(file("install.sh"), "#!/bin/sh\necho hi\n", readWrite);
        writeFile(file("launcher.desktop"), "[Desktop Entry]\nType=Application\nName=x\nExec=x\n", readWrite);
        QFile program(QStringLiteral("/bin/true"));
        QVERIFY(program.open(QIODevice::ReadOnly));
        // A real executable under a name without a suffix and without execute permission, so only
        // its content gives it away.
        writeFile(file("notes"), program.readAll(), readWrite);
        // The link's own name says nothing of a program; the check has to look at the file it
        // leads to.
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
        // Three slashes leave the host empty and make "/path" the path, so there is no server to
        // go to.
        QTest::newRow("http without server") << "http:///path" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("smb") << "smb://server/share" << false;
        QTest::newRow("custom scheme") << "cardwell-helper://run" << false;
        // A file address with a host points to another machine, unlike the local ones that
        // openDocument passes through openUrl below.
        QTest::newRow("remote file") << "file://server/share/doc.txt" << false;
        // The space falls within the host, where QUrl cannot mend it, so the address is invalid.
        QTest::newRow("not a url") << "http://exa mple.org" << false;
    }

    void openUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        // Nothing hands the recorder to Desktop: it takes effect by existing, so it has to be
        // constructed before the call.
        RecordingUrlOpener opener;
        LogCapture log;
        const QUrl address(url);
        Told told;
        Desktop::openUrl(address, nullptr, told.handler());
        QVERIFY(told.outcome); // the recorder answers at once, a refusal too
        QCOMPARE(told.ok(), opened);
        if (opened) {
            QCOMPARE(opener.opened, QList<QUrl>{address});
            QVERIFY(log.lines().isEmpty());
        } else {
            QVERIFY(opener.opened.isEmpty());
            QVERIFY(!told.error().isEmpty());
            // A refusal leaves exactly one line in the log, and an address that is opened leaves
            // none.
            QCOMPARE(log.lines().size(), 1);
            QVERIFY(log.lines().first().startsWith(QLatin1String("Desktop: not opening ")));
        }
    }

    void openDocument_data()
    {
        // The second column is a fragment of the expected message; when it is empty the document
        // is to be opened.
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

    // Opens the same file by path and by file address. Both have to give the same answer, or a
    // link to a local program would get past the check that a path meets. Hence two recorded
    // openings on success and two log lines on refusal.
    void openDocument()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        RecordingUrlOpener opener;
        LogCapture log;
        Told byPath, byUrl;
        Desktop::openDocument(file(name), nullptr, byPath.handler());
        Desktop::openUrl(QUrl::fromLocalFile(file(name)), nullptr, byUrl.handler());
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

    // xdg-open gets the address or the document's path as its one argument, and its exit
    // status decides: the call returns before it ends, the outcome comes when it has.
    void xdgOpenDecides_data()
    {
        QTest::addColumn<QString>("target"); // an address, or a file of the test's
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("error");
        // Has a space, quotes and a command substitution, which a shell would split or run. The
        // program has to receive it as one argument in its encoded form.
        const QString page = QStringLiteral("https://example.org/a b?q=1;$(touch x)&r='2'");
        const QString encoded = QUrl(page).toString(QUrl::FullyEncoded);
        QTest::newRow("opened") << page << 0 << encoded << QString();
        // Each failure says what the user can do about it.
        QTest::newRow("no program for it") << page << 3 << encoded << "No program is set up to open “https://example.org/";
        QTest::newRow("program failed") << page << 4 << encoded << "No program could open “https://example.org/";
        QTest::newRow("mail") << "mailto:paul@example.org" << 0 << "mailto:paul@example.org" << QString();
        QTest::newRow("mail, no program")
            << "mailto:paul@example.org" << 3 << "mailto:paul@example.org"
            << "No program is set up to open “mailto:paul@example.org”. Choose a default e-mail program in your "
               "desktop's settings, then try again.";
        QTest::newRow("document") << "Compte rendu.pdf" << 0 << "Compte rendu.pdf" << QString();
        QTest::newRow("document, no program")
            << "Compte rendu.pdf" << 3 << "Compte rendu.pdf"
            << "No program is set up to open “" + file("Compte rendu.pdf") +
                   "”. Choose a default program for this kind of file in your desktop's settings (or open it from "
                   "the file manager with “Open With”), then try again.";
        // The file is there when openDocument looks, so this message can only come from the exit
        // status, as if the file had vanished in between.
        QTest::newRow("document gone meanwhile") << "letter.txt" << 2 << "letter.txt"
                                                 << "“" + file("letter.txt") + "” does not exist. It may have been moved or deleted.";
    }

    void xdgOpenDecides()
    {
        QFETCH(QString, target);
        QFETCH(int, exitCode);
        QFETCH(QString, argument);
        QFETCH(QString, error);
        StandInXdgOpen xdgOpen(exitCode);
        LogCapture log;
        Told told;
        // A colon tells an address from a file name; a test file with a colon in its name would be
        // taken for an address.
        const bool document = !target.contains(u':');
        if (document)
            Desktop::openDocument(file(target), nullptr, told.handler());
        else
            Desktop::openUrl(QUrl(target), nullptr, told.handler());
        // Has to come before the event loop runs again, which the waiting check on the next line
        // does.
        QVERIFY(!told.outcome);
        QTRY_VERIFY(told.outcome);
        QCOMPARE(xdgOpen.received(), QStringList{document ? file(argument) : argument});
        if (error.isEmpty()) {
            QVERIFY2(told.ok(), qPrintable(told.error()));
            QVERIFY(log.lines().isEmpty());
        } else {
            // Some rows give only the beginning of the message, so the advice at its end is
            // checked separately. Status 2 is left out there, because trying again does not bring
            // back a missing file.
            QVERIFY2(told.error().startsWith(error), qPrintable(told.error()));
            QVERIFY2(told.error().endsWith(QLatin1String("then try again.")) || exitCode == 2, qPrintable(told.error()));
            QCOMPARE(log.lines().size(), 1);
            QVERIFY(log.lines().first().startsWith(QLatin1String("Desktop: not opening ")));
        }
    }

    void withoutXdgOpen()
    {
        const QByteArray path = qgetenv("PATH");
        // PATH belongs to the whole process; the guard restores it even when a check fails, or
        // later tests would find no programs.
        const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
        QTemporaryDir empty;
        qputenv("PATH", QFile::encodeName(empty.path()));
        LogCapture log;
        Told told;
        Desktop::openUrl(QUrl(QStringLiteral("https://example.org/")), nullptr, told.handler());
        // Checked without waiting: that there is no program to start is known before the call
        // returns.
        QVERIFY(told.outcome);
        QCOMPARE(told.error(), QStringLiteral("No program could open “https://example.org/”: xdg-open is not installed. Install the xdg-utils package, then try again."));
        QCOMPARE(log.lines().size(), 1);
    }

    // An outcome that comes after its context has gone is not told.
    void contextGoneFirst()
    {
        // Ends with a failure, so there would be something to tell if the context still existed.
        StandInXdgOpen xdgOpen(3);
        Told told;
        auto context = std::make_unique<QObject>();
        Desktop::openUrl(QUrl(QStringLiteral("https://example.org/")), context.get(), told.handler());
        // Goes before the event loop has run, so the outcome is still to come.
        context.reset();
        // Waits until the process object, a child of the application, is gone. Only then does a
        // missing outcome mean that it was held back and is not just late.
        QTRY_VERIFY(QCoreApplication::instance()->findChildren<QProcess *>().isEmpty());
        // The address was still passed on: losing the context silences the answer, not the
        // opening.
        QCOMPARE(xdgOpen.received(), QStringList{QStringLiteral("https://example.org/")});
        QVERIFY(!told.outcome);
    }

    void revealsThroughFileManager()
    {
        if (qgetenv("CARDWELL_TEST_SESSION") != "1")
            QSKIP("needs the private session bus that scripts/test.sh starts");
        // A connection of its own, so that the fake file manager is a separate party on the bus
        // from the code that calls it.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager"));
        FakeFileManager fileManager;
        // The object is registered before the name, so whoever finds the name also finds the
        // object behind it.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        RecordingUrlOpener opener;

        Told told;
        Desktop::revealInFileManager(file("Compte rendu.pdf"), nullptr, told.handler());
        // The wait also runs the event loop that delivers the call to fileManager, which lives in
        // this same thread; blocking here would keep it from answering.
        QTRY_VERIFY(told.outcome);
        QVERIFY(told.ok());
        QCOMPARE(fileManager.shown, QList<QStringList>{{QUrl::fromLocalFile(file("Compte rendu.pdf")).toString()}});
        QVERIFY(opener.opened.isEmpty());

        // Gives the name up again, so that revealsByOpeningTheFolder finds no file manager on the
        // bus.
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

    // Without a file manager the folder is opened, and a failure to open it is told.
    void revealsByOpeningTheFolder()
    {
        if (qgetenv("CARDWELL_TEST_SESSION") != "1")
            QSKIP("needs the private session bus that scripts/test.sh starts");
        {
            // The recorder exists only within this block. The second half then goes through
            // xdg-open, where a failure can be brought about.
            RecordingUrlOpener opener;
            Told told;
            Desktop::revealInFileManager(file("letter.txt"), nullptr, told.handler());
            QTRY_VERIFY(told.outcome);
            QVERIFY(told.ok());
            QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(m_files.path())});
        }
        // The same status 4 as for an address, but for a folder the advice names the file manager.
        StandInXdgOpen xdgOpen(4);
        Told told;
        Desktop::revealInFileManager(file("letter.txt"), nullptr, told.handler());
        QTRY_VERIFY(told.outcome);
        QCOMPARE(told.error(), QStringLiteral("No program could open “%1”. Choose a default file manager in your "
                                              "desktop's settings, then try again.")
                                   .arg(m_files.path()));
        QCOMPARE(xdgOpen.received(), QStringList{m_files.path()});
    }

    // Needs no session bus, and the message is checked without waiting: a missing file is turned
    // down before any file manager is asked.
    void revealRefusesMissingFiles()
    {
        RecordingUrlOpener opener;
        LogCapture log;
        Told told;
        Desktop::revealInFileManager(file("missing.pdf"), nullptr, told.handler());
        QVERIFY(told.error().contains(QLatin1String("does not exist")));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(opener.opened.isEmpty());
    }

    void autoLaunch()
    {
        const QString entry = Autostart::entryPath();
        QVERIFY(entry.startsWith(QDir::homePath()));
        QVERIFY(!Autostart::autoLaunch());
        // Switching off what was never on has to succeed too.
        QVERIFY(Autostart::setAutoLaunch(false).ok());

        QVERIFY(Autostart::setAutoLaunch(true).ok());
        QVERIFY(Autostart::autoLaunch());
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The line breaks on both sides make this match a whole line, with the program's path in
        // quotes so that a space in it does not split it.
        QVERIFY(text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(QCoreApplication::applicationFilePath())));
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        // Also fails when the validator cannot be started, so desktop-file-validate has to be
        // installed for this test.
        QVERIFY(validate.waitForFinished(30000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

        QVERIFY(Autostart::setAutoLaunch(false).ok());
        // Switching off deletes the entry; it is not kept and marked as disabled.
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!Autostart::autoLaunch());
    }

    void autoLaunchHonoursDisabledEntries_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Tells whether an entry with that line counts as switched on. The file exists in all the
        // rows, so its presence alone cannot decide.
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
        // The entry is written by hand here, so its folder may not exist yet.
        QDir().mkpath(QFileInfo(Autostart::entryPath()).path());
        writeFile(Autostart::entryPath(), "[Desktop Entry]\nType=Application\nExec=cardwell\n" + line + '\n');
        QCOMPARE(Autostart::autoLaunch(), launches);
        QVERIFY(Autostart::setAutoLaunch(false).ok());
    }
};

CW_TEST_MAIN(TestDesktop)
#include "tst_Desktop.moc"
