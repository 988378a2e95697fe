// The commands of the local task list: the drag's calendar files and their names, the
// clipboard, removal with and without the trash, categories, export, the notification e-mail,
// the drops of outside task lists, the keys and the actions menu.
#include "TestMain.h"
#include "TaskFileWaits.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Tasks.h"
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskLocalController.h"
#include "Plugins/TaskLocal/Controllers/TaskDragFiles.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "Platform/PropertyList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>

namespace {

// The fake clock starts at this moment. add() sets its reminders two days after it, so they are
// still ahead when a test begins.
const QDateTime Now(QDate(2026, 3, 18), QTime(10, 0));

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QString titleOf(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKSummaryProperty).toString();
}

// A file that cannot be opened reads as empty, so a missing file shows up as a failed count or
// contains check in the calling test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Buttons are found by their exact visible text, so a changed label ends in the QFAIL below. That
// macro returns from this helper only; the calling test is marked as failed but runs on.
void click(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            // A plain sendPostedEvents can leave deleteLater requests waiting, so they are
            // delivered by name here. The box may be gone afterwards, which is why the loop
            // returns at once and callers fetch the sheet anew from removalSheet().
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
    }
    QFAIL("no such button");
}

// Only the two bulk calls that link and unlink tasks are recorded. The other methods return fixed
// or empty answers, with "red" as the single task category.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    QStringList calls;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {QStringLiteral("red")}; }
    QStringList getRecordKeys() override { return {}; }
    QString nameForKey(const QString &key) override { return key.toUpper(); }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override { return {}; }
    QString linkForKey(const QString &) override { return {}; }
    void addLinkForKey(const QString &, const QString &) override {}
    // The ids are joined by commas after the key, so one task under "red" gives "add red "
    // followed by its UID. The rows of categories_data() hold this text up to the UID, with its
    // trailing blank.
    void addLinkForKeys(const QString &key, const QStringList &ids) override { calls << "add " + key + ' ' + ids.join(','); }
    void removeLink(const QString &) override {}
    void removeLinks(const QStringList &ids) override { calls << "remove " + ids.join(','); }
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
};

// The contact windows: which contact's summary was rebuilt.
class FakeContactWindows : public QObject, public ContactWindowManager
{
    Q_OBJECT

public:
    // One entry per call, repeats included, so a contact refreshed twice would appear twice and
    // fail the comparison in removal().
    QStringList reloaded;
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
    void reloadSLViewForContact(const QCKPersonPtr &person) override { reloaded << person->uniqueId(); }
    void reloadSLViewForAllContacts() override {}
    void reloadWebViewForAllContacts() override {}
    void reloadIChatStatus() override {}
};

// Stands in for the trash in one row of removal() only. Whether a class is registered under the
// trash's name decides if the list asks the user first, so cleanup() unregisters it after each
// test.
class FakeTrash : public QObject, public TaskTrash
{
    Q_OBJECT

public:
    QStringList trashed;
    // Counted apart from the tasks, so that a test can tell one save for the whole removal from
    // one save per task.
    int saves = 0;
    void trashTask(const QVKCalendarTodoPtr &task) override { trashed << titleOf(task); }
    void saveToDisk() override { ++saves; }
};

class FakeMailTemplates : public QObject, public MailTemplateService
{
    Q_OBJECT

public:
    QList<MailTemplateRecipient> mails;
    void menuNeedsUpdate(QMenu *) override {}
    MessageDocument *openEmailTo(const MailTemplateRecipient &recipient) override
    {
        // The recipient is kept with its prepared e-mail, which is all that notificationEmail()
        // inspects; no document is opened, hence the null result.
        mails << recipient;
        return nullptr;
    }
    void addTemplateWithFilename(const QString &) override {}
    void createNewEmailing() override {}
    QMap<QString, QStringList> templateDictionary() override { return {}; }
    QList<QWidget *> prefTabViewItems() override { return {}; }
};

// An outside task list whose drags name its class.
class FakeIpodTasks : public QObject, public TaskDragSource
{
    Q_OBJECT

public:
    // Filled by the test before the drop. The list reaches these tasks through the class name
    // carried in the drag data, under which this object is registered.
    QList<QVKCalendarTodoPtr> tasks;
    QList<QVKCalendarTodoPtr> draggedTasks() override { return tasks; }
};

} // namespace

// The list controller and the model are shared instances that live through the whole run, so
// init() empties the store and the fakes' records before each test. Tests build their tasks with
// add(), bring them into the table with showAndSelect(), and call settle() when the delayed
// reaction to a selection matters.
class tst_TaskListActions : public QObject
{
    Q_OBJECT

    FakeClock *m_clock = nullptr;
    FakeCategories m_categories;
    FakeContactWindows m_contactWindows;
    FakeMailTemplates m_mail;
    QCKPersonPtr m_ada; // with an e-mail address
    QCKPersonPtr m_bob; // without

    QABTaskLocalController *list() { return QABTaskLocalController::sharedInstance(); }
    QVKCalendarTodoManager *store() { return QABTaskLocalModel::sharedInstance()->todoManager(); }

