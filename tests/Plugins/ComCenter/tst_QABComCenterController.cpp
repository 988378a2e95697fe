/*
 * Drives the communications mode through its controller, with fakes standing in for the record
 * store, source list, shell, window manager and categories. A test typically points the mode at a
 * source node, clicks or selects rows, moves a fake clock past the 0.2 s query delay, then
 * compares the queries the store logged and the records, status text or layout that result. The
 * fakes live in the test object and are registered again and reset before each test, so
 * expectations can name exact query strings and journal entries. Records are listed oldest first
 * in the data, while the table shows the newest in row 0, which is why many row numbers run
 * against the record order.
 */
#include "ComCenterFakes.h"
#include "FakeClock.h"
#include "TestMain.h"

#include "Kits/QuillABPluginBaseKit/QABComWebViewController.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Plugins/ComCenter/ComResultTableModel.h"
#include "Plugins/ComCenter/ComSpinner.h"
#include "Plugins/ComCenter/QABComCenterController.h"
#include "Plugins/ComCenter/QABComCenterResult.h"
#include "Plugins/ComCenter/QABComCenterWindowController.h"
#include "Kits/QuillComKit/QCMKRecordKeyNoteController.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "Widgets/QABMainWindow.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QShortcut>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

// Noon on a Tuesday. The fake clock starts here, so "today", the calendar's first month and the
// relative record dates all follow from this one value.
const QDateTime Start(QDate(2026, 3, 10), QTime(12, 0));

// Only the first name is set, so it alone decides both the text shown in column 1 and the order of
// the persons there.
QCKPersonPtr person(const QString &first)
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    return p;
}

// Builds a call record with just the properties the list reads. The duration is in seconds: 60 is
// shown as "1m 0s".
QCMKRecordPtr call(const QString &subject, const QDateTime &date, qint64 duration = 0)
{
    auto record = std::make_shared<QCMKCall>();
    (void)record->setValueForProperty(subject, kQCMKSubjectProperty);
    (void)record->setValueForProperty(date, kQCMKDateProperty);
    // A zero duration leaves the property unset rather than storing 0, so such calls also cover
    // the status text without a duration part.
    if (duration)
        (void)record->setValueForProperty(duration, kQCMKCallDurationProperty);
    return record;
}

// The query the mode runs for the rows it chose as it was shown, let through and forgotten.
void firstQueryDone(FakeClock &clock, FakeRecordStore &store)
{
    // Moves exactly the query delay. The store's log must be empty beforehand, since the wait is
    // for a total of one entry; clearing it afterwards lets the caller check for later queries
    // from a clean start.
    clock.advance(200);
    QTRY_COMPARE(store.queries.size(), 1);
    store.queries.clear();
}

// Keeps the order of the records, so a comparison checks the order as well as the choice.
QStringList subjects(const QList<QCMKRecordPtr> &records)
{
    QStringList out;
    for (const QCMKRecordPtr &r : records)
        out.append(r->valueForProperty(kQCMKSubjectProperty).toString());
    return out;
}

} // namespace

// The fakes are members because the registry is handed their addresses: they have to outlive each
// controller a test creates on its stack. The controllers find them through the registry, not
// through arguments.
class tst_QABComCenterController : public QObject
{
    Q_OBJECT

    FakeRecordStore m_store;
    FakeComSourceList m_sources;
    FakeShell m_shell;
    FakeComWindows m_windows;
    FakeRecordCategories m_categories;
    // Created once for the whole run, so their unique ids stay the same from test to test and can
    // be built into expected query strings.
    QCKPersonPtr m_ann = person("Ann"), m_bob = person("Bob"), m_cy = person("Cy");

private slots:
    void init();
    void clicksAreCoalescedIntoOneQuery();
    void busyWhileQuerying();
    void spinnerTurns();
    void rowsPassTheirArguments();
    void columnOneAndItsTitle();
    void reloadBrowserKeepsTheChoice();
    void columnsNeverWithoutSelection();
    void newAnswerEmptiesSearchAndReappliesPeriod();
    void weekToMonthKeepsTheAnchor();
    void searchNarrowsOrStartsAgain();
    void fieldInStepWithTheListOnScreen();
    void selectionStatusAndRemoveButton();
    void categoryMenuAndMarking();
    void recordActions();
    void newRecordWindowTitles_data();
    void newRecordWindowTitles();
    void layoutSavedAndRestored();
    void pageWithRecords();
};

