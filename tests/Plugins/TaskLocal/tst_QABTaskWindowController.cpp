// The task windows' manager: the cascade, one window per task, edit requests, closing for quit
// and trash, and the category button.
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillCalendarKit/QCLKTaskDocumentProtocol.h"
#include "Kits/QuillCalendarKit/QCLKTaskKeyNoteController.h"
#include "Platform/Gui/WindowCascade.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Plugins/TaskLocal/Controllers/QABTaskWindowController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

namespace {

// One log for all fakes, so that a test can compare the order of calls across different services.
// init() empties it before each test.
QStringList &calls()
{
    static QStringList lines;
    return lines;
}

// Categories that a test can change while windows are open. A name is its key in capitals, so the
// menu item "HOME" stands for the key "home".
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // The number of keys decides the length of the category menu, and the object is shared by all
    // tests. Whoever adds a key has to take it away again.
    QStringList keys{QStringLiteral("work"), QStringLiteral("home")};
    // Maps a task's UID to its one category key.
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return keys; }
    QStringList getRecordKeys() override { return {}; }
    QString nameForKey(const QString &key) override { return keys.contains(key) ? key.toUpper() : QString(); }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override
    {
        QImage swatch(8, 8, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels until it is filled.
        swatch.fill(Qt::red);
        return swatch;
    }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    // The log names the key but not the object, whose UID the tests do not know in advance.
    // Inserting replaces an earlier link, so an object has at most one category.
    void addLinkForKey(const QString &key, const QString &objectId) override
    {
        calls() << QStringLiteral("addLink(%1)").arg(key);
        links.insert(objectId, key);
    }
    void addLinkForKeys(const QString &, const QStringList &) override {}
    // The call is logged even when the object had no link, which categoryPicks() counts on in its
    // first comparison.
    void removeLink(const QString &objectId) override
    {
        calls() << QStringLiteral("removeLink");
        links.remove(objectId);
    }
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override { calls() << QStringLiteral("createNewCategory"); }
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
    void applicationIsStarting() override {}
    void applicationIsTerminating() override {}
};

// The application, the task list and the per-contact table as the manager reaches them.
class FakeServices : public QObject, public ApplicationTermination, public TaskListRefresh, public ContactTaskTable,
                     public QCLKTaskDocumentProtocol
{
    Q_OBJECT

public:
    // Just notes the request and returns. The test goes on running and has to play the
    // application's next quit attempt itself.
    void terminate(QObject *) override { calls() << QStringLiteral("terminate"); }
    void updateTasks() override { calls() << QStringLiteral("updateTasks"); }
    void reloadTaskTableView() override { calls() << QStringLiteral("reloadTaskTableView"); }
    void setColorForTaskTableView(const QColor &) override {}
    void setRowSizeForTaskTableView(const QString &) override {}
    void applyPreferences(bool) override {}
    QWidget *displayView() override { return nullptr; }
    void updateTasksWithContacts(const QList<QCKPersonPtr> &) override {}
    void addTaskButtonEnabled() override {}
    void addTaskButtonDisabled() override {}
    void addTask(QObject *) override {}
    QList<QVKCalendarTodoPtr> draggedTasks() override { return {}; }
    // Logs the title found in the controller's task at this moment, which shows whether the text
    // typed into the window had reached the task before the save was requested.
    void saveDocument(QCLKTaskKeyNoteController *controller) override
    {
        calls() << QStringLiteral("saveDocument(%1)").arg(controller->displayedTask()->objectForKey(kQVKSummaryProperty).toString());
    }
    void editTask(const QVKCalendarTodoPtr &) override {}
};

// The task carries a title and is not added to any store, so the manager is tested with the object
// alone.
QVKCalendarTodoPtr task(const QString &title)
{
    auto made = std::make_shared<QVKCalendarTodo>();
    made->setObjectForKey(title, kQVKSummaryProperty);
    return made;
}

QString uid(const QVKCalendarTodoPtr &task)
{
    return task->objectForKey(kQVKUIDProperty).toString();
}

// Edit mode comes first, then the text. setText() does not emit textEdited, which Qt reserves for
// input by the user, so the signal is sent by hand to make the change count as typing.
void makeEdits(QCLKTaskKeyNoteController *controller)
{
    controller->editTask(nullptr);
    controller->titleField()->setText(QStringLiteral("changed"));
    emit controller->titleField()->textEdited(QStringLiteral("changed"));
}

