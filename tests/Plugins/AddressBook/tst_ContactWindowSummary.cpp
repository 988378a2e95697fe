/*
 * Checks the summary pane of the contact window: which tasks, attachments and calls it lists for a
 * person, how a section folds, how dates are written, and what opening an entry leads to. Fakes
 * stand in for the sources and the window managers; the controller finds them through
 * ClassRegistry, so a test must register and fill them before it creates its controller. Entries
 * flow from a fake source into section nodes, then into the outline's rows, and an opened entry
 * comes back as a journal line or a recorded URL. init() takes the two optional sources away
 * before each test, so a section for them appears just where the test registers one.
 */
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"
#include "Plugins/AddressBook/Controllers/QABContactSLOutlineViewDelegate.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "RecordingUrlOpener.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {

// Separates the text of an entry from its date inside DESCRIPTION, as in "Task
// 1<!--NB-->2024-03-05". An entry without a date has no marker.
const QString Marker = QStringLiteral("<!--NB-->");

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
    // Hands out the address of a member, so the fake keeps ownership and must outlive whoever
    // holds the pointer.
    QVKCalendarTodoManager *todoManager() override { return &store; }
    QFKNodePtr pluginTaskNode() override { return {}; }
    void restoreFromFile(const QString &) override {}
};

// Answers a query with the whole of `records`, whatever labels or persons are asked for. A test
// using it therefore proves nothing about the controller's filter arguments.
class FakeRecordStore : public QObject, public RecordStore
{
    Q_OBJECT
public:
    QList<QCMKRecordPtr> records;

    QHash<QString, QList<QCMKRecordPtr>> recordsForClassLabelsPersonsUID(const QString &recordClass,
                                                                         const std::optional<QStringList> &,
                                                                         const std::optional<QStringList> &) override
    {
        // The one key is the class that was asked for, so the caller finds the records under its
        // own name for them.
        return {{recordClass, records}};
    }
    QStringList labelsForSource(const QString &) override { return {}; }
    QList<QCKPersonPtr> personsForSourceForLabels(const QString &, const std::optional<QStringList> &) override { return {}; }
    QString nicerLabelForSourceForLabel(const QString &, const QString &) override { return {}; }
    QImage imageForSourceForLabel(const QString &, const QString &) override { return {}; }
    void cleanHtmlCache() override {}
};

// The attachment list of every owner: the files of `files`.
class FakeAttachmentList : public QObject, public AttachmentList
{
    Q_OBJECT
public:
    // Static because the tests register this type and not an object, which leaves them no instance
    // to fill. init() empties it so that one test's files don't reach the next.
    static inline QStringList files;

    void setOwner(const AttachmentOwner &owner) override { m_owner = owner; }
    AttachmentOwner owner() const override { return m_owner; }
    // Copies the shared list, so an instance has no files before load(), and a later change to
    // `files` doesn't reach it until it loads again.
    void load() override { m_files = files; }
    void flush() override { m_files.clear(); }
    void save() override {}
    void addAttachedFile(const QString &) override {}
    void removeAttachedFile(const QString &) override {}
    QStringList attachedFiles() const override { return m_files; }
    bool attachedFileIsURL(const QString &file) const override { return file.contains(QLatin1String("://")); }
    QString displayNameForFile(const QString &file) const override { return QFileInfo(file).fileName(); }
    // A URL counts as present without a look at the disk, so the missing state can arise just for
    // local paths.
    bool fileExists(const QString &file) const override { return attachedFileIsURL(file) || QFileInfo::exists(file); }
    QIcon imageForFile(const QString &) const override { return {}; }
    QAbstractItemModel *outlineModel() override { return nullptr; }

private:
    AttachmentOwner m_owner;
    QStringList m_files;
};

// Notes the summary of a task instead of opening a window, so a test can tell which task was
// opened and how often.
class FakeTaskWindows : public QObject, public TaskWindowManager
{
    Q_OBJECT
public:
    QStringList journal;
    void openInSeparateWindowWithTask(const QVKCalendarTodoPtr &task) override
    {
        journal.append(task->objectForKey(kQVKSummaryProperty).toString());
    }
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
};

// The counterpart for records. Each record of the list adds a line of its own, so opening two at
// once would show as two subjects, in the order given.
class FakeComWindows : public QObject, public ComWindowManager
{
    Q_OBJECT
public:
    QStringList journal;
    void openInSeparateWindow(const QList<QCMKRecordPtr> &records) override
    {
        for (const QCMKRecordPtr &record : records)
            journal.append(record->valueForProperty(kQCMKSubjectProperty).toString());
    }
    void editInSeparateWindow(const QList<QCMKRecordPtr> &) override {}
    void editInSeparateWindowIsEdited(const QCMKRecordPtr &, bool) override {}
    void forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &) override {}
    void reloadRecordLabel(const QCMKRecordPtr &) override {}
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
};

