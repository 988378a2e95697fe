/*
 * Runs the contact pane's list of communications against fakes for the record store, the record
 * windows, the categories, the contact selection and the contact windows, and judges it by its
 * widgets and by what the fakes wrote down. init() puts the fakes into the ClassRegistry before a
 * pane exists, since the pane's requests end up in them. A test then fills m_store.records, builds
 * a pane for a stored kind and calls displayRecordsForContactUIDs(), which leads to a query when a
 * kind is chosen. The kind travels through UserDefaults, so it outlasts the pane that stored it.
 */
#include "ComCenterFakes.h"
#include "FakeClock.h"
#include "QuietContactMode.h"
#include "TestMain.h"

#include "Contracts/Contacts.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Plugins/ComCenter/ComRecordTable.h"
#include "Plugins/ComCenter/ComResultTableModel.h"
#include "Plugins/ComCenter/QABComCenterForContactController.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKEmail.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

namespace {

// Fixed instant the record dates are counted from. The table lists the newest record first, so a
// record at Start stands in row 0 above one at Start.addDays(-1), whatever their order in
// m_store.records.
const QDateTime Start(QDate(2026, 3, 10), QTime(12, 0));

QCMKRecordPtr call(const QString &subject, const QDateTime &date, qint64 duration = 0)
{
    auto record = std::make_shared<QCMKCall>();
    (void)record->setValueForProperty(subject, kQCMKSubjectProperty);
    (void)record->setValueForProperty(date, kQCMKDateProperty);
    // A duration of 0 leaves the property unset instead of storing a zero, so such a call brings
    // no duration to the status line's sum.
    if (duration)
        (void)record->setValueForProperty(duration, kQCMKCallDurationProperty);
    return record;
}

QCMKRecordPtr email(const QString &subject, const QDateTime &date)
{
    auto record = std::make_shared<QCMKEmail>();
    (void)record->setValueForProperty(subject, kQCMKSubjectProperty);
    (void)record->setValueForProperty(date, kQCMKDateProperty);
    return record;
}

QCKPersonPtr person(const QString &first)
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    return p;
}

// The contact table's selection.
class SelectingContactMode : public QuietContactMode
{
public:
    QList<QCKPersonPtr> selected;
    QList<QCKPersonPtr> selectedObjects() override { return selected; }
};

// The contact windows, journalled.
class FakeContactWindows : public QObject, public ContactWindowManager
{
public:
    QStringList journal;
    void reloadSLViewForContact(const QCKPersonPtr &) override { journal.append("reloadSLViewForContact"); }
    void reloadSLViewForAllContacts() override { journal.append("reloadSLViewForAllContacts"); }
    void reloadWebViewForAllContacts() override {}
    void reloadIChatStatus() override {}
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
};

// Gives the "ComStrings" entry "150" another width.
class WidthTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded file reports itself empty, and installTranslator() then
    // returns false; this override makes it count as filled.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means "no translation here", so other texts still fall through to the next
        // translator or to the source text.
        return QByteArray(context) == "ComStrings" && QByteArray(source) == "150" ? QStringLiteral("200") : QString();
    }
};

} // namespace

// The fakes are members because the registry is given their plain addresses: they have to outlive
// the panes that look them up. One instance of this class serves the whole run, so what a fake
// gathers stays until it is emptied.
class tst_QABComCenterForContactController : public QObject
{
    Q_OBJECT

    FakeRecordStore m_store;
    FakeComWindows m_windows;
    FakeRecordCategories m_categories;
    SelectingContactMode m_contacts;
    FakeContactWindows m_contactWindows;

