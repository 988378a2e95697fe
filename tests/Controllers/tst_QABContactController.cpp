// The contacts page over fake sources, a fake source list and a fake shell registered under the
// names the page reaches.
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "Controllers/QABContactController.h"
#include "Controllers/QABContactPluginController.h"
#include "Controllers/QABMenuController.h"
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKBigStringStatusWindow.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/PageStack.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "ShellTestMain.h"
#include "Widgets/QABMainWindow.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Shared log of what the fakes are sent, in order of arrival. Tests compare the whole list, so a
// missing, extra or reordered call fails. init() empties it before every test and data row, and
// tests clear it again in between to look at one step alone.
QStringList journal;

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The controller entry is the registered name of the source. The page finds the source by it and
// uses the same string as the identifier of the source's pages in both stacks, so it must match
// the name given to registerSource() unless an absent source is wanted.
QFKNodePtr makeNode(const QString &name, const QString &controller)
{
    return std::make_shared<QFKNode>(QVariantMap{{QLatin1String(SourceNodeKey::Name), name},
                                                 {QLatin1String(SourceNodeKey::Controller), controller},
                                                 {QLatin1String(SourceNodeKey::Number), 3}});
}

// A null sender is written as "nil", so a command forwarded without its sender shows up in the
// journal instead of crashing the fake.
QString nameOf(QObject *sender)
{
    return sender ? sender->objectName() : QStringLiteral("nil");
}

// A contact source journalling what it is sent; its views are labels naming it.
class FakeSource : public QObject, public QABPluginProtocol
{
public:
    // The object name starts each of the source's journal entries. registerSource() passes the
    // registered name, which is why the expected lists read like "QABPDController.displayView".
    explicit FakeSource(const QString &name) { setObjectName(name); }

    // Stays null for the sources registered from the Sources array; label() then falls back to the
    // object name.
    QFKNodePtr node;
    QString research;
    QString placeholder;
    bool searchable = true;
    // One answer for whatever menu item is asked about, so a test controls the source's vote
    // without regard to the command.
    bool validates = true;

    void applicationIsStarting() override { journal << objectName() + QStringLiteral(".applicationIsStarting"); }
    void applicationIsTerminating() override { journal << objectName() + QStringLiteral(".applicationIsTerminating"); }
    bool validateMenuItem(QFKMenuItem *) override { return validates; }
    QString searchTextFieldPlaceHolderString() override { return placeholder; }
    bool isSearchable() override { return searchable; }
    void searchActivated(QObject *sender) override
    {
        journal << objectName() + QStringLiteral(".searchActivated(") + nameOf(sender) + u')';
    }
    QString lastResearch() override { return research; }
    QFKNodePtr pluginNode() override { return node; }
    // Builds a new, parentless label on each call, so the caller has to take it over. The journal
    // entry is how the tests notice a page asking for its views more than once.
    QWidget *displayView() override
    {
        journal << objectName() + QStringLiteral(".displayView");
        return label(QStringLiteral("Cards of "));
    }
    QWidget *groupView() override
    {
        journal << objectName() + QStringLiteral(".groupView");
        return label(QStringLiteral("Groups of "));
    }
    void exportGroup(QObject *sender) override
    {
        journal << objectName() + QStringLiteral(".exportGroup(") + nameOf(sender) + u')';
    }
    void openInSeparateWindow() override { journal << objectName() + QStringLiteral(".openInSeparateWindow"); }

private:
    QWidget *label(const QString &what)
    {
        const QString shown = node ? node->nodeData().value(QLatin1String(SourceNodeKey::Name)).toString() : objectName();
        auto *view = new QLabel(what + shown);
        view->setAlignment(Qt::AlignCenter);
        return view;
    }
};

// A group pane answering the group commands.
class FakeGroups : public QObject, public MenuValidation
{
public:
    // The group pane's vote, kept apart from the source's own validates flag so that
    // menuValidation() can set the two against each other and see which one decided.
    bool answer = true;
    bool validateMenuItem(QFKMenuItem *) override { return answer; }
};

// A source with trays (told the selected node) and a group pane.
class FakeTray : public FakeSource, public SelectedNodeFollower, public GroupCommandsOwner
{
public:
    using FakeSource::FakeSource;

    // Not owned by the tray. While it is null, groupController() returns null too, which stands
    // for a source that knows the group commands but has no pane to answer them.
    FakeGroups *groups = nullptr;

    // Reads the name straight from the node, so it must not be null. The name in the entry shows
    // which node was passed on, not merely that a call was made.
    void multiPluginNeedsUpdate(const QFKNodePtr &node) override
    {
        journal << objectName() + QStringLiteral(".multiPluginNeedsUpdate(") +
                       node->nodeData().value(QLatin1String(SourceNodeKey::Name)).toString() + u')';
    }
    MenuValidation *groupController() override { return groups; }
};

// Stands in for the source list: a test assigns selected to decide which source receives the
// page's commands. init() sets it back to null, the state in which nothing is selected.
class FakeSourceList : public QObject, public ContactSourceList
{
public:
    QFKNodePtr selected;

