// The categories store: creation from files, defaults or the built-in set; links and their
// notifications; pruning at save; backup and restore; the check-box images; the person order.
#include "Contracts/ClassNames.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "LogCapture.h"
#include "Modules/Categories/QABLabelController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

using Map = QVariantMap;

namespace {

QString labelsPath()
{
    return Paths::dataFile(QStringLiteral("labels.plist"));
}
// Maps object ids to category keys, for instance "a:ABPerson" to "1". Tests read it straight from
// disk to tell what was written from what the controller only holds in memory.
QString linksPath()
{
    return Paths::dataFile(QStringLiteral("labelsProperties.plist"));
}

// A file that is absent, damaged or no dictionary reads as an empty map, so comparing with Map()
// cannot tell "no file" from "no entries". Tests that need the difference ask QFile::exists as
// well.
Map readMap(const QString &path)
{
    Expected<QVariantMap> read = PropertyList::readDictionary(path);
    return read ? read.value() : Map();
}

// Searches the visible top-level widgets, which works because the alert is still open when the
// call that raised it has returned. Null when no message box is showing.
QMessageBox *openAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Matches by the marker in the middle of the name and gives bare file names, so callers put the
// data folder in front again before they touch a file.
QStringList asideFiles()
{
    return QDir(Paths::dataFolder()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

// Labels as a file holds them.
Map labels(const Map &names, const Map &represents, const QStringList &order)
{
    // Each key in the names map gets the same colour, as four strings, so no label made here lacks
    // one. Tests that need a wrong colour replace the entry afterwards.
    Map colors;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        colors.insert(it.key(), QStringList{"0.5", "0.25", "1", "1"});
    return {{"LabelColors", colors}, {"LabelNames", names}, {"LabelKeysOrder", order}, {"LabelRepresents", represents}};
}

// Turns the three notifications into text lines that a test can compare in one go. Create it after
// the controller and its set-up calls, or their notifications land in the list too.
struct Journal
{
    Journal()
    {
        for (const QString &name : {QABLabelController::LinkAddedNotification, QABLabelController::LinkRemovedNotification,
                                    QABLabelController::ChangedNotification})
            NotificationCenter::defaultCenter()->addObserver(&observer, name, nullptr, [this](const Notification &n) {
                // The ids are sorted because their order in a notification is not under test.
                // Duplicates survive the sort, so ids a,b,c,a come out as [a,a,b,c].
                QStringList labelIds = n.userInfo.value("LabelUids").toStringList();
                QStringList objectIds = n.userInfo.value("ObjectUids").toStringList();
                labelIds.sort();
                objectIds.sort();
                // Drops the three-letter prefix and the last twelve characters, the length of
                // "Notification".
                QString line = n.name.mid(3).chopped(12); // "LabelLinkAdded" …
                // A notification without user info leaves the bare name, which is why a save is
                // expected as plain "LabelChanged".
                if (!n.userInfo.isEmpty())
                    line += QStringLiteral(" [%1] [%2]").arg(labelIds.join(','), objectIds.join(','));
                lines.append(line);
            });
    }
    // Registered as the observer for the three names. Being a QObject it also keeps the struct
    // from being copied, which matters because the callbacks hold this Journal's address.
    QObject observer;
    QStringList lines;
};

// The task mode's model, with or without a loaded store.
class FakeTaskModel : public QObject, public TaskModel
{
    Q_OBJECT
public:
    QVKCalendarTodoManager *store = nullptr;
    bool isReadOnly() override { return false; }
    QImage statusTaskImage() override { return {}; }
    QString statusTaskString() override { return {}; }
    QDateTime lastCalendarDate() override { return {}; }
    void setLastCalendarDate(const QDateTime &) override {}
    int taskMode() override { return 0; }
    void setTaskMode(int) override {}
    QString lastSearch() override { return {}; }
    void setLastSearch(const QString &) override {}
    void saveDataSource() override {}
    void setPathForTodoManager(const QString &) override {}
    bool loadTodoManagerWithContentsOfFile(const QString &) override { return false; }
    QVKCalendarTodoManager *todoManager() override { return store; }
    QFKNodePtr pluginTaskNode() override { return {}; }
    void restoreFromFile(const QString &) override {}
};

} // namespace

class tst_QABLabelController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The controller reads files
    // and defaults when it is created, so anything left by an earlier row would change what the
    // next one starts from.
    void init()
    {
        QFile::remove(labelsPath());
        QFile::remove(linksPath());
        for (const QString &name : asideFiles())
            QFile::remove(Paths::dataFile(name));
        for (const char *key : {"LabelColors", "LabelNames", "LabelKeysOrder", "LabelRepresents"})
            UserDefaults::standardUserDefaults()->removeObjectForKey(QString::fromLatin1(key));
        // A failed check returns from the test at once and skips the test's own unregistering. The
        // registry would then still point to a model that lived on that test's stack.
        ClassRegistry::unregisterClass(ClassName::QABTaskLocalModel);
        // The hook set in images() captures local semaphores by reference and must not outlive
        // that test.
        QABLabelController::setImageBuildHook({});
    }

    // Each row gives the stored input for one start and what the new controller must then report.
    // Invalid variants mean that no such file exists.
    void creation_data()
    {
        QTest::addColumn<QVariant>("labelsFile");   // a Map, a QByteArray written as is, or nothing
        QTest::addColumn<QVariant>("linksFile");
        QTest::addColumn<Map>("defaults");
        QTest::addColumn<QStringList>("keys");       // in order
        QTest::addColumn<QStringList>("recordKeys");
        QTest::addColumn<QStringList>("linkedIds");
        // Whether a labels file exists after creation, be it the one put there or one the
        // controller wrote.
        QTest::addColumn<bool>("labelsWritten");
        // The number of files renamed with the "unreadable" marker: 2 when both are damaged, 1
        // when only the labels file is.
        QTest::addColumn<int>("setAside");

        const Map links{{"a:ABPerson", "1"}, {"b:ABPerson", "x"}};
        // The built-in keys run from 1 to 6, so the link to "1" stays and the link to "x", which
        // names no category, is gone. The built-in set is not written to disk at creation.
        QTest::newRow("nothing: built-in set") << QVariant() << QVariant(links) << Map() << QStringList{"3", "5", "6", "2", "4", "1"}
                                               << QStringList{"3", "5", "6", "2", "4", "1"} << QStringList{"a:ABPerson"} << false << 0;
        // With no order stored, the keys are sorted by name: "Alpha" (k2) before "zeta" (k1).
        // Without kinds no key counts as a record key. Both links stay here although neither "1"
        // nor "x" is a category.
        QTest::newRow("defaults without kinds or order")
            << QVariant() << QVariant(links)
            << Map{{"LabelColors", Map{{"k1", QStringList{"1", "0", "0", "1"}}, {"k2", QStringList{"0", "1", "0", "1"}}}},
                   {"LabelNames", Map{{"k1", "zeta"}, {"k2", "Alpha"}}}}
            << QStringList{"k2", "k1"} << QStringList() << QStringList{"a:ABPerson", "b:ABPerson"} << true << 0;
        // The stored order lists only k1 and does not decide the result: the names a, b, C give
        // k2, k1, k3, with case ignored, since "C" would otherwise come first. Kinds are bit sums
        // with 8 for records: 8 and 10 (8+2) hold it, 7 (4+2+1) does not.
        QTest::newRow("defaults with kinds and order")
            << QVariant() << QVariant()
            << Map{{"LabelColors", Map{{"k1", QStringList{"1", "0", "0", "1"}}, {"k2", QStringList{"0", "1", "0", "1"}}, {"k3", QStringList{"0", "0", "0", "1"}}}},
                   {"LabelNames", Map{{"k1", "b"}, {"k2", "a"}, {"k3", "C"}}},
                   {"LabelKeysOrder", QStringList{"k1"}},
                   {"LabelRepresents", Map{{"k1", "8"}, {"k2", "7"}, {"k3", "10"}}}}
            << QStringList{"k2", "k1", "k3"} << QStringList{"k1", "k3"} << QStringList() << true << 0;
        // The file's order k1, k2 is kept even though the names "b" and "a" would sort the other
        // way. The defaults are present but empty, so a controller that preferred them would show
        // no categories.
        QTest::newRow("file taken as stored")
            << QVariant(labels({{"k1", "b"}, {"k2", "a"}}, {{"k1", "8"}, {"k2", "15"}}, {"k1", "k2"})) << QVariant(links)
            << Map{{"LabelColors", Map()}, {"LabelNames", Map()}} << QStringList{"k1", "k2"} << QStringList{"k1", "k2"}
            << QStringList{"a:ABPerson", "b:ABPerson"} << true << 0;
        // Neither file can be parsed. Both are renamed, the controller falls back to the built-in
        // set, and no new labels file replaces the old one yet.
        QTest::newRow("damaged files set aside")
            << QVariant(QByteArray("<plist><dict><key>")) << QVariant(QByteArray("not a plist")) << Map()
            << QStringList{"3", "5", "6", "2", "4", "1"} << QStringList{"3", "5", "6", "2", "4", "1"} << QStringList() << false << 2;
        // This file is a well-formed property list with the wrong type at the top, and it is
        // treated just like one that cannot be parsed.
        QTest::newRow("a list where a dictionary belongs")
            << QVariant(QVariantList{"k1"}) << QVariant() << Map() << QStringList{"3", "5", "6", "2", "4", "1"}
            << QStringList{"3", "5", "6", "2", "4", "1"} << QStringList() << false << 1;
    }
    void creation()
    {
        QFETCH(QVariant, labelsFile);
        QFETCH(QVariant, linksFile);
        QFETCH(Map, defaults);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, recordKeys);
        QFETCH(QStringList, linkedIds);
        QFETCH(bool, labelsWritten);
        QFETCH(int, setAside);

        // A byte array goes to disk untouched, which is how the damaged files are made. Other
        // valid values are written as property lists, and an invalid variant leaves the path
        // without a file.
        auto put = [](const QString &path, const QVariant &content) {
            if (content.typeId() == QMetaType::QByteArray)
                QVERIFY(TestFiles::write(path, content.toByteArray()));
            else if (content.isValid())
                QVERIFY(PropertyList::writeFile(path, content));
        };
        put(labelsPath(), labelsFile);
        put(linksPath(), linksFile);
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            UserDefaults::standardUserDefaults()->setObjectForKey(it.value(), it.key());
        // Taken before the controller exists, so that the later comparison shows whether creation
        // touched the file.
        const QByteArray before = TestFiles::read(labelsPath());

        // Has to be in place before the controller, because the "moved aside" message is logged
        // while the controller is being created.
        LogCapture log;
        QABLabelController controller;
        QCOMPARE(controller.categoryKeys(), keys);
        QCOMPARE(controller.getRecordKeys(), recordKeys);
        QStringList linked;
        // Asks for both ids in a fixed order, so the list can be compared directly with the
        // expected one.
        for (const char *id : {"a:ABPerson", "b:ABPerson"})
            if (!controller.linkForKey(id).isEmpty())
                linked.append(id);
        QCOMPARE(linked, linkedIds);
        QCOMPARE(asideFiles().size(), setAside);
        if (setAside)
            QVERIFY(log.contains("moved aside"));

        // A usable labels file must keep its exact bytes. In the other rows only its existence is
        // checked: defaults are written out, while the built-in set is not.
        if (labelsFile.typeId() == QMetaType::QVariantMap)
            QCOMPARE(TestFiles::read(labelsPath()), before); // read, not rewritten
        else
            QCOMPARE(QFile::exists(labelsPath()), labelsWritten);
        // The order on disk must be the one in use, also when it was worked out from the names and
        // not read from anywhere.
        if (labelsWritten)
            QCOMPARE(readMap(labelsPath()).value("LabelKeysOrder").toStringList(), keys);
        // Creation must not leave an empty links file behind, either when there was none or when
        // the damaged one was moved away.
        if (!linksFile.isValid() || setAside)
            QVERIFY(!QFile::exists(linksPath()));
    }