    // Puts the task straight into the store without saving it or refreshing the table, so a test
    // needs showAndSelect() before it can work with rows. The returned pointer is the stored
    // object itself, which lets tests look it up by identity.
    QVKCalendarTodoPtr add(const QString &title, const QStringList &contacts = {}, bool completed = false)
    {
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(title, kQVKSummaryProperty);
        // Without contacts the property stays absent instead of being set to an empty list.
        if (!contacts.isEmpty())
            task->setObjectForKey(contacts, kQVKContactIdProperty);
        // A completed task carries both a status and a completion date; reopening has to remove
        // the two, as completeSelectedRow() checks.
        if (completed) {
            task->setObjectForKey(QStringLiteral("COMPLETED"), kQVKStatusProperty);
            task->setObjectForKey(Now, kQVKCompletedProperty);
        }
        // Every task gets exactly one reminder that names the task's UID. The tests on alerts rely
        // on it: they take the first reminder and ask the scheduler whether a timer exists for it.
        auto reminder = std::make_shared<QVKCalendarReminder>();
        reminder->setRunTimeCalendarDate(Now.addDays(2));
        reminder->setReferenceUID(task->objectForKey(kQVKUIDProperty).toString());
        task->addReminder(reminder);
        store()->addTodo(task);
        return task;
    }

    // The store written, and the files that follow it.
    void dataModelSaved()
    {
        // The order matters: the task files follow a written store. completionReachesTheMetadata()
        // shows that writeSavedTaskFiles() alone leaves them as they were when a change has not
        // been saved.
        QABTaskLocalModel::sharedInstance()->saveDataSource();
        writeSavedTaskFiles(*QABTaskLocalModel::sharedInstance());
    }

    // Titles come in store order and repeat for copies, so a comparison checks the number of tasks
    // as well as their names.
    QStringList storeTitles()
    {
        QStringList titles;
        for (const QVKCalendarTodoPtr &task : store()->todoArray())
            titles << titleOf(task);
        return titles;
    }

