/*
 * Drives the reminder controller singleton through complete reminders and checks what reaches the
 * outside: alert windows, sounds, speech, attention requests, mails and opened addresses.
 * Recording outputs and fake models are put in place once before the first test, so a test starts
 * a reminder and then reads the recorders or the open windows. The controller, the user defaults
 * and the fakes live across all tests, so cleanup resets most of that state and the remaining
 * tests restore what they changed themselves. Qt Test runs the slots in declaration order, which
 * the library loading checks at the top depend on.
 */
#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "FakeClock.h"
#include "Kits/QuillCalendarKit/QCLKReminderController.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKInfoWindow.h"
#include "LoadedLibraries.h"
#include "LogCapture.h"
#include "Modules/Reminders/DesktopReminderOutputs.h"
#include "Modules/Reminders/QABReminderController.h"
#include "Modules/Reminders/ReminderOutputs.h"
#include "Platform/ClassRegistry.h"
#include "Platform/LibraryOnDemand.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKReminderTimer.h"
#include "RecordingReminderOutputs.h"
#include "RecordingUrlOpener.h"
#include "StandInXdgOpen.h"
#include "TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Does nothing except hand out its store. Tasks put there by a test can be found by the UID a
// reminder refers to.
class FakeTaskModel : public QObject, public TaskModel
{
    Q_OBJECT
public:
    QVKCalendarTodoManager store;
    bool isReadOnly() override { return false; }
    QImage statusTaskImage() override { return {}; }
    QString statusTaskString() override { return {}; }
    QDateTime lastCalendarDate() override { return {}; }
    void setLastCalendarDate(const QDateTime &) override {}
    int taskMode() override { return 0; }
    void setTaskMode(int) override {}
    QString lastSearch() override { return {}; }
    void setLastSearch(const QString &) override {}
    void saveDataSource() override {}
    void setPathForTodoManager(const QString &) override {}
    bool loadTodoManagerWithContentsOfFile(const QString &) override { return false; }
    QVKCalendarTodoManager *todoManager() override { return &store; }
    QFKNodePtr pluginTaskNode() override { return {}; }
    void restoreFromFile(const QString &) override {}
};

// Answers attachment queries for tasks from a table the test fills. The add, remove and clear
// calls are ignored, so the table changes only when a test edits it directly.
class FakeAttachments : public QObject, public AttachmentModel
{
    Q_OBJECT
public:
    // Keyed by the task's address, which does not keep the task alive. A task without an entry
    // yields an empty list.
    QHash<QVKCalendarTodo *, QStringList> files;
    QStringList attachedFilesForTask(const QVKCalendarTodoPtr &task) override { return files.value(task.get()); }
    QStringList attachedFilesForContact(const QCKPersonPtr &) override { return {}; }
    void addAttachedFileToContact(const QString &, const QCKPersonPtr &) override {}
    void addAttachedFileToTask(const QString &, const QVKCalendarTodoPtr &) override {}
    void removeAttachedFileFromContact(const QString &, const QCKPersonPtr &) override {}
    void removeAttachedFileFromTask(const QString &, const QVKCalendarTodoPtr &) override {}
    void clearAttachedFilesForContact(const QCKPersonPtr &) override {}
    void clearAttachedFilesForTask(const QVKCalendarTodoPtr &) override {}
    Status save() override { return Status::success(); }
};

// Stands for the opened mail. Counting sendActivated tells a mail sent at once from one left open
// for the user.
class FakeDocument : public MessageDocument
{
public:
    int sent = 0;
    void setDocDelegate(QMEKDocDelegateProtocol *) override {}
    void setLastTemplatePath(const QString &) override {}
    void reloadData() override {}
    void editTemplateActivated(QObject *) override {}
    void newTemplateActivated(QObject *) override {}
    QWidget *emailWindow() const override { return nullptr; }
    void sendActivated() override { ++sent; }
};

// Records whom each mail was opened for and returns the same document every time. The sent count
// therefore adds up over several mails until cleanup sets it to zero.
class FakeTemplates : public QObject, public MailTemplateService
{
    Q_OBJECT
public:
    // Maps a template path to its strings, with the title first. QMap keeps its keys sorted, so
    // iteration runs in path order whatever the order of insertion.
    QMap<QString, QStringList> dictionary;
    QList<MailTemplateRecipient> opened;
    FakeDocument document;
    void menuNeedsUpdate(QMenu *) override {}
    MessageDocument *openEmailTo(const MailTemplateRecipient &recipient) override
    {
        opened.append(recipient);
        // The caller gets a pointer to a member and must not delete it.
        return &document;
    }
    void addTemplateWithFilename(const QString &) override {}
    void createNewEmailing() override {}
    QMap<QString, QStringList> templateDictionary() override { return dictionary; }
    QList<QWidget *> prefTabViewItems() override { return {}; }
};

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The singleton lives for the whole run, so settings such as its outputs and screen frame carry
// over from one test to the next.
QABReminderController *controller()
{
    return QABReminderController::sharedInstance();
}

