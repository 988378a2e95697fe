#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The platform's instant-messaging presence as the presence controller asks it: the chat
// services with their names and states, the screen names a contact has in a service (read
// from the contact's instant-messaging values), the state of a screen name, and the screen
// names the user marked as preferred in a service. Any thread may announce a change.
class InstantMessageService : public QObject
{
    Q_OBJECT

public:
    // A service's state; the first three are not signed on.
    enum ServiceStatus { LoggedOut = 0, Disconnected = 1, LoggingOut = 2, LoggingIn = 3, LoggedIn = 4 };
    // A screen name's state; only Available is online.
    enum PersonStatus { Unknown = 0, Offline = 1, Idle = 2, Away = 3, Available = 4 };

    struct ScreenNameInfo
    {
        QString screenName;
        PersonStatus status = Unknown;
    };

    using QObject::QObject;

    // The names of the services, in the platform's order.
    virtual QStringList allServices() const = 0;
    virtual bool hasService(const QString &service) const = 0;
    virtual ServiceStatus serviceStatus(const QString &service) const = 0;
    virtual QStringList screenNamesForPerson(const QString &service, const QCKPersonPtr &person) const = 0;
    virtual PersonStatus statusForScreenName(const QString &service, const QString &screenName) const = 0;
    virtual QList<ScreenNameInfo> infoForPreferredScreenNames(const QString &service) const = 0;

signals:
    // A person's or a service's state changed.
    void presenceChanged();
};
