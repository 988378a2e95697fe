// The three source lists over fake sources and modes registered under the names they reach.
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "Controllers/QABComPluginController.h"
#include "Controllers/QABContactPluginController.h"
#include "Controllers/QABTaskPluginController.h"
#include "Controllers/SourceNodes.h"
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "LogCapture.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "RecordingController.h"
#include "ShellTestMain.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTranslator>

namespace {

// Hands out the recorders' own list by reference, so the fakes below and the recording controllers
// write to one journal. That is what lets a test compare the order of calls made on different
// objects, such as the search reset before the mode is told.
QStringList &journal()
{
    return RecordingController::journal;
}

// The Number key is left out when no number is passed, so a node without a count differs from one
// whose count is 0. The Controller key is always written, even when the given name is empty.
QFKNodePtr makeNode(const QString &name, const QString &controller, const QVariant &number = {})
{
    QVariantMap data{{QLatin1String(SourceNodeKey::Name), name}, {QLatin1String(SourceNodeKey::Controller), controller}};
    if (number.isValid())
        data.insert(QLatin1String(SourceNodeKey::Number), number);
    return std::make_shared<QFKNode>(data);
}

QString nameOf(const QFKNodePtr &node)
{
    // A null node reads "nil", so an entry or a failed comparison shows a missing node instead of
    // crashing. A node that has no name gives an empty string.
    return node ? node->nodeData().value(QLatin1String(SourceNodeKey::Name)).toString() : QStringLiteral("nil");
}

// Drops are journalled with their four arguments.
QString dropText(const char *operation, QTKOutlineView *outline, const QMimeData *info, const QFKNodePtr &item, int index)
{
    // The four-argument call fills %1 to %4 in one pass and leaves %5 as the remaining marker for
    // the index. A drop on the address book row comes out as
    // "validateDrop(outline,QABUIDPerson,AddressBook,-1)"; several formats would be joined with a
    // plus sign.
    return QStringLiteral("%1(%2,%3,%4,%5)")
        .arg(QLatin1String(operation), outline ? QStringLiteral("outline") : QStringLiteral("nil"),
             info ? info->formats().join(u'+') : QStringLiteral("nil"), nameOf(item))
        .arg(index);
}

// Stands for a provider and for the controller its node names, since both are looked up by class
// name and one object can answer both. The public fields are its script: a test changes them
// between two reloads or two drops, and the list has to follow on its next question.
class FakeContactSource : public QObject, public QABPluginProtocol, public SourceDropTarget
{
public:
    QFKNodePtr node;
    Qt::DropAction dropAnswer = Qt::CopyAction;
    bool acceptAnswer = true;

    QFKNodePtr pluginNode() override { return node; }
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return true; }
    void searchActivated(QObject *) override {}
    QString lastResearch() override { return {}; }
    QWidget *displayView() override { return nullptr; }
    QWidget *groupView() override { return nullptr; }
    bool validateMenuItem(QFKMenuItem *) override { return true; }
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outline, const QMimeData *info,
                                                                         const QFKNodePtr &item, int index) override
    {
        // The object name put in front is the name the source was registered under, so the entry
        // shows which source the list went to as well as what it passed on.
        journal() << objectName() + u'.' + dropText("validateDrop", outline, info, item, index);
        return dropAnswer;
    }
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outline, const QMimeData *info, const QFKNodePtr &item,
                                             int index) override
    {
        journal() << objectName() + u'.' + dropText("acceptDrop", outline, info, item, index);
        return acceptAnswer;
    }
};

// Can be registered as a model that supplies a node, as a controller that receives a data model,
// or as both at once. Giving it a null node makes it a pure controller, which adds no row of its
// own.
class FakeTaskSource : public QObject, public QABTaskPluginProtocol, public TaskSourceController, public SourceDropTarget
{
public:
    QFKNodePtr node;

    QFKNodePtr pluginTaskNode() override { return node; }
    void setDataModel(QObject *model) override
    {
        // The model appears under its object name, so a test has to name the model it puts in a
        // node to recognise it here. A null model is written as "nil".
        journal() << objectName() + QStringLiteral(".setDataModel(") +
                         (model ? model->objectName() : QStringLiteral("nil")) + u')';
    }
    QWidget *filterView() override { return nullptr; }
    QWidget *mainView() override { return nullptr; }
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return true; }
    QString lastResearch() override { return {}; }
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outline, const QMimeData *info,
                                                                         const QFKNodePtr &item, int index) override
    {
        journal() << objectName() + u'.' + dropText("validateDrop", outline, info, item, index);
        // Differs from the copy action that the contact fake gives by default, so a comparison
        // with it shows that the answer came from this source and was passed on unchanged.
        return Qt::LinkAction;
    }
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outline, const QMimeData *info, const QFKNodePtr &item,
                                             int index) override
    {
        journal() << objectName() + u'.' + dropText("acceptDrop", outline, info, item, index);
        return true;
    }
};