// Presses a button of the alert that belongs to the window, picked by its exact text. A failed
// check leaves just this helper, and the calling test carries on with its next line.
void answer(QWidget *window, const QString &button)
{
    // Takes the first alert found below the window, so one that had been answered but not yet
    // deleted could be mistaken for the new one.
    auto *question = window->findChild<QMessageBox *>();
    QVERIFY(question);
    for (QAbstractButton *candidate : question->buttons()) {
        if (candidate->text() == button) {
            candidate->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            // The answered alert goes before the next one is looked for.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The loop has to end here, since the deletions just carried out may have destroyed
            // the alert along with the buttons still in the list.
            return;
        }
    }
    QFAIL("no such button");
}

// Compares the whole text and gives null when no item matches. The callers that trigger the result
// or read its tick rely on the item being there.
QAction *itemNamed(QMenu *menu, const QString &text)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

} // namespace

// Each test builds its own manager, so windows and cascade start afresh, while the two fakes are
// registered once and keep their state from test to test.
class tst_QABTaskWindowController : public QObject
{
    Q_OBJECT

private:
    FakeCategories m_categories;
    FakeServices m_services;

private slots:
    void initTestCase()
    {
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeServices, ApplicationTermination>(ClassName::QABApplication, &m_services);
        // The same object serves three class names. Under this one it answers to two interfaces,
        // the refresh of the task list and the saving of documents.
        ClassRegistry::registerObject<FakeServices, TaskListRefresh, QCLKTaskDocumentProtocol>(
            ClassName::QABTaskLocalController, &m_services);
        ClassRegistry::registerObject<FakeServices, ContactTaskTable>(ClassName::QABTaskForContactController, &m_services);
    }

    void init() { calls().clear(); }

    // Screen 1440 x 900, windows 500 x 400, single opens from the start: sixteen windows step
    // down to (400, 0), the seventeenth wraps below the top and 30 points further right.
    void cascade_data()
    {
        QTest::addColumn<int>("opens");
        QTest::addColumn<QPointF>("origin");
        // The origin is the lower left corner, with y counted upwards. Each step adds 20 to x and
        // takes 20 from y, so the sixteenth window stands at 100 + 15 * 20 = 400 and 300 - 15 * 20
        // = 0.
        QTest::newRow("first") << 1 << QPointF(100, 300);
        QTest::newRow("second") << 2 << QPointF(120, 280);
        QTest::newRow("sixteenth") << 16 << QPointF(400, 0);
        // Another plain step would give (420, -20), below the screen. The new column starts at x =
        // 100 + 30, and a window 400 high at 468 ends at 868, under the top edge at 900. The
        // eighteenth goes on from there by the usual 20.
        QTest::newRow("seventeenth wraps") << 17 << QPointF(130, 468);
        QTest::newRow("eighteenth") << 18 << QPointF(150, 448);
    }

    void cascade()
    {
        QFETCH(int, opens);
        QFETCH(QPointF, origin);
        // Every row starts from a fresh cascade and replays all its openings, because a position
        // depends on the ones before it. Just the last one is compared.
        WindowCascade cascade = WindowCascade::initial(900);
        QPointF placed;
        for (int i = 0; i < opens; ++i)
            placed = cascade.place(QSizeF(1440, 900), QSizeF(500, 400));
        QCOMPARE(placed, origin);
    }

    // A second open of a task reuses its window and applies that call's mode and mark; an array
    // open takes one extra cascade step per new window and none for an open one.
    void oneWindowPerTask()
    {
        QABTaskWindowController manager;
        // The later checks are differences from this value: 20 after the first window, unchanged
        // on reuse, 60 after the first array call and 100 after the second.
        const WindowCascade start = manager.cascade();
        const QVKCalendarTodoPtr first = task(QStringLiteral("one"));
        manager.openInSeparateWindowWithTask(first);
        QCLKTaskKeyNoteController *controller = manager.controllerForTask(uid(first));
        QVERIFY(controller && controller->taskWindow()->isVisible());
        QVERIFY(!controller->isEdited());
        QCOMPARE(manager.cascade().deltax, start.deltax + 20);

        // The window is already open, so the same controller must come back, now in edit mode and
        // marked as changed, and the cascade must not move.
        manager.editInSeparateWindowWithTaskIsEdited(first, true);
        QCOMPARE(manager.controllerForTask(uid(first)), controller);
        QVERIFY(controller->isEdited() && controller->isDocumentEdited());
        QVERIFY(manager.editedTask(first));
        QCOMPARE(manager.cascade().deltax, start.deltax + 20);

        const QVKCalendarTodoPtr second = task(QStringLiteral("two"));
        // Of the two tasks just the second is new: its window takes 20 and the array call 20 more,
        // which brings the difference from 20 to 60.
        manager.openInSeparateWindow({first, second});
        // The keys come in the order of opening.
        QCOMPARE(manager.tasksControllerDictionaryKeys(), (QStringList{uid(first), uid(second)}));
        QCOMPARE(manager.cascade().deltax, start.deltax + 60);
        QVERIFY(manager.controllerForTask(uid(first))->isEdited()); // mode untouched
        QVERIFY(!manager.editedTask(second));
        QCOMPARE(manager.controllerForTask(uid(first))->originString(), QStringLiteral("Local Tasks"));

        // Unlike the plain array open, which left the first window's mode alone, this call also
        // switches the open window of the second task to edit mode. The third task's new window
        // adds another 40.
        manager.editInSeparateWindow({second, task(QStringLiteral("three"))});
        QVERIFY(manager.editedTask(second));
        QCOMPARE(manager.tasksControllerDictionaryKeys().size(), 3);
        QCOMPARE(manager.cascade().deltax, start.deltax + 100);

        // Forced closing asks nothing, although the first window is marked as changed. A task
        // whose window is gone no longer counts as edited.
        manager.forceClosingWindowForTasks({first, second});
        QCOMPARE(manager.tasksControllerDictionaryKeys().size(), 1);
        QVERIFY(!manager.editedTask(first));
    }