    // A pane built as the contacts mode builds it, shown, with the kind at `index` stored.
    static std::unique_ptr<QABComCenterForContactController> pane(int index)
    {
        // Written before the controller is built, so that the index is in place when the pane
        // picks its kind. By the tests below, 0 is the title item, 1 all kinds, 2 chats, 3
        // e-mails, 4 faxes and 6 calls.
        UserDefaults::standardUserDefaults()->setIntegerForKey(index, QStringLiteral("QABComCenterForContactDefaultClassIndex"));
        auto controller = std::make_unique<QABComCenterForContactController>();
        QWidget *view = controller->resultView();
        view->resize(640, 300);
        view->show();
        controller->loadColumns();
        return controller;
    }

private slots:
    void init();
    void removeButtonAndDeleteKey_data();
    void removeButtonAndDeleteKey();
    void statusLines();
    void storedKind_data();
    void storedKind();
    void choosingAKindStoresIt();
    void popUpWidthFromItsEntry();
    void newRecordsLinkToSelectedContacts_data();
    void newRecordsLinkToSelectedContacts();
    void recordsStoredElsewhereQueryAgain();
    void keyboard();
    void paneWithRecords();
};

// Qt Test runs this before each test function and again before each data row. Registering anew
// matters after newRecordsLinkToSelectedContacts(), which puts a local object under the window
// manager's name that is gone once the test returns.
void tst_QABComCenterForContactController::init()
{
    ClassRegistry::registerObject<FakeRecordStore, RecordStore>(ClassName::QCMKRecordManager, &m_store);
    ClassRegistry::registerObject<FakeComWindows, ComWindowManager>(ClassName::QABComCenterWindowController, &m_windows);
    ClassRegistry::registerObject<FakeRecordCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
    ClassRegistry::registerObject<SelectingContactMode, ContactModeController>(ClassName::QABAddressBookController,
                                                                               &m_contacts);
    ClassRegistry::registerObject<FakeContactWindows, ContactWindowManager>(ClassName::QABContactWindowController,
                                                                            &m_contactWindows);
    m_store.queries.clear();
    m_store.records.clear();
    m_windows.journal.clear();
    m_contactWindows.journal.clear();
    m_contacts.selected.clear();
}

void tst_QABComCenterForContactController::removeButtonAndDeleteKey_data()
{
    QTest::addColumn<int>("kindIndex");
    QTest::addColumn<bool>("removable");
    // Unlike the result list, an e-mail selected among all kinds may be removed.
    QTest::newRow("all kinds") << 1 << true;
    QTest::newRow("e-mails") << 3 << false;
}

void tst_QABComCenterForContactController::removeButtonAndDeleteKey()
{
    QFETCH(int, kindIndex);
    QFETCH(bool, removable);
    m_store.records = {call("a", Start.addDays(-1)), email("mail", Start)};
    const auto controller = pane(kindIndex);
    ComRecordTable *table = controller->recordTable();
    controller->displayRecordsForContactUIDs({QStringLiteral("p1")});
    QVERIFY(!table->removeButtonEnabled());
    QVERIFY(!table->removeRecordButton()->isEnabled());

    table->tableView()->selectRow(0); // the e-mail, newest
    // Handled at once, not deferred.
    QCOMPARE(table->removeButtonEnabled(), removable);
    QCOMPARE(table->removeRecordButton()->isEnabled(), removable);

    // The delete key: a beep and nothing removed for the e-mail kind.
    table->deleteItemsForTableView();
    // Removing a record shows up as its window being closed, named by the record's subject. An
    // empty journal means that the delete key stopped before that step.
    QCOMPARE(m_windows.journal, removable ? QStringList{"close mail"} : QStringList());
    table->tableView()->clearSelection();
    QVERIFY(!table->removeButtonEnabled());
}

