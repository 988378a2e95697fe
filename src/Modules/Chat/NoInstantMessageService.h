#pragma once

#include "Modules/Chat/InstantMessageService.h"

// This system's presence service: Linux offers no platform presence service, so there are no
// chat services, every contact is offline and no change is ever announced. Made once, it logs
// one line saying so.
class NoInstantMessageService : public InstantMessageService
{
    Q_OBJECT

public:
    explicit NoInstantMessageService(QObject *parent = nullptr);

    QStringList allServices() const override { return {}; }
    bool hasService(const QString &) const override { return false; }
    ServiceStatus serviceStatus(const QString &) const override { return LoggedOut; }
    QStringList screenNamesForPerson(const QString &, const QCKPersonPtr &) const override { return {}; }
    PersonStatus statusForScreenName(const QString &, const QString &) const override { return Offline; }
    QList<ScreenNameInfo> infoForPreferredScreenNames(const QString &) const override { return {}; }
};
