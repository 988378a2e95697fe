/*
 * Checks the QFK helpers for maps, lists, folders, bundle images, menu items and tab pages. Each
 * slot builds its own data, and within a slot later steps often rely on earlier ones: the list
 * grows from step to step, and the private folder is made below one that already exists. Menu
 * items are triggered in code, and a local receiver records which calls reached it.
 */
#include "QuillFoundationKit/QFKArray.h"
#include "QuillFoundationKit/QFKDictionary.h"
#include "QuillFoundationKit/QFKFileManager.h"
#include "QuillFoundationKit/QFKImage.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKTabView.h"
#include "TestMain.h"

#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Records what menu items send. The items name its methods as strings, so they have to be slots
// known to the meta-object; one takes the sender and the other takes nothing, which covers both
// forms of action.
class Target : public QObject
{
    Q_OBJECT

public:
    QList<QObject *> senders;
    int quits = 0;

public slots:
    void sendMailTo(QAction *sender) { senders.append(sender); }
    void quit() { ++quits; }
};

} // namespace

class TestQFKUtilities : public QObject
{
    Q_OBJECT

private slots:
    void collections()
    {
        const QVariantMap map{{"b", 1}, {"a", 2}, {"B", 3}};
        QVERIFY(QFK::hasKey(map, QStringLiteral("a")));
        QVERIFY(!QFK::hasKey(map, QStringLiteral("A")));
        // Keys sort by character code, so capital B (66) comes before a (97).
        QCOMPARE(QFK::allOrderedKeys(map), (QStringList{"B", "a", "b"}));

        QStringList list{"a", "d"};
        QVERIFY(QFK::insertObjectsFromArrayAtIndex(list, QStringList{"b", "c"}, 1));
        QCOMPARE(list, (QStringList{"a", "b", "c", "d"}));
        // An index equal to the size is valid and appends; the refusals below use 9, beyond the
        // size of 5, and -1, and must leave the list unchanged.
        QVERIFY(QFK::insertObjectsFromArrayAtIndex(list, QStringList{"e"}, list.size()));
        QCOMPARE(list.last(), QStringLiteral("e"));
        QVERIFY(!QFK::insertObjectsFromArrayAtIndex(list, QStringList{"x"}, 9));
        QVERIFY(!QFK::insertObjectsFromArrayAtIndex(list, QStringList{"x"}, -1));
        QCOMPARE(list.size(), 5);
    }

    void createDirectories()
    {
        QTemporaryDir dir;
        const QString deep = dir.filePath(QStringLiteral("a/b/c"));
        QVERIFY(QFK::createDirectoriesAtPathAttributes(deep));
        QVERIFY(QFileInfo(deep).isDir());
        QVERIFY(QFK::createDirectoriesAtPathAttributes(deep)); // already there

        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A regular file stands where a parent folder is needed, so creation must fail.
        QVERIFY(!QFK::createDirectoriesAtPathAttributes(dir.filePath(QStringLiteral("file/sub"))));
        QVERIFY(!QFK::createDirectoriesAtPathAttributes(QString()));

        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QString privateFolder = dir.filePath(QStringLiteral("a/private/inner"));
        // The folder a exists already, while private and inner are both new; the permissions must
        // reach each new level, not just the last.
        QVERIFY(QFK::createDirectoriesAtPathAttributes(privateFolder, owner));
        // Qt also reports the current user's rights in 0x0700. The mask leaves them out, since
        // they would repeat the owner's bits and spoil the comparison.
        const QFileDevice::Permissions modeBits(0x7077); // owner, group, others
        QCOMPARE(QFileInfo(privateFolder).permissions() & modeBits, owner);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("a/private"))).permissions() & modeBits, owner);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a"))).permissions() & QFileDevice::ReadGroup); // existing one untouched
    }

    void imagesOfAClassBundle()
    {
        // The class name has to be registered before any lookup; an unregistered one gives a null
        // image, as the last check shows.
        QFK::registerBundleForClass(QStringLiteral("QFKTestClass"), QStringLiteral(":/TestBundle"));
        const QImage image = QFK::imageNamedInBundleForClass(QStringLiteral("star.png"), QStringLiteral("QFKTestClass"));
        QCOMPARE(image.size(), QSize(4, 4));
        // A name without its extension, or with tiff, must still find an image.
        QVERIFY(!QFK::imageNamedInBundleForClass(QStringLiteral("star"), QStringLiteral("QFKTestClass")).isNull());
        QVERIFY(!QFK::imageNamedInBundleForClass(QStringLiteral("star.tiff"), QStringLiteral("QFKTestClass")).isNull());
        QVERIFY(QFK::imageNamedInBundleForClass(QStringLiteral("missing"), QStringLiteral("QFKTestClass")).isNull());
        QVERIFY(QFK::imageNamedInBundleForClass(QStringLiteral("star.png"), QStringLiteral("NoSuchClass")).isNull());
    }

    void menuItemSendsItsActionToItsTarget()
    {
        Target target;
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("Template"), "sendMailTo",
                                                                                     &target, QString(), this);
        QCOMPARE(item->text(), QStringLiteral("Template"));
        QVERIFY(item->shortcut().isEmpty());
        item->trigger();
        QCOMPARE(target.senders, QList<QObject *>{item});

        QFKMenuItem *quit = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("Quit"), "quit", nullptr,
                                                                                     QStringLiteral("q"), this);
        QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        quit->trigger(); // no target yet: nothing happens
        quit->setTarget(&target);
        quit->trigger();
        // A count of 1 shows that the trigger without a target was dropped, not kept for later.
        QCOMPARE(target.quits, 1);

        // The case of the key decides on Shift: "q" gave Ctrl+Q, while "N" gives Ctrl+Shift+N.
        QFKMenuItem *shifted = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("New Group"), "quit",
                                                                                        &target, QStringLiteral("N"), this);
        QCOMPARE(shifted->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+N")));

        {
            // The inner scope destroys this target before the next trigger. The item must then
            // report none, without going back to the earlier one.
            Target gone;
            shifted->setTarget(&gone);
        }
        shifted->trigger(); // a destroyed target is no target
        QVERIFY(!shifted->target());
    }

    void tabViewPagesByIdentifier()
    {
        QTabWidget tabs;
        QVERIFY(!QFK::hasItemWithIdentifier(&tabs, QStringLiteral("QABAddressBookController")));
        const int index = tabs.addTab(new QWidget, QString());
        // The identifier lives in the tab bar's data, not in the title, which is empty here. The
        // data can be set only once addTab has returned the index.
        tabs.tabBar()->setTabData(index, QStringLiteral("QABAddressBookController"));
        QVERIFY(QFK::hasItemWithIdentifier(&tabs, QStringLiteral("QABAddressBookController")));
        QVERIFY(!QFK::hasItemWithIdentifier(&tabs, QStringLiteral("QABPDController")));
        // A null tab widget is allowed and holds no items.
        QVERIFY(!QFK::hasItemWithIdentifier(nullptr, QStringLiteral("x")));
    }
};

CW_TEST_MAIN(TestQFKUtilities)
#include "tst_QFKUtilities.moc"
