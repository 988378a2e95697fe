/*
 * Drives the manager of separate contact windows against in-memory services, and checks window
 * placement, one window per contact, the quit sequence, notifications, the category and template
 * menus and the map pane. The fakes are put in the class registry under the names the real
 * services use, and the manager and its window controllers reach them there. Menus and card links
 * are worked by emitting their signals directly, so no pop-up has to appear. Three contacts and
 * the category fake are shared by the tests, so a test that changes them puts them back.
 */
#include "TestMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillAddressBookKit/QABKContactForm.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Gui/WindowCascade.h"
#include "Platform/NotificationCenter.h"
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"
#include "Plugins/AddressBook/Controllers/QABContactWindowController.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QToolButton>

namespace {

// Category service holding a single link per object. Only the contact keys, the names and the
// links carry data; the other members return fixed or empty results.
class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    // Maps an object's id to its category key, the reverse of the argument order of addLinkForKey.
    // Inserting again for the same id replaces the old key, so a contact has at most one category.
    QHash<QString, QString> links;
    QStringList keys{QStringLiteral("work"), QStringLiteral("home")};

    QStringList getContactKeys() override { return keys; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QStringList getRecordKeys() override { return {}; }
    // Derives the menu title from the key by raising its first letter: "work" gives "Work". The
    // tests look menu items up by these titles.
    QString nameForKey(const QString &key) override { return key.left(1).toUpper() + key.mid(1); }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::red; }
    QColor textColorForKey(const QString &) override { return Qt::red; }
    QImage imageForKey(const QString &) override { return {}; }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &objectId) override { links.insert(objectId, key); }
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &objectId) override { links.remove(objectId); }
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
};

// Counts whose summaries were filled: each fill asks the record store for that person.
class CountingRecordStore : public QObject, public RecordStore
{
    Q_OBJECT

public:
    // One entry per request, with the person ids joined by commas. A request without a person list
    // is recorded as an empty string.
    QStringList asked;

    QHash<QString, QList<QCMKRecordPtr>> recordsForClassLabelsPersonsUID(const QString &, const std::optional<QStringList> &,
                                                                         const std::optional<QStringList> &personIds) override
    {
        asked.append(personIds.value_or(QStringList()).join(u','));
        return {};
    }
    QStringList labelsForSource(const QString &) override { return {}; }
    QList<QCKPersonPtr> personsForSourceForLabels(const QString &, const std::optional<QStringList> &) override { return {}; }
    QString nicerLabelForSourceForLabel(const QString &, const QString &) override { return {}; }
    QImage imageForSourceForLabel(const QString &, const QString &) override { return {}; }
    void cleanHtmlCache() override {}
};

class FakePresence : public QObject, public PresenceService
{
    Q_OBJECT

public:
    QHash<QString, QString> names; // person unique id to connected account

    bool isConnected(const QCKPersonPtr &person) override { return names.contains(person->uniqueId()); }
    Account connectedBuddyAccount(const QCKPersonPtr &person) override
    {
        // A person who is not in the table gets an account with both parts empty, in agreement
        // with isConnected().
        const QString name = names.value(person->uniqueId());
        return {name, name.isEmpty() ? QString() : QStringLiteral("AIM")};
    }
    bool hasChatAccount(const QCKPersonPtr &person) override { return names.contains(person->uniqueId()); }
};

// Card templates kept in memory: the default is every attribute.
class FakeTemplates : public QObject, public ContactTemplates
{
    Q_OBJECT

public:
    // Holds only the contacts whose template was changed; a contact without an entry falls back to
    // the full list in attributesForContactId().
    QHash<QString, QStringList> own;