// Builds a call with the three properties these tests rely on. The direction is stored as a qint64
// although it comes in as an int, and the results of the setters are dropped on purpose with the
// void casts.
QCMKRecordPtr call(const QString &subject, const QDateTime &date, int direction)
{
    auto record = std::make_shared<QCMKCall>();
    (void)record->setValueForProperty(subject, kQCMKSubjectProperty);
    (void)record->setValueForProperty(date, kQCMKDateProperty);
    (void)record->setValueForProperty(qint64(direction), kQCMKDirectionProperty);
    return record;
}

} // namespace

// The fakes are members because the registry is given their addresses once, in initTestCase(), and
// the controllers of all later tests reach them there. What a test leaves in them stays until
// init() or the test itself clears it.
class tst_ContactWindowSummary : public QObject
{
    Q_OBJECT

private:
    FakeTaskModel m_tasks;
    FakeRecordStore m_records;
    FakeTaskWindows m_taskWindows;
    FakeComWindows m_comWindows;
    QCKPersonPtr m_person;
    // The folder and the files written into it are removed when the test object is destroyed.
    QTemporaryDir m_folder;

    // Replaces the whole content of the store, so setTasks(0) empties it. The tasks are named
    // "Task 1" up to "Task count" in the order they are added. It needs m_person, which
    // initTestCase() creates before the first call.
    void setTasks(int count, const QDateTime &due = {})
    {
        // The loop walks a list of its own, since removeTodo() changes the store's list meanwhile.
        const QList<QVKCalendarTodoPtr> old = m_tasks.store.todoArray();
        for (const QVKCalendarTodoPtr &task : old)
            m_tasks.store.removeTodo(task);
        for (int i = 0; i < count; ++i) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Task %1").arg(i + 1), kQVKSummaryProperty);
            // Ties the task to the displayed person. The value is a list of ids, even for a single
            // contact.
            task->setObjectForKey(QStringList{m_person->uniqueId()}, kQVKContactIdProperty);
            // The default argument is an invalid date, which leaves the task without a due
            // property rather than with an empty one.
            if (due.isValid())
                task->setObjectForKey(due, kQVKDueProperty);
            m_tasks.store.addTodo(task);
        }
    }

    // The texts of a section's rows as the outline shows them.
    static QStringList rowTexts(QABContactLocalKeyNoteController &controller, const QFKNodePtr &section)
    {
        QAbstractItemModel *model = controller.summaryOutlineView()->model();
        // Qt takes an invalid parent index for the root of the model, so the section has to be in
        // the outline when this is called; otherwise the rows read would not be the section's.
        const QModelIndex parent = controller.summaryDelegate()->indexForItem(section.get());
        QStringList texts;
        for (int row = 0; row < model->rowCount(parent); ++row)
            texts.append(model->index(row, 0, parent).data().toString());
        return texts;
    }

    // Returns the full path, or an empty string when the file can't be opened for writing. All
    // files get the same script text, so notes.txt and run.sh differ just in name and permissions.
    QString writeFile(const QString &name, QFile::Permissions permissions)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\necho hello\n");
        file.close();
        // Set last, once the content is written and the file closed, so the permissions asked for
        // can't get in the way of the writing.
        file.setPermissions(permissions);
        return path;
    }