// The shell, told to reset the search by the communications list.
class FakeShell : public QObject, public MainWindowController
{
public:
    QABMainWindow *mainWindow() const override { return nullptr; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    // The one shell call that leaves a trace. It goes to the shared journal so that its place
    // before the mode's own entry can be compared.
    void resetSearch() override { journal() << QStringLiteral("QABController.resetSearch"); }
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

// A class present under a source's name that is no source.
class NotASource : public QObject, public MenuValidation
{
public:
    bool validateMenuItem(QFKMenuItem *) override { return false; }
};

// Reverses the alphabet of the communication kinds (a <-> z), and writes "Phone Calls" in lower
// case, so that a case-sensitive order would differ.
class ReversingTranslator : public QTranslator
{
public:
    // A translator with no file loaded reports itself empty, and Qt then treats its installation
    // as having failed. Answering false makes this one count although its texts are computed.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null string tells Qt that this translator has no entry, so texts of other contexts
        // fall through to the next translator or to the source text.
        if (QLatin1String(context) != QLatin1String("ComStrings"))
            return {};
        QString text = QString::fromLatin1(sourceText);
        for (QChar &c : text) {
            // Mirrors a letter inside its own case: 'C' is 2 after 'A', so it becomes 'X', 2
            // before 'Z', and "Chats" turns into "Xszgh". Spaces match neither branch and stay.
            if (c >= u'a' && c <= u'z')
                c = QChar(u'a' + (u'z' - c.unicode()));
            else if (c >= u'A' && c <= u'Z')
                c = QChar(u'A' + (u'Z' - c.unicode()));
        }
        // "Kslmv Xzooh" is the mirrored "Phone Calls". In lower case its first letter has a higher
        // code than every capital, so an order by code would put it last, where an order that
        // ignores case puts it before "Nzrormth".
        return text == QLatin1String("Kslmv Xzooh") ? text.toLower() : text;
    }
};

// Reads the rows the outline currently counts, from top to bottom. Children of a collapsed node
// are not among them, so a test that expects children expands their parent first.
QStringList rowNames(QTKOutlineView *outline)
{
    QStringList names;
    for (int row = 0; row < outline->numberOfRows(); ++row)
        names << static_cast<QFKNode *>(outline->itemAtRow(row))->nodeData().value(QStringLiteral("Name")).toString();
    return names;
}

// Keeps the entries that show a list telling a mode, a task controller or the shell what to do, in
// their original order. Whatever else the recorders or the drop handlers write is left out, so the
// expectations do not depend on it.
QStringList stepsIn(const QStringList &entries)
{
    QStringList steps;
    for (const QString &entry : entries) {
        if (entry.contains(QLatin1String("updateContactMainViewForPluginNode")) ||
            entry.contains(QLatin1String("displayWithController")) || entry.contains(QLatin1String("setDataModel")) ||
            entry.contains(QLatin1String("resetSearch")))
            steps << entry;
    }
    return steps;
}

// Sends a real mouse click, so the choice takes the path of a user's pick and not that of a call
// to select a node. The rectangle is in viewport coordinates, hence the viewport as target. The
// row must be visible: a node under a collapsed parent has no rectangle to click.
void click(QTKOutlineView *outline, void *item)
{
    const QRect rect = outline->visualRect(outline->treeDelegate()->indexForItem(item));
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, rect.center());
}

// Writes to the shared user defaults, which outlive a single test. For that reason init turns the
// setting on again before each test.
void setShowItems(bool on)
{
    UserDefaults::standardUserDefaults()->setObjectForKey(on ? 1 : 0, QStringLiteral("ShowItems"));
}

// Kept in the order in which the contact list is expected to show its rows. The order test
// registers them from the end, so rows that merely followed registration would come out reversed.
const char *const ContactProviders[] = {
    ClassName::QABAddressBookController, ClassName::QABRDVController, ClassName::QABIpodContactController,
    ClassName::QABPJController,          ClassName::QABMapController, ClassName::QABPDController,
    ClassName::QABTrashController,
};
const char *const TaskProviders[] = {
    ClassName::QABTaskLocalModel, ClassName::QABTaskRDVClient,  ClassName::QABIpodModel,
    ClassName::QABSBModel,        ClassName::QABPhoneObexModel, ClassName::QABPDTaskController,
    ClassName::QABTrashTaskController,
};

} // namespace

// The three lists are shared instances, so their views, rows and selection carry over from one
// test to the next, while the fake sources are replaced each time. Qt Test runs initTestCase once,
// then init before each test function or data row. A test therefore registers its sources first,
// makes the list reload, and clears the journal just before the steps it wants to compare.
class tst_SourceLists : public QObject
{
    Q_OBJECT

private:
    QWidget m_window;
    // Comes first in the layout and gives the keyboard test a place from which Tab moves into the
    // contact list.
    QLineEdit *m_field = nullptr;
    // Owns the objects made for the current test, sources and plain models alike; init deletes
    // them. An object added here must not also have a parent that deletes it.
    QList<QObject *> m_fakes;
    QStringList m_names; // registered by the test

    QABContactPluginController *contacts() { return QABContactPluginController::sharedInstance(); }
    QABTaskPluginController *tasks() { return QABTaskPluginController::sharedInstance(); }
    QABComPluginController *communications() { return QABComPluginController::sharedInstance(); }

    // Registers the fake under the given name for the source and the drop interfaces. The same
    // name becomes its object name, which is what the journal shows. The returned pointer stays
    // valid until the next init, so a test may change its node later but must not keep or delete
    // it.
    FakeContactSource *contactSource(const char *name, const QFKNodePtr &node)
    {
        auto *source = new FakeContactSource;
        source->setObjectName(QLatin1String(name));
        source->node = node;
        ClassRegistry::registerObject<FakeContactSource, QABPluginProtocol, SourceDropTarget>(QLatin1String(name), source);
        m_fakes << source;
        m_names << QLatin1String(name);
        return source;
    }
    // Works like contactSource, with the interface that receives a data model added. The name may
    // therefore be that of a provider or that of a controller, as the title test shows by
    // registering one of each.
    FakeTaskSource *taskSource(const char *name, const QFKNodePtr &node)
    {
        auto *source = new FakeTaskSource;
        source->setObjectName(QLatin1String(name));
        source->node = node;
        ClassRegistry::registerObject<FakeTaskSource, QABTaskPluginProtocol, TaskSourceController, SourceDropTarget>(
            QLatin1String(name), source);
        m_fakes << source;
        m_names << QLatin1String(name);
        return source;
    }

private slots:
    // Runs in two halves whose order matters. The first calls the lists while they have no views,
    // which cannot be repeated once pluginView has been asked for. The second registers the
    // receivers that last for the whole run and puts the three views into one window.
    void initTestCase()
    {
        // Before anything made the views: nothing changes and nothing breaks.
        contactSource(ClassName::QABAddressBookController, makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController")));
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABContactNodeChangedNotification));
        contacts()->applicationIsStarting();
        contacts()->reloadPluginData();
        contacts()->reloadContactPluginNode(makeNode(QStringLiteral("x"), {}));
        contacts()->selectPluginNode(makeNode(QStringLiteral("x"), {}));
        QVERIFY(!contacts()->selectedNode());
        QVERIFY(!contacts()->contactPluginOutlineView());
        communications()->loadOutlineViewWithLocalPluginNode();
        communications()->reloadComPluginNode(nullptr);
        QVERIFY(!communications()->selectedNode());
        QVERIFY(!communications()->comPluginOutlineView());
        // With no view there is nothing to select, so none of the calls above may have told a mode
        // to show something.
        QVERIFY(stepsIn(journal()).isEmpty());
    