void tst_QABComCenterForContactController::statusLines()
{
    // Five calls, two of them with a duration: 60 s + 30 s = 90 s, shown as "1m 30s".
    m_store.records = {call("a", Start.addDays(-4), 60), call("b", Start.addDays(-3), 30), call("c", Start.addDays(-2)),
                       call("d", Start.addDays(-1)), call("e", Start)};
    const auto controller = pane(6);
    controller->displayRecordsForContactUIDs({QStringLiteral("p1"), QStringLiteral("p2")});
    QCOMPARE(m_store.queries, QStringList{"QCMKCall nil [p1,p2]"});
    QCOMPARE(controller->countResult(), 5);
    QCOMPARE(controller->statusText(), QStringLiteral("5 com. - duration: 1m 30s"));

    // Two of five selected: "%d com. of %d%@" with the kind's count, at once.
    QTKTableView *table = controller->recordTable()->tableView();
    // Newest first, rows 3 and 4 are b and a, the two calls with a duration, so the sum stays at
    // 30 + 60 s while the count becomes 2 of 5. The Select flag adds to the selection, where
    // selectRow() would replace it.
    table->selectionModel()->select(table->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(table->model()->index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(controller->statusText(), QStringLiteral("2 com. of 5 - duration: 1m 30s"));
    table->clearSelection();
    QCOMPARE(controller->statusText(), QStringLiteral("5 com. - duration: 1m 30s"));

    // No records: "No communication", after the query and with nothing selected.
    m_store.records.clear();
    controller->displayRecordsForContactUIDs({});
    QCOMPARE(m_store.queries.last(), QStringLiteral("QCMKCall nil []"));
    QCOMPARE(controller->statusText(), QStringLiteral("No communication"));
    // Called directly, because an empty table has no selection whose change could trigger it.
    controller->tableViewSelectionDidChange();
    QCOMPARE(controller->statusText(), QStringLiteral("No communication"));
}

void tst_QABComCenterForContactController::storedKind_data()
{
    // An invalid QVariant stands for a default that was not stored, which an int column could not
    // tell from 0.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("recordClass");
    QTest::addColumn<int>("rows");
    QTest::newRow("registered default: all kinds") << QVariant() << "QCMKRecord" << 2;
    // The fake store answers with its records whatever class is asked for, so the two calls also
    // come back as faxes; what this row proves is the class in the query.
    QTest::newRow("faxes") << QVariant(4) << "QCMKFax" << 2;
    // The pull-down's title item: no kind, no query, an empty table.
    QTest::newRow("title item") << QVariant(0) << "" << 0;
    QTest::newRow("out of range") << QVariant(9) << "" << 0;
}

void tst_QABComCenterForContactController::storedKind()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, recordClass);
    QFETCH(int, rows);
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->registerDefaults({{QStringLiteral("QABComCenterForContactDefaultClassIndex"), 1}});
    if (stored.isValid())
        defaults->setObjectForKey(stored, QStringLiteral("QABComCenterForContactDefaultClassIndex"));
    else
        defaults->removeObjectForKey(QStringLiteral("QABComCenterForContactDefaultClassIndex"));
    m_store.records = {call("a", Start.addDays(-1)), call("b", Start)};

    // Built by hand, since pane() would store an index and so hide the case where none is stored.
    QABComCenterForContactController controller;
    controller.resultView();
    controller.displayRecordsForContactUIDs({QStringLiteral("p1")});
    QCOMPARE(controller.selectedRecordClass(), recordClass);
    QCOMPARE(controller.recordTable()->model()->rowCount(), rows);
    QCOMPARE(m_store.queries.size(), recordClass.isEmpty() ? 0 : 1);
    if (!rows)
        QCOMPARE(controller.statusText(), QStringLiteral("No communication"));
}