// Qt Test calls this before each test function, and before each data row. Anything a test changes
// in the fakes or the defaults has to be put back here or by the test itself.
void tst_QABComCenterController::init()
{
    ClassRegistry::registerObject<FakeRecordStore, RecordStore>(QStringLiteral("QCMKRecordManager"), &m_store);
    ClassRegistry::registerObject<FakeComSourceList, SourceList>(ClassName::QABComPluginController, &m_sources);
    ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &m_shell);
    ClassRegistry::registerObject<FakeComWindows, ComWindowManager>(ClassName::QABComCenterWindowController, &m_windows);
    ClassRegistry::registerObject<FakeRecordCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
    // Some tests replace the selected node with a phone-call node; a fresh fake supplies the
    // default node again.
    m_sources.selected = FakeComSourceList().selected;
    m_store.queries.clear();
    // The hooks set by a test capture its local variables by reference, so they must be gone
    // before another test makes the store call them.
    m_store.duringQuery = nullptr;
    m_store.duringPersons = nullptr;
    // Given out of alphabetical order on purpose of the checks: column 1 has to show Ann, Bob, Cy.
    // "INCOMING" has no persons, which gives the short column of "All" and "Others".
    m_store.personsByLabel = {{QStringLiteral("ALL"), {m_cy, m_ann, m_bob}}, {QStringLiteral("INCOMING"), {}}};
    m_store.records.clear();
    m_windows.journal.clear();
    m_categories.links.clear();
    m_shell.field.clear();
    // Saved columns, divider positions and the colour setting would otherwise carry over from one
    // test to the next, and the layout test needs to start from the built-in defaults.
    for (const char *key : {"2.0_ComResultTableViewColumns", "2.0_ComResultTableViewColumnsSize",
                               "2.0_ComResultTableViewHighlightedColumn", "ComResultTableViewOrder", "ComCenterSplitViewHeight",
                               "QABLabelControllerColorText"})
        UserDefaults::standardUserDefaults()->removeObjectForKey(QString::fromLatin1(key));
}

// Each click restarts the 0.2 s delay. With clicks at 0 and 100 ms the query is due at 300 ms:
// nothing may have run at 299, and exactly one query at 300.
void tst_QABComCenterController::clicksAreCoalescedIntoOneQuery()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);

    // A category, then a person: one query 0.2 s after the last click.
    mode.clickRow(0, 0);
    clock.advance(100);
    // Gives a timer that has come due the chance to fire. Without it an unwanted early query could
    // stay pending and the later check for an empty log would pass for the wrong reason.
    QCoreApplication::processEvents();
    // Row 2 is Bob, because the rows are "All", Ann, Bob, Cy, "Others". The category click before
    // it has reset this column to "All", so the person must be clicked second.
    mode.clickRow(2, 1);
    clock.advance(199);
    QCoreApplication::processEvents();
    QVERIFY(m_store.queries.isEmpty());
    clock.advance(1);
    QTRY_COMPARE(m_store.queries, QStringList{"QCMKRecord [ALL] [" + m_bob->uniqueId() + "]"});

    // Two clicks 0.1 s apart: one query, for the second.
    m_store.queries.clear();
    mode.clickRow(1, 1);
    clock.advance(100);
    QCoreApplication::processEvents();
    mode.clickRow(0, 1);
    clock.advance(200);
    QTRY_COMPARE(m_store.queries, QStringList{"QCMKRecord [ALL] nil"});
    // A whole further second shows that the first of the two clicks was replaced, not merely
    // postponed.
    clock.advance(1000);
    QCoreApplication::processEvents();
    QCOMPARE(m_store.queries.size(), 1);

    // A record notice runs the current query again 0.2 s later.
    m_store.queries.clear();
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"));
    clock.advance(200);
    QTRY_COMPARE(m_store.queries, QStringList{"QCMKRecord [ALL] nil"});
}

// The busy state exists only while the store is working, and is over when control returns to the
// test. It is therefore observed from hooks that the fake store calls in the middle of its work.
void tst_QABComCenterController::busyWhileQuerying()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QWidget *page = mode.comMainView();
    // A child widget reports itself visible only when its parents are shown, so the visibility
    // checks need the page on screen.
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QABComCenterResult *list = mode.resultController();
    const auto *status = list->resultView()->findChild<QLabel *>(QStringLiteral("searchFoundTextField"));
    QVERIFY(status);
    m_store.records = {call("Budget", Start.addDays(-1), 60)};

    // Column 1 is computed under its spinner.
    bool columnSpinner = false;
    // Looking up the persons happens inside the click itself, so this hook has already run when
    // clickRow returns and no clock step is needed before the check.
    m_store.duringPersons = [&] { columnSpinner = mode.loadingView()->isSpinning() && mode.loadingView()->isVisible(); };
    mode.clickRow(1, 0);
    QVERIFY(columnSpinner);
    QVERIFY(!mode.loadingView()->isSpinning());
    QVERIFY(!mode.loadingView()->isVisible());

    // The query runs under the list's spinner and "Loading data...", both on screen.
    bool spinning = false;
    QString during;
    // Takes the spinner state and the status text in the middle of the query, as both have changed
    // again by the time the query is logged and the test goes on.
    m_store.duringQuery = [&] {
        spinning = list->loadProgress()->isSpinning() && list->loadProgress()->isVisible();
        during = status->text();
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        (void)list->resultView()->grab().save(QStringLiteral(SCREENSHOT_DIR "/ComCenterLoading.png"));
    };
    clock.advance(200);
    QTRY_COMPARE(m_store.queries.size(), 1);
    QVERIFY(spinning);
    QCOMPARE(during, QStringLiteral("Loading data..."));
    QVERIFY(!list->loadProgress()->isSpinning());
    QVERIFY(!list->loadProgress()->isVisible());
    // The one record lasts 60 seconds, and its total replaces the loading text once the answer is
    // in.
    QCOMPARE(status->text(), QStringLiteral("1 com. - duration: 1m 0s"));
}