private slots:
    // Runs once, before the first init(). The person and the three registrations made here serve
    // all tests, while the record and attachment sources are registered by the tests that need
    // them.
    void initTestCase()
    {
        m_person = QCKPerson::create();
        m_person->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
        m_person->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty);
        ClassRegistry::registerObject<FakeTaskModel, TaskModel, QABTaskModelProtocol>(ClassName::QABTaskLocalModel, &m_tasks);
        ClassRegistry::registerObject<FakeTaskWindows, TaskWindowManager>(ClassName::QABTaskWindowController, &m_taskWindows);
        ClassRegistry::registerObject<FakeComWindows, ComWindowManager>(ClassName::QABComCenterWindowController, &m_comWindows);
        // The expected dates, such as 2024-03-05, rest on this format. It stays set for the whole
        // run.
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("%Y-%m-%d"), QStringLiteral("NSDateFormatString"));
    }

    // QtTest calls this before each test function and again for each data row, so every row starts
    // with no tasks, files or records and without the two optional sources.
    void init()
    {
        ClassRegistry::unregisterClass(ClassName::QCMKRecordManager);
        ClassRegistry::unregisterClass(ClassName::QABAttachmentManager);
        FakeAttachmentList::files.clear();
        m_records.records.clear();
        setTasks(0);
    }

    // Destroys what was queued with deleteLater() before the next test begins; a null receiver
    // means the queued deletions of all objects.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Five entries, then the link row when more are left out; the link unfolds and folds again,
    // and a reload folds.
    void folding_data()
    {
        QTest::addColumn<int>("tasks");
        // An empty link means that no link row is expected. Otherwise its number is the tasks
        // beyond five: 6 - 5 gives "1 more...", 12 - 5 gives "7 more...".
        QTest::addColumn<QString>("link");
        QTest::newRow("5") << 5 << QString();
        QTest::newRow("6") << 6 << QStringLiteral("1 more...");
        QTest::newRow("12") << 12 << QStringLiteral("7 more...");
    }

    void folding()
    {
        QFETCH(int, tasks);
        QFETCH(QString, link);
        setTasks(tasks);
        QABContactLocalKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(m_person);
        controller.contactWindow()->show();
        // The clicks below need a window that is laid out and on screen, since they aim at the
        // rectangle of a row.
        QVERIFY(QTest::qWaitForWindowExposed(controller.contactWindow()));
        QTKOutlineView *outline = controller.summaryOutlineView();
        QVERIFY(outline->isVisible());
        QVERIFY(!controller.summaryPlaceholderView()->isVisible());

        QStringList folded;
        // With 12 tasks this expects Task 1 to Task 5, and the link "7 more..." follows as the
        // sixth row.
        for (int i = 1; i <= std::min(tasks, 5); ++i)
            folded.append(QStringLiteral("Task %1").arg(i));
        if (!link.isEmpty())
            folded.append(link);
        QCOMPARE(rowTexts(controller, controller.tasksNode()), folded);
        // Without a link row there is nothing to unfold, so the row with 5 tasks ends here.
        if (link.isEmpty())
            return;

        QStringList all;
        for (int i = 1; i <= tasks; ++i)
            all.append(QStringLiteral("Task %1").arg(i));
        // Unfolded, the link stays as the last row with a new text: 12 tasks make 13 rows.
        all.append(QStringLiteral("Show top 5"));
        // Looks the link row up anew for each click because it moves: with 12 tasks it is row 5
        // while folded and row 12 when unfolded.
        const auto clickLink = [&] {
            QAbstractItemModel *model = outline->model();
            const QModelIndex section = controller.summaryDelegate()->indexForItem(controller.tasksNode().get());
            const QModelIndex linkRow = model->index(model->rowCount(section) - 1, 0, section);
            // visualRect() gives viewport coordinates, so the click has to go to the viewport and
            // not to the outline itself.
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(linkRow).center());
        };
        clickLink();
        QCOMPARE(rowTexts(controller, controller.tasksNode()), all);
        // The link acts like a button: clicking it must not leave it or an entry selected.
        QCOMPARE(outline->selectionModel()->selectedIndexes().size(), 0);
        clickLink();
        QCOMPARE(rowTexts(controller, controller.tasksNode()), folded);

        // By keyboard: Return on the link row unfolds.
        QAbstractItemModel *model = outline->model();
        const QModelIndex section = controller.summaryDelegate()->indexForItem(controller.tasksNode().get());
        // The section is folded again here, so rows 0 to 4 are tasks and row 5 is the link.
        outline->setCurrentIndex(model->index(5, 0, section));
        outline->setFocus();
        QTest::keyClick(outline, Qt::Key_Return);
        QCOMPARE(rowTexts(controller, controller.tasksNode()), all);

        // The section is unfolded at this point, so the comparison below shows that a reload
        // doesn't keep that state.
        controller.reloadSpotLightView();
        QCOMPARE(rowTexts(controller, controller.tasksNode()), folded);
    }

    // WarningDateRef picks the date shown beside a task. setTasks() gives a due date but no start
    // date, so the value 1 must yield the bare summary, without a marker.
    void taskDate_data()
    {
        QTest::addColumn<int>("warningDateRef");
        QTest::addColumn<QString>("text");
        QTest::newRow("due date") << 0 << QStringLiteral("Task 1<!--NB-->2024-03-05");
        QTest::newRow("start date, which it has not") << 1 << QStringLiteral("Task 1");
    }

    void taskDate()
    {
        QFETCH(int, warningDateRef);
        QFETCH(QString, text);
        UserDefaults::standardUserDefaults()->setIntegerForKey(warningDateRef, QStringLiteral("WarningDateRef"));
        // The time of 9:00 must not show up: the expected text ends with the day.
        setTasks(1, QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        QABContactLocalKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(m_person);
        // Reads the node's data rather than the outline's row, so the marker can be compared too
        // and no window has to be shown.
        QCOMPARE(controller.tasksNode()->childAtIndex(0)->nodeData().value(QStringLiteral("DESCRIPTION")).toString(), text);
        // Removed again so that later tests run without this setting.
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("WarningDateRef"));
    }

    void communications_data()
    {
        QTest::addColumn<QString>("timeFormat");
        QTest::addColumn<QString>("time");
        // Both rows describe 14:07:00. The seconds of the user's format are left out, and the
        // 12-hour form also loses its leading zero: "2:07 PM", not "02:07:00 PM".
        QTest::newRow("12 hours") << QStringLiteral("%I:%M:%S %p") << QStringLiteral("2:07 PM");
        QTest::newRow("24 hours") << QStringLiteral("%H:%M:%S") << QStringLiteral("14:07");
    }

    // Last first, the date in the user's formats, the image of the direction.
    void communications()
    {
        QFETCH(QString, timeFormat);
        QFETCH(QString, time);
        UserDefaults::standardUserDefaults()->setObjectForKey(timeFormat, QStringLiteral("NSTimeDateFormatString"));
        ClassRegistry::registerObject<FakeRecordStore, RecordStore>(ClassName::QCMKRecordManager, &m_records);
        // Given with the earlier call first, so the order expected below can't come from merely
        // keeping the source's order.
        m_records.records = {call(QStringLiteral("Early"), QDateTime(QDate(2024, 3, 4), QTime(8, 0)), 0),
                             call(QStringLiteral("Late"), QDateTime(QDate(2024, 3, 5), QTime(14, 7)), 1)};
        QABContactLocalKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(m_person);
        const QFKNodePtr section = controller.communicationsNode();
        // Two calls make three children: the node carries one child beyond its entries, the link,
        // just as openingEntries() finds one at index 4 after four files.
        QCOMPARE(section->numberOfChildren(), 3);
        const QVariantMap late = section->childAtIndex(0)->nodeData();
        // The entry must hold the very record of the source, as shared pointers are compared here
        // and not subjects.
        QCOMPARE(late.value(QStringLiteral("NSObject")).value<QCMKRecordPtr>(), m_records.records[1]);
        const QString description = late.value(QStringLiteral("DESCRIPTION")).toString();
        QCOMPARE(description.count(Marker), 1);
        // Date and time are joined by three spaces. Comparing just the end leaves open what
        // precedes the marker.
        QVERIFY2(description.endsWith(Marker + QStringLiteral("2024-03-05   ") + time), qPrintable(description));
        QCOMPARE(section->childAtIndex(1)->nodeData().value(QStringLiteral("NSObject")).value<QCMKRecordPtr>(),
                 m_records.records[0]);
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("NSTimeDateFormatString"));
    }

    // An absent source leaves its section out; with nothing at all only the placeholder shows.
    void emptySummary()
    {
        // init() has removed the record and attachment sources and emptied the task store, so a
        // registered source without entries is covered here as well as absent ones.
        QABContactLocalKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(m_person);
        // isVisible() is false for any child of a hidden window, so the window must be shown
        // before the two views can be told apart.
        controller.contactWindow()->show();
        QVERIFY(!controller.summaryOutlineView()->isVisible());
        QVERIFY(controller.summaryPlaceholderView()->isVisible());
        QCOMPARE(controller.summaryDelegate()->nodesArray().size(), 0);
    }

    // A missing file is red; double clicks go to the task and record windows and to the desktop,
    // which refuses a runnable file with a message.
    void openingEntries()
    {
        const QString document = writeFile(QStringLiteral("notes.txt"), QFile::ReadOwner | QFile::WriteOwner);
        const QString script = writeFile(QStringLiteral("run.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // This path is deliberately not written, which makes it the missing file.
        const QString missing = m_folder.filePath(QStringLiteral("gone.txt"));
        // The order fixes the row numbers used below: 0 the document, 1 the missing file, 2 the
        // web page, 3 the script.
        FakeAttachmentList::files = {document, missing, QStringLiteral("https://example.org/page"), script};
        ClassRegistry::registerCreatable<FakeAttachmentList, AttachmentList>(ClassName::QABAttachmentManager);
        ClassRegistry::registerObject<FakeRecordStore, RecordStore>(ClassName::QCMKRecordManager, &m_records);
        m_records.records = {call(QStringLiteral("Figures"), QDateTime(QDate(2024, 3, 4), QTime(8, 0)), 1)};
        setTasks(1);
        RecordingUrlOpener opener;
        // init() doesn't clear the journals, so they are emptied here before their exact content
        // is compared.
        m_taskWindows.journal.clear();
        m_comWindows.journal.clear();

        QABContactLocalKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(m_person);
        controller.contactWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.contactWindow()));
        QTKOutlineView *outline = controller.summaryOutlineView();
        // Fixes the order of the sections too: tasks, attachments, then communications.
        QCOMPARE(controller.summaryDelegate()->nodesArray(),
                 QList<QFKNodePtr>({controller.tasksNode(), controller.attachmentsNode(), controller.communicationsNode()}));

        const QModelIndex files = controller.summaryDelegate()->indexForItem(controller.attachmentsNode().get());
        QCOMPARE(files.model()->index(0, 0, files).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        QCOMPARE(files.model()->index(1, 0, files).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

        // A double click on the task row, Return on the record row.
        const QModelIndex tasks = controller.summaryDelegate()->indexForItem(controller.tasksNode().get());
        const QPoint taskRow = outline->visualRect(tasks.model()->index(0, 0, tasks)).center();
        QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, taskRow);
        QCOMPARE(m_taskWindows.journal, QStringList{QStringLiteral("Task 1")});
        const QModelIndex records = controller.summaryDelegate()->indexForItem(controller.communicationsNode().get());
        outline->setCurrentIndex(records.model()->index(0, 0, records));
        outline->setFocus();
        QTest::keyClick(outline, Qt::Key_Return);
        QCOMPARE(m_comWindows.journal, QStringList{QStringLiteral("Figures")});

        // Gives a raw pointer into the section's tree; the tree keeps the node alive, so it must
        // not be kept beyond a reload.
        const auto entry = [&](int row) { return controller.attachmentsNode()->childAtIndex(row).get(); };
        controller.openEntry(entry(0));
        controller.openEntry(entry(1));
        controller.openEntry(entry(2));
        // Three entries were opened but two URLs arrive: the missing file is passed over, and the
        // check below shows that it brings no message either.
        QCOMPARE(opener.opened, QList<QUrl>({QUrl::fromLocalFile(document), QUrl(QStringLiteral("https://example.org/page"))}));
        QVERIFY(!controller.contactWindow()->findChild<QMessageBox *>());
        // The execute permission sets this file apart from the document, whose content is the
        // same. Nothing more is opened, and the message box appears as a child of the contact
        // window.
        controller.openEntry(entry(3));
        QCOMPARE(opener.opened.size(), 2);
        QVERIFY(controller.contactWindow()->findChild<QMessageBox *>());
        // Sections and link rows open nothing.
        controller.openEntry(controller.attachmentsNode().get());
        // Index 4 follows the four files, so it is the link node, which exists though four entries
        // need no folding.
        controller.openEntry(controller.attachmentsNode()->childAtIndex(4).get());
        QCOMPARE(opener.opened.size(), 2);
        // The two are the task and the record opened earlier, one line in each journal.
        QCOMPARE(m_taskWindows.journal.size() + m_comWindows.journal.size(), 2);
    }

    // Saves a picture of the window with all three sections filled. The test fails just when the
    // window isn't exposed or the image can't be saved; the content is not compared.
    void screenshot()
    {
        // contract.pdf is not created, so the picture includes an entry for a missing file.
        FakeAttachmentList::files = {QStringLiteral("https://example.org/offer"), m_folder.filePath(QStringLiteral("contract.pdf"))};
        ClassRegistry::registerCreatable<FakeAttachmentList, AttachmentList>(ClassName::QABAttachmentManager);
        ClassRegistry::registerObject<FakeRecordStore, RecordStore>(ClassName::QCMKRecordManager, &m_records);
        m_records.records = {call(QStringLiteral("Quarterly figures"), QDateTime(QDate(2024, 3, 4), QTime(8, 0)), 1),
                             call(QStringLiteral("Delivery date"), QDateTime(QDate(2024, 3, 6), QTime(16, 30)), 0)};
        // Seven tasks are two more than a folded section shows, which brings the link row into the
        // picture.
        setTasks(7, QDateTime(QDate(2024, 3, 8), QTime(12, 0)));
        QABContactLocalKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(m_person);
        QWidget *window = controller.contactWindow();
        window->resize(760, 560);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        // SCREENSHOT_DIR must be a string literal, since it is joined to the file name at compile
        // time.
        QVERIFY(window->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/contact-window-summary.png")));
    }
};

CW_TEST_MAIN(tst_ContactWindowSummary)
#include "tst_ContactWindowSummary.moc"
