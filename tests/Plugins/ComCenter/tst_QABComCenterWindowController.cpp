/*
 * Exercises the window manager for communication records: one window per record, the cascade that
 * places new windows, the category pop-up and the way a quit closes windows. Tests open records
 * through the manager, reach a window's controller by the record's unique id and act on real
 * widgets, for example by triggering a menu item or clicking a message box button. Two local fakes
 * stand at the other end, one keeping category links, the other repeating the application's quit.
 * Both are found through the ClassRegistry, so they have to be registered before the manager needs
 * them.
 */
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillComKit/QCMKRecordKeyNoteController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/WindowCascade.h"
#include "Platform/NotificationCenter.h"
#include "Plugins/ComCenter/QABComCenterWindowController.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKEmail.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QWidget>

namespace {

class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // Category key by object id, so an object has one category at most; an object without one
    // yields an empty string in linkForKey().
    QHash<QString, QString> links;
    QStringList journal;

    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
    QStringList getRecordKeys() override { return {QStringLiteral("work"), QStringLiteral("home")}; }
    QString nameForKey(const QString &key) override { return key == QLatin1String("work") ? QStringLiteral("Work") : QStringLiteral("Home"); }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::red; }
    QImage imageForKey(const QString &) override
    {
        QImage swatch(8, 8, QImage::Format_ARGB32);
        swatch.fill(Qt::red);
        return swatch;
    }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &objectId) override
    {
        // The key comes first in the call although the hash is filed under the object id; the
        // journal keeps the key alone.
        journal.append(QStringLiteral("add(%1)").arg(key));
        links.insert(objectId, key);
    }
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &objectId) override
    {
        journal.append(QStringLiteral("remove"));
        links.remove(objectId);
    }
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override { journal.append(QStringLiteral("createNewCategory")); }
};

// Runs the shell's quit protocol over the one manager, and counts the requests.
class FakeApplication : public QObject, public ApplicationTermination
{
    Q_OBJECT

public:
    // Not owned, and used by terminate() without a null check, so a test has to set it first.
    QABComCenterWindowController *manager = nullptr;
    int requests = 0;
    bool quit = false;

    // One round of a quit: if the manager could close its windows the application is done,
    // otherwise the manager is told to deal with the edited ones. After an answer that lets the
    // quit go on, terminate() runs again, which is the second request counted in quitProtocol().
    void terminate(QObject *) override
    {
        ++requests;
        if (manager->closeAllWindows())
            quit = true;
        else
            manager->closeAllEditedWindows();
    }
};

QCMKRecordPtr chat(const QString &subject)
{
    auto record = std::make_shared<QCMKChat>();
    (void)record->setValueForProperty(subject, kQCMKSubjectProperty);
    return record;
}

void edit(QCMKRecordKeyNoteController *controller)
{
    controller->editRecord(nullptr);
    controller->subjectField()->setText(QStringLiteral("changed"));
    // setText() emits textChanged() but not textEdited(), which QLineEdit keeps for changes by the
    // user, so the signal is sent by hand.
    emit controller->subjectField()->textEdited(QStringLiteral("changed"));
}

// Clicks the button with this text in the first message box found below the window. QVERIFY and
// QFAIL return from this helper, not from the test that called it; the failure is recorded all the
// same.
void answer(QWidget *window, const QString &button)
{
    auto *question = window->findChild<QMessageBox *>();
    QVERIFY(question);
    for (QAbstractButton *candidate : question->buttons()) {
        if (candidate->text() == button) {
            candidate->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            return;
        }
    }
    QFAIL("no such button");
}

} // namespace

class tst_QABComCenterWindowController : public QObject
{
    Q_OBJECT

private:
    // One object for the whole class, so links and journal carry over between tests;
    // categoryPopup() clears the journal before each step it compares.
    FakeCategories m_categories;

private slots:
    void initTestCase()
    {
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
    }