void tst_QABComCenterController::spinnerTurns()
{
    FakeClock clock(Start);
    ComSpinner spinner(16);
    QVERIFY(!spinner.isVisible());
    spinner.startAnimation();
    QVERIFY(spinner.isVisible());
    // Runs one step past a full turn, so the wrap is covered: after Spokes steps the position is
    // back at 0, and one more makes it 1.
    for (int step = 1; step <= ComSpinner::Spokes + 1; ++step) {
        clock.advance(ComSpinner::StepMsecs);
        QTRY_COMPARE(spinner.step(), step % ComSpinner::Spokes);
    }
    spinner.stopAnimation();
    QVERIFY(!spinner.isSpinning());
    QVERIFY(!spinner.isVisible());
    // Time for ten more steps passes after the stop; the position has to stay at 1, where the loop
    // left it.
    clock.advance(10 * ComSpinner::StepMsecs);
    QCoreApplication::processEvents();
    QCOMPARE(spinner.step(), 1);
}

// The row in column 1 decides the person argument: "All" passes nil, a person passes the unique
// id, and the last row passes the OTHERS marker.
void tst_QABComCenterController::rowsPassTheirArguments()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    mode.selectRowInColumn(0, 0);
    // Column 1: All, Ann, Bob, Cy, Others.
    const QList<QPair<int, QString>> rows{{0, "nil"}, {1, "[" + m_ann->uniqueId() + "]"}, {4, "[OTHERS]"}};
    for (const auto &[row, argument] : rows) {
        // The log is emptied for each row, so comparing the whole list also proves that a click
        // ran a single query. The query pending from showing the mode is absorbed by the first
        // click's delay.
        m_store.queries.clear();
        mode.clickRow(row, 1);
        clock.advance(200);
        QTRY_COMPARE(m_store.queries, QStringList{"QCMKRecord [ALL] " + argument});
    }
}

void tst_QABComCenterController::columnOneAndItsTitle()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QCOMPARE(mode.columnZeroLabels(), (QStringList{"ALL", "INCOMING", "OUTGOING"}));
    // The first category is drawn bold. There are three labels, so row 3 is already past the end.
    QVERIFY(mode.columnView(0)->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!mode.columnView(0)->model()->index(3, 0).isValid());

    mode.selectRowInColumn(0, 0);
    QListView *column1 = mode.columnView(1);
    // Three persons plus "All" in front and "Others" at the end give five rows. The title counts
    // rows, not persons, hence "Contacts (5)".
    QCOMPARE(column1->model()->rowCount(), 5);
    QCOMPARE(column1->model()->index(0, 0).data().toString(), QStringLiteral("All"));
    QCOMPARE(column1->model()->index(1, 0).data().toString(), QStringLiteral("Ann"));
    QCOMPARE(column1->model()->index(4, 0).data().toString(), QStringLiteral("Others"));
    QCOMPARE(mode.contactsTitle(), QStringLiteral("Contacts (5)"));

    // Another category resets column 1 to "All", which is queried as a click would be.
    mode.resultController()->setResults({{"QCMKRecord", {call("x", Start)}}});
    mode.clickRow(1, 0);
    // "INCOMING" has no persons, so only "All" and "Others" are left and the title carries no
    // count.
    QCOMPARE(column1->model()->rowCount(), 2);
    QCOMPARE(mode.selectedRowInColumn(1), 0);
    QCOMPARE(mode.contactsTitle(), QStringLiteral("Contacts"));
    clock.advance(200);
    QTRY_COMPARE(m_store.queries, QStringList{"QCMKRecord [INCOMING] nil"});
    // The record put into the list by hand is gone: the query ran against an empty store and its
    // answer replaced what was there.
    QVERIFY(mode.resultController()->shownRecords().isEmpty());

    // The same node again keeps the columns; another one reloads column 0.
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QCOMPARE(mode.selectedRowInColumn(0), 1);
    // The node differs in its class, which makes the mode load the columns afresh and select row
    // 0, where the unchanged node before it left row 1 selected.
    m_sources.selected = std::make_shared<QFKNode>(QVariantMap{{"Class", "QCMKCall"}, {"Name", "Phone Calls"}});
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QCOMPARE(mode.selectedRowInColumn(0), 0);
    QCOMPARE(mode.resultController()->selectedNodeClass(), QStringLiteral("QCMKCall"));
    QVERIFY(m_shell.field.isEnabled());
}

// A reload keeps the choice by what it means, not by its row number, and falls back to "All" when
// the chosen person has gone.
void tst_QABComCenterController::reloadBrowserKeepsTheChoice()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    // Lets the query of the first display run and forgets it, so that the empty log at the end
    // speaks for the selections and reloads alone.
    firstQueryDone(clock, m_store);
    mode.selectRowInColumn(0, 0);

    mode.selectRowInColumn(4, 1); // Others
    // Without Bob the rows are "All", Ann, Cy, "Others": four of them, so "Others" moves from row
    // 4 to row 3 and the selection has to move with it.
    m_store.personsByLabel[QStringLiteral("ALL")] = {m_cy, m_ann};
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("ReloadBrowser"));
    QCOMPARE(mode.columnView(1)->model()->rowCount(), 4);
    QCOMPARE(mode.selectedRowInColumn(1), 3);

    mode.selectRowInColumn(2, 1); // Cy
    // The array is indexed like the rows, with a place for "All" at 0, so row 2 finds Cy without
    // an offset.
    QCOMPARE(mode.matchingPersonsArray().at(2), m_cy);
    m_store.personsByLabel[QStringLiteral("ALL")] = {m_ann};
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("ReloadBrowser"));
    QCOMPARE(mode.selectedRowInColumn(1), 0); // gone: "All"
    QCOMPARE(mode.selectedRowInColumn(0), 0);
    // No query was run by the reloads.
    clock.advance(1000);
    QCoreApplication::processEvents();
    QVERIFY(m_store.queries.isEmpty());
}

