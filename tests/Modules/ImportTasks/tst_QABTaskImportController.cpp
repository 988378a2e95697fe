#include "Modules/ImportContacts/CsvImportPanel.h"
#include "Modules/ImportTasks/ICalCalendarSources.h"
#include "Modules/ImportTasks/ICalCalendarTableModel.h"
#include "Modules/ImportTasks/QABTaskCsvImportController.h"
#include "Modules/ImportTasks/QABTaskImportController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Import.h"
#include "Contracts/Shell.h"
#include "FakeClock.h"
#include "HeldFile.h"
#include "Kits/QuillABPluginBaseKit/QABEncodingOpenPanel.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "LogCapture.h"
#include "Platform/ClassRegistry.h"
#include "Platform/MemoryRelease.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuietTaskList.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKReminderTimer.h"
#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"
#include "QuillVCalKit/Classes/QVKTaskMetadataFiles.h"
#include "TestMain.h"
#include "Widgets/QABMainWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

// The fakes carry no Q_OBJECT: the registry takes QObject's meta-object.

QStringList &journal()
{
    static QStringList calls;
    return calls;
}

class FakeShell : public QObject, public MainWindowController
{
public:
    QABMainWindow window;

    QABMainWindow *mainWindow() const override { return const_cast<QABMainWindow *>(&window); }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

class FakeTaskList : public QuietTaskList
{
public:
    void updateTasks() override { journal().append(QStringLiteral("updateTasks")); }
};

// The book the tasks name, committed before each archive write on the model's writer: held
// until let go, so that the archive write stays under way meanwhile.
class HeldBook : public QObject, public AddressBookCommit
{
public:
    QSemaphore letGo;

    Status commitAddressBook() override
    {
        if (!letGo.tryAcquire(1, WaitCeilingMs))
            return Status::failure(QStringLiteral("the test did not let the book go"));
        return Status::success();
    }
};

// What the progress sheet showed while the loop ran: each status text as it was drawn (once), each
// value of the bar with its maximum, and whether the sheet was on the main window meanwhile.
class ProgressWatch : public QObject
{
public:
    QStringList statuses;
    QList<QPair<int, int>> values;
    bool sheetOnMainWindow = true;
    std::function<void(int)> onValue;

    ProgressWatch(QABTaskImportController *controller, QWidget *window)
        : m_controller(controller)
    {
        controller->panelStatusTextField()->installEventFilter(this);
        connect(controller->panelProgressIndicator(), &QProgressBar::valueChanged, this, [this, window](int value) {
            QProgressBar *bar = m_controller->panelProgressIndicator();
            if (bar->maximum() == 0)
                return; // busy
            values.append({value, bar->maximum()});
            QDialog *panel = m_controller->panelImporting();
            sheetOnMainWindow = sheetOnMainWindow && panel->isVisible() &&
                                panel->windowModality() == Qt::WindowModal && panel->parentWidget() == window;
            if (onValue)
                onValue(value);
        });
    }
    ~ProgressWatch() override { m_controller->panelStatusTextField()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QString text = static_cast<QLabel *>(watched)->text();
        if (event->type() == QEvent::Paint && (statuses.isEmpty() || statuses.last() != text))
            statuses.append(text);
        return false;
    }

private:
    QABTaskImportController *m_controller;
};

namespace {

const QByteArray ThreeTodos = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Three//EN\r\n"
                              "BEGIN:VTODO\r\nUID:file-uid-1\r\nSUMMARY:Write report\r\nDUE:20260320T090000Z\r\n"
                              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Report\r\n"
                              "TRIGGER;VALUE=DATE-TIME:20260310T080000Z\r\nEND:VALARM\r\n"
                              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Report again\r\n"
                              "TRIGGER;VALUE=DATE-TIME:20260315T080000Z\r\nEND:VALARM\r\n"
                              "END:VTODO\r\n"
                              "BEGIN:VTODO\r\nUID:file-uid-2\r\nSUMMARY:Call Ann\r\nEND:VTODO\r\n"
                              "BEGIN:VTODO\r\nUID:file-uid-3\r\nSUMMARY:Paid bills\r\nSTATUS:COMPLETED\r\n"
                              "COMPLETED:20260220T090000Z\r\nDUE:20260325T090000Z\r\n"
                              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Bills\r\n"
                              "TRIGGER;VALUE=DATE-TIME:20260324T080000Z\r\nEND:VALARM\r\n"
                              "END:VTODO\r\nEND:VCALENDAR\r\n";

QByteArray oneTodo(const QByteArray &summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//One//EN\r\nBEGIN:VTODO\r\nSUMMARY:" + summary +
           "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// A calendar of `count` tasks, "Task 0" and on.
QByteArray manyTodos(int count)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Many//EN\r\n";
    for (int i = 0; i < count; ++i)
        text += "BEGIN:VTODO\r\nSUMMARY:Task " + QByteArray::number(i) + "\r\nEND:VTODO\r\n";
    return text + "END:VCALENDAR\r\n";
}

QString writeFile(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = QDir::home().filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QString uidOf(const QVKCalendarTodoPtr &todo)
{
    return todo->objectForKey(kQVKUIDProperty).toString();
}

QString summaryOf(const QVKCalendarTodoPtr &todo)
{
    return todo->objectForKey(kQVKSummaryProperty).toString();
}

QList<QVKCalendarTodoPtr> archived()
{
    QABTaskLocalModel::sharedInstance()->waitForSaves();
    const Expected<QVKCalendarTodoManager::Ptr> archive =
        QVKCalendarTodoManager::initWithArchiveFile(Paths::dataFile("CardwellTodo.data"));
    return archive.ok() ? archive.value()->todoArray() : QList<QVKCalendarTodoPtr>();
}

// A calendar of the iCal folder layout: the entry and its Info.plist, and its tasks file when
// `tasks` is not empty.
void addCalendar(const QString &entry, const QVariant &info, const QByteArray &tasks = {})
{
    const QString folder = ICalCalendarSources::sourcesFolder() + u'/' + entry;
    QVERIFY(QDir().mkpath(folder));
    if (info.isValid())
        QVERIFY(PropertyList::writeFile(folder + QStringLiteral("/Info.plist"), info).ok());
    if (!tasks.isEmpty()) {
        const QString key = info.toMap().value(QStringLiteral("Key")).toString();
        const QString path = ICalCalendarSources::calendarFilePath(key);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tasks);
    }
}

// Entries of the sources folder: the entry's name and its Info.plist (none when invalid).
using CalendarEntries = QList<QPair<QString, QVariant>>;

QVariantMap calendarInfo(const QString &key, const QString &title)
{
    return {{QStringLiteral("Key"), key}, {QStringLiteral("Title"), title}};
}

} // namespace

class tst_QABTaskImportController : public QObject
{
    Q_OBJECT