    // The columns are the cascade's state before, the window size, the expected origin and the
    // state after. Placing a window moves the state 20 to the right and 20 down, with y counted
    // from the bottom. A restart first raises the count, then begins at x = 100 plus 30 per count:
    // from 0 to 1 gives 130, from 1 to 2 gives 160.
    void cascade_data()
    {
        QTest::addColumn<double>("deltax");
        QTest::addColumn<double>("deltay");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<double>("nextx");
        QTest::addColumn<double>("nexty");
        QTest::addColumn<int>("nextCount");
        // Screen 1440 x 900 throughout.
        QTest::newRow("first after launch") << 100.0 << 300.0 << 0 << QSizeF(480, 420) << QPointF(100, 300) << 120.0 << 280.0 << 0;
        QTest::newRow("second") << 120.0 << 280.0 << 0 << QSizeF(480, 420) << QPointF(120, 280) << 140.0 << 260.0 << 0;
        // No restart, but the count of 2 still shifts the window: 140 + 2 times 30 = 200. The
        // state itself goes on without the shift, from 140 to 160.
        QTest::newRow("later series shift right") << 140.0 << 260.0 << 2 << QSizeF(480, 420) << QPointF(200, 260) << 160.0 << 240.0 << 2;
        // 1000 + 480 = 1480 passes the screen's 1440, while 960 + 480 in the next row is exactly
        // 1440 and still fits.
        QTest::newRow("too wide restarts") << 1000.0 << 200.0 << 0 << QSizeF(480, 420) << QPointF(130, 448) << 120.0 << 428.0 << 1;
        QTest::newRow("exactly fits") << 960.0 << 200.0 << 0 << QSizeF(480, 420) << QPointF(960, 200) << 980.0 << 180.0 << 0;
        // A y of -10 is under the screen's lower edge and restarts; the 0 in the next row is on
        // the edge and stays.
        QTest::newRow("below the bottom restarts") << 300.0 << -10.0 << 1 << QSizeF(480, 420) << QPointF(160, 448) << 120.0 << 428.0 << 2;
        QTest::newRow("at the bottom stays") << 300.0 << 0.0 << 0 << QSizeF(480, 420) << QPointF(300, 0) << 320.0 << -20.0 << 0;
    }

    void cascade()
    {
        QFETCH(double, deltax);
        QFETCH(double, deltay);
        QFETCH(int, count);
        QFETCH(QSizeF, window);
        QFETCH(QPointF, origin);
        QFETCH(double, nextx);
        QFETCH(double, nexty);
        QFETCH(int, nextCount);
        // Filled in the order deltax, deltay, windowDeltaCount. place() returns the origin and
        // moves this state on, so the state is checked after the call.
        WindowCascade state{deltax, deltay, count};
        QCOMPARE(state.place(QSizeF(1440, 900), window), origin);
        QCOMPARE(state.deltax, nextx);
        QCOMPARE(state.deltay, nexty);
        QCOMPARE(state.windowDeltaCount, nextCount);
    }

    void cascadeState()
    {
        const WindowCascade start = WindowCascade::initial(900);
        QCOMPARE(start.deltax, 100.0);
        QCOMPARE(start.deltay, 300.0);
        QCOMPARE(start.windowDeltaCount, 0);
        // Turns a bottom-left origin into Qt's top-left one: screen height 900 less the lower edge
        // at 300 less the window's height of 420 gives 180.
        QCOMPARE(WindowCascade::topLeftFor(QPointF(100, 300), 900, 420), QPointF(100, 180));
    }

    // Opening an open record brings its window forward without a second window or a move; the
    // cascade moves on only for new windows.
    void openOncePerRecord()
    {
        QABComCenterWindowController manager;
        const QCMKRecordPtr first = chat(QStringLiteral("one"));
        manager.openInSeparateWindow({first, chat(QStringLiteral("two"))});
        QCOMPARE(manager.openRecordIds().size(), 2);
        QWidget *window = manager.controllerForRecord(first->uniqueId())->recordWindow();
        QVERIFY(window->isVisible());
        QVERIFY(!manager.controllerForRecord(first->uniqueId())->isEditing());
        // A copy, so the comparison below can tell whether the manager's own cascade has moved.
        const WindowCascade before = manager.cascade();
        const QPoint position = window->pos();
        manager.editInSeparateWindowIsEdited(first, true);
        QCOMPARE(manager.openRecordIds().size(), 2);
        QCOMPARE(window->pos(), position);
        QCOMPARE(manager.cascade().deltax, before.deltax);
        QVERIFY(manager.controllerForRecord(first->uniqueId())->isEditing());
        QVERIFY(manager.isRecordEdited(first));
        manager.forceClosingWindowsForRecords({first});
        QCOMPARE(manager.openRecordIds().size(), 1);
        QVERIFY(!window->isVisible() || !manager.controllerForRecord(first->uniqueId()));
    }

    void editOpensNothingForMailsAndPlainRecords()
    {
        QABComCenterWindowController manager;
        manager.editInSeparateWindowIsEdited(std::make_shared<QCMKEmail>(), false);
        manager.editInSeparateWindowIsEdited(std::make_shared<QCMKRecord>(), true);
        QVERIFY(manager.openRecordIds().isEmpty());
        manager.editInSeparateWindow({std::make_shared<QCMKCall>()});
        QCOMPARE(manager.openRecordIds().size(), 1);
    }

    // The pop-up shows the linked category, marks it when it opens, and links what is chosen.
    void categoryPopup()
    {
        QABComCenterWindowController manager;
        const QCMKRecordPtr record = chat(QStringLiteral("one"));
        manager.openInSeparateWindow({record});
        QCMKRecordKeyNoteController *controller = manager.controllerForRecord(record->uniqueId());
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("No Category"));
        QMenu *menu = controller->labelMenu();
        QVERIFY(menu);
        QStringList titles;
        for (QAction *item : menu->actions())
            titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(titles, QStringList({"No Category", "Work", "Home", "-", "Edit Categories..."}));
        // The menu is not really opened, so aboutToShow() is sent by hand; the check marks are
        // brought up to date on it.
        emit menu->aboutToShow();
        QVERIFY(menu->actions().at(0)->isChecked());

