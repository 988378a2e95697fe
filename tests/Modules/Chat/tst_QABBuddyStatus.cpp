/*
 * Checks how chat presence is worked out for a person and how its changes reach the views. A fake
 * service stands under the real controller, and QABBuddyStatus asks through that controller, so
 * each answer comes from the lists a test has filled in. In the other direction the service's
 * change signal passes through the controller to three fake views found in the class registry,
 * which write to one shared journal. That journal and its list of threads are global, so a test
 * clears them before it announces a change. The last test takes the presence object from the
 * registry, with no service supplied.
 */
#include "QuietContactMode.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Modules/Chat/InstantMessageService.h"
#include "Modules/Chat/QABBuddyStatus.h"
#include "Modules/Chat/QABTigerInstantMessageController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"

#include <QHash>
#include <QTest>
#include <QThread>

namespace {

using Status = InstantMessageService::PersonStatus;

// A presence service set up by each test, noting which services were asked about screen names.
class FakeService : public InstantMessageService
{
public:
    // One chat service as the fake reports it. The rows fill it by position, so the order of the
    // fields matters to them.
    struct Service
    {
        QString name;
        ServiceStatus status = LoggedIn;
        QStringList screenNames;                   // the person's, in order
        QHash<QString, PersonStatus> statuses;     // by screen name
        QList<ScreenNameInfo> preferred;
    };
    // Kept in the order that allServices() reports. A test can thus put another service ahead of
    // AIM and see whether the order matters.
    QList<Service> services;
    // Mutable because the query that fills it is const. It grows with each query and is never
    // cleared, so it has to be checked before further questions are asked.
    mutable QStringList asked;

    // The first service of that name, or null. The pointer leads into the list and holds only as
    // long as the list is unchanged.
    const Service *find(const QString &name) const
    {
        for (const Service &service : services) {
            if (service.name == name)
                return &service;
        }
        return nullptr;
    }
    QStringList allServices() const override
    {
        QStringList names;
        for (const Service &service : services)
            names.append(service.name);
        return names;
    }
    bool hasService(const QString &name) const override { return find(name); }
    // A name that is not in the list counts as logged out, not as an error.
    ServiceStatus serviceStatus(const QString &name) const override { return find(name) ? find(name)->status : LoggedOut; }
    QStringList screenNamesForPerson(const QString &name, const QCKPersonPtr &) const override
    {
        // Noted before the look-up, so a question about an unknown service is recorded too. The
        // person is ignored: the names belong to whoever is asked about.
        asked.append(name);
        return find(name) ? find(name)->screenNames : QStringList();
    }
    PersonStatus statusForScreenName(const QString &name, const QString &screenName) const override
    {
        // Both an unknown service and a screen name without an entry count as Offline.
        return find(name) ? find(name)->statuses.value(screenName, Offline) : Offline;
    }
    QList<ScreenNameInfo> infoForPreferredScreenNames(const QString &name) const override
    {
        return find(name) ? find(name)->preferred : QList<ScreenNameInfo>();
    }
};

// Everyone told of a change, in one journal, with the thread each call came on.
QStringList journal;
// Runs parallel to the journal: entry i is the thread on which call i arrived.
QList<QThread *> threads;

void note(const QString &call)
{
    journal.append(call);
    threads.append(QThread::currentThread());
}

class Shell : public QObject, public MainWindowController
{
public:
    QABMainWindow *mainWindow() const override { return nullptr; }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    // The one call of the shell that a presence change should cause. The others do nothing and
    // leave no trace.
    void reloadMainWindow() override { note("QABController.reloadMainWindow"); }
    void displayBadgeWithNumber(const QString &) override {}
};

class Card : public ContactWebViewController
{
public:
    QCKPersonPtr owner() override { return nullptr; }
    void displayOwnerIfNecessary(const QCKPersonPtr &) override {}
    void reloadIChatStatus() override { note("webViewController.reloadIChatStatus"); }
};

// Adds a web view to the quiet mode, so that the call for the contact card can be seen.
class ContactMode : public QuietContactMode
{
public:
    Card card;
    ContactWebViewController *webViewController() override { return &card; }
};

class ContactWindows : public QObject, public ContactWindowManager
{
public:
    void reloadSLViewForContact(const QCKPersonPtr &) override {}
    void reloadSLViewForAllContacts() override {}
    void reloadWebViewForAllContacts() override {}
    void reloadIChatStatus() override { note("QABContactWindowController.reloadIChatStatus"); }
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
};

// An AIM service with the single screen name "alice" and no preferred names. The service's state
// and alice's own are set apart, because the rows play one against the other.
FakeService::Service aim(InstantMessageService::ServiceStatus status, Status alice)
{
    return {QStringLiteral("AIM"), status, {"alice"}, {{"alice", alice}}, {}};
}

} // namespace

