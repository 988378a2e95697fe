#pragma once

#include "Contracts/Communications.h"
#include "Contracts/ContractTypes.h"

#include <QObject>
#include <QPointer>

class InstantMessageService;

// Presence over the platform's instant-messaging service: a contact is online when one of its
// screen names is available in a signed-on service, the "AIM" service asked first and the
// "Bonjour" service never. A change announced by the service, on any thread, redraws the main
// window and has the card view and the contact windows show presence again, on the main thread.
class QABTigerInstantMessageController : public QObject
{
    Q_OBJECT

public:
    static inline const QString FirstService = QStringLiteral("AIM");
    static inline const QString LocalService = QStringLiteral("Bonjour");

    // Over this system's service.
    static QABTigerInstantMessageController *sharedInstance();
    // Over `service`, which must outlive the controller (tests).
    explicit QABTigerInstantMessageController(InstantMessageService *service, QObject *parent = nullptr);

    bool isConnected(const QCKPersonPtr &person) const;
    PresenceService::Account connectedBuddyAccount(const QCKPersonPtr &person) const;
    bool hasChatAccount(const QCKPersonPtr &person) const;

    // The service announced a change.
    void somethingChanged();

private:
    static bool isSignedOn(int status);
    bool hasOnlineScreenName(const QString &service, const QCKPersonPtr &person) const;
    // The first online screen name of the person in the service: the preferred ones first.
    QString onlineScreenName(const QString &service, const QCKPersonPtr &person) const;
    // The services after the first one, the local one left out.
    QStringList otherServices() const;

    QPointer<InstantMessageService> m_service;
};