    // Shows every task and selects these, by title.
    void showAndSelect(const QStringList &titles)
    {
        // The rows have to be final before any is selected. The criterion is set, the list is
        // updated and the delayed work is run first, because a rebuild after the selection could
        // change what the row numbers mean.
        list()->allTasksActivated();
        list()->updateTasks();
        settle(); // the criterion's handling rebuilds the rows
        QTKTableView *table = list()->taskTableView();
        // A selection left from an earlier call is dropped, so an empty title list ends with
        // nothing selected.
        table->clearSelection();
        const QList<QVKCalendarTodoPtr> &shown = list()->state().displayedTasks();
        for (int row = 0; row < shown.size(); ++row) {
            if (titles.contains(titleOf(shown.at(row))))
                table->selectionModel()->select(table->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Every row with a matching title gets selected, so the titles must be unique among the
        // shown tasks: two rows named "Keyed" would give 2 against 1 here. A missing title fails
        // as well. The macro leaves only this helper, and the test goes on.
        QCOMPARE(list()->selectedObjects().size(), titles.size());
    }

    // Runs the delayed selection handling.
    void settle()
    {
        // The fake clock moves on by exactly the selection delay, so the handling falls due
        // without real waiting. The posted events and one pass of the event loop then deliver what
        // it queued.
        m_clock->advance(QABTaskLocalController::SelectionDelayMsecs);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Sorted, because the selection model does not promise its rows from top to bottom; expected
    // rows have to be put in ascending order too.
    QList<int> selectedRows()
    {
        QList<int> rows;
        for (const QModelIndex &index : list()->taskTableView()->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private slots:
    void initTestCase()
    {
        // The clock and the fake services are put in place before the list starts, so its start
        // already runs on fake time and finds the fakes under their class names.
        m_clock = new FakeClock(Now);
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowManager>(ClassName::QABContactWindowController,
                                                                                &m_contactWindows);
        ClassRegistry::registerObject<FakeMailTemplates, MailTemplateService>(ClassName::QABAddressBookMailTemplates, &m_mail);
        // The folder has to exist before the store can be written to it; mkpath also succeeds when
        // it is already there.
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QABTaskLocalModel::sharedInstance()->setPathForTodoManager(QABTaskLocalModel::calendarPath());
        list()->applicationIsStarting();
        // Shown and active, so that the table can hold the focus.
        QWidget *page = list()->mainView();
        page->resize(900, 560);
        page->show();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));

        // Both contacts go into the address book so that the ids on the tasks lead to real
        // records. The id "gone" in removal() has no such record.
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        m_ada = QCKPerson::create();
        m_ada->setValueForProperty(QStringLiteral("Ada"), kABFirstNameProperty);
        QCKMultiValue emails;
        emails.addValue(QStringLiteral("ada@example.org"), kABEmailWorkLabel);
        m_ada->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
        m_bob = QCKPerson::create();
        m_bob->setValueForProperty(QStringLiteral("Bob"), kABFirstNameProperty);
        QVERIFY(book->addRecord(m_ada));
        QVERIFY(book->addRecord(m_bob));
    }

    void cleanupTestCase() { delete m_clock; }

    void init()
    {
        // The loop runs over a copy of the array, because removeTodo() changes the store's own
        // while the loop is still going.
        for (const QVKCalendarTodoPtr &each : QList<QVKCalendarTodoPtr>(store()->todoArray()))
            store()->removeTodo(each);
        // Cleared after the store is emptied, so that anything recorded during the emptying does
        // not count towards the coming test.
        m_contactWindows.reloaded.clear();
        m_categories.calls.clear();
        m_mail.mails.clear();
    }

    void cleanup()
    {
        // A test may end with the question still open, as keysCopyAndDelete() does. The sheet is
        // closed and its pending deletion carried out, so that the next test does not find it
        // through removalSheet().
        if (QMessageBox *sheet = list()->removalSheet())
            sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Removes the trash that one row of removal() registers; every other test then starts with
        // the confirmation sheet as the way to delete.
        ClassRegistry::unregisterClass(ClassName::QABTrashTaskController);
    }

    void fileNames_data()
    {
        QTest::addColumn<QStringList>("summaries");
        QTest::addColumn<QStringList>("names");
        // Both texts pass the limit of 255 bytes for a name: 300 bytes here, and 200 characters of
        // two bytes each, 400 bytes, in the next.
        const QString longName(300, u'x');
        const QString accents(200, u'é');
        // Names are lowered before they are compared, so the three summaries clash; the first
        // keeps the plain name and the later ones get _1 and _2.
        QTest::newRow("same name in any case") << QStringList{"Meeting", "meeting", "MEETING"}
                                               << QStringList{"meeting.ics", "meeting_1.ics", "meeting_2.ics"};
        QTest::newRow("no summary") << QStringList{"", ""} << QStringList{"todo.ics", "todo_1.ics"};
        // The ampersand turns into a blank and the blanks around it stay, which makes three in a
        // row.
        QTest::newRow("ampersand") << QStringList{"A & B"} << QStringList{"a   b.ics"};
        // Slashes and line breaks become blanks, so a title cannot lead out of the drag folder:
        // "../up/x" ends as the single name ".. up x.ics".
        QTest::newRow("slash and control") << QStringList{"../up/x", "a\nb"} << QStringList{".. up x.ics", "a b.ics"};
        // Titles of dots alone would name the folder or its parent, so they take the fallback name
        // too.
        QTest::newRow("dots only") << QStringList{"..", "."} << QStringList{"todo.ics", "todo_1.ics"};
        // Clashes are looked for after the characters are replaced: "a/b" has become "a b" by the
        // time the second title arrives.
        QTest::newRow("blanks made alike") << QStringList{"a/b", "a b"} << QStringList{"a b.ics", "a b_1.ics"};
        // The ending counts towards the limit: 251 + 4 for ".ics" makes 255, and 249 + 6 for
        // "_1.ics" makes 255 again. The number therefore shortens the title and is not itself cut
        // off.
        QTest::newRow("long") << QStringList{longName, longName}
                              << QStringList{QString(251, u'x') + ".ics", QString(249, u'x') + "_1.ics"};
        // 125 characters of two bytes and the four of ".ics" make 254 bytes; one more character
        // would make 256, so the name stops one byte short and no character is split.
        QTest::newRow("long, two bytes a character") << QStringList{accents} << QStringList{QString(125, u'é') + ".ics"};
    }

    void fileNames()
    {
        QFETCH(QStringList, summaries);
        QFETCH(QStringList, names);
        QCOMPARE(TaskDragFiles::fileNames(summaries), names);
        // The limit is measured in UTF-8 bytes, not in characters, which is what the row with
        // accents depends on.
        for (const QString &name : names)
            QVERIFY(name.toUtf8().size() <= 255);
    }

    // The drag: refused from the status and priority columns; otherwise the rows' tasks, the
    // source's name and the files, each one calendar that the store reads back.
    void dragWritesCalendarFiles_data()
    {
        // The column holds the value of the setting itself: 0 puts all dragged tasks into one
        // file, 1 gives each task its own.
        QTest::addColumn<int>("single");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("one file") << 0 << QStringList{"todos.ics"};
        QTest::newRow("a file per task") << 1 << QStringList{"buy   sell.ics", "water plants.ics"};
    }

    void dragWritesCalendarFiles()
    {
        QFETCH(int, single);
        QFETCH(QStringList, files);
        defaults()->setIntegerForKey(single, QStringLiteral("DesktopSingleVCalFile"));
        // Three tasks are stored but only two are dragged, so a drag that took every shown task
        // would be noticed.
        add(QStringLiteral("Water plants"));
        add(QStringLiteral("Call Ada"));
        add(QStringLiteral("Buy & sell"));
        // Nothing is selected beforehand; the check of selectedRows() further down therefore shows
        // that the drag itself selects its rows.
        showAndSelect({});
        const QList<QVKCalendarTodoPtr> &shown = list()->state().displayedTasks();
        // Rows are looked up by title because their place depends on the table's sorting, not on
        // the order of the add() calls.
        const int buy = int(std::find_if(shown.begin(), shown.end(), [](auto &t) { return titleOf(t) == u"Buy & sell"; }) - shown.begin());
        const int water = int(std::find_if(shown.begin(), shown.end(), [](auto &t) { return titleOf(t) == u"Water plants"; }) - shown.begin());
        QMimeData refused;
        QVERIFY(!list()->tableViewWriteRowsToPasteboard({buy}, QStringLiteral("TASK_STATUS"), &refused));
        QVERIFY(!list()->tableViewWriteRowsToPasteboard({buy}, QStringLiteral("TASK_PRIORITY"), &refused));
        // A refused drag must leave the data untouched, without even a format name in it.
        QVERIFY(refused.formats().isEmpty());

        QMimeData data;
        QVERIFY(list()->tableViewWriteRowsToPasteboard({buy, water}, QStringLiteral("TASK_TITLE"), &data));
        // The data carries the name of the source's class, not the tasks; a drop target finds the
        // source by this name and asks it for draggedTasks().
        QCOMPARE(data.data("QABUIDTask"), QByteArray("QABTaskLocalController"));
        QStringList titles;
        for (const QVKCalendarTodoPtr &task : list()->draggedTasks())
            titles << titleOf(task);
        QCOMPARE(titles, QStringList({"Buy & sell", "Water plants"}));
        // Put in ascending order only to match selectedRows(); the drag was given the rows as buy,
        // then water.
        QList<int> expectedRows{buy, water};
        std::sort(expectedRows.begin(), expectedRows.end());
        QCOMPARE(selectedRows(), expectedRows);

        QStringList names;
        QStringList read;
        for (const QUrl &url : data.urls()) {
            // Both sides are made absolute, so a different spelling of the same folder does not
            // fail the check.
            QCOMPARE(QFileInfo(url.toLocalFile()).absolutePath(), QFileInfo(QABTaskLocalController::dragFolder()).absoluteFilePath());
            names << url.fileName();
            const QByteArray text = readAll(url.toLocalFile());
            // Exactly one calendar per file, also when that file holds both tasks.
            QCOMPARE(text.count("BEGIN:VCALENDAR"), 1);
            QVERIFY(text.contains("PRODID:-//Cobalt Wren //Cardwell 2.6//EN"));
            QVERIFY(text.contains("METHOD:PUBLISH"));
            // Reading the file with the store's own reader proves more than the text checks above;
            // on failure the reader's error becomes the test's message.
            Expected<QVKCalendarTodoManager::Ptr> back = QVKCalendarTodoManager::initWithContentsOfFile(url.toLocalFile());
            QVERIFY2(back, qPrintable(back.error()));
            for (const QVKCalendarTodoPtr &task : back.value()->todoArray())
                read << titleOf(task);
        }
        QCOMPARE(names, files);
        // Titles are gathered across all the files, so the same list is expected whether they came
        // from one file or from two.
        QCOMPARE(read, titles);
        // The setting is taken out again so that later tests meet the list without it.
        defaults()->removeObjectForKey(QStringLiteral("DesktopSingleVCalFile"));
    }

    // A title far past the file system's limit gives a file whose name fills it.
    void dragOfALongTitle()
    {
        defaults()->setIntegerForKey(1, QStringLiteral("DesktopSingleVCalFile"));
        // 400 characters of two bytes each, 800 bytes in UTF-8, more than three times what a file
        // name may hold.
        const QString title(400, QChar(0xe9));
        add(title);
        showAndSelect({});
        const QList<QVKCalendarTodoPtr> &shown = list()->state().displayedTasks();
        const int row = int(std::find_if(shown.begin(), shown.end(), [&](auto &t) { return titleOf(t) == title; }) - shown.begin());
        QMimeData data;
        QVERIFY(list()->tableViewWriteRowsToPasteboard({row}, QStringLiteral("TASK_TITLE"), &data));
        // 125 × 2 + 4 = 254 bytes, the longest name that fits without splitting a character.
        const QString name = QString(125, QChar(0xe9)) + QStringLiteral(".ics");
        QCOMPARE(data.urls(), QList<QUrl>{QUrl::fromLocalFile(QDir(QABTaskLocalController::dragFolder()).filePath(name))});
        Expected<QVKCalendarTodoManager::Ptr> back = QVKCalendarTodoManager::initWithContentsOfFile(data.urls().first().toLocalFile());
        QVERIFY2(back, qPrintable(back.error()));
        QCOMPARE(back.value()->todoArray().size(), 1);
        // Only the file's name is shortened; the summary inside comes back with all 400
        // characters.
        QCOMPARE(titleOf(back.value()->todoArray().first()), title);
        defaults()->removeObjectForKey(QStringLiteral("DesktopSingleVCalFile"));
    }

    // Copy, then paste twice: two sets of copies with new UIDs whose reminders name them; only the
    // open copies are armed. Without the internal type on the clipboard paste does nothing.
    void copyAndPasteTwice()
    {
        // One open and one completed task, so that the check on timers below covers both outcomes.
        const QVKCalendarTodoPtr open = add(QStringLiteral("Open"));
        const QVKCalendarTodoPtr done = add(QStringLiteral("Done"), {}, true);
        showAndSelect({"Open", "Done"});
        list()->copy(nullptr);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QABTaskLocalController::InternalTaskPboardType));
        // Beside the internal type the clipboard holds the tasks as calendar text, for programs
        // that take only text.
        QCOMPARE(data->text().count("BEGIN:VTODO"), 2);
        list()->paste(nullptr);
        list()->paste(nullptr);
        // The 2 originals and 2 copies from each of the 2 pastes.
        QCOMPARE(store()->todoArray().size(), 6);
        QSet<QString> uids;
        QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
        for (const QVKCalendarTodoPtr &task : store()->todoArray()) {
            const QString uid = task->objectForKey(kQVKUIDProperty).toString();
            uids.insert(uid);
            // The originals were put in by add(), so the checks on pasted reminders do not apply
            // to them; their UIDs are still counted.
            if (task == open || task == done)
                continue;
            QCOMPARE(task->reminders().size(), 1);
            const QVKCalendarReminderPtr reminder = task->reminders().first();
            QCOMPARE(reminder->referenceUID(), uid);
            // Both sides are truth values: a timer must exist for copies of "Open" and must not
            // for copies of "Done".
            QCOMPARE(scheduler->timerForReminderUID(reminder->reminderUID()) != nullptr, titleOf(task) == u"Open");
        }
        // Six different UIDs mean that no copy shares one with its original or with the copy from
        // the other paste.
        QCOMPARE(uids.size(), 6);

        // Plain text replaces the whole clipboard content, so the internal type goes with it.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        list()->paste(nullptr);
        QCOMPARE(store()->todoArray().size(), 6);
    }

    // Completing rows without saving goes through the completion routine: completed tasks lose
    // their alerts, reopened ones lose their completion date and are armed again.
    void completeSelectedRow()
    {
        const QVKCalendarTodoPtr open = add(QStringLiteral("Open"));
        const QVKCalendarTodoPtr done = add(QStringLiteral("Done"), {}, true);
        showAndSelect({});
        const QList<QVKCalendarTodoPtr> &shown = list()->state().displayedTasks();
        // The rows are worked out once and used for both calls below, which relies on the table
        // keeping its order in between.
        const QList<int> rows{int(shown.indexOf(open)), int(shown.indexOf(done))};
        QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
        // A task counts as armed when the scheduler holds a timer for its first reminder; add()
        // makes sure there is one.
        const auto armed = [scheduler](const QVKCalendarTodoPtr &task) {
            return scheduler->timerForReminderUID(task->reminders().first()->reminderUID()) != nullptr;
        };
        // With an open and a completed task together, the call completes both instead of switching
        // each one over.
        list()->completeSelectedRow(rows);
        for (const QVKCalendarTodoPtr &task : {open, done}) {
            QCOMPARE(task->objectForKey(kQVKStatusProperty).toString(), QString("COMPLETED"));
            // The sequence number has moved on for the task that was already completed as well,
            // not just for the open one.
            QCOMPARE(task->objectForKey(kQVKSequenceProperty).toString(), QString("2"));
            QVERIFY(!armed(task));
        }
        // Now all the given tasks are completed, so the same call reopens them.
        list()->completeSelectedRow(rows);
        for (const QVKCalendarTodoPtr &task : {open, done}) {
            // Reopening removes the status altogether; no other status is written in its place.
            QVERIFY(!task->objectForKey(kQVKStatusProperty).isValid());
            QVERIFY(!task->objectForKey(kQVKCompletedProperty).isValid());
            QVERIFY(armed(task));
        }
    }

    // Completing and reopening from the list, with the key or without saving, reaches the tasks'
    // search-metadata files once the store is written.
    void completionReachesTheMetadata()
    {
        const QVKCalendarTodoPtr first = add(QStringLiteral("First"));
        const QVKCalendarTodoPtr second = add(QStringLiteral("Second"));
        // The first save creates the metadata files, which gives the later checks a known state to
        // differ from.
        dataModelSaved();
        // Reads the files from disk at each call. A file that cannot be read gives "none", which
        // matches neither expected list.
        const auto statuses = [&] {
            QStringList found;
            for (const QVKCalendarTodoPtr &task : {first, second}) {
                const Expected<QVariantMap> read = PropertyList::readDictionary(
                    Paths::taskMetadataFolder() + u'/' + task->objectForKey(kQVKUIDProperty).toString() + QStringLiteral(".cw7task"));
                found << (read ? read.value().value(kQVKStatusProperty).toString() : QStringLiteral("none"));
            }
            return found;
        };
        const QStringList open{QStringLiteral("METADATA_STATUS_UNCOMPLETED"), QStringLiteral("METADATA_STATUS_UNCOMPLETED")};
        const QStringList done{QStringLiteral("METADATA_STATUS_COMPLETED"), QStringLiteral("METADATA_STATUS_COMPLETED")};
        QCOMPARE(statuses(), open);

        showAndSelect({QStringLiteral("First"), QStringLiteral("Second")});
        // The key writes the store by itself, so only the files that follow it remain to be
        // written here; saveDataSource() is not called.
        QTest::keyClick(list()->taskTableView(), Qt::Key_Space);
        writeSavedTaskFiles(*QABTaskLocalModel::sharedInstance());
        QCOMPARE(statuses(), done);
        // Shown and selected anew, so that the second key press does not depend on what the first
        // left in the table.
        showAndSelect({QStringLiteral("First"), QStringLiteral("Second")});
        QTest::keyClick(list()->taskTableView(), Qt::Key_Space);
        writeSavedTaskFiles(*QABTaskLocalModel::sharedInstance());
        QCOMPARE(statuses(), open);

        // Without saving: the files follow the store's next write.
        const QList<QVKCalendarTodoPtr> &shown = list()->state().displayedTasks();
        list()->completeSelectedRow({int(shown.indexOf(first)), int(shown.indexOf(second))});
        writeSavedTaskFiles(*QABTaskLocalModel::sharedInstance());
        // The tasks are completed in memory by now, but the store has not been written, so the
        // files still say uncompleted.
        QCOMPARE(statuses(), open);
        dataModelSaved();
        QCOMPARE(statuses(), done);
    }

    // The keys of the table reach the same commands.
    void keysCopyAndDelete()
    {
        add(QStringLiteral("Keyed"));
        showAndSelect({"Keyed"});
        QTKTableView *table = list()->taskTableView();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(list()->pasteboardedTasks().size(), 1);
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
        // Pasting adds a second task with the same title next to the original.
        QCOMPARE(storeTitles(), QStringList({"Keyed", "Keyed"}));
        // showAndSelect() cannot pick one of two rows with the same title, so the row is taken by
        // number.
        table->selectRow(0);
        QTest::keyClick(table, Qt::Key_Delete);
        // No trash is registered here, so the key only opens the question. It is left unanswered,
        // and cleanup() closes it.
        QVERIFY(list()->removalSheet());
    }

    // Without the trash the user confirms in a sheet; with it the tasks go there at once. Each
    // linked contact's window is refreshed once.
    void removal_data()
    {
        QTest::addColumn<bool>("withTrash");
        QTest::newRow("no trash") << false;
        QTest::newRow("trash") << true;
    }

    void removal()
    {
        QFETCH(bool, withTrash);
        // Made in both rows but registered only in the one with the trash, since its registration
        // is what changes the behaviour.
        FakeTrash trash;
        if (withTrash)
            ClassRegistry::registerObject<FakeTrash, TaskTrash>(ClassName::QABTrashTaskController, &trash);
        // Ada is linked to both removed tasks and must be refreshed once, not twice. The id "gone"
        // belongs to no contact and must cause no refresh.
        add(QStringLiteral("Lunch"), {m_ada->uniqueId(), m_bob->uniqueId()});
        add(QStringLiteral("Dinner"), {m_ada->uniqueId(), "gone"});
        add(QStringLiteral("Stay"));
        showAndSelect({});
        // showAndSelect() settles before it selects, so the reaction to the new selection is still
        // due; it is what updates the remove button.
        settle();

        // The button does nothing while it looks disabled.
        list()->removeTaskButtonActivated(nullptr);
        QVERIFY(!list()->removalSheet());
        // Nothing is selected, so all three tasks have to survive the click.
        QCOMPARE(store()->todoArray().size(), 3);
        showAndSelect({"Lunch", "Dinner"});
        // Needed again after the selection; the button's image and its readiness follow only once
        // the delay has passed.
        settle();
        QCOMPARE(list()->removeButtonImage(), QString("RemoveMetal"));

        list()->removeTaskButtonActivated(nullptr);
        if (!withTrash) {
            QMessageBox *sheet = list()->removalSheet();
            QVERIFY(sheet);
            QCOMPARE(sheet->text(), QString("Do you really want to delete these 2 tasks?"));
            QCOMPARE(sheet->informativeText(), QString("Deleted tasks cannot be restored."));
            click(sheet, QStringLiteral("Cancel"));
            QCOMPARE(store()->todoArray().size(), 3);
            // The second attempt goes through the delete command instead of the button, so both
            // ways are shown to open the sheet.
            list()->delete_(nullptr);
            click(list()->removalSheet(), QStringLiteral("Delete"));
        } else {
            QVERIFY(!list()->removalSheet());
            QCOMPARE(trash.trashed.size(), 2);
            // Two tasks go to the trash, but it is written once for the whole removal.
            QCOMPARE(trash.saves, 1);
        }
        QCOMPARE(storeTitles(), QStringList({"Stay"}));
        // The order of the refreshes does not matter, so both lists are sorted. Duplicates stay in
        // and would make the lengths differ.
        QStringList reloaded = m_contactWindows.reloaded;
        reloaded.sort();
        QStringList expected{m_ada->uniqueId(), m_bob->uniqueId()};
        expected.sort();
        QCOMPARE(reloaded, expected);
    }

    void categories_data()
    {
        // An invalid variant stands for "no category" and leads to unlinking; the expected text
        // lacks only the task's UID.
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QString>("call");
        QTest::newRow("a category") << QVariant("red") << "add red ";
        QTest::newRow("no category") << QVariant() << "remove ";
    }

    void categories()
    {
        QFETCH(QVariant, key);
        QFETCH(QString, call);
        const QVKCalendarTodoPtr task = add(QStringLiteral("Labelled"));
        showAndSelect({"Labelled"});
        // The list's own category items aim at it; the main menu's reach it through the table.
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent("c", "markTaskWithLabelActivated", nullptr, {}, this);
        // The item carries its category as data, and the list reads the key from there when the
        // command arrives.
        item->setData(key);
        // The item was made without a target, so its receiver is found through the widget that has
        // the focus. The window must be active and the table focused before the receiver is asked
        // for.
        list()->mainView()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list()->mainView()));
        list()->taskTableView()->setFocus();
        QCOMPARE(QApplication::focusWidget(), list()->taskTableView());
        // Checked before triggering, so that a command going astray is told apart from one that
        // arrives but does the wrong thing.
        QCOMPARE(item->receiver(), static_cast<QObject *>(list()));
        item->trigger();
        QCOMPARE(m_categories.calls, QStringList({call + task->objectForKey(kQVKUIDProperty).toString()}));
        delete item;
    }

    // The export writes the selected tasks, or all without a selection, as a calendar or as
    // tab-separated text; a folder that cannot be written gives an error.
    void exportFiles_data()
    {
        // 0 stands for the calendar format and 1 for tab-separated text; the last column is the
        // number of tasks expected in the file.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("tasks");
        QTest::newRow("calendar, selection") << 0 << QStringList{"First"} << 1;
        QTest::newRow("calendar, all") << 0 << QStringList{} << 2;
        QTest::newRow("text, selection") << 1 << QStringList{"Second"} << 1;
        QTest::newRow("text, all") << 1 << QStringList{} << 2;
    }

    void exportFiles()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, selected);
        QFETCH(int, tasks);
        add(QStringLiteral("First"));
        add(QStringLiteral("Second"));
        showAndSelect(selected);
        const auto exportKind = kind == 0 ? QABTaskLocalController::ExportKind::Calendar
                                          : QABTaskLocalController::ExportKind::TabSeparated;
        const QString path = QDir::home().filePath(kind == 0 ? "Tasks.ics" : "Tasks.tsv");
        // The selection is handed over as it is. When it is empty the export writes every task,
        // which the rows marked "all" expect as 2.
        QVERIFY(list()->exportTasksToFile(path, exportKind, list()->selectedObjects()));
        const QByteArray text = readAll(path);
        if (kind == 0) {
            QCOMPARE(text.count("BEGIN:VTODO"), tasks);
        } else {
            const QList<QByteArray> lines = text.split('\n');
            // The text ends with a line break, so the split gives an empty last piece: one task
            // makes 3 pieces, two make 4.
            QCOMPARE(lines.size(), tasks + 2); // the header, the tasks, the end
            // Nine tabs separate ten columns.
            QCOMPARE(lines.first().count('\t'), 9);
            // The title is the first column. It is checked only with a selection, where a single
            // task can stand in the first line after the header.
            if (!selected.isEmpty())
                QVERIFY(lines.at(1).startsWith(selected.first().toUtf8() + '\t'));
        }
        // An exported file is meant to be passed on, so other users must be able to read it.
        QCOMPARE(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);

        // A folder that is a file cannot take the export.
        const QString notAFolder = QDir::home().filePath("notAFolder");
        // A plain file is created under the name that the next path uses as a folder, so opening a
        // file below it fails whatever the user's rights are.
        QFile plain(notAFolder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(!list()->exportTasksToFile(notAFolder + "/Tasks.ics", exportKind, {}));
    }

    // The notification goes to the linked contacts that have an address, with the task's calendar
    // file, each mail in a folder of its own; without any address nothing is sent.
    void notificationEmail()
    {
        // Bob comes first in the links but has no address; the mail has to skip him and still
        // reach Ada.
        const QVKCalendarTodoPtr task = add(QStringLiteral("Lunch"), {m_bob->uniqueId(), m_ada->uniqueId()});
        task->setObjectForKey(QStringLiteral("Bring the papers"), kQVKDescriptionProperty);
        list()->sendTodoNotificationForTask(task);
        // Sent twice on purpose, so that the folders of the two mails can be compared below.
        list()->sendTodoNotificationForTask(task);
        // One mail per call, not one per linked contact.
        QCOMPARE(m_mail.mails.size(), 2);
        const MailTemplateRecipient &mail = m_mail.mails.first();
        QCOMPARE(mail.emails, QStringList({"ada@example.org"}));
        QCOMPARE(mail.templateEmail->valueForProperty(kQCMKEmailTitleProperty).toString(), QString("Cardwell Task Notification"));
        QCOMPARE(mail.templateEmail->valueForProperty(kQCMKEmailTextFormatProperty).toInt(), 4);
        QCOMPARE(mail.templateEmail->valueForProperty(kQCMKEmailTextBodyProperty).toString(),
                 QString("Cardwell informs you that you have to do: Lunch\n\nDescription: Bring the papers"));
        // value(0) gives an invalid variant for an empty list, so a mail without files fails the
        // name check below instead of crashing the test.
        const QString first = mail.templateEmail->valueForProperty(kQCMKEmailFilesProperty).toList().value(0).toString();
        const QString second = m_mail.mails.last().templateEmail->valueForProperty(kQCMKEmailFilesProperty).toList().value(0).toString();
        QCOMPARE(QFileInfo(first).fileName(), QString("Todo.ics"));
        // Both files have the same name, so differing paths mean differing folders; the second
        // mail cannot overwrite the attachment of the first.
        QVERIFY(first != second);
        QVERIFY(readAll(first).contains("SUMMARY:Lunch"));

        m_mail.mails.clear();
        // Two ways of having no address: a contact without one, and a task without any contact.
        list()->sendTodoNotificationForTask(add(QStringLiteral("Alone"), {m_bob->uniqueId()}));
        list()->sendTodoNotificationForTask(add(QStringLiteral("Nobody")));
        QVERIFY(m_mail.mails.isEmpty());
    }

    // Drops of outside lists on the local node: copies with new UIDs, each drop its own set; an
    // unknown class copies nothing; no item, or another type, is refused.
    void dropsFromOutsideLists()
    {
        FakeIpodTasks ipod;
        auto original = std::make_shared<QVKCalendarTodo>();
        original->setObjectForKey(QStringLiteral("From the iPod"), kQVKSummaryProperty);
        ipod.tasks = {original};
        // The name given here is the one the drag data carries; it is how the drop finds the
        // object whose draggedTasks() it copies.
        ClassRegistry::registerObject<FakeIpodTasks, TaskDragSource>(ClassName::QABIpodTaskController, &ipod);
        const QFKNodePtr node = QABTaskLocalModel::sharedInstance()->pluginTaskNode();
        QMimeData data;
        data.setData("QABIPODUIDTask", ClassName::QABIpodTaskController);
        QMimeData other;
        // The same class name under the type that the list's own drags use, so only the type can
        // be the reason for the refusal.
        other.setData("QABUIDTask", ClassName::QABIpodTaskController);
        // The three checks cover no target item, the wrong type, and the right type on the local
        // node; only the last gives a copy.
        QCOMPARE(list()->outlineViewValidateDropProposedItemProposedChildIndex(nullptr, &data, nullptr, -1), Qt::IgnoreAction);
        QCOMPARE(list()->outlineViewValidateDropProposedItemProposedChildIndex(nullptr, &other, node, -1), Qt::IgnoreAction);
        QCOMPARE(list()->outlineViewValidateDropProposedItemProposedChildIndex(nullptr, &data, node, -1), Qt::CopyAction);
        QVERIFY(!list()->outlineViewAcceptDropItemChildIndex(nullptr, &other, node, -1));
        QVERIFY(list()->outlineViewAcceptDropItemChildIndex(nullptr, &data, node, -1));
        QVERIFY(list()->outlineViewAcceptDropItemChildIndex(nullptr, &data, node, -1));
        QCOMPARE(storeTitles(), QStringList({"From the iPod", "From the iPod"}));
        // The store must hold copies only, so the outside list's own object is not shared with it.
        QVERIFY(!store()->containsTodo(original));
        QVERIFY(store()->todoArray().at(0)->objectForKey(kQVKUIDProperty) != store()->todoArray().at(1)->objectForKey(kQVKUIDProperty));

        QMimeData unknown;
        unknown.setData("QABRDVUIDTask", "NoSuchClass");
        // The drop is accepted because its type is known, yet the class leads to no source, so the
        // count stays at 2.
        QVERIFY(list()->outlineViewAcceptDropItemChildIndex(nullptr, &unknown, node, -1));
        QCOMPARE(store()->todoArray().size(), 2);
        // The source lives on this test's stack and must not stay registered once the test has
        // returned.
        ClassRegistry::unregisterClass(ClassName::QABIpodTaskController);
    }

    // The actions menu holds every command, each reaching the list.
    void actionsMenu()
    {
        QStringList actions;
        for (QAction *action : list()->popTaskMenu()->actions()) {
            // Entries that are not command items, such as separators, fail the cast and are passed
            // over.
            if (auto *item = qobject_cast<QFKMenuItem *>(action)) {
                actions << item->action();
                QCOMPARE(item->receiver(), static_cast<QObject *>(list()));
            }
        }
        // The comparison is exact, so a command added to the menu or moved within it needs a
        // change here too.
        QCOMPARE(actions, QStringList({"addTaskButtonActivated", "edit", "openInSeparateWindow", "completeTask", "copy", "cut",
                                       "paste", "delete", "print", "sendToPDActivated", "sendTodoNotification", "import",
                                       "export"}));
    }

    void screenshot()
    {
        add(QStringLiteral("Lunch with Ada"), {m_ada->uniqueId()});
        add(QStringLiteral("Send the invoice"));
        QWidget *page = list()->mainView();
        showAndSelect({"Lunch with Ada", "Send the invoice"});
        settle();
        // Without a trash registered this opens the confirmation sheet, which is the subject of
        // the picture.
        list()->delete_(nullptr);
        QMessageBox *sheet = list()->removalSheet();
        QVERIFY(sheet);
        // The sheet must be on screen before its size is used and its content grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QImage shot = page->grab().toImage();
        QPainter painter(&shot);
        // The sheet is a window of its own and is missing from the page's picture, so it is
        // painted in: centred across the width, at the top edge.
        painter.drawPixmap((shot.width() - sheet->width()) / 2, 0, sheet->grab());
        painter.end();
        // SCREENSHOT_DIR has to be defined as a string literal, because it is joined with the file
        // name at compile time.
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/task-removal-sheet.png")));
        // Cancelling closes the sheet without removing the tasks.
        click(sheet, QStringLiteral("Cancel"));
    }
};

// The .moc include has to stay below the classes: they use Q_OBJECT inside a source file, so their
// generated code must be compiled together with it.
CW_TEST_MAIN(tst_TaskListActions)
#include "tst_TaskListActions.moc"
