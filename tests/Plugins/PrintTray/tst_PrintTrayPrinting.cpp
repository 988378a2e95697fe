/*
 * Tests the contact and task print trays end to end, from page set-up and previews to printing,
 * button state and the separate print windows. Both trays are singletons that outlive a single
 * test, so init brings settings, queues and print set-up back to a known start before every test
 * and data row. initTestCase registers fakes for the main window and the print windows and wraps
 * the real page makers, so that m_pages records what was asked for while real pages still come
 * out. Results are read back from recorded panel calls, printed counts and the PDF files written.
 */
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPrintPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKPDFView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PDPageSetup.h"
#include "Plugins/PrintTray/PDPrintJob.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/QABPDController.h"
#include "Plugins/PrintTray/QABPDPrefController.h"
#include "Plugins/PrintTray/QABPDTaskController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKTodoPrintPages.h"
#include "Widgets/QABMainWindow.h"

#include "PrintTrayFakes.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrinter>
#include <QPushButton>
#include <QProgressDialog>
#include <QSlider>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The same object serves every test, so what one test leaves in its queue or on its buttons stays
// until init or a later call changes it.
QABPDController *contactTray()
{
    return QABPDController::sharedInstance();
}

QABPDTaskController *taskTray()
{
    return QABPDTaskController::sharedInstance();
}

// Names count from 1 while rows count from 0: row 2 of a filled tray is "Person 3 Lee", which the
// preview test relies on.
QList<QCKPersonPtr> persons(int count)
{
    QList<QCKPersonPtr> made;
    for (int i = 0; i < count; ++i) {
        QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(QStringLiteral("Person %1").arg(i + 1), kABFirstNameProperty);
        person->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty);
        made.append(person);
    }
    return made;
}

QList<QVKCalendarTodoPtr> tasks(int count)
{
    QList<QVKCalendarTodoPtr> made;
    for (int i = 0; i < count; ++i) {
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(QStringLiteral("Task %1").arg(i + 1), kQVKSummaryProperty);
        made.append(task);
    }
    return made;
}

// Gives -1 for a file that is missing or cannot be read, so a job that wrote nothing is told apart
// from a PDF by its page count.
int pdfPages(const QString &path)
{
    QPdfDocument document;
    return document.load(path) == QPdfDocument::Error::None ? document.pageCount() : -1;
}

// Lists the printed counts as text in the order of the elements given, not of the queue. Printing
// rows 0, 2 and 3 out of four new elements gives 1, 0, 1, 1.
template <class Tray, class Element>
QStringList countsOf(Tray *tray, const QList<std::shared_ptr<Element>> &elements)
{
    QStringList counts;
    for (const auto &element : elements)
        counts << tray->queue().printedCount(element);
    return counts;
}

// The progress dialog of a job still printing.
QProgressDialog *progressDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Visibility is part of the test because a dialog that has been closed can still exist
        // until its deferred deletion is carried out.
        if (widget->objectName() == QLatin1String("printTrayProgress") && widget->isVisible())
            return qobject_cast<QProgressDialog *>(widget);
    }
    return nullptr;
}

// Finds a message box left open by a call that has already returned. A box run with its own
// blocking loop would hold up the test before it got here.
QMessageBox *openAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// The contact print window, as the tray drives it.
class FakeContactPrinting : public QObject, public ContactPrinting
{
public:
    // Static because the object deletes itself in showWindow, and the record has to outlive it.
    // Entries pile up over the tests: init does not clear them, so a test that compares the whole
    // journal clears it first.
    static inline QStringList journal;

    void initWithContacts(const QList<QCKPersonPtr> &persons) override
    {
        journal << QStringLiteral("initWithContacts(%1)").arg(persons.size());
    }
    void setDefaultProperties(const QStringList &names) override
    {
        journal << QStringLiteral("setDefaultProperties(%1)").arg(names.join(u','));
    }
    void setDefaultWithPhoto(bool withPhoto) override
    {
        // The flag is written as a number, so true reads setDefaultWithPhoto(1).
        journal << QStringLiteral("setDefaultWithPhoto(%1)").arg(withPhoto);
    }
    void showWindow() override
    {
        journal << QStringLiteral("showWindow");
        // The object owns itself once created, and this call ends its life. The tray must
        // therefore make showWindow its last call on it.
        delete this;
    }
};

class FakeTaskPrintWindow : public QObject, public TaskPrintWindow
{
public:
    // No test clears this journal, and thePrintWindowsOpenOnTheSelection compares it whole. A
    // further test that opens a task print window has to clear it or account for the extra
    // entries.
    static inline QStringList journal;