// Lets lists of the type travel through a test data column. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeService::Service)

class tst_QABBuddyStatus : public QObject
{
    Q_OBJECT

private slots:
    void presence_data();
    void presence();
    void changesReachTheViewsOnTheMainThread();
    void thisSystemHasNoPresence();
};

void tst_QABBuddyStatus::presence_data()
{
    using S = InstantMessageService;
    QTest::addColumn<QList<FakeService::Service>>("services");
    QTest::addColumn<bool>("connected");
    // The account expected from connectedBuddyAccount(), with its service in the next column. Both
    // are empty when no account qualifies.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("hasChatAccount");
    // The services isConnected asked for the person's screen names.
    QTest::addColumn<QStringList>("askedWhileConnecting");

    QTest::newRow("available") << QList{aim(S::LoggedIn, S::Available)} << true << "alice" << "AIM" << true
                               << QStringList{"AIM"};
    // Idle and away give neither a connection nor an account, although the service is signed on
    // and was asked. The person still has a chat account, for which a screen name is enough.
    QTest::newRow("idle is not online") << QList{aim(S::LoggedIn, S::Idle)} << false << "" << "" << true
                                        << QStringList{"AIM"};
    QTest::newRow("away is not online") << QList{aim(S::LoggedIn, S::Away)} << false << "" << "" << true
                                        << QStringList{"AIM"};
    // A service not signed on is not asked by isConnected; the account ignores its state.
    QTest::newRow("logged out") << QList{aim(S::LoggedOut, S::Available)} << false << "alice" << "AIM" << true
                                << QStringList();
    QTest::newRow("disconnected") << QList{aim(S::Disconnected, S::Available)} << false << "alice" << "AIM" << true
                                  << QStringList();
    QTest::newRow("logging out") << QList{aim(S::LoggingOut, S::Available)} << false << "alice" << "AIM" << true
                                 << QStringList();
    // Unlike LoggingOut, this state lets isConnected() ask the service, and alice's status then
    // decides.
    QTest::newRow("logging in counts as signed on") << QList{aim(S::LoggingIn, S::Available)} << true << "alice"
                                                    << "AIM" << true << QStringList{"AIM"};
    const FakeService::Service jabber{"Jabber", S::LoggedIn, {"al@jabber.org"}, {{"al@jabber.org", S::Available}}, {}};
    // Jabber is listed first and its name is available too, yet AIM is asked first. As AIM already
    // has an answer, Jabber is not asked at all.
    QTest::newRow("AIM before the others") << QList{jabber, aim(S::LoggedIn, S::Available)} << true << "alice" << "AIM"
                                           << true << QStringList{"AIM"};
    // Here AIM has nobody online, so the search goes on to Jabber; both appear in the list, AIM
    // first.
    QTest::newRow("the others when AIM is offline") << QList{aim(S::LoggedIn, S::Offline), jabber} << true
                                                    << "al@jabber.org" << "Jabber" << true
                                                    << QStringList{"AIM", "Jabber"};
    const FakeService::Service bonjour{"Bonjour", S::LoggedIn, {"alice@mac"}, {{"alice@mac", S::Available}}, {}};
    // Bonjour is not even asked by isConnected(), though its name is available. It still counts
    // for hasChatAccount().
    QTest::newRow("Bonjour is left out but has an account") << QList{bonjour} << false << "" << "" << true
                                                            << QStringList();
    // "bob" is preferred but is not one of the person's names, so he is passed over. "ally" is in
    // both lists and wins over "alice", who comes first among the person's own names.
    FakeService::Service twoNames{"AIM", S::LoggedIn, {"alice", "ally"}, {{"alice", S::Available}, {"ally", S::Available}},
                                  {{"bob", S::Available}, {"ally", S::Available}}};
    QTest::newRow("preferred screen names first") << QList{twoNames} << true << "ally" << "AIM" << true
                                                  << QStringList{"AIM"};
    FakeService::Service offlinePreferred = twoNames;
    // "ally" is Away as a preferred name, so the choice falls back to the person's own list, where
    // "alice" is the first one available.
    offlinePreferred.preferred = {{"ally", S::Away}};
    QTest::newRow("an offline preferred name is passed over") << QList{offlinePreferred} << true << "alice" << "AIM"
                                                              << true << QStringList{"AIM"};
    const FakeService::Service noNames{"AIM", S::LoggedIn, {}, {}, {}};
    // The service is asked but knows no screen name for the person, which is the difference
    // between this row and the ones with an account.
    QTest::newRow("no account") << QList{noNames} << false << "" << "" << false << QStringList{"AIM"};
    QTest::newRow("no service") << QList<FakeService::Service>() << false << "" << "" << false << QStringList();
}