        m_categories.journal.clear();
        menu->actions().at(1)->trigger();
        // The link is removed before the new one is added, even though there was none yet.
        // Choosing No Category further down stops after the removal.
        QCOMPARE(m_categories.journal, QStringList({"remove", "add(work)"}));
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("Work"));
        emit menu->aboutToShow();
        QVERIFY(!menu->actions().at(0)->isChecked());
        QVERIFY(menu->actions().at(1)->isChecked());

        m_categories.journal.clear();
        menu->actions().at(4)->trigger();
        QCOMPARE(m_categories.journal, QStringList({"createNewCategory"}));

        // Changes the link without the manager's knowledge, so the button needs
        // reloadRecordLabel() to show Home.
        m_categories.links.insert(record->uniqueId(), QStringLiteral("home"));
        manager.reloadRecordLabel(record);
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("Home"));
        m_categories.journal.clear();
        menu->actions().at(0)->trigger();
        QCOMPARE(m_categories.journal, QStringList({"remove"}));
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("No Category"));

        // After this notification the window has another menu, so a pointer taken from labelMenu()
        // earlier is out of date.
        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("QABLabelChangedNotification"));
        QVERIFY(controller->labelMenu() != menu);
    }

    void quitProtocol_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("quit");
        QTest::newRow("save") << "Save" << true;
        QTest::newRow("discard") << "Don't Save" << true;
        QTest::newRow("cancel") << "Cancel" << false;
    }

    // Three windows, the second edited: the quit closes the first, stops, asks the edited one;
    // after Save or Don't Save the application quits, after Cancel the quit is over for good.
    void quitProtocol()
    {
        QFETCH(QString, choice);
        QFETCH(bool, quit);
        QABComCenterWindowController manager;
        FakeApplication application;
        application.manager = &manager;
        // The repeated quit reaches the fake through this name, so it has to be registered before
        // the question is answered.
        ClassRegistry::registerObject<FakeApplication, ApplicationTermination>(ClassName::QABApplication, &application);
        const QList<QCMKRecordPtr> records = {chat(QStringLiteral("a")), chat(QStringLiteral("b")), chat(QStringLiteral("c"))};
        manager.openInSeparateWindow(records);
        QCMKRecordKeyNoteController *edited = manager.controllerForRecord(records[1]->uniqueId());
        edit(edited);
        QWidget *editedWindow = edited->recordWindow();

        application.terminate(nullptr);
        // Window a was closed, the edited b stopped the round, and c was not reached.
        QCOMPARE(manager.openRecordIds(), QStringList({records[1]->uniqueId(), records[2]->uniqueId()}));
        QVERIFY(manager.mustCloseAllWindow());
        QVERIFY(!application.quit);
        answer(editedWindow, choice);
        QCOMPARE(application.quit, quit);
        // Save and Don't Save lead to a second terminate(), after which b and c are closed too.
        // Cancel leaves the one request and two open windows.
        QCOMPARE(application.requests, quit ? 2 : 1);
        QCOMPARE(manager.openRecordIds().size(), quit ? 0 : 2);
        if (!quit) {
            QVERIFY(!manager.mustCloseAllWindow());
            // A later close of that window is no longer part of a quit.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Objects given to deleteLater() have just been destroyed, so answer() cannot pick up
            // a message box on its way out. close() returns false because the edited window
            // refuses to go until the new question is answered.
            QVERIFY(!editedWindow->close());
            answer(editedWindow, QStringLiteral("Don't Save"));
            QCOMPARE(manager.openRecordIds().size(), 1);
            QCOMPARE(application.requests, 1);
            QVERIFY(!application.quit);
        }
        // The fake is a local variable, so its address must not stay registered beyond this row.
        ClassRegistry::unregisterClass(ClassName::QABApplication);
    }

    void screenshotEditWindow()
    {
        QABComCenterWindowController manager;
        auto call = std::make_shared<QCMKCall>();
        (void)call->setValueForProperty(QStringLiteral("Quarterly figures"), kQCMKSubjectProperty);
        (void)call->setValueForProperty(qint64(1), kQCMKDirectionProperty);
        (void)call->setValueForProperty(qint64(754), kQCMKDurationProperty);
        (void)call->setValueForProperty(QStringLiteral("Asked for the March numbers."), kQCMKCommentProperty);
        manager.editInSeparateWindowIsEdited(call, false);
        QWidget *window = manager.controllerForRecord(call->uniqueId())->recordWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(window->grab().toImage().save(QStringLiteral(SCREENSHOTS "/com-record-window-edit.png")));
    }
};

// Both fakes and the test class use Q_OBJECT in this source file, so its moc output has to be
// included at the end.
CW_TEST_MAIN(tst_QABComCenterWindowController)
#include "tst_QABComCenterWindowController.moc"
