/*
 * Checks how QABMenuController, as the application's delegate, prepares folders and defaults and
 * passes documents on by extension. Recording controllers stand at the receiving end and journal
 * their calls, while real records, junk and a backup folder lie in a temporary directory to be
 * opened. Documents opened directly go straight to their receiver; those given at launch are
 * queued, then opened in batches after a delay. The delegate is created once in initTestCase and
 * shared by the tests, with the journal emptied before each. Refused documents are followed to the
 * alert that names them.
 */
#include "Controllers/QABApplication.h"
#include "Controllers/QABController.h"
#include "Controllers/QABMenuController.h"
#include "FakeClock.h"
#include "LogCapture.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "Platform/ClassRegistry.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "RecordingController.h"
#include "ShellTestMain.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>

namespace {

// Receivers registered before the delegate is made. Document rows in documentsByExtension expect
// calls on these names, and a document type with a new receiver needs its name here too.
const QStringList Openers{
    QStringLiteral("QABAddressBookController"),     QStringLiteral("QABTaskImportController"),
    QStringLiteral("QABTaskLocalModel"),            QStringLiteral("QABTaskWindowController"),
    QStringLiteral("QABAddressBookMailTemplates"),  QStringLiteral("QABComCenterWindowController"),
    QStringLiteral("QABDBBackupController"),        QStringLiteral("QMEKDocumentController"),
};

// The file is closed, and its buffer written, when the QFile goes out of scope. A failing QVERIFY
// leaves just this helper; the calling test is marked as failed but carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lets the record class write its own file, so the tests read back its true format. The path
// passed ends in the bare UID, such as call-1, while documentsByExtension opens the record as
// call-1.cw7call.
template <class Kind>
void writeRecord(const QString &folder, const QString &uid)
{
    Kind record(QVariantMap{{QStringLiteral("UID"), uid}});
    const Status written = record.writeToFile(folder + u'/' + uid);
    QVERIFY2(written, qPrintable(written.error()));
}

} // namespace

class TestQABMenuController : public QObject
{
    Q_OBJECT

private:
    // Held by pointer because it may be built only after the receivers are registered and has to
    // be destroyed before they are unregistered.
    std::unique_ptr<QABMenuController> delegate;
    QTemporaryDir documents;

    QString document(const QString &name) const { return documents.filePath(name); }

private slots:
    // Order matters: receivers first, then the task in the store, then the delegate, whose
    // construction already calls QMEKDocumentController.
    void initTestCase()
    {
        QVERIFY(documents.isValid());
        for (const QString &name : Openers)
            RecordingController::registerAs(name);
        // The contacts page, which starts the contact sources, has tests of its own.
        ClassRegistry::unregisterClass(QStringLiteral("QABContactController"));
        auto meeting = std::make_shared<QVKCalendarTodo>();
        meeting->setObjectForKey(QStringLiteral("Meeting"), kQVKUIDProperty);
        // Asking for the manager is itself recorded, which accounts for the first journal entry
        // checked below.
        ClassRegistry::find<TaskModel>("QABTaskLocalModel")->todoManager()->addTodo(meeting);
        delegate = std::make_unique<QABMenuController>();
        QCOMPARE(QABApplication::sharedInstance()->delegate(), delegate.get());
        // Constructing the delegate forbids new documents; launchQueueOpenedOneSecondAfterTheStart
        // later expects the matching call with true.
        QCOMPARE(RecordingController::journal,
                 (QStringList{QStringLiteral("QABTaskLocalModel.todoManager"),
                              QStringLiteral("QMEKDocumentController.setCanCreateDocuments(false)")}));

        writeRecord<QCMKCall>(documents.path(), QStringLiteral("call-1"));
        writeRecord<QCMKChat>(documents.path(), QStringLiteral("chat-1"));
        writeRecord<QCMKDocument>(documents.path(), QStringLiteral("document-1"));
        writeRecord<QCMKFax>(documents.path(), QStringLiteral("fax-1"));
        // The extension is a known one but the content cannot be parsed, so the failure comes from
        // reading the record and not from choosing the receiver.
        writeFile(document(QStringLiteral("broken.cw7call")), "not a property list");
        // A backup is a folder, not a file, so opening it must work on a directory.
        QVERIFY(QDir().mkpath(document(QStringLiteral("Backup.cw7backup"))));
    }

