// The contacts mode's transfers over the real address book: drag file names, drags out of the
// table, drop checks and drops on the table and the group nodes, and the clipboard.
#include "ContactModeFakes.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/ContactTransfer.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace ContactTransfer;

namespace {

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABAddressBookGroupController *groups()
{
    return contacts()->groupController();
}

QCKAddressBook *book()
{
    return QCKAddressBook::sharedAddressBook();
}

// "first last" or "first last|organisation|company"; "-" for a missing name.
QCKPersonPtr makePerson(const QString &spec)
{
    // value() gives an empty string for a part that is not there, so "Tom Smith" alone sets no
    // organisation and no company flag. The first part is split at spaces only: "Tab\tName -" is a
    // first name with a tab inside and no last name.
    const QStringList parts = spec.split(u'|');
    const QStringList names = parts.value(0).split(u' ');
    QCKPersonPtr p = QCKPerson::create();
    // The "-" keeps a place in the spec without setting the property. "- -" therefore gives a
    // person with neither name, and ".. -" one whose first name is "..".
    if (!names.value(0).isEmpty() && names.value(0) != QLatin1String("-"))
        p->setValueForProperty(names.value(0), kABFirstNameProperty);
    if (!names.value(1).isEmpty() && names.value(1) != QLatin1String("-"))
        p->setValueForProperty(names.value(1), kABLastNameProperty);
    if (!parts.value(1).isEmpty())
        p->setValueForProperty(parts.value(1), kABOrganizationProperty);
    if (parts.value(2) == QLatin1String("company"))
        p->setValueForProperty(QVariant(qlonglong(kABShowAsCompany)), kABPersonFlags);
    return p;
}

// The record goes into the shared address book and stays there for later tests unless it is
// removed.
QCKPersonPtr stored(const QString &spec)
{
    QCKPersonPtr p = makePerson(spec);
    book()->addRecord(p);
    return p;
}

// The ids keep the order of the persons, so comparing two such lists checks order as well as
// content.
QStringList idsOf(const QList<QCKPersonPtr> &persons)
{
    QStringList ids;
    for (const QCKPersonPtr &p : persons)
        ids.append(p->uniqueId());
    return ids;
}

// Null both when no sheet is up and when the current sheet is not a message box.
QMessageBox *sheet()
{
    return qobject_cast<QMessageBox *>(contacts()->currentSheet());
}

// deleteLater() alone would leave the box alive until control returned to an event loop. Sending
// the deferred deletes here destroys it before the next step runs; the null receiver means those
// of every object are sent.
void closeSheet()
{
    if (QMessageBox *box = sheet()) {
        box->close();
        box->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray card(const QString &first, const QString &last)
{
    // The N field of a vCard puts the family name first, hence %2 before %1: card("Vic", "Card")
    // gives "N:Card;Vic;;;" but "FN:Vic Card".
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:%2;%1;;;\r\nFN:%1 %2\r\nEND:VCARD\r\n").arg(first, last).toUtf8();
}

// A new node that carries nothing but the UID and is not part of the outline's tree. What a test
// gets from it rests on the UID, not on the node's identity.
QFKNodePtr nodeWithUid(const QString &uid)
{
    return std::make_shared<QFKNode>(QVariantMap{{QStringLiteral("UID"), uid}});
}

// Another contact source holding persons of its own.
class FakeDirectory : public QObject, public QABPluginProtocol
{
    Q_OBJECT

public:
    // A test fills this before it drops "pj" data; init() empties it again. draggedContacts()
    // hands it out as the persons of a drag begun in this source.
    QList<QCKPersonPtr> persons;
    QList<QCKPersonPtr> draggedContacts() override { return persons; }
    bool validateMenuItem(QFKMenuItem *) override { return false; }
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return false; }
    void searchActivated(QObject *) override {}
    QString lastResearch() override { return {}; }
    QFKNodePtr pluginNode() override { return nullptr; }
    QWidget *displayView() override { return nullptr; }
    QWidget *groupView() override { return nullptr; }
};

class FakeEnterprises : public QObject, public EnterpriseGroups
{
    Q_OBJECT

public:
    // Null except during dropOnEnterpriseGroup(). While it is null, containsGroup() answers false
    // for every group, so the friends group counts as a plain one.
    QCKOrganizationGroupPtr company;
    bool addEnterpriseGroup(const QCKOrganizationGroupPtr &) override { return false; }
    void newEnterpriseGroup() override {}
    void removeEnterpriseGroupWithUIDGroup(const QString &) override {}
    bool containsGroup(const QCKGroupPtr &group) override { return entGroupWithGroup(group) != nullptr; }
    bool containsGroupUID(const QString &uid) override { return company && company->uniqueId() == uid; }
    QCKOrganizationGroupPtr entGroupWithGroup(const QCKGroupPtr &group) override
    {
        // Groups are compared by pointer, so the company must refer to the same group object that
        // the caller passes. A null group gives null.
        return company && group && company->groupRef() == group ? company : nullptr;
    }
    QList<QCKOrganizationGroupPtr> allEnterpriseGroups() override { return {}; }
};

} // namespace

// All tests work on one address book, one controller and one table, with three persons and one
// group made in initTestCase(). A test that adds records, members or values has to take them back,
// because later ones rely on the original state: tableDropPlaces() counts on exactly three rows.
class tst_ContactTransfer : public QObject
{
    Q_OBJECT

    FakeTaskTable m_tasks;
    FakeCategories m_categories;
    FakeSourceList m_sources;
    FakeContactWindows m_windows;
    FakeDirectory m_directory;
    FakeEnterprises m_enterprises;
    QCKPersonPtr m_ann, m_acme, m_bob;
    QCKGroupPtr m_friends;
    QFKNodePtr m_friendsNode;
    // Made in initTestCase() and removed from disk with the test object. writeFile() dereferences
    // it, so no file can be offered before then.
    std::optional<QTemporaryDir> m_dir;
    // Filled by the log sink set in initTestCase() and emptied by init(), so each test counts the
    // lines of its own run.
    QStringList m_log;

