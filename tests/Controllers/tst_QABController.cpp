/*
 * Drives one shared QABController through its window, mode selector, search field, badge,
 * exception alert and plug-ins. Recording controllers registered under the names the controller
 * looks up write the calls they receive into one journal, which the tests compare with the
 * expected calls. The journal is emptied before each test, but the window, the active mode and the
 * field keep their state, so order counts: the check of the untouched start precedes the mode
 * switches, and the search test needs a mode to be active already. Exceptions are provoked with a
 * throwing event handler and followed through the log and the open message boxes.
 */
#include "Controllers/QABApplication.h"
#include "Controllers/QABController.h"
#include "QuillFoundationKit/QFKImage.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "LogCapture.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/NotificationCenter.h"
#include "RecordingController.h"
#include "ShellTestMain.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

QStringList calls()
{
    return RecordingController::calls();
}

// Throws from inside an event handler, with a reason the test sets beforehand. Only QEvent::User
// triggers it; other events keep QObject's handling, so the object can be created and destroyed
// normally.
class Thrower : public QObject
{
public:
    std::string reason;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error(reason);
        return QObject::event(event);
    }
};

// The controller hands out no pointer to its alert, so it is looked up among the application's
// top-level widgets. Hidden boxes are left out, because a dismissed box may still exist until it
// is deleted.
QList<QMessageBox *> openAlerts()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

} // namespace

class TestQABController : public QObject
{
    Q_OBJECT

private:
    // The shared instance, not owned here; what one test does to it is still there in the next.
    QABController *controller = nullptr;
    // Kept so that switchingModes can check the active controller by its address and not just by
    // its name.
    RecordingController *contacts = nullptr;

private slots:
    // The registrations have to come before sharedInstance(), because creating the controller
    // already asks the three mode controllers for their views. Registered later, they would miss
    // those calls and the journal comparison would fail.
    void initTestCase()
    {
        contacts = RecordingController::registerAs(QStringLiteral("QABContactController"));
        for (const char *name : {"QABTaskController", "QABComCenterController", "QABContactPluginController",
                                 "QABComPluginController", "QABAddressBookController", "QABRDVController"})
            RecordingController::registerAs(QLatin1String(name));
        controller = QABController::sharedInstance();
        QVERIFY(controller);
        // Asking for the pages' views made the modes, in their order.
        QCOMPARE(calls(), (QStringList{QStringLiteral("QABContactController.contactMainView"),
                                       QStringLiteral("QABTaskController.taskMainView"),
                                       QStringLiteral("QABComCenterController.comMainView")}));
    }

    void cleanupTestCase() { RecordingController::unregisterAll(); }

    // Also discards the view requests recorded during initTestCase, so a test sees just the calls
    // it caused itself.
    void init() { RecordingController::journal.clear(); }