    void cleanupTestCase()
    {
        delegate.reset();
        RecordingController::unregisterAll();
        QDir(Paths::temporaryFolder()).removeRecursively();
    }

    void init() { RecordingController::journal.clear(); }

    // Calls initializeClass again on a folder prepared with old content, to see it emptied without
    // harm to what a link inside it points at.
    void classInitialisation()
    {
        // A stale temporary folder from an earlier run, with a link out of it.
        QTemporaryDir outside;
        writeFile(outside.filePath(QStringLiteral("precious")), "keep");
        const QString temporary = Paths::nominalTemporaryFolder();
        QVERIFY(QDir().mkpath(temporary + QStringLiteral("/QVKCalendarTodo/old")));
        writeFile(temporary + QStringLiteral("/QVKCalendarTodo/page.html"), "old");
        // Emptying must remove this link itself. Following it would delete the precious file in
        // the other directory.
        QVERIFY(QFile::link(outside.path(), temporary + QStringLiteral("/link")));

        QABMenuController::initializeClass();
        const QVariantMap registered = UserDefaults::standardUserDefaults()->registeredDefaults();
        QCOMPARE(registered.value(QStringLiteral("QABAssistantShouldLaunchAssistant")), QVariant(true));
        QCOMPARE(registered.value(QStringLiteral("ShowItems")), QVariant(qint64(1)));
        QCOMPARE(registered.value(QStringLiteral("QABDefaultMode")), QVariant(qint64(0)));
        QVERIFY(QFileInfo(Paths::communicationsFolder()).isDir());
        QVERIFY(QFileInfo(temporary).isDir());
        // Hidden and System widen the listing to dot files and broken links, which a plain listing
        // leaves out, so leftovers of those kinds make the check fail too.
        QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("precious"))));
    }

    // Here the temporary folder's own name is the link, not an entry inside it. The start must
    // then choose another folder, create it and log why.
    void temporaryFolderNeverFollowsALink()
    {
        QTemporaryDir outside;
        writeFile(outside.filePath(QStringLiteral("precious")), "keep");
        const QString temporary = Paths::nominalTemporaryFolder();
        // The real folder has to go first, because QFile::link fails when the name is already
        // taken.
        QVERIFY(QDir(temporary).removeRecursively());
        QVERIFY(QFile::link(outside.path(), temporary));

        LogCapture log;
        QABMenuController::initializeClass();
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("precious"))));
        QVERIFY(Paths::temporaryFolder() != temporary);
        QVERIFY(QFileInfo(Paths::temporaryFolder()).isDir());
        QVERIFY(log.contains(QStringLiteral("is a symbolic link")));
        // QFile::remove deletes the link and not its target, which frees the usual name again; the
        // replacement folder is removed after it.
        QVERIFY(QFile::remove(temporary));
        QDir(Paths::temporaryFolder()).removeRecursively();
    }

    // The answer tells whether the type is recognised, not whether anything was opened: a task
    // that is not in the store and an unreadable record both answer true although no window opens.
    // False is left for unknown extensions, and "CARDS.VCF" counts as one because case matters.
    void documentsByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("answer");

        QTest::newRow("vCard") << "cards.vcf"
                               << QStringList{"QABAddressBookController.importContactsWithFilenames(cards.vcf)"} << true;
        QTest::newRow("iCalendar") << "agenda.ics" << QStringList{"QABTaskImportController.importTasksWithFilenames(agenda.ics)"}
                                   << true;
        QTest::newRow("vCalendar") << "old.vcs" << QStringList{"QABTaskImportController.importTasksWithFilenames(old.vcs)"}
                                   << true;
        QTest::newRow("task") << "Meeting.cw7task"
                              << QStringList{"QABTaskLocalModel.todoManager",
                                             "QABTaskWindowController.openInSeparateWindowWithTask(Meeting)"}
                              << true;
        // A repeated extension is removed completely: "Meeting.cw7task.cw7task" must still lead to
        // the UID "Meeting".
        QTest::newRow("task named twice") << "Meeting.cw7task.cw7task"
                                          << QStringList{"QABTaskLocalModel.todoManager",
                                                         "QABTaskWindowController.openInSeparateWindowWithTask(Meeting)"}
                                          << true;
        QTest::newRow("task not in the store") << "Gone.cw7task" << QStringList{"QABTaskLocalModel.todoManager"}
                                               << true;
        QTest::newRow("e-mail template") << "letter.cw7email"
                                         << QStringList{"QABAddressBookMailTemplates.addTemplateWithFilename(letter.cw7email)"}
                                         << true;
        QTest::newRow("call") << "call-1.cw7call" << QStringList{"QABComCenterWindowController.openInSeparateWindow(QCMKCall:call-1)"}
                              << true;
        QTest::newRow("chat") << "chat-1.cw7chat" << QStringList{"QABComCenterWindowController.openInSeparateWindow(QCMKChat:chat-1)"}
                              << true;
        QTest::newRow("document") << "document-1.cw7document"
                                  << QStringList{"QABComCenterWindowController.openInSeparateWindow(QCMKDocument:document-1)"}
                                  << true;
        QTest::newRow("fax") << "fax-1.cw7fax" << QStringList{"QABComCenterWindowController.openInSeparateWindow(QCMKFax:fax-1)"}
                             << true;
        QTest::newRow("unreadable record") << "broken.cw7call" << QStringList() << true;
        // Folder paths may arrive with a trailing slash; the receiver has to get the name without
        // it.
        QTest::newRow("backup package") << "Backup.cw7backup/"
                                        << QStringList{"QABDBBackupController.restoreDBFromFile(Backup.cw7backup)"} << true;
        QTest::newRow("capitals are not ours") << "CARDS.VCF" << QStringList() << false;
        QTest::newRow("other extension") << "notes.txt" << QStringList() << false;
    }

    void documentsByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QFETCH(bool, answer);
        LogCapture log; // the unreadable record's complaint
        // The journal is compared as a whole, so an extra call to another receiver fails the row
        // as well.
        QCOMPARE(delegate->applicationOpenFile(document(name)), answer);
        QCOMPARE(RecordingController::journal, expected);
    }

    void importsBringTheMainWindowForward()
    {
        // Hidden beforehand, so that the visibility checked below can only come from the import.
        QABController::sharedInstance()->mainWindow()->hide();
        delegate->applicationOpenFile(document(QStringLiteral("cards.vcf")));
        QVERIFY(QABController::sharedInstance()->mainWindow()->isVisible());
    }

    // Documents handed over together that Cardwell does not open are told in one alert, on the
    // next turn of the event loop, with their names shortened.
    void documentsTheProgramCannotOpenAreToldOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("messageLines");
        QTest::newRow("one") << 1 << "notes.txt" << "The document \"notes.txt\" could not be opened."
                             << QStringList{"Cardwell cannot open files of this type."};
        QTest::newRow("three") << 3 << "notes.txt" << "3 documents could not be opened."
                               << QStringList{"notes.txt", "notes.txt", "notes.txt", "", "Cardwell cannot open files of these types."};
        // The full name has 250 + 4 = 254 characters. Shortened it has 29 + 1 + 26 + 4 = 60, with
        // the ellipsis in the middle so that the extension stays readable.
        const QString shortened = QString(29, u'n') + QChar(0x2026) + QString(26, u'n') + QStringLiteral(".txt");
        // Ten names are listed and the rest counted: 300 - 10 gives "and 290 more".
        QTest::newRow("300 with long names")
            << 300 << QString(250, u'n') + QStringLiteral(".txt") << "300 documents could not be opened."
            << (QStringList(10, shortened) + QStringList{"and 290 more", "", "Cardwell cannot open files of these types."});
    }

    void documentsTheProgramCannotOpenAreToldOnce()
    {
        QFETCH(int, count);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QStringList, messageLines);
        LogCapture log;
        const QString path = document(name);
        // No events are processed in this loop, so the refusals gather up before the alert can
        // appear. The same path is used each time and still counts each time, as the three equal
        // lines of the "three" row show.
        for (int i = 0; i < count; ++i)
            QVERIFY(!QABApplication::sharedInstance()->openFile(path));
        QCOMPARE(log.lines().size(), count);
        QList<QMessageBox *> told;
        // QTRY_VERIFY runs the lambda repeatedly while processing events, so the list is cleared
        // on each pass; otherwise boxes could be collected twice and the count of one would fail.
        QTRY_VERIFY([&] {
            told.clear();
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                    told.append(box);
            }
            return !told.isEmpty();
        }());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first()->text(), title);
        QCOMPARE(told.first()->informativeText().split(u'\n'), messageLines);
        // Closes the alert so that the next row does not find it still open.
        told.first()->accept();
    }

    // The seven paths mix types on purpose. Templates and the backup are opened first, then tasks
    // and contacts are imported with one call per type, keeping the order of the files within it,
    // although 1.vcf came first in the queue.
    void launchQueueOpenedOneSecondAfterTheStart()
    {
        // The delay runs on this clock, so the test moves time forward itself instead of waiting.
        FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc()));
        QABApplication::sharedInstance()->finishLaunching(QStringList{
            document(QStringLiteral("1.vcf")), document(QStringLiteral("a.ics")), document(QStringLiteral("letter.cw7email")),
            document(QStringLiteral("2.vcf")), document(QStringLiteral("Backup.cw7backup")), document(QStringLiteral("b.vcs")),
            document(QStringLiteral("3.vcf"))});
        QCOMPARE(delegate->fileToOpenPathes().size(), 7);
        QVERIFY(RecordingController::journal.isEmpty()); // only queued

        clock.advance(QABMenuController::OpenQueuedDocumentsDelayMsecs);
        // Seven documents make six entries: the start of the tab views, the permission to create
        // documents, one template, one backup, one call for two task files and one for three
        // vCards. The comparison is retried because part of this arrives through the event loop.
        QTRY_COMPARE(RecordingController::journal.size(), 6);
        QCOMPARE(RecordingController::journal, (QStringList{
                                                   "QABAddressBookController.startTabViews", // the start's
                                                   "QMEKDocumentController.setCanCreateDocuments(true)",
                                                   "QABAddressBookMailTemplates.addTemplateWithFilename(letter.cw7email)",
                                                   "QABDBBackupController.restoreDBFromFile(Backup.cw7backup)",
                                                   "QABTaskImportController.importTasksWithFilenames(a.ics,b.vcs)",
                                                   "QABAddressBookController.importContactsWithFilenames(1.vcf,2.vcf,3.vcf)",
                                               }));

        // After the launch documents open at once.
        RecordingController::journal.clear();
        // The clock is not advanced here, so an entry in the journal proves that the document
        // skipped the queue.
        QVERIFY(QABApplication::sharedInstance()->openFile(document(QStringLiteral("c.ics"))));
        QCOMPARE(RecordingController::journal, QStringList{"QABTaskImportController.importTasksWithFilenames(c.ics)"});
    }

    void reopenShowsTheMainWindow()
    {
        QABMainWindow *window = QABController::sharedInstance()->mainWindow();
        window->hide(); // closing it would quit
        QVERIFY(!window->isVisible());
        // The window is confirmed hidden just before, so the visibility that follows is this
        // call's doing.
        QABApplication::sharedInstance()->reopen();
        QVERIFY(window->isVisible());
    }
};

CW_TEST_MAIN(TestQABMenuController)
#include "tst_QABMenuController.moc"