void tst_QABComCenterForContactController::choosingAKindStoresIt()
{
    m_store.records = {call("a", Start)};
    {
        const auto controller = pane(1);
        controller->displayRecordsForContactUIDs({QStringLiteral("p1")});
        QComboBox *kinds = controller->recordClassButton();
        QCOMPARE(kinds->count(), 7);
        QCOMPARE(kinds->itemText(4), QStringLiteral("Faxes"));
        kinds->setCurrentIndex(4);
        // QComboBox emits activated() when a user picks an item, not on setCurrentIndex(), so the
        // signal is sent by hand.
        emit kinds->activated(4);
        QCOMPARE(m_store.queries, (QStringList{"QCMKRecord nil [p1]", "QCMKFax nil [p1]"}));
        QCOMPARE(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("QABComCenterForContactDefaultClassIndex")), 4);
    }
    // The next start shows the faxes again.
    QABComCenterForContactController again;
    again.resultView();
    QCOMPARE(again.recordClassButton()->currentText(), QStringLiteral("Faxes"));
    QCOMPARE(again.selectedRecordClass(), QStringLiteral("QCMKFax"));
}

void tst_QABComCenterForContactController::popUpWidthFromItsEntry()
{
    // Without a translation the text "150" stands for itself, so the entry's own key gives the
    // width.
    QCOMPARE(pane(1)->recordClassButton()->width(), 150);
    WidthTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const int widened = pane(1)->recordClassButton()->width();
    // Taken out before the comparison, because a failing QCOMPARE leaves the function at once.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(widened, 200);
}

void tst_QABComCenterForContactController::newRecordsLinkToSelectedContacts_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("edited");
    // The flag is the one expected at editInSeparateWindowIsEdited(): with contacts to link, the
    // new record opens as edited, without them it does not.
    QTest::newRow("two contacts") << 2 << true;
    QTest::newRow("no contact") << 0 << false;
}

void tst_QABComCenterForContactController::newRecordsLinkToSelectedContacts()
{
    QFETCH(int, selected);
    QFETCH(bool, edited);
    const QList<QCKPersonPtr> people{person("Ann"), person("Bob")};
    m_contacts.selected = people.mid(0, selected);
    QVariantList ids;
    for (const QCKPersonPtr &p : m_contacts.selected)
        ids.append(p->uniqueId());

    // As the main menu makes it: for one command, without a pane.
    QCMKRecordPtr made;
    class Capturing : public FakeComWindows
    {
    public:
        QCMKRecordPtr *made = nullptr;
        void editInSeparateWindowIsEdited(const QCMKRecordPtr &record, bool isEdited) override
        {
            *made = record;
            FakeComWindows::editInSeparateWindowIsEdited(record, isEdited);
        }
    } windows;
    windows.made = &made;
    // Takes the place of m_windows under the same name until init() registers that one again. This
    // has to happen before the command asks for the window manager.
    ClassRegistry::registerObject<FakeComWindows, ComWindowManager>(ClassName::QABComCenterWindowController, &windows);
    const std::unique_ptr<ContactComTable> command =
        ClassRegistry::create<ContactComTable>(ClassName::QABComCenterForContactController);
    QVERIFY(command);
    command->addChatRecord(nullptr);
    QCOMPARE(windows.journal, QStringList{QStringLiteral("new QCMKChat %1").arg(edited)});
    QCOMPARE(made->valueForProperty(kQCMKRelatedPeopleProperty).toList(), ids);
    QVERIFY(m_store.queries.isEmpty());
}

void tst_QABComCenterForContactController::recordsStoredElsewhereQueryAgain()
{
    m_store.records = {call("a", Start)};
    const auto controller = pane(2);
    controller->displayRecordsForContactUIDs({QStringLiteral("p1")});
    // Added to the store without telling the pane, so the second row appears only if the
    // notification leads to a new query.
    m_store.records.append(call("b", Start.addSecs(60)));
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"));
    QCOMPARE(m_store.queries, (QStringList{"QCMKChat nil [p1]", "QCMKChat nil [p1]"}));
    QCOMPARE(controller->recordTable()->model()->rowCount(), 2);
    QCOMPARE(m_contactWindows.journal, QStringList{"reloadSLViewForAllContacts"});
    QCOMPARE(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("QABComCenterForContactDefaultClassIndex")), 2);

    // An instance made for one command has nothing to query; the contact windows still refresh.
    m_contactWindows.journal.clear();
    QABComCenterForContactController command;
    NotificationCenter::defaultCenter()->postNotification(QStringLiteral("AsynchronousNewRecords"));
    // Two queries so far and one more from the pane; the command instance was given no contacts
    // and adds none.
    QCOMPARE(m_store.queries.size(), 3);
    // Both instances observe the notification, so the contact windows are told twice.
    QCOMPARE(m_contactWindows.journal, (QStringList{"reloadSLViewForAllContacts", "reloadSLViewForAllContacts"}));
}