    // Has to run before the other tests: switchingModes shows the window and activates a mode,
    // after which the checks for a hidden window and a null active controller would fail.
    void createdHiddenWithOnePagePerMode()
    {
        QCOMPARE(QABController::sharedInstance(), controller);
        QVERIFY(!controller->mainWindow()->isVisible());
        QVERIFY(!controller->mainSegment()->isEnabled());
        QVERIFY(!controller->activeMainController());
        QCOMPARE(controller->mainSegment()->numberOfButtons(), 3);
        const PageStack *pages = controller->mainTabView();
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->indexOfIdentifier(QStringLiteral("QABContactController")), 0);
        QCOMPARE(pages->indexOfIdentifier(QStringLiteral("QABTaskController")), 1);
        QCOMPARE(pages->indexOfIdentifier(QStringLiteral("QABComCenterController")), 2);
        QCOMPARE(qobject_cast<QLabel *>(pages->widget(1))->text(), QStringLiteral("QABTaskController"));
        QCOMPARE(controller->mainWindow()->minimumFrameSize(), QSize(800, 600));
    }

    // Walks contacts, tasks, contacts, communication center and tasks again. Each switch is
    // checked by the calls it sends and by a choice of window title, selected page and highlighted
    // button, which have to move together.
    void switchingModes()
    {
        QABMainWindow *window = controller->mainWindow();
        controller->contactButtonActivated(nullptr);
        QCoreApplication::processEvents(); // startTabViews waits for the next turn
        QCOMPARE(calls(), (QStringList{
                              QStringLiteral("QABContactController.updateContactMainViewForPluginNode(node of QABContactPluginController)"),
                              QStringLiteral("QABAddressBookController.startTabViews"),
                          }));
        QVERIFY(window->isVisible());
        // activeMainController() returns a different type from RecordingController, so the
        // dynamic_cast is needed before the two addresses can be compared.
        QCOMPARE(dynamic_cast<RecordingController *>(controller->activeMainController()), contacts);
        QCOMPARE(controller->mainTabView()->selectedIdentifier(), QStringLiteral("QABContactController"));
        QCOMPARE(controller->mainSegment()->highligthedButtonIndex(), 0);

        // The mode on show: nothing at all.
        RecordingController::journal.clear();
        window->setWindowTitle(QStringLiteral("Cardwell - AddressBook"));
        controller->contactButtonActivated(nullptr);
        QCoreApplication::processEvents();
        QVERIFY(calls().isEmpty());

        // The journal was just found empty, so the single entry expected next can only come from
        // this switch.
        controller->taskButtonActivated(nullptr);
        QCOMPARE(calls(), QStringList{QStringLiteral("QABTaskController.reloadTaskView")});
        QCOMPARE(window->windowTitle(), QStringLiteral("Cardwell - Tasks"));
        QCOMPARE(controller->mainTabView()->selectedIdentifier(), QStringLiteral("QABTaskController"));
        QCOMPARE(controller->mainSegment()->highligthedButtonIndex(), 1);

        // Back to contacts: the title is the contact frame's business.
        controller->contactButtonActivated(nullptr);
        QCOMPARE(window->windowTitle(), QStringLiteral("Cardwell - Tasks"));

        // Drops what the return to contacts recorded, which is not checked here, so that the next
        // comparison sees the communication center's call alone.
        RecordingController::journal.clear();
        controller->comButtonActivated(nullptr);
        QCOMPARE(calls(), QStringList{QStringLiteral(
                              "QABComCenterController.updateContactMainViewForPluginNode(node of QABComPluginController)")});
        QCOMPARE(window->windowTitle(), QStringLiteral("Cardwell - Communication Center"));
        QCOMPARE(controller->mainSegment()->highligthedButtonIndex(), 2);

        // A click on the selector goes the same way.
        controller->mainSegment()->setEnabled(true);
        RecordingController::journal.clear();
        // QAbstractButton::click() does nothing on a disabled button, and the selector starts out
        // disabled; without enabling it first the journal would stay empty. Index 1 is the task
        // mode.
        controller->mainSegment()->buttonAtIndex(1)->click();
        QCOMPARE(calls(), QStringList{QStringLiteral("QABTaskController.reloadTaskView")});
        QCOMPARE(controller->mainTabView()->selectedIdentifier(), QStringLiteral("QABTaskController"));
    }

    // Checks the minimum in two ways: through a real resize of the window, and by asking
    // windowWillResizeToSize directly what it would make of a proposed size.
    void windowKeepsItsMinimumSize()
    {
        QABMainWindow *window = controller->mainWindow();
        window->makeKeyAndOrderFront();
        RecordingController::journal.clear();
        // At least 800 x 600 with its decorations, or the screen's room when it has less.
        const QSize room = WindowPlacement::availableArea(window->screen()).size();
        // QWidget sizes exclude the window frame, so its margins are taken off the outer 800 x
        // 600. With margins of 1 left, 1 right, 30 top and 1 bottom, the result would be 798 x
        // 569. On a screen with room for 780 x 560, boundedTo cuts to that first.
        const QSize minimum = QSize(800, 600).boundedTo(room).shrunkBy(WindowPlacement::decorations(window));
        QCOMPARE(window->minimumSize(), minimum);
        window->resize(700, 500);
        // The window system may apply or report the new size later, so the comparison is retried
        // while events are processed.
        QTRY_COMPARE(window->size(), minimum);
        const QStringList modes{QStringLiteral("QABContactController"), QStringLiteral("QABTaskController"),
                                QStringLiteral("QABComCenterController")};
        // The expected order is three locks in mode order, then three unlocks, not a lock and
        // unlock per mode: the split views of the hidden pages are held as well while the window
        // changes size.
        QStringList locks;
        for (const QString &mode : modes)
            locks << mode + QStringLiteral(".lockSplitViews");
        for (const QString &mode : modes)
            locks << mode + QStringLiteral(".unlockSplitViews");
        // Only the first six entries are compared, since further resize events can append more
        // rounds.
        QCOMPARE(RecordingController::journal.mid(0, 6), locks);

        // One pixel above 800 x 600 in both directions has to pass unchanged.
        window->resize(801, 601);
        QTRY_COMPARE(window->size(), QSize(801, 601));
        QCOMPARE(controller->windowWillResizeToSize(window, QSize(700, 500)), minimum);
        // Width and height are limited separately: 1200 is kept while 500 is raised to the minimum
        // height.
        QCOMPARE(controller->windowWillResizeToSize(window, QSize(1200, 500)), QSize(1200, minimum.height()));
    }

    void searchField()
    {
        QLineEdit *field = controller->searchTextField();
        controller->enableSearchTextField();
        // Search calls go to whichever mode is active, so the expected prefix is read at run time.
        // A mode must be active by now, as switchingModes leaves it; otherwise the cast gives
        // null, which is dereferenced here.
        const QString active = dynamic_cast<RecordingController *>(controller->activeMainController())->name;

        // tintin changes the text without starting a search: the journal is still empty after one
        // call with a name and one with a null string.
        controller->tintin(QStringLiteral("Smith"));
        QCOMPARE(field->text(), QStringLiteral("Smith"));
        controller->tintin(QString());
        QCOMPARE(field->text(), QString());
        QVERIFY(calls().isEmpty());

        controller->tintin(QStringLiteral("Smith"));
        // Unlike tintin with a null string, this clears the field and also tells the active
        // controller, once, so that it can drop its search results.
        controller->resetSearch();
        QCOMPARE(field->text(), QString());
        QCOMPARE(calls(), QStringList{active + QStringLiteral(".searchActivated(QLineEdit)")});

        RecordingController::journal.clear();
        QTest::keyClicks(field, QStringLiteral("ab"));
        QCOMPARE(calls().size(), 2); // the field searches as the user types

        controller->disableSearchTextField();
        QVERIFY(!field->isEnabled());
        // The controller is shared, so the field is handed on enabled.
        controller->enableSearchTextField();
    }

    void findPutsTheCursorInTheSearchField()
    {
        QABMainWindow *window = controller->mainWindow();
        window->makeKeyAndOrderFront();
        // Key shortcuts and hasFocus() depend on the window being active, which the window system
        // grants some time after the request.
        QVERIFY(QTest::qWaitForWindowActive(window));
        controller->enableSearchTextField();
        // Takes the focus away from the field, so that the hasFocus() check proves the shortcut
        // moved it there.
        controller->mainTabView()->setFocus();
        RecordingController::journal.clear();
        QTest::keySequence(window, QKeySequence::Find);
        QVERIFY(controller->searchTextField()->hasFocus());
        QVERIFY(calls().isEmpty()); // no search started
    }

    // The observer and the event filter append to the same list, so its order shows which came
    // first: the notification about changed modifiers or the delivery of the key to the focused
    // widget.
    void modifierKeysAnnouncedBeforeDispatch()
    {
        QABMainWindow *window = controller->mainWindow();
        window->makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QStringList seen;
        QObject observer;
        NotificationCenter::defaultCenter()->addObserver(
            &observer, QABApplication::SomeModifierKeysPressedNotification, nullptr, [&seen](const Notification &n) {
                seen << QStringLiteral("notification %1").arg(n.userInfo.value(QABApplication::ModifierFlagsKey).toInt());
            });
        struct KeyWatch : QObject
        {
            QStringList *seen;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
                    *seen << QStringLiteral("key");
                // Returning false lets the event travel on, so watching does not change what the
                // field receives.
                return false;
            }
        } watch;
        watch.seen = &seen;
        controller->enableSearchTextField();
        QWidget *focus = controller->searchTextField();
        focus->setFocus();
        focus->installEventFilter(&watch);

        // As X11 reports them, with the keys down before the change; Qt turns that into the
        // keys down after it.
        QTest::simulateEvent(window->windowHandle(), true, Qt::Key_Shift, Qt::NoModifier, QString(), false, -1);
        QTest::simulateEvent(window->windowHandle(), false, Qt::Key_Shift, Qt::ShiftModifier, QString(), false, -1);
        // The press announces Shift and the release announces 0, each ahead of its key event. Had
        // the announcement followed delivery, the entries would come in swapped pairs.
        QCOMPARE(seen, (QStringList{QStringLiteral("notification %1").arg(int(Qt::ShiftModifier)), QStringLiteral("key"),
                                    QStringLiteral("notification 0"), QStringLiteral("key")}));

        // A plain letter and a click leave the modifiers as they were, so no notification may
        // appear. The check that the list is not empty shows that the key really arrived;
        // otherwise its silence about notifications would prove nothing.
        seen.clear();
        QTest::keyClick(window->windowHandle(), Qt::Key_A);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
        QVERIFY(!seen.isEmpty());
        QVERIFY(!seen.join(u' ').contains(QStringLiteral("notification")));
        focus->removeEventFilter(&watch);
    }

    // One and two characters share an image, three to five have their own, and from the
    // six-character row an empty name is expected.
    void badgeImageByLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("image");
        QTest::newRow("one digit") << QStringLiteral("7") << QStringLiteral("newBadge1&2.tiff");
        QTest::newRow("two") << QStringLiteral("42") << QStringLiteral("newBadge1&2.tiff");
        QTest::newRow("three") << QStringLiteral("123") << QStringLiteral("newBadge3.tiff");
        QTest::newRow("four") << QStringLiteral("1234") << QStringLiteral("newBadge4.tiff");
        QTest::newRow("five") << QStringLiteral("12345") << QStringLiteral("newBadge5.tiff");
        QTest::newRow("six: none") << QStringLiteral("123456") << QString();
    }

    // Beyond the name, checks that the image can really be loaded from the bundle; an empty name
    // stands for no badge and has nothing to load.
    void badgeImageByLength()
    {
        QFETCH(QString, text);
        QFETCH(QString, image);
        QCOMPARE(QABController::badgeImageNameForText(text), image);
        if (!image.isEmpty())
            QVERIFY(!QFK::imageNamedInBundleForClass(image, QStringLiteral("QABApplication")).isNull());
    }

    void badgeDrawnOnAFreshIcon()
    {
        // QImage's comparison takes the pixel format into account as well as the pixels, which is
        // why the plain icon is converted before it is compared with the badged one.
        const QImage plain = QABApplication::plainApplicationIconImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!plain.isNull());
        controller->displayBadgeWithNumber(QStringLiteral("7"));
        const QImage once = QABApplication::applicationIconImage();
        // The same number again must give an identical image. Drawn over the already badged icon,
        // half-transparent badge pixels would grow denser and the comparison would fail.
        controller->displayBadgeWithNumber(QStringLiteral("7"));
        QCOMPARE(QABApplication::applicationIconImage(), once); // badges never pile up
        QCOMPARE(once.size(), plain.size());
        QVERIFY(once != plain);
        const QImage badge = QFK::imageNamedInBundleForClass(QStringLiteral("newBadge1&2.tiff"), QStringLiteral("QABApplication"));
        // The badge is in the top right corner; the bottom left is the plain icon.
        const QColor corner = once.pixelColor(once.width() - badge.width() + 6, badge.height() / 2);
        // The sampled point lies 6 pixels inside the badge's left edge, at half its height: for a
        // 128 pixel wide icon and a 40 pixel wide badge, x is 128 - 40 + 6 = 94. Ranges are used
        // for red and green in place of one exact color, and the color's name is printed on
        // failure.
        QVERIFY2(corner.red() > 150 && corner.green() < 120, qPrintable(corner.name()));
        QCOMPARE(once.pixel(4, once.height() - 20), plain.pixel(4, plain.height() - 20));
    }

    // The rows separate two kinds of match. Some known reasons are recognised with other text
    // around them, while the timeout must be equal as a whole: a single added full stop makes it
    // an unknown exception that is shown.
    void unexpectedExceptions_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("shown");
        QTest::newRow("known: unique id") << QStringLiteral("Invalid parameter not satisfying: uniqueId != nil && [uniqueId length] > 37") << false;
        QTest::newRow("known: base64 inside") << QStringLiteral("*** -[NSNull abEncodeBase64DataBreakLines:allowSlash:padChar:]: sent") << false;
        QTest::newRow("known: nil string inside") << QStringLiteral("x -[NSPlaceholderMutableString initWithString:]: nil string y") << false;
        QTest::newRow("known: port coder") << QStringLiteral("[NSPortCoder sendBeforeTime:sendReplyPort:] timed out") << false;
        QTest::newRow("known: timeout") << QStringLiteral("connection timeout: did not receive reply") << false;
        QTest::newRow("timeout with a full stop is not equal") << QStringLiteral("connection timeout: did not receive reply.") << true;
        // The percent signs must reach the alert unchanged, so the reason may not be used as a
        // format string on the way.
        QTest::newRow("formats shown as written") << QStringLiteral("disk %@ is %d%% full") << true;
    }

    void unexpectedExceptions()
    {
        QFETCH(QString, reason);
        QFETCH(bool, shown);
        LogCapture log;
        // The exception string outlives a row, so a suppressed exception is checked against the
        // value found here and not against an empty string.
        const QString before = controller->exceptionString();
        Thrower thrower;
        thrower.reason = reason.toStdString();
        QEvent event(QEvent::User);
        // sendEvent delivers synchronously, so the exception has been dealt with by the time it
        // returns. It returns with the alert still open, which means the alert must not block in
        // an event loop of its own.
        QCoreApplication::sendEvent(&thrower, &event); // the application object catches it

        // The log line is expected for known and unknown reasons alike; only the alert and the
        // stored string depend on the reason.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("QABApplication: an exception escaped an event handler: "
                                                         "std::runtime_error, ") + reason});
        const QList<QMessageBox *> alerts = openAlerts();
        if (!shown) {
            QVERIFY(alerts.isEmpty());
            QCOMPARE(controller->exceptionString(), before);
            return;
        }
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(controller->exceptionString(), QStringLiteral("std::runtime_error, ") + reason);
        QCOMPARE(alerts.first()->text(), QStringLiteral("Cardwell - Bugs Catcher"));
        QCOMPARE(alerts.first()->informativeText(),
                 QStringLiteral("std::runtime_error, ") + reason + QStringLiteral("\n\nDo you want to send us this \"bug\" ?"));
        QCOMPARE(alerts.first()->buttons().size(), 2);
        // Closes the box without agreeing to send, and the wait after it keeps the box from being
        // counted in the next row.
        alerts.first()->reject();
        QTRY_VERIFY(openAlerts().isEmpty());
    }

    // Two files that are not libraries lie in the folder, yet a single log line is expected:
    // Junk.so is tried and reported, while .DS_Store is passed over silently.
    void pluginsThatDoNotLoadAreLogged()
    {
        QTemporaryDir folder;
        QFile junk(folder.filePath(QStringLiteral("Junk.so")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
        // Closing writes out the buffered bytes before the loader looks at the file.
        junk.close();
        QFile dsStore(folder.filePath(QStringLiteral(".DS_Store")));
        QVERIFY(dsStore.open(QIODevice::WriteOnly));
        dsStore.close();
        LogCapture log;
        QABController::loadBundles(folder.path());
        QCOMPARE(log.lines(), QStringList{QStringLiteral("QABController: bundle: %1 failed loading !").arg(junk.fileName())});
    }

    void sharingButtonGoesToTheSharingPlugIn()
    {
        controller->sharingStatusButton()->click();
        // The button itself arrives as the sender, which the journal shows by its class name.
        QCOMPARE(calls(), QStringList{QStringLiteral("QABRDVController.shareContactsButtonActivated(QToolButton)")});
    }
};

CW_TEST_MAIN(TestQABController)
#include "tst_QABController.moc"
