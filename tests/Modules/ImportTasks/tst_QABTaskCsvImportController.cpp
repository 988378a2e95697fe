/*
 * Drives the mapping sheet from a tab-separated file to stored tasks, checking what the sheet
 * shows and what ends up in the archive. A helper writes the file and opens the sheet on it; the
 * tests then work its table, stepper and keys, and read the archive back from disk once pending
 * saves are done. Fakes registered once at the start stand for the main window, the task list and
 * the task import, and the last two note calls in a shared journal. Journal and store are emptied
 * before each test, and the sheet is cancelled after it.
 */
#include "Modules/ImportContacts/CsvImportPanel.h"
#include "Modules/ImportTasks/CsvTaskMappingModel.h"
#include "Modules/ImportTasks/QABTaskCsvImportController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Import.h"
#include "Contracts/Shell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Paths.h"
#include "Plugins/TaskLocal/Models/QABTaskLocalModel.h"
#include "QuietTaskList.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "TestMain.h"
#include "Widgets/QABMainWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

// The fakes carry no Q_OBJECT: the registry takes QObject's meta-object.

QStringList &journal()
{
    // One list for all fakes keeps their calls in the order they came, so comparing it whole also
    // rules out calls that weren't expected.
    static QStringList calls;
    return calls;
}

class FakeShell : public QObject, public MainWindowController
{
public:
    QABMainWindow window;

    // The interface asks for a changeable window from a const method. Casting const away is
    // allowed because the fake itself is never a const object.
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
    // Noted so that a test can tell one refresh after an import from one refresh per task.
    void updateTasks() override { journal().append(QStringLiteral("updateTasks")); }
};

class FakeTaskImport : public QObject, public TaskImport
{
public:
    void importTasksWithFilenames(const QStringList &) override {}
    void import(QObject *) override {}
    // The way back to choosing a file; the alert for an unreadable file is expected to end here.
    void importCsvActivated(QObject *) override { journal().append(QStringLiteral("importCsvActivated")); }
    bool isImporting() const override { return false; }
    void finishForQuit() override {}
};

class tst_QABTaskCsvImportController : public QObject
{
    Q_OBJECT

    FakeShell shell;
    FakeTaskList list;
    FakeTaskImport taskImport;
    // The store is shared by the whole process and keeps its tasks between tests, which is why
    // init reloads it.
    QABTaskLocalModel *store = QABTaskLocalModel::sharedInstance();
    QABTaskCsvImportController *controller = nullptr;
    CsvImportPanel *panel = nullptr;

    static void saveScreenshot(QWidget *view, const QString &name)
    {
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
    }

    QAbstractItemModel *model() const { return panel->csvTableView()->model(); }
    QString cellText(int row, int column) const { return model()->index(row, column).data().toString(); }

    // Its checks leave only this helper when they fail; the calling test goes on with whatever
    // state the sheet is in.
    void load(const QByteArray &bytes)
    {
        const QString path = QDir::home().filePath(QStringLiteral("tasks.tsv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closed before the sheet opens the file, so that no bytes are still held in the buffer.
        file.close();
        // Set each time, because the shared controller could still carry another encoding.
        controller->setEncoding(TextEncoding::UTF8);
        controller->displayPanelWithFilenames({path});
        QVERIFY(panel->isVisible());
    }

    // Reads the tasks from the file rather than from the store's memory, so it proves that they
    // were saved. It waits for running saves first, or it might read the file too early. An
    // archive that can't be read gives an empty list, which then fails the caller's check of the
    // size.
    static QList<QVKCalendarTodoPtr> archived()
    {
        QABTaskLocalModel::sharedInstance()->waitForSaves();
        const Expected<QVKCalendarTodoManager::Ptr> archive =
            QVKCalendarTodoManager::initWithArchiveFile(Paths::dataFile("CardwellTodo.data"));
        return archive.ok() ? archive.value()->todoArray() : QList<QVKCalendarTodoPtr>();
    }

private slots:
    void initTestCase()
    {
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &shell);
        ClassRegistry::registerObject<FakeTaskList, TaskListController>(ClassName::QABTaskLocalController, &list);
        ClassRegistry::registerObject<FakeTaskImport, TaskImport>(ClassName::QABTaskImportController, &taskImport);
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        QVERIFY(ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel));
        shell.window.resize(1000, 640);
        shell.window.show();
        // The sheet has to be reachable through the registry under its interface, and be the same
        // object as the shared instance used below.
        QCOMPARE(ClassRegistry::find<TextImportSheet>(ClassName::QABTaskCsvImportController),
                 QABTaskCsvImportController::sharedInstance());
        controller = QABTaskCsvImportController::sharedInstance();
        panel = controller->csvImportPanel();
    }

