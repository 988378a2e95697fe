// The registration of the preference panes and the General pane of the shell.
#include "Contracts/ClassNames.h"
#include "Contracts/Modes.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "Controllers/PreferencePanes.h"
#include "Controllers/QABContactPluginController.h"
#include "Controllers/QABController.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "LogCapture.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Autostart.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "ShellTestMain.h"
#include "TestFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

namespace {

// Shared by all the recording panes. Entries stand in call order, so the list shows which panes
// were set up and in what order.
QStringList journal;

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Stands for a pane: journals its set-up, and shows a label.
class RecordingPane : public QObject, public QABPreferencesProtocol
{
    Q_OBJECT

public:
    // The name serves as identifier and as title, so the identifiers a window reports can be
    // compared directly with the class names used for registration.
    RecordingPane(const QString &name, const QString &category)
        : m_item(name)
    {
        m_item.setTitle(name);
        m_item.setCategoryName(category);
    }

    // The part before the first dot is what setUp() cuts out again, so a pane name must not
    // contain a dot itself.
    void setupPreferences() override { journal << m_item.identifier() + QStringLiteral(".setupPreferences"); }
    void loadPreferences() override {}
    void savePreferences() override {}
    void defaultsActivated(QObject *) override {}
    // Builds a new label at each call, and the pane keeps no pointer to it.
    QWidget *preferencesClientView() override { return new QLabel(m_item.identifier()); }
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_item; }

private:
    QPKIconbarPrefItem m_item;
};

// A contact source without a pane, so the contact list has a row with a count.
class CountedSource : public QObject, public QABPluginProtocol
{
    Q_OBJECT

public:
    // One node for the whole life of the source: pluginNode() hands out this same pointer, which
    // lets a test find the row in the list by the node's address. Name and count together give the
    // row text "Trash<!--NB-->4".
    QFKNodePtr node = std::make_shared<QFKNode>(
        QVariantMap{{QLatin1String(SourceNodeKey::Name), QStringLiteral("Trash")},
                    {QLatin1String(SourceNodeKey::Number), QStringLiteral("4")},
                    {QLatin1String(SourceNodeKey::Controller), QLatin1String(ClassName::QABTrashController)}});

    bool validateMenuItem(QFKMenuItem *) override { return true; }
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return false; }
    void searchActivated(QObject *) override {}
    QString lastResearch() override { return {}; }
    QFKNodePtr pluginNode() override { return node; }
    QWidget *displayView() override { return new QWidget; }
    QWidget *groupView() override { return new QWidget; }
};

// The contacts mode's page is the contact source list, so the main window shows its counts.
class ContactFrame : public QObject, public ContactModeFrame
{
    Q_OBJECT

public:
    bool validateMenuItem(QFKMenuItem *) override { return true; }
    void searchActivated(QObject *) override {}
    void lockSplitViews() override {}
    void unlockSplitViews() override {}
    QWidget *contactMainView() override { return QABContactPluginController::sharedInstance()->pluginView(); }
    void updateContactMainViewForPluginNode(const QFKNodePtr &) override {}
    void exportGroup(QObject *) override {}
};

struct PaneName
{
    // Both the key in the class registry and the identifier of the fake pane registered under it.
    const char *name;
    const char *category;
};

// The panes of this system besides the General pane, in the window's order.
const PaneName SystemPanes[] = {
    {ClassName::QABAddressBookController, "Contacts"},
    {ClassName::QABTaskController, "Tasks"},
    {ClassName::QABTaskComboBoxDelegate, "Tasks"},
    {ClassName::QABLabelController, "Contacts"},
    {ClassName::QABActionsController, "Contacts"},
    {ClassName::QABContactTemplateController, "Contacts"},
    {ClassName::QABPDPrefController, "Interface"},
    {ClassName::QABEnterpriseGroupPrefController, "Contacts"},
    {ClassName::QABReminderController, "Tasks"},
    {ClassName::QABPhoneFormatController, "Contacts"},
    {ClassName::QABIChatScannerController, "Communications"},
    {ClassName::QABDocumentMergeController, "Communications"},
    {ClassName::QABAppearanceController, "Interface"},
    {ClassName::QABUpdateController, "General"},
    {ClassName::QABMailPreferencesController, "Network"},
};

// Registered only for the "with the outside plug-ins" row and taken out again at its end, because
// the later tests count on a system without them.
const char *const OutsidePanes[] = {
    ClassName::QABRDVController, ClassName::QABPJController, ClassName::QABMapController,
    ClassName::QABIpodPrefController, ClassName::QABPhoneController,
};