    FakeShell shell;
    FakeTaskList list;
    QABTaskLocalModel *model = QABTaskLocalModel::sharedInstance();
    QABTaskImportController *controller = nullptr;

    static void saveScreenshot(QWidget *view, const QString &name)
    {
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
    }

    QList<QVKCalendarTodoPtr> stored() const { return model->todoManager()->todoArray(); }

    void clickTick(int row)
    {
        QTKTableView *table = controller->iCalCalendarTableView();
        const QRect cell = table->visualRect(table->model()->index(row, ICalCalendarTableModel::ImageColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

private slots:
    void initTestCase()
    {
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &shell);
        ClassRegistry::registerObject<FakeTaskList, TaskListController>(ClassName::QABTaskLocalController, &list);
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        shell.window.resize(900, 600);
        shell.window.show();
        controller = QABTaskImportController::sharedInstance();
        QCOMPARE(ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController), controller);
    }

    void init()
    {
        journal().clear();
        model->waitForSaves(); // nothing of the case before lands in this one
        QFile::remove(Paths::dataFile("CardwellTodo.data"));
        QVERIFY(model->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data"))); // missing: empty
        QDir(ICalCalendarSources::sourcesFolder()).removeRecursively();
    }

    void cleanup()
    {
        if (QMessageBox *alert = controller->unreadableFilesAlert())
            alert->done(0);
        controller->cancelImportDialogActivated();
        controller->cancelICalImportActivated();
        if (controller->calendarFilePanel())
            controller->calendarFilePanel()->reject();
        if (controller->openPanel())
            controller->openPanel()->reject();
        QABTaskCsvImportController::sharedInstance()->cancelCsvImportPanelActivated();
        QCoreApplication::processEvents();
    }

    // The choice sheet on the main window, row 0 at each opening; each row leads to its panel.
    void choiceSheet()
    {
        controller->import(nullptr);
        QDialog *sheet = controller->dialogPanel();
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->parentWidget(), &shell.window);
        QCOMPARE(controller->choiceMatrix()->checkedId(), int(QABTaskImportController::CalendarFiles));
        saveScreenshot(sheet, QStringLiteral("task-import-choice-sheet"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        QVERIFY(!controller->calendarFilePanel() && !controller->openPanel() &&
                !controller->importICalPanel()->isVisible());

        // Return takes row 0: the calendar file panel, several files of two types, in the
        // calendars folder; the home folder while there is none.
        QDir(Paths::calendarsFolder()).removeRecursively();
        controller->import(nullptr);
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(controller->calendarFilePanel());
        QCOMPARE(controller->calendarFilePanel()->directory().absolutePath(), QDir::homePath());
        controller->calendarFilePanel()->reject();
        QTRY_VERIFY(!controller->calendarFilePanel()); // let go once the panel's end has returned
        QVERIFY(QDir().mkpath(Paths::calendarsFolder()));
        controller->choiceMatrix()->button(QABTaskImportController::TextFile)->setChecked(true);
        controller->import(nullptr);
        QCOMPARE(controller->choiceMatrix()->checkedId(), int(QABTaskImportController::CalendarFiles));
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!sheet->isVisible());
        QFileDialog *files = controller->calendarFilePanel();
        QVERIFY(files && files->isVisible());
        QCOMPARE(files->windowModality(), Qt::WindowModal);
        QCOMPARE(files->fileMode(), QFileDialog::ExistingFiles);
        QVERIFY(files->nameFilters().join(u' ').contains(QLatin1String("(*.vcs *.ics)")));
        QCOMPARE(files->directory().absolutePath(), Paths::calendarsFolder());
        files->reject();
        QTRY_VERIFY(!controller->calendarFilePanel());

        controller->import(nullptr);
        controller->choiceMatrix()->button(QABTaskImportController::ICalCalendars)->setChecked(true);
        controller->validImportDialogActivated();
        QVERIFY(!sheet->isVisible());
        QVERIFY(controller->importICalPanel()->isVisible());
        controller->cancelICalImportActivated();

        controller->import(nullptr);
        controller->choiceMatrix()->button(QABTaskImportController::TextFile)->setChecked(true);
        controller->validImportDialogActivated();
        QVERIFY(controller->openPanel() && controller->openPanel()->isVisible());
        QVERIFY(stored().isEmpty());
    }

    // Tab-separated text: the encoding and the file reach the task mapping sheet, the file
    // 0.2 s after the panel is gone; Cancel hands nothing over.
    void textFileGoesToTheMappingSheet()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()));
        QABTaskCsvImportController *text = QABTaskCsvImportController::sharedInstance();
        const QString path = writeFile(QStringLiteral("tasks.tsv"), "Write report\t1\nCall Ann\t2\n");
        QVERIFY(!path.isEmpty());
        text->setEncoding(TextEncoding::UTF8);