// Builds a reminder with fixed texts that the expected summaries, speech and mail bodies repeat
// word for word; change them together. The mode picks the action: 0 plays a sound or speaks, 1
// shows only a window, 2 writes a mail, 3 opens the path. For mode 0 the path holds the sound name
// or "Voice". An empty uid leaves the reference unset, so the reminder belongs to no task.
QVKCalendarReminderPtr reminder(int mode, const QString &path = {}, const QString &uid = {})
{
    auto made = std::make_shared<QVKCalendarReminder>();
    made->setReminderMode(mode);
    made->setDisplayString(QStringLiteral("Call the plumber"));
    made->setNoteString(QStringLiteral("About the leak"));
    made->setPathToFileString(path);
    made->setPriority(7);
    made->setRunTimeCalendarDate(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    if (!uid.isEmpty())
        made->setReferenceUID(uid);
    return made;
}

// Finds the alerts by looking inside each open info window for its reminder controller. Info
// windows without one are skipped, so the count covers reminder windows only.
QList<QCLKReminderController *> openAlerts()
{
    QList<QCLKReminderController *> alerts;
    for (QTKInfoWindow *window : QTKInfoWindow::openWindows())
        if (auto *alert = window->findChild<QCLKReminderController *>())
            alerts.append(alert);
    return alerts;
}

// Flattens a menu to text with "-" for a separator. Positions in the list match positions in
// actions(), so an expected title also gives the index to trigger.
QStringList titles(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions())
        list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

} // namespace

// Holds the fakes as members because the registry and the controller are given their addresses.
// They must live as long as any test can start a reminder.
class tst_QABReminderController : public QObject
{
    Q_OBJECT

    RecordingSoundPlayer m_sound;
    RecordingSpeaker m_speaker;
    RecordingAttention m_attention;
    FakeTaskModel m_tasks;
    FakeAttachments m_attachments;
    FakeTemplates m_templates;
    // One folder for all tests, deleted with the test object. Files written by one test are still
    // there for later ones and are simply reopened for writing.
    QTemporaryDir m_folder;

    // Adds a task to the shared store. No UID is set here; tests read it back from the task to
    // link a reminder to it. Since cleanup does not empty the store, the calling test removes the
    // task at its end.
    QVKCalendarTodoPtr addTask()
    {
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(QStringLiteral("Call the plumber"), kQVKSummaryProperty);
        m_tasks.store.addTodo(task);
        return task;
    }

private slots:
    // Runs once before the first test. The models must be registered under these class names
    // before any reminder starts, because that is how the fakes take the place of the real ones.
    void initTestCase()
    {
        ClassRegistry::registerObject<FakeTaskModel, TaskModel>(QLatin1String(ClassName::QABTaskLocalModel), &m_tasks);
        ClassRegistry::registerObject<FakeAttachments, AttachmentModel>(QLatin1String(ClassName::QABAttachmentModel),
                                                                        &m_attachments);
        ClassRegistry::registerObject<FakeTemplates, MailTemplateService>(
            QLatin1String(ClassName::QABAddressBookMailTemplates), &m_templates);
        // Only "Glass" can be played. Any other name, such as "Trumpet", takes the path for a
        // sound that is not available.
        m_sound.available = {QStringLiteral("Glass")};
        controller()->setOutputs(&m_sound, &m_speaker, &m_attention);
        // A fixed frame keeps window placement independent of the screen of the test machine.
        controller()->setScreenFrame(QRect(0, 0, 1040, 700));
    }

    // Runs after every test function and after every data row, so a row can expect exactly one
    // request or one opened mail without counting those of earlier rows.
    void cleanup()
    {
        for (QTKInfoWindow *window : QTKInfoWindow::openWindows())
            window->close();
        // Deferred deletions wait for the event loop. Delivering them here makes sure the closed
        // windows are gone before the next test counts what is open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sound.played.clear();
        m_speaker.said.clear();
        m_speaker.speaking = false;
        m_attention.requests.clear();
        m_attention.cancelled.clear();
        m_templates.opened.clear();
        m_templates.document.sent = 0;
        m_templates.dictionary.clear();
        // Removing the keys brings back the built-in values. Window position and colour are not in
        // this list; the tests that change those set them back themselves.
        for (const QString &key : {QABReminderController::BounceIconReminderKey,
                                   QABReminderController::ReminderTemplateIndexKey,
                                   QABReminderController::ReminderTemplateWithFileKey})
            defaults()->removeObjectForKey(key);
    }