    void applicationIsStarting() override { journal << QStringLiteral("QABContactPluginController.applicationIsStarting"); }
    QFKNodePtr selectedNode() override { return selected; }
    QWidget *pluginView() override { return new QListWidget; }
    // The empty overrides here and below leave no journal entry, so a call to one of them does not
    // disturb the exact comparisons of the start order.
    void loadOutlineViewWithLocalPluginNode() override {}
    void reloadContactPluginNode(const QFKNodePtr &) override {}
    void reloadPluginData() override { journal << QStringLiteral("QABContactPluginController.reloadPluginData"); }
    void selectPluginNode(const QFKNodePtr &) override {}
};

class FakeShell : public QObject, public MainWindowController
{
public:
    // The height matters to the tests: the source list may be at most the frame's height less 480,
    // so 680 leaves 200 plus whatever the title bar adds.
    FakeShell() { window.resize(960, 680); }

    QABMainWindow window;
    QLineEdit field;

    // The window is a plain member, so this const accessor sees it as const. Casting that away is
    // valid because the shell itself is created as a non-const object; the same holds for the
    // field below.
    QABMainWindow *mainWindow() const override { return const_cast<QABMainWindow *>(&window); }
    QLineEdit *searchTextField() const override { return const_cast<QLineEdit *>(&field); }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

// Creates a source, registers it and returns it to the caller, who must see that it is deleted;
// cleanupTestCase() does so for all of them.
template <class Source>
Source *registerSource(const char *name)
{
    auto *source = new Source(QLatin1String(name));
    // The interfaces are listed by hand, and only the tray is registered with the two extra ones,
    // so a plain source is not offered as a follower of the selected node or an owner of group
    // commands. The choice is made at compile time because a FakeSource pointer cannot be passed
    // where a FakeTray is registered.
    if constexpr (std::is_same_v<Source, FakeTray>)
        ClassRegistry::registerObject<FakeTray, QABPluginProtocol, ApplicationLifecycle, MenuValidation,
                                      SelectedNodeFollower, GroupCommandsOwner>(QLatin1String(name), source);
    else
        ClassRegistry::registerObject<FakeSource, QABPluginProtocol, ApplicationLifecycle, MenuValidation>(
            QLatin1String(name), source);
    return source;
}

// The sources the page starts and stops.
constexpr const char *Sources[] = {
    ClassName::QABRDVController, ClassName::QABPJController,   ClassName::QABMapController,
    ClassName::QABIpodContactController, ClassName::QABTrashController,
};

} // namespace

// The fakes below are created once and shared by all tests. init() resets only the journal, the
// window size, the field's text, the selection and the two stored divider positions; a test that
// changes anything else in a fake, such as research, groups or validates, has to put it back
// itself.
class TestQABContactController : public QObject
{
    Q_OBJECT

private:
    FakeShell *shell = nullptr;
    FakeSourceList *list = nullptr;
    FakeTray *addressBook = nullptr;
    FakeTray *tray = nullptr;
    FakeGroups *addressBookGroups = nullptr;

    // A fixed moment in UTC, so that tests on the fake clock do not depend on the day, the time
    // zone or daylight saving.
    static QDateTime start() { return QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()); }

    // The page in the fake main window, laid out at the window's size.
    std::unique_ptr<QABContactController> makePage()
    {
        auto controller = std::make_unique<QABContactController>();
        // The window takes the page as its central widget in place of the former one, while the
        // controller belongs to the test and is destroyed when the test returns, before cleanup()
        // replaces the page.
        shell->window.setCentralWidget(controller->contactMainView());
        return controller;
    }

    // A page whose window is shown, so the split views have their sizes.
    void show()
    {
        shell->window.show();
        // QVERIFY returns from this helper only. If the window is never exposed the test is marked
        // as failed, but its remaining lines still run.
        QVERIFY(QTest::qWaitForWindowExposed(&shell->window));
    }

    // Used where a test expects that nothing happens, which a QTRY macro cannot show. Several
    // passes also deliver events that were posted while an earlier pass was handling others.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Makes an item whose action is the given name, which is what the page's validation tells
    // commands apart by; the title is merely the same text. The static owner outlives every test
    // that uses an item.
    static QFKMenuItem *item(const QByteArray &action)
    {
        static QObject owner;
        return QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QString::fromLatin1(action), action, nullptr,
                                                                        QString(), &owner);
    }