    void initWithTasks(const QList<QVKCalendarTodoPtr> &tasks) override
    {
        journal << QStringLiteral("initWithTasks(%1)").arg(tasks.size());
    }
    void setDefaultProperties(const std::optional<QStringList> &properties) override
    {
        // A missing value is written as "all", which keeps it apart from a list that is present
        // but empty, written as nothing between the brackets.
        journal << QStringLiteral("setDefaultProperties(%1)").arg(properties ? properties->join(u',') : QStringLiteral("all"));
    }
    void showWindow() override
    {
        journal << QStringLiteral("showWindow");
        delete this;
    }
};

// Gives the trays a main window to attach their dialogs to. The other calls do nothing, and there
// is no search field to hand out.
class FakeShell : public QObject, public MainWindowController
{
public:
    // Not owned here: the test class creates the window, sets this pointer before registering the
    // shell, and deletes the window at the end.
    QABMainWindow *window = nullptr;

    QABMainWindow *mainWindow() const override { return window; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

// Settings that init removes before every test. A test that writes a new key must add it here, or
// the value leaks into the tests that follow.
const char *const SettingKeys[] = {"IndexContactStyle", "IndexTaskStyle", "IndexContactFont", "IndexTaskFont",
                                   "PDDefaultContactProperties", "PDDefaultTaskProperties", "PDDefaultWithPhoto",
                                   "PrintTrayActionIndex", "DefaultPaperIndex", "DefaultPaperID",
                                   "DefaultPaperOrientation", "PrintVerticallyCentered", "PrintHorizontallyCentered",
                                   "LeftMarginValue", "RightMarginValue", "TopMarginValue", "BottomMarginValue",
                                   "LeftMarginUnit", "RightMarginUnit", "TopMarginUnit", "BottomMarginUnit"};

} // namespace

// Qt Test runs the slots in the order they are declared, and that order matters for the static
// journals: buttonsAndZoom expects the contact journal to be empty, so it has to stay ahead of the
// test that opens the print windows.
class tst_PrintTrayPrinting : public QObject
{
    Q_OBJECT

    FakeShell m_shell;
    // The same window that m_shell hands out; instantPrint expects previews and print panels to be
    // attached to it.
    QABMainWindow *m_mainWindow = nullptr;
    // What the page makers were asked for: "list(<count>, <font>)", "card(<name>, <font>)".
    QStringList m_pages;
    // Makes the contact list maker return no page. The card maker and the task makers do not look
    // at it, so a test of the failure must use contacts in list style.
    bool m_pagesFail = false;

    PrintTrayMainView *contactView() { return qobject_cast<PrintTrayMainView *>(contactTray()->displayView()); }
    PrintTrayMainView *taskView() { return qobject_cast<PrintTrayMainView *>(taskTray()->mainView()); }

    // Both trays filled with `count` elements each; the table rows follow the queue.
    QList<QCKPersonPtr> m_persons;
    QList<QVKCalendarTodoPtr> m_tasks;
    // Adds to whatever is already queued, so rows match the positions in m_persons and m_tasks
    // only because init has emptied both trays. Keeping the elements lets a test ask for their
    // printed counts afterwards.
    void fill(int count)
    {
        m_persons = persons(count);
        m_tasks = tasks(count);
        contactTray()->addContacts(m_persons);
        taskTray()->addTasks(m_tasks);
    }

private slots:
    void initTestCase()
    {
        // The window and the registrations come before the first use of a tray, which happens
        // further down, so that lookups by class name already find the fakes.
        m_mainWindow = new QABMainWindow;
        m_shell.window = m_mainWindow;
        ClassRegistry::registerObject<FakeShell, MainWindowController>(QLatin1String(ClassName::QABController), &m_shell);
        // Registered as a class and not as an object: a print window is made when asked for, and
        // the fake removes itself when shown.
        ClassRegistry::registerCreatable<FakeContactPrinting, ContactPrinting>(
            QLatin1String(ClassName::QABKContactPrintController));
        ClassRegistry::registerCreatable<FakeTaskPrintWindow, TaskPrintWindow>(QLatin1String(ClassName::QCLKTaskPrintController));
        // The wrappers note the request and pass the arguments on unchanged to the real makers, so
        // the recorded font is exactly the one the tray sent. They capture this, so the singletons
        // must not ask for pages once the test object is gone.
        contactTray()->setPageMakers(
            {[this](const QList<QCKPersonPtr> &list, const QSet<QString> &properties, int font, bool photos) {
                 m_pages << QStringLiteral("list(%1, %2)").arg(list.size()).arg(font);
                 // The request is noted before the failure is chosen, so a failed page still
                 // leaves its entry. The empty string is what the tray takes as a page that could
                 // not be made.
                 return m_pagesFail ? QString()
                                    : QCKPersonPrintPage::createHtmlPrintWithContactsAndPropertiesWithIndexFontWithPhotos(
                                          list, properties, font, photos);
             },
             [this](const QCKPerson &person, const QSet<QString> &properties, int font, bool photo) {
                 m_pages << QStringLiteral("card(%1, %2)").arg(person.displayName()).arg(font);
                 return QCKPersonPrintPage::createHtmlPrintStringWithPropertiesWithIndexFontWithPhoto(person, properties,
                                                                                                     font, photo);
             }});
        // The task makers take no photo flag and have no failure switch; otherwise they record in
        // the same form, with the task's summary as the name on a card.
        taskTray()->setPageMakers(
            {[this](const QList<QVKCalendarTodoPtr> &list, const QSet<QString> &properties, int font) {
                 m_pages << QStringLiteral("list(%1, %2)").arg(list.size()).arg(font);
                 return QVKTodoPrintPages::createHtmlPrintWithTasksAndPropertiesWithIndexFont(list, properties, font);
             },
             [this](const QVKCalendarTodo &task, const QSet<QString> &properties, int font) {
                 m_pages << QStringLiteral("card(%1, %2)").arg(task.objectForKey(kQVKSummaryProperty).toString()).arg(font);
                 return QVKTodoPrintPages::createHtmlPrintStringWithPropertiesWithIndexFont(task, properties, font);
             }});
    }