    // Gives an empty path if the file cannot be opened or fully written. A second call with the
    // same name overwrites the first file.
    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return {};
        return path;
    }

    // "own", "pj", "absent" (a class that does not exist), "vcard", "junk vcard", "group",
    // "ipod", "remote a.vcf", or file names.
    QMimeData *offered(const QStringList &spec)
    {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        // A source type holds only a class name. The persons are asked of that source at the drop,
        // so "own" means whatever the controller's last drag took. "remote " is seven characters
        // long, which mid(7) cuts off to leave the file name. Each local file holds a valid card
        // for "File" plus its own name, b.txt included, so a refused file is refused for its name
        // and not its content.
        for (const QString &item : spec) {
            if (item == QLatin1String("own"))
                data->setData(PersonType, "QABAddressBookController");
            else if (item == QLatin1String("pj"))
                data->setData(PJPersonType, "FakeDirectory");
            else if (item == QLatin1String("absent"))
                data->setData(RDVPersonType, "NoSuchClass");
            else if (item == QLatin1String("vcard"))
                data->setData(VCardType, card(QStringLiteral("Vic"), QStringLiteral("Card")));
            else if (item == QLatin1String("junk vcard"))
                data->setData(OldVCardType, "no card here");
            else if (item == QLatin1String("group"))
                data->setData(GroupType, m_friends->uniqueId().toUtf8());
            else if (item == QLatin1String("ipod"))
                data->setData(IpodAutomatismType, "yes");
            else if (item.startsWith(QLatin1String("remote ")))
                urls.append(QUrl(QStringLiteral("https://example.org/") + item.mid(7)));
            else
                urls.append(QUrl::fromLocalFile(writeFile(item, card(QStringLiteral("File"), item))));
        }
        // Without this test an offer that has no files would still be given an empty URL list.
        if (!urls.isEmpty())
            data->setUrls(urls);
        // The caller owns the data; the tests put it in a unique_ptr.
        return data;
    }

    // Serves both for the node a drop lands on and for the node shown in the table. "import" and
    // "category" make a new node at each call, while "all", "group" and "source" give the nodes in
    // use. Other names, such as "above", give null.
    QFKNodePtr target(const QString &name)
    {
        if (name == QLatin1String("all"))
            return groups()->ABNode();
        if (name == QLatin1String("import"))
            return nodeWithUid(QStringLiteral("IMPORT_GROUP"));
        if (name == QLatin1String("category"))
            return std::make_shared<QABSmartGroup>(QVariantMap{{QStringLiteral("UID"), QStringLiteral("family")}});
        if (name == QLatin1String("group"))
            return m_friendsNode;
        if (name == QLatin1String("source"))
            return contacts()->pluginNode();
        return nullptr;
    }

    // Goes straight to the controller, without a selection in the group outline.
    void show(const QFKNodePtr &node) { contacts()->updateDisplayViewWithItem(node); }