        controller->importCsvActivated(nullptr);
        QABEncodingOpenPanel *open = controller->openPanel();
        QVERIFY(open && open->encodingPopUp());
        QCOMPARE(open->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(open->directory().absolutePath(), QDir::homePath());
        open->reject();
        QTRY_VERIFY(!controller->openPanel());
        clock.advance(QABTaskImportController::PanelDelayMsecs);
        QCoreApplication::processEvents();
        QVERIFY(!text->csvImportPanel()->isVisible());

        controller->importCsvActivated(nullptr);
        open = controller->openPanel();
        open->encodingPopUp()->setCurrentIndex(open->encodingPopUp()->findData(int(TextEncoding::MacOSRoman)));
        open->selectFile(path);
        QMetaObject::invokeMethod(open, "accept");
        QTRY_VERIFY(!controller->openPanel());
        QCOMPARE(text->encoding(), TextEncoding::MacOSRoman);
        QCoreApplication::processEvents();
        QVERIFY(!text->csvImportPanel()->isVisible());
        clock.advance(QABTaskImportController::PanelDelayMsecs);
        QTRY_VERIFY(text->csvImportPanel()->isVisible());
        QCOMPARE(text->csvImportPanel()->csvTableView()->model()->index(0, 0).data().toString(), QStringLiteral("Write report"));

        // The mapping sheet's "Choose Another..." after a file it cannot read opens the panel again.
        text->cancelCsvImportPanelActivated();
        text->displayPanelWithFilenames({QDir::home().filePath(QStringLiteral("missing.tsv"))});
        QMessageBox *alert = text->errorAlert();
        QVERIFY(alert);
        QAbstractButton *another = nullptr;
        for (QAbstractButton *button : alert->buttons()) {
            if (button->text().startsWith(QLatin1String("Choose Another")))
                another = button;
        }
        QVERIFY(another);
        another->click();
        QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
        QVERIFY(controller->openPanel() && controller->openPanel()->isVisible());
    }