// Each column is loaded with a row chosen, and that choice is queried as a click would be: the
// mode at a start, another source, and a record just saved show their records without a click.
void tst_QABComCenterController::columnsNeverWithoutSelection()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    m_store.records = {call("Budget", Start.addDays(-1), 60)};
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QCOMPARE(mode.selectedRowInColumn(0), 0);
    QCOMPARE(mode.selectedRowInColumn(1), 0);
    clock.advance(200);
    QTRY_COMPARE(m_store.queries, QStringList{"QCMKRecord [ALL] nil"});
    QCOMPARE(subjects(mode.resultController()->shownRecords()), QStringList{"Budget"});

    // Another source: its first category and "All" again.
    m_store.queries.clear();
    // Moves both columns away from row 0 first; otherwise the later checks for row 0 could not
    // tell a reset from a selection that was left alone.
    mode.clickRow(2, 0);
    mode.clickRow(1, 1);
    m_sources.selected = std::make_shared<QFKNode>(QVariantMap{{"Class", "QCMKCall"}, {"Name", "Phone Calls"}});
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QCOMPARE(mode.selectedRowInColumn(0), 0);
    QCOMPARE(mode.selectedRowInColumn(1), 0);
    clock.advance(200);
    // Only the last query matters here. With an empty log the index is -1, for which value() gives
    // an empty string, so the wait goes on instead of hitting an assertion as last() would.
    QTRY_COMPARE(m_store.queries.value(m_store.queries.size() - 1), QStringLiteral("QCMKCall [ALL] nil"));

    // A call saved: the notice of its editor lists it under the rows chosen.
    m_store.queries.clear();
    // The record is added to the store only. It reaches the list because the notice runs the
    // current query again, with the call class and the rows still chosen.
    m_store.records.append(call("Saved call", Start));
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"));
    clock.advance(200);
    QTRY_COMPARE(m_store.queries, QStringList{"QCMKCall [ALL] nil"});
    QCOMPARE(subjects(mode.resultController()->shownRecords()), (QStringList{"Budget", "Saved call"}));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QWidget *page = mode.comMainView();
    page->resize(1000, 600);
    QVERIFY(page->grab().save(QStringLiteral(SCREENSHOT_DIR "/ComCenterSavedCall.png")));
}

