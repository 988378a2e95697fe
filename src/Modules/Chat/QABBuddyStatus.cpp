#include "Modules/Chat/QABBuddyStatus.h"

#include "Modules/Chat/QABTigerInstantMessageController.h"
#include "Platform/ClassRegistry.h"

CW_REGISTER_SHARED_CLASS(QABBuddyStatus, PresenceService);

QABBuddyStatus *QABBuddyStatus::sharedInstance()
{
    // The 10.3 controller serves only a system this program does not run on.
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
