// The enterprise group windows over the real address book and enterprise store.
#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Enterprise/EGroupPeopleTables.h"
#include "Modules/Enterprise/QABEGroupEditionController.h"
#include "Modules/Enterprise/QABEGroupKeyNoteController.h"
#include "Modules/Enterprise/QABEnterpriseGroupController.h"
#include "Modules/Enterprise/QABGroupWindowController.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QTest>

namespace {

// Builds a company known to both stores. The group is named and put in the address book first,
// then wrapped and handed to the shared enterprise store. The name goes in twice, as the group
// name and as the organization of the contact, and leavingEditMode later reads back the
// organization. The results of the last two calls are dropped, so a failure there shows only in a
// later check.
QCKOrganizationGroupPtr storedCompany(const QString &name)
{
    QCKGroupPtr group = QCKGroup::create();
    group->setValueForProperty(name, kABGroupNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(group);
    auto company = std::make_shared<QCKOrganizationGroup>();
    company->setGroupRef(group);
    (void)company->orgContactFromDictionary({{kABOrganizationProperty, name}});
    (void)QABEnterpriseGroupController::sharedInstance()->addEnterpriseGroup(company);
    return company;
}

// A new company as the store makes it: its group not in the address book yet.
QCKOrganizationGroupPtr newCompany()
{
    auto company = std::make_shared<QCKOrganizationGroup>();
    company->setGroupRef(QCKGroup::create());
    return company;
}

// Types through real key events, so the field reacts as it would to a user. The window must be in
// edit mode, because the edition controller is null once that mode has been left.
void typeName(QABEGroupKeyNoteController *controller, const QString &name)
{
    QLineEdit *field = controller->editionController()->groupNameTextField();
    // With the old text selected, the first key replaces it: "Old" becomes "Hooli" and not
    // "OldHooli".
    field->selectAll();
    QTest::keyClicks(field, name);
}

// Answers the message box that hangs below the window as a child, picking the button by its exact
// text. A failed check in here returns only from this helper; the calling test is marked failed
// but runs on to its next line.
void answer(QWidget *window, const QString &button)
{
    auto *question = window->findChild<QMessageBox *>();
    QVERIFY(question);
    for (QAbstractButton *candidate : question->buttons()) {
        if (candidate->text() == button) {
            candidate->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            return;
        }
    }
    QFAIL("no such button");
}

// Saves a picture for people to look at; nothing compares it. SCREENSHOTS has to be a string
// literal macro, since it is joined to "/%1.png" at compile time. The test fails if the image
// cannot be written.
void shoot(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOTS));
    QVERIFY(widget->grab().toImage().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
}

// The categories service: two contact categories, the links and what was asked.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // Maps an object's id to a category key, so an object has at most one category and a new link
    // replaces the old one.
    QHash<QString, QString> links;
    // Holds the calls that change links or ask for a new category, in order. Lookups leave no
    // entry, so a test can compare the whole list however often the window reads the service.
    QStringList journal;

    // The order matters: categoryMenu expects Work and Home at menu positions 1 and 2, after "No
    // Category" at 0.
    QStringList getContactKeys() override { return {QStringLiteral("work"), QStringLiteral("home")}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QStringList getRecordKeys() override { return {}; }
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
    // Every key other than "work" gives "Home", even an empty one. The "No Category" label
    // expected for an unlinked group therefore cannot come from here.
    QString nameForKey(const QString &key) override { return key == QLatin1String("work") ? QStringLiteral("Work") : QStringLiteral("Home"); }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::red; }
    QImage imageForKey(const QString &) override { return {}; }
    // An id without a link gives a null string, which is how the caller learns that there is no
    // category.
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &objectId) override
    {
        // Only the category key is noted, not the object's id, so the expected entries do not
        // depend on generated ids.
        journal.append(QStringLiteral("add(%1)").arg(key));
        links.insert(objectId, key);
    }
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &objectId) override
    {
        journal.append(QStringLiteral("remove"));
        links.remove(objectId);
    }
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override { journal.append(QStringLiteral("createNewCategory")); }
};