// A new answer drops the search text but not the period. The records sit on the edges of March, at
// its first and last second, with one record outside on either side.
void tst_QABComCenterController::newAnswerEmptiesSearchAndReappliesPeriod()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QABComCenterResult *list = mode.resultController();
    const QDate day = Start.date();
    m_store.records = {call("February", QDateTime(day.addMonths(-1), QTime(9, 0))),
                       call("first", QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)), 59),
                       call("last", QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)), 3600),
                       call("April", QDateTime(QDate(2026, 4, 1), QTime(0, 0, 0)))};

    mode.periodePopupButtonActivated(QStringLiteral("Month"));
    m_shell.field.setText(QStringLiteral("left over"));
    list->setResults({{"QCMKRecord", m_store.records}});
    QCOMPARE(m_shell.field.text(), QString());
    // Both edges belong to the month. Their durations, 59 and 3600 seconds, add up to 3659, shown
    // as 1h 0m 59s.
    QCOMPARE(subjects(list->shownRecords()), (QStringList{"first", "last"}));
    QCOMPARE(list->statusText(), QStringLiteral("2 com.  - duration: 1h 0m 59s"));
    QCOMPARE(list->title(), QStringLiteral("All Communications (2026-03-01 - 2026-03-31)"));
    // The table shows the newest record first while shownRecords keeps the order of the answer, so
    // row 0 holds "last". Only the part before the marker is the subject.
    QCOMPARE(list->model()->index(0, ComResultTableModel::SummaryColumn).data().toString().section("<!--NB-->", 0, 0),
             QStringLiteral("last"));

    mode.periodePopupButtonActivated(QStringLiteral("Day"));
    // Going from month to day takes the first day of the period that was showing, 1 March, and not
    // the clock's 10 March.
    QCOMPARE(list->startDate(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    QCOMPARE(list->endDate(), QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
    QCOMPARE(subjects(list->shownRecords()), QStringList{"first"});

    mode.periodePopupButtonActivated(QStringLiteral("All"));
    QCOMPARE(list->shownRecords().size(), 4);
    // Without a period there is no start date at all: it is invalid rather than very early, and
    // the calendar is switched off because there is nothing to choose.
    QVERIFY(!list->startDate().isValid());
    QVERIFY(!list->calendarView()->isCalendarEnabled());
    QCOMPARE(list->title(), QStringLiteral("All Communications"));
    QCOMPARE(list->statusText(), QStringLiteral("4 com. - duration: 1h 0m 59s"));

    list->setResults({{"QCMKRecord", {}}});
    QCOMPARE(list->statusText(), QStringLiteral("No communication"));
}

// A change of period starts from the first day of the period before it. The week of 1 March starts
// on 23 February, so the month that follows is February although a day in March was picked.
void tst_QABComCenterController::weekToMonthKeepsTheAnchor()
{
    FakeClock clock(Start);
    UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("WeekStartsOnMonday"));
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QABComCenterResult *list = mode.resultController();
    // The week of Sunday 1 March 2026 starts on Monday 23 February.
    list->calendarView()->setCalendarDate(QDate(2026, 3, 1));
    mode.periodePopupButtonActivated(QStringLiteral("Week"));
    QCOMPARE(list->startDate().date(), QDate(2026, 2, 23));
    QCOMPARE(list->endDate().date(), QDate(2026, 3, 1));
    mode.periodePopupButtonActivated(QStringLiteral("Month"));
    QCOMPARE(list->startDate().date(), QDate(2026, 2, 1));
    QCOMPARE(list->endDate(), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    // init() does not reset this setting, so the test that changes it removes it.
    UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("WeekStartsOnMonday"));
}

// A search that extends the last one looks only through the records now shown; any other search
// starts again from the whole answer and leaves the period aside.
void tst_QABComCenterController::searchNarrowsOrStartsAgain()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QABComCenterResult *list = mode.resultController();
    const QList<QCMKRecordPtr> records{call("abc early", QDateTime(QDate(2026, 2, 2), QTime(9, 0))),
                                       call("abx", QDateTime(QDate(2026, 3, 2), QTime(9, 0))),
                                       call("b only", QDateTime(QDate(2026, 3, 3), QTime(9, 0))),
                                       call("a alone", QDateTime(QDate(2026, 3, 4), QTime(9, 0)))};
    mode.periodePopupButtonActivated(QStringLiteral("Month"));
    list->setResults({{"QCMKRecord", records}});
    QCOMPARE(list->shownRecords().size(), 3);

    list->searchText(QString()); // the store's last search is now empty
    list->searchText(QStringLiteral("a"));
    // The February record is found although the month was March: after the emptied search, "a"
    // goes through the whole answer. "b only" has no "a" and drops out.
    QCOMPARE(subjects(list->shownRecords()), (QStringList{"abc early", "abx", "a alone"}));
    list->searchText(QStringLiteral("AB"));
    // Case does not count, so "AB" extends "a" and narrows its three hits to two.
    QCOMPARE(subjects(list->shownRecords()), (QStringList{"abc early", "abx"}));
    QCOMPARE(list->statusText(), QStringLiteral("2 com."));

    // A new answer shows the month again and keeps the last search ("AB"): "abx" extends it and
    // narrows the month's records, the period staying.
    list->setResults({{"QCMKRecord", records}});
    QCOMPARE(subjects(list->shownRecords()), (QStringList{"abx", "b only", "a alone"}));
    list->searchText(QStringLiteral("ab"));
    // "ab" equals the remembered "AB" apart from case, so only the three March records are
    // searched. A fresh start would have brought back "abc early" as well.
    QCOMPARE(subjects(list->shownRecords()), QStringList{"abx"});
    // "b" does not extend "ab": the whole answer, period dropped.
    list->searchText(QStringLiteral("b"));
    QCOMPARE(subjects(list->shownRecords()), (QStringList{"abc early", "abx", "b only"}));
    list->searchText(QStringLiteral("zz"));
    QCOMPARE(list->statusText(), QStringLiteral("No communication"));
    // An emptied search shows the answer under the period again and empties the field.
    m_shell.field.setText(QStringLiteral("zz"));
    list->searchText(QString());
    QCOMPARE(subjects(list->shownRecords()), (QStringList{"abx", "b only", "a alone"}));
    QCOMPARE(m_shell.field.text(), QString());
}