    // Runs first, because a loaded library stays visible to the whole process: a sound played by
    // an earlier test through the real outputs would spoil the checks that nothing is loaded yet.
    void desktopOutputsWithoutServices()
    {
        // Sound and speech libraries load with the first sound asked for, not at start.
        QVERIFY(!isLibraryLoaded("libQt6Multimedia.so") && !isLibraryLoaded("libCardwellReminderMedia.so"));
        SystemSpeaker speaker;
        QVERIFY(!speaker.isSpeaking());
        // Every sound name is shipped; an unknown one cannot be played.
        QCOMPARE(BundledSoundPlayer::soundNames().size(), 14);
        for (const QString &name : BundledSoundPlayer::soundNames())
            QVERIFY2(QFile::exists(BundledSoundPlayer::resourcePath(name)), qPrintable(name));
        BundledSoundPlayer sounds;
        // An unknown name is refused without touching the audio library, which the check two lines
        // below confirms.
        QVERIFY(!sounds.canPlay(QStringLiteral("Trumpet")));
        QVERIFY(!sounds.play(QStringLiteral("Trumpet")));
        QVERIFY(!isLibraryLoaded("libQt6Multimedia.so"));
        // The answer depends on the machine and is ignored. The call matters for its side effect:
        // asking about a known sound loads both libraries.
        sounds.canPlay(QStringLiteral("Glass")); // whether the test machine has an audio output
        QVERIFY(isLibraryLoaded("libCardwellReminderMedia.so") && isLibraryLoaded("libQt6Multimedia.so"));

        // A library that cannot be loaded, or lacks the entry point, says which and why.
        LibraryOnDemand missing(QStringLiteral("libCardwellNoSuchLibrary.so"));
        const Expected<QFunctionPointer> absent = missing.entry("anything");
        QVERIFY(!absent && absent.error().contains(QLatin1String("libCardwellNoSuchLibrary.so")));
        // Asking again must give the same error, so a failed load is reported alike on every call
        // and not just the first.
        QCOMPARE(missing.entry("anything").error(), absent.error());
        LibraryOnDemand media(QStringLiteral("libCardwellReminderMedia.so"));
        // The library itself loads and has this entry, so the failure that follows can only come
        // from the missing symbol.
        QVERIFY(media.entry("cardwellReminderSpeaker"));
        const Expected<QFunctionPointer> lacking = media.entry("cardwellNoSuchEntry");
        QVERIFY(!lacking && lacking.error().contains(QLatin1String("cardwellNoSuchEntry")));
        // The test bus has no notification service: the request is still numbered, and
        // cancelling it does nothing.
        DesktopAttention attention;
        // Numbers must be positive and differ between requests even when nothing receives them,
        // since a later cancel names its request by that number.
        const int first = attention.requestUserAttention({QStringLiteral("Call"), QString(), QString()});
        const int second = attention.requestUserAttention({QStringLiteral("Call"), QString(), QString()});
        QVERIFY(first > 0 && second != first);
        attention.cancelUserAttentionRequest(first);
    }

    void dispatchByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("speaking");
        QTest::addColumn<int>("windows");
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<int>("said");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("themeSound");

