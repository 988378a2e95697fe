/*
 * Checks the print tray sidebars for contacts and tasks against the real tray controllers, with
 * the rest of the application replaced by recorders. The controllers are shared instances, so a
 * view built in one test lives on into the next, while init() empties both queues and the journals
 * in between. Most helpers take a bool that picks contacts or tasks, which lets one test body run
 * over both trays. A typical test builds a sidebar with sidebarOf(), queues elements with fill(),
 * then reads node data, button states or labels. Calls that leave a tray end in RecordingShell or
 * in the fake source lists, whose journals the tests compare.
 */
#include "PrintTrayFakes.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/QABPDController.h"
#include "Plugins/PrintTray/QABPDGroupController.h"
#include "Plugins/PrintTray/QABPDPrefController.h"
#include "Plugins/PrintTray/QABPDTaskController.h"
#include "Plugins/PrintTray/QABPDTaskGroupController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include "LogCapture.h"
#include "TestMain.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTest>

namespace {

// The application as the sidebars reach it: the search field and the preferences window.
class RecordingShell : public QObject, public MainWindowController, public PreferencesOpener
{
public:
    // Only tintin() and disableSearchTextField() write here. The other search and window calls
    // stay silent, so a test can compare the whole list without listing calls it does not care
    // about.
    QStringList journal;
    // Holds the clients in the order they were opened, one entry per call, so repeated openings of
    // the same pane are counted. The pointers are not owned.
    QList<QABPreferencesProtocol *> openedPanes;

    QABMainWindow *mainWindow() const override { return nullptr; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &text) override { journal << QStringLiteral("tintin(%1)").arg(text); }
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override { journal << QStringLiteral("disableSearchTextField"); }
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
    void openPrefWithClient(QABPreferencesProtocol *client) override { openedPanes << client; }
};

QABPDController *contactTray()
{
    return QABPDController::sharedInstance();
}

QABPDTaskController *taskTray()
{
    return QABPDTaskController::sharedInstance();
}

QList<QCKPersonPtr> persons(const QStringList &names)
{
    QList<QCKPersonPtr> made;
    for (const QString &name : names) {
        QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(name, kABFirstNameProperty);
        made.append(person);
    }
    return made;
}

QList<QVKCalendarTodoPtr> tasks(const QStringList &summaries)
{
    QList<QVKCalendarTodoPtr> made;
    for (const QString &summary : summaries) {
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(summary, kQVKSummaryProperty);
        made.append(task);
    }
    return made;
}

// The sidebar of either tray, built with its main view as the application builds them.
PrintTraySidebar *sidebarOf(bool contacts)
{
    // The two controllers name their views differently: displayView() and groupView() for
    // contacts, mainView() and filterView() for tasks. Asking again answers the view already
    // built, so each test may call this without caring whether an earlier one did.
    if (contacts) {
        contactTray()->displayView();
        contactTray()->groupView();
        return contactTray()->sidebar();
    }
    taskTray()->mainView();
    taskTray()->filterView();
    return taskTray()->sidebar();
}

void fill(bool contacts, int count)
{
    // Adds to whatever is queued already, so fill(true, 2) followed by fill(true, 3) leaves five
    // elements. A count of 0 passes an empty list and leaves the queue as it was.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Element %1").arg(i);
    if (contacts)
        contactTray()->addContacts(persons(names));
    else
        taskTray()->addTasks(tasks(names));
}

int queued(bool contacts)
{
    return contacts ? contactTray()->queue().count() : taskTray()->queue().count();
}

QString label(PrintTraySidebar *sidebar)
{
    // Asks the sidebar for the value as its outline view would, for the item in row 0. That is the
    // tray's single node, so the view must have been built first.
    return sidebar->outlineViewObjectValueForTableColumnByItem(QStringLiteral("GROUP_NAME"),
                                                               sidebar->groupOutlineView()->itemAtRow(0))
        .toString();
}

std::unique_ptr<QFKMenuItem> menuItem(const QByteArray &action)
{
    // The item has no target and no key equivalent, because validation is tested on the action
    // name alone. The caller owns the item.
    return std::unique_ptr<QFKMenuItem>(
        QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("Item"), action, nullptr, QString()));
}

} // namespace

class tst_PrintTraySidebars : public QObject
{
    Q_OBJECT