// The shared search field shows what narrows the list while the mode is on screen: a period, a
// day chosen in the calendar or a new answer drop the search and empty the field. Another mode's
// search stays in the field, and the mode shown again shows its list as it is.
void tst_QABComCenterController::fieldInStepWithTheListOnScreen()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    // The window is not shown in this test. What changes is the current page of the stack, which
    // decides whether the shared field belongs to this mode.
    QABMainWindow main;
    auto *pages = new QStackedWidget; // the modes' pages
    pages->addWidget(mode.comMainView());
    auto *contacts = new QWidget;
    pages->addWidget(contacts);
    main.setCentralWidget(pages);
    m_shell.window = &main;
    // The fake shell outlives this test, so its pointer to the local window has to be cleared even
    // when a failed check returns early. Declared after the window, the guard runs before the
    // window is destroyed.
    const auto noWindow = qScopeGuard([this] { m_shell.window = nullptr; });
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QABComCenterResult *list = mode.resultController();
    const QList<QCMKRecordPtr> records{call("abc February", QDateTime(QDate(2026, 2, 2), QTime(9, 0))),
                                       call("abx March", QDateTime(QDate(2026, 3, 2), QTime(9, 0))),
                                       call("b March", QDateTime(QDate(2026, 3, 3), QTime(9, 0))),
                                       call("abz April", QDateTime(QDate(2026, 4, 4), QTime(9, 0)))};
    list->setResults({{"QCMKRecord", records}});
    // Sets the text first and then reports it, because the mode reads the search from the field it
    // is given.
    const auto search = [this, &mode](const QString &text) {
        m_shell.field.setText(text);
        mode.searchActivated(&m_shell.field); // as the shell runs it
    };

    search(QStringLiteral("ab"));
    // "ab" is found in the February, March and April records with "abc", "abx" and "abz"; "b
    // March" does not contain it.
    QCOMPARE(list->shownRecords().size(), 3);
    mode.periodePopupButtonActivated(QStringLiteral("Month"));
    QCOMPARE(subjects(list->shownRecords()), (QStringList{"abx March", "b March"}));
    QCOMPARE(m_shell.field.text(), QString());

    search(QStringLiteral("ab"));
    // Choosing the period emptied the field, but the same text still counts as an extension of the
    // last search. It narrows the month's two records to one instead of finding all three again.
    QCOMPARE(subjects(list->shownRecords()), QStringList{"abx March"});
    // The period is still a month, so choosing 10 April shows the whole of April, including the
    // record of the 4th.
    list->calendarView()->setCalendarDate(QDate(2026, 4, 10)); // a day of April chosen
    QCOMPARE(subjects(list->shownRecords()), QStringList{"abz April"});
    QCOMPARE(m_shell.field.text(), QString());

    // The contacts mode on screen with its own search: a new answer shows the month again and
    // leaves the field to that mode.
    search(QStringLiteral("zz"));
    // "zz" does not extend "ab" and matches nothing, so the list is empty and the records shown
    // after the next answer can only come from that answer.
    QVERIFY(list->shownRecords().isEmpty());
    pages->setCurrentWidget(contacts);
    m_shell.field.setText(QStringLiteral("smith"));
    list->setResults({{"QCMKRecord", records}});
    QCOMPARE(subjects(list->shownRecords()), QStringList{"abz April"});
    QCOMPARE(m_shell.field.text(), QStringLiteral("smith"));

    // Shown again, the field shows that no search narrows the list.
    pages->setCurrentWidget(mode.comMainView());
    // The node is unchanged, so the list stays as it is; the call only brings the field in step
    // and removes the other mode's text.
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QCOMPARE(m_shell.field.text(), QString());
    QCOMPARE(subjects(list->shownRecords()), QStringList{"abz April"});
}

void tst_QABComCenterController::selectionStatusAndRemoveButton()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    // The store holds no records here. Were the first query still pending, the next clock step
    // would run it and replace the records set below with an empty answer.
    firstQueryDone(clock, m_store);
    QABComCenterResult *list = mode.resultController();
    // The oldest record, so it lands in the last row, and the one that turns the remove button
    // off.
    auto email = std::make_shared<QCMKEmail>();
    (void)email->setValueForProperty(Start.addDays(-5), kQCMKDateProperty);
    const QList<QCMKRecordPtr> records{email, call("b", Start.addDays(-4), 60), call("c", Start.addDays(-3)),
                                       call("d", Start.addDays(-2), 30), call("e", Start.addDays(-1))};
    list->setResults({{"QCMKRecord", records}});
    QTKTableView *table = list->tableView();

    // Rows 0 and 2 of five are the records at indexes 4 and 2.
    table->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(list->selectedObjects(), (QList<QCMKRecordPtr>{records[4], records[2]}));
    // The status text, the button and the record view follow the selection after the same 0.2 s
    // delay, so each change of selection is followed by a clock step.
    clock.advance(200);
    QTRY_COMPARE(list->statusText(), QStringLiteral("2 com. of 5"));
    QVERIFY(list->removeButtonEnabled());
    QCOMPARE(mode.comWebViewController()->owners().size(), 2);

    table->selectRow(3);
    clock.advance(200);
    // Row 3 of five is the record at index 1, "b", with its 60 seconds. The two records selected
    // before had no duration, so that text ended after the counts.
    QTRY_COMPARE(list->statusText(), QStringLiteral("1 com. of 5 - duration: 1m 0s"));

    table->selectRow(4); // the e-mail
    clock.advance(200);
    QTRY_VERIFY(!list->removeButtonEnabled());
    table->clearSelection();
    clock.advance(200);
    // With nothing selected the text covers the whole list again: 60 and 30 seconds make 1m 30s,
    // and the "of 5" is gone.
    QTRY_COMPARE(list->statusText(), QStringLiteral("5 com. - duration: 1m 30s"));
    QVERIFY(!list->removeButtonEnabled());
}