void tst_QABBuddyStatus::presence()
{
    QFETCH(QList<FakeService::Service>, services);
    QFETCH(bool, connected);
    QFETCH(QString, name);
    QFETCH(QString, service);
    QFETCH(bool, hasChatAccount);
    QFETCH(QStringList, askedWhileConnecting);
    FakeService platform;
    platform.services = services;
    // Service, controller and presence are declared in this order because each is given a pointer
    // to the one before; they are destroyed in reverse.
    QABTigerInstantMessageController controller(&platform);
    QABBuddyStatus presence(&controller);
    const QCKPersonPtr person = QCKPerson::create();

    QCOMPARE(presence.isConnected(person), connected);
    // Checked right after isConnected(), since the two questions below may add to the list as
    // well.
    QCOMPARE(platform.asked, askedWhileConnecting);
    const PresenceService::Account account = presence.connectedBuddyAccount(person);
    QCOMPARE(account.name, name);
    QCOMPARE(account.service, service);
    QCOMPARE(presence.hasChatAccount(person), hasChatAccount);
}

void tst_QABBuddyStatus::changesReachTheViewsOnTheMainThread()
{
    Shell shell;
    ContactMode contacts;
    ContactWindows windows;
    // The three views are registered under the names of the real classes. The objects are local,
    // so each is unregistered again before the test ends.
    ClassRegistry::registerObject<Shell, MainWindowController>(ClassName::QABController, &shell);
    ClassRegistry::registerObject<ContactMode, ContactModeController>(ClassName::QABAddressBookController, &contacts);
    ClassRegistry::registerObject<ContactWindows, ContactWindowManager>(ClassName::QABContactWindowController, &windows);
    FakeService platform;
    QABTigerInstantMessageController controller(&platform);
    journal.clear();
    threads.clear();

    // Announced on another thread: nothing runs there.
    QThread *announcer = QThread::create([&platform] { emit platform.presenceChanged(); });
    announcer->start();
    // After this the signal has been emitted in full, so an empty journal means that the change
    // was queued and not just late.
    announcer->wait();
    delete announcer;
    QVERIFY(journal.isEmpty());
    // Runs what is queued for the controller here on the main thread, without needing an event
    // loop.
    QCoreApplication::sendPostedEvents(&controller);
    QCoreApplication::sendPostedEvents(&controller);
    // The exact comparison fixes the order as well as the number: each view is told once, the main
    // window last.
    QCOMPARE(journal, (QStringList{"webViewController.reloadIChatStatus", "QABContactWindowController.reloadIChatStatus",
                                   "QABController.reloadMainWindow"}));
    for (QThread *thread : threads)
        QCOMPARE(thread, QThread::currentThread());

    // Without the contacts mode and the shell, only the contact windows hear of it.
    ClassRegistry::unregisterClass(ClassName::QABController);
    ClassRegistry::unregisterClass(ClassName::QABAddressBookController);
    journal.clear();
    // Emitted on the main thread this time. With two of the three views gone, the change must pass
    // over them and still reach the contact windows.
    emit platform.presenceChanged();
    QCoreApplication::sendPostedEvents(&controller);
    QCOMPARE(journal, QStringList{"QABContactWindowController.reloadIChatStatus"});
    ClassRegistry::unregisterClass(ClassName::QABContactWindowController);
}

void tst_QABBuddyStatus::thisSystemHasNoPresence()
{
    QStringList logged;
    // Set before the first look-up, because that is when the message about the absent service is
    // logged.
    Log::setSink([&logged](const QString &line) { logged.append(line); });
    PresenceService *presence = ClassRegistry::find<PresenceService>(ClassName::QABBuddyStatus);
    QVERIFY(presence);
    // A second look-up must give the same object and not a new one. The single log line expected
    // below confirms it.
    QCOMPARE(ClassRegistry::find<PresenceService>(ClassName::QABBuddyStatus), presence);
    // The sink refers to a local list, so it is taken out before that list goes away.
    Log::setSink({});
    QCOMPARE(logged.size(), 1);
    QVERIFY(logged.first().startsWith(QLatin1String("NoInstantMessageService: ")));

    const QCKPersonPtr person = QCKPerson::create();
    // Even with a name on the card, each question gets a plain "none": not connected, an empty
    // account and no chat account.
    person->setValueForProperty(QStringLiteral("alice"), kABFirstNameProperty);
    QVERIFY(!presence->isConnected(person));
    const PresenceService::Account account = presence->connectedBuddyAccount(person);
    QCOMPARE(account.name, QString());
    QCOMPARE(account.service, QString());
    QVERIFY(!presence->hasChatAccount(person));
}

CW_TEST_MAIN(tst_QABBuddyStatus)
#include "tst_QABBuddyStatus.moc"
