/*
 * Starts and quits the main window controller with its collaborators replaced by recording fakes,
 * and compares the journal of their calls with the expected order. The fakes are registered by
 * class name before the delegate is made, so the program's own lookups find them. Qt Test runs the
 * slots in declaration order and they build on each other: the first launch creates the delegate
 * and window the others reuse, the cancelled quit leaves the mode the final quit stores, and that
 * final quit cannot be repeated. Each test or data row begins with an empty journal, while the
 * user defaults carry over.
 */
#include "Controllers/QABApplication.h"
#include "Controllers/QABController.h"
#include "Controllers/QABMenuController.h"
#include "FakeClock.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "RecordingController.h"
#include "ShellTestMain.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <memory>

namespace {

// The names under which fakes are registered, so each must match the name the program looks up.
// The order has no meaning here; the expected order of calls is spelled out in the tests.
const QStringList StartedControllers{
    QStringLiteral("QABBuddyStatus"),         QStringLiteral("QABIChatScannerModel"),
    QStringLiteral("QABIChatScannerController"), QStringLiteral("QABContactController"),
    QStringLiteral("QABTaskController"),      QStringLiteral("QABComCenterController"),
    QStringLiteral("QABPhoneController"),     QStringLiteral("QABAppearanceController"),
    QStringLiteral("QABUpdateController"),    QStringLiteral("QABAssistantController"),
    QStringLiteral("QMEKDocumentController"), QStringLiteral("QABLabelController"),
    QStringLiteral("QABAddressBookMailTemplates"), QStringLiteral("QABPhoneFormatController"),
    QStringLiteral("QABDocumentMergeController"),
};
// The order matters: quitInOrder builds its expected journal from this list, one closeAllWindows
// for each manager in turn.
const QStringList WindowManagers{QStringLiteral("QABContactWindowController"), QStringLiteral("QABTaskWindowController"),
                                 QStringLiteral("QABComCenterWindowController"), QStringLiteral("QABGroupWindowController")};

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QStringList calls()
{
    return RecordingController::calls();
}

// Keeps the journal entries that contain one of the given texts, in journal order and not in the
// order of the arguments. An entry that contains two of the texts is listed twice, so the texts
// passed together should not overlap within one entry.
QStringList only(const QStringList &operations)
{
    QStringList result;
    for (const QString &entry : calls()) {
        for (const QString &operation : operations) {
            if (entry.contains(operation))
                result << entry;
        }
    }
    return result;
}

} // namespace

class TestShellStartStop : public QObject
{
    Q_OBJECT

private:
    // Made in firstLaunchInOrder and kept as a member, so that it outlives that test and still
    // serves the terminate calls of the quit tests.
    std::unique_ptr<QABMenuController> delegate;
    // Looked up by class name when a test has to change a fake's answer, as the quit tests do with
    // closeAllWindowsAnswer.
    QHash<QString, RecordingController *> fakes;

private slots:
    void initTestCase()
    {
        QABMenuController::initializeClass();
        // The second argument is true for QABBuddyStatus alone, the one name whose sharedInstance
        // call is part of the expected launch journal.
        for (const QString &name : StartedControllers + WindowManagers)
            fakes.insert(name, RecordingController::registerAs(name, name == QLatin1String("QABBuddyStatus")));
        // Registered as a creatable class, not as a shared fake: the start makes a checker, uses
        // it and lets it go, and the journal shows this as init, startCheckingMetadataFiles and
        // release.
        ClassRegistry::registerCreatable<RecordingMetadataChecker, MetadataChecker>(QStringLiteral("QABMetadataCheckerController"));
    }

    void cleanupTestCase()
    {
        RecordingController::unregisterAll();
        ClassRegistry::unregisterClass(QStringLiteral("QABMetadataCheckerController"));
        QDir(Paths::temporaryFolder()).removeRecursively();
    }