private slots:
    // Runs once before all tests. Each fake has to be registered before the first page is made,
    // because the page reaches its partners by these names.
    void initTestCase()
    {
        shell = new FakeShell;
        ClassRegistry::registerObject<FakeShell, MainWindowController>(QLatin1String(ClassName::QABController), shell);
        list = new FakeSourceList;
        ClassRegistry::registerObject<FakeSourceList, ContactSourceList, SourceList, ApplicationLifecycle>(
            QLatin1String(ClassName::QABContactPluginController), list);
        addressBook = registerSource<FakeTray>(ClassName::QABAddressBookController);
        addressBook->node = makeNode(QStringLiteral("AddressBook"), QLatin1String(ClassName::QABAddressBookController));
        addressBook->placeholder = QStringLiteral("Search Contacts");
        addressBookGroups = new FakeGroups;
        addressBook->groups = addressBookGroups;
        tray = registerSource<FakeTray>(ClassName::QABPDController);
        tray->node = makeNode(QStringLiteral("Print Tray"), QLatin1String(ClassName::QABPDController));
        tray->placeholder = QStringLiteral("Search the tray");
        // Makes the tray the counterpart of the address book: showingSources() expects the search
        // field to be disabled for it. Its groups member stays null here, which is also the state
        // menuValidation() restores.
        tray->searchable = false;
        for (const char *name : Sources)
            registerSource<FakeSource>(name);
    }

    void cleanupTestCase()
    {
        // No member keeps these sources, so they can only be reached through the registry. They
        // are therefore looked up and deleted while their names are still registered, and the
        // names are removed in a second pass.
        for (const char *name : Sources)
            delete ClassRegistry::sharedInstance(QLatin1String(name));
        for (const char *name : Sources)
            ClassRegistry::unregisterClass(QLatin1String(name));
        for (const char *name : {ClassName::QABController, ClassName::QABContactPluginController,
                                 ClassName::QABAddressBookController, ClassName::QABPDController})
            ClassRegistry::unregisterClass(QLatin1String(name));
        // The list type is spelled out because the pointers have different types and none could be
        // deduced. Deleting through QObject works as its destructor is virtual; deleting the shell
        // takes the main window with it.
        for (QObject *fake : std::initializer_list<QObject *>{shell, list, addressBook, tray, addressBookGroups})
            delete fake;
    }

    void init()
    {
        journal.clear();
        shell->window.resize(960, 680);
        shell->field.clear();
        // Without this, a node chosen by an earlier test would still receive commands in a test
        // that expects no selection.
        list->selected = nullptr;
        for (const QString &key : {QABContactController::VerticalSplitPositionKey, QABContactController::HorizSplitPositionKey})
            defaults()->removeObjectForKey(key);
    }

    void cleanup()
    {
        shell->window.hide();
        shell->window.setCentralWidget(new QWidget); // the page of the test goes
    }

    void creationHandsTheNameSettingsToTheContactKit_data()
    {
        QTest::addColumn<QVariant>("viewMode");
        QTest::addColumn<QVariant>("nameOrder");
        QTest::addColumn<bool>("htmlMode");
        QTest::addColumn<QString>("fullName");
        // The first row turns HTML mode on and gives "Ann Lee" for order 0, the second turns it
        // off and gives "Lee Ann" for order 1. The last row passes invalid variants and expects
        // HTML off with the first name first.
        QTest::newRow("first name first") << QVariant(true) << QVariant(0) << true << "Ann Lee";
        QTest::newRow("last name first") << QVariant(false) << QVariant(1) << false << "Lee Ann";
        QTest::newRow("nothing stored") << QVariant() << QVariant() << false << "Ann Lee";
    }

    void creationHandsTheNameSettingsToTheContactKit()
    {
        QFETCH(QVariant, viewMode);
        QFETCH(QVariant, nameOrder);
        defaults()->setObjectForKey(viewMode, QStringLiteral("ContactViewMode"));
        defaults()->setObjectForKey(nameOrder, QStringLiteral("FullNameOrder"));
        // The settings must be stored before this line. Neither a page is built nor the start
        // called, so what the kit reports afterwards comes from the constructor alone.
        QABContactController controller;
        // QTEST compares with the column of that name in the current row, so the expected value
        // needs no QFETCH.
        QTEST(QCKPerson::htmlMode(), "htmlMode");
        const QCKPersonPtr person = QCKPerson::create();
        QVERIFY(person->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty));
        QVERIFY(person->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty));
        QTEST(person->displayFullName(), "fullName");
    }

    void pageHoldsTheSourceListAndTheAddressBookViews()
    {
        auto controller = makePage();
        // Building the page asks the address book for its cards first and its groups second. The
        // size check at the end of the test shows that none of the accessors used in between asked
        // again.
        QCOMPARE(journal, (QStringList{"QABAddressBookController.displayView", "QABAddressBookController.groupView"}));
        QCOMPARE(controller->contactMainView(), controller->vertSplitView()); // the same page on every call
        // The word describes the divider, not the stacking: the outer view has an upright divider
        // with the left column beside the cards, and the inner one, which fills that left column,
        // has the source list above the groups.
        QVERIFY(controller->vertSplitView()->isVertical());
        QVERIFY(!controller->horizSplitView()->isVertical());
        QCOMPARE(controller->vertSplitView()->widget(0), controller->horizSplitView());
        QCOMPARE(controller->vertSplitView()->widget(1), controller->displayTabView());
        QVERIFY(qobject_cast<QListWidget *>(controller->horizSplitView()->widget(0)));
        QCOMPARE(controller->horizSplitView()->widget(1), controller->groupTabView());
        for (PageStack *pages : {controller->displayTabView(), controller->groupTabView()}) {
            QCOMPARE(pages->count(), 1);
            QCOMPARE(pages->selectedIdentifier(), QStringLiteral("QABAddressBookController"));
        }
        // Both views share one delegate, so the controller's constraint methods have to tell by
        // the view passed in which limits apply.
        QCOMPARE(controller->vertSplitView()->delegate(), controller.get());
        QCOMPARE(controller->horizSplitView()->delegate(), controller.get());
        QCOMPARE(journal.size(), 2); // asked once
    }

    // The left column is either closed or between 80 and 250 wide. A proposal under 80 is not
    // raised to 80 but closes the column: 79 gives 0, while 80 stays 80. Anything above 250 stops
    // there.
    void mainDividerLimits_data()
    {
        QTest::addColumn<double>("proposed");
        QTest::addColumn<int>("width");
        QTest::newRow("60 closes") << 60.0 << 0;
        QTest::newRow("79 closes") << 79.0 << 0;
        QTest::newRow("80 stays") << 80.0 << 80;
        QTest::newRow("120 stays") << 120.0 << 120;
        QTest::newRow("250 stays") << 250.0 << 250;
        QTest::newRow("300 stops at 250") << 300.0 << 250;
    }

    void mainDividerLimits()
    {
        QFETCH(double, proposed);
        auto controller = makePage();
        show();
        controller->vertSplitView()->dragDividerTo(0, proposed);
        QTEST(controller->vertSplitView()->sizes().at(0), "width");
        // Another split view's proposals pass unchanged.
        QTKSplitView other;
        // The delegate is called directly with a view that is not one of the page's. Even 60 and
        // 300, which the main divider would turn into 0 and 250, must come back as they were.
        QCOMPARE(controller->splitViewConstrainSplitPositionOfSubviewAt(&other, proposed, 0), proposed);
        QCOMPARE(controller->splitViewConstrainMinCoordinateOfSubviewAt(&other, proposed, 0), proposed);
        QCOMPARE(controller->splitViewConstrainMaxCoordinateOfSubviewAt(&other, proposed, 0), proposed);
    }

    // The list is at least 180 high and at most the window's frame height less 480. At 1000 the
    // maximum is 520 or more, so 300 passes. At 600 it is 120 plus the title bar, below the
    // minimum, so both 100 and 400 end at 180.
    void sourceListDividerLimits_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<double>("proposed");
        QTest::addColumn<int>("height");
        QTest::newRow("under the minimum") << 1000 << 100.0 << 180;
        QTest::newRow("free") << 1000 << 300.0 << 300;
        // The title bar's height depends on the desktop, so -1 marks a height that the test works
        // out from the real frame once the window is shown.
        QTest::newRow("over the window less 480") << 1000 << 700.0 << -1; // the frame's height less 480
        QTest::newRow("limits cross: the minimum wins") << 600 << 100.0 << 180;
        QTest::newRow("limits cross, dragged down") << 600 << 400.0 << 180;
    }

    void sourceListDividerLimits()
    {
        QFETCH(int, windowHeight);
        QFETCH(double, proposed);
        QFETCH(int, height);
        QWidget window; // of its own height
        auto *layout = new QVBoxLayout(&window);
        // With margins the split view would be smaller than the window.
        layout->setContentsMargins(0, 0, 0, 0);
        // Declared after the window, so the controller is destroyed first and the window takes the
        // page's views down afterwards.
        auto controller = std::make_unique<QABContactController>();
        layout->addWidget(controller->contactMainView());
        window.resize(960, windowHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Read only after the window is exposed, because the window system may add its decoration
        // no sooner than that.
        const int frame = window.frameGeometry().height(); // the title bar included
        QVERIFY(frame >= windowHeight);
        controller->horizSplitView()->dragDividerTo(0, proposed);
        QCOMPARE(controller->horizSplitView()->sizes().at(0), height < 0 ? frame - 480 : height);
    }

    void startAndStopInOrder()
    {
        // Set up before the page starts, so that the iPod source's delay follows advance() and not
        // real time.
        FakeClock clock(start());
        // Stored before the start, which is what applies them. Both lie inside the limits, 150
        // between 80 and 250 and 190 between 180 and at least 200, so they must come back
        // unchanged.
        defaults()->setDoubleForKey(150, QABContactController::VerticalSplitPositionKey);
        defaults()->setDoubleForKey(190, QABContactController::HorizSplitPositionKey);
        auto controller = makePage();
        // Drops the address book's view requests from building the page, leaving only what the
        // start sends.
        journal.clear();
        controller->applicationIsStarting();
        // The source list starts first and its data is reloaded last, once the six sources in
        // between have started. The iPod source is missing on purpose: it starts on a timer.
        const QStringList started{
            "QABContactPluginController.applicationIsStarting", "QABAddressBookController.applicationIsStarting",
            "QABRDVController.applicationIsStarting",           "QABPJController.applicationIsStarting",
            "QABMapController.applicationIsStarting",           "QABPDController.applicationIsStarting",
            "QABTrashController.applicationIsStarting",         "QABContactPluginController.reloadPluginData",
        };
        QCOMPARE(journal, started);

        // The iPod source starts 2.0 s later, after the rebuild.
        clock.advance(QABContactController::IpodStartDelayMsecs - 1);
        settle();
        QCOMPARE(journal, started);
        clock.advance(1);
        QTRY_COMPARE(journal, started + QStringList{"QABIpodContactController.applicationIsStarting"});

        show();
        QCOMPARE(controller->vertSplitView()->sizes().at(0), 150);
        QCOMPARE(controller->horizSplitView()->sizes().at(0), 190);
        // Moves both dividers to new values within their limits, so the stop has something to
        // write: 230 and 185 instead of the restored 150 and 190.
        controller->vertSplitView()->dragDividerTo(0, 230);
        controller->horizSplitView()->dragDividerTo(0, 185);

        journal.clear();
        controller->applicationIsTerminating();
        // The stop order is not the start order reversed: the iPod source comes third here, and
        // the source list is not told at all.
        QCOMPARE(journal, (QStringList{
                              "QABAddressBookController.applicationIsTerminating", "QABRDVController.applicationIsTerminating",
                              "QABIpodContactController.applicationIsTerminating", "QABPJController.applicationIsTerminating",
                              "QABPDController.applicationIsTerminating", "QABTrashController.applicationIsTerminating",
                          })); // the map source gets no stop
        for (const auto &[key, value] : {std::pair{QABContactController::VerticalSplitPositionKey, 230.0},
                                         std::pair{QABContactController::HorizSplitPositionKey, 185.0}}) {
            const QVariant stored = defaults()->objectForKey(key);
            QCOMPARE(stored.typeId(), QMetaType::Double); // a real, as the key always held
            QCOMPARE(stored.toDouble(), value);
        }
        QVERIFY(defaults()->synchronize());

        // The next start shows them again.
        shell->window.hide();
        // The new page replaces the first one in the window, so from here on only the views of the
        // second controller may be asked. It knows the positions solely from the defaults the
        // first one wrote.
        auto next = makePage();
        next->applicationIsStarting();
        show();
        QCOMPARE(next->vertSplitView()->sizes().at(0), 230);
        QCOMPARE(next->horizSplitView()->sizes().at(0), 185);
        next->applicationIsTerminating();
    }

    // The source list's height is limited by the window as the desktop shows it, not as it stood
    // at start (before the frame the user left came back). A start whose window cannot show a
    // position keeps it stored: only a divider the user moved is written.
    void positionsNobodyMovedStayStored()
    {
        defaults()->setDoubleForKey(230, QABContactController::VerticalSplitPositionKey);
        // Does not fit the window at start, where 680 allows 200 plus the title bar, but fits
        // after the resize to 1000, where 520 or more is allowed. The expected 400 shows that the
        // limit is applied for the later size and that the stored value was not cut down before.
        defaults()->setDoubleForKey(400, QABContactController::HorizSplitPositionKey);
        auto controller = makePage();
        controller->applicationIsStarting();
        shell->window.resize(960, 1000); // the frame the user left, restored after the start
        show();
        QCOMPARE(controller->horizSplitView()->sizes().at(0), 400);
        QCOMPARE(controller->vertSplitView()->sizes().at(0), 230);
        controller->applicationIsTerminating();
        shell->window.hide();

        shell->window.resize(200, 680); // a smaller screen: the list at most 200 high
        auto small = makePage();
        small->applicationIsStarting();
        show();
        // The frame allows far less than 400 here, so the page shows a smaller height than the
        // stored one. Likewise a window 200 wide has no room for a column of 230.
        QVERIFY(small->horizSplitView()->sizes().at(0) < 400);
        QTRY_VERIFY(small->vertSplitView()->sizeOfSubviewAt(0) < 230); // the sizes it shows, settled
        small->applicationIsTerminating();
        // Both keys still hold the original numbers although the page showed smaller ones: being
        // squeezed by the window does not count as a move by the user.
        QCOMPARE(defaults()->doubleForKey(QABContactController::HorizSplitPositionKey), 400.0);
        QCOMPARE(defaults()->doubleForKey(QABContactController::VerticalSplitPositionKey), 230.0);
    }

    void quitWithinTheDelayNeverStartsTheIpodSource()
    {
        FakeClock clock(start());
        auto controller = makePage();
        controller->applicationIsStarting();
        controller->applicationIsTerminating();
        // Removes the start and stop entries, so that anything found afterwards must have come
        // from the timer.
        journal.clear();
        // Goes ten times the delay forward, 20 seconds, so a timer still pending after the stop
        // would certainly have fired.
        clock.advance(10 * QABContactController::IpodStartDelayMsecs);
        settle();
        QCOMPARE(journal, QStringList());
    }

    void storedPositionsBroughtWithinTheLimits_data()
    {
        QTest::addColumn<QVariant>("vertical");
        QTest::addColumn<QVariant>("horizontal");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The window is 680 high: the source list may be 180 to its frame's height less 480 (-1) high.
        QTest::newRow("inside") << QVariant(120.0) << QVariant(195.0) << 120 << 195;
        QTest::newRow("not numbers") << QVariant(QStringLiteral("wide")) << QVariant(QStringLiteral("high")) << 0 << 180;
        // Values that are not finite count as 0 and are not clamped: infinity ends at the minimum
        // of 180, not at the maximum height.
        QTest::newRow("not finite") << QVariant(qQNaN()) << QVariant(qInf()) << 0 << 180;
        QTest::newRow("negative") << QVariant(-40.0) << QVariant(-40.0) << 0 << 180;
        // Too large on both axes: 900 becomes 250 for the width and, marked by -1, the frame's
        // height less 480 for the list.
        QTest::newRow("beyond") << QVariant(900.0) << QVariant(900.0) << 250 << -1;
        // Whole numbers go by the same limits: 60 is under 80 and closes the column, 150 is raised
        // to 180.
        QTest::newRow("integers") << QVariant(qint64(60)) << QVariant(qint64(150)) << 0 << 180;
    }

    void storedPositionsBroughtWithinTheLimits()
    {
        QFETCH(QVariant, vertical);
        QFETCH(QVariant, horizontal);
        // Stored as a variant to keep the row's own type, since text and integers are part of what
        // is tested here.
        defaults()->setObjectForKey(vertical, QABContactController::VerticalSplitPositionKey);
        defaults()->setObjectForKey(horizontal, QABContactController::HorizSplitPositionKey);
        auto controller = makePage();
        controller->applicationIsStarting();
        show();
        QFETCH(int, height);
        QTEST(controller->vertSplitView()->sizes().at(0), "width");
        QCOMPARE(controller->horizSplitView()->sizes().at(0),
                 height < 0 ? shell->window.frameGeometry().height() - 480 : height);
        controller->applicationIsTerminating();
    }

    void showingSources()
    {
        auto controller = makePage();
        show();
        journal.clear();
        // Text that the address book remembers from its last search. Selecting it must put "smith"
        // back into the field, and leaving it must clear the field.
        addressBook->research = QStringLiteral("smith");

        // Back to the address book: its pages are there already.
        controller->updateContactMainViewForPluginNode(addressBook->node);
        QCOMPARE(journal, QStringList{"QABAddressBookController.multiPluginNeedsUpdate(AddressBook)"});
        QCOMPARE(controller->displayTabView()->count(), 1);
        QCOMPARE(shell->field.text(), QStringLiteral("smith"));
        QCOMPARE(shell->field.placeholderText(), QStringLiteral("Search Contacts"));
        QVERIFY(shell->field.isEnabled());
        QCOMPARE(shell->window.windowTitle(), QStringLiteral("Cardwell - AddressBook"));

        // The print tray's first selection adds its pages, asking for its views once.
        journal.clear();
        controller->updateContactMainViewForPluginNode(tray->node);
        // The views are fetched before the source is told its node, so its pages exist by the time
        // it has to show something in them.
        QCOMPARE(journal, (QStringList{"QABPDController.displayView", "QABPDController.groupView",
                                       "QABPDController.multiPluginNeedsUpdate(Print Tray)"}));
        for (PageStack *pages : {controller->displayTabView(), controller->groupTabView()}) {
            QCOMPARE(pages->count(), 2);
            QCOMPARE(pages->selectedIdentifier(), QStringLiteral("QABPDController"));
        }
        QCOMPARE(shell->field.text(), QString()); // the tray keeps no search text
        QCOMPARE(shell->field.placeholderText(), QStringLiteral("Search the tray"));
        QVERIFY(!shell->field.isEnabled());
        QCOMPARE(shell->window.windowTitle(), QStringLiteral("Cardwell - Print Tray"));

        journal.clear();
        // Selects two sources whose pages both exist. The journal then holds no request for views,
        // only the news of the node, and the stacks keep their two pages while the selected one
        // changes.
        controller->updateContactMainViewForPluginNode(tray->node);
        controller->updateContactMainViewForPluginNode(addressBook->node);
        QCOMPARE(journal, (QStringList{"QABPDController.multiPluginNeedsUpdate(Print Tray)",
                                       "QABAddressBookController.multiPluginNeedsUpdate(AddressBook)"}));
        for (PageStack *pages : {controller->displayTabView(), controller->groupTabView()}) {
            QCOMPARE(pages->count(), 2);
            QCOMPARE(pages->selectedIdentifier(), QStringLiteral("QABAddressBookController"));
        }
        QCOMPARE(shell->field.text(), QStringLiteral("smith"));

        // A source without the tray's extras is sent none of them.
        journal.clear();
        // The trash source has no node of its own, so one is made here that carries its registered
        // name.
        const QFKNodePtr trash = makeNode(QStringLiteral("Trash"), QLatin1String(ClassName::QABTrashController));
        controller->updateContactMainViewForPluginNode(trash);
        QCOMPARE(journal, (QStringList{"QABTrashController.displayView", "QABTrashController.groupView"}));
        QCOMPARE(shell->field.text(), QString());
        // The address book is shared by all tests and init() leaves this text alone.
        addressBook->research.clear();
    }

    void showingAnAbsentSource()
    {
        auto controller = makePage();
        // Gives the field a known state, so that each part can be checked on its own: the text
        // must survive, while the placeholder goes and the field is disabled.
        shell->field.setText(QStringLiteral("kept"));
        shell->field.setPlaceholderText(QStringLiteral("Search Contacts"));
        shell->field.setEnabled(true);
        const QFKNodePtr absent = makeNode(QStringLiteral("Sharing"), QStringLiteral("QABSharingNowhereController"));
        controller->updateContactMainViewForPluginNode(absent);
        // A page is added to both stacks and selected even though no source answers to the name,
        // so the views of the previous source do not stay in sight.
        for (PageStack *pages : {controller->displayTabView(), controller->groupTabView()}) {
            QCOMPARE(pages->count(), 2);
            QCOMPARE(pages->selectedIdentifier(), QStringLiteral("QABSharingNowhereController"));
            QVERIFY(pages->currentWidget()->findChildren<QLabel *>().isEmpty()); // an empty page
        }
        QCOMPARE(shell->field.text(), QStringLiteral("kept"));
        QCOMPARE(shell->field.placeholderText(), QString());
        QVERIFY(!shell->field.isEnabled());
        QCOMPARE(shell->window.windowTitle(), QStringLiteral("Cardwell - Sharing"));
        // No node at all (no source listed): nothing to search, the title stays.
        controller->updateContactMainViewForPluginNode(nullptr);
        QCOMPARE(controller->displayTabView()->count(), 2);
        QVERIFY(!shell->field.isEnabled());
        QCOMPARE(shell->window.windowTitle(), QStringLiteral("Cardwell - Sharing"));
        list->selected = absent;
        // With a selected node whose source cannot be found, a group command and an ordinary one
        // must both come out disabled.
        QVERIFY(!controller->validateMenuItem(item("newCardMenuItemActivated")));
        QVERIFY(!controller->validateMenuItem(item("printMenuItemActivated")));
    }

    void commandsGoToTheSelectedSource()
    {
        QABContactController controller;
        QObject sender;
        sender.setObjectName(QStringLiteral("field"));
        // Leaves no trace in the journal compared below. That comparison also shows that
        // constructing the controller asks no source for views; only building the page does.
        controller.searchActivated(&sender); // nothing selected: nothing happens
        list->selected = tray->node;
        controller.searchActivated(&sender);
        controller.exportGroup(&sender);
        controller.openInSeparateWindow();
        QCOMPARE(journal, (QStringList{"QABPDController.searchActivated(field)", "QABPDController.exportGroup(field)",
                                       "QABPDController.openInSeparateWindow"}));
    }

    void menuValidation_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<bool>("withGroupController");
        QTest::addColumn<bool>("groupsAnswer");
        QTest::addColumn<bool>("controllerAnswer");
        QTest::addColumn<bool>("enabled");
        const QString book = QLatin1String(ClassName::QABAddressBookController);
        const QString pd = QLatin1String(ClassName::QABPDController);
        const QString trash = QLatin1String(ClassName::QABTrashController);
        for (const char *command : {"newCardMenuItemActivated", "newGroupMenuItemActivated",
                                    "newEnterpriseGroupMenuItemActivated", "exportGroupMenuItemActivated",
                                    "editGroupMenuItemActivated", "deleteGroupMenuItemActivated"}) {
            // The pane and the source are given opposite answers in these two rows, and the
            // expected result follows the pane. For the group commands the source's own vote must
            // not count.
            QTest::addRow("%s, groups say yes", command) << book << QByteArray(command) << true << true << false << true;
            QTest::addRow("%s, groups say no", command) << book << QByteArray(command) << true << false << true << false;
        }
        // Without a pane the command is disabled even though the source itself would say yes.
        QTest::newRow("group command, tray without a group pane") << pd << QByteArray("newGroupMenuItemActivated") << false
                                                                  << true << true << false;
        QTest::newRow("group command, tray with a group pane") << pd << QByteArray("newGroupMenuItemActivated") << true
                                                               << true << false << true;
        // The trash source is not registered as an owner of group commands, so the page has nobody
        // to ask and the answer is no.
        QTest::newRow("group command, source not answering it") << trash << QByteArray("editGroupMenuItemActivated")
                                                                << true << true << true << false;
        QTest::newRow("new task, address book says yes") << book << QByteArray("newTaskMenuItemActivated") << true
                                                         << false << true << true;
        QTest::newRow("new task, address book says no") << book << QByteArray("newTaskMenuItemActivated") << true
                                                        << true << false << false;
        // New tasks belong to the address book alone: another source stays disabled with every
        // vote set to yes. For the address book, its own answer decides and not the group pane's.
        QTest::newRow("new task, another source") << pd << QByteArray("newTaskMenuItemActivated") << true << true << true
                                                  << false;
        QTest::newRow("other command, yes") << pd << QByteArray("printMenuItemActivated") << false << false << true << true;
        QTest::newRow("other command, no") << book << QByteArray("printMenuItemActivated") << true << true << false
                                           << false;
        // An empty name makes the test select no node, and then even an ordinary command is off,
        // whatever the fakes would answer.
        QTest::newRow("nothing selected") << QString() << QByteArray("printMenuItemActivated") << true << true << true
                                          << false;
    }

    void menuValidation()
    {
        QFETCH(QString, selected);
        QFETCH(QByteArray, action);
        QFETCH(bool, withGroupController);
        QFETCH(bool, groupsAnswer);
        QFETCH(bool, controllerAnswer);
        // Lives on the stack of this test, so the tray's pointer to it has to be cleared again
        // before the test returns.
        FakeGroups trayGroups;
        // The cast is dynamic because FakeSource has no Q_OBJECT macro, which qobject_cast
        // requires.
        auto *trash = dynamic_cast<FakeSource *>(ClassRegistry::sharedInstance(QLatin1String(ClassName::QABTrashController)));
        QVERIFY(trash);
        // Without a group controller both sources get null. Otherwise each gets its own pane, and
        // both panes are given the same answer below.
        for (FakeTray *source : {addressBook, tray})
            source->groups = withGroupController ? (source == tray ? &trayGroups : addressBookGroups) : nullptr;
        for (FakeSource *source : {static_cast<FakeSource *>(addressBook), static_cast<FakeSource *>(tray), trash})
            source->validates = controllerAnswer;
        addressBookGroups->answer = groupsAnswer;
        trayGroups.answer = groupsAnswer;
        // Only the controller name matters to the validation; the title "node" is arbitrary.
        list->selected = selected.isEmpty() ? nullptr : makeNode(QStringLiteral("node"), selected);

        QABContactController controller;
        QTEST(controller.validateMenuItem(item(action)), "enabled");

        // Puts the shared sources back as initTestCase() left them: a pane for the address book,
        // none for the tray, and every source saying yes.
        addressBook->groups = addressBookGroups;
        tray->groups = nullptr;
        for (FakeSource *source : {static_cast<FakeSource *>(addressBook), static_cast<FakeSource *>(tray), trash})
            source->validates = true;
    }

    void splitViewsLockedWhileTheWindowResizes()
    {
        auto controller = makePage();
        // One call has to reach both split views. If the inner one were left out, its divider
        // could still move while the outer one is locked.
        controller->lockSplitViews();
        QVERIFY(controller->vertSplitView()->isSplitterLocked());
        QVERIFY(controller->horizSplitView()->isSplitterLocked());
        controller->unlockSplitViews();
        QVERIFY(!controller->vertSplitView()->isSplitterLocked());
        QVERIFY(!controller->horizSplitView()->isSplitterLocked());
    }

    void displayTextInLargeType()
    {
        QABContactController controller;
        controller.displayText(QStringLiteral("+33 1 23 45 67 89"));
        QTKBigStringStatusWindow *shown = nullptr;
        // The controller does not hand out the window it opens, so it is looked for among the
        // application's top-level widgets. Only a visible one counts, as a hidden one would not
        // prove that anything was shown.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *big = qobject_cast<QTKBigStringStatusWindow *>(window); big && big->isVisible())
                shown = big;
        }
        QVERIFY(shown);
        QCOMPARE(shown->string(), QStringLiteral("+33 1 23 45 67 89"));
        // Leaves no large-type window open that a later test could come across.
        shown->close();
    }

    // The page at start with the real source list over fake sources.
    void screenshotOfTheContactsPageAtStart()
    {
        const QString listName = QLatin1String(ClassName::QABContactPluginController);
        // Puts the real source list in place of the fake under the same name. This comes before
        // the page is created and built, so that the page meets the real one.
        ClassRegistry::registerShared<QABContactPluginController, ContactSourceList, SourceList, ApplicationLifecycle>(
            listName);
        auto controller = std::make_unique<QABContactController>();
        const QString frameName = QLatin1String(ClassName::QABContactController);
        // Makes the page itself reachable by name, which no other test does. The window title
        // expected further down appears without this test selecting a node.
        ClassRegistry::registerObject<QABContactController, ContactModeFrame, ModeController, ApplicationLifecycle,
                                      MenuValidation>(frameName, controller.get());
        // Runs however the test ends, including an early return from a failed check. It is
        // declared after the controller and so runs before the controller is destroyed: the name
        // is gone from the registry before the page it refers to.
        const auto restore = qScopeGuard([&] {
            shell->window.setCentralWidget(new QWidget); // the real list's view goes with the page
            ClassRegistry::registerObject<FakeSourceList, ContactSourceList, SourceList, ApplicationLifecycle>(listName,
                                                                                                            list);
            ClassRegistry::unregisterClass(frameName);
        });
        shell->window.setCentralWidget(controller->contactMainView());
        defaults()->setDoubleForKey(200, QABContactController::VerticalSplitPositionKey);
        defaults()->setDoubleForKey(180, QABContactController::HorizSplitPositionKey);
        controller->applicationIsStarting();
        show();
        // Waits for the title to appear, which tells that the address book has been selected,
        // before the sizes are checked and the picture is taken.
        QTRY_COMPARE(shell->window.windowTitle(), QStringLiteral("Cardwell - AddressBook"));
        QCOMPARE(controller->vertSplitView()->sizes().at(0), 200);
        QCOMPARE(controller->horizSplitView()->sizes().at(0), 180);

        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(QStringLiteral(SCREENSHOT_FOLDER));
        QVERIFY(shell->window.grab().save(QStringLiteral(SCREENSHOT_FOLDER "/contacts-page.png")));
        controller->applicationIsTerminating();
    }

    // Last: registered defaults cannot be taken back.
    void firstStart_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // A position that was never stored differs from one that is unusable: here the list's
        // height is 0, while text or infinity under the key gives the minimum of 180.
        QTest::newRow("nothing registered") << false << 0 << 0;
        QTest::newRow("the shipped defaults") << true << 200 << 180;
    }

    void firstStart()
    {
        QFETCH(bool, registered);
        if (registered) {
            Expected<QVariantMap> shipped = PropertyList::readDictionary(QABMenuController::DefaultSettingsResource);
            // Checked before the value is moved out, as a failed read has no dictionary to give.
            QVERIFY(shipped);
            // Registered defaults answer only for keys with no stored value. init() has just
            // removed both position keys, so the shipped 200 and 180 come through.
            defaults()->registerDefaults(std::move(shipped).value());
        }
        auto controller = makePage();
        controller->applicationIsStarting();
        show();
        QTEST(controller->vertSplitView()->sizes().at(0), "width");
        QTEST(controller->horizSplitView()->sizes().at(0), "height");
        controller->applicationIsTerminating();
    }
};

// The test class is declared in this source file and not in a header, so the moc output has to be
// included below it for its slots to be found.
CW_TEST_MAIN(TestQABContactController)
#include "tst_QABContactController.moc"