    void cleanupTestCase()
    {
        delete m_mainWindow;
    }

    // Runs before each test and each data row. The settings go first, because the print set-up
    // further down reads them and must find the state of a program that has never saved any.
    void init()
    {
        m_pagesFail = false;
        for (const char *key : SettingKeys)
            defaults()->removeObjectForKey(QLatin1String(key));
        contactTray()->clearPrintButtonActivated(nullptr);
        taskTray()->clearPrintButtonActivated(nullptr);
        // The results are dropped: the calls are made so that both views have been asked for
        // before the set-up and the test itself use the trays.
        contactView();
        taskView();
        contactTray()->setupPDPrintInfo();
        taskTray()->setupPDPrintInfo();
        // Cleared last, since the steps above may already have asked for pages; a test then sees
        // requests from its own steps.
        m_pages.clear();
    }

    void cleanup()
    {
        // Objects given to deleteLater are deleted when control returns to an event loop, which
        // does not happen inside a test. Forcing it here keeps a finished dialog or alert from
        // turning up in the next test's search of the top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // An inch is 72 points and 2.54 centimetres, so 2 cm is 2 / 2.54 * 72 = 56.69 points and 1.5
    // inches is 108. A value in a unit the code does not know is taken as points: 36 stays 36.
    void marginRule_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<float>("value");
        QTest::addColumn<double>("points");
        QTest::newRow("2 cm, left") << "Left" << "cm" << 2.0f << 56.6929133858;
        QTest::newRow("1.5 inches, right") << "Right" << "inches" << 1.5f << 108.0;
        QTest::newRow("36 pts, top") << "Top" << "pts" << 36.0f << 36.0;
        QTest::newRow("36 in an unknown unit, bottom") << "Bottom" << "furlongs" << 36.0f << 36.0;
    }

    void marginRule()
    {
        QFETCH(QString, side);
        QFETCH(QString, unit);
        QFETCH(float, value);
        QFETCH(double, points);
        QCOMPARE(PDPageSetup::marginInPoints(unit, value), points);

        // A stored paper index is what marks the set-up as saved. Without it the margins would
        // stay at their 72-point default and the unit and value written below would not be used.
        defaults()->setIntegerForKey(2, QStringLiteral("DefaultPaperIndex"));
        // The side's name is the first part of the key, so "Left" leads to LeftMarginUnit and
        // LeftMarginValue.
        defaults()->setObjectForKey(unit, side + QStringLiteral("MarginUnit"));
        defaults()->setDoubleForKey(value, side + QStringLiteral("MarginValue"));
        PDPrintInfo info;
        info.setup();
        const QMarginsF margins = info.pageLayout().margins(QPageLayout::Point);
        const QHash<QString, double> sides{{"Left", margins.left()}, {"Right", margins.right()},
                                           {"Top", margins.top()},   {"Bottom", margins.bottom()}};
        // The three sides without a stored value must come out as 0. One is added to both numbers
        // because QCOMPARE compares doubles relative to their size, which does not work against
        // zero; 0 is thus compared as 1.
        for (auto it = sides.cbegin(); it != sides.cend(); ++it)
            QCOMPARE(it.value() + 1, (it.key() == side ? points : 0.0) + 1);
    }

