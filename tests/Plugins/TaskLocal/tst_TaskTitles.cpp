/*
 * Exercises the stored task titles from three sides: the plain sorted lists, the shared delegate
 * that reads and writes them, and the preferences pane that edits them. Titles come from the
 * current file, from older files or from a template, and end up in two lists, "preferences" and
 * "all"; the second also takes the summaries of the tasks in a fake model. That model has to be
 * registered before the titles are read. The delegate and the data folder are shared by the tests,
 * so those that need a known start empty the folder and read the titles again.
 */
#include "Contracts/ClassNames.h"
#include "Contracts/Tasks.h"
#include "LogCapture.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/TaskLocal/Controllers/QABTaskComboBoxDelegate.h"
#include "Plugins/TaskLocal/Controllers/TaskTitleLists.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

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

// One object serves the whole run, so lists changed in one test are still there in the next until
// readTitles() replaces them.
QABTaskComboBoxDelegate *titles()
{
    return QABTaskComboBoxDelegate::sharedInstance();
}

QString titlesFile()
{
    return Paths::dataFile(QABTaskComboBoxDelegate::TitlesFileName);
}

// The folder is made first because the data folder may not exist yet. A failed QVERIFY here marks
// the test as failed but returns from this helper alone.
void writeArray(const QString &name, const QStringList &list)
{
    QDir().mkpath(Paths::dataFolder());
    QVERIFY(PropertyList::writeFile(Paths::dataFile(name), QVariant(list)));
}