// Keeps the order of the panes, so comparing the result with a list checks the order as well as
// the content.
QStringList identifiers(const QList<QABPreferencesProtocol *> &panes)
{
    QStringList names;
    for (const QABPreferencesProtocol *pane : panes)
        names << pane->iconbarPrefItem().identifier();
    return names;
}

QString storedFile()
{
    // Writes pending changes out first; the file read next could otherwise still hold the old
    // values. The raw text is returned so that tests can also check the stored type, such as
    // <integer>0</integer> against <false/>.
    defaults()->synchronize();
    return QString::fromUtf8(TestFiles::read(Paths::preferencesFile(UserDefaults::ApplicationDomain)));
}

// Finds a message box that is still open after the call that raised it has returned. Gives the
// first visible one, or null when there is none.
QMessageBox *openAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class TestPreferencePanes : public QObject
{
    Q_OBJECT

private:
    // One fake for each class name, kept through all the tests so that a pane can be taken out of
    // the registry and put back as the same object. They have no parent, and cleanupTestCase()
    // deletes them.
    QHash<QString, RecordingPane *> panes;
    // Passed as the General pane to the windows that tests create themselves. In the shared window
    // the shell takes that place.
    RecordingPane general{QStringLiteral("General"), QStringLiteral("General")};
    ContactFrame frame;
    CountedSource trash;
    QABController *controller = nullptr;

    // Puts a fake pane in the registry, and also puts it back after a test has unregistered or
    // replaced it.
    void registerPane(const char *name, const char *category = "Network")
    {
        // A reference into the hash: an unknown name gets a null entry, which the next lines fill
        // in place. Nothing may be inserted into the hash while the reference is in use.
        RecordingPane *&pane = panes[QLatin1String(name)];
        // The category counts only when the fake is first made. A later
        // registerPane(ClassName::QABPDPrefController) therefore keeps "Interface" and does not
        // fall to the default "Network".
        if (!pane)
            pane = new RecordingPane(QLatin1String(name), QLatin1String(category));
        ClassRegistry::registerObject<RecordingPane, QABPreferencesProtocol>(QLatin1String(name), pane);
    }

    // The names of the panes set up since the journal was last cleared, in order:
    // "QABTaskController.setupPreferences" becomes "QABTaskController".
    QStringList setUp() const
    {
        QStringList names;
        for (const QString &entry : journal)
            names << entry.section(u'.', 0, 0);
        return names;
    }

private slots:
    void initTestCase()
    {
        ClassRegistry::registerObject<ContactFrame, ModeController, ContactModeFrame>(
            QLatin1String(ClassName::QABContactController), &frame);
        ClassRegistry::registerObject<CountedSource, QABPluginProtocol>(QLatin1String(ClassName::QABTrashController), &trash);
        controller = QABController::sharedInstance();
        QVERIFY(controller);
        // Must succeed here, on the first call; openPrefWithClientAsTheFirstOpening() expects the
        // same call to return false later.
        QVERIFY(controller->initPref());
        // After the shell loaded its plug-ins, whose panes the fakes stand in for.
        for (const PaneName &pane : SystemPanes)
            registerPane(pane.name, pane.category);
        // The shell must be found under its one class name by each of these three contracts, and
        // each lookup must lead to the same object.
        QCOMPARE(ClassRegistry::find<PreferencesOpener>(ClassName::QABController), controller);
        QCOMPARE(ClassRegistry::find<PreferencesCommand>(ClassName::QABController), controller);
        QCOMPARE(ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABController), controller);
    }

    void cleanupTestCase() { qDeleteAll(panes); }

    // Qt Test calls this before each test and before each data row, so the journal holds only the
    // set-ups of the row that is running.
    void init() { journal.clear(); }

    void registration_data()
    {
        QTest::addColumn<bool>("printTray");
        QTest::addColumn<bool>("outside");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("toolbar");
        // General comes first, followed by the table's fifteen panes in their order, which makes
        // sixteen.
        QStringList system{QStringLiteral("General")};
        for (const PaneName &pane : SystemPanes)
            system << QLatin1String(pane.name);
        QStringList withoutTray = system;
        withoutTray.removeAll(QLatin1String(ClassName::QABPDPrefController));
        QStringList all = system;
        // Each name goes in directly before the update pane, behind the ones inserted earlier, so
        // the four keep their order: QABRDVController, QABPJController, QABMapController,
        // QABIpodPrefController, then QABUpdateController.
        for (const char *name : {ClassName::QABRDVController, ClassName::QABPJController, ClassName::QABMapController,
                                 ClassName::QABIpodPrefController})
            all.insert(all.indexOf(QLatin1String(ClassName::QABUpdateController)), QLatin1String(name));
        // The phone pane lands between the update pane and the mail pane, not with the other four.
        all.insert(all.indexOf(QLatin1String(ClassName::QABMailPreferencesController)), QLatin1String(ClassName::QABPhoneController));
        // Also the expectation for the row with the outside plug-ins: those panes join the window
        // but add nothing to its toolbar.
        const QStringList toolbar{QStringLiteral("General"), QLatin1String(ClassName::QABAddressBookController),
                                  QLatin1String(ClassName::QABPDPrefController), QLatin1String(ClassName::QABAppearanceController)};
        QStringList toolbarWithoutTray = toolbar;
        toolbarWithoutTray.removeAll(QLatin1String(ClassName::QABPDPrefController));
        QTest::newRow("this system") << true << false << system << toolbar;
        QTest::newRow("without the print tray") << false << false << withoutTray << toolbarWithoutTray;
        QTest::newRow("with the outside plug-ins") << true << true << all << toolbar;
    }

    // Registers the panes in a window of its own and compares order, toolbar and set-ups with the
    // data row. The results are collected first and checked last, after the registry has been
    // restored.
    void registration()
    {
        QFETCH(bool, printTray);
        QFETCH(bool, outside);
        QFETCH(QStringList, order);
        QFETCH(QStringList, toolbar);
        // Whether a pane exists is decided by the registry alone, so taking the class out is
        // enough to play a system without the print tray.
        if (!printTray)
            ClassRegistry::unregisterClass(QLatin1String(ClassName::QABPDPrefController));
        if (outside) {
            for (const char *name : OutsidePanes)
                registerPane(name);
        }
        // Not the shared window, which has to stay empty until
        // openPrefWithClientAsTheFirstOpening() runs.
        QPKPreferenceController window;
        LogCapture log;
        PreferencePanes::registerAll(&window, &general);
        const QStringList registered = identifiers(window.preferenceClients());
        const QStringList toolbarItems = window.toolbarIdentifiers();
        const QStringList setUpPanes = setUp();
        const bool icon = !window.window()->windowIcon().isNull();
        // The registry is put back before the first check, because a failing QCOMPARE returns from
        // the function at once and would leave the next rows and tests with the wrong panes. In
        // the rows without outside plug-ins, the loop unregisters names that were not registered.
        registerPane(ClassName::QABPDPrefController);
        for (const char *name : OutsidePanes)
            ClassRegistry::unregisterClass(QLatin1String(name));

        QCOMPARE(registered, order);
        // General and the fifteen system panes make 16; the five outside panes raise that to 21,
        // and leaving out the print tray lowers it to 15.
        QCOMPARE(registered.size(), outside ? 21 : printTray ? 16 : 15);
        QCOMPARE(toolbarItems, toolbar);
        // Every pane is set up just before it is registered, but the map plug-in's.
        QStringList expectedSetUp = order;
        // The map pane is still expected in the window; only its set-up call is not. General stays
        // in the list because the fake journals its set-up like the others.
        expectedSetUp.removeAll(QLatin1String(ClassName::QABMapController));
        QCOMPARE(setUpPanes, expectedSetUp);
        QVERIFY(icon);
        QVERIFY(log.lines().isEmpty()); // absent panes are left out without a word
    }

    void aClassThatIsNoPaneIsLeftOutWithOneLine()
    {
        QObject notAPane;
        // Takes the place of the fake under the same name, but without the preferences contract,
        // so the class is present and yet cannot serve as a pane.
        ClassRegistry::registerObject<QObject>(QLatin1String(ClassName::QABReminderController), &notAPane);
        QPKPreferenceController window;
        LogCapture log;
        PreferencePanes::registerAll(&window, &general);
        // Before the checks, which may return early: notAPane lives on the stack and must not stay
        // registered after the function ends.
        registerPane(ClassName::QABReminderController);
        // The usual 16 less the one that was refused.
        QCOMPARE(window.preferenceClients().size(), 15);
        QVERIFY(!identifiers(window.preferenceClients()).contains(QLatin1String(ClassName::QABReminderController)));
        // Unlike an absent class, which registration() expects to pass silently, a class of the
        // wrong kind must leave a line that names it.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.contains(QStringLiteral("QABReminderController")));
    }

    void categoryOrder()
    {
        QPKPreferenceController window;
        PreferencePanes::registerAll(&window, &general);
        QStringList categories;
        for (const QPKPreferenceController::Group &group : window.iconBarGroups())
            categories << group.category;
        // The order of the groups is not that of registration: General is registered first, yet
        // its group comes last. Each category appears once, though Contacts alone has six panes.
        QCOMPARE(categories, (QStringList{"Network", "Interface", "Communications", "Tasks", "Contacts", "General"}));
    }

    // Runs before any other opening of the shared window.
    void openPrefWithClientAsTheFirstOpening()
    {
        QPKPreferenceController *window = QPKPreferenceController::sharedPreferenceController();
        // Stops the test if something has already filled the shared window, since the first
        // opening could then no longer be observed.
        QVERIFY(window->preferenceClients().isEmpty());
        RecordingPane *update = panes.value(QLatin1String(ClassName::QABUpdateController));
        // Asks for a particular pane while the window is still empty, so the panes have to be
        // registered before this one can be selected.
        controller->openPrefWithClient(update);
        QVERIFY(!controller->initPref());
        QCOMPARE(window->preferenceClients().size(), 16);
        // Here the shell itself is the General pane, not the fake used with the other windows.
        QCOMPARE(window->preferenceClients().first(), controller);
        // Sixteen panes but fifteen journal entries: the shell is no RecordingPane and writes
        // nothing to the journal.
        QCOMPARE(setUp().size(), 15); // the General pane set itself up
        QCOMPARE(window->currentClient(), update);
        QVERIFY(window->window()->isVisible());
        const QPKIconbarPrefItem item = controller->iconbarPrefItem();
        QCOMPARE(item.identifier(), QStringLiteral("General"));
        QCOMPARE(item.categoryName(), QStringLiteral("General"));
        QCOMPARE(item.title(), QStringLiteral("Main"));
        QVERIFY(!item.image().isNull());
    }

    // Relies on the test before it, which filled the shared window and left the update pane
    // selected. Reopening without naming a pane must keep that selection, and the empty journal
    // shows that no fake was set up again.
    void aSecondOpeningRegistersNothing()
    {
        QPKPreferenceController *window = QPKPreferenceController::sharedPreferenceController();
        window->closePreferencesPanel();
        controller->startWindowPreferences();
        QVERIFY(journal.isEmpty());
        QCOMPARE(window->preferenceClients().size(), 16);
        QVERIFY(window->window()->isVisible());
        QCOMPARE(window->currentClient(), panes.value(QLatin1String(ClassName::QABUpdateController)));
    }

    void defaultsPutEverySettingBackAtOnce()
    {
        // Each setting is first given the opposite of its default, so that the reset has something
        // to change in all four.
        QVERIFY(Autostart::setAutoLaunch(true));
        defaults()->setIntegerForKey(0, QStringLiteral("ShowItems"));
        defaults()->setBoolForKey(true, QStringLiteral("IsDefaultApp"));
        defaults()->setIntegerForKey(1, QStringLiteral("PO_emptyTrashAtQuit"));
        // The values above were written past the boxes; loading brings the boxes in line with
        // them.
        controller->loadPreferences();
        QVERIFY(controller->openAtStartupButton()->isChecked());
        QVERIFY(!controller->showItemsButton()->isChecked());
        QVERIFY(controller->defaultAppButton()->isChecked());
        QVERIFY(controller->prefEmptyTrashAtQuitButton()->isChecked());

        controller->defaultsActivated(nullptr);
        QVERIFY(!controller->openAtStartupButton()->isChecked());
        QVERIFY(controller->showItemsButton()->isChecked());
        QVERIFY(!controller->defaultAppButton()->isChecked());
        QVERIFY(!controller->prefEmptyTrashAtQuitButton()->isChecked());
        QVERIFY(!Autostart::autoLaunch());
        // Switching off must remove the entry file itself, not merely mark it as disabled.
        QVERIFY(!QFileInfo::exists(Autostart::entryPath()));
        const QString file = storedFile();
        // The key and its value are matched as one piece, so a right value under another key does
        // not pass. ShowItems and PO_emptyTrashAtQuit are stored as integers, IsDefaultApp as a
        // boolean.
        QVERIFY(file.contains(QStringLiteral("<key>ShowItems</key>\n\t<integer>1</integer>")));
        QVERIFY(file.contains(QStringLiteral("<key>IsDefaultApp</key>\n\t<false/>")));
        QVERIFY(file.contains(QStringLiteral("<key>PO_emptyTrashAtQuit</key>\n\t<integer>0</integer>")));
    }

    // Starts from the defaults the previous test restored, with these three boxes off, so the
    // first click on each switches it on.
    void theBoxesWriteTheirSettingsWhenClicked()
    {
        controller->openAtStartupButton()->click();
        QVERIFY(Autostart::autoLaunch());
        controller->defaultAppButton()->click();
        controller->prefEmptyTrashAtQuitButton()->click();
        QString file = storedFile();
        QVERIFY(file.contains(QStringLiteral("<key>IsDefaultApp</key>\n\t<true/>")));
        QVERIFY(file.contains(QStringLiteral("<key>PO_emptyTrashAtQuit</key>\n\t<integer>1</integer>")));
        controller->openAtStartupButton()->click();
        QVERIFY(!Autostart::autoLaunch());
        controller->defaultAppButton()->click();
        file = storedFile();
        QVERIFY(file.contains(QStringLiteral("<key>IsDefaultApp</key>\n\t<false/>")));
    }

    void showItemsOffDropsTheCountsAtTheNextPaint()
    {
        QABContactPluginController *list = QABContactPluginController::sharedInstance();
        list->reloadPluginData();
        controller->contactButtonActivated(nullptr);
        // The list has to be on screen before its visibility is checked and its picture taken.
        QVERIFY(QTest::qWaitForWindowExposed(controller->mainWindow()));
        QTKOutlineView *outline = list->contactPluginOutlineView();
        QVERIFY(outline->isVisible());
        const QModelIndex row = list->treeDelegate()->indexForItem(trash.node.get());
        QVERIFY(row.isValid());
        // The display text carries the count behind the marker <!--NB-->; with counts off, both
        // the marker and the number are gone.
        QCOMPARE(row.data().toString(), QStringLiteral("Trash<!--NB-->4"));

        // Reference picture with the count drawn. It must differ after the click and match again
        // after the defaults return, with no reload of the list by the test in between.
        const QImage withCounts = outline->viewport()->grab().toImage();
        controller->showItemsButton()->click();
        QVERIFY(storedFile().contains(QStringLiteral("<key>ShowItems</key>\n\t<integer>0</integer>")));
        QCOMPARE(row.data().toString(), QStringLiteral("Trash"));
        QVERIFY(outline->viewport()->grab().toImage() != withCounts);

        // Also clears the trash setting that the previous test left switched on.
        controller->defaultsActivated(nullptr);
        QCOMPARE(row.data().toString(), QStringLiteral("Trash<!--NB-->4"));
        QCOMPARE(outline->viewport()->grab().toImage(), withCounts);
    }

    void openingAtLoginThatCannotBeWrittenIsTold()
    {
        // A file where the autostart folder should be: nothing can be written there.
        const QString folder = QFileInfo(Autostart::entryPath()).path();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(TestFiles::write(folder, "not a folder"));
        LogCapture log;
        // The box is off at this point. The click tries to switch it on, the write fails, and the
        // box has to return to off so that it does not show a state that was not stored.
        controller->openAtStartupButton()->click();
        QVERIFY(!controller->openAtStartupButton()->isChecked());
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Cardwell cannot change whether it opens at login."));
        QVERIFY(!alert->informativeText().isEmpty());
        alert->close();
        // Clears the way for the autostart folder to be created again.
        QVERIFY(QFile::remove(folder));
    }

    void screenshot()
    {
        QPKPreferenceController *window = QPKPreferenceController::sharedPreferenceController();
        controller->openPrefWithClient(controller);
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QCOMPARE(window->currentClient(), controller);
        QVERIFY(controller->showItemsButton()->isVisible());
        // Saving a picture does not create folders, so the folder and any missing parents are made
        // first.
        QDir(QStringLiteral(SCREENSHOT_FOLDER)).mkpath(QStringLiteral("."));
        QVERIFY(window->window()->grab().save(QStringLiteral(SCREENSHOT_FOLDER "/preferences-general.png")));
        window->showAllPanes();
        QVERIFY(window->window()->grab().save(QStringLiteral(SCREENSHOT_FOLDER "/preferences-all-panes.png")));
    }
};

CW_TEST_MAIN(TestPreferencePanes)

#include "tst_PreferencePanes.moc"