    // The rows differ mainly in whether DefaultPaperIndex is there. Without it the paper
    // identifier still counts, but orientation and centring are ignored and the margins are 72
    // points. With it the stored values apply, and a margin that was not stored is 0.
    void pageSetUp_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<double>("left");
        QTest::newRow("never saved: letter") << QVariantMap() << int(QPageSize::Letter) << false << false << 72.0;
        QTest::newRow("never saved: the system's paper")
            << QVariantMap{{"DefaultPaperID", "iso-a5"}, {"DefaultPaperOrientation", 1}, {"PrintVerticallyCentered", true}}
            << int(QPageSize::A5) << false << false << 72.0;
        QTest::newRow("saved: Executive, landscape, centred")
            << QVariantMap{{"DefaultPaperIndex", 7}, {"DefaultPaperOrientation", 1}, {"PrintVerticallyCentered", true},
                           {"PrintHorizontallyCentered", true}, {"LeftMarginValue", 1.0}, {"LeftMarginUnit", "inches"}}
            << int(QPageSize::ExecutiveStandard) << true << true << 72.0;
        // Index 12 is no entry of the paper table, yet it still counts as saved: the paper stays
        // Letter, the iso-a4 identifier is not consulted, and the left margin is 0 and not 72.
        QTest::newRow("saved: an index outside the table keeps the paper")
            << QVariantMap{{"DefaultPaperIndex", 12}, {"DefaultPaperID", "iso-a4"}} << int(QPageSize::Letter) << false
            << false << 0.0;
    }