    void init()
    {
        journal().clear();
        store->waitForSaves(); // nothing of the case before lands in this one
        // Comes after the wait: a save still running could otherwise write the file again once it
        // was removed.
        QFile::remove(Paths::dataFile("CardwellTodo.data"));
        QVERIFY(store->loadTodoManagerWithContentsOfFile(Paths::dataFile("CardwellTodo.data"))); // missing: empty
        store->setPathForTodoManager(Paths::dataFile("CardwellTodo.ics"));
    }

    void cleanup()
    {
        controller->cancelCsvImportPanelActivated();
    }

    // A file becomes tasks of the store, saved once, the list told once.
    void wholeImport()
    {
        // The first record has eight fields, one more than the columns mapped at the start; the
        // second has only two. The third mixes date forms and includes a date that can't be read.
        load("Write report\t1\t2026-03-01\t2026-03-10\t\t50\thttps://example.com/r\textra\n"
             "Skipped\t5\n"
             "Call Ann\t3\t01/03/2026\tbad date\t2026-03-05\t100\t\n");
        QCOMPARE(model()->rowCount(), 8);
        QCOMPARE(panel->indexTotalTextField()->text(), QStringLiteral("of 3")); // the last line end ends a record
        // The first seven columns start mapped in menu order; the dates at "Default".
        const QStringList properties{"Title", "Priority", "Start date", "Due date", "Complete date",
                                     "Percent complete", "Url", "Do not import"};
        for (int row = 0; row < 8; ++row) {
            QCOMPARE(cellText(row, CsvTaskMappingModel::PropertyColumn), properties.at(row));
            // Rows 2 to 4 are the start, due and complete dates; only their format cells can be
            // edited.
            const bool date = row >= 2 && row <= 4;
            QCOMPARE(cellText(row, CsvTaskMappingModel::FormatColumn), date ? QStringLiteral("Default") : QStringLiteral("Do not format"));
            QCOMPARE(bool(model()->index(row, CsvTaskMappingModel::FormatColumn).flags() & Qt::ItemIsEnabled), date);
        }
        QVERIFY(panel->previewWebView()->toPlainText().contains(QStringLiteral("Write report")));
        saveScreenshot(panel, QStringLiteral("task-mapping-sheet"));

        // A date column keeps its format when it becomes another date; a text column has none.
        QVERIFY(model()->setData(model()->index(2, CsvTaskMappingModel::FormatColumn), 10)); // DD/MM/YYYY
        // Moves the column to another date and then back to the start date; the format chosen
        // before has to survive both changes.
        QVERIFY(model()->setData(model()->index(2, CsvTaskMappingModel::PropertyColumn), 5));
        QCOMPARE(cellText(2, CsvTaskMappingModel::FormatColumn), QStringLiteral("DD/MM/YYYY"));
        QVERIFY(model()->setData(model()->index(2, CsvTaskMappingModel::PropertyColumn), 4));
        // Looks at the session itself, as the import works from it and not from the text in the
        // cell.
        QCOMPARE(controller->session().columns().at(2).formatIndex, 10);
        QVERIFY(!model()->setData(model()->index(0, CsvTaskMappingModel::FormatColumn), 3));
        QVERIFY(!model()->setData(model()->index(2, CsvTaskMappingModel::FormatColumn), 1)); // the separator

        panel->indexStepper()->stepUp();
        QCOMPARE(cellText(0, CsvTaskMappingModel::DataColumn), QStringLiteral("Skipped"));
        // Clicked while the second record is shown, so this one is left out: three records are
        // read and two saved.
        panel->csvStatusButton()->click();
        panel->indexStepper()->stepUp();
        QCOMPARE(cellText(0, CsvTaskMappingModel::DataColumn), QStringLiteral("Call Ann"));
        // Return pressed in the table accepts the sheet, just as Escape there cancels it.
        QTest::keyClick(panel->csvTableView(), Qt::Key_Return);
        QVERIFY(!panel->isVisible());
        QCOMPARE(journal(), QStringList{"updateTasks"});

        const QList<QVKCalendarTodoPtr> saved = archived();
        QCOMPARE(saved.size(), 2);
        QVKCalendarTodoPtr report, call;
        for (const QVKCalendarTodoPtr &todo : saved)
            (todo->objectForKey(kQVKSummaryProperty).toString() == QLatin1String("Call Ann") ? call : report) = todo;
        QVERIFY(report && call);
        QCOMPARE(report->objectForKey(kQVKSummaryProperty).toString(), QStringLiteral("Write report"));
        QCOMPARE(report->objectForKey(kQVKPriorityProperty).toString(), QStringLiteral("1"));
        QVERIFY(!report->objectForKey(kQVKDTStartProperty).isValid()); // not DD/MM/YYYY
        // The due column stayed at the default format, which reads 2026-03-10; only the start
        // column was changed.
        QCOMPARE(report->objectForKey(kQVKDueProperty).toDateTime().date(), QDate(2026, 3, 10));
        QVERIFY(!report->objectForKey(kQVKStatusProperty).isValid()); // an empty complete date
        QCOMPARE(call->objectForKey(kQVKStatusProperty).toString(), QStringLiteral("COMPLETED"));
        QCOMPARE(report->objectForKey(kQVKURLProperty).toString(), QStringLiteral("https://example.com/r"));
        // Read as day before month: 01/03/2026 is the first of March, not the third of January.
        QCOMPARE(call->objectForKey(kQVKDTStartProperty).toDateTime().date(), QDate(2026, 3, 1));
        // A date that can't be read leaves its property unset, and the rest of the task is still
        // imported.
        QVERIFY(!call->objectForKey(kQVKDueProperty).isValid());
        QCOMPARE(call->objectForKey(kQVKCompletedProperty).toDateTime().date(), QDate(2026, 3, 5));
        QCOMPARE(call->objectForKey(kQVKPercentCompleteProperty).toString(), QStringLiteral("100"));
    }