    void readOnlyWindowsOfAnotherSource()
    {
        QABTaskWindowController manager;
        const QVKCalendarTodoPtr other = task(QStringLiteral("from elsewhere"));
        manager.openInSeparateWindowFromIpod({other}, QStringLiteral("iPod"));
        QCLKTaskKeyNoteController *controller = manager.controllerForTask(uid(other));
        QVERIFY(controller->isReadOnly());
        QCOMPARE(controller->originString(), QStringLiteral("iPod"));
        // The edit request finds the window already open, but a read-only window does not enter
        // edit mode.
        manager.editInSeparateWindowWithTask(other);
        QVERIFY(!manager.editedTask(other));
    }

    void closeAllWindowsStopsAtAnEditedOne()
    {
        QABTaskWindowController manager;
        // Without windows there is nothing to hold up the closing, so the answer is true.
        QVERIFY(manager.closeAllWindows());
        const QVKCalendarTodoPtr shown = task(QStringLiteral("shown"));
        const QVKCalendarTodoPtr edited = task(QStringLiteral("edited"));
        const QVKCalendarTodoPtr after = task(QStringLiteral("after"));
        manager.openInSeparateWindowWithTask(shown);
        manager.editInSeparateWindowWithTask(edited);
        manager.openInSeparateWindowWithTask(after);
        // Windows are closed in the order of opening until one in edit mode stops the run. "shown"
        // is gone by then, while "edited" and the later "after" stay open.
        QVERIFY(!manager.closeAllWindows());
        QCOMPARE(manager.tasksControllerDictionaryKeys(), (QStringList{uid(edited), uid(after)}));
        // With the edited window out of the way the next attempt gets through to the end.
        manager.forceClosingWindowForTask(edited);
        QVERIFY(manager.closeAllWindows());
        QVERIFY(manager.tasksControllerDictionaryKeys().isEmpty());
        QVERIFY(calls().isEmpty()); // no quit was under way
    }

    // During a quit each edited window that closes asks the application to quit again; a close
    // the user cancels ends the quit, so a later close does not quit.
    void quitThroughEditedWindows()
    {
        QABTaskWindowController manager;
        const QVKCalendarTodoPtr first = task(QStringLiteral("first"));
        const QVKCalendarTodoPtr second = task(QStringLiteral("second"));
        const QVKCalendarTodoPtr shown = task(QStringLiteral("shown"));
        manager.editInSeparateWindowWithTask(first);
        manager.editInSeparateWindowWithTask(second);
        manager.openInSeparateWindowWithTask(shown);
        // The second window alone has unsaved text, so it is the one that will ask before closing.
        // The first is in edit mode without changes.
        makeEdits(manager.controllerForTask(uid(second)));

        manager.closeAllEditedWindows();
        // The first had no unsaved edits: it closed and asked to quit again.
        QCOMPARE(calls(), QStringList{QStringLiteral("terminate")});
        QVERIFY(!manager.controllerForTask(uid(first)));
        // Plays the part of the application, which would ask again after the logged request. This
        // time the window with unsaved text is reached and puts its question.
        manager.closeAllEditedWindows();
        // The pointer is used again for the second answer, which works because a cancelled close
        // leaves the window open.
        QWidget *window = manager.controllerForTask(uid(second))->taskWindow();
        answer(window, QStringLiteral("Cancel"));
        // Cancelling has to clear this flag. If it stayed set, closing "shown" below would log
        // another quit request.
        QVERIFY(!manager.mustCloseAllWindow());
        QVERIFY(manager.controllerForTask(uid(shown)));

        calls().clear();
        manager.closeTask(shown);
        QVERIFY(calls().isEmpty());
        QVERIFY(!manager.controllerForTask(uid(shown)));

        // A new quit begins, and the question comes up again because the text is still unsaved.
        manager.closeAllEditedWindows();
        answer(window, QStringLiteral("Save"));
        // The save comes before the quit request, and it already carries the typed title instead
        // of "second".
        QCOMPARE(calls(), (QStringList{QStringLiteral("saveDocument(changed)"), QStringLiteral("terminate")}));
        QVERIFY(manager.tasksControllerDictionaryKeys().isEmpty());
    }