    void pageSetUp()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(bool, centred);
        QFETCH(double, left);
        // The settings must be written before setup, which reads them; the object's paper and
        // margins are compared straight after that.
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            defaults()->setObjectForKey(it.value(), it.key());
        PDPrintInfo info;
        info.update(); // nothing before the set-up
        QVERIFY(!info.isSetUp());
        info.setup();
        QCOMPARE(int(info.pageLayout().pageSize().id()), paper);
        QCOMPARE(info.pageLayout().orientation() == QPageLayout::Landscape, landscape);
        QCOMPARE(info.verticallyCentered() && info.horizontallyCentered(), centred);
        QCOMPARE(info.pageLayout().margins(QPageLayout::Point).left(), left);
    }

    // Each page is the paper less its margins, and the pages are stacked downwards in one
    // container. Letter gives 612 - 144 = 468 by 792 - 144 = 648, so five cards make 3240 in
    // height and the last starts at 4 * 648 = 2592. Margins are given as left, top, right, bottom.
    void cardsGeometry_data()
    {
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<int>("count");
        QTest::addColumn<QRectF>("container");
        QTest::addColumn<QRectF>("lastPage");
        QTest::newRow("five on US Letter, 72-point margins")
            << QSizeF(612, 792) << QMarginsF(72, 72, 72, 72) << 5 << QRectF(0, 0, 468, 3240) << QRectF(0, 2592, 468, 648);
        QTest::newRow("one on A4 landscape, uneven margins")
            << QSizeF(842, 595) << QMarginsF(10, 20, 30, 40) << 1 << QRectF(0, 0, 802, 535) << QRectF(0, 0, 802, 535);
        // The margins add up to 800 on a width of 612; the width stops at 0 and does not go
        // negative, while the height of 792 for a page is kept.
        QTest::newRow("margins wider than the paper") << QSizeF(612, 792) << QMarginsF(400, 0, 400, 0) << 2
                                                      << QRectF(0, 0, 0, 1584) << QRectF(0, 792, 0, 792);
    }

    void cardsGeometry()
    {
        QFETCH(QSizeF, paper);
        QFETCH(QMarginsF, margins);
        QFETCH(int, count);
        QFETCH(QRectF, container);
        QFETCH(QRectF, lastPage);
        const PDPageSetup::CardsGeometry geometry = PDPageSetup::cardsGeometry(paper, margins, count);
        QCOMPARE(geometry.container(), container);
        // Pages count from 0, so the last of count pages is count - 1.
        QCOMPARE(geometry.page(count - 1), lastPage);
    }

    // The offset is half the space left over in an area of 468 by 648: (468 - 200) / 2 = 134
    // across and (648 - 100) / 2 = 274 down. Content 600 wide would give -66, which is held at 0
    // so that its left edge stays on the page.
    void centring_data()
    {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<bool>("horizontally");
        QTest::addColumn<bool>("vertically");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("none") << QSizeF(200, 100) << false << false << QPointF(0, 0);
        QTest::newRow("both") << QSizeF(200, 100) << true << true << QPointF(134, 274);
        QTest::newRow("content wider than the area") << QSizeF(600, 100) << true << false << QPointF(0, 0);
    }

    void centring()
    {
        QFETCH(QSizeF, content);
        QFETCH(bool, horizontally);
        QFETCH(bool, vertically);
        QFETCH(QPointF, offset);
        QCOMPARE(PDPageSetup::centringOffset(content, QSizeF(468, 648), horizontally, vertically), offset);
    }

    // Contacts are tried with both stored font values and tasks with one, over the four ways of
    // asking for pages, which makes twelve rows.
    void fontChoicePlusOne_data()
    {
        QTest::addColumn<bool>("contacts");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("font");
        for (const char *path : {"preview", "print", "print all", "instant"}) {
            for (int font : {0, 1})
                QTest::addRow("contacts, %s, font %d", path, font) << true << QString::fromLatin1(path) << font;
            QTest::addRow("tasks, %s, font 1", path) << false << QString::fromLatin1(path) << 1;
        }
    }

    // The stored font choice counts from 0 while the page makers count from 1, so a stored 1 must
    // reach them as 2. The test checks that no path to the page makers leaves out the step.
    void fontChoicePlusOne()
    {
        QFETCH(bool, contacts);
        QFETCH(QString, path);
        QFETCH(int, font);
        defaults()->setIntegerForKey(font, contacts ? QStringLiteral("IndexContactFont") : QStringLiteral("IndexTaskFont"));
        // With action 2 an instant print goes straight to the spooler, whether or not a printer is
        // named, as the rows of instantPrint show.
        defaults()->setIntegerForKey(2, QStringLiteral("PrintTrayActionIndex"));
        fill(2);
        RecordingPrintPanels panels;
        PrintTrayTable *table = contacts ? contactTray()->printTable() : taskTray()->printTable();
        table->selectRows({1});
        // Filling the tray and selecting a row may have asked for pages already; those requests
        // must not be mistaken for the ones of the path under test.
        m_pages.clear();
        if (path == QLatin1String("preview"))
            contacts ? contactTray()->updatePreview() : taskTray()->updatePreview();
        else if (path == QLatin1String("print"))
            contacts ? contactTray()->print(nullptr) : taskTray()->print(nullptr);
        else if (path == QLatin1String("print all"))
            contacts ? contactTray()->printAllButtonActivated(nullptr) : taskTray()->printAllButtonActivated(nullptr);
        else if (contacts)
            contactTray()->startPrintWithContacts(m_persons);
        else
            taskTray()->startPrintWithTasks(m_tasks);
        // Without this check an empty record would pass, since the loop below would have nothing
        // to compare.
        QVERIFY(!m_pages.isEmpty());
        for (const QString &page : std::as_const(m_pages))
            QVERIFY2(page.endsWith(QStringLiteral(", %1)").arg(font + 1)), qPrintable(page));
    }

    // Style 0 puts the three selected elements on one list page, style 1 gives each its own card
    // page. The page number in the cancelled rows is not used, because the test then expects no
    // readable PDF at all.
    void printTheSelection_data()
    {
        QTest::addColumn<bool>("contacts");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("pages");
        QTest::newRow("contacts, list, confirmed") << true << 0 << true << 1;
        QTest::newRow("contacts, cards, confirmed") << true << 1 << true << 3;
        QTest::newRow("contacts, cards, cancelled") << true << 1 << false << 0;
        QTest::newRow("tasks, cards, confirmed") << false << 1 << true << 3;
        QTest::newRow("tasks, list, cancelled") << false << 0 << false << 0;
    }

    void printTheSelection()
    {
        QFETCH(bool, contacts);
        QFETCH(int, style);
        QFETCH(bool, confirm);
        QFETCH(int, pages);
        defaults()->setIntegerForKey(style, contacts ? QStringLiteral("IndexContactStyle") : QStringLiteral("IndexTaskStyle"));
        fill(4);
        RecordingPrintPanels panels;
        // Set before printing, because the recorder gives this answer when the tray brings up the
        // panel.
        panels.confirm = confirm;
        PrintTrayTable *table = contacts ? contactTray()->printTable() : taskTray()->printTable();
        // Row 1 is left out on purpose: its count must stay 0 while the others rise, which shows
        // that the selection is printed and not the whole queue.
        table->selectRows({0, 2, 3});
        contacts ? contactTray()->print(nullptr) : taskTray()->print(nullptr);

        QCOMPARE(panels.journal, QStringList{QStringLiteral("panel")});
        // The panel belongs to the window that holds the tray's table, unlike an instant print,
        // which uses the main window.
        QCOMPARE(panels.window, table->tableView()->window());
        const QString raised = confirm ? QStringLiteral("1") : QStringLiteral("0");
        const QStringList expected{raised, QStringLiteral("0"), raised, raised};
        QCOMPARE(contacts ? countsOf(contactTray(), m_persons) : countsOf(taskTray(), m_tasks), expected);
        // A cancelled job still has an entry in files, but no PDF can be loaded from it, hence -1.
        QCOMPARE(pdfPages(panels.files.constFirst()), confirm ? pages : -1);
        // Printing must leave the selection as it was, whether the job was confirmed or cancelled.
        QCOMPARE(table->selectedRows(), QList<int>({0, 2, 3}));
    }

    void printAllPrintsEveryElement()
    {
        // Tasks alone are switched to cards, so the same three elements give one page for the
        // contact list and three for the tasks.
        defaults()->setIntegerForKey(1, QStringLiteral("IndexTaskStyle"));
        fill(3);
        RecordingPrintPanels panels;
        contactTray()->printAllButtonActivated(nullptr);
        taskTray()->printAllButtonActivated(nullptr);
        QCOMPARE(panels.journal, QStringList({QStringLiteral("panel"), QStringLiteral("panel")}));
        QCOMPARE(countsOf(contactTray(), m_persons), QStringList(3, QStringLiteral("1")));
        QCOMPARE(countsOf(taskTray(), m_tasks), QStringList(3, QStringLiteral("1")));
        // Files are recorded in the order of the jobs: the contact job at 0, the task job at 1.
        QCOMPARE(pdfPages(panels.files.at(0)), 1);
        QCOMPARE(pdfPages(panels.files.at(1)), 3);
    }

    // Action 0 previews and action 2 spools regardless of the printer. Action 1 depends on it:
    // with a printer named the job is spooled, without one the user gets the print panel.
    void instantPrint_data()
    {
        QTest::addColumn<int>("actionIndex");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("job");
        QTest::newRow("0, no printer: preview") << 0 << QString() << "preview";
        QTest::newRow("0, a printer: preview") << 0 << "Office" << "preview";
        QTest::newRow("1, no printer: print panel") << 1 << QString() << "panel";
        QTest::newRow("1, a printer: spooled") << 1 << "Office" << "spool";
        QTest::newRow("2, no printer: spooled") << 2 << QString() << "spool";
        QTest::newRow("2, a printer: spooled") << 2 << "Office" << "spool";
    }

    void instantPrint()
    {
        QFETCH(int, actionIndex);
        QFETCH(QString, printer);
        QFETCH(QString, job);
        defaults()->setIntegerForKey(actionIndex, QStringLiteral("PrintTrayActionIndex"));
        defaults()->setIntegerForKey(1, QStringLiteral("IndexContactStyle"));
        // The name is put straight into each tray's print set-up, after init has run
        // setupPDPrintInfo, so it is the printer the instant print sees.
        contactTray()->printInfo().setPrinterName(printer);
        taskTray()->printInfo().setPrinterName(printer);
        fill(2);
        RecordingPrintPanels panels;
        panels.confirm = false; // the counts rise all the same
        contactTray()->startPrintWithContacts(m_persons);
        // The first task is queued but not handed over. Its count stays at 0, so an instant print
        // covers the list it is given and not the queue.
        taskTray()->startPrintWithTasks(m_tasks.mid(1));
        QCOMPARE(panels.journal, QStringList({job, job}));
        QCOMPARE(countsOf(contactTray(), m_persons), QStringList(2, QStringLiteral("1")));
        QCOMPARE(countsOf(taskTray(), m_tasks), QStringList({QStringLiteral("0"), QStringLiteral("1")}));
        if (job != QLatin1String("spool"))
            QCOMPARE(panels.window, m_mainWindow);
        // The panel was told to cancel, so that job leaves no PDF to count; previews and spooled
        // jobs do.
        if (job != QLatin1String("panel")) {
            QCOMPARE(pdfPages(panels.files.at(0)), 2); // a card each
            QCOMPARE(pdfPages(panels.files.at(1)), 1);
        }
    }

    void thePreview()
    {
        // An empty selection shows the list page of no element.
        QFile::remove(contactTray()->pathString());
        // The old file is removed first, so the page count further down proves that this call
        // wrote a new one.
        contactTray()->updatePreview();
        // With no font stored, the choice is 0 and the maker is asked for font 1.
        QCOMPARE(m_pages, QStringList{QStringLiteral("list(0, 1)")});
        QCOMPARE(pdfPages(contactTray()->pathString()), 1);
        QCOMPARE(contactView()->pdfView->path(), contactTray()->pathString());
        QCOMPARE(contactView()->pdfView->pageCount(), 1);
        QVERIFY(contactTray()->pathString().contains(QStringLiteral("/ABPerson/cache-")));
        QVERIFY(taskTray()->pathString().contains(QStringLiteral("/QVKCalendarTodo/cache-")));
        // The mask covers the read, write and execute bits of the group and of others. The folder
        // holds pages with contact details, so nobody but its owner may have access.
        QCOMPARE(QFileInfo(QFileInfo(contactTray()->pathString()).absolutePath()).permissions() & 0x0077, 0);

        // In Cards style the preview is the card of the most recently selected row.
        defaults()->setIntegerForKey(1, QStringLiteral("IndexContactStyle"));
        // Three rows are selected in order, so row 2 is the most recent and the card must be that
        // of Person 3.
        fill(3);
        contactTray()->printTable()->selectRows({0, 1, 2});
        m_pages.clear();
        contactTray()->updatePreview();
        QCOMPARE(m_pages, QStringList{QStringLiteral("card(Person 3 Lee, 1)")});

        // A preview that cannot be made says so and the view keeps the last one.
        const QString shown = contactView()->pdfView->path();
        // Back to list style, because the switch set on the next line affects the contact list
        // maker and not the card maker.
        defaults()->setIntegerForKey(0, QStringLiteral("IndexContactStyle"));
        m_pagesFail = true;
        contactTray()->updatePreview();
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Cannot create preview."));
        QCOMPARE(alert->informativeText(), QStringLiteral("Please, try again."));
        // Plain text keeps the box from reading characters in the message as markup.
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        alert->close();
        // The failed attempt must leave both the path and the loaded page in place; an emptied
        // view would show up in the page count.
        QCOMPARE(contactView()->pdfView->path(), shown);
        QCOMPARE(contactView()->pdfView->pageCount(), 1);
    }

    void aPaneSaveAppliesTheSetUpAndRebuildsBothPreviews()
    {
        // Both old files are removed so that the page counts below can come only from previews
        // rebuilt by the save.
        QFile::remove(contactTray()->pathString());
        QFile::remove(taskTray()->pathString());
        defaults()->setIntegerForKey(2, QStringLiteral("DefaultPaperIndex"));
        defaults()->setIntegerForKey(1, QStringLiteral("DefaultPaperOrientation"));
        // Nothing else is called on the trays here: the save itself has to reach the print set-up
        // and the preview of both.
        QABPDPrefController::sharedInstance()->savePreferences();
        for (PDPrintInfo *info : {&contactTray()->printInfo(), &taskTray()->printInfo()}) {
            QCOMPARE(info->pageLayout().pageSize().id(), QPageSize::A4);
            QCOMPARE(info->pageLayout().orientation(), QPageLayout::Landscape);
        }
        QCOMPARE(pdfPages(contactTray()->pathString()), 1);
        QCOMPARE(pdfPages(taskTray()->pathString()), 1);
        QPdfDocument preview;
        QCOMPARE(preview.load(taskTray()->pathString()), QPdfDocument::Error::None);
        // Checks the finished page as well as the set-up: a page wider than it is high shows that
        // the orientation got into the PDF.
        QVERIFY(preview.pagePointSize(0).width() > preview.pagePointSize(0).height());
    }

    void aLongJobShowsItsProgressAndCancelStopsIt()
    {
        defaults()->setIntegerForKey(1, QStringLiteral("IndexTaskStyle"));
        // As cards each task takes a sheet of its own, so this makes a job five sheets longer than
        // LongJobSheets.
        fill(PDPrintJob::LongJobSheets + 5);
        RecordingPrintPanels panels;
        // Returns while the job is still running. The sheets are made from the event loop, so the
        // dialog can be examined before the first one is done.
        taskTray()->printAllButtonActivated(nullptr);
        QProgressDialog *running = progressDialog();
        QVERIFY(running);
        QCOMPARE(running->windowModality(), Qt::WindowModal);
        QCOMPARE(running->maximum(), PDPrintJob::LongJobSheets + 5);
        QCoreApplication::processEvents(); // one sheet
        QCOMPARE(running->value(), 1);
        QVERIFY(running->findChild<QPushButton *>());
        running->findChild<QPushButton *>()->click();
        // The job was stopped after one sheet, yet no count rises, not even for the task on that
        // sheet: counts go up for a finished job.
        QCOMPARE(countsOf(taskTray(), m_tasks), QStringList(m_tasks.size(), QStringLiteral("0")));
        // Turning the event loop from inside a test does not carry out deferred deletions, so they
        // are sent by hand before looking for the dialog again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!progressDialog());

        taskTray()->printAllButtonActivated(nullptr);
        // One turn makes one sheet, and the bound allows one turn more than there are sheets. A
        // job that hangs thus ends the loop and fails the check below without blocking the test
        // run.
        for (int turn = 0; turn <= PDPrintJob::LongJobSheets + 5 && progressDialog(); ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!progressDialog());
        QCOMPARE(countsOf(taskTray(), m_tasks), QStringList(m_tasks.size(), QStringLiteral("1")));
        // The cancelled job took position 0 in files, so the complete one is at 1.
        QCOMPARE(pdfPages(panels.files.at(1)), PDPrintJob::LongJobSheets + 5);
    }

    void buttonsAndZoom()
    {
        fill(2);
        RecordingPrintPanels panels;
        // The task tray's buttons lose their actions when disabled.
        PrintTrayMainView *view = taskView();
        taskTray()->printTable()->selectRows({0});
        taskTray()->printButtonDisabled();
        QCOMPARE(view->printButton->imageName(), QStringLiteral("PrintDisabled.tiff"));
        // The widget is enabled again by hand so that the click gets through. Nothing may be
        // printed even then, which shows that the action itself was taken away and not just the
        // widget greyed.
        view->printButton->setEnabled(true);
        view->printButton->click();
        QVERIFY(panels.journal.isEmpty());
        taskTray()->printButtonEnabled();
        QCOMPARE(view->printButton->imageName(), QStringLiteral("PrintMetal.tiff"));
        QCOMPARE(view->printButton->pressedImageName(), QStringLiteral("PrintDown.tiff"));
        view->printButton->click();
        QCOMPARE(panels.journal.size(), 1);
        // The contact tray's read their state back from the image.
        contactTray()->printTable()->selectRows({1});
        contactTray()->printButtonDisabled();
        // Called directly, past the button. The contact tray has to refuse by itself because its
        // button shows the disabled image.
        contactTray()->print(nullptr);
        contactTray()->otherPrintButtonDisabled();
        QCOMPARE(contactView()->otherPrintButton->imageName(), QStringLiteral("PrintPreviewDisabled.tiff"));
        contactTray()->otherPrintButtonActivated(nullptr);
        // Still the one job from the task tray's button; neither call on the contact tray has
        // added another.
        QCOMPARE(panels.journal.size(), 1);
        QVERIFY(FakeContactPrinting::journal.isEmpty());

        // Slider and view must move together. The slider counts in percent and the view in
        // factors, so the limit is divided by 100.
        contactTray()->maxZoomButtonActivated(nullptr);
        QCOMPARE(contactView()->zoomSlider->value(), QTKPDFView::MaximumZoom);
        QCOMPARE(contactView()->pdfView->zoomFactor(), QTKPDFView::MaximumZoom / 100.0);
        taskTray()->minZoomButtonActivated(nullptr);
        QCOMPARE(view->pdfView->zoomFactor(), QTKPDFView::MinimumZoom / 100.0);
    }

    void thePrintWindowsOpenOnTheSelection()
    {
        defaults()->setObjectForKey(QStringList{"Phone", "Email"}, QStringLiteral("PDDefaultContactProperties"));
        defaults()->setBoolForKey(true, QStringLiteral("PDDefaultWithPhoto"));
        defaults()->setObjectForKey(QStringList{"SUMMARY"}, QStringLiteral("PDDefaultTaskProperties"));
        fill(3);
        contactTray()->printTable()->selectRows({0, 2});
        taskTray()->printTable()->selectRows({1});
        // Entries from earlier tests would spoil the comparison of the whole journal below.
        FakeContactPrinting::journal.clear();
        QTest::mouseClick(contactView()->otherPrintButton, Qt::LeftButton);
        // Rows 0 and 2 give two contacts, and the properties arrive in the order they were stored.
        // showWindow comes last, as the fake no longer exists after it.
        QCOMPARE(FakeContactPrinting::journal,
                 QStringList({"initWithContacts(2)", "setDefaultProperties(Phone,Email)", "setDefaultWithPhoto(1)", "showWindow"}));
        QTest::mouseClick(taskView()->otherPrintButton, Qt::LeftButton);
        QCOMPARE(FakeTaskPrintWindow::journal, QStringList({"initWithTasks(1)", "setDefaultProperties(SUMMARY)", "showWindow"}));
        // Opening a print window is not printing, so the counts stay at 0.
        QCOMPARE(countsOf(contactTray(), m_persons), QStringList(3, QStringLiteral("0")));
    }

    // Saves two pictures, the rendered preview page and the tray's whole view, and checks that
    // both could be made and written; what they show is left to the eye.
    void screenshot()
    {
        defaults()->setObjectForKey(QStringList{"Phone", "Email", "Company"}, QStringLiteral("PDDefaultContactProperties"));
        fill(3);
        // Set before the rows are selected, so that the company can be on the page. The ampersand
        // is a character with a meaning of its own in the HTML the pages are built from.
        m_persons[0]->setValueForProperty(QStringLiteral("Cobalt & Wren"), kABOrganizationProperty);
        PrintTrayMainView *view = contactView();
        view->resize(900, 480);
        view->zoomSlider->setValue(QTKPDFView::StartZoom);
        view->show();
        contactTray()->printTable()->selectRows({0, 1, 2});
        QPdfDocument document;
        QCOMPARE(document.load(contactTray()->pathString()), QPdfDocument::Error::None);
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOTS)));
        // The size matches US Letter at one pixel per point, so the page is not distorted.
        QVERIFY(document.render(0, QSize(612, 792)).save(QStringLiteral(SCREENSHOTS "/print-tray-preview-page.png")));
        // The page view draws on a worker: the picture is taken once it shows something.
        auto drawn = [view] {
            // Looks at every fourth pixel in both directions, which is enough to hit text or lines
            // and keeps each repeated look cheap.
            const QImage image = view->pdfView->pdfView()->viewport()->grab().toImage();
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = 0; x < image.width(); x += 4) {
                    // A grey value under 100 is dark enough to be ink; a blank light page has
                    // none, so the wait goes on until content is drawn.
                    if (qGray(image.pixel(x, y)) < 100)
                        return true;
                }
            }
            return false;
        };
        (void)QTest::qWaitFor(drawn, 5000);
        // The picture is taken even when the wait runs out, since the result of the wait is
        // dropped; a slow worker then gives a blank preview and not a failed test.
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/print-tray-preview.png")));
        // The view belongs to the tray and stays alive, so it is hidden and not deleted.
        view->hide();
    }
};

CW_TEST_MAIN(tst_PrintTrayPrinting)
#include "tst_PrintTrayPrinting.moc"