    RecordingShell m_shell;
    FakeContactSourceList m_contactList;
    FakeTaskSourceList m_taskList;

private slots:
    void initTestCase()
    {
        // One object is registered under one name for both interfaces, so a lookup through either
        // reaches m_shell. The registry is given addresses of members, which live as long as the
        // test object.
        ClassRegistry::registerObject<RecordingShell, MainWindowController, PreferencesOpener>(
            QLatin1String(ClassName::QABController), &m_shell);
        ClassRegistry::registerObject<FakeContactSourceList, ContactSourceList>(
            QLatin1String(ClassName::QABContactPluginController), &m_contactList);
        ClassRegistry::registerObject<FakeTaskSourceList, TaskSourceList>(QLatin1String(ClassName::QABTaskPluginController),
                                                                          &m_taskList);
    }

    void init()
    {
        // The trays are emptied before the journals are cleared, because clearing a filled tray
        // itself records a source list refresh that would otherwise leak into the next test.
        contactTray()->clearPrintButtonActivated(nullptr);
        taskTray()->clearPrintButtonActivated(nullptr);
        // Without this, a test would inherit the label setting of the one before it.
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("ShowItems"));
        m_shell.journal.clear();
        m_shell.openedPanes.clear();
        m_contactList.journal.clear();
        m_taskList.journal.clear();
    }

    void theSidebarShowsItsTray()
    {
        // Queued before the sidebar exists, so the Number of 2 checked below shows that building
        // picks up what is already in the queue.
        fill(true, 2);
        // Holds only while nothing has built the contact sidebar. Qt Test runs the slots in the
        // order they are declared, so this test has to stay ahead of those that call
        // sidebarOf(true).
        QVERIFY(!contactTray()->sidebar());
        PrintTraySidebar *sidebar = sidebarOf(true);
        QVERIFY(sidebar);
        // Building selects the one node, which shows the tray with the node's empty search.
        QCOMPARE(sidebar->groupArray().size(), 1);
        QVERIFY(sidebar->selectedGroupNode());
        QCOMPARE(contactTray()->selectedItem(), sidebar->selectedGroupNode());
        const QVariantMap data = sidebar->selectedGroupNode()->nodeData();
        QCOMPARE(data.value("Name").toString(), QStringLiteral("Contacts deposits"));
        QCOMPARE(data.value("Tooltip").toString(), QStringLiteral("Contacts deposits"));
        QCOMPARE(data.value("Controller").toString(), QStringLiteral("QABPDController"));
        QCOMPARE(data.value("Number").toString(), QStringLiteral("2"));
        // The empty parentheses are the node's empty search text. The order counts too: the search
        // is applied first and the field disabled after it.
        QCOMPARE(m_shell.journal, (QStringList{"tintin()", "disableSearchTextField"}));
        QCOMPARE(sidebar->clearPrintButton()->imageName(), QStringLiteral("ClearMetal.tiff"));
        QCOMPARE(sidebar->printAllButton()->pressedImageName(), QStringLiteral("PrintAllDown.tiff"));
        QCOMPARE(sidebar->printPrefButton()->imageName(), QStringLiteral("PrintPref"));
        QVERIFY(sidebar->clearPrintButton()->isEnabled());
        QCOMPARE(sidebar->groupOutlineView()->model()->data(sidebar->groupOutlineView()->model()->index(0, 0),
                                                               Qt::ToolTipRole),
                 QVariant(QStringLiteral("Contacts deposits")));
        // Later builds answer the same view.
        QCOMPARE(contactTray()->groupView(), sidebar->groupView());

        // The node follows the queue; an empty queue disables Clear and Print All.
        fill(true, 3);
        // Two elements from the start of the test and three more make 5, read from the same node
        // without rebuilding the sidebar.
        QCOMPARE(sidebar->selectedGroupNode()->nodeData().value("Number").toString(), QStringLiteral("5"));
        contactTray()->clearPrintButtonActivated(nullptr);
        QCOMPARE(sidebar->selectedGroupNode()->nodeData().value("Number").toString(), QStringLiteral("0"));
        QCOMPARE(sidebar->printAllButton()->imageName(), QStringLiteral("PrintAllDisabled.tiff"));
        QVERIFY(!sidebar->printAllButton()->isEnabled() && !sidebar->clearPrintButton()->isEnabled());

        // The task sidebar is built with an empty queue, so its node starts at 0 where the contact
        // node started at 2.
        PrintTraySidebar *tasksSidebar = sidebarOf(false);
        const QVariantMap taskData = tasksSidebar->selectedGroupNode()->nodeData();
        QCOMPARE(taskData.value("Name").toString(), QStringLiteral("Tasks Print Trays"));
        QCOMPARE(taskData.value("Controller").toString(), QStringLiteral("QABPDTaskController"));
        QCOMPARE(taskData.value("Number").toString(), QStringLiteral("0"));
        QCOMPARE(taskTray()->selectedItem(), tasksSidebar->selectedGroupNode());
    }

    void theLabelShowsTheCountWithShowItems_data()
    {
        QTest::addColumn<bool>("contacts");
        QTest::addColumn<bool>("showItems");
        QTest::addColumn<QString>("expected");
        // The marker between name and count is part of the label text. With seven elements queued
        // the label ends in 7 when ShowItems is on, and is the bare name when it is off.
        QTest::newRow("contacts, ShowItems on") << true << true << QStringLiteral("Contacts deposits<!--NB-->7");
        QTest::newRow("contacts, ShowItems off") << true << false << QStringLiteral("Contacts deposits");
        QTest::newRow("tasks, ShowItems on") << false << true << QStringLiteral("Tasks Print Trays<!--NB-->7");
        QTest::newRow("tasks, ShowItems off") << false << false << QStringLiteral("Tasks Print Trays");
    }

    void theLabelShowsTheCountWithShowItems()
    {
        QFETCH(bool, contacts);
        QFETCH(bool, showItems);
        QFETCH(QString, expected);
        PrintTraySidebar *sidebar = sidebarOf(contacts);
        fill(contacts, 7);
        // Set after the sidebar is built and the queue filled, so the expected label comes out
        // only if the setting is looked up later than that.
        UserDefaults::standardUserDefaults()->setBoolForKey(showItems, QStringLiteral("ShowItems"));
        QCOMPARE(label(sidebar), expected);
    }

    void clearAndPrintAllDoNothingOnAnEmptyTray_data()
    {
        QTest::addColumn<bool>("contacts");
        QTest::newRow("contacts") << true;
        QTest::newRow("tasks") << false;
    }

    void clearAndPrintAllDoNothingOnAnEmptyTray()
    {
        QFETCH(bool, contacts);
        PrintTraySidebar *sidebar = sidebarOf(contacts);
        // A reference, so the checks below see entries recorded after this point.
        QStringList &sourceList = contacts ? m_contactList.journal : m_taskList.journal;
        LogCapture log;
        QVERIFY(sidebar->clearPrintButton()->isImageDisabled());
        // The actions read the images back, whoever sends them.
        sidebar->clearPrintButtonActivated(nullptr);
        sidebar->printAllButtonActivated(nullptr);
        QVERIFY(sourceList.isEmpty()); // the tray was not cleared: no node refresh
        QVERIFY(log.lines().isEmpty());

        fill(contacts, 2);
        // Drops what filling the tray recorded, so that the final size of 1 counts the refresh
        // made by Clear alone.
        sourceList.clear();
        QVERIFY(!sidebar->printAllButton()->isImageDisabled());
        RecordingPrintPanels panels;
        // The panel comes up but is not confirmed. The journal must then hold the panel and
        // nothing after it, and both elements must still be queued.
        panels.confirm = false;
        QTest::mouseClick(sidebar->printAllButton(), Qt::LeftButton);
        QCOMPARE(panels.journal, QStringList{QStringLiteral("panel")});
        QCOMPARE(queued(contacts), 2);
        QTest::mouseClick(sidebar->clearPrintButton(), Qt::LeftButton);
        QCOMPARE(queued(contacts), 0);
        QCOMPARE(sidebar->selectedGroupNode()->nodeData().value("Number").toString(), QStringLiteral("0"));
        QVERIFY(sidebar->clearPrintButton()->isImageDisabled() && sidebar->printAllButton()->isImageDisabled());
        QCOMPARE(sourceList.size(), 1);
    }

    void thePreferencesButtonAlwaysOpensThePane()
    {
        // Both trays are empty here, the state in which Clear and Print All are disabled, and the
        // preferences button must work all the same.
        for (bool contacts : {true, false}) {
            PrintTraySidebar *sidebar = sidebarOf(contacts);
            QTest::mouseClick(sidebar->printPrefButton(), Qt::LeftButton);
        }
        QCOMPARE(m_shell.openedPanes.size(), 2);
        // Both trays share one preferences controller. The cast gives both sides of the comparison
        // the interface type that the shell recorded.
        for (QABPreferencesProtocol *pane : std::as_const(m_shell.openedPanes))
            QCOMPARE(pane, static_cast<QABPreferencesProtocol *>(QABPDPrefController::sharedInstance()));
    }

    void menuValidation_data()
    {
        QTest::addColumn<bool>("contacts");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<bool>("enabled");
        // Gives five rows per tray: two actions, each with an empty and a filled queue, and one
        // item with an unrelated action.
        for (bool contacts : {true, false}) {
            const char *tray = contacts ? "contacts" : "tasks";
            for (const char *action : {"clearPrintButtonActivated", "printAllButtonActivated"}) {
                QTest::addRow("%s, %s, empty", tray, action) << contacts << 0 << QByteArray(action) << false;
                QTest::addRow("%s, %s, one queued", tray, action) << contacts << 1 << QByteArray(action) << true;
            }
            // The sidebars differ on an action that is neither Clear nor Print All: the contact
            // sidebar disables the item, the task sidebar leaves it enabled.
            QTest::addRow("%s, other item", tray) << contacts << 1 << QByteArray("sendMailToGroup") << !contacts;
        }
    }

    void menuValidation()
    {
        QFETCH(bool, contacts);
        QFETCH(int, count);
        QFETCH(QByteArray, action);
        QFETCH(bool, enabled);
        PrintTraySidebar *sidebar = sidebarOf(contacts);
        fill(contacts, count);
        // The temporary menu item lives until the whole comparison call has ended, so the raw
        // pointer stays valid throughout validation.
        QCOMPARE(sidebar->validateMenuItem(menuItem(action).get()), enabled);
    }

    void theContextMenuOffersClearAndPrintAll()
    {
        PrintTraySidebar *sidebar = sidebarOf(true);
        QStringList actions;
        for (QAction *action : sidebar->popGroupMenu()->actions())
            actions << QString::fromLatin1(qobject_cast<QFKMenuItem *>(action)->action());
        QCOMPARE(actions, (QStringList{"clearPrintButtonActivated", "printAllButtonActivated"}));
        // The items reach the sidebar's own actions.
        fill(true, 1);
        // Entry 0 is Clear, as the list compared above establishes. One element is queued first,
        // because Clear does nothing on an empty tray.
        sidebar->popGroupMenu()->actions().at(0)->trigger();
        QCOMPARE(queued(true), 0);
    }

    void deletingInTheTableCountsInTheSidebar()
    {
        PrintTraySidebar *sidebar = sidebarOf(false);
        fill(false, 4);
        PrintTrayTable *table = taskTray()->printTable();
        // Rows 0, 1 and 3 leave a gap on purpose for the count: removing them one by one from the
        // front by their old numbers would miss the last, since only two rows remain by then, and
        // would leave 2 instead of 1.
        table->selectRows({0, 1, 3});
        QTest::keyClick(table->tableView(), Qt::Key_Delete);
        QCOMPARE(queued(false), 1);
        QCOMPARE(sidebar->selectedGroupNode()->nodeData().value("Number").toString(), QStringLiteral("1"));
        // Looks at the last entry only, since filling the tray may have recorded refreshes of its
        // own.
        QCOMPARE(m_taskList.journal.last(), QStringLiteral("reloadTaskPluginNode(1)"));
    }

    void screenshots()
    {
        UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("ShowItems"));
        QCKPersonPtr company = QCKPerson::create();
        company->setValueForProperty(QStringLiteral("Quill & Sons"), kABOrganizationProperty);
        company->setValueForProperty(1, kABPersonFlags);
        QList<QCKPersonPtr> people = persons({"Ann Lee", "Bo Diaz", "Cy Young", "Di Park"});
        // The company goes between Bo Diaz and Cy Young, so the picture shows a company among
        // persons.
        people.insert(2, company);
        contactTray()->addContacts(people);
        taskTray()->addTasks(tasks({"Write the report", "Call the bank", "Buy stamps", "Pay the rent"}));
        // SCREENSHOTS is a string literal supplied by the build. It is joined to the file name
        // below at compile time, and the folder has to exist before an image can be saved.
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOTS)));
        for (bool contacts : {true, false}) {
            QSplitter window;
            QWidget *sidebar = contacts ? contactTray()->groupView() : taskTray()->filterView();
            QWidget *main = contacts ? contactTray()->displayView() : taskTray()->mainView();
            // addWidget() makes the splitter the parent of the view. The splitter is destroyed at
            // the end of each turn and deletes its children, so both views are detached below, or
            // the shared controllers would be left holding deleted widgets.
            window.addWidget(sidebar);
            window.addWidget(main);
            window.resize(1180, 420);
            window.setSizes({200, 980});
            (contacts ? contactTray()->printTable() : taskTray()->printTable())->selectRows({1, 2});
            const QString name = contacts ? QStringLiteral("contacts") : QStringLiteral("tasks");
            // grab() renders the window without showing it on screen.
            QVERIFY(window.grab().save(QStringLiteral(SCREENSHOTS "/print-tray-%1-with-sidebar.png").arg(name)));
            // The views stay with their trays.
            sidebar->setParent(nullptr);
            main->setParent(nullptr);
        }
    }
};

CW_TEST_MAIN(tst_PrintTraySidebars)
#include "tst_PrintTraySidebars.moc"