// Marking goes from the menu item to the category fake, which keeps a link from the record's
// unique id to a category id. The menu's check marks and the table's drawing are then read back
// from that link.
void tst_QABComCenterController::categoryMenuAndMarking()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QABComCenterResult *list = mode.resultController();
    const QList<QCMKRecordPtr> records{call("a", Start.addDays(-2)), call("b", Start.addDays(-1))};
    list->setResults({{"QCMKRecord", records}});
    QMenu *menu = list->recordTable()->categoryComMenu();
    const QList<QAction *> items = menu->actions();
    QCOMPARE(items.at(0)->text(), QStringLiteral("No Category"));
    QCOMPARE(items.at(1)->text(), QStringLiteral("Work"));
    QCOMPARE(items.last()->text(), QStringLiteral("Edit Categories..."));

    list->tableView()->selectRow(0); // "b"
    items.at(1)->trigger();
    QCOMPARE(m_categories.links.value(records[1]->uniqueId()), QStringLiteral("work"));
    QCOMPARE(m_windows.journal, QStringList{"label b"});
    // Validation does more than answer whether the item is enabled: it also sets the item's check
    // mark from the selected record, so it has to run before isChecked is read.
    QVERIFY(list->recordTable()->validateAction("markComWithLabelActivated", items.at(1)));
    QVERIFY(items.at(1)->isChecked());
    list->recordTable()->validateAction("markComWithLabelActivated", items.at(0));
    QVERIFY(!items.at(0)->isChecked());

    // A category dot on the direction image; the text colour only while the setting is on.
    const QImage dotted = list->model()->index(0, 0).data(Qt::DecorationRole).value<QImage>();
    // The dot is drawn into the direction image without enlarging it; the pixel at 3,3 lies within
    // the dot and shows the category's red.
    QCOMPARE(dotted.size(), QSize(16, 16));
    QCOMPARE(QColor(dotted.pixel(3, 3)).red(), 255);
    QVERIFY(!list->model()->index(0, 1).data(Qt::ForegroundRole).isValid());
    // The setting is read as cells are drawn, so a change on the categories pane shows at once.
    UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("QABLabelControllerColorText"));
    QCOMPARE(list->model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkRed));

    // Two rows: no item checked; "No Category" unlinks.
    list->tableView()->selectAll();
    // Only "b" is linked at this point. With more than one row selected the item is left
    // unchecked, even though it applies to one of them.
    list->recordTable()->validateAction("markComWithLabelActivated", items.at(1));
    QVERIFY(!items.at(1)->isChecked());
    items.at(0)->trigger();
    QVERIFY(m_categories.links.isEmpty());
    list->tableView()->clearSelection();
    // Opening needs a selected record, while adding one does not.
    QVERIFY(!list->recordTable()->validateAction("openRecord"));
    QVERIFY(list->recordTable()->validateAction("addCallRecord"));
}

// Actions work on the selected rows from top to bottom, so the journal names "b", the newer
// record, before "a".
void tst_QABComCenterController::recordActions()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QABComCenterResult *list = mode.resultController();
    const QList<QCMKRecordPtr> records{call("a", Start.addDays(-2)), call("b", Start.addDays(-1))};
    list->setResults({{"QCMKRecord", records}});
    list->tableView()->selectAll();
    list->recordTable()->openRecord();
    // With this preference at 1 the same action opens the record instead of editing it. init()
    // does not reset the key, so it is removed right after use.
    UserDefaults::standardUserDefaults()->setIntegerForKey(1, QStringLiteral("CommunicationDoubleActionIndex"));
    list->recordTable()->openRecord();
    UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("CommunicationDoubleActionIndex"));
    mode.addFaxCom(nullptr);
    QCOMPARE(m_windows.journal, (QStringList{"edit b", "edit a", "open b", "open a", "new QCMKFax 0"}));

    // A document's files: a missing one is listed disabled.
    auto document = std::make_shared<QCMKDocument>();
    const QString present = QDir::home().filePath(QStringLiteral("letter.txt"));
    // The temporary file object closes at the end of the statement and leaves an empty file
    // behind, enough for the menu to find it present.
    QFile(present).open(QIODevice::WriteOnly);
    (void)document->setValueForProperty(QVariantList{present, QDir::home().filePath("gone.txt")},
                                        kQCMKDocumentFilePathesProperty);
    // The menu is created without a parent, so the test owns it and the smart pointer deletes it.
    std::unique_ptr<QMenu> files(list->recordTable()->fileMenuForRecord(document, nullptr));
    QCOMPARE(files->actions().size(), 2);
    QVERIFY(files->actions().at(0)->isEnabled());
    QCOMPARE(files->actions().at(1)->text(), QStringLiteral("gone.txt"));
    QVERIFY(!files->actions().at(1)->isEnabled());

    // The delete key beeps while e-mails are listed; otherwise it removes.
    m_windows.journal.clear();
    // The class of the selected node decides, not the records: these are still calls, yet deleting
    // does nothing while the node stands for e-mails.
    list->setSelectedNodeClass(QStringLiteral("QCMKEmail"));
    list->setResults({{"QCMKEmail", records}});
    list->tableView()->selectAll();
    list->recordTable()->deleteItemsForTableView();
    QVERIFY(m_windows.journal.isEmpty());
    // Any other kind: the windows close, the records go, the selection is dropped.
    list->setSelectedNodeClass(QStringLiteral("QCMKRecord"));
    list->setResults({{"QCMKRecord", records}});
    // Row 1 is the older record, "a". Its window is closed as part of the removal, which is the
    // entry the journal shows.
    list->tableView()->selectRow(1);
    list->recordTable()->deleteItemsForTableView();
    QCOMPARE(m_windows.journal, QStringList{"close a"});
    QVERIFY(list->selectedObjects().isEmpty());
}

// The first column is the object name of an item in the Add menu, the second the exact title of a
// record whose fields are still empty, with the placeholder texts its kind uses.
void tst_QABComCenterController::newRecordWindowTitles_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::newRow("call") << "addCallRecord" << "No Subject - No Number - 00:00:00";
    QTest::newRow("chat") << "addChatRecord" << "No Subject - Text - 00:00";
    QTest::newRow("mailing") << "addMailingRecord" << "No Subject - No Title";
    QTest::newRow("fax") << "addFaxRecord" << "No Number - No Subject - No Title";
}