    int ratingForContactId(const QString &) override { return 0; }
    void setRatingForContactId(int, const QString &) override {}
    QStringList allAttributes() override { return QCKPersonPage::allProperties(); }
    QStringList allLocalizedAttributes() override
    {
        QStringList names = QCKPersonPage::allProperties();
        // Keeps the order of allAttributes() and renames one entry, so the two lists still match
        // by position. The other titles are equal to their keys, which is why a test can look for
        // a menu item called "withPhones". The renamed key must be present, since replace() needs
        // a valid index.
        names.replace(names.indexOf(QStringLiteral("withPhonetic")), QStringLiteral("Phonetic names"));
        return names;
    }
    QStringList attributesForContactId(const QString &uniqueId) override { return own.value(uniqueId, allAttributes()); }
    void setAttributesForContactId(const QStringList &attributes, const QString &uniqueId) override
    {
        own.insert(uniqueId, attributes);
    }
    void suicideReload() override {}
    PersonComparison ratingComparison() override { return nullptr; }
};

QVariantMap address(const QString &street, const QString &city)
{
    return {{kABAddressStreetKey, street}, {kABAddressCityKey, city}, {kABAddressCountryKey, QStringLiteral("France")}};
}

// The window has to be exposed before it is grabbed, so that its layout has settled at the fixed
// size. A failed check here marks the test as failed but returns only from this helper.
void saveScreenshot(QWidget *window, const QString &name)
{
    window->resize(760, 560);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(window->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/") + name));
}

// Searches labels at any depth below the window and wants the whole text to be equal, so a label
// that merely contains the text does not count.
bool showsText(QWidget *window, const QString &text)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

// Runs the shell's quit protocol over the one manager, and counts the requests.
class FakeApplication : public QObject, public ApplicationTermination
{
    Q_OBJECT

public:
    // Must be set before terminate() is called, as it is used there without a check.
    QABContactWindowController *manager = nullptr;
    int requests = 0;
    bool quit = false;

    void terminate(QObject *) override
    {
        ++requests;
        // closeAllWindows() answers true when no window stands in the way. On false the edited
        // windows are told to ask their questions, and the quit waits until the manager calls
        // terminate() again after the answers.
        if (manager->closeAllWindows())
            quit = true;
        else
            manager->closeAllEditedWindows();
    }
};

// The person joins the shared address book and stays there for the rest of the run, so later tests
// see it too.
QCKPersonPtr addPerson(const QString &first)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(person);
    return person;
}

// Leaves the contact with an unsaved change: the name is typed into the form and nothing is saved.
// Selecting all first makes insert() replace the old name instead of adding to it.
void edit(QABContactLocalKeyNoteController *controller, const QString &first)
{
    controller->editContact(nullptr);
    QLineEdit *field = controller->form()->fieldForProperty(kABFirstNameProperty);
    field->selectAll();
    field->insert(first);
}

void answer(QWidget *window, const QString &button)
{
    // The question is looked up as a child of the window, so it must already be open, without
    // blocking the caller, when this runs. Buttons are matched by their exact text.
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

// Gives null when no item has the title, so callers that pass the result on to triggered() rely on
// the title being there.
QAction *itemTitled(QMenu *menu, const QString &title)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

QStringList checkedTitles(QMenu *menu)
{
    QStringList titles;
    for (QAction *item : menu->actions()) {
        if (item->isChecked())
            titles.append(item->text());
    }
    return titles;
}

} // namespace

class tst_QABContactWindowController : public QObject
{
    Q_OBJECT

private:
    // A member, not a local, because it stays registered from initTestCase() on, while the other
    // fakes live for one test and are unregistered at its end.
    FakeCategories m_categories;
    // Ann, Bob and Cid, in that order; the tests pick them by index.
    QList<QCKPersonPtr> m_people;

private slots:
    void initTestCase()
    {
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        for (const char *name : {"Ann", "Bob", "Cid"})
            m_people.append(addPerson(QString::fromLatin1(name)));
    }

    void cleanup()
    {
        // Runs the pending deleteLater() calls now, so that objects released by one test are gone
        // before the next begins. They are asked for by type because no event loop is running here
        // to deliver them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_categories.links.clear();
    }