    // Picking a category links the task at once and redraws the task tables; "No Category"
    // unlinks it. The menu ticks the linked category before it opens.
    void categoryPicks()
    {
        QABTaskWindowController manager;
        const QVKCalendarTodoPtr picked = task(QStringLiteral("picked"));
        manager.openInSeparateWindowWithTask(picked);
        QCLKTaskKeyNoteController *controller = manager.controllerForTask(uid(picked));
        QMenu *menu = controller->labelMenu();
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("No Category"));
        QCOMPARE(menu->actions().size(), 5); // none, two categories, separator, edit

        // Triggering the action has the effect of choosing the item, without the menu being
        // opened.
        itemNamed(menu, QStringLiteral("HOME"))->trigger();
        QCOMPARE(m_categories.links.value(uid(picked)), QStringLiteral("home"));
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("HOME"));
        // The old link is removed before the new one is added, even though there was none. Both
        // tables are refreshed last, so they redraw with the new category already in place.
        QCOMPARE(calls(), (QStringList{QStringLiteral("removeLink"), QStringLiteral("addLink(home)"),
                                       QStringLiteral("updateTasks"), QStringLiteral("reloadTaskTableView")}));
        // The menu is never shown in this test, so the signal that brings its ticks up to date is
        // emitted by hand.
        emit menu->aboutToShow();
        QVERIFY(itemNamed(menu, QStringLiteral("HOME"))->isChecked());
        QVERIFY(!itemNamed(menu, QStringLiteral("No Category"))->isChecked());

        calls().clear();
        itemNamed(menu, QStringLiteral("No Category"))->trigger();
        // No link may remain at all, not even one to an empty key.
        QVERIFY(!m_categories.links.contains(uid(picked)));
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("No Category"));
        emit menu->aboutToShow();
        QVERIFY(itemNamed(menu, QStringLiteral("No Category"))->isChecked());

        calls().clear();
        itemNamed(menu, QStringLiteral("Edit Categories..."))->trigger();
        // Opening the category editor is the sole call logged: the item leaves the task's link
        // alone and refreshes no table.
        QCOMPARE(calls(), QStringList{QStringLiteral("createNewCategory")});
    }

    // A category added or renamed shows in the menus of every open window at once.
    void menusFollowCategories()
    {
        QABTaskWindowController manager;
        const QVKCalendarTodoPtr one = task(QStringLiteral("one"));
        const QVKCalendarTodoPtr two = task(QStringLiteral("two"));
        // Both windows are open before the category appears, so their menus have been built from
        // the two old keys.
        manager.openInSeparateWindow({one, two});
        m_categories.keys.append(QStringLiteral("travel"));
        // The link is written straight into the map and not through addLinkForKey(), which leaves
        // the notification as the signal for the windows to look again.
        m_categories.links.insert(uid(two), QStringLiteral("travel"));
        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("QABLabelChangedNotification"));
        for (const QVKCalendarTodoPtr &each : {one, two})
            QVERIFY(itemNamed(manager.controllerForTask(uid(each))->labelMenu(), QStringLiteral("TRAVEL")));
        // The button's text has to follow as well as the menu, as this window's task is now linked
        // to the new category.
        QCOMPARE(manager.controllerForTask(uid(two))->labelButton()->text(), QStringLiteral("TRAVEL"));
        // Restores the shared fake. With a third key left in it, the menu counted in
        // categoryPicks() would have six items instead of five.
        m_categories.keys.removeLast();
        m_categories.links.clear();
    }
};

CW_TEST_MAIN(tst_QABTaskWindowController)
#include "tst_QABTaskWindowController.moc"