    void builtInSetAndQueries()
    {
        QABLabelController controller;
        // Names are matched with case, so "friends" finds nothing although "Friends" is key 6. An
        // unknown key gives an empty name and an invalid colour, but its text colour is still a
        // usable black.
        QCOMPARE(controller.nameForKey("1"), QString("Work"));
        QCOMPARE(controller.keyForName("Friends"), QString("6"));
        QCOMPARE(controller.keyForName("friends"), QString());
        QCOMPARE(controller.colorForKey("3"), QColor::fromRgbF(0.011f, 0.819f, 0.125f, 1.0f));
        QVERIFY(!controller.colorForKey("none").isValid());
        QCOMPARE(controller.textColorForKey("none"), QColor(Qt::black));
        QCOMPARE(controller.nameForKey("none"), QString());

        // The kind 10 is 8+2, records and groups. The bits for contacts (4) and tasks (1) are
        // missing, so the new key must be absent from those two lists.
        controller.addCategory("Both", Qt::red, 10);
        const QString key = controller.keyForName("Both");
        QVERIFY(!controller.getContactKeys().contains(key));
        QVERIFY(controller.getGroupKeys().contains(key));
        QVERIFY(controller.getRecordKeys().contains(key));
        QVERIFY(!controller.getTaskKeys().contains(key));
    }