    // Three to-dos, one with two alarms to come: through the file panel, the progress sheet on
    // the main window runs 0 to 3, each task gets its own id and its reminders are armed; the
    // store is saved and the list refreshed once.
    void threeTodosWithReminders()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()));
        const QString path = writeFile(QDir::home().relativeFilePath(Paths::calendarsFolder() + QStringLiteral("/three.ics")), ThreeTodos);
        QVERIFY(!path.isEmpty());
        ProgressWatch watch(controller, &shell.window);
        watch.onValue = [this](int value) {
            if (value == 2)
                saveScreenshot(controller->panelImporting(), QStringLiteral("task-import-progress"));
        };
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);

        controller->importVCalActivated();
        QFileDialog *files = controller->calendarFilePanel();
        QVERIFY(files);
        files->selectFile(path);
        QMetaObject::invokeMethod(files, "accept");
        QTRY_VERIFY(!controller->calendarFilePanel());
        QCOMPARE(controller->panelTitle()->text(), QStringLiteral("Import vCal/iCal files"));
        QCoreApplication::processEvents();
        QVERIFY(stored().isEmpty()); // not before 0.2 s
        clock.advance(QABTaskImportController::PanelDelayMsecs);
        QVERIFY(ended.wait(WaitCeilingMs));

        QCOMPARE(watch.values, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
        QVERIFY(watch.sheetOnMainWindow);
        QCOMPARE(watch.statuses, (QStringList{"Preparing importation...", "Importing... three.ics", "Save database..."}));
        QVERIFY(!controller->panelImporting()->isVisible());
        QVERIFY(!controller->unreadableFilesAlert());
        QCOMPARE(journal(), QStringList{"updateTasks"});

        const QList<QVKCalendarTodoPtr> tasks = stored();
        QCOMPARE(tasks.size(), 3);
        QCOMPARE(summaryOf(tasks.at(0)), QStringLiteral("Write report"));
        for (const QVKCalendarTodoPtr &task : tasks)
            QVERIFY(!uidOf(task).startsWith(QLatin1String("file-uid")));
        QCOMPARE(archived().size(), 3);

        QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
        const QList<QVKCalendarReminderPtr> reminders = tasks.at(0)->reminders();
        QCOMPARE(reminders.size(), 2);
        for (const QVKCalendarReminderPtr &reminder : reminders) {
            QCOMPARE(reminder->referenceUID(), uidOf(tasks.at(0)));
            QVKReminderTimer *timer = scheduler->timerForReminderUID(reminder->reminderUID());
            QVERIFY(timer && timer->isValid());
            QCOMPARE(timer->fireDate(), reminder->runTimeCalendarDate());
        }
        // A task done never alerts.
        QCOMPARE(tasks.at(2)->reminders().size(), 1);
        QVERIFY(!scheduler->timerForReminderUID(tasks.at(2)->reminders().at(0)->reminderUID()));
        for (const QVKCalendarTodoPtr &task : tasks) {
            for (const QVKCalendarReminderPtr &reminder : task->reminders())
                scheduler->removeReminder(reminder);
        }
    }

    // Calendar files as they come: the same file twice doubles its tasks; a vCalendar file; a
    // file that cannot be read among others is named in one alert at the end, and the loop goes
    // on; a file without to-dos is no error.
    void calendarFiles_data()
    {
        QTest::addColumn<QList<QByteArray>>("files"); // "missing" for none
        QTest::addColumn<QStringList>("summaries");
        QTest::addColumn<QList<int>>("unreadable"); // indexes of the files the alert names

        const QByteArray vcs = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VTODO\r\nSUMMARY:Phone task\r\n"
                               "DUE:20260320T090000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
        QTest::newRow("twice the same") << QList<QByteArray>{oneTodo("Once"), "same"} << QStringList{"Once", "Once"}
                                        << QList<int>{};
        QTest::newRow("vCalendar") << QList<QByteArray>{vcs} << QStringList{"Phone task"} << QList<int>{};
        QTest::newRow("one missing among two")
            << QList<QByteArray>{oneTodo("First"), "missing", oneTodo("Third")} << QStringList{"First", "Third"}
            << QList<int>{1};
        QTest::newRow("garbage and an empty calendar")
            << QList<QByteArray>{"not a calendar at all", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n",
                                 oneTodo("Kept")}
            << QStringList{"Kept"} << QList<int>{0};
    }

    void calendarFiles()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QStringList, summaries);
        QFETCH(QList<int>, unreadable);
        QStringList paths;
        for (int i = 0; i < files.size(); ++i) {
            const QString extension = files.at(i).contains("VERSION:1.0") ? QStringLiteral("vcs") : QStringLiteral("ics");
            // Markup in a name stays text in the alert.
            const QString name = QStringLiteral("<b>file %1</b>.%2").arg(i).arg(extension);
            if (files.at(i) == "same")
                paths.append(paths.last());
            else if (files.at(i) == "missing")
                paths.append(QDir::home().filePath(name));
            else
                paths.append(writeFile(name, files.at(i)));
        }
        LogCapture log;
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames(paths);
        QTRY_COMPARE(ended.size(), 1);

        QStringList imported;
        QSet<QString> uids;
        for (const QVKCalendarTodoPtr &task : stored()) {
            imported.append(summaryOf(task));
            uids.insert(uidOf(task));
        }
        QCOMPARE(imported, summaries);
        QCOMPARE(uids.size(), summaries.size());
        QCOMPARE(archived().size(), summaries.size());
        QCOMPARE(journal(), QStringList{"updateTasks"});

        QMessageBox *alert = controller->unreadableFilesAlert();
        QCOMPARE(bool(alert), !unreadable.isEmpty());
        if (!alert)
            return;
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->parentWidget(), &shell.window);
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        QCOMPARE(alert->text(), unreadable.size() == 1 ? QStringLiteral("The file could not be read")
                                                       : QStringLiteral("Some files could not be read"));
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(alert->informativeText().contains(paths.at(i)), unreadable.contains(i));
        QVERIFY(log.contains(QStringLiteral("QVKCalendarTodoManager: tasks cannot be read: ")));
        if (QTest::currentDataTag() == QLatin1String("one missing among two"))
            saveScreenshot(alert, QStringLiteral("task-import-unreadable-files"));
    }

    // A calendar whose structure is damaged (a stray BEGIN:VTODO or END:VTODO every 41 lines) is
    // imported in part: the user is told how many of its tasks could not be read, by an alert at
    // the end of the import, in the log when a quit carries the import to its end.
    void partlyDamagedCalendarTellsItsCount_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("import") << false;
        QTest::newRow("quit during the import") << true;
    }
    void partlyDamagedCalendarTellsItsCount()
    {
        QFETCH(bool, quit);
        const QList<QByteArray> lines = manyTodos(400).split('\n');
        QByteArray damaged;
        int begun = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0 && i % 41 == 0)
                damaged += (i / 41) % 2 ? "END:VTODO\r\n" : "BEGIN:VTODO\r\n";
            damaged += lines.at(i) + (i + 1 < lines.size() ? "\n" : "");
        }
        begun = int(damaged.count("BEGIN:VTODO"));
        const QString path = writeFile(QStringLiteral("damaged.ics"), damaged);
        const QString good = writeFile(QStringLiteral("good.ics"), oneTodo("Whole"));
        LogCapture log;
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames({path, good});
        if (quit)
            controller->finishForQuit();
        else
            QVERIFY(ended.wait(WaitCeilingMs));
        const int read = int(stored().size()) - 1;
        QVERIFY2(read > 0 && read < 400, qPrintable(QString::number(read)));
        const int unread = begun - read;
        QMessageBox *alert = controller->unreadableFilesAlert();
        if (quit) {
            QVERIFY(!alert);
            QVERIFY2(log.contains(QStringLiteral("QABTaskImportController: the quit imported %1 without %2 of its tasks")
                                      .arg(path).arg(unread)),
                     qPrintable(log.lines().join(u'\n')));
            return;
        }
        QVERIFY(alert && alert->isVisible());
        QCOMPARE(alert->text(), QStringLiteral("Some tasks could not be read"));
        QVERIFY2(alert->informativeText().contains(QStringLiteral("%1 tasks of %2 could not be read").arg(unread).arg(path)),
                 qPrintable(alert->informativeText()));
        QVERIFY(!alert->informativeText().contains(good));
        saveScreenshot(alert, QStringLiteral("task-import-partly-read"));
    }

    // A calendar of 200 tasks with one kind of damage: every complete task is imported, and the
    // user is told how many could not be read. A stretch of junk is one unreadable task, as
    // nothing in it tells how many it covers.
    void damagedCalendars_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("told");
        const QByteArray whole = manyTodos(200);
        const QList<QByteArray> lines = whole.split('\n'); // 3 header lines, then 3 a task
        const auto taskLine = [](int task, int line) { return 3 + 3 * task + line; };
        const auto joined = [](const QList<QByteArray> &kept) { return kept.join('\n'); };

        QTest::newRow("whole") << whole << 200 << 0;
        QTest::newRow("cut short inside task 121")
            << whole.left(whole.indexOf("SUMMARY:Task 120\r\n") + 11) << 120 << 1;
        QList<QByteArray> damaged = lines;
        for (int task : {90, 50, 10})
            damaged.removeAt(taskLine(task, 2));
        QTest::newRow("three END:VTODO lines lost") << joined(damaged) << 197 << 3;
        damaged = lines;
        for (int line = taskLine(29, 1); line <= taskLine(31, 1); ++line)
            damaged[line] = "\x01\x7f#@! junk \xff\r";
        QTest::newRow("junk over tasks 30 to 32") << joined(damaged) << 197 << 1;
        damaged = lines;
        for (int line = taskLine(29, 0); line <= taskLine(31, 2); ++line)
            damaged[line] = "~~~~~~~~\r";
        QTest::newRow("junk in place of tasks 30 to 32") << joined(damaged) << 197 << 1;
        damaged = lines;
        damaged[taskLine(150, 0)] = "BEGXN:VTODO\r";
        QTest::newRow("a garbled BEGIN keyword") << joined(damaged) << 199 << 1;
        damaged[taskLine(150, 0)] = "BEGIN:VT0DO\r";
        QTest::newRow("a garbled BEGIN name") << joined(damaged) << 199 << 1;
    }
    void damagedCalendars()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, imported);
        QFETCH(int, told);
        const QString path = writeFile(QStringLiteral("damaged.ics"), text);
        LogCapture log;
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames({path});
        QVERIFY(ended.wait(WaitCeilingMs));
        QCOMPARE(int(stored().size()), imported);
        QMessageBox *alert = controller->unreadableFilesAlert();
        QCOMPARE(bool(alert), told > 0);
        if (told == 0)
            return;
        QCOMPARE(alert->text(), QStringLiteral("Some tasks could not be read"));
        const QString count = told == 1 ? QStringLiteral("One task of %1 could not be read").arg(path)
                                        : QStringLiteral("%1 tasks of %2 could not be read").arg(told).arg(path);
        QVERIFY2(alert->informativeText().contains(count), qPrintable(alert->informativeText()));
        QCOMPARE(log.contains(QStringLiteral("ends inside a task")), QTest::currentDataTag() == QByteArray("cut short inside task 121"));
    }

    // A large file is read away from the window and its tasks added in one step: the event loop
    // turns meanwhile (the window answers and the sheet moves), and the store ends as one import
    // at once would leave it: the tasks it held, then the file's in order, saved once.
    void aLargeFileLeavesTheWindowAnswering()
    {
        const QVKCalendarTodoPtr held = std::make_shared<QVKCalendarTodo>();
        held->setObjectForKey(QStringLiteral("Held before"), kQVKSummaryProperty);
        model->todoManager()->addTodo(held);
        constexpr int Count = 1200;
        const QString path = writeFile(QStringLiteral("many.ics"), manyTodos(Count));
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        int turnsWhileImporting = 0;
        QTimer turns;
        connect(&turns, &QTimer::timeout, this, [&] { turnsWhileImporting += ended.isEmpty() ? 1 : 0; });
        turns.start(0);
        controller->importTasksWithFilenames({path});
        QTRY_COMPARE(ended.size(), 1);
        turns.stop();
        QVERIFY2(turnsWhileImporting >= 3, qPrintable(QString::number(turnsWhileImporting))); // while it reads
        QStringList expected{QStringLiteral("Held before")};
        for (int i = 0; i < Count; ++i)
            expected << QStringLiteral("Task %1").arg(i);
        QStringList imported;
        for (const QVKCalendarTodoPtr &task : stored())
            imported.append(summaryOf(task));
        QCOMPARE(imported, expected);
        QStringList archivedSummaries;
        for (const QVKCalendarTodoPtr &task : archived())
            archivedSummaries.append(summaryOf(task));
        QCOMPARE(archivedSummaries, expected);
        QCOMPARE(journal(), QStringList{"updateTasks"});
    }

    // The file is read on a pool of the program's own, never on Qt's global one, whose threads
    // the raster painter waits for (a single one on one core): held while the read waits.
    void theReadLeavesThePaintersPoolFree()
    {
        HeldFile held(QDir::home().filePath(QStringLiteral("held.ics")));
        QVERIFY(held.made());
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames({QDir::home().filePath(QStringLiteral("held.ics"))});
        QTRY_VERIFY(held.readerWaiting());
        // The painter may borrow the pool for a moment; a read held there would keep it busy.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(WaitCeilingMs / 6));
        QVERIFY(held.release(ThreeTodos));
        QVERIFY(ended.wait(WaitCeilingMs));
        QCOMPARE(stored().size(), 3);
    }

    // An import cannot be cancelled: Escape and the window's close leave its sheet up, and the
    // user's commands wait under it, until its tasks are all in and saved.
    void theSheetStaysUpUntilTheEnd()
    {
        const QString path = writeFile(QStringLiteral("keys.ics"), ThreeTodos);
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames({path});
        QDialog *sheet = controller->panelImporting();
        QVERIFY(sheet->isVisible());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->close());
        QVERIFY(sheet->isVisible());
        QVERIFY(controller->isImporting());
        QVERIFY(ended.wait(WaitCeilingMs));
        QVERIFY(!sheet->isVisible());
        QCOMPARE(stored().size(), 3);
    }

    // A quit during an import carries it to its end: the file being read and those after it are
    // taken in, all the tasks at once, and saved with the calendar file; nothing comes in twice
    // afterwards.
    void aQuitCarriesTheImportToItsEnd()
    {
        const QString many = writeFile(QStringLiteral("quitting-many.ics"), manyTodos(1200));
        const QString one = writeFile(QStringLiteral("quitting-one.ics"), oneTodo("After"));
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames({many, one});
        QVERIFY(controller->isImporting());
        QVERIFY(stored().isEmpty()); // the first file is still being read
        controller->finishForQuit();
        QVERIFY(!controller->isImporting());
        QVERIFY(!controller->panelImporting()->isVisible());
        QCOMPARE(stored().size(), 1201);
        QCOMPARE(archived().size(), 1201);
        // Its calendar file too, written after the archive on the writer: the quit's own writes
        // that follow find it done.
        const Expected<QVKCalendarTodoManager::Ptr> calendar =
            QVKCalendarTodoManager::initWithContentsOfFile(Paths::dataFile("CardwellTodo.ics"));
        QVERIFY(calendar.ok());
        QCOMPARE(calendar.value()->todoArray().size(), 1201);
        QCoreApplication::processEvents(); // the reading's own end, come late
        QCOMPARE(stored().size(), 1201);
        QVERIFY(ended.isEmpty());
    }

    // The tasks go into the store a piece at a time over several turns (here the store's first
    // piece takes a turn's whole budget), the store's saves held meanwhile: a save another
    // command asks for in the middle writes none of the import (a stop there keeps none of it),
    // and a quit in the middle takes the rest in and saves all of it.
    void aQuitInTheMiddleOfTheAddKeepsAll()
    {
        constexpr int Count = 1000;
        const QString path = writeFile(QStringLiteral("middle.ics"), manyTodos(Count));
        struct SlowFirstPiece : QVKCalendarTodoManagerObserver
        {
            std::function<void()> atFirst;
            void todosAdded(const QVKCalendarTodoManager &, const QList<QVKCalendarTodoPtr> &) override
            {
                if (!atFirst)
                    return;
                QElapsedTimer slow;
                slow.start();
                while (slow.elapsed() <= 50) {
                }
                QTimer::singleShot(0, std::exchange(atFirst, {})); // before the import's next turn
            }
        } observer;
        bool checked = false;
        qsizetype inTheMiddle = 0;
        observer.atFirst = [&] {
            inTheMiddle = stored().size();
            model->saveDataSource();
            QVERIFY(archived().isEmpty());
            controller->finishForQuit();
            checked = true;
        };
        model->todoManager()->addObserver(&observer);
        const auto remove = qScopeGuard([&] { model->todoManager()->removeObserver(&observer); });
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames({path});
        QTRY_VERIFY(checked);
        QVERIFY2(inTheMiddle > 0 && inTheMiddle < Count, qPrintable(QString::number(inTheMiddle)));
        QVERIFY(!controller->isImporting());
        QCOMPARE(stored().size(), Count);
        QCOMPARE(archived().size(), Count);
        QCoreApplication::processEvents(); // the import's next turn, come late
        QCOMPARE(stored().size(), Count);
        QVERIFY(ended.isEmpty());
    }

    // The memory an import took (the calendar's parse, the copy its archive is encoded from, the
    // metadata files of its tasks) is handed back to the system once, when all of it is written:
    // the archive (after the book it names), then the metadata files. A later save owes nothing.
    void anImportHandsItsMemoryBackOnceWritten()
    {
        HeldBook book;
        ClassRegistry::registerObject<HeldBook, AddressBookCommit>(ClassName::QABAddressBookController, &book);
        const auto unregister = qScopeGuard([&] {
            book.letGo.release(100);
            model->waitForSaves();
            ClassRegistry::unregisterClass(ClassName::QABAddressBookController);
        });
        constexpr int Count = 300;
        const QString path = writeFile(QStringLiteral("handed-back.ics"), manyTodos(Count));
        // What an earlier case owed is handed back now, not counted in this one.
        QVKTaskFileBatch::sharedInstance()->finishAll();
        model->releaseMemoryOnceWritten();
        const int before = MemoryRelease::handedBackCount();
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames({path});
        QVERIFY(ended.wait(WaitCeilingMs));
        QVERIFY(model->isSaving()); // the archive waits for the book
        QVKTaskFileBatch::sharedInstance()->finishAll(); // those told of its end told
        QCOMPARE(MemoryRelease::handedBackCount(), before);

        book.letGo.release(2); // this save's and the next one's
        QTRY_COMPARE(MemoryRelease::handedBackCount(), before + 1);
        QVERIFY(!model->isSaving());
        QCOMPARE(QVKTaskFileBatch::sharedInstance()->pendingCount(), 0);
        QCOMPARE(archived().size(), Count);
        for (const QVKCalendarTodoPtr &task : stored())
            QVERIFY(QFileInfo::exists(QVKTaskMetadataFiles::metadataPath(*task, Paths::taskMetadataFolder())));

        const QVKCalendarTodoPtr changed = stored().first();
        changed->setObjectForKey(QStringLiteral("Changed"), kQVKSummaryProperty);
        model->todoManager()->reloadTodo(changed);
        model->saveDataSource();
        model->waitForSaves();
        QVKTaskFileBatch::sharedInstance()->finishAll();
        QCOMPARE(MemoryRelease::handedBackCount(), before + 1);
    }

    // While a backup is restored, calendar files are not imported (the restore replaces the
    // store they would go into): the user is told, nothing is read.
    void noImportDuringARestore()
    {
        struct Restoring : QObject, BackupService
        {
            void restoreDBFromFile(const QString &) override {}
            void backupDB() override {}
            void restoreDB() override {}
            void stopForQuit() override {}
            bool isRestoring() const override { return true; }
            void undoInterruptedRestore() override {}
        } restoring;
        ClassRegistry::registerObject<Restoring, BackupService>(ClassName::QABDBBackupController, &restoring);
        const auto unregister = qScopeGuard([] { ClassRegistry::unregisterClass(QString::fromLatin1(ClassName::QABDBBackupController)); });
        const QString path = writeFile(QStringLiteral("restoring.ics"), ThreeTodos);
        controller->importTasksWithFilenames({path});
        QVERIFY(!controller->isImporting());
        QVERIFY(!controller->panelImporting()->isVisible());
        QVERIFY(stored().isEmpty());
        QMessageBox *told = nullptr;
        for (QMessageBox *box : shell.window.findChildren<QMessageBox *>()) {
            if (box->isVisible() && box->text() == QStringLiteral("The tasks cannot be imported now"))
                told = box;
        }
        QVERIFY(told);
        told->done(0);
    }

    // Files handed over while an import runs join it: while its progress sheet comes up, or once
    // it saves, before the list is refreshed.
    void filesHandedOverMeanwhile_data()
    {
        QTest::addColumn<bool>("whileSaving");
        QTest::newRow("while starting") << false;
        QTest::newRow("while saving") << true;
    }

    void filesHandedOverMeanwhile()
    {
        QFETCH(bool, whileSaving);
        const QString first = writeFile(QStringLiteral("first.ics"), oneTodo("First"));
        const QString second = writeFile(QStringLiteral("second.ics"), oneTodo("Second"));
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        const auto handOver = [this, second] { controller->importTasksWithFilenames({second}); };
        QMetaObject::Connection lastTask;
        if (whileSaving) {
            // Queued once the first file's task is added: the import saves, then its turn comes.
            lastTask = connect(controller->panelProgressIndicator(), &QProgressBar::valueChanged, controller, [&](int value) {
                if (value == 1) {
                    disconnect(lastTask);
                    QTimer::singleShot(0, controller, handOver);
                }
            });
        } else {
            QTimer::singleShot(0, controller, handOver);
        }
        controller->importTasksWithFilenames({first});
        QTRY_COMPARE(ended.size(), 1);
        QStringList imported;
        for (const QVKCalendarTodoPtr &task : stored())
            imported.append(summaryOf(task));
        QCOMPARE(imported, (QStringList{"First", "Second"}));
        QStringList archivedSummaries;
        for (const QVKCalendarTodoPtr &task : archived())
            archivedSummaries.append(summaryOf(task));
        QCOMPARE(archivedSummaries, (QStringList{"First", "Second"}));
        QCOMPARE(journal(), QStringList{"updateTasks"});
    }

    // The calendars of the iCal folder layout, listed from the last entry of the folder to the
    // first; an entry that does not name itself soundly is left out with a log line.
    void calendarDiscovery_data()
    {
        QTest::addColumn<CalendarEntries>("entries");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("logLines");

        using Entries = CalendarEntries;
        QTest::newRow("no folder") << Entries{} << QStringList{} << QStringList{} << 0;
        QTest::newRow("last entry first")
            << Entries{{"A.calendar", calendarInfo("ka", "Home")},
                       {"C.calendar", calendarInfo("kc", "Work")},
                       {"B.calendar", calendarInfo("kb", "Chores")}}
            << QStringList{"kc", "kb", "ka"} << QStringList{"Work", "Chores", "Home"} << 0;
        QTest::newRow("entries that are no calendars")
            << Entries{{"A.calendar", calendarInfo("ka", "Home")},
                       {"B.calendar", QVariant()},
                       {"C.calendar", QVariantList{"Key", "kc"}},
                       {"D.calendar", QVariantMap{{"Key", "kd"}}},
                       {"E.calendar", QVariantMap{{"Title", "No key"}}},
                       {"F.calendar", QVariantMap{{"Key", 7}, {"Title", "Number key"}}}}
            << QStringList{"ka"} << QStringList{"Home"} << 4;
        QTest::newRow("keys that are not one file name")
            << Entries{{"A.calendar", calendarInfo("../../escape", "Up")},
                       {"B.calendar", calendarInfo("..", "Parent")},
                       {"C.calendar", calendarInfo(".", "Same")},
                       {"D.calendar", calendarInfo("", "Empty")},
                       {"E.calendar", calendarInfo("plain key", "Plain")}}
            << QStringList{"plain key"} << QStringList{"Plain"} << 4;
    }

    void calendarDiscovery()
    {
        QFETCH(CalendarEntries, entries);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, titles);
        QFETCH(int, logLines);
        for (const auto &[entry, info] : entries)
            addCalendar(entry, info);
        LogCapture log;
        const ICalCalendarSources::Calendars calendars =
            ICalCalendarSources::discover(ICalCalendarSources::sourcesFolder());
        QCOMPARE(calendars.viewsOrder, keys);
        QStringList shown;
        for (const QString &key : calendars.viewsOrder)
            shown.append(calendars.descriptions.value(key));
        QCOMPARE(shown, titles);
        QCOMPARE(int(log.lines().size()), logLines);
        for (const QString &line : log.lines())
            QVERIFY2(line.startsWith(QLatin1String("ICalCalendarSources: ")) && line.contains(QLatin1String("is skipped")),
                     qPrintable(line));
        // A property list cannot carry a NUL into a key; a key from elsewhere is checked all the same.
        QVERIFY(!ICalCalendarSources::isPlainPathComponent(QStringLiteral("nul") + QChar(0) + QStringLiteral("x")));
    }

    // Ticking by mouse and by keyboard; ids in ticking order; ticks forgotten when the sheet
    // closes; Import reads the ticked calendars in that order.
    void calendarSheet()
    {
        addCalendar(QStringLiteral("1.calendar"), calendarInfo("k1", "Home"), oneTodo("From home"));
        addCalendar(QStringLiteral("2.calendar"), calendarInfo("k2", "Work"), oneTodo("From work"));
        addCalendar(QStringLiteral("3.calendar"), calendarInfo("k3", "Empty calendar"));
        controller->importICalMenuActivated();
        QDialog *sheet = controller->importICalPanel();
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->parentWidget(), &shell.window);
        ICalCalendarTableModel *rows = controller->calendarModel();
        QTKTableView *table = controller->iCalCalendarTableView();
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(table->columnWithIdentifier(QStringLiteral("CAL_IMAGE")), int(ICalCalendarTableModel::ImageColumn));
        QCOMPARE(table->columnWithIdentifier(QStringLiteral("CAL_NAME")), int(ICalCalendarTableModel::NameColumn));
        QCOMPARE(rows->index(0, ICalCalendarTableModel::NameColumn).data().toString(), QStringLiteral("Empty calendar"));

        clickTick(1);                                             // Work
        QTest::keyClick(table, Qt::Key_Down);                     // to Home
        QTest::keyClick(table, Qt::Key_Space);                    // tick Home
        clickTick(1);                                             // untick Work
        QCOMPARE(rows->iCalImportedCalendarNames(), QStringList{"k1"});
        QCOMPARE(rows->index(1, ICalCalendarTableModel::ImageColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        clickTick(1);                                             // Work again: at the end
        clickTick(0);                                             // the empty calendar
        QCOMPARE(rows->iCalImportedCalendarNames(), (QStringList{"k1", "k2", "k3"}));
        QCOMPARE(rows->index(2, ICalCalendarTableModel::ImageColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        saveScreenshot(sheet, QStringLiteral("task-import-calendar-sheet"));

        // Cancel, then Escape: every opening starts unticked.
        controller->cancelICalImportActivated();
        QVERIFY(!sheet->isVisible());
        controller->importICalMenuActivated();
        QVERIFY(rows->iCalImportedCalendarNames().isEmpty());
        for (int row = 0; row < 3; ++row)
            QCOMPARE(rows->index(row, ICalCalendarTableModel::ImageColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        clickTick(0);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        controller->importICalMenuActivated();
        QVERIFY(!rows->isActivated(QStringLiteral("k3")));

        // Work, the empty calendar, then Home; Return imports.
        clickTick(1);
        clickTick(0);
        clickTick(2);
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(controller->panelTitle()->text(), QStringLiteral("Import tasks from iCal"));
        QStringList imported;
        for (const QVKCalendarTodoPtr &task : stored())
            imported.append(summaryOf(task));
        QCOMPARE(imported, (QStringList{"From work", "From home"}));
        QVERIFY(controller->unreadableFilesAlert());
        QVERIFY(controller->unreadableFilesAlert()->informativeText().contains(
            ICalCalendarSources::calendarFilePath(QStringLiteral("k3"))));
        controller->importICalMenuActivated();
        QVERIFY(rows->iCalImportedCalendarNames().isEmpty());
        QVERIFY(!rows->isActivated(QStringLiteral("k2")));
    }

    // No calendar ticked (or none there): the progress sheet comes and goes, the store is saved
    // and the list refreshed.
    void noCalendarTicked()
    {
        controller->importICalMenuActivated();
        QCOMPARE(controller->calendarModel()->rowCount(), 0);
        QVERIFY(controller->iCalCalendarTableView()->isVisible());
        ProgressWatch watch(controller, &shell.window);
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importICalImportActivated();
        QTRY_COMPARE(ended.size(), 1);
        // Without a file to read, the store is saved before the sheet is first drawn.
        QCOMPARE(watch.statuses, QStringList{"Save database..."});
        QVERIFY(watch.values.isEmpty());
        QCOMPARE(journal(), QStringList{"updateTasks"});
        model->waitForSaves();
        QVERIFY(QFileInfo::exists(Paths::dataFile("CardwellTodo.data")));
        QVERIFY(!controller->unreadableFilesAlert());
    }

    // What other programs wrote: every task a file gives is imported; a file that gives none
    // is named in the alert with a logged reason, and nothing crashes.
    void everyCorpusFileImports_data()
    {
        QTest::addColumn<QString>("path");
        const QString corpus =
            qEnvironmentVariable("CARDWELL_CORPUS", QStringLiteral("/work/shared/corpus")) + QStringLiteral("/ical");
        QDirIterator files(corpus, {QStringLiteral("*.ics"), QStringLiteral("*.vcs")}, QDir::Files,
                           QDirIterator::Subdirectories);
        QStringList paths;
        while (files.hasNext())
            paths.append(files.next());
        paths.sort();
        if (paths.isEmpty())
            QTest::newRow("no corpus") << QString();
        for (const QString &path : std::as_const(paths))
            QTest::newRow(qPrintable(QDir(corpus).relativeFilePath(path))) << path;
    }

    void everyCorpusFileImports()
    {
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("the shared corpus is not here");
        FakeClock clock(QDateTime(QDate(2040, 1, 1), QTime(0, 0), QTimeZone::utc()));
        LogCapture log;
        const Expected<QList<QVKCalendarTodoPtr>> read = QVKCalendarTodoManager::todoFromICalFile(path);
        QSignalSpy ended(controller, &QABTaskImportController::importationEnded);
        controller->importTasksWithFilenames({path});
        QTRY_COMPARE(ended.size(), 1);
        QMessageBox *alert = controller->unreadableFilesAlert();
        if (read.ok()) {
            QCOMPARE(stored().size(), read.value().size());
            QCOMPARE(archived().size(), read.value().size());
            QVERIFY(!alert);
        } else {
            QVERIFY(stored().isEmpty());
            QVERIFY(alert && alert->informativeText().contains(path));
            QVERIFY(!read.error().isEmpty() && !read.error().contains(u'\n'));
            QVERIFY(log.contains(QStringLiteral("QVKCalendarTodoManager: tasks cannot be read: ")));
        }
        QCOMPARE(journal(), QStringList{"updateTasks"});
        QVERIFY(!controller->panelImporting()->isVisible());
    }
};

CW_TEST_MAIN(tst_QABTaskImportController)
#include "tst_QABTaskImportController.moc"