        // Registered once and not noted in m_names, so init leaves these recorders in place. They
        // stand under the names of the three modes and write down what the lists tell them.
        RecordingController::registerAs(QLatin1String(ClassName::QABContactController));
        RecordingController::registerAs(QLatin1String(ClassName::QABTaskController));
        RecordingController::registerAs(QLatin1String(ClassName::QABComCenterController));
        auto *shell = new FakeShell;
        shell->setParent(this); // released with the test
        ClassRegistry::registerObject<FakeShell, MainWindowController>(QLatin1String(ClassName::QABController), shell);

        // The lists are registered under their names with the interfaces callers use.
        QCOMPARE(ClassRegistry::find<ContactSourceList>(ClassName::QABContactPluginController), contacts());
        // Comparing converts the controller to the requested interface first. Equality thus means
        // the same object, even where its interfaces lie at different addresses inside it.
        QCOMPARE(ClassRegistry::find<SourceList>(ClassName::QABContactPluginController), contacts());
        QCOMPARE(ClassRegistry::find<ApplicationLifecycle>(ClassName::QABContactPluginController), contacts());
        QCOMPARE(ClassRegistry::find<TaskSourceList>(ClassName::QABTaskPluginController), tasks());
        QCOMPARE(ClassRegistry::find<SourceList>(ClassName::QABTaskPluginController), tasks());
        QCOMPARE(ClassRegistry::find<ComSourceList>(ClassName::QABComPluginController), communications());
        QCOMPARE(ClassRegistry::find<SourceList>(ClassName::QABComPluginController), communications());

        m_field = new QLineEdit(&m_window);
        auto *layout = new QHBoxLayout(&m_window);
        layout->addWidget(m_field);
        layout->addWidget(contacts()->pluginView());
        layout->addWidget(tasks()->pluginView());
        layout->addWidget(communications()->pluginView());
        // A second request must give back the same widget. A new one would not be the one in the
        // layout, and clicks and rows would then belong to different views.
        QCOMPARE(contacts()->pluginView(), contacts()->pluginView());
        m_window.resize(900, 320);
        m_window.show();
        // The clicks, row rectangles and focus changes in the tests need widgets that are laid out
        // and on screen, so the run does not go on until the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    // Clears up after the previous test, and after initTestCase the first time. The names leave
    // the registry before the objects are deleted, since a lookup in between would return a
    // dangling pointer. The recorders and the shell are not in these lists and stay.
    void init()
    {
        for (const QString &name : std::as_const(m_names))
            ClassRegistry::unregisterClass(name);
        m_names.clear();
        // qDeleteAll frees the objects but leaves their pointers in the list, so the list has to
        // be emptied too, or the next init would delete them a second time.
        qDeleteAll(m_fakes);
        m_fakes.clear();
        journal().clear();
        setShowItems(true);
    }

    // Crosses seven kinds of number with the setting on and off, which makes 14 rows, and adds one
    // for a name full of format marks. The "counted" column says whether the count belongs in the
    // label at all.
    void labelRule_data()
    {
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<bool>("showItems");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("count");

        // A number counts when it is above zero. Text is read up to its first non-digit, so "7
        // people" counts as 7, while 0, -3, "-3" and a missing number leave the bare name.
        const struct
        {
            const char *tag;
            QVariant number;
            bool counted;
            const char *count;
        } numbers[] = {
            {"text", QStringLiteral("12"), true, "12"},
            {"text with words", QStringLiteral("7 people"), true, "7"},
            {"number", 12, true, "12"},
            {"zero", 0, false, ""},
            {"negative", -3, false, ""},
            {"negative text", QStringLiteral("-3"), false, ""},
            {"missing", QVariant(), false, ""},
        };
        for (const auto &number : numbers) {
            for (const bool show : {true, false}) {
                // The tag joins the kind of number and the setting, so a failing row names its own
                // combination. The count is shown only if the number qualifies and the setting is
                // on, hence the two conditions joined in the fourth column.
                QTest::addRow("%s, ShowItems %s", number.tag, show ? "on" : "off")
                    << number.number << show << QStringLiteral("Tray") << (number.counted && show)
                    << QString::fromLatin1(number.count);
            }
        }
        // A name is a value, never a format.
        QTest::addRow("name with %%@ and %%d") << QVariant(3) << true << QStringLiteral("50%@ off %d") << true
                                             << QStringLiteral("3");
    }

    // Puts one node through fresh delegates of all three lists, without views or providers. With
    // the setting on, "Tray" and "7 people" must give "Tray<!--NB-->7" in the contact and task
    // lists and "Tray (7)" in the communications list; with it off, all three give "Tray".
    void labelRule()
    {
        QFETCH(QVariant, number);
        QFETCH(bool, showItems);
        QFETCH(QString, name);
        QFETCH(bool, counted);
        QFETCH(QString, count);
        setShowItems(showItems);
        const QFKNodePtr node = makeNode(name, {}, number);

        QABContactPluginOvDelegate contactDelegate;
        QABTaskPluginOutlineViewDelegate taskDelegate;
        QABComPluginOvDelegate comDelegate;
        // The counted form is built for every row, even with an empty count, and is compared only
        // when the row expects a count.
        const QList<std::pair<QABSourceListDelegate *, QString>> lists{
            {&contactDelegate, name + QStringLiteral("<!--NB-->") + count},
            {&taskDelegate, name + QStringLiteral("<!--NB-->") + count},
            {&comDelegate, name + QStringLiteral(" (") + count + u')'},
        };
        for (const auto &[delegate, withCount] : lists) {
            delegate->setPluginsArray({node});
            QCOMPARE(delegate->outlineViewObjectValueForTableColumnByItem(QStringLiteral("PLUGINS_NAME"), node.get()).toString(),
                     counted ? withCount : name);
            // A column the lists do not know must give an invalid value, which differs from an
            // empty label.
            QVERIFY(!delegate->outlineViewObjectValueForTableColumnByItem(QStringLiteral("OTHER"), node.get()).isValid());
        }
    }