void tst_QABComCenterForContactController::keyboard()
{
    m_store.records = {call("a", Start.addDays(-1)), call("b", Start)};
    const auto controller = pane(1);
    controller->displayRecordsForContactUIDs({QStringLiteral("p1")});
    QWidget *view = controller->resultView();
    view->activateWindow();
    // Key presses below go to the focus widget, and there is none while no window of the
    // application is active.
    QVERIFY(QTest::qWaitForWindowActive(view));
    ComRecordTable *table = controller->recordTable();
    table->tableView()->setFocus();
    table->tableView()->selectRow(0);
    QStringList order;
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, (QStringList{"addRecordButton", "removeRecordButton", "actionsRecordButton", "recordClassButton"}));

    // Return opens the selected record (for editing, the default double action).
    table->tableView()->setFocus();
    QTest::keyClick(table->tableView(), Qt::Key_Return);
    QCOMPARE(m_windows.journal, QStringList{"edit b"});
    QTest::keyClick(table->tableView(), Qt::Key_Delete);
    QCOMPARE(m_windows.journal.last(), QStringLiteral("close b"));

    // Ctrl+P: the pane's own, unless the window it is shown in has a Print item with the key.
    QVERIFY(view->findChild<QShortcut *>(QStringLiteral("printShortcut")));
    // Declared before the controller and so destroyed after it: the hosted view's parent still
    // exists when the controller goes.
    QWidget mainWindow;
    auto *print = new QAction(&mainWindow);
    print->setShortcut(QKeySequence::Print);
    // The action is in the window before the pane moves in and is shown. Two enabled shortcuts
    // with the same key in one window are ambiguous to Qt and neither would trigger, which is why
    // the pane must do without its own here.
    mainWindow.addAction(print);
    QABComCenterForContactController inMainWindow;
    QWidget *hosted = inMainWindow.resultView();
    hosted->setParent(&mainWindow);
    mainWindow.show();
    QVERIFY(hosted->isVisible());
    QVERIFY(!hosted->findChild<QShortcut *>(QStringLiteral("printShortcut")));
}

void tst_QABComCenterForContactController::paneWithRecords()
{
    FakeClock clock(Start);
    m_store.records = {call("Quarterly review", Start.addDays(-3), 1800), call("Supplier", Start.addDays(-1), 125),
                       call("Lunch booking", Start.addSecs(-3600), 60)};
    m_categories.links.insert(m_store.records[1]->uniqueId(), QStringLiteral("work"));
    const auto controller = pane(1);
    controller->displayRecordsForContactUIDs({QStringLiteral("p1")});
    // Dated an hour, one day and three days back, the rows are Lunch booking, Supplier and
    // Quarterly review. Row 1 is Supplier with 125 s, hence "2m 5s": the sum is that of the
    // selection, as the three together would give 1985 s.
    controller->recordTable()->tableView()->selectRow(1);
    QVERIFY(QTest::qWaitForWindowExposed(controller->resultView()));
    QCOMPARE(controller->statusText(), QStringLiteral("1 com. of 3 - duration: 2m 5s"));
    // Saving a picture creates no folders, so the target has to exist first.
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(controller->resultView()->grab().save(QStringLiteral(SCREENSHOT_DIR "/ContactCommunications.png")));
}

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
CW_TEST_MAIN(tst_QABComCenterForContactController)
#include "tst_QABComCenterForContactController.moc"