    void wrongTypedEntriesSkipped()
    {
        // k2 gets a number where a name belongs, and below it a plain string where a list of
        // colour components belongs. k1 is well formed and must come through unharmed.
        Map file = labels({{"k1", "a"}, {"k2", 5}}, {{"k1", "15"}}, {"k1", "k2"});
        Map colors = file.value("LabelColors").toMap();
        colors.insert("k2", "red");
        file.insert("LabelColors", colors);
        QVERIFY(PropertyList::writeFile(labelsPath(), file));
        // The link of y holds a number, not a key, and is the third bad entry.
        QVERIFY(PropertyList::writeFile(linksPath(), Map{{"x:ABPerson", "k1"}, {"y:ABPerson", 3}}));
        LogCapture log;
        QABLabelController controller;
        QCOMPARE(controller.nameForKey("k1"), QString("a"));
        QCOMPARE(controller.nameForKey("k2"), QString());
        QVERIFY(!controller.colorForKey("k2").isValid());
        QCOMPARE(controller.linkForKey("x:ABPerson"), QString("k1"));
        QCOMPARE(controller.linkForKey("y:ABPerson"), QString());
        // One message for each bad entry: the name of k2, the colour of k2 and the link of y. The
        // files themselves stay in use; only these entries are dropped.
        QCOMPARE(log.lines().filter("skipped").size(), 3);
    }