    // One model index is kept through the whole test. The label read through it has to change as
    // soon as the setting does, without a reload, which shows that the text is worked out at each
    // request and not stored with the row.
    void showItemsTakesEffectAtTheNextRedraw()
    {
        setShowItems(false);
        const QFKNodePtr book = makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController"), 4);
        book->nodeData().insert(QStringLiteral("Tooltip"), QStringLiteral("Jo's AddressBook"));
        contactSource(ClassName::QABAddressBookController, book);
        contacts()->reloadPluginData();
        const QModelIndex index = contacts()->treeDelegate()->indexForItem(book.get());
        QCOMPARE(index.data().toString(), QStringLiteral("AddressBook"));
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), QStringLiteral("Jo's AddressBook"));
        setShowItems(true);
        QCOMPARE(index.data().toString(), QStringLiteral("AddressBook<!--NB-->4"));
        // A provider rewrites its count in place and asks for a redraw.
        book->nodeData().insert(QStringLiteral("Number"), QStringLiteral("5"));
        // Set up after the first reload, so it counts just the signals of the single-node reload.
        // Exactly one is expected, and the index taken earlier must still be usable afterwards.
        QSignalSpy redraws(contacts()->treeDelegate(), &QAbstractItemModel::dataChanged);
        contacts()->reloadContactPluginNode(book);
        QCOMPARE(redraws.size(), 1);
        QCOMPARE(index.data().toString(), QStringLiteral("AddressBook<!--NB-->5"));
    }

    // Separates starting from reloading. At the start the row appears, but nothing is selected and
    // no mode is told. The first reload then selects row 0 and tells the contacts mode, and the
    // second finds the selection in place and stays silent, so two reloads leave one step.
    void addressBookAlone()
    {
        contactSource(ClassName::QABAddressBookController, makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController")));
        QTKOutlineView *outline = contacts()->contactPluginOutlineView();
        contacts()->applicationIsStarting();
        QCOMPARE(rowNames(outline), QStringList{QStringLiteral("AddressBook")});
        QCOMPARE(outline->selectedRow(), -1);
        QVERIFY(stepsIn(journal()).isEmpty());

        contacts()->reloadPluginData();
        contacts()->reloadPluginData();
        QCOMPARE(rowNames(outline), QStringList{QStringLiteral("AddressBook")});
        // With no node that has children there is nothing to indent. The tests with a tray or a
        // filled trash expect 16 here.
        QCOMPARE(outline->indentation(), 0);
        QCOMPARE(outline->selectedRow(), 0);
        QCOMPARE(nameOf(contacts()->selectedNode()), QStringLiteral("AddressBook"));
        QCOMPARE(stepsIn(journal()),
                 QStringList{QStringLiteral("QABContactController.updateContactMainViewForPluginNode(AddressBook)")});
    }

    // Checks the order of both lists and the case of a provider that is present but has no node to
    // give. Seven contact sources are registered and one loses its node, so six rows remain, with
    // the others closing up in order.
    void rowsComeInTheProvidersOrder()
    {
        // Registered backwards: the order is the list's own.
        for (int i = int(std::size(ContactProviders)) - 1; i >= 0; --i)
            contactSource(ContactProviders[i], makeNode(QLatin1String(ContactProviders[i]), QLatin1String(ContactProviders[i])));
        for (QObject *fake : std::as_const(m_fakes)) {
            if (fake->objectName() == QLatin1String(ClassName::QABPJController))
                static_cast<FakeContactSource *>(fake)->node = nullptr; // the phone directory shows nothing
        }
        contacts()->reloadPluginData();
        QCOMPARE(rowNames(contacts()->contactPluginOutlineView()),
                 (QStringList{"QABAddressBookController", "QABRDVController", "QABIpodContactController", "QABMapController",
                              "QABPDController", "QABTrashController"}));

        // The index is a signed int because the loop ends when it drops below 0; an unsigned one
        // would wrap round and stay in the loop.
        for (int i = int(std::size(TaskProviders)) - 1; i >= 0; --i)
            taskSource(TaskProviders[i], makeNode(QLatin1String(TaskProviders[i]), QLatin1String(TaskProviders[i])));
        // The task list is reloaded through the notification here and not by a direct call, so its
        // subscription is covered as well.
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABTaskNodeChangedNotification));
        QCOMPARE(rowNames(tasks()->taskPluginOutlineView()),
                 (QStringList{"QABTaskLocalModel", "QABTaskRDVClient", "QABIpodModel", "QABSBModel", "QABPhoneObexModel",
                              "QABPDTaskController", "QABTrashTaskController"}));
    }

    // The tray is a heading in the contact list: shown in bold, and not selectable by a click. Its
    // children are ordinary rows that can be picked once it is expanded. The notification at the
    // start takes the place of a direct reload.
    void printTrayWithChildren()
    {
        contactSource(ClassName::QABAddressBookController, makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController")));
        const QFKNodePtr tray = makeNode(QStringLiteral("Print Tray"), QStringLiteral("QABPDController"));
        const QFKNodePtr first = makeNode(QStringLiteral("Letters"), QStringLiteral("QABPDController"), 2);
        const QFKNodePtr second = makeNode(QStringLiteral("Labels"), QStringLiteral("QABPDController"));
        tray->appendChild(first);
        tray->appendChild(second);
        contactSource(ClassName::QABPDController, tray);
        QTKOutlineView *outline = contacts()->contactPluginOutlineView();
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABContactNodeChangedNotification));
        QCOMPARE(outline->indentation(), 16);
        QCOMPARE(rowNames(outline), (QStringList{"AddressBook", "Print Tray"}));
        const QModelIndex heading = contacts()->treeDelegate()->indexForItem(tray.get());
        QVERIFY(heading.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!contacts()->treeDelegate()->indexForItem(first.get()).data(Qt::FontRole).value<QFont>().bold());

        // The first load has already selected the address book and told the mode. Clearing here
        // leaves just the steps caused by the clicks and the reload below.
        journal().clear();
        click(outline, tray.get()); // a heading
        // Row 0 is the address book, still selected after the click on the heading.
        QCOMPARE(outline->selectedRow(), 0);
        outline->expandItem(tray.get());
        QCOMPARE(rowNames(outline), (QStringList{"AddressBook", "Print Tray", "Letters", "Labels"}));
        click(outline, second.get());
        QCOMPARE(contacts()->selectedNode(), second);
        // The delegate keeps its own record of the selected item, and it has to agree with the
        // controller's.
        QCOMPARE(contacts()->treeDelegate()->selectedItem(), second);
        contacts()->reloadPluginData(); // kept, and no second step
        QCOMPARE(contacts()->selectedNode(), second);
        QCOMPARE(stepsIn(journal()),
                 QStringList{QStringLiteral("QABContactController.updateContactMainViewForPluginNode(Labels)")});
    }

    // The indentation depends on whether a row has children, whichever provider it comes from.
    // Once the trash gives no node, the reload must take the indentation back to 0.
    void onlyTheTrashHasChildren()
    {
        contactSource(ClassName::QABAddressBookController, makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController")));
        contactSource(ClassName::QABMapController, makeNode(QStringLiteral("Maps"), QStringLiteral("QABMapController")));
        const QFKNodePtr trash = makeNode(QStringLiteral("Trash"), QStringLiteral("QABTrashController"));
        trash->appendChild(makeNode(QStringLiteral("Yesterday"), QStringLiteral("QABTrashController")));
        FakeContactSource *trashSource = contactSource(ClassName::QABTrashController, trash);
        contacts()->reloadPluginData();
        QCOMPARE(contacts()->contactPluginOutlineView()->indentation(), 16);
        trashSource->node = nullptr;
        contacts()->reloadPluginData();
        QCOMPARE(contacts()->contactPluginOutlineView()->indentation(), 0);
    }

    // When the selected row's provider stops giving a node, the reload falls back to the first row
    // and tells the mode once about the new choice. The local pointer keeps the old node alive, so
    // the row disappears because of the provider's answer and not because the node was destroyed.
    void selectedProviderAnswersNothingAfterwards()
    {
        const QFKNodePtr book = makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController"));
        contactSource(ClassName::QABAddressBookController, book);
        const QFKNodePtr maps = makeNode(QStringLiteral("Maps"), QStringLiteral("QABMapController"));
        FakeContactSource *map = contactSource(ClassName::QABMapController, maps);
        contacts()->reloadPluginData();
        contacts()->selectPluginNode(maps);
        // Selecting the node that is already selected must leave it selected and not toggle it
        // off.
        contacts()->selectPluginNode(maps); // selected already
        QCOMPARE(contacts()->selectedNode(), maps);
        journal().clear();

        map->node = nullptr;
        contacts()->reloadPluginData();
        QCOMPARE(contacts()->contactPluginOutlineView()->selectedRow(), 0);
        QCOMPARE(contacts()->selectedNode(), book);
        QCOMPARE(stepsIn(journal()),
                 QStringList{QStringLiteral("QABContactController.updateContactMainViewForPluginNode(AddressBook)")});
    }

    // The rule depends on the provider. The sharing and iPod nodes bring a hidden selected child
    // back into view, while the print tray lets it go.
    void selectedChildUnderACollapsedParent_data()
    {
        QTest::addColumn<QByteArray>("provider");
        QTest::addColumn<bool>("keptSelected");
        QTest::newRow("sharing") << QByteArray(ClassName::QABRDVController) << true;
        QTest::newRow("iPod") << QByteArray(ClassName::QABIpodContactController) << true;
        QTest::newRow("print tray") << QByteArray(ClassName::QABPDController) << false;
    }

    // Hides the selected child by collapsing its parent, then reloads. If the child is kept, the
    // parent is expanded again and no step follows, as the choice is the same. If not, the
    // selection moves to the address book, which is one step.
    void selectedChildUnderACollapsedParent()
    {
        QFETCH(QByteArray, provider);
        QFETCH(bool, keptSelected);
        const QFKNodePtr book = makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController"));
        contactSource(ClassName::QABAddressBookController, book);
        const QFKNodePtr parent = makeNode(QStringLiteral("Shared"), QLatin1String(provider));
        const QFKNodePtr child = makeNode(QStringLiteral("Anne's book"), QLatin1String(provider));
        parent->appendChild(child);
        contactSource(provider.constData(), parent);
        QTKOutlineView *outline = contacts()->contactPluginOutlineView();
        contacts()->reloadPluginData();
        outline->expandItem(parent.get());
        contacts()->selectPluginNode(child);
        outline->collapse(contacts()->treeDelegate()->indexForItem(parent.get()));
        // Cleared after the collapse, so that only what the reload itself does is counted,
        // whatever the view did about its hidden row.
        journal().clear();

        contacts()->reloadPluginData();
        QCOMPARE(outline->isItemExpanded(parent.get()), keptSelected);
        QCOMPARE(contacts()->selectedNode(), keptSelected ? child : book);
        QCOMPARE(stepsIn(journal()).size(), keptSelected ? 0 : 1);
    }

    // Tells two kinds of gap apart. A provider without the source interface gets no row and one
    // line in the log. A node whose controller name is not registered still gets a row and can be
    // selected, but it refuses drops, as there is nobody to ask.
    void absentControllerAndWrongProvider()
    {
        // Has to exist before the reload, which is when the line about the wrong class is written.
        LogCapture log;
        contactSource(ClassName::QABAddressBookController, makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController")));
        const QFKNodePtr orphan = makeNode(QStringLiteral("Orphan"), QStringLiteral("QABGoneController"));
        contactSource(ClassName::QABTrashController, orphan);
        auto *wrong = new NotASource;
        m_fakes << wrong;
        ClassRegistry::registerObject<NotASource, MenuValidation>(QLatin1String(ClassName::QABMapController), wrong);
        m_names << QLatin1String(ClassName::QABMapController);
        contacts()->reloadPluginData();
        QCOMPARE(rowNames(contacts()->contactPluginOutlineView()), (QStringList{"AddressBook", "Orphan"}));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("QABContactPluginController: QABMapController is not a contact source")});

        click(contacts()->contactPluginOutlineView(), orphan.get());
        QCOMPARE(contacts()->selectedNode(), orphan);
        QMimeData drag;
        drag.setData(QStringLiteral("QABUIDPerson"), "QABAddressBookController");
        const QModelIndex index = contacts()->treeDelegate()->indexForItem(orphan.get());
        QVERIFY(!contacts()->treeDelegate()->canDropMimeData(&drag, Qt::CopyAction, -1, 0, index));
        QVERIFY(!contacts()->treeDelegate()->dropMimeData(&drag, Qt::CopyAction, -1, 0, index));
    }

    // Follows a drop from the outline to the source named by the node under it. A drop through the
    // model is validated before it is accepted, so it leaves two entries, while a mere question
    // leaves one. The four contact entries are one direct validation, those two, and the refused
    // question.
    void dropsGoToTheNodesController()
    {
        const QFKNodePtr book = makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController"));
        FakeContactSource *source = contactSource(ClassName::QABAddressBookController, book);
        contacts()->reloadPluginData();
        journal().clear();
        QABContactPluginOvDelegate *delegate = contacts()->treeDelegate();
        QMimeData drag;
        drag.setData(QStringLiteral("QABUIDPerson"), "QABAddressBookController");
        const QModelIndex index = delegate->indexForItem(book.get());
        QCOMPARE(delegate->outlineViewValidateDropProposedItemProposedChildIndex(contacts()->contactPluginOutlineView(),
                                                                                 &drag, book.get(), -1),
                 Qt::CopyAction);
        // Row -1 together with a valid index is Qt's way of saying that the drop lands on the item
        // itself and not between its children. It reaches the source as child index -1.
        QVERIFY(delegate->dropMimeData(&drag, Qt::CopyAction, -1, 0, index));
        source->dropAnswer = Qt::IgnoreAction;
        QVERIFY(!delegate->canDropMimeData(&drag, Qt::CopyAction, -1, 0, index));
        // The type is refused before the source is asked, so this drag leaves no entry in the
        // journal.
        QMimeData foreign;
        foreign.setData(QStringLiteral("text/plain"), "x");
        QVERIFY(!delegate->canDropMimeData(&foreign, Qt::CopyAction, -1, 0, index)); // not a registered type
        QCOMPARE(journal(), (QStringList{
                                "QABAddressBookController.validateDrop(outline,QABUIDPerson,AddressBook,-1)",
                                "QABAddressBookController.validateDrop(outline,QABUIDPerson,AddressBook,-1)",
                                "QABAddressBookController.acceptDrop(outline,QABUIDPerson,AddressBook,-1)",
                                "QABAddressBookController.validateDrop(outline,QABUIDPerson,AddressBook,-1)",
                            }));

        // This node names its own provider as controller, so one fake supplies the row and
        // receives the drops.
        const QFKNodePtr local = makeNode(QStringLiteral("Tasks"), QStringLiteral("QABTaskLocalModel"));
        taskSource(ClassName::QABTaskLocalModel, local);
        tasks()->reloadPluginData();
        journal().clear();
        QMimeData taskDrag;
        taskDrag.setData(QStringLiteral("QABIPODUIDTask"), "QABIpodTaskController");
        const QModelIndex taskIndex = tasks()->treeDelegate()->indexForItem(local.get());
        // The child index 3 goes straight through the delegate and has to arrive unchanged. The
        // drop through the model that follows arrives with -1, and the first and last entries hold
        // the two cases.
        QCOMPARE(tasks()->treeDelegate()->outlineViewValidateDropProposedItemProposedChildIndex(
                     tasks()->taskPluginOutlineView(), &taskDrag, local.get(), 3),
                 Qt::LinkAction);
        QVERIFY(tasks()->treeDelegate()->dropMimeData(&taskDrag, Qt::CopyAction, -1, 0, taskIndex));
        QCOMPARE(journal().first(), QStringLiteral("QABTaskLocalModel.validateDrop(outline,QABIPODUIDTask,Tasks,3)"));
        QCOMPARE(journal().last(), QStringLiteral("QABTaskLocalModel.acceptDrop(outline,QABIPODUIDTask,Tasks,-1)"));
    }

    // The rows are AddressBook, Print Tray and Letters. Down from the first must land on the third
    // and Up must return to the first, so the arrow keys step over the heading in both directions.
    void keyboardSkipsHeadings()
    {
        const QFKNodePtr book = makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController"));
        contactSource(ClassName::QABAddressBookController, book);
        const QFKNodePtr tray = makeNode(QStringLiteral("Print Tray"), QStringLiteral("QABPDController"));
        const QFKNodePtr letters = makeNode(QStringLiteral("Letters"), QStringLiteral("QABPDController"));
        tray->appendChild(letters);
        contactSource(ClassName::QABPDController, tray);
        QTKOutlineView *outline = contacts()->contactPluginOutlineView();
        contacts()->reloadPluginData();
        // Letters has to be a visible row, or there would be nothing below the heading for the
        // arrow key to reach.
        outline->expandItem(tray.get());

        // A widget takes the keyboard focus only in an active window, so this comes before the
        // focus is set and Tab is pressed.
        m_window.activateWindow();
        m_field->setFocus();
        QTest::keyClick(m_field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), outline);
        QTest::keyClick(outline, Qt::Key_Down);
        QCOMPARE(contacts()->selectedNode(), letters);
        QTest::keyClick(outline, Qt::Key_Up);
        QCOMPARE(contacts()->selectedNode(), book);
    }

    // The window title follows a user's click and is left alone when a load selects a row by
    // itself. The test also fixes the order of the two steps behind a selection: the node's model
    // goes to its controller first, then the tasks mode is told to show that controller.
    void taskTitleOnTheUsersPickOnly()
    {
        const QFKNodePtr local = makeNode(QStringLiteral("Tasks"), QStringLiteral("QABTaskLocalController"));
        auto *model = new QObject;
        model->setObjectName(QStringLiteral("LocalModel"));
        // Not a source, but put with the fakes so that init deletes it along with them.
        m_fakes << model;
        local->nodeData().insert(QStringLiteral("Model"), QVariant::fromValue(model));
        taskSource(ClassName::QABTaskLocalModel, local);
        // Registered without a node: it receives the model as the controller named by the local
        // node and adds no row.
        taskSource(ClassName::QABTaskLocalController, nullptr);
        const QFKNodePtr tray = makeNode(QStringLiteral("Print Tray"), QStringLiteral("QABPDTaskController"));
        // The call to taskSource runs before the argument is worked out, so the last fake is by
        // then the tray's source itself. The node thus carries its own source as model, which
        // explains the entry "QABPDTaskController.setDataModel(QABPDTaskController)" further down.
        taskSource(ClassName::QABPDTaskController, tray)->node->nodeData().insert(
            QStringLiteral("Model"), QVariant::fromValue<QObject *>(m_fakes.last()));
        QTKOutlineView *outline = tasks()->taskPluginOutlineView();

        // Loads the local node alone, although the tray's source is registered as well. The tray
        // joins when the notification causes a full load.
        tasks()->loadOutlineViewWithLocalPluginNode();
        QCOMPARE(rowNames(outline), QStringList{QStringLiteral("Tasks")});
        m_window.setWindowTitle(QStringLiteral("before"));
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABTaskNodeChangedNotification));
        QCOMPARE(outline->selectedRow(), 0);
        QCOMPARE(m_window.windowTitle(), QStringLiteral("before"));
        // The model goes to the controller before the tasks mode shows it.
        QCOMPARE(stepsIn(journal()), (QStringList{"QABTaskLocalController.setDataModel(LocalModel)",
                                                  "QABTaskController.displayWithController(QABTaskLocalController)"}));

        journal().clear();
        click(outline, tray.get());
        QCOMPARE(m_window.windowTitle(), QStringLiteral("Cardwell - Print Tray"));
        QCOMPARE(stepsIn(journal()), (QStringList{"QABPDTaskController.setDataModel(QABPDTaskController)",
                                                  "QABTaskController.displayWithController(QABPDTaskController)"}));
        click(outline, local.get());
        QCOMPARE(m_window.windowTitle(), QStringLiteral("Cardwell - Tasks"));
        // A reload with the same row selected must not touch the title set by the click before it.
        NotificationCenter::defaultCenter()->postNotification(QLatin1String(QABTaskNodeChangedNotification));
        QCOMPARE(m_window.windowTitle(), QStringLiteral("Cardwell - Tasks"));
        QCOMPARE(tasks()->selectedNode(), local);
    }

    // A task node whose controller is not registered can still be picked and still gives the
    // window its title. There is no one to take a model, so the first step falls away and the
    // tasks mode is told to show nothing, written as "nil".
    void taskNodeWithAnAbsentController()
    {
        const QFKNodePtr local = makeNode(QStringLiteral("Tasks"), QStringLiteral("QABTaskLocalController"));
        taskSource(ClassName::QABTaskLocalModel, local);
        const QFKNodePtr orphan = makeNode(QStringLiteral("Old Phone"), QStringLiteral("QABGoneTaskController"));
        taskSource(ClassName::QABPhoneObexModel, orphan);
        tasks()->reloadPluginData();
        journal().clear();
        click(tasks()->taskPluginOutlineView(), orphan.get());
        QCOMPARE(tasks()->selectedNode(), orphan);
        QCOMPARE(m_window.windowTitle(), QStringLiteral("Cardwell - Old Phone"));
        QCOMPARE(stepsIn(journal()), QStringList{QStringLiteral("QABTaskController.displayWithController(nil)")});
    }

    // The task list's counterpart to the iPod case among the contacts: a reload expands the
    // collapsed parent again and keeps the selected child.
    void iPodTaskChildStaysVisible()
    {
        taskSource(ClassName::QABTaskLocalModel, makeNode(QStringLiteral("Tasks"), QStringLiteral("QABTaskLocalController")));
        const QFKNodePtr ipod = makeNode(QStringLiteral("iPod"), QStringLiteral("QABIpodTaskController"));
        const QFKNodePtr child = makeNode(QStringLiteral("Anne's iPod"), QStringLiteral("QABIpodTaskController"));
        ipod->appendChild(child);
        taskSource(ClassName::QABIpodModel, ipod);
        QTKOutlineView *outline = tasks()->taskPluginOutlineView();
        tasks()->reloadPluginData();
        QCOMPARE(outline->indentation(), 16);
        outline->expandItem(ipod.get());
        click(outline, child.get());
        outline->collapse(tasks()->treeDelegate()->indexForItem(ipod.get()));
        tasks()->reloadPluginData();
        QVERIFY(outline->isItemExpanded(ipod.get()));
        QCOMPARE(tasks()->selectedNode(), child);
    }

    // These nodes are built by the controller itself and not by a provider. They carry a Class
    // where the other lists' nodes carry a Controller, and their count reads 0, so their labels
    // stay bare even with counts turned on.
    void communicationKindsInEnglish()
    {
        const QList<QFKNodePtr> nodes = QABComPluginController::communicationNodes();
        QStringList names, classes;
        for (const QFKNodePtr &node : nodes) {
            names << nameOf(node);
            classes << node->nodeData().value(QStringLiteral("Class")).toString();
            QVERIFY(!node->nodeData().contains(QStringLiteral("Controller")));
            QCOMPARE(node->nodeData().value(QStringLiteral("Number")).toInt(), 0);
            QVERIFY(!SourceNodes::image(node->nodeData().value(QStringLiteral("Image"))).isNull());
        }
        QCOMPARE(names, (QStringList{"All Communications", "Chats", "Emails", "Faxes", "Mailings", "Phone Calls"}));
        QCOMPARE(classes, (QStringList{"QCMKRecord", "QCMKChat", "QCMKEmail", "QCMKFax", "QCMKDocument", "QCMKCall"}));
        // Index 3 is "Faxes" in the order just compared, so the tooltip is checked against a known
        // kind.
        QCOMPARE(nodes.at(3)->nodeData().value(QStringLiteral("Tooltip")).toString(), QStringLiteral("List all Faxes"));
    }

    // The kinds have to be sorted by their translated names, without regard to case. The mirrored
    // alphabet turns their order round, which an order fixed in English would not follow. The
    // first entry starts with Z and still stays on top, so it is placed there and not sorted.
    void communicationKindsFollowTheirTranslation()
    {
        ReversingTranslator translator;
        // Installed around the one call that builds the nodes, so the names come out mirrored here
        // and the rest of the run keeps the English texts.
        QCoreApplication::installTranslator(&translator);
        QStringList names;
        for (const QFKNodePtr &node : QABComPluginController::communicationNodes())
            names << nameOf(node);
        QCoreApplication::removeTranslator(&translator);
        // Phone Calls, Mailings, Faxes, Emails, Chats, with "All Communications" first.
        QCOMPARE(names, (QStringList{"Zoo Xlnnfmrxzgrlmh", "kslmv xzooh", "Nzrormth", "Uzcvh", "Vnzroh", "Xszgh"}));
    }

    // Runs the list through loading, refused drops, a pick and a second load. Loading selects a
    // row without telling anyone, while a click resets the search and then tells the mode.
    void communicationsList()
    {
        setShowItems(true);
        QTKOutlineView *outline = communications()->comPluginOutlineView();
        const qsizetype stepsBefore = stepsIn(journal()).size();
        communications()->loadOutlineViewWithLocalPluginNode();
        // Loaded with a row selected, as the list allows no empty selection; the mode reads it
        // when shown, and is not told here.
        QCOMPARE(outline->selectedRow(), 0);
        QCOMPARE(stepsIn(journal()).size(), stepsBefore);
        QCOMPARE(outline->indentation(), 0);
        QVERIFY(outline->registeredDraggedTypes().isEmpty());
        QStringList labels;
        for (int row = 0; row < outline->numberOfRows(); ++row)
            labels << communications()->treeDelegate()->indexForItem(outline->itemAtRow(row)).data().toString();
        // The setting is on, yet no label shows a count, because the nodes' numbers are 0.
        QCOMPARE(labels, (QStringList{"All Communications", "Chats", "Emails", "Faxes", "Mailings", "Phone Calls"}));

        // Every drop is refused, whatever it carries.
        QMimeData drag;
        drag.setData(QStringLiteral("QABUIDPerson"), "QABAddressBookController");
        drag.setData(QStringLiteral("QABUIDTask"), "QABTaskLocalController");
        for (int row = 0; row < outline->numberOfRows(); ++row) {
            QABComPluginOvDelegate *delegate = communications()->treeDelegate();
            const QModelIndex index = delegate->indexForItem(outline->itemAtRow(row));
            QVERIFY(!delegate->canDropMimeData(&drag, Qt::CopyAction, -1, 0, index));
            QVERIFY(!delegate->dropMimeData(&drag, Qt::CopyAction, -1, 0, index));
            // The model's own checks might already refuse an unregistered type, so the two
            // handlers are also asked directly and have to refuse by themselves.
            QCOMPARE(delegate->outlineViewValidateDropProposedItemProposedChildIndex(outline, &drag, outline->itemAtRow(row), -1),
                     Qt::IgnoreAction);
            QVERIFY(!delegate->outlineViewAcceptDropItemChildIndex(outline, &drag, outline->itemAtRow(row), -1));
        }

        // Picking "Emails" empties the search before the mode is told.
        click(outline, outline->itemAtRow(2));
        QCOMPARE(nameOf(communications()->selectedNode()), QStringLiteral("Emails"));
        QCOMPARE(stepsIn(journal()), (QStringList{"QABController.resetSearch",
                                                  "QABComCenterController.updateContactMainViewForPluginNode(Emails)"}));

        // A second load makes new nodes; the kind selected stays selected.
        const QFKNodePtr emails = communications()->selectedNode();
        communications()->loadOutlineViewWithLocalPluginNode();
        QCOMPARE(nameOf(communications()->selectedNode()), QStringLiteral("Emails"));
        QVERIFY(communications()->selectedNode() != emails);
        // The old node has the right name but belongs to no row any more. Asking for it must leave
        // the selection as it is.
        communications()->selectPluginNode(emails); // no longer shown
        QCOMPARE(nameOf(communications()->selectedNode()), QStringLiteral("Emails"));
        communications()->selectPluginNode(communications()->treeDelegate()->pluginsArray().at(4));
        QCOMPARE(nameOf(communications()->selectedNode()), QStringLiteral("Mailings"));
    }

    // Fills the three lists with typical rows and saves a picture of the window. The one thing it
    // checks is that the file could be written; how the lists look is left to the eye.
    void screenshot()
    {
        setShowItems(true);
        const QFKNodePtr book = makeNode(QStringLiteral("AddressBook"), QStringLiteral("QABAddressBookController"), QStringLiteral("248"));
        // The image is given as an icon here and as a plain image for the tasks below, so both
        // forms pass through the drawing.
        book->nodeData().insert(QStringLiteral("Image"), QIcon(QPixmap::fromImage(QImage(QStringLiteral(":/Cardwell/ContactNormal.png")))));
        contactSource(ClassName::QABAddressBookController, book);
        const QFKNodePtr tray = makeNode(QStringLiteral("Print Tray"), QStringLiteral("QABPDController"), 5);
        tray->appendChild(makeNode(QStringLiteral("Letters"), QStringLiteral("QABPDController"), 3));
        tray->appendChild(makeNode(QStringLiteral("Labels"), QStringLiteral("QABPDController"), 2));
        contactSource(ClassName::QABPDController, tray);
        contactSource(ClassName::QABTrashController, makeNode(QStringLiteral("Trash"), QStringLiteral("QABTrashController")));
        contacts()->reloadPluginData();
        contacts()->contactPluginOutlineView()->expandItem(tray.get());

        const QFKNodePtr local = makeNode(QStringLiteral("Tasks"), QStringLiteral("QABTaskLocalController"), 17);
        local->nodeData().insert(QStringLiteral("Image"), QImage(QStringLiteral(":/Cardwell/TaskNormal.png")));
        taskSource(ClassName::QABTaskLocalModel, local);
        taskSource(ClassName::QABPDTaskController, makeNode(QStringLiteral("Print Tray"), QStringLiteral("QABPDTaskController"), 1));
        tasks()->reloadPluginData();

        communications()->loadOutlineViewWithLocalPluginNode();
        // The list keeps its selected kind across loads, so an earlier test may have left another
        // one selected. Choosing the first explicitly makes the picture the same each time.
        communications()->selectPluginNode(communications()->treeDelegate()->pluginsArray().at(0));

        m_window.resize(760, 260);
        // Gives pending events a turn, so that the new window size has reached the layout before
        // the window is drawn into the picture.
        QTest::qWait(0);
        const QImage shot = m_window.grab().toImage();
        // Saving does not create folders, so the path is made first. An existing folder is no
        // error.
        QDir().mkpath(QStringLiteral(SCREENSHOT_FOLDER));
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_FOLDER "/source-lists.png")));
    }

    // No further init follows the last test, so its sources are removed by calling init here. The
    // recorders, which init leaves alone, are taken out of the registry separately.
    void cleanupTestCase()
    {
        init();
        RecordingController::unregisterAll();
    }
};

// The generated file included below it is needed because the test class, with its Q_OBJECT macro,
// is defined in this source file and not in a header.
CW_TEST_MAIN(tst_SourceLists)
#include "tst_SourceLists.moc"