// savePreferences() does not hand back its alert, so it is looked up among the top-level windows.
// The visibility check skips a box that is closed but not yet deleted. Null means that no alert is
// open.
QMessageBox *openAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Reads the same resource the delegate starts from, so the expectations follow the template when
// its titles change. A failed read gives an empty list.
QStringList templateTitles()
{
    const Expected<QVariantList> list = PropertyList::readArray(QABTaskComboBoxDelegate::TemplateResource);
    return list ? QVariant(list.value()).toStringList() : QStringList();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and comboBoxListGrows() relies on lists
// left by an earlier one. The fake model is a member so that it outlives all the slots.
class tst_TaskTitles : public QObject
{
    Q_OBJECT

    FakeTaskModel m_tasks;

    // Deletes plain files and leaves subfolders, so a test that puts a folder here has to remove
    // it itself. The lists in memory stay as they were; callers follow up with readTitles().
    void removeFiles()
    {
        QDir data(Paths::dataFolder());
        for (const QString &name : data.entryList(QDir::Files))
            data.remove(name);
    }

    // Opens the editor as a user would and returns it while it is still open. A row of -1, which
    // indexOf() gives for an absent title, makes an invalid index and therefore a null result.
    QLineEdit *editRow(int row)
    {
        QTableView *view = titles()->titleTableView();
        const QModelIndex index = view->model()->index(row, 0);
        view->setCurrentIndex(index);
        view->edit(index);
        return qobject_cast<QLineEdit *>(view->indexWidget(index));
    }

private slots:
    void initTestCase()
    {
        // Registered under the class name of the real model, so a look-up by that name gets the
        // fake one.
        ClassRegistry::registerObject<FakeTaskModel, TaskModel>(QLatin1String(ClassName::QABTaskLocalModel), &m_tasks);
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(QStringLiteral("Water the plants"), kQVKSummaryProperty);
        m_tasks.store.addTodo(task);
        // "alpha" is also one of the older titles in firstStartTakesTheOlderTitles(), where it
        // must appear once in "all".
        auto same = std::make_shared<QVKCalendarTodo>();
        same->setObjectForKey(QStringLiteral("alpha"), kQVKSummaryProperty);
        m_tasks.store.addTodo(same);
    }

    // The rows are matched against the sorted list Call back, Meeting, memo, Visit. "me" fits two
    // titles and gives Meeting, since "mee" sorts before "mem".
    void completion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("completed");
        QTest::newRow("first letters") << "me" << "Meeting";
        // The stored spelling replaces the typed one: MEM becomes memo.
        QTest::newRow("first in case-insensitive order") << "MEM" << "memo";
        // A complete title is left as typed, so the user's own capitals are kept.
        QTest::newRow("a title itself, in another case") << "meeting" << "meeting";
        // Sorts between memo and Visit, and neither begins with it, so the text comes back
        // unchanged.
        QTest::newRow("matches nothing") << "Mex" << "Mex";
        QTest::newRow("past the end") << "zzz" << "zzz";
        QTest::newRow("before every title") << "Ab" << "Ab";
        // Call back is a prefix of the typed text and not the other way round, so there is nothing
        // to add.
        QTest::newRow("longer than the title") << "Call backs" << "Call backs";
        QTest::newRow("whole word") << "call" << "Call back";
        QTest::newRow("empty") << "" << "";
    }
    void completion()
    {
        TaskTitleLists lists = TaskTitleLists::fromTitles({QStringLiteral("Meeting"), QStringLiteral("memo")},
                                                          {QStringLiteral("Call back"), QStringLiteral("Visit")});
        // The order ignores case: by character code, memo would come after Visit.
        QCOMPARE(lists.all, (QStringList{"Call back", "Meeting", "memo", "Visit"}));
        QFETCH(QString, typed);
        QTEST(lists.completedString(typed), "completed");
    }

    // insertSorted() tells whether the list changed. It refuses a title that differs in case alone
    // and an empty one, and puts the others in their sorted place: agenda before Meeting, Zoo
    // after it.
    void sortedListsRefuseDuplicates()
    {
        QStringList list{QStringLiteral("Meeting")};
        QVERIFY(!TaskTitleLists::insertSorted(list, QStringLiteral("meeting")));
        QVERIFY(!TaskTitleLists::insertSorted(list, QString()));
        QVERIFY(TaskTitleLists::insertSorted(list, QStringLiteral("agenda")));
        QVERIFY(TaskTitleLists::insertSorted(list, QStringLiteral("Zoo")));
        QCOMPARE(list, (QStringList{"agenda", "Meeting", "Zoo"}));
        // "All" drops exact duplicates only.
        QCOMPARE(TaskTitleLists::sortedWithoutDuplicates({"b", "A", "b", "a"}), (QStringList{"A", "a", "b"}));
        // A file whose lists are not text is refused.
        QVERIFY(!TaskTitleLists::fromDictionary({{"Preferences", QVariantList{1}}, {"All", QVariantList()}}));
        // A dictionary without "Preferences" is refused too, even though its "All" list is well
        // formed.
        QVERIFY(!TaskTitleLists::fromDictionary({{"All", QVariantList()}}));
    }

    // With no current titles file, the older titles are taken over, sorted and written at once in
    // the new form, and both older files are deleted. The entry "whatever" from the older tasks
    // file reaches neither list.
    void firstStartTakesTheOlderTitles()
    {
        removeFiles();
        writeArray(QABTaskComboBoxDelegate::OlderTitlesFileName, {"Zeta", "alpha", "Beta"});
        writeArray(QABTaskComboBoxDelegate::OlderTasksFileName, {"whatever"});
        titles()->readTitles();
        QCOMPARE(titles()->lists().preferences, (QStringList{"alpha", "Beta", "Zeta"}));
        // With the tasks' titles, exact duplicates once.
        QCOMPARE(titles()->lists().all, (QStringList{"alpha", "Beta", "Water the plants", "Zeta"}));
        QVERIFY(!QFile::exists(Paths::dataFile(QABTaskComboBoxDelegate::OlderTitlesFileName)));
        QVERIFY(!QFile::exists(Paths::dataFile(QABTaskComboBoxDelegate::OlderTasksFileName)));
        // Read back from disk to show that readTitles() has written the file by itself, with no
        // call to write().
        const Expected<QVariantMap> written = PropertyList::readDictionary(titlesFile());
        QVERIFY(written);
        QCOMPARE(written.value().value("Preferences").toStringList(), (QStringList{"alpha", "Beta", "Zeta"}));
        QCOMPARE(UserDefaults::standardUserDefaults()->stringForKey(QABTaskComboBoxDelegate::MaxNumberKey),
                 QStringLiteral("120"));

        // The next start reads the file.
        titles()->addTitleToCombo(QStringLiteral("Gamma"));
        // readTitles() replaces the lists in memory, so Gamma can come back only from the file.
        QVERIFY(titles()->write());
        titles()->readTitles();
        QVERIFY(titles()->lists().all.contains(QStringLiteral("Gamma")));
    }

    // A titles file that cannot be written (a folder in its place): the pane's save tells the
    // user once; the titles stay and reach the disk at quit.
    void failedSaveIsToldOnceAndWrittenAtQuit()
    {
        removeFiles();
        titles()->readTitles();
        // A folder of the same name takes the file's place. Unlike a removed write permission,
        // this makes the write fail even for a privileged user.
        QFile::remove(titlesFile());
        QVERIFY(QDir().mkpath(titlesFile()));
        // An unsaved title, so that the save has something to write and the later checks something
        // to find.
        titles()->addTitleToCombo(QStringLiteral("Kept"));
        LogCapture log;
        // The call returns while the alert is still open, which lets the test look for it next.
        titles()->savePreferences();
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QVERIFY2(alert->informativeText().contains(titlesFile()), qPrintable(alert->informativeText()));
        alert->done(0);
        // Carries out pending deleteLater() calls now, as no event loop would do it at this point;
        // the closed box is then not in the way of the next search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The folder is still in place, so this save cannot succeed either, yet no second alert
        // may appear.
        titles()->savePreferences();
        QVERIFY(!openAlert());
        // Frees the path again, so that the write at quit can succeed.
        QVERIFY(QDir(titlesFile()).removeRecursively());
        titles()->applicationIsTerminating();
        const Expected<QVariantMap> written = PropertyList::readDictionary(titlesFile());
        QVERIFY(written);
        QVERIFY(written.value().value("All").toStringList().contains(QStringLiteral("Kept")));
    }

    // The preferences must equal the template in order as well as content, so the template has to
    // be in the order the list keeps.
    void firstStartWithoutOlderTitlesTakesTheSuggestedOnes()
    {
        removeFiles();
        titles()->readTitles();
        // An unreadable template would give an empty list, and the next comparison could then pass
        // with nothing on both sides.
        QVERIFY(templateTitles().size() > 5);
        QCOMPARE(titles()->lists().preferences, templateTitles());
        QVERIFY(titles()->lists().all.contains(QStringLiteral("Water the plants")));
        QVERIFY(QFile::exists(titlesFile()));
    }

    // A file that cannot be parsed is kept under another name with its bytes unchanged. The start
    // then goes on as a first one: template titles and a new, readable file.
    void unreadableFileIsSetAside()
    {
        removeFiles();
        QDir().mkpath(Paths::dataFolder());
        QFile file(titlesFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a property list");
        file.close();
        LogCapture log;
        titles()->readTitles();
        QVERIFY(log.contains(QStringLiteral("set aside")));
        // The pattern leaves room for a suffix after "unreadable"; there must be exactly one such
        // file.
        const QStringList aside = QDir(Paths::dataFolder()).entryList({QStringLiteral("QABTaskTitles.plist.unreadable*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(QDir(Paths::dataFolder()).filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not a property list"));
        QCOMPARE(titles()->lists().preferences, templateTitles());
        QVERIFY(PropertyList::readDictionary(titlesFile()));
    }

    void comboBoxListGrows()
    {
        QAbstractItemModel *model = titles()->taskTitleModel();
        // The lists come from earlier tests, so the size is measured here and not assumed. Of the
        // three additions below one is accepted, hence before + 1.
        const int before = model->rowCount();
        QVERIFY(titles()->addTitleToCombo(QStringLiteral("Aardvark feeding")));
        QVERIFY(!titles()->addTitleToCombo(QStringLiteral("aardvark FEEDING")));
        QVERIFY(!titles()->addTitleToCombo(QString()));
        QCOMPARE(model->rowCount(), before + 1);
        // The look-up ignores case, but the row shows the title as it was first added.
        QCOMPARE(model->index(titles()->indexOfItemWithStringValue(QStringLiteral("AARDVARK feeding")), 0).data().toString(),
                 QStringLiteral("Aardvark feeding"));
        QCOMPARE(titles()->completedString(QStringLiteral("aard")), QStringLiteral("Aardvark feeding"));
        QCOMPARE(titles()->numberOfItemsInComboBox(), before + 1);
    }

    // Plays a whole session in the pane. Starting from count titles, the accepted addition gives
    // count + 1, the rename changes nothing, the emptied row brings it back to count, and removing
    // two rows leaves count - 2.
    void pane()
    {
        removeFiles();
        titles()->readTitles();
        titles()->setupPreferences();
        QCOMPARE(titles()->iconbarPrefItem().identifier(), QStringLiteral("TaskTitlesId"));
        QWidget *view = titles()->preferencesClientView();
        view->resize(420, 380);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const int count = int(templateTitles().size());
        QCOMPARE(titles()->nbOfElementsTextField()->text(), QStringLiteral("%1 elements").arg(count));
        QVERIFY(!titles()->remTitleButton()->isEnabled());

        // Add: a placeholder row, opened for editing.
        titles()->addActivated();
        QCOMPARE(titles()->titleTableView()->model()->rowCount(), count + 1);
        QCOMPARE(titles()->nbOfElementsTextField()->text(), QStringLiteral("%1 elements").arg(count + 1));
        // Both buttons stay off during the edit, so a second placeholder cannot be started before
        // this one is settled.
        QVERIFY(!titles()->addTitleButton()->isEnabled());
        QVERIFY(!titles()->remTitleButton()->isEnabled());
        // Rows count from 0, so index count is the new last row. The placeholder stays at the end
        // until its title is accepted and sorted in.
        QLineEdit *editor = qobject_cast<QLineEdit *>(
            titles()->titleTableView()->indexWidget(titles()->titleTableView()->model()->index(count, 0)));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Title"));

        // A title present in another case is refused: the edit goes on.
        editor->setText(QStringLiteral("meeting"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on the next turn
        QVERIFY(titles()->titleTableView()->indexWidget(titles()->titleTableView()->model()->index(count, 0)));
        QVERIFY(!titles()->addTitleButton()->isEnabled());
        // The refused edit left this same editor open, so the pointer is still good.
        editor->setText(QStringLiteral("Quarterly review"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on the next turn
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(titles()->lists().preferences.contains(QStringLiteral("Quarterly review")));
        const int placed = titles()->lists().preferences.indexOf(QStringLiteral("Quarterly review"));
        // The row has moved from the end to its sorted place, and the current row must have moved
        // with it.
        QCOMPARE(titles()->titleTableView()->currentIndex().row(), placed);
        QVERIFY(titles()->addTitleButton()->isEnabled());
        QVERIFY(titles()->remTitleButton()->isEnabled());

        // Ending an edit with the row's own text is accepted.
        LogCapture log;
        // The row's own title must not count as a duplicate of itself.
        QLineEdit *same = editRow(placed);
        QVERIFY(same);
        QTest::keyClick(same, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on the next turn
        QVERIFY(!titles()->titleTableView()->indexWidget(titles()->titleTableView()->model()->index(placed, 0)));
        QVERIFY(titles()->lists().preferences.contains(QStringLiteral("Quarterly review")));
        // A rename replaces the old title; an emptied row goes.
        QLineEdit *rename = editRow(titles()->lists().preferences.indexOf(QStringLiteral("Invoice")));
        rename->setText(QStringLiteral("Invoices"));
        QTest::keyClick(rename, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on the next turn
        QVERIFY(!titles()->lists().preferences.contains(QStringLiteral("Invoice")));
        QVERIFY(titles()->lists().preferences.contains(QStringLiteral("Invoices")));
        // Rows are looked up by title before each edit, because an accepted title can change the
        // order.
        QLineEdit *emptied = editRow(titles()->lists().preferences.indexOf(QStringLiteral("Visit")));
        emptied->clear();
        QTest::keyClick(emptied, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on the next turn
        QVERIFY(!titles()->lists().preferences.contains(QStringLiteral("Visit")));
        QVERIFY(log.lines().isEmpty());
        // Quarterly review added one and the emptied Visit row took one away, so the number is the
        // first one again.
        QCOMPARE(titles()->nbOfElementsTextField()->text(), QStringLiteral("%1 elements").arg(count));

        // A placeholder never edited is gone after saving; the file then holds the pane's titles.
        titles()->addActivated();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(SCREENSHOT_DIR).mkpath(QStringLiteral("."));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOT_DIR "/preferences-task-titles.png")));
        auto *open = qobject_cast<QLineEdit *>(titles()->titleTableView()->indexWidget(titles()->titleTableView()->currentIndex()));
        QVERIFY(open);
        // Escape gives up the edit without a commit, leaving the placeholder for the save to drop.
        QTest::keyClick(open, Qt::Key_Escape);
        QCoreApplication::processEvents(); // the delegate commits on the next turn
        QVERIFY(titles()->addTitleButton()->isEnabled());
        titles()->savePreferences();
        QCOMPARE(titles()->titleTableView()->model()->rowCount(), count);
        QVERIFY(!titles()->lists().preferences.contains(QStringLiteral("Title")));
        const Expected<QVariantMap> written = PropertyList::readDictionary(titlesFile());
        QVERIFY(written);
        QCOMPARE(written.value().value("Preferences").toStringList(), titles()->lists().preferences);
        // "All" gained the new titles and keeps the removed ones.
        QVERIFY(titles()->lists().all.contains(QStringLiteral("Quarterly review")));
        QVERIFY(titles()->lists().all.contains(QStringLiteral("Visit")));

        // Remove takes the selected rows.
        QTableView *table = titles()->titleTableView();
        table->selectionModel()->select(table->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Select without Clear adds to the selection, so rows 0 and 1 are both removed.
        table->selectionModel()->select(table->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Remembered before the removal, since index 0 names another title afterwards.
        const QString first = titles()->lists().preferences.at(0);
        titles()->removeActivated();
        QCOMPARE(table->model()->rowCount(), count - 2);
        QVERIFY(!titles()->lists().preferences.contains(first));
        QVERIFY(!titles()->remTitleButton()->isEnabled());
        view->hide();
    }
};

// The moc output is included below because Q_OBJECT classes are declared in this source file.
CW_TEST_MAIN(tst_TaskTitles)
#include "tst_TaskTitles.moc"