        const QString alarm = QABReminderController::FallbackThemeSound;
        QTest::newRow("sound by name") << 0 << "Glass" << false << 1 << QStringList{"Glass"} << 0 << QStringList() << "";
        // When the named sound cannot be played, the attention request carries the fallback theme
        // sound. In the other rows that field stays empty.
        QTest::newRow("sound we do not have") << 0 << "Trumpet" << false << 1 << QStringList() << 0 << QStringList()
                                              << alarm;
        QTest::newRow("voice") << 0 << "Voice" << false << 1 << QStringList() << 1 << QStringList() << "";
        // With speech still running, the new reminder stays silent: nothing is said and no
        // fallback sound is requested, but its window still opens.
        QTest::newRow("voice while ours speaks") << 0 << "Voice" << true << 1 << QStringList() << 0 << QStringList()
                                                 << "";
        QTest::newRow("window alone") << 1 << "" << false << 1 << QStringList() << 0 << QStringList() << "";
        QTest::newRow("https address") << 3 << "https://example.org/plan" << false << 0 << QStringList() << 0
                                       << QStringList{"https://example.org/plan"} << "";
        QTest::newRow("ftp address") << 3 << "ftp://example.org/f" << false << 0 << QStringList() << 0
                                     << QStringList{"ftp://example.org/f"} << "";
        QTest::newRow("existing file") << 3 << "<file>" << false << 0 << QStringList() << 0 << QStringList{"<file>"}
                                       << "";
        QTest::newRow("missing file") << 3 << "/no/such/file.txt" << false << 0 << QStringList() << 0
                                      << QStringList() << "";
        QTest::newRow("other scheme") << 3 << "javascript:alert(1)" << false << 0 << QStringList() << 0
                                      << QStringList() << "";
        // An unknown mode opens no window and plays nothing. The attention request is still made,
        // as the test expects one for every row.
        QTest::newRow("unknown mode") << 9 << "" << false << 0 << QStringList() << 0 << QStringList() << "";
    }
    void dispatchByMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, path);
        QFETCH(bool, speaking);
        QFETCH(QStringList, opened);
        const QString file = m_folder.filePath(QStringLiteral("plan.txt"));
        // Creates an empty file, closed again when the temporary object is destroyed. Existence is
        // all the "existing file" row needs.
        QFile(file).open(QIODevice::WriteOnly);
        if (path == QLatin1String("<file>"))
            path = file;
        // The reminder holds a plain path while the opener receives a URL, so the expected
        // placeholder becomes a file URL.
        for (QString &url : opened)
            if (url == QLatin1String("<file>"))
                url = QUrl::fromLocalFile(file).toString();

        // The recorder and the log capture must exist before the reminder starts, or the opened
        // address and the log line would be missed.
        RecordingUrlOpener urls;
        LogCapture log;
        m_speaker.speaking = speaking;
        controller()->startReminderWithReminder(reminder(mode, path));

        QTEST(int(openAlerts().size()), "windows");
        QTEST(m_sound.played, "played");
        QTEST(int(m_speaker.said.size()), "said");
        QStringList openedNow;
        for (const QUrl &url : urls.opened)
            openedNow.append(url.toString());
        QCOMPARE(openedNow, opened);
        // Holds for every row, whatever the mode: one reminder makes exactly one request, with the
        // display string as its summary.
        QCOMPARE(m_attention.requests.size(), 1);
        QCOMPARE(m_attention.requests.first().summary, QStringLiteral("Call the plumber"));
        QTEST(m_attention.requests.first().soundName, "themeSound");
        // The spoken sentence joins the fixed opening, the display string and the note with "... "
        // between them.
        if (m_speaker.said.size() == 1)
            QCOMPARE(m_speaker.said.first(), QStringLiteral("Don't forget... Call the plumber... About the leak"));
        // Covers the missing file and the refused scheme: both end without opening anything and
        // leave a log line instead.
        if (mode == 3 && opened.isEmpty())
            QVERIFY(log.contains(QStringLiteral("nothing to open")));
    }

    void failedOpenIsTold_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("https address") << QStringLiteral("https://example.org/plan");
        QTest::newRow("existing file") << QStringLiteral("<file>");
    }

    // No program opens what the reminder names (xdg-open exits with 4): the user is told.
    void failedOpenIsTold()
    {
        QFETCH(QString, path);
        if (path == QLatin1String("<file>")) {
            path = m_folder.filePath(QStringLiteral("plan.txt"));
            QFile(path).open(QIODevice::WriteOnly);
        }
        // Must be in place before the reminder starts, since it is what the open request reaches.
        // No RecordingUrlOpener is used here, so the request really goes out to the program.
        StandInXdgOpen xdgOpen(4);
        controller()->startReminderWithReminder(reminder(3, path));
        // Looks for a visible message box among the top-level widgets. Hidden boxes are passed
        // over, because a dismissed one may still exist.
        const auto alert = [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    return box;
            }
            // The cast gives both returns the same type; a bare nullptr would make the lambda's
            // return type ambiguous.
            return static_cast<QMessageBox *>(nullptr);
        };
        // The failure is known only after the program has exited, so the check keeps the event
        // loop running until the box appears or time runs out.
        QTRY_VERIFY(alert());
        QCOMPARE(alert()->text(), QStringLiteral("The item cannot be opened."));
        QCOMPARE(xdgOpen.received(), QStringList{path});
        // Closes the box here because cleanup closes info windows only; otherwise the next row
        // could find this one.
        alert()->done(0);
    }

    // Builds eight rows, four modes with bouncing off and on. A cancel is expected when bouncing
    // is on and the mode is 2 or 3: mode 1 with bounce on keeps its request, mode 2 with bounce on
    // cancels it.
    void attentionCancelledOnlyForMailAndOpen_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("bounce");
        QTest::addColumn<bool>("cancelled");
        for (int mode = 0; mode <= 3; ++mode)
            for (bool bounce : {false, true})
                QTest::addRow("mode %d, %s", mode, bounce ? "bounce on" : "bounce off")
                    << mode << bounce << (bounce && mode >= 2);
    }
    void attentionCancelledOnlyForMailAndOpen()
    {
        QFETCH(int, mode);
        QFETCH(bool, bounce);
        // Catches the address that mode 3 opens, so no browser starts. The same path goes to every
        // mode; for mode 0 it is merely a sound name that is not available.
        RecordingUrlOpener urls;
        defaults()->setBoolForKey(bounce, QABReminderController::BounceIconReminderKey);
        controller()->startReminderWithReminder(reminder(mode, QStringLiteral("https://example.org")));
        QCOMPARE(m_attention.requests.size(), 1);
        QFETCH(bool, cancelled);
        // Expects the number 1 in every cancelling row, as each row makes a single request after
        // cleanup has cleared the list.
        QCOMPARE(m_attention.cancelled, cancelled ? QList<int>{1} : QList<int>());
    }

    // Index 0 means the built-in text and higher ones count the templates from 1. With two
    // templates, index 2 picks the second, while 5 is out of range and falls back to the built-in
    // one.
    void reminderMail_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("templateIndex");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("sent");

        QTest::newRow("built-in, sent at once") << "ann@example.org" << 0 << "Cardwell Reminder" << 1;
        QTest::newRow("no address, left open") << "" << 0 << "Cardwell Reminder" << 0;
        // The templates in path order, the same order as the pop-up's.
        QTest::newRow("first template") << "ann@example.org" << 1 << "Agenda" << 1;
        QTest::newRow("second template") << "ann@example.org" << 2 << "Board" << 1;
        QTest::newRow("no such template") << "ann@example.org" << 5 << "Cardwell Reminder" << 1;
    }
    void reminderMail()
    {
        QFETCH(QString, address);
        QFETCH(int, templateIndex);
        // Written with b before a, yet the map sorts by path: a.cw7email ("Agenda") becomes index
        // 1 and b.cw7email ("Board") index 2. An order taken from insertion would swap the two and
        // fail.
        for (const auto &[name, subject] : {std::pair{"b.cw7email", "Board"}, std::pair{"a.cw7email", "Agenda"}}) {
            QCMKEmail email;
            (void)email.setValueForProperty(QString::fromLatin1(subject), kQCMKEmailTitleProperty);
            const QString path = m_folder.filePath(QString::fromLatin1(name));
            // Puts a real template file behind each path in the dictionary.
            QVERIFY(email.saveAsTemplateToPath(path));
            m_templates.dictionary.insert(path, {QString::fromLatin1(subject), QStringLiteral("0")});
        }
        // Must be stored before the reminder starts, because the index reaches the controller only
        // through the defaults.
        defaults()->setIntegerForKey(templateIndex, QABReminderController::ReminderTemplateIndexKey);
        QVKCalendarReminderPtr mail = reminder(2);
        mail->setEmailString(address);
        controller()->startReminderWithReminder(mail);

        // One mail is opened in every row, with or without an address.
        QCOMPARE(m_templates.opened.size(), 1);
        const MailTemplateRecipient &recipient = m_templates.opened.first();
        QVERIFY(recipient.templateEmail);
        QTEST(recipient.templateEmail->valueForProperty(kQCMKEmailTitleProperty).toString(), "title");
        // An empty address must give an empty list, not a list holding one empty string.
        QCOMPARE(recipient.emails, address.isEmpty() ? QStringList() : QStringList{address});
        QVERIFY(recipient.fullname.isEmpty() && recipient.organization.isEmpty());
        // Without an address the mail is opened but not sent, so the count stays 0 and the user
        // can finish it.
        QTEST(m_templates.document.sent, "sent");
        QVERIFY(openAlerts().isEmpty());
        // The text is checked for index 0 only. The out-of-range row is recognised by its title
        // alone.
        if (templateIndex == 0) {
            QCOMPARE(recipient.templateEmail->valueForProperty(kQCMKEmailTextBodyProperty).toString(),
                     QStringLiteral("Cardwell informs you that you have to do:Call the plumber\n\nDescription:About the leak"));
            QCOMPARE(recipient.templateEmail->valueForProperty(kQCMKEmailTextFormatProperty).toLongLong(), 4);
        }
    }

    // Sends two mails for the same task with the calendar file switched on. Both attachments have
    // the same file name, so they need separate folders to keep one from overwriting the other.
    void reminderMailWithCalendarFile()
    {
        const QVKCalendarTodoPtr task = addTask();
        defaults()->setBoolForKey(true, QABReminderController::ReminderTemplateWithFileKey);
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            // The reference UID is the link to the task in the fake store whose calendar data ends
            // up in the attachment.
            QVKCalendarReminderPtr mail = reminder(2, {}, task->objectForKey(kQVKUIDProperty).toString());
            mail->setEmailString(QStringLiteral("ann@example.org"));
            controller()->startReminderWithReminder(mail);
            // Both mails are recorded in the same list, so the last entry is the one this pass has
            // just opened.
            const QVariantList files = m_templates.opened.last().templateEmail->valueForProperty(kQCMKEmailFilesProperty).toList();
            QCOMPARE(files.size(), 1);
            paths.append(files.first().toString());
        }
        // Each mail its own private folder.
        QVERIFY(paths.at(0) != paths.at(1));
        for (const QString &path : paths) {
            const QFileInfo info(path);
            QCOMPARE(info.fileName(), QStringLiteral("Todo.ics"));
            // Masks out the group-read, other-read and other-execute bits of the folder and
            // expects none of them to be set. Owner permissions are not compared.
            QCOMPARE(QFileInfo(info.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                     QFileDevice::Permissions());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("BEGIN:VTODO"));
        }
        m_tasks.store.removeTodo(task);
    }

    // Checks the two menus first on their own and then as buttons in the reminder window. A task
    // without files or contacts gets a null menu, not an empty one.
    void menus()
    {
        const QVKCalendarTodoPtr bare = addTask();
        QVERIFY(!controller()->filesMenuForTask(bare));
        QVERIFY(!controller()->contactsMenuForTask(bare));

        const QVKCalendarTodoPtr task = addTask();
        const QString file = m_folder.filePath(QStringLiteral("notes.txt"));
        QFile(file).open(QIODevice::WriteOnly);
        // The order here is the order in the menu. The address is shown in full, the local file by
        // its name only.
        m_attachments.files.insert(task.get(), {QStringLiteral("https://example.org/plan"), file});
        auto person = QCKPerson::create();
        person->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
        person->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty);
        QVERIFY(QCKAddressBook::sharedAddressBook()->addRecord(person));
        // Added and removed again to obtain an identifier that matches no record.
        auto gone = QCKPerson::create();
        QVERIFY(QCKAddressBook::sharedAddressBook()->addRecord(gone));
        QVERIFY(QCKAddressBook::sharedAddressBook()->removeRecord(gone));
        // The deleted contact comes first, so the test also shows that the search carries on past
        // it to "Ann Lee".
        task->setObjectForKey(QStringList{gone->uniqueId(), person->uniqueId()}, kQVKContactIdProperty);

        // The caller owns the returned menu, hence the unique_ptr.
        std::unique_ptr<QMenu> files(controller()->filesMenuForTask(task));
        QVERIFY(files);
        QCOMPARE(titles(files.get()),
                 (QStringList{"-", "Files Attachment", "-", "https://example.org/plan", "notes.txt"}));
        // The heading is a disabled action between two separators, so the real entries begin at
        // index 3.
        QVERIFY(!files->actions().at(1)->isEnabled());
        std::unique_ptr<QMenu> contacts(controller()->contactsMenuForTask(task));
        QVERIFY(contacts);
        // The deleted contact is left out.
        QCOMPARE(titles(contacts.get()), (QStringList{"-", "Linked Contacts", "-", "Ann Lee"}));

        RecordingUrlOpener urls;
        // Index 3 is the web address and index 4 the file, following the title list checked above.
        // The recorder was created first so that both openings are caught.
        files->actions().at(3)->trigger();
        files->actions().at(4)->trigger();
        QCOMPARE(urls.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/plan")), QUrl::fromLocalFile(file)}));

        // The window of that task's reminder carries both menus; a bare task's has neither.
        controller()->startReminderWithReminder(reminder(1, {}, task->objectForKey(kQVKUIDProperty).toString()));
        controller()->startReminderWithReminder(reminder(1, {}, bare->objectForKey(kQVKUIDProperty).toString()));
        // A UID that matches no task must not stop the reminder: its window opens as well, without
        // menus, which makes three.
        controller()->startReminderWithReminder(reminder(1, {}, QStringLiteral("gone")));
        const QList<QCLKReminderController *> alerts = openAlerts();
        QCOMPARE(alerts.size(), 3);
        int withMenus = 0;
        for (QCLKReminderController *alert : alerts) {
            // Both buttons are present or both are missing in each of these windows, because the
            // linked task has files and contacts and the others have neither.
            QCOMPARE(!alert->filesButton(), !alert->contactsButton());
            withMenus += alert->filesButton() ? 1 : 0;
        }
        QCOMPARE(withMenus, 1);
        m_tasks.store.removeTodo(task);
        m_tasks.store.removeTodo(bare);
    }

    // Opens three windows in a row and compares each pair of frames once. The first window must
    // still be open when the next is placed, so nothing is closed in between.
    void windowsArePlacedApart()
    {
        defaults()->setIntegerForKey(0, QABReminderController::WindowReminderPositionKey);
        for (int i = 0; i < 3; ++i)
            controller()->startReminderWithReminder(reminder(1));
        QList<QRect> frames;
        for (QTKInfoWindow *window : QTKInfoWindow::openWindows())
            frames.append(window->frameGeometry());
        QCOMPARE(frames.size(), 3);
        for (int i = 0; i < frames.size(); ++i)
            for (int j = i + 1; j < frames.size(); ++j)
                QVERIFY(!frames[i].intersects(frames[j]));
        // Within the fixed 700 pixel high frame and at position 0, three windows leave deltaSize
        // with a height but no width.
        QCOMPARE(controller()->deltaSize().width(), 0);
        QVERIFY(controller()->deltaSize().height() > 0);
    }

    // Follows one reminder through firing, snoozing and firing again on a fake clock. Starting at
    // 9:00 it is due at 9:01, and snoozing there moves it to 9:01 plus SnoozeMsecs, with no real
    // waiting for either.
    void snoozeArmsTheReminderAgain()
    {
        const QDateTime start(QDate(2026, 3, 2), QTime(9, 0));
        FakeClock clock(start);
        QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
        // The scheduler reports due reminders to its delegate. Without the controller in that
        // place the timer would fire and no window would open.
        scheduler->setDelegate(controller());
        QVKCalendarReminderPtr due = reminder(1);
        // Replaces the fixed 9:30 from the helper with a time one minute after the fake start.
        due->setRunTimeCalendarDate(start.addSecs(60));
        scheduler->addReminder(due);
        clock.advance(60 * 1000);
        QTRY_COMPARE(openAlerts().size(), 1);

        QCLKReminderController *alert = openAlerts().first();
        QVERIFY(alert->snoozeButton()->isEnabled());
        alert->snoozeButton()->click();
        // Lets the closed window be destroyed now, so that the next check does not depend on when
        // the event loop gets to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(openAlerts().isEmpty());
        QVKReminderTimer *timer = scheduler->timerForReminderUID(due->reminderUID());
        QVERIFY(timer && timer->isValid());
        // Snoozing counts from the fake present, which equals the due time here because the clock
        // was advanced by exactly 60 seconds.
        QCOMPARE(timer->fireDate(), start.addSecs(60).addMSecs(QCLKReminderController::SnoozeMsecs));

        // Stops one second short of the new time. Processing events gives a timer that was armed
        // too early its chance to show a window and fail the test.
        clock.advance(QCLKReminderController::SnoozeMsecs - 1000);
        QCoreApplication::processEvents();
        QVERIFY(openAlerts().isEmpty());
        clock.advance(1000);
        QTRY_COMPARE(openAlerts().size(), 1);
        // The scheduler is a singleton, so the reminder is taken out again to keep it from firing
        // in a later test.
        scheduler->removeReminder(due);
    }

    // The task has a file but no contact, so this covers a window with only one of the two
    // buttons, a case the menu test leaves out.
    void reminderWindowScreenshot()
    {
        const QVKCalendarTodoPtr task = addTask();
        m_attachments.files.insert(task.get(), {QStringLiteral("https://example.org/plan")});
        controller()->startReminderWithReminder(reminder(0, QStringLiteral("Glass"), task->objectForKey(kQVKUIDProperty).toString()));
        // value(0) gives a null pointer when no alert is open, so the next line reports a failure
        // where first() on an empty list would be undefined.
        QCLKReminderController *alert = openAlerts().value(0);
        QVERIFY(alert);
        QCOMPARE(alert->window()->windowColor(), QABReminderController::windowColor());
        QVERIFY(alert->window()->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(alert->filesButton() && !alert->contactsButton());
        // The window must be on screen before it is grabbed and sent a key press.
        QVERIFY(QTest::qWaitForWindowExposed(alert->window()));
        // Escape closes it.
        QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
        QVERIFY(alert->window()->grab().save(QStringLiteral(SCREENSHOTS "/reminder-window.png")));
        QTest::keyClick(alert->window(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(openAlerts().isEmpty());
        m_tasks.store.removeTodo(task);
    }

    // Walks the preference pane through first launch, saving, refilling, showing the defaults and
    // loading. It tracks what the controls show apart from what is stored, since the two differ
    // until the pane is saved.
    void paneRoundTrip()
    {
        // Removing both keys recreates a first launch, whatever position or colour earlier tests
        // left behind.
        defaults()->removeObjectForKey(QABReminderController::WindowReminderPositionKey);
        defaults()->removeObjectForKey(QABReminderController::WindowReminderColorKey);
        m_templates.dictionary = {{QStringLiteral("/t/b"), {QStringLiteral("Board"), QStringLiteral("0")}},
                                  {QStringLiteral("/t/a"), {QStringLiteral("Agenda"), QStringLiteral("0")}}};
        controller()->setupPreferences();
        const ReminderPane &pane = controller()->outlets();
        QVERIFY(pane.prefView);
        QCOMPARE(controller()->iconbarPrefItem().identifier(), QStringLiteral("ReminderId"));
        // The first launch stores the defaults.
        QCOMPARE(defaults()->integerForKey(QABReminderController::WindowReminderPositionKey), 0);
        // Colour is stored as four texts, red, green, blue and alpha, each from 0 to 1 with six
        // decimals. The first one, 0.219608, is 56 out of 255.
        QCOMPARE(defaults()->stringArrayForKey(QABReminderController::WindowReminderColorKey),
                 (QStringList{"0.219608", "0.243137", "0.560784", "0.600000"}));
        // The built-in entry plus two templates. "Agenda" is at index 1 because /t/a sorts before
        // /t/b.
        QCOMPARE(pane.emailTemplatePopUpButton->count(), 3);
        QCOMPARE(pane.emailTemplatePopUpButton->itemText(1), QStringLiteral("Agenda"));

        // Changes the controls only; the defaults follow with savePreferences. Here 128 out of 255
        // is stored as 0.501961, and the opaque colour has an alpha of 1.000000.
        pane.windowColorWell->setColor(QColor(255, 128, 0));
        pane.bounceIconButton->setChecked(true);
        pane.windowPositionScreenView->setWindowMode(3);
        pane.emailTemplatePopUpButton->setCurrentIndex(2);
        pane.emailTemplateSwitchButton->setChecked(true);
        controller()->savePreferences();
        QCOMPARE(defaults()->stringArrayForKey(QABReminderController::WindowReminderColorKey),
                 (QStringList{"1.000000", "0.501961", "0.000000", "1.000000"}));
        QVERIFY(defaults()->boolForKey(QABReminderController::BounceIconReminderKey));
        QCOMPARE(defaults()->integerForKey(QABReminderController::WindowReminderPositionKey), 3);
        QCOMPARE(defaults()->integerForKey(QABReminderController::ReminderTemplateIndexKey), 2);
        QVERIFY(defaults()->boolForKey(QABReminderController::ReminderTemplateWithFileKey));

        // A refill keeps the chosen template.
        controller()->menuNeedsUpdate();
        QCOMPARE(pane.emailTemplatePopUpButton->currentText(), QStringLiteral("Board"));

        // The defaults are shown, not stored, until the pane is saved.
        controller()->defaultsActivated(nullptr);
        // The pane shows position 0 again while the stored value is still 3, so pressing the
        // button alone loses nothing. Loading afterwards brings the saved choices back.
        QCOMPARE(pane.windowPositionScreenView->windowMode(), 0);
        QVERIFY(!pane.bounceIconButton->isChecked());
        QCOMPARE(defaults()->integerForKey(QABReminderController::WindowReminderPositionKey), 3);
        controller()->loadPreferences();
        QCOMPARE(pane.windowPositionScreenView->windowMode(), 3);
        QCOMPARE(pane.windowColorWell->color(), QColor(255, 128, 0));
        QCOMPARE(pane.emailTemplatePopUpButton->currentIndex(), 2);

        // The test window: snooze disabled, the pane's colour.
        pane.testButton->click();
        QCLKReminderController *alert = openAlerts().value(0);
        QVERIFY(alert);
        QVERIFY(!alert->snoozeButton()->isEnabled());
        QCOMPARE(alert->window()->windowColor(), QColor(255, 128, 0));

        // Takes the preferred size but at least 480 pixels of width. The zero leaves the preferred
        // height as it is.
        pane.prefView->resize(pane.prefView->sizeHint().expandedTo(QSize(480, 0)));
        pane.prefView->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane.prefView));
        QVERIFY(pane.prefView->grab().save(QStringLiteral(SCREENSHOTS "/preferences-reminders.png")));
        pane.prefView->hide();
        // Cleanup does not reset colour and position, so they are put back here; the other keys
        // changed above are removed there.
        defaults()->removeObjectForKey(QABReminderController::WindowReminderColorKey);
        defaults()->setIntegerForKey(0, QABReminderController::WindowReminderPositionKey);
    }
};

// Supplies the program's main function. The moc output is included below it because the Q_OBJECT
// classes are defined in this source file and not in a header.
CW_TEST_MAIN(tst_QABReminderController)
#include "tst_QABReminderController.moc"