    // Qt Test calls this before every test function and every data row. The journal is shared by
    // all fakes, so without this a row would also see the calls of the row before.
    void init() { RecordingController::journal.clear(); }

    // An empty profile: the registered defaults ask for the first-run assistant.
    void firstLaunchInOrder()
    {
        // Replaces real time, so that the one-second delay checked at the end is stepped through
        // exactly, without waiting.
        FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc()));
        delegate = std::make_unique<QABMenuController>();
        QABApplication::sharedInstance()->finishLaunching({});

        // The whole journal is compared, so an extra call fails as well as a missing or misplaced
        // one. No metadata check and no update timer appear, because the start ends with the
        // assistant.
        QCOMPARE(calls(), (QStringList{
                              QStringLiteral("QMEKDocumentController.setCanCreateDocuments(false)"),
                              QStringLiteral("QABContactController.contactMainView"),
                              QStringLiteral("QABTaskController.taskMainView"),
                              QStringLiteral("QABComCenterController.comMainView"),
                              QStringLiteral("QABBuddyStatus.sharedInstance"),
                              QStringLiteral("QABIChatScannerModel.setDelegate(QABIChatScannerController)"),
                              QStringLiteral("QABIChatScannerModel.applicationIsStarting"),
                              QStringLiteral("QABContactController.applicationIsStarting"),
                              QStringLiteral("QABTaskController.applicationIsStarting"),
                              QStringLiteral("QABComCenterController.applicationIsStarting"),
                              QStringLiteral("QABPhoneController.applicationIsStarting"),
                              QStringLiteral("QABAppearanceController.applyAppearance"),
                              QStringLiteral("QABContactController.updateContactMainViewForPluginNode"), // no source list yet
                              QStringLiteral("QABAssistantController.showAssistantWindow"),
                          }));
        QABController *controller = QABController::sharedInstance();
        QVERIFY(controller->mainWindow()->isVisible());
        QVERIFY(controller->searchTextField()->isEnabled());
        QVERIFY(controller->mainSegment()->isEnabled());

        // The documents of the launch are opened one second after the start.
        RecordingController::journal.clear();
        // Checks both sides of the limit: at 999 ms, with pending events handled, documents are
        // still refused; one more millisecond makes 1000 and they are allowed.
        clock.advance(999);
        QCoreApplication::processEvents();
        QVERIFY(!calls().contains(QStringLiteral("QMEKDocumentController.setCanCreateDocuments(true)")));
        clock.advance(1);
        QTRY_VERIFY(calls().contains(QStringLiteral("QMEKDocumentController.setCanCreateDocuments(true)")));
    }

    void startVariants_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("mailBundleFolder"); // where CWMailBundle.mailbundle is, if anywhere
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("mailBundleKeyAfter");

        const QString assistant = QStringLiteral("QABAssistantShouldLaunchAssistant");
        const QString mail = QStringLiteral("2.5.1_QABAssistantShouldUpdateMailBundle");
        // The full life of one checker. These entries are expected together in each row where the
        // assistant stays away.
        const QStringList check{QStringLiteral("QABMetadataCheckerController.init"),
                                QStringLiteral("QABMetadataCheckerController.startCheckingMetadataFiles"),
                                QStringLiteral("QABMetadataCheckerController.release")};
        const QString timer = QStringLiteral("QABUpdateController.startTimer");

        // The mail key is still true afterwards: with the assistant on show, the start does not
        // get as far as clearing it.
        QTest::newRow("assistant: nothing after it")
            << QVariantMap{{assistant, true}, {mail, true}} << QStringLiteral("Bundles")
            << QStringList{QStringLiteral("QABAssistantController.showAssistantWindow")} << true;
        QTest::newRow("no assistant: metadata checked") << QVariantMap{{assistant, false}} << QString() << check << false;
        // The timer needs both uploadType 1 and a last upload date, and it starts before the
        // metadata check. The next row leaves out the date and expects no timer.
        QTest::newRow("automatic updates with a date")
            << QVariantMap{{assistant, false}, {QStringLiteral("uploadType"), 1},
                           {QStringLiteral("lastUploadDate"), QStringLiteral("2024-02-01")}}
            << QString() << QStringList{timer} + check << false;
        QTest::newRow("automatic updates without a date")
            << QVariantMap{{assistant, false}, {QStringLiteral("uploadType"), 1}} << QString() << check << false;
        // This row and the next differ only in whether the bundle folder exists and expect the
        // same result, so the key is cleared without regard to what is on disk.
        QTest::newRow("mail plug-in request dropped, even with a plug-in there")
            << QVariantMap{{assistant, false}, {mail, true}} << QStringLiteral("Bundles") << check << false;
        QTest::newRow("no mail plug-in: key cleared all the same")
            << QVariantMap{{assistant, false}, {mail, true}} << QString() << check << false;
    }

    void startVariants()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, mailBundleFolder);
        QFETCH(QStringList, expected);
        QFETCH(bool, mailBundleKeyAfter);
        const QString mail = QStringLiteral("2.5.1_QABAssistantShouldUpdateMailBundle");
        // Defaults outlive a row, so the keys that only some rows set are removed first. The
        // assistant key is not in the list because each row sets it.
        for (const QString &key : {QStringLiteral("uploadType"), QStringLiteral("lastUploadDate"), mail})
            defaults()->removeObjectForKey(key);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            defaults()->setObjectForKey(it.value(), it.key());
        const QString mailFolder = Paths::home() + QStringLiteral("/Library/Mail");
        // Removed for each row, so that a bundle made by an earlier row cannot stand in for one
        // this row says is absent.
        QDir(mailFolder).removeRecursively();
        if (!mailBundleFolder.isEmpty())
            QVERIFY(QDir().mkpath(mailFolder + u'/' + mailBundleFolder + QStringLiteral("/CWMailBundle.mailbundle")));

        // Only the controller's part of the start is repeated, on the controller made by the first
        // launch; the application does not finish launching again.
        QABController::sharedInstance()->applicationIsStarting();
        QCOMPARE(only({QStringLiteral("startTimer"), QStringLiteral("Assistant"), QStringLiteral("MetadataChecker")}),
                 expected);
        // A key that was removed or never set reads as false, which is why rows without the mail
        // key expect false too.
        QCOMPARE(defaults()->boolForKey(mail), mailBundleKeyAfter);
    }

    void storedModeShownAtStart_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        // The row order is part of the test. The shown modes run 1, 2, 0, 2, 0, 1, 0, so no two
        // neighbours are equal and each row has to make a real switch. The stored 7 follows mode 2
        // and the stored -1 follows mode 1, so falling back to contacts cannot be mistaken for
        // nothing having happened.
        QTest::newRow("tasks") << 1 << 1;
        QTest::newRow("communications") << 2 << 2;
        QTest::newRow("contacts") << 0 << 0;
        QTest::newRow("communications again") << 2 << 2;
        QTest::newRow("out of range: contacts, the window shown") << 7 << 0;
        QTest::newRow("tasks again") << 1 << 1;
        QTest::newRow("negative: contacts") << -1 << 0;
    }

    // Each row starts from the mode the row before showed.
    void storedModeShownAtStart()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        QABController *controller = QABController::sharedInstance();
        // Hidden first, so that the visibility check at the end proves this start showed the
        // window.
        controller->mainWindow()->hide();
        defaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        defaults()->setIntegerForKey(stored, QStringLiteral("QABDefaultMode"));
        controller->applicationIsStarting();
        QCOMPARE(controller->mainSegment()->highligthedButtonIndex(), shown);
        // Indexed by mode: 0 contacts, 1 tasks, 2 communications. A stored 7 is shown as 0, so the
        // contacts page is expected.
        const char *pages[] = {"QABContactController", "QABTaskController", "QABComCenterController"};
        QCOMPARE(controller->mainTabView()->selectedIdentifier(), QLatin1String(pages[shown]));
        QVERIFY(controller->mainWindow()->isVisible()); // each row switches from another mode
    }

    void quitCancelledByAnEditedWindow()
    {
        QABController *controller = QABController::sharedInstance();
        // Puts communications, mode 2, on show. quitInOrder relies on this and expects a stored 2.
        controller->comButtonActivated(nullptr);
        // A marker that matches no mode. A quit that went through would replace it with the 2 on
        // show, so finding 5 afterwards proves that nothing was stored.
        defaults()->setIntegerForKey(5, QStringLiteral("QABDefaultMode"));
        // Two managers would refuse, but the quit stops at the first: tasks is asked to close its
        // edited windows and communications is not asked at all.
        fakes.value(QStringLiteral("QABTaskWindowController"))->closeAllWindowsAnswer = false;
        fakes.value(QStringLiteral("QABComCenterWindowController"))->closeAllWindowsAnswer = false;
        RecordingController::journal.clear();

        QABApplication::sharedInstance()->terminate(nullptr);
        QCOMPARE(calls(), (QStringList{
                              QStringLiteral("QABContactWindowController.closeAllWindows"),
                              QStringLiteral("QABTaskWindowController.closeAllWindows"),
                              QStringLiteral("QABTaskWindowController.closeAllEditedWindows"),
                          }));
        QVERIFY(controller->mainWindow()->isVisible());
        QCOMPARE(defaults()->integerForKey(QStringLiteral("QABDefaultMode")), 5);
    }

    void quitInOrder()
    {
        // Undoes the refusals left by the previous test, since the fakes are shared.
        fakes.value(QStringLiteral("QABTaskWindowController"))->closeAllWindowsAnswer = true;
        fakes.value(QStringLiteral("QABComCenterWindowController"))->closeAllWindowsAnswer = true;
        QABController *controller = QABController::sharedInstance();
        // Changes the icon beforehand, so that the later comparison with the plain icon shows that
        // quitting takes the badge off.
        controller->displayBadgeWithNumber(QStringLiteral("3"));

        // The window manager whose edited window has closed asks again.
        QABApplication::sharedInstance()->terminate(nullptr);
        // First each window manager is asked once, and only when all have agreed are the
        // controllers stopped, in this fixed order: 4 + 11 = 15 entries. No closeAllEditedWindows
        // may appear.
        QStringList expected;
        for (const QString &manager : WindowManagers)
            expected << manager + QStringLiteral(".closeAllWindows");
        for (const char *stopped :
             {"QABContactController", "QABTaskController", "QABComCenterController", "QABPhoneController",
              "QABLabelController", "QABAppearanceController", "QABUpdateController", "QABAddressBookMailTemplates",
              "QABPhoneFormatController", "QABIChatScannerController", "QABDocumentMergeController"})
            expected << QLatin1String(stopped) + QStringLiteral(".applicationIsTerminating");
        QCOMPARE(calls(), expected);
        QVERIFY(!controller->mainWindow()->isVisible());
        QCOMPARE(QABApplication::applicationIconImage(), QABApplication::plainApplicationIconImage());
        // The mode on show is written to disk, under its index.
        const Expected<QVariantMap> stored = PropertyList::readDictionary(Paths::preferencesFile(UserDefaults::ApplicationDomain));
        QVERIFY2(stored, qPrintable(stored.error()));
        // Read from the file and not from the defaults in memory, so it shows that the quit saved
        // them. The 2 replaces the 5 left by the cancelled quit.
        QCOMPARE(stored.value().value(QStringLiteral("QABDefaultMode")).toInt(), 2);

        // Once decided, the quit is not asked again.
        RecordingController::journal.clear();
        QABApplication::sharedInstance()->terminate(nullptr);
        QVERIFY(calls().isEmpty());
    }
};

CW_TEST_MAIN(TestShellStartStop)
#include "tst_ShellStartStop.moc"
