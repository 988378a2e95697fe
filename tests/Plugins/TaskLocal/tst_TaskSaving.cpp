// The save path of the local task list: the period shown after a save, the SMTP warning, and
// saving tasks from windows and for other parts of the program, with fakes for every view.
#include "TestMain.h"
#include "TaskFileWaits.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "FakeClock.h"
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Controllers/TaskSaveRules.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "TaskFakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Nine o'clock local time on a day of 2026, the year used by the expected dates in these cases.
QDateTime at(int month, int day)
{
    return QDateTime(QDate(2026, month, day), QTime(9, 0));
}

// An invalid date leaves its property unset instead of storing an invalid value, so a row with
// QDateTime() tests a task that really has no start or no due date.
QVKCalendarTodoPtr task(const QString &title, const QDateTime &start = {}, const QDateTime &due = {})
{
    auto made = std::make_shared<QVKCalendarTodo>();
    made->setObjectForKey(title, kQVKSummaryProperty);
    if (start.isValid())
        made->setObjectForKey(start, kQVKDTStartProperty);
    if (due.isValid())
        made->setObjectForKey(due, kQVKDueProperty);
    return made;
}

void addReminder(const QVKCalendarTodoPtr &task, int mode)
{
    auto reminder = std::make_shared<QVKCalendarReminder>();
    reminder->setReminderMode(mode);
    task->addReminder(reminder);
}

// A message box is a top-level widget, so the alerts can be found without any access to the code
// that opened them. The visibility check leaves out boxes that are closed but not yet deleted.
QList<QMessageBox *> openAlerts()
{
    QList<QMessageBox *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            found.append(box);
    }
    return found;
}

// Presses the button with exactly this text and carries the consequences through before returning.
// QFAIL leaves just this helper, not the calling test, which goes on to its own checks.
void click(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            // Deferred deletions are not handled by the plain call above, so they are asked for by
            // type. The box may be gone afterwards, which is why the loop is left at once.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
    }
    QFAIL("no such button");
}

// The views a save reaches, journalled.
class FakeViews : public QObject, public TaskWindows, public ContactTaskTableSaves, public ContactTaskTable, public PreferencesOpener,
                  public QABPreferencesProtocol
{
    Q_OBJECT

public:
    // The lines go to the journal shared with the other fakes, so the order of calls across
    // different views can be compared in one list.
    void record(const QString &line) { journal() << line; }
    static QString title(const QVKCalendarTodoPtr &task) { return task->objectForKey(kQVKSummaryProperty).toString(); }

    void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &t) override { record("open(" + title(t) + ")"); }
    void editInSeparateWindowWithTask(const QVKCalendarTodoPtr &t) override { record("edit(" + title(t) + ")"); }
    // The empty overrides here and below merely complete the interfaces. A call to one leaves no
    // line, so an exact comparison of the journal does not reveal it.
    void editInSeparateWindowWithTaskIsEdited(const QVKCalendarTodoPtr &, bool) override {}
    void openInSeparateWindow(const QList<QVKCalendarTodoPtr> &) override {}
    void editInSeparateWindow(const QList<QVKCalendarTodoPtr> &) override {}
    // Answers that no window is editing the task, so a save meets no open editor.
    bool editedTask(const QVKCalendarTodoPtr &) override { return false; }
    void reloadWebViewForTask(const QVKCalendarTodoPtr &t) override { record("reloadWebView(" + title(t) + ")"); }
    void reloadTaskLabel(const QVKCalendarTodoPtr &t) override { record("reloadTaskLabel(" + title(t) + ")"); }
    void forceClosingWindowForTask(const QVKCalendarTodoPtr &) override {}
    void forceClosingWindowForTasks(const QList<QVKCalendarTodoPtr> &) override {}
    void closeTask(const QVKCalendarTodoPtr &) override {}
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void updateTasks() override { record("contactTable.updateTasks"); }
    void selectLastRowFromTaskTableView(const QVKCalendarTodoPtr &t) override { record("contactTable.select(" + title(t) + ")"); }
    void reloadTaskTableView() override { record("contactTable.reloadTaskTableView"); }
    QWidget *displayView() override { return nullptr; }
    void updateTasksWithContacts(const QList<QCKPersonPtr> &) override {}
    void addTaskButtonEnabled() override {}
    void addTaskButtonDisabled() override {}
    void addTask(QObject *) override {}
    QList<QVKCalendarTodoPtr> draggedTasks() override { return {}; }
    void applyPreferences(bool) override {}
    void setColorForTaskTableView(const QColor &) override {}
    void setRowSizeForTaskTableView(const QString &) override {}
    void openPrefWithClient(QABPreferencesProtocol *client) override
    {
        // Both sides are compared as QABPreferencesProtocol pointers, so the test of identity
        // holds despite the several base classes. "mail" means that the client passed in is the
        // very object registered for the mail preferences.
        record(client == this ? QStringLiteral("openPref(mail)") : QStringLiteral("openPref(other)"));
    }
    void setupPreferences() override {}
    void loadPreferences() override {}
    void savePreferences() override {}
    void defaultsActivated(QObject *) override {}
    QWidget *preferencesClientView() override { return nullptr; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return {}; }
};

} // namespace