// A record added from the list's Add menu opens in its window, titled with its summary as one
// line: the list marker between the summary's parts never shows there.
void tst_QABComCenterController::newRecordWindowTitles()
{
    QFETCH(QString, item);
    QFETCH(QString, title);
    // The real window manager takes the fake's place here, because the title is made by the window
    // it opens.
    QABComCenterWindowController windows;
    ClassRegistry::registerObject<QABComCenterWindowController, ComWindowManager>(ClassName::QABComCenterWindowController, &windows);
    // Declared after the window manager, so it runs first and the registry does not keep the
    // address of a destroyed local, even when a check returns early.
    const auto fakeAgain = qScopeGuard([this] {
        ClassRegistry::registerObject<FakeComWindows, ComWindowManager>(ClassName::QABComCenterWindowController, &m_windows);
    });
    QABComCenterController mode;
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QMenu *add = mode.resultController()->recordTable()->addRecordButton()->menu();
    QVERIFY(add);
    QAction *choice = add->findChild<QAction *>(item);
    QVERIFY(choice);
    choice->trigger();

    QCOMPARE(windows.openRecordIds().size(), 1);
    QWidget *window = windows.controllerForRecord(windows.openRecordIds().first())->recordWindow();
    // The native window, whose title is read next, exists only once the widget has been shown.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowHandle()->title(), title);
    QVERIFY(windows.closeAllWindows());
}

// Changes the layout in one controller, saves it on terminating, and expects a second controller
// to come up with it. The user defaults are the only link between the two.
void tst_QABComCenterController::layoutSavedAndRestored()
{
    FakeClock clock(Start);
    {
        // The inner block destroys this controller before the next is created, so nothing can be
        // carried over in memory.
        QABComCenterController mode;
        mode.applicationIsStarting();
        QWidget *page = mode.comMainView();
        page->resize(1000, 700);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // The built-in sizes, which apply because init() removed the saved ones. They are read
        // after the page is exposed, when the layout has been worked out.
        QCOMPARE(int(mode.middleSplitView()->sizeOfSubviewAt(0)), 250);
        QCOMPARE(int(mode.rightSplitView()->sizeOfSubviewAt(1)), 280);
        QTKTableView *table = mode.resultController()->tableView();
        QCOMPARE(table->shownColumnIdentifiers(), (QStringList{"DIRECTION", "SUMMARY", "MAIN-DATE"}));
        QCOMPARE(table->highlightedTableColumn(), QStringLiteral("MAIN-DATE"));
        // Without a Print item in a menu bar, the page answers Ctrl+P itself.
        QVERIFY(page->findChild<QShortcut *>(QStringLiteral("printShortcut")));
        // Moves the date column to the front, giving date, direction, summary. With the direction
        // then hidden, date and summary remain, in the order expected after the restart.
        table->horizontalHeader()->moveSection(2, 0);
        table->hideTableColumn(QStringLiteral("DIRECTION"));
        table->setColumnWidth(ComResultTableModel::DateColumn, 170);
        mode.middleSplitView()->dragDividerTo(0, 180); // as the user drags it
        // This is the step that saves. It must come after all the changes above and while the page
        // still exists.
        mode.applicationIsTerminating();
    }
    QABComCenterController mode;
    mode.applicationIsStarting();
    QWidget *page = mode.comMainView();
    // The same page size as before, so the divider's position can be compared point for point.
    page->resize(1000, 700);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QCOMPARE(int(mode.middleSplitView()->sizeOfSubviewAt(0)), 180);
    QTKTableView *table = mode.resultController()->tableView();
    QCOMPARE(table->shownColumnIdentifiers(), (QStringList{"MAIN-DATE", "SUMMARY"}));
    QCOMPARE(table->columnWidth(ComResultTableModel::DateColumn), 170);
    // 170 points wide: the long date and the time.
    QVERIFY(mode.resultController()->model()->dateFormat().startsWith(QLatin1String("%A %e %B %Y<!--NB-->")));
}

// Goes the whole way once, from the node through category, person and query to the list and the
// record view, and saves a picture of the filled page.
void tst_QABComCenterController::pageWithRecords()
{
    FakeClock clock(Start);
    QABComCenterController mode;
    mode.applicationIsStarting();
    mode.updateContactMainViewForPluginNode(m_sources.selected);
    QWidget *page = mode.comMainView();
    page->resize(1000, 640);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    // Oldest first, as in the other tests. The last call is 3600 seconds before noon, so it falls
    // on the clock's own day and its date cell reads "Today".
    m_store.records = {call("Quarterly review", Start.addDays(-3), 1800), call("Supplier", Start.addDays(-1), 125),
                       call("Lunch booking", Start.addSecs(-3600), 60)};
    // Links the middle record, "Supplier", which is also the one in row 1 that gets selected, so
    // the picture shows a marked record.
    m_categories.links.insert(m_store.records[1]->uniqueId(), QStringLiteral("work"));
    mode.selectRowInColumn(0, 0);
    mode.clickRow(0, 1);
    clock.advance(200);
    QTRY_COMPARE(mode.resultController()->shownRecords().size(), 3);
    mode.resultController()->tableView()->selectRow(1);
    clock.advance(200);
    QTRY_COMPARE(mode.comWebViewController()->owners().size(), 1);
    QCOMPARE(mode.resultController()->model()->index(0, ComResultTableModel::DateColumn).data().toString().section("<!--NB-->", 0, 0),
             QStringLiteral("Today"));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(page->grab().save(QStringLiteral(SCREENSHOT_DIR "/ComCenterPage.png")));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
CW_TEST_MAIN(tst_QABComCenterController)
#include "tst_QABComCenterController.moc"