    // Each row opens windows in turn, through several-contact operations (S) or single ones (1).
    void cascade_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QString>("openings");
        QTest::addColumn<QList<QPointF>>("origins");
        // Origins are lower left corners with y counted upwards from the bottom of the screen.
        // Each move goes 20 right and 20 down, so 100,200 is followed by 120,180.
        QTest::newRow("several on a screen 800 high") << QSizeF(1280, 800) << QSizeF(640, 560) << "SSS"
                                                      << QList<QPointF>{{100, 200}, {120, 180}, {140, 160}};
        // The first window sits at y 0, so the next would be at -20, below the screen. The cascade
        // restarts at x 130 with y = 600 - 420 - 32 = 148, and moves on from there to 150,128.
        QTest::newRow("below the screen restarts") << QSizeF(1280, 600) << QSizeF(480, 420) << "SSS"
                                                   << QList<QPointF>{{100, 0}, {130, 148}, {150, 128}};
        // The third window ends at 140 + 660 = 800 and just fits. The fourth would end at 820, so
        // it restarts at 130 with y = 800 - 300 - 32 = 468.
        QTest::newRow("too wide restarts") << QSizeF(800, 800) << QSizeF(660, 300) << "SSSS"
                                           << QList<QPointF>{{100, 200}, {120, 180}, {140, 160}, {130, 468}};
        // Only the third opening moves the cascade on, and the effect is first seen by the fourth.
        QTest::newRow("single openings stay") << QSizeF(1280, 800) << QSizeF(640, 560) << "11S1"
                                              << QList<QPointF>{{100, 200}, {100, 200}, {100, 200}, {120, 180}};
    }

    void cascade()
    {
        QFETCH(QSizeF, screen);
        QFETCH(QSizeF, window);
        QFETCH(QString, openings);
        QFETCH(QList<QPointF>, origins);
        WindowCascade cascade = WindowCascade::initial(screen.height());
        QList<QPointF> placed;
        for (const QChar opening : openings) {
            // The origin is taken before the move, so a move affects the next window and not this
            // one. A restart also has to happen in origin(), the only one of the two calls that is
            // given the sizes, and the cascade must remember it: the second row goes on from the
            // restarted point.
            placed.append(cascade.origin(screen, window));
            if (opening == u'S')
                cascade.moveOn();
        }
        QCOMPARE(placed, origins);
    }

    // The manager moves the cascade on for several-contact openings only, and puts each new
    // window at its point on the available part of the screen.
    void placement()
    {
        QABContactWindowController manager;
        // A copy of the state before anything is opened, used below to work out the expected place
        // independently of the manager.
        const WindowCascade start = manager.cascade();
        manager.openInSeparateWindowWithContact(m_people[0]);
        QCOMPARE(manager.cascade().deltax, start.deltax);
        QWidget *window = manager.controllerForContact(m_people[0]->uniqueId())->contactWindow();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Placed at the size it has before it is shown.
        const QSizeF size = QABContactLocalKeyNoteController(QString(), false).contactWindow()->frameGeometry().size();
        // origin() may restart the cascade and so change it; calling it on a copy takes the copy
        // through the same step as the manager's own cascade.
        WindowCascade expected = start;
        const QPointF origin = expected.origin(available.size(), size);
        // topLeftFor() turns the origin counted from the bottom into a top left corner as Qt wants
        // it. The cascade knows only the size of the available area, so the area's own offset, for
        // instance below a menu bar, is added afterwards.
        QCOMPARE(window->frameGeometry().topLeft(),
                 (WindowCascade::topLeftFor(origin, available.height(), size.height()) + available.topLeft()).toPoint());

        manager.openInSeparateWindow({m_people[1], m_people[2]});
        // Two contacts opened together move the cascade twice, 2 x 20 = 40.
        QCOMPARE(manager.cascade().deltax, expected.deltax + 40);
        QCOMPARE(manager.openContactIds().size(), 3);
    }

    // One window per contact: opening again brings it forward, and editing is not entered twice
    // (the edits stay).
    void oneWindowPerContact()
    {
        QABContactWindowController manager;
        manager.openInSeparateWindow({m_people[0]});
        QABContactLocalKeyNoteController *controller = manager.controllerForContact(m_people[0]->uniqueId());
        manager.openInSeparateWindow({m_people[0]});
        manager.openInSeparateWindowWithContact(m_people[0]);
        QCOMPARE(manager.openContactIds(), QStringList{m_people[0]->uniqueId()});
        // The same controller object, not merely one for the same contact: the later openings must
        // not have replaced it.
        QCOMPARE(manager.controllerForContact(m_people[0]->uniqueId()), controller);
        QVERIFY(!controller->isEditing());

        // The window is already open for viewing, and the same controller is switched to editing.
        manager.editInSeparateWindow({m_people[0]});
        QVERIFY(controller->isEditing());
        edit(controller, QStringLiteral("Anna"));
        manager.editInSeparateWindow({m_people[0]});
        manager.editInSeparateWindowWithContact(m_people[0]);
        // Entering editing a second time would refill the form from the stored person and show
        // "Ann" again.
        QCOMPARE(controller->form()->fieldForProperty(kABFirstNameProperty)->text(), QStringLiteral("Anna"));
        QVERIFY(manager.editedContact(m_people[0]));
        QVERIFY(!manager.editedContact(m_people[1]));
        QCOMPARE(manager.contactControllerDictionary(), QList<QCKPersonPtr>{m_people[0]});

        // Forced closing asks nothing.
        manager.forceClosingWindowsForContacts({m_people[0], m_people[1]});
        // Bob has no window here; naming him in the list must not disturb the closing of Ann's.
        QVERIFY(manager.openContactIds().isEmpty());
        // The typed "Anna" was never saved, so it goes away with the window and the person keeps
        // the old name.
        QCOMPARE(m_people[0]->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
    }

    void openById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("opens");
        const QString full = QCKAddressBook::sharedAddressBook()->people().value(0)->uniqueId();
        // Cuts the id at the colon, as callers may hold it without its suffix; both forms must
        // find the same person.
        QTest::newRow("bare") << full.left(full.indexOf(u':')) << true;
        QTest::newRow("with :ABPerson") << full << true;
        QTest::newRow("unknown") << QStringLiteral("NO-SUCH-ID") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void openById()
    {
        QFETCH(QString, id);
        QFETCH(bool, opens);
        QABContactWindowController manager;
        manager.openInSeparateWindowWithContactId(id);
        QCOMPARE(manager.openContactIds().size(), opens ? 1 : 0);
        // For a known id this must reuse the window opened just above, so the count stays at 1. An
        // unknown or empty id still opens nothing.
        manager.editInSeparateWindowWithContactId(id);
        QCOMPARE(manager.openContactIds().size(), opens ? 1 : 0);
        if (opens)
            QVERIFY(manager.controllerForContact(manager.openContactIds().first())->isEditing());
    }

    void quitProtocol_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("quit");
        QTest::newRow("Don't Save") << "Don't Save" << true;
        QTest::newRow("Cancel") << "Cancel" << false;
    }

    // Three windows, the second edited: the first closes and the answer is NO; the edited one
    // asks; after Don't Save the application quits, after Cancel the quit is over for good.
    void quitProtocol()
    {
        QFETCH(QString, choice);
        QFETCH(bool, quit);
        QABContactWindowController manager;
        FakeApplication application;
        application.manager = &manager;
        // The manager finds the application through this name when it wants to resume the quit, so
        // the fake must be registered before the question is answered.
        ClassRegistry::registerObject<FakeApplication, ApplicationTermination>(ClassName::QABApplication, &application);
        manager.openInSeparateWindow(m_people);
        QABContactLocalKeyNoteController *edited = manager.controllerForContact(m_people[1]->uniqueId());
        edit(edited, QStringLiteral("Bobby"));
        // Kept apart from the controller, because the answer has to be given through the window
        // that owns the question.
        QWidget *editedWindow = edited->contactWindow();

        QVERIFY(!manager.closeAllWindows());
        // The closing goes in opening order and stops at the first edited window, so Cid's window,
        // behind it, is still open although nothing in it was changed.
        QCOMPARE(manager.openContactIds(), QStringList({m_people[1]->uniqueId(), m_people[2]->uniqueId()}));
        manager.closeAllEditedWindows();
        // While the question is open the manager remembers that a quit is under way; this is what
        // makes it call terminate() again after Don't Save.
        QVERIFY(manager.mustCloseAllWindow());
        answer(editedWindow, choice);
        QCOMPARE(application.quit, quit);
        // The first round was run by hand above, so only requests from the manager are counted.
        // Don't Save gives one, which closes the last window and quits; Cancel gives none.
        QCOMPARE(application.requests, quit ? 1 : 0);
        QCOMPARE(manager.openContactIds().size(), quit ? 0 : 2);
        QVERIFY(!manager.mustCloseAllWindow());
        if (!quit) {
            // A later close of another window is no longer part of a quit.
            manager.controllerForContact(m_people[2]->uniqueId())->contactWindow()->close();
            QCOMPARE(manager.openContactIds(), QStringList{m_people[1]->uniqueId()});
            QCOMPARE(application.requests, 0);
        }
        // The fake is a local object, so its name is taken out of the registry before it goes out
        // of scope.
        ClassRegistry::unregisterClass(ClassName::QABApplication);
    }

    // Task changes reload the summaries of the contacts named; category changes rebuild the
    // menus; phone-format changes reload every card.
    void notifications()
    {
        CountingRecordStore store;
        ClassRegistry::registerObject<CountingRecordStore, RecordStore>(ClassName::QCMKRecordManager, &store);
        QABContactWindowController manager;
        manager.openInSeparateWindow({m_people[0], m_people[1]});
        // Opening the windows has already filled their summaries, and those requests must not
        // count.
        store.asked.clear();

        NotificationCenter::defaultCenter()->postNotification(
            QString::fromLatin1(QABTaskReloadNotification), nullptr,
            {{QString::fromLatin1(QABTaskReloadContactIdsKey), QStringList{m_people[1]->uniqueId(), QStringLiteral("gone")}}});
        // Ann's window is open but not named, and "gone" is named but has no window, so exactly
        // one request is left.
        QCOMPARE(store.asked, QStringList{m_people[1]->uniqueId()});

        m_categories.keys.append(QStringLiteral("club"));
        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("QABLabelChangedNotification"));
        // The menu is fetched after the notification, as the rebuild may have given the button
        // another one.
        QMenu *menu = manager.controllerForContact(m_people[0]->uniqueId())->labelButton()->menu();
        QVERIFY(itemTitled(menu, QStringLiteral("Club")));
        // The category fake is shared, so the extra key is removed for the tests that follow.
        m_categories.keys.removeLast();

        // The changed name serves as a marker: the card can show "Annie" only if it was rendered
        // again.
        m_people[0]->setValueForProperty(QStringLiteral("Annie"), kABFirstNameProperty);
        m_people[0]->removeURLs();
        NotificationCenter::defaultCenter()->postNotification(QStringLiteral("QABPhoneFormattersChangedNotification"));
        QVERIFY(manager.controllerForContact(m_people[0]->uniqueId())->cardView()->toPlainText().contains(u"Annie"));
        // Later tests use the same person and expect the old name.
        m_people[0]->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
        m_people[0]->removeURLs();
        ClassRegistry::unregisterClass(ClassName::QCMKRecordManager);
    }

    // A window shows its contact's connected account when it opens and when presence changes.
    void presenceStatus()
    {
        FakePresence presence;
        presence.names.insert(m_people[0]->uniqueId(), QStringLiteral("ann.lee"));
        // Registered before any window opens, since the first check is made without a reload.
        ClassRegistry::registerObject<FakePresence, PresenceService>(ClassName::QABBuddyStatus, &presence);
        QABContactWindowController manager;
        manager.openInSeparateWindow({m_people[0], m_people[1]});
        QWidget *ann = manager.controllerForContact(m_people[0]->uniqueId())->contactWindow();
        QWidget *bob = manager.controllerForContact(m_people[1]->uniqueId())->contactWindow();
        QVERIFY(showsText(ann, QStringLiteral("ann.lee")));
        presence.names.insert(m_people[1]->uniqueId(), QStringLiteral("bob.roe"));
        // Bob's window opened while he had no account, so the new one must come from this reload.
        manager.reloadIChatStatus();
        QVERIFY(showsText(bob, QStringLiteral("bob.roe")));
        ClassRegistry::unregisterClass(ClassName::QABBuddyStatus);
    }

    // The pop-up ticks the contact's category, else "No Category"; a choice replaces the link.
    void categoryPopup()
    {
        QABContactWindowController manager;
        manager.openInSeparateWindowWithContact(m_people[2]);
        QABContactLocalKeyNoteController *controller = manager.controllerForContact(m_people[2]->uniqueId());
        QToolButton *button = controller->labelButton();
        QMenu *menu = button->menu();
        QCOMPARE(button->text(), QStringLiteral("No Category"));
        // The ticks are brought up to date when the menu is about to show, so emitting the signal
        // is enough to refresh them.
        emit menu->aboutToShow();
        QCOMPARE(checkedTitles(menu), QStringList{QStringLiteral("No Category")});

        // The link is changed behind the controller's back, which shows that the ticks are read
        // from the service at each showing and not remembered from the last choice.
        m_categories.links.insert(m_people[2]->uniqueId(), QStringLiteral("work"));
        emit menu->aboutToShow();
        QCOMPARE(checkedTitles(menu), QStringList{QStringLiteral("Work")});

        // Emitting the menu's signal passes the item to the controller without Qt triggering the
        // action itself, so the result depends on the controller's handling alone.
        emit menu->triggered(itemTitled(menu, QStringLiteral("Home")));
        QCOMPARE(m_categories.links.value(m_people[2]->uniqueId()), QStringLiteral("home"));
        QCOMPARE(button->text(), QStringLiteral("Home"));

        emit menu->triggered(itemTitled(menu, QStringLiteral("No Category")));
        // The link must be gone altogether, not kept with an empty key.
        QVERIFY(!m_categories.links.contains(m_people[2]->uniqueId()));
        QCOMPARE(button->text(), QStringLiteral("No Category"));
    }
    // Unticking a group takes its fields off the card and keeps the choice as the contact's own
    // template; the ticks follow it, and a window opened again shows the short card.
    void cardTemplateMenu()
    {
        FakeTemplates templates;
        ClassRegistry::registerObject<FakeTemplates, ContactTemplates>(ClassName::QABContactTemplateController, &templates);
        // A person of its own, so the phonetic name and the phone do not show up on the cards of
        // the shared contacts.
        QCKPersonPtr person = addPerson(QStringLiteral("Hana"));
        person->setValueForProperty(QStringLiteral("Hanako-yomi"), kABFirstNamePhoneticProperty);
        QCKMultiValue phones;
        phones.addValue(QStringLiteral("+33 1 23 45 67 89"), kABPhoneWorkLabel);
        person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
        QABContactWindowController manager;
        manager.openInSeparateWindowWithContact(person);
        QABContactLocalKeyNoteController *controller = manager.controllerForContact(person->uniqueId());
        QMenu *menu = controller->templateMenu();
        QVERIFY(controller->cardView()->toPlainText().contains(u"Hanako-yomi"));
        emit menu->aboutToShow();
        // No template is stored for this contact yet, so the full list applies and each item is
        // ticked.
        QCOMPARE(checkedTitles(menu).size(), QCKPersonPage::allProperties().size());

        emit menu->triggered(itemTitled(menu, QStringLiteral("Phonetic names")));
        QVERIFY(!controller->cardView()->toPlainText().contains(u"Hanako-yomi"));
        // The rest of the card must survive; only the fields of the unticked group go.
        QVERIFY(controller->cardView()->toPlainText().contains(u"+33 1 23 45 67 89"));
        QVERIFY(!templates.own.value(person->uniqueId()).contains(u"withPhonetic"));
        emit menu->aboutToShow();
        QVERIFY(!checkedTitles(menu).contains(u"Phonetic names"));
        QCOMPARE(checkedTitles(menu).size(), QCKPersonPage::allProperties().size() - 1);

        emit menu->triggered(itemTitled(menu, QStringLiteral("withPhones")));
        controller->contactWindow()->close();
        // Closing may leave the old window to deleteLater(). Running those deletions here makes
        // the next opening build a new window, which has to read the stored template.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.openInSeparateWindowWithContact(person);
        // Fetched again because the earlier pointer belongs to the closed window and may no longer
        // be valid.
        controller = manager.controllerForContact(person->uniqueId());
        QVERIFY(!controller->cardView()->toPlainText().contains(u"+33 1 23 45 67 89"));
        // The phonetic name is still off the card, so this match comes from the first name itself
        // and not from "Hanako-yomi".
        QVERIFY(controller->cardView()->toPlainText().contains(u"Hana"));

        // Ticking a group again puts it back.
        emit controller->templateMenu()->triggered(itemTitled(controller->templateMenu(), QStringLiteral("Phonetic names")));
        QVERIFY(controller->cardView()->toPlainText().contains(u"Hanako-yomi"));

        // A short card: the name, phones and e-mail only.
        templates.own.insert(person->uniqueId(), {QStringLiteral("withPhones"), QStringLiteral("withEmail")});
        controller->reloadContactWebView();
        saveScreenshot(controller->contactWindow(), QStringLiteral("contact-window-short-template.png"));
        ClassRegistry::unregisterClass(ClassName::QABContactTemplateController);
    }

    // Choosing an address of the card shows that address alone in the window's map pane.
    void mapPane()
    {
        QCKPersonPtr person = addPerson(QStringLiteral("Mara"));
        QCKMultiValue addresses;
        addresses.addValue(address(QStringLiteral("1 rue Haute"), QStringLiteral("Lyon")), kABAddressWorkLabel);
        addresses.addValue(address(QStringLiteral("9 quai Bas"), QStringLiteral("Nantes")), kABAddressHomeLabel);
        person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
        QABContactWindowController manager;
        manager.openInSeparateWindowWithContact(person);
        QABContactLocalKeyNoteController *controller = manager.controllerForContact(person->uniqueId());
        QVERIFY(!controller->isMapPaneShown());
        // The card links each address by its position in the multi-value, counted from 0, so
        // cwaddress:1 is the second one, in Nantes.
        QVERIFY(controller->cardView()->toHtml().contains(u"cwaddress:1"));

        emit controller->cardView()->anchorClicked(QUrl(QStringLiteral("cwaddress:1")));
        QVERIFY(controller->isMapPaneShown());
        MapController *map = controller->contactMapController();
        // One row although the contact has two addresses. The next click must replace this row,
        // not add a second.
        QCOMPARE(map->rowCount(), 1);
        QVERIFY(map->printedAddressAt(0).contains(u"Nantes"));
        emit controller->cardView()->anchorClicked(QUrl(QStringLiteral("cwaddress:0")));
        QCOMPARE(map->rowCount(), 1);
        QVERIFY(map->printedAddressAt(0).contains(u"Lyon"));
        // An index the contact does not have shows nothing new.
        emit controller->cardView()->anchorClicked(QUrl(QStringLiteral("cwaddress:7")));
        QVERIFY(map->printedAddressAt(0).contains(u"Lyon"));
        saveScreenshot(controller->contactWindow(), QStringLiteral("contact-window-map.png"));

        // A window the manager does not hold is left alone.
        QABContactLocalKeyNoteController stranger(QString(), false);
        // The manager is handed a window, not a contact, and has to find the controller from it;
        // this one was created outside the manager, so the search finds none.
        manager.showMapAddressForWindow(address(QStringLiteral("2 rue Basse"), QStringLiteral("Metz")), stranger.contactWindow());
        QVERIFY(!stranger.isMapPaneShown());
        QCOMPARE(stranger.contactMapController()->rowCount(), 0);
    }
};

CW_TEST_MAIN(tst_QABContactWindowController)
#include "tst_QABContactWindowController.moc"
