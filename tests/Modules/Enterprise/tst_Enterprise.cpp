// The enterprise group store over the real address book, and the Ent. Group pane.
#include "LogCapture.h"
#include "Contracts/ClassNames.h"
#include "Platform/ClassRegistry.h"
#include "TestMain.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Enterprise/QABEnterpriseGroupController.h"
#include "Modules/Enterprise/QABEnterpriseGroupPrefController.h"
#include "Modules/Enterprise/QABeGroupCompareLocalizedRoleLabels.h"
#include "Platform/Archive.h"
#include "Platform/UserDefaults.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Exercises the enterprise group store against the shared address book and an archive file in a
// temporary folder, then the preference pane against the standard user defaults. The helpers make
// a group record, wrap it in a company card and read the store's file back as a map or as plain
// bytes, so a test can compare what the store answers with what reached the disk. A store reads
// its file when it is built, so file content, deleted groups and log capture have to be in place
// before that line.
QCKGroupPtr addGroup(const QString &name)
{
    QCKGroupPtr group = QCKGroup::create();
    group->setValueForProperty(name, kABGroupNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(group);
    return group;
}

// The logo is set only when the array is not null, so leaving the argument out gives a card
// without any image, which the store must write without an "-Image" entry.
QCKOrganizationGroupPtr company(const QCKGroupPtr &group, const QString &name, const QByteArray &logo = {})
{
    auto enterprise = std::make_shared<QCKOrganizationGroup>();
    enterprise->setGroupRef(group);
    enterprise->orgContactFromDictionary({{kABOrganizationProperty, name}});
    if (!logo.isNull())
        enterprise->setImageData(logo);
    return enterprise;
}

// A failed read comes back as a map with the single key "unreadable" holding the error. Its size
// of 1 cannot pass for the 5 or 3 entries the callers expect, nor for an empty store.
QVariantMap readRoot(const QString &path)
{
    QVariantMap root;
    const Status read = Archive::read(path, "EnterpriseGroup", 1, [&root](QDataStream &in, quint32) {
        return Archive::readValueMap(in, root);
    });
    return read ? root : QVariantMap{{QStringLiteral("unreadable"), read.error()}};
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records each request to open a group window in place of showing one. The list keeps the group
// pointer, so a test can inspect the new group after the call.
class FakeGroupWindows : public QObject, public EnterpriseGroupWindowOpener
{
public:
    QList<std::pair<QCKOrganizationGroupPtr, bool>> opened;
    void editInSeparateWindowIsEdited(const QCKOrganizationGroupPtr &group, bool isEdited) override
    {
        opened.append({group, isEdited});
    }
};

} // namespace

// Qt Test runs the slots on one instance in the order they are declared, so they share the folder.
// A test finds the file the previous one left unless it writes or removes it first.
class tst_Enterprise : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString storePath() const { return m_dir.filePath(QStringLiteral("EnterpriseGroup.data")); }

private slots:
    // One store saves three companies, one group is then deleted from the address book, and a
    // second store on the same file must come up without that company.
    void cardsAndLogosSurviveAndDeletedGroupsAreDropped()
    {
        QFile::remove(storePath());
        const QCKGroupPtr kept = addGroup(QStringLiteral("Acme"));
        const QCKGroupPtr plain = addGroup(QStringLiteral("Plain"));
        const QCKGroupPtr gone = addGroup(QStringLiteral("Gone"));
        // The zero byte sits after eight others, so a length found by strlen would cut the logo
        // there. sizeof minus 1 keeps the whole of it and drops only the terminator.
        static const char bytes[] = "\x89PNG\r\n\x1a\n\0\xff binary";
        const QByteArray logo(bytes, sizeof bytes - 1);
        {
            // No save is called in this block, so adding a company has to be enough for it to
            // reach the file. The block also ends the first store before the second one is built.
            QABEnterpriseGroupController store(storePath());
            QVERIFY(store.allEnterpriseGroups().isEmpty());
            QVERIFY(store.addEnterpriseGroup(company(kept, QStringLiteral("Acme Inc."), logo)));
            QVERIFY(store.addEnterpriseGroup(company(plain, QStringLiteral("Plain Ltd"))));
            QVERIFY(store.addEnterpriseGroup(company(gone, QStringLiteral("Gone SA"), "x")));
        }
        QVariantMap root = readRoot(storePath());
        QCOMPARE(root.size(), 5); // three cards, two logos: "-Image" only with a logo
        QVERIFY(!root.contains(plain->uniqueId() + QStringLiteral("-Image")));
        QCOMPARE(root.value(kept->uniqueId() + QStringLiteral("-Image")).toByteArray(), logo);

        // This has to come before the second store is built, because reading the file is when
        // companies without a group in the address book are dropped.
        QVERIFY(QCKAddressBook::sharedAddressBook()->removeRecord(gone));
        QABEnterpriseGroupController store(storePath());
        QCOMPARE(store.allEnterpriseGroups().size(), 2);
        QVERIFY(!store.containsGroupUID(gone->uniqueId()));
        QVERIFY(store.containsGroup(kept));
        const QCKOrganizationGroupPtr read = store.entGroupWithGroup(kept);
        QVERIFY(read);
        // Compares the pointers: reading must link the card to the record the address book already
        // holds, not to a new group with the same id.
        QCOMPARE(read->groupRef(), kept);
        QCOMPARE(read->imageData(), logo);
        QCOMPARE(read->orgContact()->valueForProperty(kABOrganizationProperty).toString(), QStringLiteral("Acme Inc."));
        QVERIFY(store.entGroupWithGroupUid(plain->uniqueId())->imageData().isNull());

        QVERIFY(store.save()); // the dropped group leaves the file
        root = readRoot(storePath());
        // Two cards and one logo are left, since both the card and the "-Image" entry of the
        // deleted group are gone: 5 - 2 = 3.
        QCOMPARE(root.size(), 3);
        QVERIFY(!root.contains(gone->uniqueId()));

        // Removing is not saved by itself.
        store.removeEnterpriseGroupWithUIDGroup(plain->uniqueId());
        QVERIFY(!store.containsGroupUID(plain->uniqueId()));
        QCOMPARE(readRoot(storePath()).size(), 3);
    }

    // A missing key gives false or a null pointer, never a match. A company whose group was not
    // set has no unique id to be filed under, so adding it is refused too.
    void nullIdsFindNothing()
    {
        QABEnterpriseGroupController store(storePath());
        QVERIFY(!store.containsGroupUID(QString()));
        QVERIFY(!store.containsGroup(nullptr));
        QVERIFY(!store.entGroupWithGroupUid(QString()));
        QVERIFY(!store.entGroupWithGroup(nullptr));
        QVERIFY(!store.addEnterpriseGroup(nullptr));
        QVERIFY(!store.addEnterpriseGroup(std::make_shared<QCKOrganizationGroup>())); // no group
    }

    // Three ways to be unreadable: not an archive at all, an archive of the right kind cut short,
    // and a complete archive of another kind.
    void damagedFileIsKeptAndNeverWrittenOver_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("foreign") << QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>");
        QTest::newRow("truncated archive") << Archive::encode("EnterpriseGroup", 1, QByteArray(64, 'x')).left(30);
        QTest::newRow("other kind") << Archive::encode("Calls", 1, QByteArray());
    }

    void damagedFileIsKeptAndNeverWrittenOver()
    {
        QFETCH(QByteArray, content);
        {
            // The inner block closes the file, which flushes the content before the store reads
            // it.
            QFile file(storePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        LogCapture log;
        QABEnterpriseGroupController store(storePath());
        QVERIFY(store.isFileUnreadable());
        QVERIFY(log.contains(QStringLiteral("not written over")));
        // Both an add and a plain save are tried before the bytes are compared, as either one
        // could replace the damaged file.
        QVERIFY(!store.addEnterpriseGroup(company(addGroup(QStringLiteral("New")), QStringLiteral("New Co")))); // refused
        QVERIFY(!store.save());
        QCOMPARE(fileBytes(storePath()), content);

        // A restore puts a readable file back: the store reads it and saves again.
        QFile::remove(storePath());
        // An empty map is enough here: the right kind and version make the file readable, whatever
        // number of companies it holds.
        QVERIFY(Archive::write(storePath(), "EnterpriseGroup", 1, [](QDataStream &out) { out << QVariantMap(); }));
        store.suicideReload();
        QVERIFY(!store.isFileUnreadable());
        QVERIFY(store.save());
    }

    // A wrong entry costs only itself. Text in place of the image leaves Good with its card and no
    // logo, text in place of the card leaves Bad out, and the file still counts as readable.
    void wrongTypedEntriesAreSkipped()
    {
        const QCKGroupPtr good = addGroup(QStringLiteral("Good"));
        const QCKGroupPtr bad = addGroup(QStringLiteral("Bad"));
        const QVariantMap root{{good->uniqueId(), QVariantMap{{kABOrganizationProperty, QStringLiteral("Good Co")}}},
                               {good->uniqueId() + QStringLiteral("-Image"), QStringLiteral("not bytes")},
                               {bad->uniqueId(), QStringLiteral("not a card")}};
        QVERIFY(Archive::write(storePath(), "EnterpriseGroup", 1, [&root](QDataStream &out) { out << root; }));
        LogCapture log;
        QABEnterpriseGroupController store(storePath());
        QVERIFY(!store.isFileUnreadable());
        QVERIFY(store.containsGroup(good));
        QVERIFY(store.entGroupWithGroup(good)->imageData().isNull());
        QVERIFY(!store.containsGroup(bad));
        QVERIFY(log.contains(QStringLiteral("is not a dictionary")));
        QVERIFY(log.contains(QStringLiteral("is not image data")));
    }

    void olderFileIsLeftAlone()
    {
        const QString older = m_dir.filePath(QStringLiteral("EnterpriseGroup.plist"));
        QFile file(older);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("typedstream");
        file.close();
        LogCapture log;
        QABEnterpriseGroupController store(storePath());
        QVERIFY(log.contains(QStringLiteral("old format")));
        QVERIFY(QFile::exists(older));
        // Removed so that later stores in the shared folder do not find it.
        QFile::remove(older);
    }

    void newEnterpriseGroupOpensItsWindow()
    {
        QABEnterpriseGroupController store(storePath());
        store.newEnterpriseGroup(); // no window class: nothing happens
        FakeGroupWindows windows;
        // The store finds the window opener through the registry under this name, so registering
        // the fake is all it takes for the second call to reach it.
        ClassRegistry::registerObject<FakeGroupWindows, EnterpriseGroupWindowOpener>(
            ClassName::QABGroupWindowController, &windows);
        const int before = int(store.allEnterpriseGroups().size());
        store.newEnterpriseGroup();
        QCOMPARE(windows.opened.size(), 1);
        const QCKOrganizationGroupPtr group = windows.opened.first().first;
        QVERIFY(!windows.opened.first().second);
        QVERIFY(group->groupRef());
        QVERIFY(!group->groupRef()->addressBook()); // not in the address book until the window saves it
        // The new group is not in the store either; opening the window must not add a company by
        // itself.
        QCOMPARE(int(store.allEnterpriseGroups().size()), before);
        // The registered object lives on the stack, so its name leaves the registry before the
        // object does.
        ClassRegistry::unregisterClass(QString::fromLatin1(ClassName::QABGroupWindowController));
    }

    // Compares function addresses, so only this very function passes, not another one that sorts
    // alike.
    void roleLabelOrderIsTheStoresOwn()
    {
        QABEnterpriseGroupController store(storePath());
        QVERIFY(store.roleLabelComparison() == &QABeGroupCompareLocalizedRoleLabels);
    }

    // The defaults are set before setupPreferences, which ticks the boxes from them.
    void paneBoxesAndDefaults()
    {
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        defaults->setBoolForKey(true, QStringLiteral("AddEnterpriseValues"));
        defaults->setBoolForKey(false, QStringLiteral("AddEnterpriseName"));
        defaults->setBoolForKey(true, QStringLiteral("AddEnterprisePhones"));
        defaults->setBoolForKey(true, QStringLiteral("AddEnterpriseAddresses"));
        defaults->setBoolForKey(false, QStringLiteral("AddEnterpriseURL"));
        QABEnterpriseGroupPrefController pane;
        pane.setupPreferences();
        QCOMPARE(pane.iconbarPrefItem().title(), QStringLiteral("Ent. Group"));
        QVERIFY(pane.copyDataButton->isChecked());
        QVERIFY(!pane.copyNameButton->isChecked());
        QVERIFY(pane.copyPhonesButton->isChecked());
        // Whether a box can be used follows the main box, not its own tick: this one is unticked
        // but enabled.
        QVERIFY(pane.copyNameButton->isEnabled());

        QWidget *view = pane.preferencesClientView();
        view->resize(420, 200);
        view->show();
        const QImage shot = view->grab().toImage();
        QDir().mkpath(QFileInfo(QStringLiteral(SCREENSHOT)).path());
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT)));

        // Unticking the main box greys the others and keeps their ticks.
        pane.copyDataButton->click();
        QVERIFY(!pane.copyPhonesButton->isEnabled());
        QVERIFY(pane.copyPhonesButton->isChecked());
        // Saving stores the ticks and ignores the greying, so the phones stay true while the main
        // value becomes false.
        pane.savePreferences();
        QVERIFY(!defaults->boolForKey(QStringLiteral("AddEnterpriseValues")));
        QVERIFY(defaults->boolForKey(QStringLiteral("AddEnterprisePhones")));

        // The defaults untick the main box only.
        pane.copyDataButton->setChecked(true);
        pane.defaultsActivated(nullptr);
        QVERIFY(!pane.copyDataButton->isChecked());
        QVERIFY(pane.copyPhonesButton->isChecked());
        // Unticked since setup, where its default was false. It is disabled because the main box
        // has just been unticked.
        QVERIFY(!pane.copyURLsButton->isChecked());
        QVERIFY(!pane.copyURLsButton->isEnabled());
    }
};

CW_TEST_MAIN(tst_Enterprise)
#include "tst_Enterprise.moc"