    // Cancel (Escape) and a file that cannot be read change nothing.
    void cancelAndReadFailure()
    {
        load("a\tb\n");
        QTest::keyClick(panel->csvTableView(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        QVERIFY(journal().isEmpty());
        QVERIFY(store->todoManager()->todoArray().isEmpty());
        // init removed this file, so its absence shows that cancelling didn't even write an empty
        // archive.
        QVERIFY(!QFile::exists(Paths::dataFile("CardwellTodo.data")));

        const QString path = QDir::home().filePath(QStringLiteral("missing.tsv"));
        controller->displayPanelWithFilenames({path});
        QVERIFY(!panel->isVisible());
        QMessageBox *alert = controller->errorAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Cannot read data from file"));
        QVERIFY(alert->informativeText().contains(path));
        QAbstractButton *another = nullptr;
        // The button is found by its exact text, dots included, so a change of the wording makes
        // the search end with null.
        for (QAbstractButton *button : alert->buttons()) {
            if (button->text() == QLatin1String("Choose Another......"))
                another = button;
        }
        QVERIFY(another);
        another->click();
        QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
        // Choosing another file goes back through the registered task import, not straight to the
        // sheet.
        QCOMPARE(journal(), QStringList{"importCsvActivated"});
    }
};

CW_TEST_MAIN(tst_QABTaskCsvImportController)
#include "tst_QABTaskCsvImportController.moc"