// Runs the real model and list controller against fake views. Both are shared instances that live
// through the whole run, so init() has to undo what a case leaves in the store, the defaults and
// the archive file. The fakes are members because they are registered by address and must last as
// long as the cases run.
class tst_TaskSaving : public QObject
{
    Q_OBJECT

    FakeViews views;
    FakeTaskService sourceList{QStringLiteral("QABTaskPluginController")};
    // The shared instances are fetched while the test object is built, before initTestCase
    // registers the fakes. A view looked up at this moment would not be found; it has to be looked
    // up when it is used.
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    QABTaskLocalController *list = QABTaskLocalController::sharedInstance();

    // Asks the model at each use, so no pointer to the manager is kept across the
    // setPathForTodoManager call in init().
    QVKCalendarTodoManager *store() { return model->todoManager(); }

private slots:
    void initTestCase()
    {
        // One object stands in for four classes. Each registration names the interfaces under
        // which it can be asked for, and the contact table needs two of them.
        ClassRegistry::registerObject<FakeViews, TaskWindows>(ClassName::QABTaskWindowController, &views);
        ClassRegistry::registerObject<FakeViews, ContactTaskTableSaves, ContactTaskTable>(ClassName::QABTaskForContactController,
                                                                                          &views);
        ClassRegistry::registerObject<FakeViews, PreferencesOpener>(ClassName::QABController, &views);
        ClassRegistry::registerObject<FakeViews, QABPreferencesProtocol>(ClassName::QABMailPreferencesController, &views);
        ClassRegistry::registerObject<FakeTaskService, TaskSourceList>(ClassName::QABTaskPluginController, &sourceList);
        // The archive is written into this folder, so it has to exist before the first save.
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
    }

    void init()
    {
        journal().clear();
        model->waitForSaves(); // nothing of the case before lands in this one
        // Removed after the wait, because a write still under way could create the file again.
        // Cases that check whether the archive exists rely on starting without it.
        QFile::remove(QABTaskLocalModel::archivePath());
        model->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        // Walks a copy of the list, since removeTodo changes the store's own array during the
        // loop.
        for (const QVKCalendarTodoPtr &each : QList<QVKCalendarTodoPtr>(store()->todoArray()))
            store()->removeTodo(each);
        // Defaults outlast a case. A sender of 1 left by an SMTP case would make later saves of
        // tasks with mail reminders raise an alert.
        defaults()->removeObjectForKey(QStringLiteral("MailSenderInteger"));
        defaults()->removeObjectForKey(QStringLiteral("ReminderSMTP"));
        defaults()->removeObjectForKey(QStringLiteral("WarningDateRef"));
    }