    // An operation is a verb and its arguments separated by spaces, with lists joined by commas:
    // "addMany 3 a,b" links a and b to category 3.
    void links_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<Map>("before");
        QTest::addColumn<QStringList>("notifications");
        QTest::addColumn<Map>("after");

        const Map two{{"a", "1"}, {"b", "2"}};
        QTest::newRow("add new") << "add 1 c" << two << QStringList{"LabelLinkAdded [1] [c]"} << Map{{"a", "1"}, {"b", "2"}, {"c", "1"}};
        // Linking an object to the category it already has is not skipped: it is announced as a
        // removal and an addition, and the stored map ends up the same.
        QTest::newRow("add same key") << "add 1 a" << two
                                      << QStringList{"LabelLinkRemoved [1] [a]", "LabelLinkAdded [1] [a]"} << two;
        QTest::newRow("add replaces") << "add 3 b" << two
                                      << QStringList{"LabelLinkRemoved [2] [b]", "LabelLinkAdded [3] [b]"} << Map{{"a", "1"}, {"b", "3"}};
        // The removal names the old categories 1 and 2 and also the new one, 3, but only the
        // objects that had a link, a and b. The addition repeats the ids as passed, with the
        // second a, while the map holds a once.
        QTest::newRow("add many") << "addMany 3 a,b,c,a" << two
                                  << QStringList{"LabelLinkRemoved [1,2,3] [a,b]", "LabelLinkAdded [3] [a,a,b,c]"}
                                  << Map{{"a", "3"}, {"b", "3"}, {"c", "3"}};
        // As c had no link before, there is nothing to remove and only the addition is announced.
        QTest::newRow("add many, none linked") << "addMany 3 c" << two << QStringList{"LabelLinkAdded [3] [c]"}
                                               << Map{{"a", "1"}, {"b", "2"}, {"c", "3"}};
        QTest::newRow("remove") << "remove a" << two << QStringList{"LabelLinkRemoved [1] [a]"} << Map{{"b", "2"}};
        // Removing a link that does not exist is still announced, with the object id and an empty
        // list of categories.
        QTest::newRow("remove unlinked") << "remove z" << Map() << QStringList{"LabelLinkRemoved [] [z]"} << Map();
        // The unlinked z appears among the objects but adds no category, so three objects stand
        // beside two categories.
        QTest::newRow("remove many") << "removeMany a,b,z" << two << QStringList{"LabelLinkRemoved [1,2] [a,b,z]"} << Map();
    }
    void links()
    {
        QFETCH(QString, operation);
        QFETCH(Map, before);
        QFETCH(QStringList, notifications);
        QFETCH(Map, after);

        // An empty starting map means that no links file is written, so the controller begins
        // without one.
        if (!before.isEmpty())
            QVERIFY(PropertyList::writeFile(linksPath(), before));
        QABLabelController controller;
        // Created after the controller, so that only the operation below is recorded.
        Journal journal;
        const QStringList words = operation.split(' ');
        if (words[0] == "add")
            controller.addLinkForKey(words[1], words[2]);
        else if (words[0] == "addMany")
            controller.addLinkForKeys(words[1], words[2].split(','));
        else if (words[0] == "remove")
            controller.removeLink(words[1]);
        else
            controller.removeLinks(words[1].split(','));
        QCOMPARE(journal.lines, notifications);
        // Read from disk with no save in between: each link operation has to write the file
        // itself.
        QCOMPARE(readMap(linksPath()), after);
    }

    // The mask adds up the kinds a category may be used for: 1 tasks, 2 groups, 4 contacts, 8
    // records. Each row tells which of the same six links survive a save with that mask.
    void pruning_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("taskStore"); // a loaded store that knows "task-1"
        // Listed in sorted order, because the result is compared with the keys of a QVariantMap,
        // which come out sorted: "r" before "task-1" before "x:ABPersonal".
        QTest::addColumn<QStringList>("kept");

        // Objects: a contact, a group, a known task, an unknown task (a record), an id with
        // "ABPerson" inside (no contact), and a link to a gone category.
        const QString c = "c:ABPerson", g = "g:ABGroup", t = "task-1", r = "r", x = "x:ABPersonal";
        QTest::newRow("all kinds") << "15" << true << QStringList{c, g, r, t, x};
        // 11 is 8+2+1, so only the contact loses its link. "x:ABPersonal" stays, because it is
        // judged a record and not a contact.
        QTest::newRow("no contacts") << "11" << true << QStringList{g, r, t, x};
        // 7 is 4+2+1 without the 8. The loaded store knows task-1 and not r or x, so those two
        // count as records and go.
        QTest::newRow("7: records lose theirs") << "7" << true << QStringList{c, g, t};
        // The reverse case: task-1 is known to be a task, so the records bit does not keep its
        // link.
        QTest::newRow("records only") << "8" << true << QStringList{r, x};
        QTest::newRow("contacts only") << "4" << true << QStringList{c};
        QTest::newRow("no kind") << "0" << true << QStringList();
        // Without a loaded store a task cannot be told from a record. Since the mask allows tasks,
        // r and x stay as well, so that no task loses its link by mistake.
        QTest::newRow("7, store not read: tasks kept") << "7" << false << QStringList{c, g, r, t, x};
        // 2 allows neither tasks nor records, so r, task-1 and x can go without knowing which of
        // the two they are.
        QTest::newRow("groups only, store not read") << "2" << false << QStringList{g};
    }
    void pruning()
    {
        QFETCH(QString, mask);
        QFETCH(bool, taskStore);
        QFETCH(QStringList, kept);

        QVERIFY(PropertyList::writeFile(labelsPath(), labels({{"k", "K"}}, {{"k", mask}}, {"k"})));
        // The last link names a category that is not in the labels file. It has to vanish in every
        // row, whatever the mask.
        QVERIFY(PropertyList::writeFile(linksPath(), Map{{"c:ABPerson", "k"}, {"g:ABGroup", "k"}, {"task-1", "k"}, {"r", "k"},
                                                         {"x:ABPersonal", "k"}, {"gone:ABPerson", "gone"}}));
        // The model and the store are declared before the controller and therefore outlive it. The
        // controller may ask them during the save.
        FakeTaskModel model;
        QVKCalendarTodoManager store;
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(QStringLiteral("task-1"), kQVKUIDProperty);
        store.addTodo(task);
        // Present in both cases: a model whose store is not read yet cannot answer.
        model.store = taskStore ? &store : nullptr;
        ClassRegistry::registerObject<FakeTaskModel, TaskModel>(ClassName::QABTaskLocalModel, &model);

        QABLabelController controller;
        Journal journal;
        controller.savePreferences();
        QCOMPARE(readMap(linksPath()).keys(), kept);
        // The save announces one change. Links dropped by pruning are not announced as removals.
        QCOMPARE(journal.lines, QStringList{"LabelChanged"});
        // Pruning affects links only: the category stays, even with the mask 0.
        QCOMPARE(readMap(labelsPath()).value("LabelNames").toMap(), (Map{{"k", "K"}}));
        // Done while the model is still alive, since the registry was given the address of a local
        // object.
        ClassRegistry::unregisterClass(ClassName::QABTaskLocalModel);
    }

    void removalThenSave()
    {
        QVERIFY(PropertyList::writeFile(linksPath(), Map{{"a:ABPerson", "1"}, {"b:ABPerson", "2"}}));
        QABLabelController controller;
        Journal journal;
        // The category and its link disappear from the answers at once, but nothing is written or
        // announced until savePreferences().
        controller.removeCategory("1");
        QCOMPARE(controller.linkForKey("a:ABPerson"), QString());
        QVERIFY(!controller.categoryKeys().contains("1"));
        QCOMPARE(readMap(linksPath()).size(), 2); // memory only
        QVERIFY(journal.lines.isEmpty());
        controller.savePreferences();
        // The save writes what is left: the link to "1" went with its category, and the one to "2"
        // is untouched.
        QCOMPARE(readMap(linksPath()), (Map{{"b:ABPerson", "2"}}));
        QVERIFY(!readMap(labelsPath()).value("LabelNames").toMap().contains("1"));
    }

    // A links file that cannot be written (a folder stands where it goes, refused as a full disk
    // would refuse it): the user hears of it once, with the file and the reason, the links stay
    // pending, and they reach the disk at the next change that can be written, or at quit.
    void failedLinksWriteIsToldOnceAndKept_data()
    {
        QTest::addColumn<bool>("atQuit");
        QTest::newRow("written at the next change") << false;
        QTest::newRow("written at quit") << true;
    }
    void failedLinksWriteIsToldOnceAndKept()
    {
        QFETCH(bool, atQuit);
        QABLabelController controller;
        // Made after the controller, whose creation reads this path. The first write of the links
        // is then the first thing to meet the folder.
        QVERIFY(QDir().mkpath(linksPath()));
        LogCapture log;
        controller.addLinkForKey("1", "a:ABPerson");
        // The alert must be up when addLinkForKey() returns, without the call waiting for an
        // answer; otherwise the test could not go on.
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QVERIFY2(alert->informativeText().contains(linksPath()), qPrintable(alert->informativeText()));
        // The reason shown must be the system's own text for EISDIR, the error for writing to a
        // folder.
        QVERIFY(alert->informativeText().contains(QString::fromLocal8Bit(std::strerror(EISDIR))));
        alert->done(0);
        // Deferred deletions are not carried out by ordinary event handling here, so they are sent
        // explicitly. The closed alert is then out of the way before the next search for one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Three more calls while the path is still blocked. None may open another alert, and the
        // log keeps its single line with the path.
        controller.addLinkForKeys("2", {"b:ABPerson", "c:ABPerson"});
        controller.removeLink("c:ABPerson");
        controller.savePreferences();
        QVERIFY(!openAlert());
        QCOMPARE(log.lines().filter(linksPath()).size(), 1);

        QVERIFY(QDir(linksPath()).removeRecursively());
        // What has piled up in memory: a from the first call and b from the second. c was added
        // and taken away again while nothing could be written.
        Map expected{{"a:ABPerson", "1"}, {"b:ABPerson", "2"}};
        if (atQuit) {
            // Nothing has changed since the folder went, so only links remembered as unwritten can
            // get to disk here.
            controller.applicationIsTerminating();
        } else {
            // A new change writes the whole map, so a, whose own write failed, reaches the disk
            // along with the removal of b.
            controller.removeLink("b:ABPerson");
            expected.remove("b:ABPerson");
        }
        QCOMPARE(readMap(linksPath()), expected);
        QVERIFY(!openAlert());
    }

    // The built-in set is not written at creation, but quitting writes it. The links file is still
    // not created, as no link was ever changed.
    void quitWritesCategories()
    {
        QABLabelController controller;
        QVERIFY(!QFile::exists(labelsPath()));
        controller.applicationIsTerminating();
        QCOMPARE(readMap(labelsPath()).value("LabelKeysOrder").toStringList(), controller.categoryKeys());
        QVERIFY(!QFile::exists(linksPath()));
    }

    void backupAndRestore()
    {
        QTemporaryDir package;
        {
            // A profile that never wrote its files backs up what it holds.
            QABLabelController controller;
            controller.addCategory("Mine", QColor(255, 0, 0, 128), 15);
            QVERIFY(controller.backupDBToPath(package.path()));
            // A second backup into the same package must fail and not overwrite the first.
            QVERIFY(!controller.backupDBToPath(package.path())); // the target exists
        }
        QCOMPARE(readMap(package.filePath("labelsProperties.plist")), Map());
        QVERIFY(readMap(package.filePath("labels.plist")).value("LabelNames").toMap().values().contains("Mine"));

        // With both files gone the next controller starts from the built-in set, so "Mine" can
        // only come back through the restore.
        QFile::remove(labelsPath());
        QFile::remove(linksPath());
        // Gives the package links of its own. They point to 1 and 6, built-in keys that the
        // backed-up categories also contain.
        QVERIFY(PropertyList::writeFile(package.filePath("labelsProperties.plist"),
                                        Map{{"p:ABPerson", "1"}, {"r", "6"}}));
        QABLabelController controller;
        // A link that is not in the package. It has to be gone afterwards, which shows that a
        // restore replaces the links and does not merge them.
        controller.addLinkForKey("2", "mine:ABPerson");
        QVERIFY(controller.keyForName("Mine").isEmpty());
        Journal journal;
        QVERIFY(controller.restoreDBFromPath(package.path()));
        QVERIFY(!controller.keyForName("Mine").isEmpty());
        QCOMPARE(controller.linkForKey("p:ABPerson"), QString("1"));
        QCOMPARE(controller.linkForKey("mine:ABPerson"), QString());
        // One notice covers the whole restore; links that come or go with it are not announced
        // singly.
        QCOMPARE(journal.lines, QStringList{"LabelChanged"});
        QCOMPARE(readMap(linksPath()), (Map{{"p:ABPerson", "1"}, {"r", "6"}}));

        // Without links in the package: the categories at once, no links.
        QFile::remove(package.filePath("labelsProperties.plist"));
        // A package without a links file is accepted. It counts as having no links, so the ones
        // from the first restore are cleared in memory and on disk.
        QVERIFY(controller.restoreDBFromPath(package.path()));
        QCOMPARE(controller.linkForKey("p:ABPerson"), QString());
        QCOMPARE(readMap(linksPath()), Map());
    }

    void damagedPackageChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("labels not a plist") << "labels";
        QTest::newRow("links not a dictionary") << "links";
        QTest::newRow("labels a link") << "symlink";
    }
    void damagedPackageChangesNothing()
    {
        QFETCH(QString, damage);
        QTemporaryDir package;
        // The package starts out complete and valid and then gets exactly one fault, so a refusal
        // can only come from that fault.
        QVERIFY(PropertyList::writeFile(package.filePath("labels.plist"), labels({{"k", "Other"}}, {{"k", "15"}}, {"k"})));
        QVERIFY(PropertyList::writeFile(package.filePath("labelsProperties.plist"), Map{{"p:ABPerson", "k"}}));
        if (damage == "labels")
            QVERIFY(TestFiles::write(package.filePath("labels.plist"), "garbage"));
        else if (damage == "links")
            QVERIFY(PropertyList::writeFile(package.filePath("labelsProperties.plist"), QVariantList{"x"}));
        else {
            // The link leads to a perfectly good labels file. It is refused for being a link, not
            // for what it contains.
            QVERIFY(QFile::rename(package.filePath("labels.plist"), package.filePath("real.plist")));
            QVERIFY(QFile::link(package.filePath("real.plist"), package.filePath("labels.plist")));
        }

        QABLabelController controller;
        controller.addLinkForKey("1", "a:ABPerson");
        // Puts both files on disk before the snapshots are taken, so the comparisons below are not
        // between two absent files.
        controller.savePreferences();
        const QByteArray labelsBefore = TestFiles::read(labelsPath());
        const QByteArray linksBefore = TestFiles::read(linksPath());
        const QStringList keysBefore = controller.categoryKeys();
        Journal journal;
        // In the "links" row the labels are good, yet they must not be taken over either: a
        // restore changes both parts or neither. Files, memory and notifications are each checked
        // for that.
        QVERIFY(!controller.restoreDBFromPath(package.path()));
        QCOMPARE(TestFiles::read(labelsPath()), labelsBefore);
        QCOMPARE(TestFiles::read(linksPath()), linksBefore);
        QCOMPARE(controller.categoryKeys(), keysBefore);
        QCOMPARE(controller.linkForKey("a:ABPerson"), QString("1"));
        QVERIFY(journal.lines.isEmpty());
    }

    void restoreWithoutLabelsStartsOver()
    {
        QTemporaryDir package;
        QVERIFY(PropertyList::writeFile(labelsPath(), labels({{"k", "Old"}}, {{"k", "15"}}, {"k"})));
        QABLabelController controller;
        controller.addLinkForKey("k", "a:ABPerson");
        // The package is empty, and that is not an error: the categories go back to the built-in
        // set and the links are cleared. Unlike a first start, this writes the built-in set to
        // disk at once.
        QVERIFY(controller.restoreDBFromPath(package.path()));
        QCOMPARE(controller.categoryKeys(), (QStringList{"3", "5", "6", "2", "4", "1"}));
        QCOMPARE(controller.linkForKey("a:ABPerson"), QString());
        QCOMPARE(readMap(labelsPath()).value("LabelKeysOrder").toStringList(), controller.categoryKeys());
        QCOMPARE(readMap(linksPath()), Map());
    }

    void images()
    {
        // built tells the test that the build has reached the hook, and release holds it there.
        // This fixes the moment between "started" and "finished" that would otherwise depend on
        // timing.
        QSemaphore built, release;
        QABLabelController::setImageBuildHook([&] {
            built.release();
            release.acquire();
        });
        // Creation starts the build, so the hook has to be set before. The build runs on another
        // thread: the constructor returns while the hook is still waiting.
        QABLabelController controller;
        // Waits up to ten seconds for the build to arrive at the hook, so that the look-ups below
        // surely happen while it is held.
        QVERIFY(built.tryAcquire(1, 10000));
        // Tables made, not handed over: the blank boxes of each look.
        const QImage blank = QTKImage::emptyImageWithColor(QColor());
        QCOMPARE(controller.switchImageForKey("1", true), blank);
        QCOMPARE(controller.switchImageForKey("1", false), QTKImage::emptyImageWithColor(QColor(), false));
        QCOMPARE(controller.checkedImageForKey("1", false), QTKImage::checkedImageWithColor(QColor(), false));
        release.release();
        controller.waitForImageBuild();
        // Cleared before the save further down, which builds images again. With the hook still
        // set, that build would wait for a release nobody gives.
        QABLabelController::setImageBuildHook({});

        QCOMPARE(controller.switchImageForKey("1", true), QTKImage::emptyImageWithColor(Qt::blue));
        QCOMPARE(controller.checkedImageForKey("2", false), QTKImage::checkedImageWithColor(Qt::red, false));
        QVERIFY(controller.checkedImageForKey("2", false) != controller.checkedImageForKey("2", true));
        // A look-up hands out the built image itself: nothing is drawn.
        QCOMPARE(controller.switchImageForKey("1", true).cacheKey(), controller.switchImageForKey("1", true).cacheKey());

        // A category added is blank until the save builds its images.
        const QString key = controller.addCategory("New", Qt::green, 15);
        QCOMPARE(controller.switchImageForKey(key, true), blank);
        // There is no wait after this call, so the images of the new category have to be ready
        // when the save returns.
        controller.savePreferences();
        QCOMPARE(controller.switchImageForKey(key, true), QTKImage::emptyImageWithColor(Qt::green));

        QVERIFY(!controller.starDefaultImage().isNull());
        // An unknown key gets the default star and not a null image.
        QCOMPARE(controller.starImageForKey("none"), controller.starDefaultImage());
        QCOMPARE(controller.imageForKey("1"), QTKImage::largeImageWithColor(Qt::blue));
    }

    // A process that ends right after its first use of the categories ends cleanly: the image
    // build that use started is done before the application object goes. Twenty times, since
    // the build may be early or late; five at once.
    void processEndingAfterFirstUseExitsCleanly()
    {
        for (int batch = 0; batch < 4; ++batch) {
            // All five are started before the first is waited for, so they run side by side and
            // compete for the processor, which varies when each build finishes. They are held by
            // pointer because a QProcess can be neither copied nor moved.
            std::vector<std::unique_ptr<QProcess>> children;
            for (int i = 0; i < 5; ++i) {
                children.push_back(std::make_unique<QProcess>());
                // Passes the child's output through to the test's own, so its messages show up
                // beside the failure.
                children.back()->setProcessChannelMode(QProcess::ForwardedChannels);
                children.back()->start(QStringLiteral(LABEL_FIRST_USE_CHILD), {});
            }
            for (const std::unique_ptr<QProcess> &child : children) {
                // A process whose exit hangs (its painter torn down under it) fails too.
                if (!child->waitForFinished(WaitCeilingMs)) {
                    // The child is ended and collected before the failure is reported, so that no
                    // running process is left when its QProcess is destroyed.
                    child->kill();
                    child->waitForFinished();
                    QFAIL("the process did not end");
                }
                // Both parts are needed: a crash is no normal exit whatever the code says, and a
                // normal exit can still carry an error code.
                QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                         qPrintable(QStringLiteral("%1 %2").arg(child->exitStatus() == QProcess::NormalExit ? "exit code" : "signal")
                                        .arg(child->exitCode())));
            }
        }
    }

    void personOrder_data()
    {
        QTest::addColumn<QString>("linkA"); // category key of A, "" for none
        QTest::addColumn<QString>("linkB");
        // 1 means that A sorts after B, -1 before. A is always the person with the smaller id, so
        // "by id" comes out as -1.
        QTest::addColumn<int>("expected"); // sign, with A's id before B's

        QTest::newRow("names differ") << "b" << "a" << 1;
        // "apple" and "APPLE" are two categories whose names are equal once case is ignored, so
        // the ids decide.
        QTest::newRow("case-equal names: by id") << "a" << "A" << -1;
        // A person with a category comes before one without, whatever the category is called.
        QTest::newRow("only A linked") << "b" << "" << -1;
        QTest::newRow("only B linked") << "" << "a" << 1;
        QTest::newRow("neither: by id") << "" << "" << -1;
        // A's link exists but its key has no category, so A counts as unlinked and comes after B.
        QTest::newRow("link to a gone category is none") << "gone" << "a" << 1;
    }
    void personOrder()
    {
        QFETCH(QString, linkA);
        QFETCH(QString, linkB);
        QFETCH(int, expected);
        // The keys "a" and "A" differ only in case and must stay two categories. The kinds are
        // left empty; nothing is saved here, so no link is pruned for that.
        QVERIFY(PropertyList::writeFile(labelsPath(), labels({{"a", "apple"}, {"A", "APPLE"}, {"b", "berry"}}, {}, {"a", "A", "b"})));
        QABLabelController controller;
        QCKPersonPtr one = QCKPerson::create();
        QCKPersonPtr two = QCKPerson::create();
        // The ids are made by create() and may come in either order. The swap gives one the
        // smaller id, on which the "by id" rows rely.
        if (two->uniqueId() < one->uniqueId())
            std::swap(one, two);
        if (!linkA.isEmpty())
            controller.addLinkForKey(linkA, one->uniqueId());
        if (!linkB.isEmpty())
            controller.addLinkForKey(linkB, two->uniqueId());
        const int order = controller.comparePersonsByCategory(*one, *two);
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
        QCOMPARE((order > 0) - (order < 0), expected);
        const int reverse = controller.comparePersonsByCategory(*two, *one);
        // Swapping the arguments must flip the sign, which sorting needs to give a stable answer.
        // No row expects 0, because the ids break each tie.
        QCOMPARE((reverse > 0) - (reverse < 0), -expected);
    }
};

CW_TEST_MAIN(tst_QABLabelController)
#include "tst_QABLabelController.moc"
