/*
 * Answers whether a contact is online, under which account, and whether it has a chat account at
 * all, by asking the service afresh each time; no presence is stored here. The three public
 * questions first check the service and the person, and the private helpers rely on that check.
 * Changes travel the other way: the service's signal leads to somethingChanged, which has the card
 * view, the contact windows and the main window refreshed.
 */
#include "Modules/Chat/QABTigerInstantMessageController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Modules/Chat/NoInstantMessageService.h"
#include "Platform/ClassRegistry.h"

#include <QCoreApplication>

QABTigerInstantMessageController *QABTigerInstantMessageController::sharedInstance()
{
    // The application object owns the service while the controller is never deleted. Once the
    // service is gone, m_service turns null and the questions answer no or empty.
    static QABTigerInstantMessageController *instance =
        new QABTigerInstantMessageController(new NoInstantMessageService(QCoreApplication::instance()));
    return instance;
}

QABTigerInstantMessageController::QABTigerInstantMessageController(InstantMessageService *service, QObject *parent)
    : QObject(parent), m_service(service)
{
    // Queued when the service announces from another thread, so the work runs on this one's.
    connect(service, &InstantMessageService::presenceChanged, this, &QABTigerInstantMessageController::somethingChanged);
}

// Names the states that are not signed on, so everything else counts as signed on, LoggingIn
// included: 0 to 2 give false, 3 and 4 give true.
bool QABTigerInstantMessageController::isSignedOn(int status)
{
    return status != InstantMessageService::LoggedOut && status != InstantMessageService::Disconnected
           && status != InstantMessageService::LoggingOut;
}

// Keeps the service's own order, which decides the account found when a contact is online in
// several of them.
QStringList QABTigerInstantMessageController::otherServices() const
{
    QStringList services;
    for (const QString &service : m_service->allServices()) {
        if (service != FirstService && service != LocalService)
            services.append(service);
    }
    return services;
}

bool QABTigerInstantMessageController::hasOnlineScreenName(const QString &service, const QCKPersonPtr &person) const
{
    const QStringList names = m_service->screenNamesForPerson(service, person);
    return std::any_of(names.cbegin(), names.cend(), [this, &service](const QString &name) {
        return m_service->statusForScreenName(service, name) == InstantMessageService::Available;
    });
}

// A preferred name counts only if the contact has it too. With names a and b both available and b
// preferred, the result is b; with none preferred it is a, the first in the contact's list.
QString QABTigerInstantMessageController::onlineScreenName(const QString &service, const QCKPersonPtr &person) const
{
    const QStringList names = m_service->screenNamesForPerson(service, person);
    for (const InstantMessageService::ScreenNameInfo &preferred : m_service->infoForPreferredScreenNames(service)) {
        if (names.contains(preferred.screenName) && preferred.status == InstantMessageService::Available)
            return preferred.screenName;
    }
    for (const QString &name : names) {
        if (m_service->statusForScreenName(service, name) == InstantMessageService::Available)
            return name;
    }
    return {};
}

// Needs both a signed-on service and an available screen name in it, and stops at the first match.
bool QABTigerInstantMessageController::isConnected(const QCKPersonPtr &person) const
{
    if (!m_service || !person)
        return false;
    // FirstService is a fixed name and may not exist on the system, hence hasService; the names
    // from otherServices come from the service's own list.
    if (m_service->hasService(FirstService) && isSignedOn(m_service->serviceStatus(FirstService))
        && hasOnlineScreenName(FirstService, person))
        return true;
    for (const QString &service : otherServices()) {
        if (isSignedOn(m_service->serviceStatus(service)) && hasOnlineScreenName(service, person))
            return true;
    }
    return false;
}

// Because the sign-on state is left out, an account can be returned for a contact that isConnected
// reports as offline.
PresenceService::Account QABTigerInstantMessageController::connectedBuddyAccount(const QCKPersonPtr &person) const
{
    if (!m_service || !person)
        return {};
    // The service's state is not looked at here.
    if (m_service->hasService(FirstService)) {
        if (const QString name = onlineScreenName(FirstService, person); !name.isEmpty())
            return {name, FirstService};
    }
    for (const QString &service : otherServices()) {
        if (const QString name = onlineScreenName(service, person); !name.isEmpty())
            return {name, service};
    }
    return {};
}

// Having a screen name is enough, whatever its state. This asks all services, LocalService
// included, which the two questions above leave out.
bool QABTigerInstantMessageController::hasChatAccount(const QCKPersonPtr &person) const
{
    if (!m_service || !person)
        return false;
    const QStringList services = m_service->allServices();
    return std::any_of(services.cbegin(), services.cend(), [this, &person](const QString &service) {
        return !m_service->screenNamesForPerson(service, person).isEmpty();
    });
}

void QABTigerInstantMessageController::somethingChanged()
{
    // Queued, so the main window reloads after this call has returned and the views below have
    // been refreshed. The shell is looked up only when the call runs, and the call is dropped if
    // the controller is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [] {
            if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
                shell->reloadMainWindow();
        },
        Qt::QueuedConnection);
    // The address book, its card view and the window manager may each be absent; the refresh then
    // skips them.
    if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController)) {
        if (ContactWebViewController *card = contacts->webViewController())
            card->reloadIChatStatus();
    }
    if (auto *windows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController))
        windows->reloadIChatStatus();
}