// Runs the shell's quit protocol over the one manager, and counts the requests.
class FakeApplication : public QObject, public ApplicationTermination
{
    Q_OBJECT

public:
    // Not owned, and used without a null check, so it must be set before the first request to
    // quit.
    QABGroupWindowController *manager = nullptr;
    int requests = 0;
    // Goes to true once closeAllWindows has succeeded and is not reset, so each test run needs a
    // fresh object.
    bool quit = false;

    // Each request first tries to close all windows. If one refuses, the edited windows are told
    // to close, which puts up their questions, and the quit waits. An answer that lets the window
    // go leads back here for another try.
    void terminate(QObject *) override
    {
        ++requests;
        if (manager->closeAllWindows())
            quit = true;
        else
            manager->closeAllEditedWindows();
    }
};

} // namespace

// The tests share one address book and one enterprise store, and companies added by one test are
// not removed afterwards. Each test therefore makes its own companies and finds them by unique id.
// The window manager is local to each test, so open windows and the cascade start afresh.
class TestQABGroupWindowController : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all the tests, so the data folder is there before the first company is
    // stored. An existing folder is fine for mkpath.
    void initTestCase() { QDir().mkpath(Paths::dataFolder()); }

    // On the offscreen screen (800 by 800) windows of 400 by 400: the first at x 100 with its
    // lower edge 600 points below the top; each next 20 right and 20 down; the twelfth would fall
    // below the screen and starts a column 32 points under the top, shifted 30.
    void cascade()
    {
        // The expected positions hold only for this screen height, so another screen fails here
        // with a clear reason.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800));
        QABGroupWindowController manager;
        // Window i stands at x 100 + 20i and y 200 + 20i, where 200 is the 600 of the lower edge
        // less the height of 400. Window 10 at (300, 400) ends exactly at 800 and still fits.
        // Window 11 would end at 820, so it goes to x 100 + 30 and y 32.
        const QHash<int, QPoint> expected = {{0, {100, 200}}, {1, {120, 220}}, {10, {300, 400}}, {11, {130, 32}}};
        QList<QCKOrganizationGroupPtr> companies;
        for (int i = 0; i < 12; ++i) {
            companies.append(storedCompany(QStringLiteral("Cascade %1").arg(i)));
            manager.openInSeparateWindow({companies.last()});
            QWidget *window = manager.controllerForGroup(companies.last()->uniqueId())->egroupWindow();
            QCOMPARE(window->size(), QSize(400, 400));
            if (expected.contains(i))
                QCOMPARE(window->pos(), expected.value(i));
        }
        // Counts the new columns begun: twelve windows need one.
        QCOMPARE(manager.cascade().windowDeltaCount, 1);
        // Opened again: the same window, asked into edit mode, in its place.
        QABEGroupKeyNoteController *first = manager.controllerForGroup(companies[0]->uniqueId());
        // Taken before the reopening, so the comparison below proves that showing an open window
        // again uses up no cascade step.
        const double deltax = manager.cascade().deltax;
        manager.editInSeparateWindow({companies[0]});
        QCOMPARE(manager.controllerForGroup(companies[0]->uniqueId()), first);
        QVERIFY(manager.isGroupEdited(companies[0]));
        QVERIFY(!manager.isGroupEdited(companies[1]));
        QCOMPARE(first->egroupWindow()->pos(), expected.value(0));
        QCOMPARE(manager.cascade().deltax, deltax);
    }

    // The window shows the Overview page and the title of the company; edit mode swaps the
    // page for the editor at its size, which the user cannot change.
    void viewAndEditModes()
    {
        QABGroupWindowController manager;
        const QCKOrganizationGroupPtr company = storedCompany(QStringLiteral("Initech"));
        manager.openInSeparateWindow({company});
        QABEGroupKeyNoteController *controller = manager.controllerForGroup(company->uniqueId());
        QWidget *window = controller->egroupWindow();
        // The "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as set,
        // while the title bar shows an asterisk or nothing.
        QCOMPARE(window->windowTitle(), QStringLiteral("Initech[*]"));
        QVERIFY(controller->egroupWebView()->toPlainText().contains(QStringLiteral("Initech")));
        QCOMPARE(controller->originString(), QStringLiteral("Local Enterprise Group"));
        QCOMPARE(controller->labelButton()->toolTip(), QStringLiteral("Set Category for Enterprise Group"));
        shoot(window, QStringLiteral("enterprise-window-overview"));

        controller->editionButton()->click();
        QVERIFY(controller->isEdited());
        // Entering edit mode is not a change in itself; only input makes the document edited.
        QVERIFY(!controller->isDocumentEdited());
        // Equal minimum and maximum sizes are what stop the user from resizing. Leaving edit mode
        // must make them differ again, as checked at the end.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        controller->editionController()->navigBar()->buttonAtIndex(2)->click();
        shoot(window, QStringLiteral("enterprise-window-edit-people"));
        controller->editionButton()->click();
        QVERIFY(!controller->isEdited());
        // The editor lives only as long as edit mode, so pointers to it or its fields must not be
        // kept past this point.
        QVERIFY(controller->editionController() == nullptr);
        QVERIFY(window->minimumSize() != window->maximumSize());
    }

    void leavingEditMode_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("changed");
        QTest::newRow("new group with changes") << true << true;
        QTest::newRow("new group without changes") << true << false;
        QTest::newRow("stored group with changes") << false << true;
    }

    // A new group with changes joins the address book and the store; without changes nothing is
    // made; a stored group's changes reach the store's file.
    void leavingEditMode()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, changed);
        QABGroupWindowController manager;
        const QCKOrganizationGroupPtr company = isNew ? newCompany() : storedCompany(QStringLiteral("Old"));
        manager.editInSeparateWindowIsEdited(company, false);
        QABEGroupKeyNoteController *controller = manager.controllerForGroup(company->uniqueId());
        QVERIFY(controller->isEdited());
        if (changed)
            typeName(controller, QStringLiteral("Hooli"));
        QCOMPARE(controller->isDocumentEdited(), changed);
        // The same call serves both directions; the window is in edit mode here, so this leaves it
        // and saves any changes.
        controller->editGroup();
        QVERIFY(!controller->isEdited());
        const bool inBook = QCKAddressBook::sharedAddressBook()->recordForUniqueId(company->uniqueId()) != nullptr;
        // False only for a new group without changes. A stored company was in the address book
        // before the edit, and a new one gets there through its changes.
        QCOMPARE(inBook, !isNew || changed);
        QCOMPARE(QABEnterpriseGroupController::sharedInstance()->containsGroupUID(company->uniqueId()), !isNew || changed);
        // A second store on the same path has to load from disk, so these checks see what was
        // really written and not the shared store's memory.
        QABEnterpriseGroupController reread(QABEnterpriseGroupController::sharedInstance()->path());
        const QCKOrganizationGroupPtr stored = reread.entGroupWithGroupUid(company->uniqueId());
        QCOMPARE(stored != nullptr, !isNew || changed);
        if (stored)
            QCOMPARE(stored->orgContact()->valueForProperty(kABOrganizationProperty).toString(),
                     changed ? QStringLiteral("Hooli") : QStringLiteral("Old"));
        if (changed)
            QCOMPARE(controller->egroupWindow()->windowTitle(), QStringLiteral("Hooli[*]"));
    }

    // A store that cannot be written: the user is told and the window keeps its changes.
    void unwritableStoreKeepsEditMode()
    {
        QABGroupWindowController manager;
        const QCKOrganizationGroupPtr company = storedCompany(QStringLiteral("Kept"));
        manager.editInSeparateWindow({company});
        QABEGroupKeyNoteController *controller = manager.controllerForGroup(company->uniqueId());
        typeName(controller, QStringLiteral("Lost?"));
        // A folder where the file goes: no rename can replace it.
        const QString path = QABEnterpriseGroupController::sharedInstance()->path();
        // The file must exist already, because storing the company wrote it.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        controller->editGroup();
        // Clears the path before any check can end the test, so a failure does not leave the
        // folder in the way of later tests. rmdir takes only an empty folder, so this also shows
        // that nothing was left inside.
        QVERIFY(QDir().rmdir(path));
        QVERIFY(controller->isEdited());
        QVERIFY(controller->isDocumentEdited());
        auto *message = controller->egroupWindow()->findChild<QMessageBox *>();
        QVERIFY(message);
        message->close();
        QCOMPARE(controller->editionController()->groupNameTextField()->text(), QStringLiteral("Lost?"));
        // With the path free again, the same call succeeds, using the text that stayed in the
        // field.
        controller->editGroup();
        QVERIFY(!controller->isEdited());
        QABEnterpriseGroupController reread(QABEnterpriseGroupController::sharedInstance()->path());
        QCOMPARE(reread.entGroupWithGroupUid(company->uniqueId())->orgContact()->valueForProperty(kABOrganizationProperty),
                 QVariant(QStringLiteral("Lost?")));
    }

    // Three steps up from 0 stop at +1, are stored and apply to the next window's first page.
    void textSize()
    {
        // The size is kept in the user defaults and would carry over from earlier runs, so the
        // test sets 0 at the start and puts it back at the end.
        UserDefaults::standardUserDefaults()->setIntegerForKey(0, QStringLiteral("QABContactWebView"));
        QABGroupWindowController manager;
        const QCKOrganizationGroupPtr first = storedCompany(QStringLiteral("Small"));
        manager.openInSeparateWindow({first});
        const double plain = manager.controllerForGroup(first->uniqueId())->egroupWebView()->font().pointSizeF();
        for (int i = 0; i < 3; ++i)
            NotificationCenter::defaultCenter()->postNotification(QStringLiteral("QABContactWebViewFontBiggerNotification"));
        QCOMPARE(manager.controllerForGroup(first->uniqueId())->currentSizeIndex(), 1);
        QCOMPARE(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("QABContactWebView")), 1);
        const QCKOrganizationGroupPtr second = storedCompany(QStringLiteral("Large"));
        manager.openInSeparateWindow({second});
        QABEGroupKeyNoteController *next = manager.controllerForGroup(second->uniqueId());
        QCOMPARE(next->currentSizeIndex(), 1);
        // This window never received a notification, so its larger font can come only from the
        // stored size.
        QVERIFY(next->egroupWebView()->font().pointSizeF() > plain);
        UserDefaults::standardUserDefaults()->setIntegerForKey(0, QStringLiteral("QABContactWebView"));
    }

    // The button shows the linked category and ticks it when the menu opens; "No Category"
    // removes the link and is ticked then; a change of the categories rebuilds the menu.
    void categoryMenu()
    {
        // Declared before the manager and so destroyed after it, which keeps the service alive
        // while windows may still use it.
        FakeCategories categories;
        ClassRegistry::registerObject<FakeCategories, CategoryService, ApplicationLifecycle>(ClassName::QABLabelController,
                                                                                            &categories);
        QABGroupWindowController manager;
        const QCKOrganizationGroupPtr company = storedCompany(QStringLiteral("Labelled"));
        // Linked before the window opens, so the button's first text already has to come from the
        // service.
        categories.links.insert(company->uniqueId(), QStringLiteral("home"));
        manager.openInSeparateWindow({company});
        QABEGroupKeyNoteController *controller = manager.controllerForGroup(company->uniqueId());
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("Home"));
        QMenu *menu = controller->labelMenu();
        QStringList titles;
        for (QAction *item : menu->actions())
            titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(titles, QStringList({"No Category", "Work", "Home", "-", "Edit Categories..."}));
        // Emitted by hand, this sets the ticks without putting a menu on screen.
        emit menu->aboutToShow();
        QVERIFY(menu->actions().at(2)->isChecked());
        QVERIFY(!menu->actions().at(0)->isChecked());

        menu->actions().at(1)->trigger();
        // Changing the category takes the old link away before adding the new one.
        QCOMPARE(categories.journal, QStringList({"remove", "add(work)"}));
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("Work"));
        categories.journal.clear();
        menu->actions().at(0)->trigger();
        QCOMPARE(categories.journal, QStringList({"remove"}));
        QCOMPARE(controller->labelButton()->text(), QStringLiteral("No Category"));
        emit menu->aboutToShow();
        QVERIFY(menu->actions().at(0)->isChecked());
        QVERIFY(!menu->actions().at(1)->isChecked());

        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("QABLabelChangedNotification"));
        // The old pointer is only compared here; after a rebuild the menu must be fetched again
        // before use.
        QVERIFY(controller->labelMenu() != menu);
        // The fake lives on the stack, so the registry must drop it before the test returns.
        ClassRegistry::unregisterClass(ClassName::QABLabelController);
    }

    void quitProtocol_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("quit");
        QTest::newRow("Don't Save") << "Don't Save" << true;
        QTest::newRow("Cancel") << "Cancel" << false;
    }

    // Two windows, the first edited with changes: closeAllWindows stops at it; its question
    // answered "Don't Save" closes it and asks to quit again; "Cancel" keeps it, and a later
    // close of the other window does not quit.
    void quitProtocol()
    {
        QFETCH(QString, choice);
        QFETCH(bool, quit);
        QABGroupWindowController manager;
        FakeApplication application;
        application.manager = &manager;
        ClassRegistry::registerObject<FakeApplication, ApplicationTermination>(ClassName::QABApplication, &application);
        const QCKOrganizationGroupPtr edited = storedCompany(QStringLiteral("Edited"));
        const QCKOrganizationGroupPtr other = storedCompany(QStringLiteral("Other"));
        manager.editInSeparateWindow({edited});
        manager.openInSeparateWindow({other});
        typeName(manager.controllerForGroup(edited->uniqueId()), QStringLiteral("Changed"));
        QWidget *editedWindow = manager.controllerForGroup(edited->uniqueId())->egroupWindow();

        QVERIFY(!manager.closeAllWindows());
        // Puts up the question and marks the closing of all windows as pending. The flag stays set
        // until the user has answered.
        manager.closeAllEditedWindows();
        QVERIFY(manager.mustCloseAllWindow());
        answer(editedWindow, choice);
        // With "Don't Save" the edited window closes and one request follows; closeAllWindows then
        // meets no unsaved changes, so requests is 1 and quit is true. With "Cancel" no request is
        // made, so they stay 0 and false.
        QCOMPARE(application.quit, quit);
        QCOMPARE(application.requests, quit ? 1 : 0);
        QVERIFY(!manager.mustCloseAllWindow());
        QCOMPARE(manager.controllerForGroup(edited->uniqueId()) != nullptr, !quit);
        if (!quit) {
            // Cancel must have ended the pending quit. Were it still pending, closing this window
            // could send a request.
            manager.closeWindowForGroup(other);
            QVERIFY(!manager.controllerForGroup(other->uniqueId()));
            QCOMPARE(application.requests, 0);
        } else {
            QVERIFY(!manager.controllerForGroup(other->uniqueId()));
        }
        ClassRegistry::unregisterClass(ClassName::QABApplication);
    }
};

CW_TEST_MAIN(TestQABGroupWindowController)
#include "tst_QABGroupWindowController.moc"