    // An alert left open would be counted by openAlerts() in the next case. Closing it and then
    // running the deferred deletions removes it now.
    void cleanup()
    {
        for (QMessageBox *box : openAlerts())
            box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row gives the saved task's dates, the period on show and the mode expected afterwards.
    // The mode is kept when the reference date falls inside the period; otherwise it changes to
    // all tasks, where the saved task can be seen.
    void periodAfterSave_data()
    {
        const QString day = QTKEnhancedCalendarView::DayMode;
        const QString week = QTKEnhancedCalendarView::WeekMode;
        const QString month = QTKEnhancedCalendarView::MonthMode;
        const QString all = QTKEnhancedCalendarView::AllMode;
        // A week or month is given by its first and last day, and both belong to it: a date on 22
        // March keeps the week, one on 23 March does not.
        const QList<QDate> march16 = {QDate(2026, 3, 16), QDate(2026, 3, 22)};
        const QList<QDate> march = {QDate(2026, 3, 1), QDate(2026, 3, 31)};
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<bool>("startIsReference");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<QDate>>("period");
        QTest::addColumn<QString>("after");
        QTest::newRow("due today in day mode") << QDateTime() << at(3, 18) << false << day << QList<QDate>{} << day;
        QTest::newRow("due tomorrow in day mode") << QDateTime() << at(3, 19) << false << day << QList<QDate>{} << all;
        // The start is today, but the due date is the reference here and is missing, so the task
        // counts as undated and the mode changes to all.
        QTest::newRow("no due date") << at(3, 18) << QDateTime() << false << day << QList<QDate>{} << all;
        // The reverse case: the start is the reference and falls on the last day of the week, so
        // the due date in April does not matter.
        QTest::newRow("start in the week shown") << at(3, 22) << at(4, 2) << true << week << march16 << week;
        QTest::newRow("no start with the start as reference") << QDateTime() << at(3, 18) << true << week << march16 << all;
        QTest::newRow("due after the week") << QDateTime() << at(3, 23) << false << week << march16 << all;
        QTest::newRow("due in the month") << QDateTime() << at(3, 1) << false << month << march << month;
        QTest::newRow("due next month") << QDateTime() << at(4, 1) << false << month << march << all;
        QTest::newRow("all tasks shown") << QDateTime() << at(3, 18) << false << all << QList<QDate>{} << all;
    }

    void periodAfterSave()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, due);
        QFETCH(bool, startIsReference);
        QFETCH(QString, mode);
        QFETCH(QList<QDate>, period);
        QFETCH(QString, after);
        const QVKCalendarTodoPtr saved = task(QStringLiteral("t"), start, due);
        // Today is passed in as 18 March, so the day rows give the same result whenever the test
        // runs.
        QCOMPARE(TaskSaveRules::periodAfterSave(*saved, startIsReference, mode, QDate(2026, 3, 18), period), after);
    }

    void smtpWarning_data()
    {
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<int>("sender");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("warned");
        // One mail reminder (mode 2) among others is enough. The warning needs three things
        // together: such a reminder, sender 1 and no server. Each of the following rows takes one
        // of them away.
        QTest::newRow("mail reminder, SMTP, no server") << QList<int>{1, 2} << 1 << "" << true;
        QTest::newRow("mail program") << QList<int>{2} << 0 << "" << false;
        QTest::newRow("server set") << QList<int>{2} << 1 << "smtp.example.org" << false;
        QTest::newRow("no mail reminder") << QList<int>{0, 1, 3} << 1 << "" << false;
    }

    void smtpWarning()
    {
        QFETCH(QList<int>, modes);
        QFETCH(int, sender);
        QFETCH(QString, server);
        QFETCH(bool, warned);
        const QVKCalendarTodoPtr saved = task(QStringLiteral("t"));
        for (int mode : modes)
            addReminder(saved, mode);
        // The rule takes a list, because a batch save asks once for all its tasks; a single task
        // goes in as a list of one.
        QCOMPARE(TaskSaveRules::needsSmtpWarning({saved}, sender, server), warned);
    }

    // The first save of a window's task adds it, the second edits it; each writes the archive,
    // refreshes the views and posts the notification once.
    void saveDocumentTwice()
    {
        QCLKTaskKeyNoteController window(false);
        const QVKCalendarTodoPtr created = task(QStringLiteral("new"));
        window.setDisplayedTask(created);
        int posted = 0;
        QObject observer;
        NotificationCenter::defaultCenter()->addObserver(&observer, QLatin1String(QABTaskHasChangedNotification), nullptr,
                                                         [&](const Notification &notification) {
                                                             // A failed QCOMPARE returns from this lambda before
                                                             // the counter is raised, so a wrong UID also shows
                                                             // up as a missing notification in the count below.
                                                             QCOMPARE(notification.userInfo.value("UID").toString(),
                                                                      created->objectForKey(kQVKUIDProperty).toString());
                                                             ++posted;
                                                         });
        list->saveDocument(&window);
        // The store holds the task as soon as saveDocument returns. The archive file comes later,
        // so the test waits for the saves before it looks for the file.
        QVERIFY(store()->containsTodo(created));
        QCOMPARE(store()->todoArray().size(), 1);
        model->waitForSaves();
        QVERIFY(QFileInfo::exists(QABTaskLocalModel::archivePath()));
        QCOMPARE(posted, 1);
        // The comparison is exact, in content and order: the source list first, then the task's
        // label and page, then the contact table, which is updated and reloaded before the row is
        // selected. An added, dropped or moved refresh in the save path fails here.
        QCOMPARE(journal(), (QStringList{QStringLiteral("QABTaskPluginController.reloadTaskPluginNode(1)"),
                                         QStringLiteral("reloadTaskLabel(new)"), QStringLiteral("reloadWebView(new)"),
                                         QStringLiteral("contactTable.updateTasks"),
                                         QStringLiteral("contactTable.reloadTaskTableView"), QStringLiteral("contactTable.select(new)")}));
        // The helper that made the task sets no sequence, so the property is expected from the
        // save.
        QVERIFY(created->objectForKey(kQVKSequenceProperty).isValid());

        journal().clear();
        // The window and the store share this task object, so the change is already in the store's
        // task before the save.
        created->setObjectForKey(at(3, 20), kQVKDueProperty);
        list->saveDocument(&window);
        QCOMPARE(store()->todoArray().size(), 1);
        // The lookup takes the day as text, so 20 March 2026 is "20260320". Finding the task under
        // it shows that the store's search by date follows a due date set after the task was
        // added.
        QCOMPARE(store()->findTodoWithDatePropertyAndValue(kQVKDueProperty, QStringLiteral("20260320")),
                 QList<QVKCalendarTodoPtr>{created});
        // The counter runs over both saves: one notification for the first and one more for the
        // second.
        QCOMPARE(posted, 2);
        QVERIFY(openAlerts().isEmpty());
    }

    // editTask puts an unstored task in the store without writing it, then opens it for editing.
    void editTaskOnAnUnstoredTask()
    {
        const QVKCalendarTodoPtr loose = task(QStringLiteral("loose"));
        list->editTask(loose);
        QVERIFY(store()->containsTodo(loose));
        QVERIFY(!QFileInfo::exists(QABTaskLocalModel::archivePath()));
        // The edit window is the one view told. There is no refresh of the source list or the
        // contact table, as there would be after a save.
        QCOMPARE(journal(), QStringList{QStringLiteral("edit(loose)")});
        // The second call finds the task already stored and must not add it again.
        list->editTask(loose);
        QCOMPARE(store()->todoArray().size(), 1);
    }

    void addTaskOpensAnEmptyTask()
    {
        list->addTaskButtonActivated(nullptr);
        // The title between the parentheses is empty, and the new task stays out of the store
        // until it is saved.
        QCOMPARE(journal(), QStringList{QStringLiteral("edit()")});
        QVERIFY(store()->todoArray().isEmpty());
    }

    // An e-mail reminder without an SMTP server is saved and warned about; "Open Preferences..."
    // opens the mail pane.
    void smtpAlert()
    {
        // Sets up the three conditions of the warning: sender 1 here, no server because init()
        // removed it, and an e-mail reminder on the task.
        defaults()->setIntegerForKey(1, QStringLiteral("MailSenderInteger"));
        const QVKCalendarTodoPtr mailed = task(QStringLiteral("mailed"));
        addReminder(mailed, QVKCalendarReminder::Email);
        list->saveCreatedTask(mailed);
        // The warning does not hold the save back: the task is stored while the alert is still
        // open and unanswered.
        QVERIFY(store()->containsTodo(mailed));
        const QList<QMessageBox *> alerts = openAlerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first()->text(), QStringLiteral("No SMTP server !"));
        // Drops the lines of the save itself, so what follows comes from the button alone.
        journal().clear();
        click(alerts.first(), QStringLiteral("Open Preferences..."));
        QCOMPARE(journal(), QStringList{QStringLiteral("openPref(mail)")});
    }

    // A save writes the archive first, with the task's state code set, and only then its
    // search-metadata file, from the task as saved; while the archive cannot be written, the file
    // stays as it was.
    void metadataFollowsTheArchive()
    {
        const QVKCalendarTodoPtr saved = task(QStringLiteral("Call the bank"), {}, at(3, 20));
        list->saveCreatedTask(saved);
        writeSavedTaskFiles(*model);
        const QString metadata = Paths::taskMetadataFolder() + u'/' + saved->objectForKey(kQVKUIDProperty).toString()
                                 + QStringLiteral(".cw7task");
        // Reads both files from disk again at each call and gives the sequence in the archive,
        // then the one in the metadata file. A file that cannot be read, or a task missing from
        // the archive, gives "none", so nothing here comes from the task in memory.
        const auto sequences = [&] {
            const Expected<QVKCalendarTodoManager::Ptr> archive =
                QVKCalendarTodoManager::initWithArchiveFile(QABTaskLocalModel::archivePath());
            const QVKCalendarTodoPtr read = archive ? archive.value()->findTodoWithId(saved->objectForKey(kQVKUIDProperty).toString())
                                                    : nullptr;
            const Expected<QVariantMap> file = PropertyList::readDictionary(metadata);
            return QStringList{read ? read->objectForKey(kQVKSequenceProperty).toString() : QStringLiteral("none"),
                               file ? file.value().value(kQVKSequenceProperty).toString() : QStringLiteral("none")};
        };
        // The open task is written with code 1 in both places. Completing it below makes the code
        // 2, which is how the test tells an old file from a new one.
        QCOMPARE(sequences(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));

        saved->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
        // With the archive blocked, the completed status exists in memory alone. Both files must
        // still say 1, since metadata with 2 beside an archive with 1 would describe a state that
        // was not saved.
        model->blockSavingOver(QABTaskLocalModel::archivePath());
        list->saveEditedTask(saved);
        writeSavedTaskFiles(*model);
        QCOMPARE(sequences(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
        // The mark is present while the metadata is still behind the task, and gone once both
        // files have been written at the end of the case.
        QVERIFY(QVKTaskMetadataFiles::markFound());

        model->blockSavingOver(QString());
        // The same save is repeated without the block: archive and metadata move from 1 to 2
        // together.
        list->saveEditedTask(saved);
        writeSavedTaskFiles(*model);
        QCOMPARE(sequences(), (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
        QVERIFY(!QVKTaskMetadataFiles::markFound());
    }

    // Many tasks changed at once: one archive write, one refresh, at most one warning.
    void batchSave()
    {
        defaults()->setIntegerForKey(1, QStringLiteral("MailSenderInteger"));
        QList<QVKCalendarTodoPtr> tasks;
        for (const char *title : {"a", "b", "c"}) {
            tasks.append(task(QLatin1String(title)));
            // The tasks are stored first and given their reminders afterwards, so the batch save
            // below meets tasks that are already known and changed.
            store()->addTodo(tasks.last());
            addReminder(tasks.last(), QVKCalendarReminder::Email);
        }
        list->saveEditedTasks(tasks);
        QCOMPARE(journal().count(QStringLiteral("QABTaskPluginController.reloadTaskPluginNode(3)")), 1);
        QCOMPARE(journal().count(QStringLiteral("contactTable.updateTasks")), 1);
        QCOMPARE(journal().count(QStringLiteral("contactTable.reloadTaskTableView")), 1);
        // Views of a single task are still told once for each task, three labels here, while the
        // source list and the contact table above are refreshed once for the whole batch.
        QCOMPARE(journal().filter(QStringLiteral("reloadTaskLabel")).size(), 3);
        // All three tasks call for the SMTP warning, so three separate saves would have three
        // reasons to warn; the batch shows one alert.
        QCOMPARE(openAlerts().size(), 1);
        model->waitForSaves();
        QVERIFY(QFileInfo::exists(QABTaskLocalModel::archivePath()));
    }

    // Tasks saved together end as if saved one by one: the same pages and metadata files, the
    // same views told of each task and the same notifications; the files come in a batch.
    void batchSaveEndsAsSingleSaves()
    {
        // The model is given the address of this local object. The guard below is declared after
        // it and therefore runs first, taking the observer out before the object is destroyed,
        // even when a check returns early.
        QVKTodoPageWriter pages;
        model->setStoreObservers({&pages});
        const auto uninstall = qScopeGuard([this] { model->setStoreObservers({}); });
        QVERIFY(store()->mustCreateMetadata());
        QVKTaskFileBatch *batch = QVKTaskFileBatch::sharedInstance();
        // Prepares the same starting point for each round: three stored tasks whose files are
        // deleted and whose contacts have changed since they were last written. What is found on
        // disk afterwards must come from the save being tested.
        const auto changedTasks = [this, batch] {
            QList<QVKCalendarTodoPtr> made;
            for (int i = 0; i < 3; ++i) {
                made.append(task(QStringLiteral("t%1").arg(i), at(3, 1 + i), at(3, 10)));
                // Fixed UIDs give both rounds the same file names and the same contents, so the
                // files can be compared as text.
                made.last()->setObjectForKey(QStringLiteral("batch-%1").arg(i), kQVKUIDProperty);
                made.last()->setObjectForKey(QStringList{QStringLiteral("gone"), QStringLiteral("kept")}, kQVKContactIdProperty);
                store()->addTodo(made.last());
            }
            // Finishes the writing caused by addTodo before the files are removed; a late write
            // could otherwise bring back a file with the old contacts.
            writeSavedTaskFiles(*model);
            for (const QVKCalendarTodoPtr &each : std::as_const(made)) {
                QFile::remove(QVKTodoPageCache::displayPagePath(*each, QVKTodoDisplayPage::Ordinary));
                QFile::remove(Paths::taskMetadataFolder() + u'/' + each->objectForKey(kQVKUIDProperty).toString() + QStringLiteral(".cw7task"));
                each->setObjectForKey(QStringList{QStringLiteral("kept")}, kQVKContactIdProperty);
            }
            journal().clear();
            return made;
        };
        // Each page as a view shows it (made then), and each metadata file.
        const auto files = [](const QList<QVKCalendarTodoPtr> &tasks) {
            // Gives two texts for each task, the page and then the metadata, so three tasks make
            // six entries in a fixed order. If there is no page, the path is empty, the file does
            // not open and "missing" takes its place.
            QStringList contents;
            for (const QVKCalendarTodoPtr &each : tasks) {
                const Expected<QUrl> page = QVKTodoPageCache::shownPageURL(*each, QVKTodoDisplayPage::Ordinary);
                for (const QString &path : QStringList{page ? page.value().toLocalFile() : QString(),
                                            Paths::taskMetadataFolder() + u'/' + each->objectForKey(kQVKUIDProperty).toString()
                                                + QStringLiteral(".cw7task")}) {
                    QFile file(path);
                    contents.append(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("missing"));
                }
            }
            return contents;
        };
        QStringList notified;
        QObject observer;
        NotificationCenter::defaultCenter()->addObserver(&observer, QLatin1String(QABTaskHasChangedNotification), nullptr,
                                                         [&](const Notification &notification) {
                                                             notified.append(notification.userInfo.value("UID").toString());
                                                         });
        const auto perTask = [] {
            // Keeps the lines that name a single task. Those of the source list and the contact
            // table are left out, because separate saves and a batch refresh them a different
            // number of times.
            return journal().filter(QRegularExpression(QStringLiteral("^reload(TaskLabel|WebView)\\(")));
        };

        QList<QVKCalendarTodoPtr> tasks = changedTasks();
        for (const QVKCalendarTodoPtr &each : std::as_const(tasks))
            list->saveEditedTask(each);
        writeSavedTaskFiles(*model); // the metadata files, written after the archive
        const QStringList single = files(tasks);
        const QStringList singleViews = perTask();
        // Takes the first round's UIDs and leaves the list empty for the second, since the
        // observer goes on adding to the same one.
        const QStringList singleNotified = std::exchange(notified, {});
        // Two rounds without files would compare as equal, so the first must have all six. The
        // next check makes sure that they show the contacts after the change.
        QVERIFY(!single.contains(QStringLiteral("missing")));
        QVERIFY(!single.join(QString()).contains(QStringLiteral("gone")));
        // The second round adds tasks with the same UIDs, so the first three have to leave the
        // store.
        for (const QVKCalendarTodoPtr &each : std::as_const(tasks))
            store()->removeTodo(each);

        tasks = changedTasks();
        list->saveEditedTasks(tasks);
        QVERIFY(model->isSaving()); // the archive waits for its writer, the files for the batch
        writeSavedTaskFiles(*model);
        QCOMPARE(files(tasks), single);
        QCOMPARE(perTask(), singleViews);
        QCOMPARE(notified, singleNotified);
        // The journal was cleared when the second round's tasks were prepared, so this counts the
        // batch alone.
        QCOMPARE(journal().count(QStringLiteral("contactTable.updateTasks")), 1);
    }
};

CW_TEST_MAIN(tst_TaskSaving)
#include "tst_TaskSaving.moc"
