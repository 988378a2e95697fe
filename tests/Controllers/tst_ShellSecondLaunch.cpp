/*
 * Runs the program's start in-process against prepared home folders and checks what the user is
 * told, what the start returns and what is left on disk. Most tests lay out a lock or an old
 * profile, arm a timer, and then call QABApplicationMain, which blocks until that timer finds the
 * visible message box, copies its text and accepts it. The leftovers test calls StartCleanup::run
 * directly and needs no box. The tests share one home and one application object, so scope guards
 * take away the folders, links and locks that would change the outcome of a later start.
 */
#include "Controllers/QABApplicationMain.h"
#include "Controllers/StartCleanup.h"
#include "LogCapture.h"
#include "Platform/AddressBook/AddressBookDatabase.h"
#include "Platform/Desktop/SingleInstance.h"
#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "ShellTestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes an empty file along with its missing parent folders; a file already there is cut to zero
// length. QVERIFY returns from the function it stands in, so a failure here is recorded but the
// calling test still goes on to its next line.
void put(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The mask drops the file-type bits: a private folder's 040700 becomes 0700. A path that cannot be
// read gives 0, which equals none of the modes the tests expect, so a missing folder fails the
// comparison.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// What a launch does before the program proper starts: it never runs beside a live instance,
// and the instance that runs cleans up after an earlier one that was killed.
class TestShellSecondLaunch : public QObject
{
    Q_OBJECT

private slots:
    // The running instance holds the lock but does not answer (busy, stopped in a debugger):
    // the launch tells the user and exits, and leaves that instance's temporary folder alone.
    void silentInstanceIsToldAndLeftAlone()
    {
        const QByteArray home = qgetenv("HOME");
        // Set before the socket path is asked for, so that the lock taken here and the one the
        // launch tries are the same file.
        qputenv("XDG_RUNTIME_DIR", home);
        // A flock lock belongs to the open file description, not to the process. The launch opens
        // the lock file for itself and so meets a conflict, although holder and launch are one
        // process here.
        const int holder = ::open(QFile::encodeName(SingleInstance::defaultSocketPath() + QStringLiteral(".lock")).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(holder >= 0);
        // Closing the only descriptor also drops the lock, so the later tests can start as the
        // sole instance.
        const auto release = qScopeGuard([holder] { ::close(holder); });
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        const QString kept = Paths::nominalTemporaryFolder() + QStringLiteral("/in-use.html");
        put(kept);
        // Guards run in reverse order of declaration: the folder goes first, while the lock is
        // still held, then the lock is released.
        const auto removeFolder = qScopeGuard([] { Paths::removeFolder(Paths::nominalTemporaryFolder()); });

        QString told;
        // Queued before the launch, which does not return while its box is open. The timer fires
        // in the event loop the box runs, where the box is already visible; accepting it lets
        // QABApplicationMain return.
        QTimer::singleShot(0, [&told] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                    told = box->text();
                    box->accept();
                }
            }
        });
        LogCapture log;
        QCOMPARE(QABApplicationMain(*QABApplication::sharedInstance()), 1);
        QCOMPARE(told, QStringLiteral("Cardwell is already running but is not answering."));
        QVERIFY(QFile::exists(kept));
        // No data folder was made either, so the launch gave up before it touched the profile.
        QVERIFY(!QFile::exists(Paths::dataFolder()));
    }

    // An earlier profile that cannot move stops the start before anything opens a store in the
    // new place: the user is told which folders and why, both stay as they were, and the next
    // start tries again.
    void profileThatCannotMoveStopsTheStart()
    {
        qputenv("XDG_RUNTIME_DIR", qgetenv("HOME"));
        const QString old = Paths::home() + QStringLiteral("/Library/Application Support/Cardwell");
        // Communications exists in the old place only, so it does not conflict. It is there to
        // show that one clash holds back the whole move, not just the clashing file.
        QVERIFY(QDir().mkpath(old + QStringLiteral("/Communications")));
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        // The same file name in both places with different contents: moving the old one would
        // overwrite the new one, so the move has to be refused.
        for (const auto &[path, content] : {std::pair{old + QStringLiteral("/CardwellTodo.data"), QByteArray("old tasks")},
                                            std::pair{Paths::dataFile(QStringLiteral("CardwellTodo.data")), QByteArray("new tasks")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        // Clears both sides of the conflict even when a check returns early; otherwise the next
        // test's start would be refused for this test's reason.
        const auto removeBoth = qScopeGuard([old] {
            QDir(Paths::home() + QStringLiteral("/Library")).removeRecursively();
            QDir(Paths::dataFolder()).removeRecursively();
        });

        QString title;
        QString message;
        QTimer::singleShot(0, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                    title = box->text();
                    message = box->informativeText();
                    box->accept();
                }
            }
        });
        LogCapture log;
        QCOMPARE(QABApplicationMain(*QABApplication::sharedInstance()), 1);
        QCOMPARE(title, QStringLiteral("Cardwell cannot move your data to its new folders."));
        // The folders as the user knows them, what to do, and that nothing moved.
        QVERIFY2(message.contains(QStringLiteral("\"%1\" could not be moved to \"%2\": both hold \"CardwellTodo.data\"")
                                      .arg(ProfileMove::shown(old), ProfileMove::shown(Paths::dataFolder()))),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Keep the one of each that holds your data")), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("Nothing was moved and nothing was lost: your data stays where it was, and "
                                                 "Cardwell tries again when it next starts.")),
                 qPrintable(message));
        // The folder without a conflict is still in the old place and has no copy in the new one:
        // the refusal came before any part was moved.
        QVERIFY(QFileInfo(old + QStringLiteral("/Communications")).isDir());
        QVERIFY(!QFileInfo::exists(Paths::dataFile(QStringLiteral("Communications"))));
        QFile kept(old + QStringLiteral("/CardwellTodo.data"));
        QVERIFY(kept.open(QIODevice::ReadOnly) && kept.readAll() == "old tasks");
    }

    // The paths a refused move names in mid-sentence are written from "~" too: a new data
    // folder that is a link to nothing.
    void refusedMoveWritesPathsFromTheHome()
    {
        qputenv("XDG_RUNTIME_DIR", qgetenv("HOME"));
        const QString old = Paths::home() + QStringLiteral("/Library/Application Support/Cardwell");
        QVERIFY(QDir().mkpath(old));
        // One file in the old profile gives the start something to move; the clash is then with
        // the link alone.
        put(old + QStringLiteral("/CardwellTodo.data"));
        QVERIFY(QDir().mkpath(QFileInfo(Paths::dataFolder()).path()));
        // The link takes the place of the data folder itself and its target is never created. Its
        // parent has to exist first, hence the mkpath above.
        QVERIFY(QFile::link(Paths::home() + QStringLiteral("/nowhere"), Paths::dataFolder()));
        const auto removeBoth = qScopeGuard([] {
            QDir(Paths::home() + QStringLiteral("/Library")).removeRecursively();
            // Removes the link, not a target. removeRecursively would do nothing here, because
            // QDir follows the link and sees no folder.
            QFile::remove(Paths::dataFolder());
        });

        QString message;
        QTimer::singleShot(0, [&message] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                    message = box->informativeText();
                    box->accept();
                }
            }
        });
        LogCapture log;
        QCOMPARE(QABApplicationMain(*QABApplication::sharedInstance()), 1);
        const QString shown = ProfileMove::shown(Paths::dataFolder());
        // Checked first so that the comparisons below mean something: if shown() returned the full
        // path, the message could hold that path and still match the next line.
        QVERIFY(shown.startsWith(QStringLiteral("~/")));
        QVERIFY2(message.contains(QStringLiteral(": %1 is a link to nothing.").arg(shown)), qPrintable(message));
        // Covers the whole text, so a full home path in any other sentence of the message fails
        // too.
        QVERIFY2(!message.contains(Paths::home()), qPrintable(message));
    }

    // A kill during a save or a revert leaves files the next start removes, in the search-metadata
    // folders too; the data folders are made private.
    void startRemovesLeftoversAndMakesFoldersPrivate()
    {
        const QString data = Paths::dataFolder();
        const QString book = Paths::addressBookFolder() + u'/' + AddressBookDatabase::FileName;
        // The folder is opened up to 0755 on purpose, so that finding 0700 afterwards proves the
        // cleanup changed it, whatever the umask of the test run.
        QVERIFY(QDir().mkpath(data));
        ::chmod(QFile::encodeName(data).constData(), 0755);
        // Two shapes of temporary name are covered: a bare ".cwsave-" with twelve characters after
        // it, and a real file name followed by ".cwsave-" and six. The address book adds its
        // ".revert" file and that file's journal.
        const QStringList leftovers = {data + QStringLiteral("/.cwsave-Ab12Cd34Ef56"),
                                       data + QStringLiteral("/Communications/.cwsave-x9Y8z7w6V5u4"),
                                       data + QStringLiteral("/Tasks.data.cwsave-Ab12Cd"),
                                       data + QStringLiteral("/Communications/call.cw7call.cwsave-x9Y8z7"),
                                       Paths::preferencesFile(QStringLiteral("com.cobaltwren.Cardwell")) + QStringLiteral(".cwsave-qQ1wW2"),
                                       book + QStringLiteral(".revert"), book + QStringLiteral(".revert-journal"),
                                       Paths::taskMetadataFolder() + QStringLiteral("/.cwsave-Mm3Nn4Oo5Pp6"),
                                       Paths::communicationsMetadataFolder() + QStringLiteral("/Calls/.cwsave-Qq7Rr8Ss9Tt0")};
        // Most of these are the files whose names the leftovers extend, such as Tasks.data beside
        // Tasks.data.cwsave-Ab12Cd. A cleanup that matched too widely would lose one of them.
        const QStringList kept = {data + QStringLiteral("/Tasks.data"), data + QStringLiteral("/Communications/call.cw7call"), book,
                                  Paths::preferencesFile(QStringLiteral("com.cobaltwren.Cardwell")),
                                  Paths::taskMetadataFolder() + QStringLiteral("/task.cw7task")};
        for (const QString &path : leftovers + kept)
            put(path);

        LogCapture log;
        StartCleanup::run();
        for (const QString &path : leftovers)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(modeOf(data), mode_t(0700));
        // This folder was made by put() with default permissions, so its mode too must have been
        // set by the cleanup.
        QCOMPARE(modeOf(data + QStringLiteral("/Communications")), mode_t(0700));
    }

    // The earlier profile's settings file does not read (cut short): it is set aside and the
    // start goes on with the rest of the profile moved; once up, the program tells the user
    // which file could not be read and where it is kept.
    void damagedSettingsAreSetAsideAndTold()
    {
        qputenv("XDG_RUNTIME_DIR", qgetenv("HOME"));
        const QString library = Paths::home() + QStringLiteral("/Library");
        const QString settings = library + QStringLiteral("/Preferences/com.cobaltwren.Cardwell.plist");
        const QString notes = library + QStringLiteral("/Application Support/Cardwell/notes.txt");
        // The settings text breaks off inside a key element, so it is not well-formed XML. The
        // notes file is sound and stands for the rest of the profile. put() only makes the folders
        // here; the content is written by the second open.
        for (const auto &[path, content] : {std::pair{settings, QByteArray("<?xml version=\"1.0\"?><plist><dict><key>Sha")},
                                            std::pair{notes, QByteArray("notes")}}) {
            put(path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        const auto removeBoth = qScopeGuard([library] {
            QDir(library).removeRecursively();
            QDir(Paths::dataFolder()).removeRecursively();
        });

        QString title;
        QString message;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(20);
        // A repeating timer, because this start succeeds and its event loop may turn several times
        // before the box appears. The program would also keep running once the box is closed, so
        // the handler ends it with exit code 0, which the test expects back.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                    title = box->text();
                    message = box->informativeText();
                    box->accept();
                    QCoreApplication::exit(0);
                    return;
                }
            }
            // If no box has come up by the ceiling, the program is ended with 1 and the comparison
            // with 0 fails, instead of the test hanging.
            if (waited.elapsed() > WaitCeilingMs)
                QCoreApplication::exit(1);
        });
        poll.start();
        LogCapture log;
        QCOMPARE(QABApplicationMain(*QABApplication::sharedInstance()), 0);
        QCOMPARE(title, QStringLiteral("Some of your settings could not be read."));
        QVERIFY2(message.startsWith(QStringLiteral("The settings file \"~/Library/Preferences/com.cobaltwren.Cardwell.plist\" could "
                                                   "not be read (malformed property list).")),
                 qPrintable(message));
        // Only the start of the kept file's name is compared; what follows "unreadable-" is left
        // open.
        const QString kept = ProfileMove::shown(Paths::preferencesFile(QStringLiteral("com.cobaltwren.Cardwell"))) + QStringLiteral(".unreadable-");
        QVERIFY2(message.contains(QStringLiteral("It is kept as \"%1").arg(kept)), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("Settings that were only in that file are back to their defaults. The rest of your "
                                                 "data was moved.")),
                 qPrintable(message));
        // The notes arrived with their content and the damaged file has left its old place, so one
        // unreadable file did not stop the move.
        QFile moved(Paths::dataFile(QStringLiteral("notes.txt")));
        QVERIFY(moved.open(QIODevice::ReadOnly) && moved.readAll() == "notes");
        QVERIFY(!QFileInfo::exists(settings));
    }
};

CW_TEST_MAIN(TestShellSecondLaunch)
#include "tst_ShellSecondLaunch.moc"
