/*
 * Passes each presence question unchanged to the controller it was built over and holds no state
 * but that pointer, which it does not own.
 */
#include "Modules/Chat/QABBuddyStatus.h"

#include "Modules/Chat/QABTigerInstantMessageController.h"
#include "Platform/ClassRegistry.h"

CW_REGISTER_SHARED_CLASS(QABBuddyStatus, PresenceService);

// Made on the first call and never deleted. Making it also makes the shared controller, so both
// last until the program ends and the pointer stays valid.
QABBuddyStatus *QABBuddyStatus::sharedInstance()
{
    // Every system this program runs on answers presence through its presence service.
    static QABBuddyStatus *instance = new QABBuddyStatus(QABTigerInstantMessageController::sharedInstance());
    return instance;
}

QABBuddyStatus::QABBuddyStatus(QABTigerInstantMessageController *controller, QObject *parent)
    : QObject(parent), m_buddyStatusController(controller)
{
}

bool QABBuddyStatus::isConnected(const QCKPersonPtr &person)
{
    return m_buddyStatusController->isConnected(person);
}

PresenceService::Account QABBuddyStatus::connectedBuddyAccount(const QCKPersonPtr &person)
{
    return m_buddyStatusController->connectedBuddyAccount(person);
}

bool QABBuddyStatus::hasChatAccount(const QCKPersonPtr &person)
{
    return m_buddyStatusController->hasChatAccount(person);
}
