#pragma once

#include "Contracts/Communications.h"

#include <QObject>

class QABTigerInstantMessageController;

// Instant-messaging presence as the contacts mode and the contact windows ask it. Every
// question goes to the controller of this system's presence service. Presence learnt from the
// address book's buddy-status notices, which older systems sent, is not built: no such service
// exists here.
class QABBuddyStatus : public QObject, public PresenceService
{
    Q_OBJECT

public:
    static QABBuddyStatus *sharedInstance();
    // Over `controller`, which must outlive the facade (tests).
    explicit QABBuddyStatus(QABTigerInstantMessageController *controller, QObject *parent = nullptr);

    bool isConnected(const QCKPersonPtr &person) override;
    Account connectedBuddyAccount(const QCKPersonPtr &person) override;
    bool hasChatAccount(const QCKPersonPtr &person) override;

private:
    QABTigerInstantMessageController *m_buddyStatusController;
};