    // The row depends on what is displayed at the moment, so it must be asked for after show(). A
    // person who is not displayed gives -1.
    int rowOf(const QCKPersonPtr &person) const { return int(contacts()->displayedContacts().indexOf(person)); }

private slots:
    void initTestCase()
    {
        // The fakes are registered before applicationIsStarting(), so the controller can find them
        // from its start on. The registry gets the addresses of members of this test object, which
        // lives through the whole run.
        ClassRegistry::registerObject<FakeTaskTable, ContactTaskTable>(ClassName::QABTaskForContactController, &m_tasks);
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeSourceList, SourceList>(ClassName::QABContactPluginController, &m_sources);
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowOpener>(ClassName::QABContactWindowController,
                                                                               &m_windows);
        // Registered under the same name that offered() writes for "pj"; the two strings must stay
        // equal for the drop to find its source.
        ClassRegistry::registerObject<FakeDirectory, QABPluginProtocol>(QStringLiteral("FakeDirectory"), &m_directory);
        ClassRegistry::registerObject<FakeEnterprises, EnterpriseGroups>(ClassName::QABEnterpriseGroupController,
                                                                         &m_enterprises);
        Log::setSink([this](const QString &line) { m_log.append(line); });
        m_dir.emplace();
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        m_ann = stored(QStringLiteral("Ann Lee"));
        // The address is added before the multi-value is put into the QVariant, because the
        // variant holds a copy and would not see later additions. copy() later looks for this city
        // in the clipboard's text.
        QCKMultiValue addresses;
        addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("1 Main Street")},
                                       {kABAddressCityKey, QStringLiteral("Springfield")}},
                           kABHomeLabel);
        m_ann->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
        // The company flag makes this person's organisation the leading name, which copy() checks
        // in the text it expects.
        m_acme = stored(QStringLiteral("Joe Doe|Acme|company"));
        m_bob = stored(QStringLiteral("Bob Roe"));
        // The group starts without members and is in the book before the controller starts, so
        // that its node can be found in the outline below.
        m_friends = QCKGroup::create();
        m_friends->setValueForProperty(QStringLiteral("Friends"), kABGroupNameProperty);
        book()->addRecord(m_friends);
        contacts()->applicationIsStarting();
        contacts()->displayView()->resize(900, 500);
        // Both views are really shown because later tests need row positions, keyboard focus and
        // an active window.
        contacts()->displayView()->show();
        contacts()->groupView()->show();
        // A failure in initTestCase() makes Qt Test skip all the tests, so none of them goes on to
        // use a null outline or node.
        QVERIFY(groups()->groupOutlineView());
        // The node is kept for the whole run. Tests read its "Number" directly, so they also check
        // that a drop updates this very node and not a replacement.
        m_friendsNode = groups()->findNodeForUid(m_friends->uniqueId());
        QVERIFY(m_friendsNode);
    }

    // Qt Test calls this before each test and before each row of a data-driven one. It resets the
    // sheet, the log, the foreign persons and the shown node, but not the defaults, the clipboard
    // or the address book.
    void init()
    {
        closeSheet();
        m_log.clear();
        m_directory.persons.clear();
        show(groups()->ABNode());
    }

    // The names of a drag's files, one per person or one for all.
    void dragFileNames_data()
    {
        QTest::addColumn<QStringList>("persons");
        QTest::addColumn<bool>("singleFile");
        QTest::addColumn<QStringList>("names");

        // The character U+00E9 takes two bytes in UTF-8, so 150 of them make 300 bytes. A limit
        // counted in characters would let this name through.
        const QString e300 = QString(150, QChar(0xe9)); // 300 bytes of UTF-8
        // Names are put in lower case before they are compared, so all three clash. The first
        // keeps its name and the next ones get _1 and _2.
        QTest::newRow("repeats in any case") << QStringList{"Tom Smith", "TOM SMITH", "Tom Smith"} << false
                                             << QStringList{"tom smith.vcf", "tom smith_1.vcf", "tom smith_2.vcf"};
        // The ampersand turns into a space between the two that were there already, which gives
        // three in a row. A company's file is named after its organisation.
        QTest::newRow("ampersand") << QStringList{"- -|Kent & Moss|company"} << false << QStringList{"kent   moss.vcf"};
        // A slash would act as a path separator and place the file in another folder. It becomes a
        // hyphen, as does the tab.
        QTest::newRow("slash and control characters")
            << QStringList{"AC/DC -", QStringLiteral("Tab\tName -")} << false << QStringList{"ac-dc.vcf", "tab-name.vcf"};
        // "." and ".." mean directories to the file system and cannot name a file. They fall back
        // to "vcard", as an empty name does, and then count as repeats of one another.
        QTest::newRow("dot names and no name") << QStringList{".. -", ". -", "- -"} << false
                                               << QStringList{"vcard.vcf", "vcard_1.vcf", "vcard_2.vcf"};
        // 125 characters are 250 bytes, and ".vcf" makes 254; one more character would give 256,
        // over the limit of 255. The repeat needs six bytes for "_1.vcf", so it keeps 124
        // characters: 248 + 6 = 254. The suffix is thus allowed for before the name is cut.
        QTest::newRow("300 bytes") << QStringList{e300 + " -", e300 + " -"} << false
                                   << QStringList{QString(125, QChar(0xe9)) + ".vcf", QString(124, QChar(0xe9)) + "_1.vcf"};
        // Repeats are looked for among the cleaned names: "A/B" and "a-b" differ as typed but both
        // become "a-b", and "A&B" meets "a b" in the same way.
        QTest::newRow("repeats only once cleaned") << QStringList{"A/B -", "a-b -", "A&B -", "a b -"} << false
                                                   << QStringList{"a-b.vcf", "a-b_1.vcf", "a b.vcf", "a b_1.vcf"};
        // The second X has already taken "x_1", so the contact really called X_1 has to give way
        // and becomes "x_1_1". A count kept per original name would hand out "x_1" twice.
        QTest::newRow("a name like a repeat") << QStringList{"X -", "X -", "X_1 -"} << false
                                              << QStringList{"x.vcf", "x_1.vcf", "x_1_1.vcf"};
        // The persons' names play no part when they share a file, and the list has one entry
        // however many there are.
        QTest::newRow("one file for all") << QStringList{"Tom Smith", "Ann Lee"} << true << QStringList{"vcards.vcf"};
    }

    void dragFileNames()
    {
        QFETCH(QStringList, persons);
        QFETCH(bool, singleFile);
        QFETCH(QStringList, names);
        QList<QCKPersonPtr> list;
        for (const QString &spec : persons)
            list.append(makePerson(spec));
        const QStringList made = ContactTransfer::dragFileNames(list, singleFile);
        QCOMPARE(made, names);
        // Measured in UTF-8 bytes, since file systems with a 255 byte limit count bytes and not
        // characters.
        for (const QString &name : made)
            QVERIFY(name.toUtf8().size() <= 255);
    }

    // A drag names this class and the ids; the files are written only when asked for, in row
    // order, inside the drag folder.
    void dragOut_data()
    {
        // The value goes into the "DesktopSingleFile" default, where 1 gives a file for each
        // contact and 0 a single file for all of them.
        QTest::addColumn<int>("singleFile");
        QTest::addColumn<bool>("notes");
        QTest::newRow("one file per contact") << 1 << false;
        QTest::newRow("one file, notes") << 0 << true;
        QTest::newRow("one file, no notes") << 0 << false;
    }

    void dragOut()
    {
        QFETCH(int, singleFile);
        QFETCH(bool, notes);
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        defaults->setIntegerForKey(singleFile, QStringLiteral("DesktopSingleFile"));
        defaults->setBoolForKey(notes, QStringLiteral("ExportNotes"));
        // The note goes to the person in the last row, whose card is in the last file whichever
        // way the files are split. That is the file read below.
        m_bob->setValueForProperty(QStringLiteral("A note"), kABNoteProperty);
        // The folder is removed first, so that files of an earlier drag cannot hide one written
        // too early in this drag.
        const QDir folder(QABAddressBookController::dragFolder());
        if (folder.exists())
            QVERIFY(QDir(folder).removeRecursively());

        QABContactTableView *table = contacts()->contactTableView();
        // The rows are looked up instead of being written as numbers, because they depend on how
        // the table sorts its contacts.
        const QList<int> rows{rowOf(m_ann), rowOf(m_bob)};
        std::unique_ptr<QMimeData> data(contacts()->tableViewWriteRowsToPasteboard(table, rows, QPoint(2, 2)));
        QVERIFY(data);
        QCOMPARE(data->data(PersonType), QByteArray("QABAddressBookController"));
        QCOMPARE(PropertyList::fromData(data->data(UniqueIdsType)).value().toStringList(), idsOf({m_ann, m_bob}));
        // The controller remembers the dragged persons itself. A drop that finds its class name in
        // the data asks it for them through this method.
        QCOMPARE(contacts()->draggedContacts(), (QList<QCKPersonPtr>{m_ann, m_bob}));
        // Has to come before the first call of urls(), which is what writes the files.
        QVERIFY(!folder.exists() || folder.isEmpty());

        QStringList paths;
        for (const QUrl &url : data->urls())
            paths.append(url.toLocalFile());
        // One file per contact gives two paths in row order; otherwise both contacts go into
        // "vcards.vcf".
        const QStringList expected = singleFile ? QStringList{folder.filePath("ann lee.vcf"), folder.filePath("bob roe.vcf")}
                                                : QStringList{folder.filePath("vcards.vcf")};
        QCOMPARE(paths, expected);
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("Roe"));
        QCOMPARE(text.contains("NOTE:A note"), notes);
        // "Lee" belongs to the other contact, so it may appear only when the file read is the
        // shared one.
        QCOMPARE(text.contains("Lee"), !singleFile);
        // An invalid QVariant clears the note, as this person is used again by the tests that
        // follow.
        m_bob->setValueForProperty(QVariant(), kABNoteProperty);
    }

    // A file that cannot be written leaves the list, with one log line.
    void dragFileNotWritten()
    {
        UserDefaults::standardUserDefaults()->setIntegerForKey(1, QStringLiteral("DesktopSingleFile"));
        const QDir folder(QABAddressBookController::dragFolder());
        // Starting from an empty place leaves the directory made on the next line as the only
        // thing that can stop a write.
        QVERIFY(QDir(folder).removeRecursively());
        // A directory already has the name the first contact's file would get, so opening that
        // file for writing fails while the second contact's is unaffected.
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("ann lee.vcf")))); // a folder in the way
        std::unique_ptr<QMimeData> data(contacts()->tableViewWriteRowsToPasteboard(
            contacts()->contactTableView(), {rowOf(m_ann), rowOf(m_bob)}, QPoint(2, 2)));
        // Asking for the URLs triggers the writing, so the log can be checked only after this
        // line.
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(folder.filePath(QStringLiteral("bob roe.vcf")))});
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log.first().contains(QStringLiteral("ann lee.vcf")));
        // Takes the blocking directory away too; left there, it would make later drags of the same
        // contact fail.
        QVERIFY(QDir(folder).removeRecursively());
    }

    // A name far past the file system's limit gives a file whose name fills it.
    void dragOutOfALongName()
    {
        const QDir folder(QABAddressBookController::dragFolder());
        // Builds the drag data directly, without the table or the controller. The name has 400
        // characters, or 800 bytes, and is cut to 125 characters plus ".vcf", 254 bytes in all.
        const DragData data(QStringLiteral("QABAddressBookController"), {makePerson(QString(400, QChar(0xe9)) + QStringLiteral(" -"))},
                            folder.path(), false, false);
        const QString name = QString(125, QChar(0xe9)) + QStringLiteral(".vcf");
        // The URL must carry the shortened name, and the file is then opened under that same name:
        // the list of URLs and the disk have to agree.
        QCOMPARE(data.urls(), QList<QUrl>{QUrl::fromLocalFile(folder.filePath(name))});
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("BEGIN:VCARD"));
        QVERIFY(m_log.isEmpty());
    }

    // The drag is refused over the stars; dragging an unselected row selects it alone.
    void dragStart()
    {
        QABContactTableView *table = contacts()->contactTableView();
        // The column has to be visible before its position in the viewport is asked for. It is
        // hidden again at the end, because the table is shared with the other tests.
        table->showTableColumn(QStringLiteral("Rating"));
        const int rating = table->columnWithIdentifier(QStringLiteral("Rating"));
        // Three pixels inside the column's left edge, so the point lies on the rating cell and not
        // on the border with its neighbour.
        const QPoint overStars(table->columnViewportPosition(rating) + 3, 3);
        contacts()->selectContacts({m_ann, m_acme});
        // A refused drag gives null data.
        QVERIFY(!contacts()->tableViewWriteRowsToPasteboard(table, {rowOf(m_bob)}, overStars));
        QVERIFY(!contacts()->tableViewWriteRowsToPasteboard(nullptr, {rowOf(m_bob)}, QPoint(2, 2)));
        // Neither refused drag may have touched the selection, although both named a row outside
        // it.
        QCOMPARE(contacts()->selectedObjects().size(), 2);

        std::unique_ptr<QMimeData> data(contacts()->tableViewWriteRowsToPasteboard(table, {rowOf(m_bob)}, QPoint(2, 2)));
        QVERIFY(data);
        // The row was not part of the selection of two, so it replaces that selection instead of
        // joining it.
        QCOMPARE(contacts()->selectedObjects(), QList<QCKPersonPtr>{m_bob});
        table->hideTableColumn(QStringLiteral("Rating"));
    }

    // What each drop target answers for what is offered.
    void dropChecks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("operation");

        // The answers are Qt's drop actions, and IgnoreAction means that the drop is refused.
        const int none = Qt::IgnoreAction, copy = Qt::CopyAction, move = Qt::MoveAction;
        // An index of -1 means a drop on the node itself, while 0 or more means a place between
        // its children. As the last parameter with a default, it is given only by the one row that
        // needs it.
        const auto row = [](const char *name, const char *target, const char *shown, const QStringList &data, int op,
                            int index = -1) {
            QTest::newRow(name) << QString::fromLatin1(target) << QString::fromLatin1(shown) << data << index << op;
        };
        // The controller's own mark outweighs the file: a.vcf alone is accepted three rows further
        // down, but a contact dragged within its own table must not be imported again.
        row("table: own contacts, with their files", "above", "all", {"own", "a.vcf"}, none);
        row("table: vCard text", "above", "all", {"vcard"}, copy);
        // The check goes by the type and does not read the content. The same junk is turned down
        // only when it is dropped, as dropsThatImport() shows.
        row("table: old vCard type", "above", "all", {"junk vcard"}, copy);
        row("table: a.vcf", "above", "all", {"a.vcf"}, copy);
        // One unsuitable file is enough to refuse the whole offer at this stage. An actual drop of
        // such a mix is more lenient and passes over the text file.
        row("table: a.VCF and b.txt", "above", "all", {"a.VCF", "b.txt"}, none);
        // The table does not take the longer extension, while a group does, as a row below shows.
        row("table: a.vcard", "above", "all", {"a.vcard"}, none);
        row("table: a remote a.vcf", "above", "all", {"remote a.vcf"}, none);
        row("table: on a row", "on", "all", {"vcard"}, none);
        // A move, because the contacts leave the group being shown. dropOnGroup() carries such a
        // drop through.
        row("all: own contacts", "all", "group", {"own"}, move);
        // The file names are not looked at for this target: b.txt gets the same answer as a vCard
        // file would.
        row("all: files", "all", "all", {"b.txt"}, move);
        // Neither "Last Import" nor a category is a group that contacts can be taken out of, so
        // there is nothing to move. Files do not depend on the node shown, as the row for them
        // below confirms.
        row("all: own contacts while Last Import is shown", "all", "import", {"own"}, none);
        row("all: own contacts while a category is shown", "all", "category", {"own"}, none);
        row("all: files while Last Import is shown", "all", "import", {"a.vcf"}, move);
        row("all: a group", "all", "all", {"group"}, none);
        row("Last Import: own contacts", "import", "all", {"own"}, none);
        row("Last Import: files", "import", "all", {"a.vcf"}, none);
        row("category: own contacts", "category", "all", {"own"}, none);
        row("group: own contacts", "group", "all", {"own"}, copy);
        row("group: foreign contacts", "group", "all", {"pj"}, copy);
        row("group: a.vcf", "group", "all", {"a.vcf"}, copy);
        row("group: a.vcard", "group", "all", {"a.vcard"}, copy);
        row("group: b.txt", "group", "all", {"b.txt"}, none);
        // The table accepts the same text; a group takes contacts or files only.
        row("group: vCard text", "group", "all", {"vcard"}, none);
        row("group: a group", "group", "all", {"group"}, none);
        // The mark overrides the contacts beside it, which would be accepted on their own.
        row("group: own contacts with the iPod mark", "group", "all", {"own", "ipod"}, none);
        row("group: between children", "group", "all", {"own"}, none, 0);
        // The source node takes persons of another source, to import them. The controller's own
        // contacts are in the address book already and are refused.
        row("source: foreign contacts", "source", "all", {"pj"}, copy);
        row("source: own contacts", "source", "all", {"own"}, none);
        row("source: files", "source", "all", {"a.vcf"}, none);
    }

    void dropChecks()
    {
        QFETCH(QString, target);
        QFETCH(QString, shown);
        QFETCH(QStringList, data);
        QFETCH(int, index);
        QFETCH(int, operation);
        // The fetched variable named target hides the member function of that name, hence
        // this->target() here and below.
        show(this->target(shown));
        std::unique_ptr<QMimeData> offer(offered(data));
        QABContactTableView *table = contacts()->contactTableView();
        int answer;
        if (target == QLatin1String("above") || target == QLatin1String("on")) {
            const auto place = target == QLatin1String("on") ? QABAddressBookController::DropOperation::On
                                                             : QABAddressBookController::DropOperation::Above;
            // The row passed is always 0, so the answers differ only through the place, the data
            // and the node shown.
            answer = contacts()->tableViewValidateDropProposedRowProposedDropOperation(table, offer.get(), 0, place);
        } else {
            answer = contacts()->outlineViewValidateDropProposedItemProposedChildIndex(
                groups()->groupOutlineView(), offer.get(), this->target(target), index);
        }
        QCOMPARE(answer, operation);
    }

    // Own contacts on a plain group become members only; persons of another source join the
    // store as copies; an absent source gives nobody.
    void dropOnGroup()
    {
        const qsizetype people = book()->people().size();
        // Holds just the controller's class name, so it can be made before the drag. The persons
        // are looked up when the drop is accepted.
        std::unique_ptr<QMimeData> own(offered({"own"}));
        // The returned data is not used again. The call matters because it makes the controller
        // remember these two rows as the dragged contacts, which the accepted drop then reads.
        std::unique_ptr<QMimeData> drag(contacts()->tableViewWriteRowsToPasteboard(
            contacts()->contactTableView(), {rowOf(m_ann), rowOf(m_bob)}, QPoint(2, 2)));
        QVERIFY(contacts()->outlineViewAcceptDropItemChildIndex(groups()->groupOutlineView(), own.get(),
                                                               m_friendsNode, -1));
        QCOMPARE(m_friends->members(), (QList<QCKPersonPtr>{m_ann, m_bob}));
        // The contacts were in the store already, so the drop adds memberships and no records.
        QCOMPARE(book()->people().size(), people);
        QCOMPARE(m_friendsNode->nodeData().value("Number").toString(), QStringLiteral("2"));

        const QCKPersonPtr foreign = makePerson(QStringLiteral("Fay Far"));
        m_directory.persons = {foreign};
        std::unique_ptr<QMimeData> pj(offered({"pj"}));
        QVERIFY(contacts()->outlineViewAcceptDropItemChildIndex(groups()->groupOutlineView(), pj.get(), m_friendsNode, -1));
        QCOMPARE(book()->people().size(), people + 1);
        const QCKPersonPtr copy = m_friends->members().last();
        // The new member is a separate object with an id of its own, so the other source's person
        // stays as it was and is not shared between the two.
        QVERIFY(copy != foreign && copy->uniqueId() != foreign->uniqueId());
        QCOMPARE(copy->displayFullName(), QStringLiteral("Fay Far"));
        QVERIFY(contacts()->allSortedContacts().contains(copy));
        QCOMPARE(m_friendsNode->nodeData().value("Number").toString(), QStringLiteral("3"));

        // No class is registered under this name. The drop is still accepted, but it yields no
        // persons and the group stays at three.
        std::unique_ptr<QMimeData> absent(offered({"absent"}));
        QVERIFY(contacts()->outlineViewAcceptDropItemChildIndex(groups()->groupOutlineView(), absent.get(),
                                                               m_friendsNode, -1));
        QCOMPARE(m_friends->members().size(), 3);
        std::unique_ptr<QMimeData> group(offered({"group"}));
        QVERIFY(!contacts()->outlineViewAcceptDropItemChildIndex(groups()->groupOutlineView(), group.get(),
                                                                m_friendsNode, -1));

        // Dropped on "All contacts" while the group is shown, they leave it and the list.
        show(m_friendsNode);
        // The two own contacts and the copy of the foreign one.
        QCOMPARE(contacts()->displayedContacts().size(), 3);
        // The same offer works a second time because the controller still remembers the two
        // contacts of the drag above. Only those two leave the group, and the copy remains.
        QVERIFY(contacts()->outlineViewAcceptDropItemChildIndex(groups()->groupOutlineView(), own.get(),
                                                               groups()->ABNode(), -1));
        QCOMPARE(m_friends->members(), QList<QCKPersonPtr>{copy});
        QCOMPARE(contacts()->displayedContacts(), QList<QCKPersonPtr>{copy});
        QCOMPARE(m_friendsNode->nodeData().value("Number").toString(), QStringLiteral("1"));
        // The table's model is checked as well as the controller's list, since a list changed
        // without telling the model would leave stale rows on screen.
        QCOMPARE(contacts()->contactTableView()->model()->rowCount(), 1);

        // Nothing to leave while "Last Import" is shown.
        show(nodeWithUid(QStringLiteral("IMPORT_GROUP")));
        QVERIFY(!contacts()->outlineViewAcceptDropItemChildIndex(groups()->groupOutlineView(), own.get(),
                                                                groups()->ABNode(), -1));
        // The copy goes out of the group and then out of the book, and the reload brings the
        // controller in line with it. Later tests expect the three original persons and an empty
        // group.
        m_friends->removeMember(copy);
        book()->removeRecord(copy);
        contacts()->suicideReload();
    }

    // On an enterprise group the company's values go to the dropped contacts.
    void dropOnEnterpriseGroup()
    {
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        defaults->setBoolForKey(true, QStringLiteral("AddEnterpriseValues"));
        defaults->setBoolForKey(true, QStringLiteral("AddEnterpriseName"));
        // Pointing the company at the friends group is what makes that group an enterprise group
        // for the controller, through FakeEnterprises::entGroupWithGroup(). The values to hand on
        // sit in the company's own contact.
        m_enterprises.company = std::make_shared<QCKOrganizationGroup>();
        m_enterprises.company->setGroupRef(m_friends);
        m_enterprises.company->orgContact()->setValueForProperty(QStringLiteral("Globex"), kABOrganizationProperty);
        // QVERIFY and QCOMPARE return from the function when they fail, so the cleanup sits in a
        // scope guard that runs either way. A company left set would turn the friends group into
        // an enterprise group for the tests after this one.
        const auto restore = qScopeGuard([this] {
            m_enterprises.company.reset();
            m_friends->removeMember(m_bob);
            m_bob->setValueForProperty(QVariant(), kABOrganizationProperty);
        });
        std::unique_ptr<QMimeData> drag(
            contacts()->tableViewWriteRowsToPasteboard(contacts()->contactTableView(), {rowOf(m_bob)}, QPoint(2, 2)));
        std::unique_ptr<QMimeData> own(offered({"own"}));
        QVERIFY(contacts()->outlineViewAcceptDropItemChildIndex(groups()->groupOutlineView(), own.get(),
                                                               m_friendsNode, -1));
        // This person had no organisation before the drop, so the value can only have come from
        // the company's contact.
        QCOMPARE(m_bob->valueForProperty(kABOrganizationProperty).toString(), QStringLiteral("Globex"));
        QCOMPARE(m_friends->members(), QList<QCKPersonPtr>{m_bob});
    }

    // Accepted drops that import: each gives the import check the persons it reads.
    void dropsThatImport_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("imported");

        QTest::newRow("table: vCard text") << "table" << QStringList{"vcard"} << true << QStringList{"Vic Card"};
        // Here the content is read, and text without a card makes the drop fail although the
        // earlier check allowed its type.
        QTest::newRow("table: junk vCard text") << "table" << QStringList{"junk vcard"} << false << QStringList{};
        // The text file is skipped even though offered() wrote a valid card into it, so one person
        // arrives. The file's name serves as the last name, which gives "File a.vcf".
        QTest::newRow("table: a.vcf and b.txt") << "table" << QStringList{"a.vcf", "b.txt"} << true
                                                << QStringList{"File a.vcf"};
        // The controller's own mark refuses the drop, whatever file comes with it.
        QTest::newRow("table: own contacts") << "table" << QStringList{"own", "c.vcf"} << false << QStringList{};
        QTest::newRow("group: c.vcard") << "group" << QStringList{"c.vcard", "d.txt"} << true
                                        << QStringList{"File c.vcard"};
        QTest::newRow("group: nothing readable") << "group" << QStringList{"d.txt"} << false << QStringList{};
        QTest::newRow("source: foreign contacts") << "source" << QStringList{"pj"} << true << QStringList{"Fay Far"};
    }

    void dropsThatImport()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, data);
        QFETCH(bool, accepted);
        QFETCH(QStringList, imported);
        const QCKPersonPtr foreign = makePerson(QStringLiteral("Fay Far"));
        // Set for every row, but read only when the offer names this source.
        m_directory.persons = {foreign};
        std::unique_ptr<QMimeData> offer(offered(data));
        const QList<DuplicateReview::Candidate> before = contacts()->importedContacts();
        bool answer;
        if (target == QLatin1String("table"))
            answer = contacts()->tableViewAcceptDropRowDropOperation(contacts()->contactTableView(), offer.get(), 0,
                                                                     QABAddressBookController::DropOperation::Above);
        else
            answer = contacts()->outlineViewAcceptDropItemChildIndex(groups()->groupOutlineView(), offer.get(),
                                                                    this->target(target), -1);
        QCOMPARE(answer, accepted);
        // For a refused drop the answer is the whole test. The persons and the sheet are looked at
        // only after an accepted one.
        if (!accepted)
            return;
        QStringList names;
        for (const DuplicateReview::Candidate &candidate : contacts()->importedContacts()) {
            names.append(candidate.person->displayFullName());
            // Matters for the foreign contacts, where the import must work on a copy with a new id
            // and never on the other source's own object.
            QVERIFY(candidate.person != foreign && candidate.person->uniqueId() != foreign->uniqueId());
        }
        QCOMPARE(names, imported);
        // The import stops at a question to the user. The sheet stays up until the next init()
        // closes it.
        QVERIFY(sheet());
        // A drop on a group also selects that group in the outline.
        if (target == QLatin1String("group"))
            QCOMPARE(groups()->selectedGroupNode(), m_friendsNode);
    }

    // Where a drop over the table lands, and the table's drop events through to the import.
    void tableDropPlaces_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("offset"); // from the row's top; -1: its bottom pixel; 1000: below every row
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("onRow");
        // The target is the row the drop would go before. The top edge of row 1 means before row
        // 1, its bottom edge before row 2, and the space under the rows gives 3, the number of
        // rows.
        QTest::newRow("top edge") << 1 << 0 << 1 << false;
        QTest::newRow("middle") << 1 << 8 << 1 << true;
        QTest::newRow("bottom edge") << 1 << -1 << 2 << false;
        QTest::newRow("below the rows") << 0 << 1000 << 3 << false;
    }

    void tableDropPlaces()
    {
        QFETCH(int, row);
        QFETCH(int, offset);
        QFETCH(int, target);
        QFETCH(bool, onRow);
        QABContactTableView *table = contacts()->contactTableView();
        // The expected targets are fixed numbers that hold only for three rows. If an earlier test
        // leaves a record behind, the failure shows here.
        QCOMPARE(table->model()->rowCount(), 3);
        const int top = table->rowViewportPosition(row);
        // Below the rows, the point is taken from the viewport's height and the row plays no part.
        // An offset of 8 is capped at half the row height, so it still falls in the middle when
        // rows are low.
        const int y = offset == 1000 ? table->viewport()->height() - 2
                      : offset < 0  ? top + table->rowHeight(row) - 1
                                    : top + std::min(offset, table->rowHeight(row) / 2);
        const QABContactTableView::DropTarget place = table->dropTargetAt(QPoint(20, y));
        QCOMPARE(place.row, target);
        QCOMPARE(place.onRow, onRow);

        // The table accepts vCard text between rows and refuses it on a row, so this one offer is
        // enough to tell the two places apart.
        std::unique_ptr<QMimeData> offer(offered({"vcard"}));
        // The drag enters once; moves and the drop then go where it was taken.
        QDragEnterEvent enter(QPoint(20, y), Qt::CopyAction, offer.get(), Qt::LeftButton, Qt::NoModifier);
        // Sent to the viewport, because that is the widget of a scroll area which receives its
        // drag and drop events. The enter event is accepted even over the middle of a row, since
        // the pointer may still move to a valid place.
        QCoreApplication::sendEvent(table->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(QPoint(20, y), Qt::CopyAction, offer.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &move);
        QCOMPARE(move.isAccepted(), !onRow);
        QDropEvent drop(QPointF(20, y), Qt::CopyAction, offer.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        QCOMPARE(drop.isAccepted(), !onRow);
        // The sheet of the import check shows that the drop went all the way through. init() has
        // closed any earlier one.
        QCOMPARE(sheet() != nullptr, !onRow);
    }

    // Copy puts the selection's text, vCards and ids; with no selection it leaves the clipboard.
    void copy()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // A known text, so that a copy without a selection would show up as a change.
        clipboard->setText(QStringLiteral("kept"));
        contacts()->contactTableView()->clearSelection();
        contacts()->copy(nullptr);
        QCOMPARE(clipboard->text(), QStringLiteral("kept"));

        contacts()->selectContacts({m_ann, m_acme});
        // The expected text is built in the order the controller reports, not in the order the
        // contacts were selected.
        const QList<QCKPersonPtr> selected = contacts()->selectedObjects();
        QCOMPARE(selected.size(), 2);
        // Goes through the table's own key handling, whereas the call above went directly to the
        // controller.
        QTest::keyClick(contacts()->contactTableView(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData *data = clipboard->mimeData();
        QString expected;
        // Each contact ends with an empty line. A company is written as its organisation with the
        // person's name in brackets; a person is the name followed by the formatted primary
        // address.
        for (const QCKPersonPtr &p : selected) {
            expected += p == m_acme ? QStringLiteral("Acme (Joe Doe)\n\n")
                                    : QStringLiteral("Ann Lee\n") + QCKPerson::prettyPrintFormattedAddress(
                                                                       m_ann->valueForProperty(kABAddressProperty)
                                                                           .value<QCKMultiValue>()
                                                                           .primaryValue()
                                                                           .toMap()) +
                                          QStringLiteral("\n\n");
        }
        QCOMPARE(data->text(), expected);
        // Both texts use the same formatting function, so they would also agree if it returned
        // nothing. This makes sure the address is really in there.
        QVERIFY(expected.contains(QStringLiteral("Springfield")));
        QCOMPARE(PropertyList::fromData(data->data(UniqueIdsType)).value().toStringList(), idsOf(selected));
        // The cards are stored under two types: the general vCard type for other programs and the
        // controller's own, which paste() tells apart.
        QCOMPARE(QCKPerson::peopleFromVCardData(data->data(VCardType)).size(), 2);
        QCOMPARE(QCKPerson::peopleFromVCardData(data->data(CopiedPersonsType)).size(), 2);
    }

    // Cut copies, then asks whether to delete; the Edit menu's Copy reaches the focused table.
    void cutAndMenu()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        contacts()->selectContacts({m_bob});
        // Called directly so that the controller has dealt with the new selection before the key
        // arrives, without waiting for it.
        contacts()->delayedTableViewSelectionDidChange();
        QTest::keyClick(contacts()->contactTableView(), Qt::Key_X, Qt::ControlModifier);
        // The copy is on the clipboard already while the question about deleting is still open.
        QCOMPARE(QCKPerson::peopleFromVCardData(clipboard->mimeData()->data(VCardType)).size(), 1);
        QVERIFY(sheet());
        QCOMPARE(sheet()->text(), QStringLiteral("Are you sure you want to delete the selected contact?"));
        // Closing the sheet without an answer must not delete anything, as the next check
        // confirms.
        closeSheet();
        QVERIFY(book()->people().contains(m_bob));

        clipboard->clear();
        QABContactTableView *table = contacts()->contactTableView();
        table->activateWindow();
        // The menu item below has no target, so its action has to find the table through the
        // keyboard focus. That in turn needs an active window, hence the wait.
        table->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(table->window()));
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(QStringLiteral("Copy"), "copy",
                                                                                 nullptr, QString(), this);
        item->setAutoenables(true);
        QVERIFY(item->validate());
        item->trigger();
        // The contact selected for the cut is still selected. This person has no address, so the
        // text is the name and an empty line.
        QCOMPARE(clipboard->text(), QStringLiteral("Bob Roe\n\n"));
        contacts()->contactTableView()->clearSelection();
        // With nothing selected the same item turns itself off, although the table still has the
        // focus.
        QVERIFY(!item->validate());
    }

    // Paste of copied contacts adds new persons, selects them and makes them the "Last Import";
    // junk adds nobody; vCard text from elsewhere goes through the import check.
    void paste()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        const qsizetype people = book()->people().size();
        // The clipboard takes ownership of the data passed to setMimeData(), so it is not deleted
        // here.
        auto *junk = new QMimeData;
        junk->setData(CopiedPersonsType, "\x01\x02 not a card");
        clipboard->setMimeData(junk);
        contacts()->paste(nullptr);
        QCOMPARE(book()->people().size(), people);
        // value() gives an empty string for index -1, so an empty log fails the comparison instead
        // of reading outside the list.
        QCOMPARE(m_log.value(m_log.size() - 1), QStringLiteral("QABAddressBookController: the pasted contacts hold no vCard"));

        contacts()->selectContacts({m_ann, m_bob});
        contacts()->copy(nullptr);
        contacts()->paste(nullptr);
        QCOMPARE(book()->people().size(), people + 2);
        const QList<QCKPersonPtr> added = contacts()->importArray();
        QCOMPARE(added.size(), 2);
        // Pasted contacts are new records with ids of their own, even though the originals are
        // still in the book.
        QVERIFY(!idsOf(added).contains(m_ann->uniqueId()) && !idsOf(added).contains(m_bob->uniqueId()));
        QStringList selected = idsOf(contacts()->selectedObjects());
        QStringList addedIds = idsOf(added);
        // The selection follows the table's order and the import list may not, so both are sorted
        // and compared as sets.
        selected.sort();
        addedIds.sort();
        QCOMPARE(selected, addedIds);
        QCOMPARE(groups()->importNode()->nodeData().value("Number").toString(), QStringLiteral("2"));

        auto *text = new QMimeData;
        // Only the general vCard type is set, without the controller's own, so this counts as text
        // from elsewhere.
        text->setData(VCardType, card(QStringLiteral("Pat"), QStringLiteral("Ode")));
        clipboard->setMimeData(text);
        contacts()->paste(nullptr);
        QCOMPARE(contacts()->importedContacts().size(), 1);
        QVERIFY(sheet());
        // Text from elsewhere waits for the answer to the import check, so the count still
        // includes only the two contacts pasted before.
        QCOMPARE(book()->people().size(), people + 2);
        // Removes the pasted contacts from the shared address book, and the reload takes them out
        // of the controller's lists.
        for (const QCKPersonPtr &p : added)
            book()->removeRecord(p);
        contacts()->suicideReload();
    }
};

CW_TEST_MAIN(tst_ContactTransfer)
#include "tst_ContactTransfer.moc"
